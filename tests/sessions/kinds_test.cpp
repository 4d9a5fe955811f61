// A session of an update, a delete and an insert in every set type with a
// write side, on a root made by the builder: afterwards every secondary index
// of the root is still there and is searched for every key it held before;
// each answers as before, except for the deleted entity (gone from every
// index) and the updated one's changed keys (found under their new values,
// the old ones gone), and the inserted entity is found under its keys.
#include <algorithm>
#include <filesystem>

#include "fundamentals/kevr_qtn.h"
#include "kinds.h"

namespace sessions {
namespace {

// True when an exact search of the index for the key of `rec` reaches `rec`
// among the records under that key.
bool finds(int k, int id, const Bytes& rec) {
  if (rec.size() < 8) return false;
  Bytes key(rec.begin(), rec.end() - 4);
  key.resize(rec.size(), 0);  // the primary key 0, as readers search
  const size_t prefix = rec.size() == sizeof(KEVR_SCD_KEY_CUS) ? sizeof(KEVR_SCD_KEY_CUS::key) : 4;
  unsigned char found[64] = {};
  for (int rc = kevr_second_find(k, id, key.data(), found, KEVR_SEARCH_EXACT); rc >= 0;
       rc = kevr_second_find(k, id, nullptr, found, KEVR_KEY_NEXT)) {
    if (std::memcmp(found, rec.data(), prefix) != 0) return false;
    if (std::memcmp(found, rec.data(), rec.size()) == 0) return true;
  }
  return false;
}

std::string shown(int id, const Bytes& rec) {
  std::string s = "index " + std::to_string(id) + " record";
  for (unsigned char c : rec) s += " " + std::to_string(int(c));
  return s;
}

TEST_P(KindTest, EveryIndexAnswersForItsKeysAfterTheSession) {
  const Kind& kind = GetParam();
  const RootState before = capture_root(root);
  ASSERT_TRUE(before.opened) << before.reports;
  ASSERT_FALSE(before.indexes.empty());
  const Outcome o = kind.session(root);
  ASSERT_TRUE(o.ok) << err_msg;
  EXPECT_FALSE(o.root_left_open);
  const RootState after = capture_root(root);
  ASSERT_TRUE(after.opened) << after.reports;
  ASSERT_NE(difference(before, after), "");
  for (const auto& [id, recs] : before.indexes) EXPECT_EQ(after.indexes.count(id), 1u) << "index " << id << " lost";

  const int k = kevr_openroot(root.c_str(), "R");
  ASSERT_GE(k, 0) << err_msg;
  auto changed = [&](int id) { return std::count(kind.changed.begin(), kind.changed.end(), id) != 0; };
  auto listed = [&](int id, const Bytes& rec) {
    return std::any_of(kind.checks.begin(), kind.checks.end(),
                       [&](const KeyCheck& c) { return c.id == id && c.rec == rec; });
  };
  for (const auto& [id, recs] : before.indexes)
    for (const Bytes& rec : recs) {
      const int p = primary_of(rec);
      if (p == kind.deleted || (p == kind.updated && changed(id))) continue;
      EXPECT_TRUE(finds(k, id, rec)) << shown(id, rec);
      if (p != kind.updated) continue;
      // The inserted entity is a copy of the updated one.
      Bytes copy = rec;
      std::memcpy(copy.data() + copy.size() - 4, &kind.inserted, 4);
      EXPECT_TRUE(finds(k, id, copy)) << shown(id, copy);
    }
  for (const auto& [id, recs] : after.indexes)
    for (const Bytes& rec : recs) {
      const int p = primary_of(rec);
      EXPECT_NE(p, kind.deleted) << shown(id, rec);
      if (changed(id) && (p == kind.updated || p == kind.inserted)) {
        EXPECT_TRUE(listed(id, rec)) << shown(id, rec);
      }
    }
  for (const KeyCheck& c : kind.checks) EXPECT_TRUE(finds(k, c.id, c.rec)) << shown(c.id, c.rec);
  EXPECT_EQ(kevr_closeroot(k), 0) << err_msg;
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::ValuesIn(kinds()), kind_name);

// A root holding a stock set and then a fundamentals set, both declaring an
// index 1: the index serves the stock set, declared first, and stays whole
// through the fundamentals set's sessions, while the fundamentals set's own
// PERMNO index 8 follows its links.
class SharedRootTest : public ::testing::Test {
 protected:
  std::string dir, root;
  void SetUp() override {
    dir = fresh_dir("kevr_shared_");
    ASSERT_FALSE(dir.empty());
    root = dir + "db/";
    std::filesystem::create_directories(root);
    ASSERT_EQ(build_root(root, {{sample("sample_stocks.txt"), kSet}, {sample("sample_fundamentals.txt"), 200}}), "");
  }
  void TearDown() override {
    kevr_reset_for_tests();
    kevr_testing::remove_tree(dir);
  }
};

TEST_F(SharedRootTest, EachIndexServesTheSetTypeThatDeclaresItFirst) {
  const RootState before = capture_root(root);
  ASSERT_TRUE(before.opened) << before.reports;
  ASSERT_EQ(before.indexes.count(1), 1u);
  ASSERT_EQ(before.indexes.count(8), 1u);
  for (const Bytes& rec : before.indexes.at(1)) EXPECT_GE(primary_of(rec), 10001) << shown(1, rec);  // PERMNOs
  for (const Bytes& rec : before.indexes.at(8)) EXPECT_LT(primary_of(rec), 10001) << shown(8, rec);  // GVKEYs
  EXPECT_EQ(std::count(before.indexes.at(8).begin(), before.indexes.at(8).end(), int_key(10001, 1004)), 1);

  KEVR_QTN q{};
  const int k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "RW", 0);
  ASSERT_GE(k, 0) << err_msg;
  int key = 1004;
  ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, KEVR_SEARCH_EXACT, &q, QTN_ALL_MODULES), 0) << err_msg;
  q.link[0].permno = 10091;
  q.link[0].permco = 20091;
  ASSERT_EQ(kevr_qtn_update(k, KEVR_QTN_SETID, 1004, &q, QTN_ALL_MODULES), 0) << err_msg;
  ASSERT_EQ(kevr_qtn_close(k, KEVR_QTN_SETID, &q), 0) << err_msg;
  kevr_qtn_free_qtn(&q, 0);

  const RootState after = capture_root(root);
  ASSERT_TRUE(after.opened) << after.reports;
  EXPECT_EQ(after.indexes.at(1), before.indexes.at(1));
  const std::vector<Bytes>& permnos = after.indexes.at(8);
  EXPECT_EQ(std::count(permnos.begin(), permnos.end(), int_key(10091, 1004)), 1);
  EXPECT_EQ(std::count(permnos.begin(), permnos.end(), int_key(10001, 1004)), 0);
}

}  // namespace
}  // namespace sessions
