// Observations of a group whose keysets differ: rows of each keyset's
// range, values outside an item's own rows, keysets without rows passed
// over, and a keyset with more items than the member has variables for.
#include <cmath>
#include <cstring>

#include "merged_fixture.h"
#include "objects/kevr_objects.h"

namespace zmbtest {
namespace {

using Item = FakeHandle::ItemDef;

class MapTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    args.push_back(std::make_unique<AsgArgs>(std::vector<Opt>{}));
    st = new_state(*args.back());
    st->setid = 250;
  }
  void TearDown() override {
    for (KEVR_ARRAY *&a : arrays) kevr_obj_free_arr(&a, 0);
    st.reset();
    EngineTest::TearDown();
  }
  // Binds an item to a new array of doubles holding the values.
  void bind(KEVR_ITM *itm, const std::vector<double> &values) {
    KEVR_ARRAY *a = nullptr;
    ASSERT_EQ(kevr_obj_init_arr(&a, KEVR_ELEM_DOUBLE, 0, 8, 8, nullptr), 0);
    arrays.push_back(a);
    for (size_t i = 0; i < values.size(); ++i) static_cast<double *>(a->arr)[i] = values[i];
    a->num = static_cast<int>(values.size());
    itm->objtype = KEVR_OBJ_ARR;
    itm->obj = a;
    itm->src_arr = a->arr;
  }
  KEVR_ITM *keyset(FakeHandle &fh, int number) {
    KEVR_ITM *e = fh.item({"KEYSET", 5, 8, 0, number});
    e->objtype = KEVR_OBJ_ARR;
    return e;
  }
  bool is_missing(double d) const {
    const double dot = qel_missing_value('.');
    return std::memcmp(&d, &dot, sizeof d) == 0;
  }
  StatePtr st;
  std::vector<KEVR_ARRAY *> arrays;
};

TEST_F(MapTest, RowsKeysetByKeysetWithinTheRecord) {
  FakeHandle fh(KEVR_SETTYPE_ZMB);
  KEVR_ITM_GRP &g = fh.add_group("FUND", "", {{"A", 4, 8, 0, 1}, {"B", 4, 8, 0, 1}, {"C", 4, 8, 0, 2},
                                              {"D", 4, 8, 0, 3}, {"E", 4, 8, 0, 3}, {"F", 4, 8, 0, 3}});
  KEVR_ITM *k1 = keyset(fh, 1), *k2 = keyset(fh, 2), *k3 = keyset(fh, 3);
  k1->next = k2;
  k2->next = k3;
  g.keyset_elem = k1;
  KEVR_ITM *i = g.itm_list;
  bind(i, {1, 2, 3});                  // A: 3 rows
  bind(i->next, {10, 20, 30, 40, 50});  // B: 5 rows
  bind(i->next->next, {});             // C: keyset 2 has no rows
  KEVR_ITM *d = i->next->next->next;
  bind(d, {7});
  bind(d->next, {8});
  bind(d->next->next, {9});  // keyset 3 has three items; the member was made for two
  st->hndl = fh.get();
  ASSERT_EQ(itm_load_metadata(st.get()), 0);
  ASSERT_EQ(st->members[0].nvars, 2);

  Member m(&ctx, st.get(), "FUND");
  ASSERT_EQ(engopn(&m.m, 0), 0);
  std::vector<char> rec(16 + 1, '\x7f');
  m.m.obsbuf = rec.data();
  ASSERT_EQ(my_kevr_date_restriction(&m.m), 0);
  m.cursor()->newent = 0;  // as ENGRED does once an entity has rows
  auto value = [&](int v) {
    double x;
    std::memcpy(&x, rec.data() + 8 * v, 8);
    return x;
  };
  std::vector<std::pair<double, double>> rows;
  void *obs = nullptr;
  while (m.cursor()->newent == 0) {
    m.cursor()->currow = m.cursor()->rowcount;
    ASSERT_EQ(my_kevr_map_data_to_qel(&m.m, &obs), 0);
    ASSERT_EQ(obs, rec.data());
    ASSERT_EQ(rec[16], '\x7f');
    rows.emplace_back(value(0), value(1));
  }
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], std::make_pair(1.0, 10.0));
  EXPECT_EQ(rows[2], std::make_pair(3.0, 30.0));
  EXPECT_TRUE(is_missing(rows[3].first));  // A has no fourth row
  EXPECT_EQ(rows[4].second, 50.0);
  EXPECT_EQ(rows[5], std::make_pair(7.0, 8.0));  // keyset 3; F has no variable
  EXPECT_EQ(m.cursor()->rowcount, 5);
}

TEST_F(MapTest, AnEntityWithoutRowsGivesNoObservation) {
  FakeHandle fh(KEVR_SETTYPE_ZMB);
  KEVR_ITM_GRP &g = fh.add_group("FUND", "", {{"A", 4, 8, 0, 1}});
  g.keyset_elem = keyset(fh, 1);
  bind(g.itm_list, {});
  st->hndl = fh.get();
  ASSERT_EQ(itm_load_metadata(st.get()), 0);
  Member m(&ctx, st.get(), "FUND");
  ASSERT_EQ(engopn(&m.m, 0), 0);
  EXPECT_EQ(my_kevr_date_restriction(&m.m), 1);
}

}  // namespace
}  // namespace zmbtest
