// Merging references and the alternate indexes.
#include "roots_fixture.h"
#include "objects/kevr_cmp.h"
#include "objects/kevr_stored.h"
#include "roots/kevr_ref.h"

namespace {

using namespace rootstest;

// Hand-made rows go into target and source; kevr_caref_merge then combines the two, or
// kevr_caref_load_altindex builds arrays of pointers that walk target's rows in other orders. The
// constants select a table by its position in the structure, as set_rows, arr_at and rows_at
// expect it. Rows for a merge are supplied in ascending key order, and the result is expected in
// that order too. Both structures are freed after a test, so a merged target must not share memory
// with its source.
constexpr int kScdId = 4, kSetId = 5, kCal = 9, kItmType = 13, kItmCal = 14, kKeytypeElem = 18,
              kKeytypeMap = 19, kKeytypeItm = 20, kItmInfo = 24, kItmMbr = 28, kStructMbr = 33, kOvuParms = 45;

KEVR_CA_SET_ID set_id(int id, const char* name) {
  KEVR_CA_SET_ID s{};
  s.setid = id;
  put_text(s.name, name);
  return s;
}
KEVR_CA_CAL cal(const char* code) {
  KEVR_CA_CAL c{};
  put_text(c.calcd, code);
  return c;
}
KEVR_ITM_INFO info(const char* name, int len) {
  KEVR_ITM_INFO r{};
  put_text(r.itm_name, name);
  r.len = len;
  return r;
}

// Both structures start zeroed, without array headers. A test calls make_empty_ref where it wants
// headers with no rows, which the merge treats differently from a missing header.
class MergeTest : public RootsTest {
 protected:
  KEVR_CA_REF target{}, source{};
  void SetUp() override {
    RootsTest::SetUp();
    pretend_initialised();
  }
  void TearDown() override {
    kevr_freeref(&target);
    kevr_freeref(&source);
    RootsTest::TearDown();
  }
  // The merge takes the address of a pointer, so a local one is passed. It is not read back: the
  // tests rely on the result being in target itself, which TearDown frees.
  int merge() {
    KEVR_CA_REF* t = &target;
    return kevr_caref_merge(&t, &source);
  }
};

TEST_F(MergeTest, IntoAnEmptyStructureCopiesEveryArray) {
  make_empty_ref(source);
  set_rows<KEVR_CA_SET_ID>(source, kSetId, {set_id(1, "a"), set_id(2, "b")});
  set_rows<KEVR_CA_CAL>(source, kCal, {cal("D")});
  set_rows<KEVR_OVU_PARMS>(source, kOvuParms, {KEVR_OVU_PARMS{}});
  ASSERT_EQ(merge(), 0) << reports();
  for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
    // Arrays with rows are copied; empty ones of the four kept arrays too.
    KEVR_ARRAY* a = arr_at(target, i);
    // For these four tables rows are never combined; a target without the array takes the source's
    // copy whole, even an empty one.
    const bool kept = i == kScdId || i == kCal || i == kItmType || i == kOvuParms;
    if (arr_at(source, i)->num > 0 || kept) {
      ASSERT_NE(a, nullptr) << i;
      // The copy needs its own header, because source and target are freed separately.
      EXPECT_NE(a, arr_at(source, i));
      EXPECT_EQ(a->num, arr_at(source, i)->num) << i;
      // The address of the rows is held twice, in the header and in the structure, and the two
      // have to agree.
      EXPECT_EQ(rows_at(target, i), a->arr) << i;
    } else {
      EXPECT_EQ(a, nullptr) << i;  // nothing to merge
    }
  }
  EXPECT_STREQ(target.kevr_ca_set_id[1].name, "b");
  EXPECT_STREQ(target.kevr_ca_cal[0].calcd, "D");
}

TEST_F(MergeTest, TargetWinsOnEqualKeysAndCapacitiesAdd) {
  make_empty_ref(target);
  make_empty_ref(source);
  // The capacity 4 exceeds the three rows on purpose: 3 + 3 gives the expected 6, while a sum
  // using the capacity would give at least 7. Id 3 is on both sides, so five rows result and one
  // slot stays free.
  set_rows<KEVR_CA_SET_ID>(target, kSetId, {set_id(1, "t1"), set_id(3, "t3"), set_id(5, "t5")}, 4);
  set_rows<KEVR_CA_SET_ID>(source, kSetId, {set_id(2, "s2"), set_id(3, "s3"), set_id(6, "s6")});
  // The same merge with text keys. len records the side a row came from, 1 for the target and 2
  // for the source; PRC is on both, so 2 + 3 rows leave four.
  set_rows<KEVR_ITM_INFO>(target, kItmInfo, {info("ASK", 1), info("PRC", 1)});
  set_rows<KEVR_ITM_INFO>(source, kItmInfo, {info("BID", 2), info("PRC", 2), info("VOL", 2)});
  ASSERT_EQ(merge(), 0) << reports();
  const KEVR_ARRAY* s = target.kevr_ca_set_id_arr;
  EXPECT_EQ(s->maxarr, 6);  // the two row counts, not the capacities
  ASSERT_EQ(s->num, 5);
  const int ids[] = {1, 2, 3, 5, 6};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(target.kevr_ca_set_id[i].setid, ids[i]);
  EXPECT_STREQ(target.kevr_ca_set_id[2].name, "t3");
  // The merged rows sit in a new, larger block, so the structure's own pointer must have moved
  // along with the header.
  EXPECT_EQ(target.kevr_ca_set_id, s->arr);
  const KEVR_ARRAY* it = target.kevr_itm_info_arr;
  EXPECT_EQ(it->maxarr, 5);
  ASSERT_EQ(it->num, 4);
  const char* names[] = {"ASK", "BID", "PRC", "VOL"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(target.kevr_itm_info[i].itm_name, names[i]);
  EXPECT_EQ(target.kevr_itm_info[2].len, 1);  // the target's PRC
}

TEST_F(MergeTest, KeptArraysAreCopiedOnlyWhenTheTargetLacksThem) {
  make_empty_ref(target);
  make_empty_ref(source);
  set_rows<KEVR_CA_CAL>(target, kCal, {cal("T")});
  // Combining the tables would give A, S and T; the expected result is the target's single row.
  set_rows<KEVR_CA_CAL>(source, kCal, {cal("A"), cal("S")});
  KEVR_OVU_PARMS p{};
  p.maxroots = 9;
  set_rows<KEVR_OVU_PARMS>(source, kOvuParms, {p});
  KEVR_ITM_TYPE t{};
  put_text(t.itm_type, "EB");
  set_rows<KEVR_ITM_TYPE>(source, kItmType, {t});
  KEVR_CA_SCD_ID sc{};
  sc.scdid = 4;
  set_rows<KEVR_CA_SCD_ID>(source, kScdId, {sc});
  // The target lacks the scd-id array altogether, holds an empty parameter
  // array and an empty item-type array.
  kevr_obj_free_arr(&arr_at(target, kScdId), 0);
  // This is a second copy of the address that was inside the freed header, so it has to be cleared
  // separately.
  rows_at(target, kScdId) = nullptr;
  KEVR_ARRAY* parms = target.kevr_ovu_parms_arr;
  ASSERT_EQ(merge(), 0) << reports();
  ASSERT_EQ(target.kevr_ca_cal_arr->num, 1);
  EXPECT_STREQ(target.kevr_ca_cal[0].calcd, "T");
  // An empty array counts as present: the header stays the same one, and the source's maxroots of
  // 9 does not arrive.
  EXPECT_EQ(target.kevr_ovu_parms_arr, parms);
  EXPECT_EQ(target.kevr_ovu_parms_arr->num, 0);
  EXPECT_EQ(target.kevr_itm_type_arr->num, 0);
  ASSERT_NE(target.kevr_ca_scd_id_arr, nullptr);
  EXPECT_EQ(target.kevr_ca_scd_id[0].scdid, 4);
}

TEST_F(MergeTest, EmptyTargetArrayIsReplacedByACopy) {
  make_empty_ref(target);
  make_empty_ref(source);
  // One row with room for five: a copy keeps the source's capacity, unlike a merge of two filled
  // arrays, which is sized by their rows.
  set_rows<KEVR_CA_SET_ID>(source, kSetId, {set_id(7, "s7")}, 5);
  ASSERT_EQ(merge(), 0);
  EXPECT_EQ(target.kevr_ca_set_id_arr->maxarr, 5);
  EXPECT_EQ(target.kevr_ca_set_id[0].setid, 7);
}

TEST_F(MergeTest, DifferentRowSizesFail) {
  make_empty_ref(target);
  make_empty_ref(source);
  set_rows<KEVR_CA_SET_ID>(target, kSetId, {set_id(1, "t")});
  // A reference to the structure's pointer, so that the new header made below ends up in source
  // itself.
  KEVR_ARRAY*& a = arr_at(source, kSetId);
  kevr_obj_free_arr(&a, 0);
  // The row size 96 has to differ from sizeof(KEVR_CA_SET_ID), or the two arrays would merge
  // normally.
  ASSERT_EQ(kevr_obj_init_arr(&a, 405, 0, 1, 96, nullptr), 0);
  // The row count is set by hand, since an array without rows offers nothing to merge and would
  // not bring the sizes into conflict.
  a->num = 1;
  rows_at(source, kSetId) = a->arr;
  EXPECT_EQ(merge(), -1);
  EXPECT_TRUE(reported_at(9999)) << reports();
  EXPECT_EQ(target.kevr_ca_set_id_arr->num, 1);
}

// ---- Alternate indexes ----------------------------------------------------------

TEST_F(MergeTest, AlternateIndexesWalkInTheirOrder) {
  make_empty_ref(target);
  auto mbr = [](int app, int seq, const char* grp, const char* itm) {
    KEVR_ITM_MBR m{};
    m.app_id = app;
    m.seq = seq;
    put_text(m.grp_name, grp);
    put_text(m.itm_name, itm);
    return m;
  };
  // Stored in the array's own order (app, group, item name).
  set_rows<KEVR_ITM_MBR>(target, kItmMbr, {mbr(5, 3, "G", "A"), mbr(5, 1, "G", "B"), mbr(5, 2, "G", "C"),
                                           mbr(5, 1, "H", "A"), mbr(7, 0, "A", "Z")});
  auto smbr = [](const char* st, int keyseq, const char* itm) {
    KEVR_STRUCT_MBR m{};
    put_text(m.struct_name, st);
    m.keyseq = keyseq;
    put_text(m.itm_name, itm);
    return m;
  };
  // The rows of "S" are stored with keyseq 2, 0, 1, so the stored order Y, W, X differs from the
  // key order W, X, Y.
  set_rows<KEVR_STRUCT_MBR>(target, kStructMbr, {smbr("S", 2, "Y"), smbr("S", 0, "W"), smbr("S", 1, "X"),
                                                 smbr("R", 0, "B"), smbr("T", 1, "A")});
  auto ical = [](int app, int seq, const char* freq, const char* fis, const char* itm) {
    KEVR_ITM_CAL c{};
    c.app_id = app;
    c.seq = seq;
    put_text(c.freqcd, freq);
    put_text(c.fiscal_disp_cd, fis);
    put_text(c.itm_name, itm);
    return c;
  };
  set_rows<KEVR_ITM_CAL>(target, kItmCal, {ical(1, 2, "M", "F", "A"), ical(1, 1, "M", "F", "B"),
                                           ical(1, 1, "M", "C", "C"), ical(1, 1, "D", "F", "D")});
  auto kelem = [](int app, int seq, const char* kt, const char* ke) {
    KEVR_KEYTYPE_ELEM e{};
    e.app_id = app;
    e.seq = seq;
    put_text(e.keytype, kt);
    put_text(e.keyelem, ke);
    return e;
  };
  set_rows<KEVR_KEYTYPE_ELEM>(target, kKeytypeElem, {kelem(1, 2, "K", "A"), kelem(1, 1, "K", "B"),
                                                     kelem(1, 9, "J", "C")});
  auto kmap = [](int seq, const char* ke, const char* itm) {
    KEVR_KEYTYPE_MAP m{};
    m.app_id = 1;
    m.seq = seq;
    put_text(m.keytype, "K");
    put_text(m.keyelem, ke);
    put_text(m.itm_name, itm);
    return m;
  };
  set_rows<KEVR_KEYTYPE_MAP>(target, kKeytypeMap, {kmap(2, "E", "A"), kmap(1, "E", "B"), kmap(0, "D", "C")});
  auto kitm = [](int seq, const char* ke, const char* itm) {
    KEVR_KEYTYPE_ITM m{};
    m.app_id = 1;
    m.seq = seq;
    put_text(m.keytype, "K");
    put_text(m.keyelem, ke);
    put_text(m.itm_name, itm);
    return m;
  };
  set_rows<KEVR_KEYTYPE_ITM>(target, kKeytypeItm, {kitm(3, "E", "A"), kitm(1, "E", "B")});

  ASSERT_EQ(kevr_caref_load_altindex(&target), 0) << reports();

  // Members of application 5, group "G", from its first entry: ascending seq.
  KEVR_ITM_MBR key = mbr(5, 0, "G", "");
  const KEVR_ITM_MBR* pkey = &key;
  int first = kevr_bsearch(&pkey, target.kevr_alt_itm_mbr, 5, sizeof(KEVR_ITM_MBR*), kevr_cmp_alt_itm_mbr,
                           KEVR_SEARCH_NEXT);
  ASSERT_EQ(first, 0);
  std::string order;
  // The bound is tested before the entry is read. The walk ends at the entry of group "H", which
  // has the same application but must not be included.
  for (int i = first; i < 5 && target.kevr_alt_itm_mbr[i]->app_id == 5 &&
                      std::strcmp(target.kevr_alt_itm_mbr[i]->grp_name, "G") == 0;
       ++i)
    order += target.kevr_alt_itm_mbr[i]->itm_name;
  EXPECT_EQ(order, "BCA");

  // Works for any row type with an itm_name; key elements are told apart by keyelem and get their
  // own loop below.
  auto names = [](auto** index, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += index[i]->itm_name;
    return s;
  };
  // Structure members by key: structure, then keyseq from 0.
  EXPECT_EQ(names(target.kevr_alt_struct_mbr_key, 5), "BWXYA");
  // The same rows by item name first: A of structure "T" comes before B of structure "R".
  EXPECT_EQ(names(target.kevr_alt_struct_mbr, 5), "ABWXY");
  // Calendar items: app, frequency, fiscal display code, seq.
  EXPECT_EQ(names(target.kevr_alt_itm_cal, 4), "DCBA");
  std::string elems;
  for (int i = 0; i < 3; ++i) elems += target.kevr_alt_keytype_elem[i]->keyelem;
  // C comes first despite its seq of 9, because key type "J" sorts before "K"; seq decides only
  // within a key type.
  EXPECT_EQ(elems, "CBA");
  // Element "D" precedes "E", which puts C first; seq 1 and 2 then give B and A.
  EXPECT_EQ(names(target.kevr_alt_keytype_map, 3), "CBA");
  EXPECT_EQ(names(target.kevr_alt_keytype_itm, 2), "BA");

  // A rebuild replaces the blocks (the sanitizer build sees the old ones go).
  ASSERT_EQ(kevr_caref_load_altindex(&target), 0);
  EXPECT_EQ(names(target.kevr_alt_struct_mbr_key, 5), "BWXYA");
}

TEST_F(MergeTest, EmptyArraysGiveEmptyIndexes) {
  make_empty_ref(target);
  ASSERT_EQ(kevr_caref_load_altindex(&target), 0);
  // An index without entries is still allocated, so a non-null pointer says that it was built, not
  // that it can be read.
  EXPECT_NE(target.kevr_alt_itm_mbr, nullptr);
  EXPECT_NE(target.kevr_alt_keytype_itm, nullptr);
  EXPECT_EQ(kevr_caref_load_altindex(nullptr), -1);
}

}  // namespace
