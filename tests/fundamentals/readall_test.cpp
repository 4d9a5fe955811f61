// The composite read of every company linked to one security or issuer, on
// fundamentals roots built with the test-database builder.
#include <string>
#include <vector>

#include "qtn_db_fixture.h"

namespace {

using namespace qtn_testing;

constexpr int kWanted = QTN_HEAD | QTN_APERDES | QTN_QPERDES | QTN_IAITEMS | QTN_IAFTNTS | QTN_IQITEMS | QTN_OPSEGS;

// One company linked to PERMNO 30001 from 1990 to 1995, with fiscal years
// ending in June from 1988 to 1997; before that it was linked to another
// security, and it had a name from 1985 and another from 1992.
const char kOneLink[] =
    "qtnset annual=1986,14 items=2 ftnts=1\n"
    "company 2001\n"
    "header permno=30001 permco=40001 coname=\"LINDEN\"\n"
    "name chgdt=19850101 chgenddt=19911231 coname=\"LINDEN MILLS\"\n"
    "name chgdt=19920101 chgenddt=99999999 coname=\"LINDEN\"\n"
    "link linkdt=19800101 linkenddt=19891231 permno=30009 permco=40009 linktype=LC linkprim=P\n"
    "link linkdt=19900101 linkenddt=19951231 permno=30001 permco=40001 linktype=LC linkprim=P\n"
    "annual 1988 fyr=6 items=88,1\n"
    "annual 1989 fyr=6 items=89,1\n"
    "annual 1990 fyr=6 items=90,1\n"
    "annual 1991 fyr=6 items=91,1\n"
    "annual 1992 fyr=6 items=92,1\n"
    "annual 1993 fyr=6 items=93,1\n"
    "annual 1994 fyr=6 items=94,1\n"
    "annual 1995 fyr=6 items=95,1\n"
    "annual 1996 fyr=6 items=96,1\n"
    "annual 1997 fyr=6 items=97,1\n"
    "end\n";

class QtnReadAll : public QtnDb {
 protected:
  int k = -1;
  KEVR_QTN q{}, tmp{};
  KEVR_CAL* moncal = nullptr;

  // Opens the set built from `text` in a layout of `years` fiscal years from
  // `first_year`, whose name and link histories hold `rows` rows (0: as the
  // builder lays them out).
  void open(const std::string& text = kCompanies, int first_year = 1994, int years = 8, int rows = 0) {
    ASSERT_NO_FATAL_FAILURE(init_db_library());
    opt.qtn_set.first_year = first_year;
    opt.qtn_set.years = years;
    // The root's monthly calendar holds the month ends of those years.
    opt.monthly_periods = std::max(opt.monthly_periods, 12 * years);
    const std::string init = init_text([&](kevr_dbb::Catalog& c) {
      for (kevr_dbb::CatModObject& x : c.objects)
        if (rows > 0 && (x.objtype == 702 || x.objtype == 703)) x.maxarr = rows;
    });
    reset_library();
    ASSERT_NO_FATAL_FAILURE(init_db_library(init));
    ASSERT_NO_FATAL_FAILURE(build(text));
    k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, kWanted, "r", 0);
    ASSERT_GE(k, 0) << err_msg;
    ASSERT_EQ(kevr_qtn_init(&tmp), 0);
    ASSERT_EQ(kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &tmp, kWanted, "r", 0), k) << err_msg;
    // The engine passes the monthly trading calendar of its calendar root.
    std::vector<int> months;
    for (int y = 1975; y <= 2005; ++y)
      for (int m = 1; m <= 12; ++m) months.push_back(kevr_testing::month_end(y, m));
    moncal = kevr_testing::make_calendar(months, KEVR_CALID_MONTHLY);
    ASSERT_NE(moncal, nullptr);
    clear_reports();
  }
  void TearDown() override {
    kevr_qtn_free_qtn(&tmp, 0);
    if (k >= 0) kevr_qtn_close(k, KEVR_QTN_SETID, &q);
    kevr_qtn_free_qtn(&q, 0);
    kevr_obj_free_cal(&moncal, 0);
    QtnDb::TearDown();
  }
  int read(int* key, int keytype = KEVR_QTN_SCD_PERMNO, int keyflag = 0, int wanted = kWanted, int overlap = 1) {
    return kevr_qtn_read_all(k, KEVR_QTN_SETID, key, keytype, keyflag, &q, &tmp, wanted, overlap, moncal);
  }
  int read(int key, int keytype = KEVR_QTN_SCD_PERMNO) { return read(&key, keytype); }

  // The (year, first item) of every used annual period.
  std::vector<std::pair<int, float>> annual() const {
    std::vector<std::pair<int, float>> r;
    for (int p = q.aperdes_ts->beg; p > 0 && p <= q.aperdes_ts->end; ++p)
      r.emplace_back(q.aperdes[p].year, q.iaitems[0][p]);
    return r;
  }
};

TEST_F(QtnReadAll, BadArgumentsAreReportedAndNothingIsRead) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct {
    int keytype, wanted, overlap, loc, msg;
  } cases[] = {
      {KEVR_QTN_SCD_PERMNO, kWanted, 2, 2033, 1701},
      {3, kWanted, 1, 2144, 2061},
      {KEVR_QTN_SCD_PERMNO, 0, 1, 2145, 2061},
      {KEVR_QTN_SCD_PERMNO, QTN_APERDES, 1, 2145, 2061},
      // Annual items need the annual period descriptors.
      {KEVR_QTN_SCD_PERMNO, QTN_HEAD | QTN_IAITEMS, 1, 4201, 2156},
      {KEVR_QTN_SCD_PERMNO, QTN_HEAD | QTN_APERDES | QTN_IQITEMS, 1, 4201, 2156},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loc);
    clear_reports();
    int key = 10001;
    EXPECT_EQ(read(&key, c.keytype, 0, c.wanted, c.overlap), -1);
    EXPECT_TRUE(reported(c.loc, c.msg)) << err_msg;
    EXPECT_EQ(q.gvkey, -2);  // nothing read into the result
  }
}

TEST_F(QtnReadAll, KeysOutsideTheIndexAnswerAsThePositioningDoes) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(read(12345), KEVR_NOT_FOUND);
  EXPECT_EQ(q.gvkey, -2);
  // The keys in the index order: 10001, 10002, 10007; the next key after
  // each read goes on after it.
  int key = 0;
  std::vector<int> keys;
  for (int i = 0; i < 4; ++i) {
    const int rc = read(&key, KEVR_QTN_SCD_PERMNO, KEVR_KEY_NEXT);
    if (rc != 0) {
      EXPECT_EQ(rc, KEVR_NO_MORE) << err_msg;
      break;
    }
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<int>{10001, 10002, 10007}));
  EXPECT_TRUE(nothing_reported()) << err_msg;
}

// One used link from 1990 to 1995: the fiscal years ending June 1990 to June
// 1995 stay, the link and name rows before the link go, the name that
// remains ends with the link.
TEST_F(QtnReadAll, OneLinkKeepsItsStretch) {
  ASSERT_NO_FATAL_FAILURE(open(kOneLink, 1986, 14));
  ASSERT_EQ(read(30001), 0) << err_msg;
  EXPECT_EQ(annual(), (std::vector<std::pair<int, float>>{{1990, 90}, {1991, 91}, {1992, 92}, {1993, 93}, {1994, 94},
                                                          {1995, 95}}));
  const KEVR_QTN_HEADER& h = *q.header;
  EXPECT_EQ(h.permno, 30001);
  EXPECT_EQ(h.permco, 40001);
  EXPECT_EQ(h.annbegyr, 1990);
  EXPECT_EQ(h.annendyr, 1995);
  EXPECT_EQ(h.databegdt, 19890701);
  EXPECT_EQ(h.dataenddt, 19950630);
  ASSERT_EQ(q.link_arr->num, 1);
  EXPECT_EQ(q.link[0].linkdt, 19900101);
  ASSERT_EQ(q.names_arr->num, 1);
  EXPECT_EQ(q.names[0].chgdt, 19920101);
  EXPECT_EQ(q.names[0].chgenddt, 19951231);
  EXPECT_TRUE(nothing_reported()) << err_msg;
}

// 1004 is used until 1998, 1013 from 1999: the composite holds both, the
// years between as gap rows. 1013 is also linked, excluded, to another
// security over the same dates; that link takes nothing from the stretch
// its used link gives it.
TEST_F(QtnReadAll, TwoCompaniesOneAfterTheOther) {
  ASSERT_NO_FATAL_FAILURE(open());
  int key = 10001;
  ASSERT_EQ(read(&key), 0) << err_msg;
  const float na = qtn_miss_na;
  EXPECT_EQ(annual(), (std::vector<std::pair<int, float>>{{1995, 120.5f}, {1996, 131}, {1997, na}, {1998, na},
                                                          {1999, 150}}));
  // The gap rows take the fiscal-year end of the row before them.
  EXPECT_EQ(q.aperdes[q.aperdes_ts->beg + 2].fyemonth, 6);
  EXPECT_EQ(q.aperdes[q.aperdes_ts->end].fyemonth, 12);
  const KEVR_QTN_HEADER& h = *q.header;
  EXPECT_EQ(h.permno, 10001);
  EXPECT_EQ(h.permco, 20001);
  EXPECT_EQ(h.annbegyr, 1995);
  EXPECT_EQ(h.annendyr, 1999);
  EXPECT_EQ(h.dataenddt, 19991231);
  // Both companies' link rows, by their start; the used links of both.
  std::vector<int> linkdt;
  for (int i = 0; i < q.link_arr->num; ++i) linkdt.push_back(q.link[i].linkdt);
  EXPECT_EQ(linkdt, (std::vector<int>{19950101, 19990101, 19990101}));
  std::vector<std::pair<int, int>> used;
  for (int i = 0; i < q.linkused_arr->num; ++i)
    if (q.linkused[i].flag == 1) used.emplace_back(q.linkused[i].gvkey, q.linkused[i].linkdt);
  EXPECT_EQ(used, (std::vector<std::pair<int, int>>{{1004, 19950101}, {1013, 19990101}}));
  EXPECT_TRUE(nothing_reported()) << err_msg;
  // The index stays on the key: the next key is the next security's.
  ASSERT_EQ(read(&key, KEVR_QTN_SCD_PERMNO, KEVR_KEY_NEXT), 0) << err_msg;
  EXPECT_EQ(key, 10002);
}

TEST_F(QtnReadAll, APermcoTakesThePermnoOfItsUsedLink) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(read(20002, KEVR_QTN_SCD_PERMCO), 0) << err_msg;
  EXPECT_EQ(q.header->permco, 20002);
  EXPECT_EQ(q.header->permno, 10002);
  EXPECT_EQ(q.gvkey, 1020);
}

// The name and link rows of further companies are appended to the result's
// histories; when they do not fit, the read fails instead of writing past
// them. Histories of two rows (and the missing-value template); 1004 brings
// one name and one link.
TEST_F(QtnReadAll, FurtherCompaniesMustFitTheHistories) {
  const std::string at = "company 1013\n";
  const std::string name = "name chgdt=19990101 chgenddt=99999999 coname=\"ORCHARD HOLDINGS\"\n";
  const std::string excluded = "link linkdt=19990101 linkenddt=99999999 permno=10007";
  std::string two_names = kCompanies;  // 1013: two names, one link
  two_names.insert(two_names.find(at) + at.size(), name + name);
  two_names.erase(two_names.find(excluded), two_names.find('\n', two_names.find(excluded)) + 1 - two_names.find(excluded));
  std::string two_links = kCompanies;  // 1013: one name, two links
  two_links.insert(two_links.find(at) + at.size(), name);
  for (const std::string& text : {two_names, two_links}) {
    SCOPED_TRACE(&text == &two_names ? "names" : "links");
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(open(text, 1994, 8, 3));
    EXPECT_EQ(read(10001), -1);
    EXPECT_TRUE(reported(4203, 1275)) << err_msg;
    EXPECT_LE(q.names_arr->num, 2);
    EXPECT_LE(q.link_arr->num, 2);
  }
}

}  // namespace
