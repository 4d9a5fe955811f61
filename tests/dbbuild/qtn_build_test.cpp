// The test-database builder on fundamentals sets: company descriptions read,
// written and refused, and the sample database read back company by company.
#include <cstring>

#include "../fundamentals/qtn_db_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"

namespace {

using kevr_dbb::Description;
using kevr_testing::read_text;

// Read from the source tree at each call, so both tests that use it parse the same committed
// sample.
std::string sample() { return read_text(KEVR_SOURCE_DIR "/tools/dbbuild/sample_fundamentals.txt"); }

// Checks chosen fields first, then the round trip: the parsed description is formatted, parsed
// again and formatted once more, and the two texts must be equal. Comparing texts spares a
// field-by-field comparison of the structures.
TEST(DescribeCompanies, SampleParsesAndFormatsToADescriptionThatParsesAlike) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(sample(), &d, &err), 0) << err;
  ASSERT_TRUE(d.has_qtn_set);
  EXPECT_EQ(d.qtn_set.first_year, 1994);
  EXPECT_EQ(d.qtn_set.years, 8);
  ASSERT_EQ(d.companies.size(), 2u);
  const kevr_dbb::Company& c = d.companies[0];
  EXPECT_EQ(c.gvkey, 1004);
  EXPECT_EQ(c.names.size(), 2u);
  ASSERT_EQ(c.annual.size(), 3u);
  // Exact float equality holds because 120.5, 14.25 and 3.0 have exact binary forms.
  EXPECT_EQ(c.annual[0].items, (std::vector<float>{120.5f, 14.25f, 3.0f}));
  EXPECT_EQ(c.annual[1].ftnts.size(), 0u);
  EXPECT_EQ(c.quarterly[2].qtr, 3);
  EXPECT_EQ(c.segments[2].kind, 7);  // geo
  const std::string again = kevr_dbb::format(d);
  Description e;
  ASSERT_EQ(kevr_dbb::parse(again, &e, &err), 0) << err << "\n" << again;
  EXPECT_EQ(kevr_dbb::format(e), again);
}

TEST(DescribeCompanies, RefusalsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each error is a fragment searched for in the message, so a case may give just the start of it.
  // Lines count from 1: in the first case the calendar 1990,5 runs from 1990 to 1994, and the 1989
  // period on the third line falls before it.
  const Case cases[] = {
      {"qtnset annual=1990,5\ncompany 1\nannual 1989 fyr=12\nend\n", "line 3: year outside the qtnset calendars"},
      {"qtnset annual=1990,5 items=2\ncompany 1\nannual 1990 items=1,2,3\nend\n", "line 3: at most 2 numbers"},
      {"company 1\nannual 1995 fyr=13\nend\n", "line 2: fyr must be 1 to 12"},
      {"company 1\nquarter 1995 5\nend\n", "line 2: quarters are 1 to 4"},
      {"company 1\nannual 1996\nannual 1995\nend\n", "line 3: years must ascend"},
      {"company 1\nseg kind=xyz\nend\n", "line 2: kind is one of"},
      {"company 1\nlink linkdt=20000101 linkenddt=19990101\nend\n", "line 2: linkdt after linkenddt"},
      {"company 1\nend\ncompany 1\n", "line 3: GVKEY given twice"},
      {"company 1\nheader\n", "company without end"},
      {"company 1\nend\nqtnset annual=1990,5\n", "line 3: qtnset must come before the first company"},
      {"qtnset annual=1990,5 quarterly=1991,20\n", "line 1: the quarterly calendar covers"},
  };
  for (const Case& c : cases) {
    Description d;
    std::string err;
    EXPECT_EQ(kevr_dbb::parse(c.text, &d, &err), -1) << c.text;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

class QtnBuild : public qtn_testing::QtnDb {};

TEST_F(QtnBuild, TheSampleReadsBackCompanyByCompany) {
  Description d;
  std::string err;
  ASSERT_EQ(kevr_dbb::parse(sample(), &d, &err), 0) << err;
  opt = kevr_dbb::options_for(d);
  ASSERT_TRUE(opt.with_qtn);
  // A fatal assertion inside a helper returns from that helper alone; the wrapper ends this test
  // too, before anything is built on a failed setup.
  ASSERT_NO_FATAL_FAILURE(kevr_testing::init_from_libdir(dir, "", opt));
  root = dir + "db/";
  std::filesystem::create_directory(root);
  ASSERT_EQ(kevr_dbb::build(root, d, KEVR_QTN_SETID, &err), 0) << err;

  KEVR_QTN q{};
  // The handle is zero or more on success, and it also indexes config, as the check after the
  // close shows.
  const int k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "r", 0);
  ASSERT_GE(k, 0) << err_msg;
  for (const kevr_dbb::Company& c : d.companies) {
    SCOPED_TRACE(c.gvkey);
    // The read takes the key through a pointer, and c is const, so it gets a copy.
    int key = c.gvkey;
    ASSERT_EQ(kevr_qtn_read(k, KEVR_QTN_SETID, &key, 0, &q, QTN_ALL_MODULES), 0) << err_msg;
    EXPECT_EQ(q.header->permno, c.permno);
    EXPECT_STREQ(q.header->text_160, c.coname.c_str());
    // Asserted, not expected, so that a wrong count ends the test before row 0 is read.
    ASSERT_EQ(q.names_arr->num, int(c.names.size()));
    EXPECT_STREQ(q.names[0].text_136, c.names[0].coname.c_str());
    ASSERT_EQ(q.link_arr->num, int(c.links.size()));
    EXPECT_EQ(q.link[0].linkdt, c.links[0].linkdt);
    EXPECT_STREQ(q.link[0].linktype, c.links[0].linktype.c_str());
    for (const kevr_dbb::QtnPeriod& p : c.annual) {
      // Periods count from 1 at the sample's first year, so 1994 is at 1 and 1996 at 3.
      const int at = p.year - 1994 + 1;
      EXPECT_EQ(q.aperdes[at].year, p.year);
      EXPECT_EQ(q.aperdes[at].fyemonth, p.fyr);
      for (size_t i = 0; i < p.items.size(); ++i) EXPECT_EQ(q.iaitems[i][at], p.items[i]) << p.year;
    }
    for (const kevr_dbb::QtnPeriod& p : c.quarterly) {
      // Quarters run on across years, also from 1: the third quarter of 1995 is at 1 * 4 + 3 = 7.
      const int at = (p.year - 1994) * 4 + p.qtr;
      EXPECT_EQ(q.qperdes[at].qtr, p.qtr);
      EXPECT_EQ(q.iqitems[2][at], p.items[2]);
    }
    // The description keeps all segments in one list, while the record splits them over two
    // arrays, so only the sum can match.
    EXPECT_EQ(q.segprod_arr->num + q.seggeo_arr->num, int(c.segments.size()));
  }
  // The PERMNO index holds every linked PERMNO, the excluded link's too.
  int permno = 10007;
  EXPECT_EQ(kevr_qtn_read_permno(k, KEVR_QTN_SETID, &permno, 0, &q, QTN_HEAD), 0) << err_msg;
  EXPECT_EQ(q.gvkey, 1013);
  ASSERT_EQ(kevr_qtn_close(k, KEVR_QTN_SETID, &q), 0);
  // Closing the last open set must also clear the handle's configuration slot.
  EXPECT_EQ(config[k], nullptr);
}

}  // namespace
