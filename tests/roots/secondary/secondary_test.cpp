// Secondary indexes: building, page geometry, keyed searches, cursor walks,
// ranges, stored geometry at open, deletion and rebuilds.
#include <fcntl.h>

#include <utility>

#include "scd_fixture.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_msg.h"

namespace {

constexpr int kRoot = 1;
constexpr int kPermco = 1;  // index id of type 1: int keys (230), 3 per page

KEVR_SCD_KEY_INT ik(int key, int primary) { return {key, primary}; }

KEVR_SCD_KEY_CUS ck(const char* key, int primary) {
  KEVR_SCD_KEY_CUS r{};
  std::snprintf(r.key, sizeof r.key, "%s", key);
  r.primary = primary;
  return r;
}

// An array object of key records, as a set builder passes them.
template <class Rec>
KEVR_ARRAY* records(int type, const std::vector<Rec>& recs, int extra = 0) {
  KEVR_ARRAY* a = nullptr;
  EXPECT_EQ(kevr_obj_init_arr(&a, type, 0, int(recs.size()) + extra + 1, int(sizeof(Rec)), nullptr), 0);
  if (!recs.empty()) std::memcpy(a->arr, recs.data(), recs.size() * sizeof(Rec));
  a->num = int(recs.size());
  return a;
}

void release(KEVR_ARRAY* a) { kevr_obj_free_arr(&a, 0); }

class SecondaryTest : public ScdFixture {
 protected:
  // Seven records, given out of order; sorted they are
  //   page 0: (5,100) (7,101) (10,102)   page 1: (10,103) (10,104) (12,105)
  //   page 2: (15,106)
  // so key 10 straddles the first page boundary.
  std::vector<KEVR_SCD_KEY_INT> seven = {ik(12, 105), ik(10, 104), ik(5, 100), ik(15, 106),
                                         ik(10, 102), ik(7, 101), ik(10, 103)};

  void build(int id, const std::vector<KEVR_SCD_KEY_INT>& recs, int mode = KEVR_ROOT_RW) {
    if (config[kRoot] == nullptr) make_root(kRoot, mode);
    KEVR_ARRAY* a = records(230, recs);
    ASSERT_EQ(kevr_second_add(kRoot, id, a), 0) << err_msg;
    release(a);
  }

  int find(int id, const void* key, int mode, KEVR_SCD_KEY_INT* out = nullptr) {
    KEVR_SCD_KEY_INT tmp{};
    return kevr_second_find(kRoot, id, key, out ? out : &tmp, mode);
  }

  // The primary keys of a walk that starts with `first` and steps with `step`
  // until the index answers -4.
  std::vector<int> walk(int id, int first, int step) {
    std::vector<int> got;
    for (int rc = find(id, nullptr, first); rc != KEVR_NO_MORE; rc = find(id, nullptr, step)) {
      if (rc < 0 || got.size() > 50) {
        ADD_FAILURE() << "walk result " << rc << " " << err_msg;
        break;
      }
      got.push_back(rc);
    }
    return got;
  }

  // What the root opener of a reading process makes of an index the builder
  // left: the stored fields and page-key table as loaded, the data pointers
  // and comparator meaning nothing, the stored window descriptor `stale_fd`.
  void reopen_for_reading(int pos, int stale_fd) {
    KEVR_SCD* s = scd(kRoot, pos);
    Bytes table(static_cast<unsigned char*>(s->pagearr.arr),
                static_cast<unsigned char*>(s->pagearr.arr) + size_t(s->pagearr.num) * s->keysize);
    ASSERT_EQ(kevr_second_close(kRoot, pos), 0);
    s->pagearr.arr = table.empty() ? nullptr : std::malloc(table.size());
    if (!table.empty()) std::memcpy(s->pagearr.arr, table.data(), table.size());
    s->leafarr.arr = std::malloc(size_t(s->pagesize));
    s->buf.fd = stale_fd;
    s->buf.state = 1;
    std::memset(s->spare8, 0xab, sizeof s->spare8);  // an old file's pointer
    s->cmp = nullptr;
    config[kRoot]->mode = KEVR_ROOT_R;
  }
};

TEST_F(SecondaryTest, BuildCutsSortedRecordsIntoPagesAndWritesBigEndianFile) {
  build(kPermco, seven);
  const KEVR_SCD* s = scd(kRoot, 0);
  EXPECT_EQ(s->status, KEVR_SCD_BUILT);
  EXPECT_EQ(s->nkeys, 7);
  EXPECT_EQ(s->lastpos, 0);
  EXPECT_EQ(s->keysize, 8);
  EXPECT_EQ(s->pagesize, 24);
  EXPECT_EQ(s->typeinfo, 41);
  EXPECT_STREQ(s->filename, "kevr_scd_1.bin");
  EXPECT_EQ(std::memcmp(s->spare8, "\0\0\0\0\0\0\0\0", 8), 0);
  ASSERT_EQ(s->pagearr.num, 3);
  const auto* keys = static_cast<const KEVR_SCD_KEY_INT*>(s->pagearr.arr);
  EXPECT_EQ(keys[0].primary, 102);  // records 2, 5 and 6
  EXPECT_EQ(keys[1].primary, 105);
  EXPECT_EQ(keys[2].primary, 106);
  EXPECT_EQ(s->curpage, -1);
  EXPECT_EQ(s->curpos, -1);

  const Bytes f = read_file("kevr_scd_1.bin");
  ASSERT_EQ(f.size(), 56u);
  const int want[][2] = {{5, 100}, {7, 101}, {10, 102}, {10, 103}, {10, 104}, {12, 105}, {15, 106}};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(be32_at(f, i * 8), want[i][0]) << i;
    EXPECT_EQ(be32_at(f, i * 8 + 4), want[i][1]) << i;
  }
}

TEST_F(SecondaryTest, ModeEightWritesEveryIntegerByteReversed) {
  build(kPermco, seven, KEVR_ROOT_WX);
  const Bytes f = read_file("kevr_scd_1.bin");
  ASSERT_EQ(f.size(), 56u);
  EXPECT_EQ(le32_at(f, 0), 5);
  EXPECT_EQ(le32_at(f, 4), 100);
  EXPECT_EQ(le32_at(f, 48), 15);
  EXPECT_EQ(le32_at(f, 52), 106);
  // The pages of the index read back through the same root mode.
  const int k = 12;
  EXPECT_EQ(find(kPermco, &k, KEVR_SEARCH_EXACT), 105);
}

TEST_F(SecondaryTest, ExactSearchAcrossPageBoundaryThenNextCrossesPages) {
  build(kPermco, seven);
  KEVR_SCD_KEY_INT key = ik(10, 0), got{};
  EXPECT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT, &got), 102);
  EXPECT_EQ(got.key, 10);
  EXPECT_EQ(got.primary, 102);
  EXPECT_EQ(scd(kRoot, 0)->curpage, 0);
  EXPECT_EQ(scd(kRoot, 0)->curpos, 2);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT, &got), 103);
  EXPECT_EQ(scd(kRoot, 0)->curpage, 1);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT, &got), 104);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT, &got), 105);
  EXPECT_EQ(got.key, 12);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_SAME, &got), 105);
  EXPECT_EQ(kevr_second_state(kRoot, kPermco), 1);
}

TEST_F(SecondaryTest, FullWalksForwardAndBackward) {
  build(kPermco, seven);
  EXPECT_EQ(walk(kPermco, KEVR_KEY_FIRST, KEVR_KEY_NEXT),
            (std::vector<int>{100, 101, 102, 103, 104, 105, 106}));
  // Behind the last record: next stays there, previous gives the last record.
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT), KEVR_NO_MORE);
  EXPECT_EQ(kevr_second_state(kRoot, kPermco), 1);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_SAME), KEVR_NO_MORE);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_PREV), 106);

  EXPECT_EQ(walk(kPermco, KEVR_KEY_LAST, KEVR_KEY_PREV),
            (std::vector<int>{106, 105, 104, 103, 102, 101, 100}));
  // Before the first record the cursor is no longer positioned.
  EXPECT_EQ(kevr_second_state(kRoot, kPermco), 0);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_PREV), KEVR_NO_MORE);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT), 100);
}

TEST_F(SecondaryTest, KeyedModesFindNeighboursOrNothing) {
  // Eight records, so the last page holds two records of the greatest key:
  //   (5,100) (7,101) (10,102) | (10,103) (10,104) (12,105) | (15,106) (15,107)
  std::vector<KEVR_SCD_KEY_INT> eight = seven;
  eight.push_back(ik(15, 107));
  build(kPermco, eight);
  struct Case {
    int key, mode, want;
  } cases[] = {
      {10, KEVR_SEARCH_EXACT, 102}, {11, KEVR_SEARCH_EXACT, KEVR_NOT_FOUND},
      {11, KEVR_SEARCH_NEXT, 105},  {4, KEVR_SEARCH_NEXT, 100},
      {99, KEVR_SEARCH_NEXT, KEVR_NOT_FOUND}, {99, KEVR_SEARCH_PREV, 106},
      // A key between two pages: the greatest smaller record ends the page
      // before. A run of equal records may begin on an earlier page still:
      // a previous search gives its first record, as the other modes do.
      {13, KEVR_SEARCH_PREV, 105}, {11, KEVR_SEARCH_PREV, 102},
      {4, KEVR_SEARCH_PREV, KEVR_NOT_FOUND}, {15, KEVR_SEARCH_PREV, 106},
      {12, KEVR_SEARCH_NEXT, 105},
  };
  for (const Case& c : cases) {
    const KEVR_SCD_KEY_INT key = ik(c.key, 0);
    EXPECT_EQ(find(kPermco, &key, c.mode), c.want) << "key " << c.key << " mode " << c.mode;
  }
  // The cursor rests on the record found: the walk goes on from there.
  const KEVR_SCD_KEY_INT k13 = ik(13, 0), k11 = ik(11, 0);
  ASSERT_EQ(find(kPermco, &k13, KEVR_SEARCH_PREV), 105);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT), 106);
  ASSERT_EQ(find(kPermco, &k11, KEVR_SEARCH_PREV), 102);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT), 103);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_PREV), 102);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_PREV), 101);
}

TEST_F(SecondaryTest, FailedSearchLeavesCursorUnpositioned) {
  build(kPermco, seven);
  const KEVR_SCD_KEY_INT present = ik(7, 0), absent = ik(8, 0);
  ASSERT_EQ(find(kPermco, &present, KEVR_SEARCH_EXACT), 101);
  EXPECT_EQ(find(kPermco, &absent, KEVR_SEARCH_EXACT), KEVR_NOT_FOUND);
  EXPECT_EQ(kevr_second_state(kRoot, kPermco), 0);
  clear_reports();
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_SAME), -1);
  EXPECT_TRUE(reported(1710, 1208)) << err_msg;
  // Unpositioned: next starts at the first record, previous has none.
  EXPECT_EQ(find(kPermco, &absent, KEVR_SEARCH_EXACT), KEVR_NOT_FOUND);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_PREV), KEVR_NO_MORE);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT), 100);
}

TEST_F(SecondaryTest, NullKeyWithNextAndPreviousSteps) {
  build(kPermco, seven);
  const KEVR_SCD_KEY_INT key = ik(12, 0);
  ASSERT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), 105);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_SEARCH_NEXT), 106);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_SEARCH_PREV), 105);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_SEARCH_PREV), 104);
  // Without a key there is nothing to compare in the exact mode.
  clear_reports();
  EXPECT_EQ(find(kPermco, nullptr, KEVR_SEARCH_EXACT), -1);
  EXPECT_TRUE(reported(1707, 1205)) << err_msg;
}

TEST_F(SecondaryTest, RefusedCallsReportTheirNumbers) {
  build(kPermco, seven);
  const KEVR_SCD_KEY_INT key = ik(10, 0);
  ASSERT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), 102);
  struct Case {
    int root, id, mode, loc, msg;
  } cases[] = {
      {kRoot, kPermco, -50, 1707, 1205},
      {kRoot, 77, KEVR_SEARCH_EXACT, 1708, 1206},
      {-1, kPermco, KEVR_SEARCH_EXACT, 1706, 95},
      {kTableSize, kPermco, KEVR_SEARCH_EXACT, 1706, 95},
      {3, kPermco, KEVR_SEARCH_EXACT, 1706, 95},  // no root open under 3
  };
  for (const Case& c : cases) {
    clear_reports();
    KEVR_SCD_KEY_INT got{};
    EXPECT_EQ(kevr_second_find(c.root, c.id, &key, &got, c.mode), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << c.loc << ": " << err_msg;
  }
  // None of them moved the cursor.
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_SAME), 102);
  EXPECT_EQ(kevr_second_state(kRoot, 77), -1);
}

TEST_F(SecondaryTest, RangeIsInclusiveAndRefusesOverflow) {
  build(kPermco, seven);
  KEVR_ARRAY* out = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&out, 230, 0, 10, 8, nullptr), 0);
  auto primaries = [&] {
    std::vector<int> v;
    for (int i = 0; i < out->num; ++i) v.push_back(static_cast<KEVR_SCD_KEY_INT*>(out->arr)[i].primary);
    return v;
  };
  KEVR_SCD_KEY_INT lo = ik(7, 0), hi = ik(12, 0);
  EXPECT_EQ(kevr_second_range(kRoot, kPermco, &lo, &hi, out), 5);
  EXPECT_EQ(primaries(), (std::vector<int>{101, 102, 103, 104, 105}));

  lo = ik(11, 0), hi = ik(99, 0);
  EXPECT_EQ(kevr_second_range(kRoot, kPermco, &lo, &hi, out), 2);
  EXPECT_EQ(primaries(), (std::vector<int>{105, 106}));

  lo = ik(16, 0);
  EXPECT_EQ(kevr_second_range(kRoot, kPermco, &lo, &hi, out), 0);
  EXPECT_EQ(out->num, 0);

  out->maxarr = 2;  // room for two of the five records
  lo = ik(7, 0), hi = ik(12, 0);
  clear_reports();
  EXPECT_EQ(kevr_second_range(kRoot, kPermco, &lo, &hi, out), -1);
  EXPECT_TRUE(reported(1731, 1217)) << err_msg;
  EXPECT_EQ(primaries(), (std::vector<int>{101, 102}));
  out->maxarr = 10;

  // Records of another size would be copied over the array's end.
  out->size = 4;
  clear_reports();
  EXPECT_EQ(kevr_second_range(kRoot, kPermco, &lo, &hi, out), -1);
  EXPECT_FALSE(nothing_reported());
  out->size = 8;
  release(out);
}

TEST_F(SecondaryTest, TextKeysAndIssueCodeIndexesUseTheirSearchComparators) {
  make_root(kRoot, KEVR_ROOT_RW);
  KEVR_ARRAY* a = records(231, std::vector<KEVR_SCD_KEY_CUS>{ck("68389X10", 3), ck("03783310", 1),
                                                             ck("59491810", 2), ck("03783310", 4)});
  ASSERT_EQ(kevr_second_add(kRoot, 2, a), 0) << err_msg;
  release(a);
  KEVR_SCD_KEY_CUS got{};
  const KEVR_SCD_KEY_CUS key = ck("03783310", 0);
  EXPECT_EQ(kevr_second_find(kRoot, 2, &key, &got, KEVR_SEARCH_EXACT), 1);
  EXPECT_STREQ(got.key, "03783310");
  EXPECT_EQ(kevr_second_find(kRoot, 2, nullptr, &got, KEVR_KEY_NEXT), 4);
  EXPECT_EQ(kevr_second_find(kRoot, 2, nullptr, &got, KEVR_KEY_NEXT), 2);

  // Type 11 sorts by PERMNO and issue code but searches by the PERMNO alone.
  std::vector<KEVR_SCD_KEY_INT_IID> links = {{10001, "02", 0, 77}, {10001, "01", 0, 55}, {9000, "01", 0, 33}};
  KEVR_ARRAY* b = records(234, links);
  ASSERT_EQ(kevr_second_add(kRoot, 11, b), 0) << err_msg;
  release(b);
  const KEVR_SCD_KEY_INT_IID permno = {10001, "", 0, 0};
  KEVR_SCD_KEY_INT_IID hit{};
  EXPECT_EQ(kevr_second_find(kRoot, 11, &permno, &hit, KEVR_SEARCH_EXACT), 55);
  EXPECT_STREQ(hit.iid, "01");
  EXPECT_EQ(kevr_second_find(kRoot, 11, nullptr, &hit, KEVR_SEARCH_NEXT), 77);
}

TEST_F(SecondaryTest, EmptyBuildHasNoPages) {
  build(kPermco, {});
  const KEVR_SCD* s = scd(kRoot, 0);
  EXPECT_EQ(s->nkeys, 0);
  EXPECT_EQ(s->pagearr.num, 0);
  EXPECT_EQ(read_file("kevr_scd_1.bin").size(), 0u);
  const KEVR_SCD_KEY_INT key = ik(1, 0);
  for (int mode : {KEVR_SEARCH_EXACT, KEVR_SEARCH_NEXT, KEVR_SEARCH_PREV})
    EXPECT_EQ(find(kPermco, &key, mode), KEVR_NOT_FOUND) << mode;
  for (int mode : {KEVR_KEY_FIRST, KEVR_KEY_LAST, KEVR_KEY_NEXT, KEVR_KEY_PREV})
    EXPECT_EQ(find(kPermco, nullptr, mode), KEVR_NO_MORE) << mode;
  KEVR_ARRAY* out = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&out, 230, 0, 4, 8, nullptr), 0);
  EXPECT_EQ(kevr_second_range(kRoot, kPermco, &key, &key, out), 0);
  release(out);
}

TEST_F(SecondaryTest, BuildRefusesRecordsThatDoNotFitTheIndex) {
  make_root(kRoot, KEVR_ROOT_RW);
  // Text records for an int index, and int records of the wrong element size.
  KEVR_ARRAY* text = records(231, std::vector<KEVR_SCD_KEY_CUS>{ck("A", 1)});
  EXPECT_EQ(kevr_second_add(kRoot, kPermco, text), -1);
  EXPECT_TRUE(reported(1702, 1201)) << err_msg;
  release(text);
  KEVR_ARRAY* wide = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&wide, 230, 0, 4, 16, nullptr), 0);
  wide->num = 2;
  clear_reports();
  EXPECT_EQ(kevr_second_add(kRoot, 4, wide), -1);
  EXPECT_TRUE(reported(1702, 1201)) << err_msg;
  release(wide);
  // Ids missing from the init configuration, or whose type row does not fit.
  for (int id : {9, 3, 123}) {
    clear_reports();
    EXPECT_EQ(kevr_second_new(kRoot, id, 0), -1);
    EXPECT_TRUE(reported(1719, 1212)) << id << ": " << err_msg;
  }
}

// A 16-byte text key needs its NUL inside the field: a key of 16 characters
// runs into the primary key, and the page loader refuses a page holding one,
// so every search on that page would fail. The build refuses it instead.
TEST_F(SecondaryTest, BuildRefusesTextKeysWithoutTheirNul) {
  make_root(kRoot, KEVR_ROOT_RW);
  KEVR_SCD_KEY_CUS full{};
  std::memcpy(full.key, "ABCDEFGHIJKLMNOP", 16);
  full.primary = 0x01010101;  // no zero byte to end the text
  KEVR_SCD_KEY_TXT_IID full_iid{};
  std::memcpy(full_iid.key, "ABCDEFGHIJKLMNOP", 16);
  std::memcpy(full_iid.iid, "01", 3);
  full_iid.ival = full_iid.primary = 0x01010101;
  struct Case {
    const char* what;
    int id;
    KEVR_ARRAY* recs;
  } cases[] = {
      {"CUSIP", 2, records(231, std::vector<KEVR_SCD_KEY_CUS>{ck("03783310", 1), full, ck("59491810", 2)})},
      {"text and issue code", 16, records(235, std::vector<KEVR_SCD_KEY_TXT_IID>{full_iid})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_reports();
    EXPECT_EQ(kevr_second_add(kRoot, c.id, c.recs), -1);
    EXPECT_TRUE(reported(1702, 1201)) << err_msg;
    EXPECT_NE(scd(kRoot, kevr_second_search(kRoot, c.id))->status, KEVR_SCD_BUILT);
    release(c.recs);
  }
  // Fifteen characters and the NUL fill the field exactly.
  KEVR_SCD_KEY_CUS fifteen = ck("ABCDEFGHIJKLMNO", 0x01010101);
  KEVR_ARRAY* ok = records(231, std::vector<KEVR_SCD_KEY_CUS>{ck("03783310", 1), fifteen, ck("59491810", 2)});
  ASSERT_EQ(kevr_second_add(kRoot, 2, ok), 0) << err_msg;
  release(ok);
  KEVR_SCD_KEY_CUS got{};
  EXPECT_EQ(kevr_second_find(kRoot, 2, &fifteen, &got, KEVR_SEARCH_EXACT), 0x01010101) << err_msg;
  const KEVR_SCD_KEY_CUS key = ck("59491810", 0);
  EXPECT_EQ(kevr_second_find(kRoot, 2, &key, &got, KEVR_SEARCH_EXACT), 2) << err_msg;
}

TEST_F(SecondaryTest, ReadingRootOpensTheStoredIndexWithoutTouchingTheStoredDescriptor) {
  build(kPermco, seven);
  // A descriptor of this process that happens to carry the stored number.
  const int stale = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(stale, 0);
  reopen_for_reading(0, stale);
  ASSERT_EQ(kevr_second_open(kRoot, 0), 0) << err_msg;
  EXPECT_EQ(scd(kRoot, 0)->status, KEVR_SCD_BUILT);
  EXPECT_NE(scd(kRoot, 0)->buf.fd, stale);
  EXPECT_EQ(std::memcmp(scd(kRoot, 0)->spare8, "\0\0\0\0\0\0\0\0", 8), 0);
  const KEVR_SCD_KEY_INT key = ik(10, 0);
  EXPECT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), 102);
  EXPECT_EQ(walk(kPermco, KEVR_KEY_LAST, KEVR_KEY_PREV),
            (std::vector<int>{106, 105, 104, 103, 102, 101, 100}));
  EXPECT_EQ(kevr_second_close(kRoot, 0), 0);
  EXPECT_EQ(scd(kRoot, 0)->pagearr.arr, nullptr);
  EXPECT_EQ(scd(kRoot, 0)->leafarr.arr, nullptr);
  EXPECT_EQ(::fcntl(stale, F_GETFD), FD_CLOEXEC) << "the stale descriptor was closed";
  ::close(stale);
}

TEST_F(SecondaryTest, FailedPageLoadLeavesNoRecordOfAnotherPage) {
  build(kPermco, seven);
  reopen_for_reading(0, -1);
  ASSERT_EQ(kevr_second_open(kRoot, 0), 0) << err_msg;
  std::filesystem::resize_file(path("kevr_scd_1.bin"), 24);  // page 0 only
  const KEVR_SCD_KEY_INT key = ik(10, 0);
  ASSERT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), 102);
  clear_reports();
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT), -1);
  EXPECT_TRUE(reported(1713, 1209)) << err_msg;
  EXPECT_EQ(kevr_second_state(kRoot, kPermco), 0);
  clear_reports();
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_SAME), -1);
  EXPECT_TRUE(reported(1710, 1208)) << err_msg;
  clear_reports();
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_LAST), -1);
  EXPECT_TRUE(reported(1712, 1209)) << err_msg;
  // The pages that are there still serve.
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_FIRST), 100);
  EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_NEXT), 101);
}

TEST_F(SecondaryTest, BadStoredGeometryLeavesTheIndexUnsearchable) {
  using Mutation = std::pair<const char*, void (*)(KEVR_SCD*)>;
  const Mutation mutations[] = {
      {"perpage 0", [](KEVR_SCD* s) { s->perpage = 0; }},
      {"perpage negative", [](KEVR_SCD* s) { s->perpage = -3; }},
      {"lastpos past the page", [](KEVR_SCD* s) { s->lastpos = 3; }},
      {"lastpos off the count", [](KEVR_SCD* s) { s->lastpos = 1; }},
      {"keysize too small", [](KEVR_SCD* s) { s->keysize = 4; }},
      {"keysize too large", [](KEVR_SCD* s) { s->keysize = 4000; s->pagesize = 12000; }},
      {"pagesize off", [](KEVR_SCD* s) { s->pagesize = 4000; }},
      {"more pages than keys", [](KEVR_SCD* s) { s->pagearr.num = 9; }},
      {"page count short", [](KEVR_SCD* s) { s->pagearr.num = 1; }},
      {"nkeys negative", [](KEVR_SCD* s) { s->nkeys = -7; }},
      {"record type not of the index type", [](KEVR_SCD* s) { s->keyobjtype = 231; s->keysize = 20; s->pagesize = 60; }},
      {"type out of range", [](KEVR_SCD* s) { s->type = 40; }},
      {"key record type out of range", [](KEVR_SCD* s) { s->keyobjtype = 99; }},
      {"leaf header", [](KEVR_SCD* s) { s->leafarr.maxarr = 300; }},
      {"window size 0", [](KEVR_SCD* s) { s->bufsize = 0; }},
      {"file name elsewhere", [](KEVR_SCD* s) { std::snprintf(s->filename, 80, "../kevr_scd_1.bin"); }},
      {"file name unterminated", [](KEVR_SCD* s) { std::memset(s->filename, 'x', 80); }},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.first);
    build(kPermco, seven);
    reopen_for_reading(0, -1);
    m.second(scd(kRoot, 0));
    clear_reports();
    EXPECT_EQ(kevr_second_open(kRoot, 0), 0);
    EXPECT_EQ(scd(kRoot, 0)->status, KEVR_SCD_UNUSABLE);
    EXPECT_TRUE(reported(999, 1207)) << err_msg;
    const KEVR_SCD_KEY_INT key = ik(10, 0);
    clear_reports();
    EXPECT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), -1);
    EXPECT_EQ(find(kPermco, nullptr, KEVR_KEY_FIRST), -1);
    EXPECT_TRUE(reported(1709, 1207)) << err_msg;
    close_root(kRoot);
    std::filesystem::remove(path("kevr_scd_1.bin"));
  }
}

TEST_F(SecondaryTest, DeleteRemovesTheFileAndFreesTheEntryForAnyId) {
  build(kPermco, seven);
  ASSERT_TRUE(exists("kevr_scd_1.bin"));
  ASSERT_EQ(kevr_second_delete(kRoot, 0), 0) << err_msg;
  const KEVR_SCD* s = scd(kRoot, 0);
  EXPECT_FALSE(exists("kevr_scd_1.bin"));
  EXPECT_EQ(s->status, KEVR_SCD_DELETED);
  EXPECT_EQ(s->id, 0);
  EXPECT_EQ(s->nkeys, 0);
  EXPECT_EQ(s->pagearr.arr, nullptr);
  EXPECT_EQ(kevr_second_search(kRoot, kPermco), KEVR_NOT_FOUND);
  const KEVR_SCD_KEY_INT key = ik(10, 0);
  EXPECT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), -1);

  // Another id takes the deleted entry; the first id builds in a new one.
  build(4, {ik(3730, 10107), ik(2834, 10145)});
  EXPECT_EQ(kevr_second_search(kRoot, 4), 0);
  build(kPermco, {ik(1, 2)});
  EXPECT_EQ(kevr_second_search(kRoot, kPermco), 1);
  EXPECT_EQ(config[kRoot]->scddesc.tabcount, 2);
  const KEVR_SCD_KEY_INT sic = ik(2834, 0);
  EXPECT_EQ(find(4, &sic, KEVR_SEARCH_EXACT), 10145);
  const KEVR_SCD_KEY_INT one = ik(1, 0);
  EXPECT_EQ(find(kPermco, &one, KEVR_SEARCH_EXACT), 2);

  // A built index is not made twice.
  clear_reports();
  KEVR_ARRAY* a = records(230, std::vector<KEVR_SCD_KEY_INT>{ik(1, 2)});
  EXPECT_EQ(kevr_second_add(kRoot, kPermco, a), -1);
  EXPECT_TRUE(reported(1717, 1210)) << err_msg;
  EXPECT_TRUE(reported(1701, 1200)) << err_msg;
  release(a);
}

TEST_F(SecondaryTest, IndexOpenedForWritingCanBeRebuiltUnderItsId) {
  build(kPermco, seven);
  ASSERT_EQ(kevr_second_close(kRoot, 0), 0);
  scd(kRoot, 0)->pagearr.arr = std::calloc(3, 8);  // as loaded
  ASSERT_EQ(kevr_second_open(kRoot, 0), 0) << err_msg;  // the root is in mode RW
  EXPECT_EQ(scd(kRoot, 0)->status, KEVR_SCD_WRITING);
  const KEVR_SCD_KEY_INT key = ik(10, 0);
  EXPECT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), -1);
  build(kPermco, {ik(10, 9), ik(11, 8)});
  EXPECT_EQ(config[kRoot]->scddesc.tabcount, 1);
  EXPECT_EQ(find(kPermco, &key, KEVR_SEARCH_EXACT), 9);
  EXPECT_EQ(read_file("kevr_scd_1.bin").size(), 16u);
}

TEST_F(SecondaryTest, TableKeepsOnePlaceFree) {
  make_root(kRoot, KEVR_ROOT_RW);
  config[kRoot]->scddesc.tabmax = 3;
  build(1, {ik(1, 1)});
  build(4, {ik(1, 1)});
  KEVR_ARRAY* a = records(230, std::vector<KEVR_SCD_KEY_INT>{ik(1, 1)});
  clear_reports();
  EXPECT_EQ(kevr_second_add(kRoot, 2, a), -1);
  EXPECT_TRUE(reported(1718, 1211)) << err_msg;
  EXPECT_EQ(config[kRoot]->scddesc.tabcount, 2);
  release(a);
}

}  // namespace
