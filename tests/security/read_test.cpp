// Reading observations: entities by key and in sequence, the date
// restriction, the mapping to QEL values, and positioning. End to end through
// the real module and `qel` programs on the builder's databases; positioning,
// notes and the missing-value table in-process.
#include <cmath>
#include <filesystem>

#include "db_fixture.h"
#include "kevr_dbbuild.h"
#include "kevr_testing.h"

namespace sectest {
namespace {

using O = Opt;

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class ReadTest : public DbTest {
 protected:
  std::string libname(const std::string &ref, const std::string &dir, const std::string &opts) {
    return "libname " + ref + " qelekevr '" + dir + "' " + opts + ";\n";
  }
  std::string print(const std::string &ds) { return "proc print data=" + ds + ";\n"; }
  // Runs a program after a call of the format module, so that proc print
  // shows the trading days of KEVRDT formats as dates.
  int run(const std::string &program) { return DbTest::run("%put %sysfunc(putn(1, KEVRDTD8.));\n" + program); }
};

TEST_F(ReadTest, PricesAndReturnsWithinTheRange) {
  ASSERT_EQ(run(libname("s", db.stk, "SETID=10 PERMNO=10001 PERMNO=10002 RANGE='19980105-19980107'") +
                print("s.prc") + print("s.ret")),
            0)
      << out.str();
  const std::string o = take();
  // Periods 2 to 4 of the daily calendar, shown through their format as
  // dates; a negative price (a bid/ask average) is data, the return of
  // 10002's first day is missing (-99).
  EXPECT_EQ(rows_of(o, "S.PRC"), (std::vector<std::string>{"10001 19980105 10.5", "10001 19980106 -10.25", "10001 19980107 10.75",
                                                           "10002 19980105 5", "10002 19980106 4.75", "10002 19980107 4.5"}))
      << o;
  const auto ret = rows_of(o, "S.RET");
  ASSERT_EQ(ret.size(), 6u) << o;
  EXPECT_EQ(ret[3], "10002 19980105 .") << o;
  EXPECT_EQ(count(410), 0);
}

TEST_F(ReadTest, RangesAreClippedToTheDataWithCappedWarnings) {
  // A range before the data moves its begin; thirteen keys whose range lies
  // after the data are each skipped, with the warning for the first eleven.
  std::string keys;
  for (int i = 0; i < 13; ++i) keys += " PERMNO=10001";
  ASSERT_EQ(run(libname("a", db.stk, "SETID=10 PERMNO=10001 RANGE='19971201-19980105'") + print("a.vol") +
                libname("b", db.stk, "SETID=10" + keys + " RANGE='19990101-19991231'") + print("b.prc")),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_EQ(rows_of(o, "A.VOL"), (std::vector<std::string>{"10001 19980102 100", "10001 19980105 200"})) << o;
  EXPECT_TRUE(has(o, "The RANGE of PERMNO 10001 begins before its first data on 19980102.")) << o;
  EXPECT_TRUE(rows_of(o, "B.PRC").empty()) << o;
  EXPECT_EQ(count(400), 11);
  EXPECT_TRUE(has(o, "The RANGE lies outside the data from 19980102 to 19980107 of PERMNO 10001.")) << o;
}

TEST_F(ReadTest, FiscalRangeOfAStockMemberIsIgnored) {
  ASSERT_EQ(run(libname("s", db.stk, "SETID=10 PERMNO=10002 RANGE='f19980106-19980106'") + print("s.prc")), 0)
      << out.str();
  const std::string o = take();
  EXPECT_EQ(rows_of(o, "S.PRC").size(), 3u) << o;
  EXPECT_EQ(count(430), 1);
}

TEST_F(ReadTest, KeyRangesFromInsetMeetTheRange) {
  // 10001: 19980106-19980212 within RANGE 19980105-19980107 leaves two days;
  // 10002: a key range after the RANGE leaves nothing, silently.
  ASSERT_EQ(run("data work.keys;\ninput permno beg end;\ndatalines;\n10001 19980106 19980212\n"
                "10002 19980201 19980212\n;\n" +
                libname("s", db.stk, "SETID=10 INSET='keys,permno,permno,beg,end' RANGE='19980105-19980107'") +
                print("s.prc")),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_EQ(rows_of(o, "S.PRC"), (std::vector<std::string>{"10001 19980106 -10.25", "10001 19980107 10.75"})) << o;
  EXPECT_EQ(count(400) + count(410) + count(420), 0);
}

TEST_F(ReadTest, EventArraysByTheirDates) {
  // Names that overlap the range, distributions whose ex-date lies in it.
  ASSERT_EQ(run(libname("s", db.stk, "SETID=10 PERMNO=10001 RANGE='19980107-19980212'") + print("s.names") +
                print("s.dists") + libname("t", db.stk, "SETID=10 PERMNO=10001 RANGE='19980105-19980106'") +
                print("t.dists") + libname("u", db.stk, "SETID=10 PERMNO=10001") + print("u.delist")),
            0)
      << out.str();
  const std::string o = take();
  const auto names = rows_of(o, "S.NAMES");
  ASSERT_EQ(names.size(), 1u) << o;
  EXPECT_TRUE(has(names[0], "ALPHA CORP")) << o;
  EXPECT_TRUE(rows_of(o, "S.DISTS").empty()) << o;
  EXPECT_EQ(rows_of(o, "T.DISTS").size(), 1u) << o;
  // An open delisting date (99999999) is the QEL date of 31 December 2099,
  // which its YYMMDDN8. format prints; a date 0 is missing.
  const auto delist = rows_of(o, "U.DELIST");
  ASSERT_EQ(delist.size(), 1u) << o;
  EXPECT_EQ(delist[0].rfind("10001 20991231 100 0 0 .", 0), 0u) << delist[0];
}

TEST_F(ReadTest, HeaderRowsOnePerEntity) {
  ASSERT_EQ(run(libname("s", db.stk, "SETID=10") + print("s.stkhead")), 0) << out.str();
  const std::string o = take();
  const auto rows = rows_of(o, "S.STKHEAD");
  ASSERT_EQ(rows.size(), 3u) << o;
  EXPECT_EQ(rows[0].rfind("10001 500 ", 0), 0u) << rows[0];
  EXPECT_TRUE(has(rows[2], "GAMMA INC")) << rows[2];
}

TEST_F(ReadTest, KeysWithoutDataAndUnknownKeys) {
  // 10003 holds no prices: no observation and no message; 99 is no security.
  ASSERT_EQ(run(libname("s", db.stk, "SETID=10 PERMNO=99 PERMNO=10003 PERMNO=10002") + print("s.prc")), 0)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "PERMNO 99 was not found.")) << o;
  EXPECT_EQ(rows_of(o, "S.PRC").size(), 3u) << o;
  EXPECT_EQ(count(92), 1);
}

TEST_F(ReadTest, IndexSeriesAndPortfolioGroups) {
  ASSERT_EQ(run(libname("x", db.ind, "SETID=440 INDNO=1000010 INDNO=1000020") + print("x.tind")), 0) << out.str();
  const std::string o = take();
  const auto rows = rows_of(o, "X.TIND");
  ASSERT_EQ(rows.size(), 8u) << o;
  // Portfolio 2 of the first index, and portfolios the index does not have
  // (3 to 10, or 2 for the second index), read as missing values.
  EXPECT_EQ(rows[1], "1000010 19980105 101 200 . . . . . . . .") << o;
  EXPECT_EQ(rows[2], "1000010 19980106 . 204 . . . . . . . .") << o;
  EXPECT_EQ(rows[7], "1000020 19980115 105 . . . . . . . . .") << o;
}

// A root of our own: three securities of one issuer, two of them in one
// industry with a fourth security, one with a day without a price (0).
const char kIssuer[] =
    "weekdays 19980102 30\n"
    "security 20001\n"
    "header permco=700 exchcd=1 shrcd=10 siccd=2000 begdt=19980102 enddt=19980106 cusip=70000010 comnam=\"ONE\" ticker=ONE\n"
    "name namedt=19980102 nameenddt=19980106 shrcd=10 exchcd=1 siccd=2000 ncusip=70000010 ticker=ONE comnam=\"ONE\"\n"
    "day 19980102 prc=5\nday 19980105 vol=10\nday 19980106 prc=6\nend\n"
    "security 20002\n"
    "header permco=700 exchcd=1 shrcd=10 siccd=2000 begdt=19980102 enddt=19980105 cusip=70000020 comnam=\"TWO\" ticker=TWO\n"
    "name namedt=19980102 nameenddt=19980105 shrcd=10 exchcd=1 siccd=2000 ncusip=70000020 ticker=TWO comnam=\"TWO\"\n"
    "day 19980102 prc=7\nday 19980105 prc=8\nend\n"
    "security 20003\n"
    "header permco=700 exchcd=1 shrcd=10 siccd=3000 begdt=19980102 enddt=19980102 cusip=70000030 comnam=\"THREE\" ticker=THR\n"
    "name namedt=19980102 nameenddt=19980102 shrcd=10 exchcd=1 siccd=3000 ncusip=70000030 ticker=THR comnam=\"THREE\"\n"
    "day 19980102 prc=9\nend\n"
    "security 20004\n"
    "header permco=800 exchcd=1 shrcd=10 siccd=2000 begdt=19980102 enddt=19980102 cusip=80000040 comnam=\"FOUR\" ticker=FOU\n"
    "name namedt=19980102 nameenddt=19980102 shrcd=10 exchcd=1 siccd=2000 ncusip=80000040 ticker=FOU comnam=\"FOUR\"\n"
    "day 19980102 prc=10\nend\n";

const std::string &issuer_root() {
  static const std::string root = [] {
    const std::string dir = databases().dir + "issuer/";
    std::filesystem::create_directories(dir);
    kevr_dbb::Description d;
    std::string err;
    if (kevr_dbb::parse(kIssuer, &d, &err) != 0 || kevr_dbb::build(dir, d, 10, &err) != 0)
      ADD_FAILURE() << "building " << dir << ": " << err;
    return dir;
  }();
  return root;
}

TEST_F(ReadTest, OneKeyForSeveralSecurities) {
  const std::string &root = issuer_root();
  ASSERT_EQ(run(libname("p", root, "SETID=10 PERMCO=700 PERMNO=20004") + print("p.prc") +
                libname("q", root, "SETID=10 SICCD=2000") + print("q.prc")),
            0)
      << out.str();
  const std::string o = take();
  // Three securities of the issuer one after the other, then the next key.
  EXPECT_EQ(rows_of(o, "P.PRC"), (std::vector<std::string>{"20001 19980102 5", "20001 19980105 0", "20001 19980106 6", "20002 19980102 7",
                                                           "20002 19980105 8", "20003 19980102 9", "20004 19980102 10"}))
      << o;
  EXPECT_EQ(rows_of(o, "Q.PRC"), (std::vector<std::string>{"20001 19980102 5", "20001 19980105 0", "20001 19980106 6", "20002 19980102 7",
                                                           "20002 19980105 8", "20004 19980102 10"}))
      << o;
}

// A GVKEY key of a stock library stands for the securities of the company's
// links in the link path that the SETID may use: a link type beginning with
// "L", a security, and "B" or "D" in the primacy for the daily set, "B" or
// "M" for the monthly one. A company without such a link is noted and the
// next key read.
TEST_F(ReadTest, GvkeyKeysReadThroughTheLinksTheSetidMayUse) {
  const std::string link = " KEVRLINKPATH='" + db.qtn + "'";
  ASSERT_EQ(run(libname("d", db.stk, "SETID=10 GVKEY=1004 GVKEY=1013 GVKEY=1020" + link) + print("d.stkhead") +
                libname("m", db.mstk, "SETID=20 GVKEY=1020 GVKEY=1004" + link) + print("m.stkhead")),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_EQ(first_column(o, "D.STKHEAD"), (std::vector<std::string>{"10001", "10003"})) << o;
  EXPECT_EQ(first_column(o, "M.STKHEAD"), (std::vector<std::string>{"10002", "10001"})) << o;
  EXPECT_TRUE(has(o, "GVKEY 1013 has no usable link")) << o;
  EXPECT_TRUE(has(o, "GVKEY 1020 has no usable link")) << o;
  EXPECT_FALSE(has(o, "GVKEY 1004 has no usable link")) << o;
}

// A fundamentals library read by PERMNO composes the companies linked to
// the security: the builder's sample links PERMNO 10001 to 1004 until 1998
// and to 1013 from 1999, so the GVKEY column of the annual items switches
// there; by GVKEY the column is the key's throughout.
class FundReadTest : public ReadTest {
 protected:
  // Runs a program with the calendars of `cal`.
  int run_with_calendars(const std::string &cal, const std::string &program) {
    const std::string was = getenv("KEVRDB_QELCAL");
    setenv("KEVRDB_QELCAL", cal.c_str(), 1);
    const int rc = run(program);
    setenv("KEVRDB_QELCAL", was.c_str(), 1);
    return rc;
  }
};

// By PERMNO the annual items of both linked companies, each row's GVKEY the
// company whose used link covers the row's fiscal date: 1004 to 1998 (the
// 1998 row a gap row), 1013 from 1999. By GVKEY the key's own rows.
TEST_F(FundReadTest, ByPermnoTheCompanySwitchesAtTheLinkBoundary) {
  ASSERT_EQ(run_with_calendars(db.moncal, libname("f", db.fund, "SETID=200 PERMNO=10001") + print("f.iaitems") +
                                           libname("g", db.fund, "SETID=200 GVKEY=1013") + print("g.iaitems")),
            0)
      << out.str();
  const std::string o = take();
  auto head = [](const std::vector<std::string> &rows) {
    std::vector<std::string> r;
    for (const std::string &row : rows) {
      std::istringstream w(row);
      std::string gvkey, caldt, fiscaldt, datadt, ia1;
      w >> gvkey >> caldt >> fiscaldt >> datadt >> ia1;
      r.push_back(gvkey + " " + fiscaldt + " " + ia1);
    }
    return r;
  };
  EXPECT_EQ(head(rows_of(o, "F.IAITEMS")),
            (std::vector<std::string>{"1004 19950630 120.5", "1004 19960630 131", "1004 19970630 140.75",
                                      "1004 19980630 .", "1013 19991231 150", "1013 20001231 162.5"}))
      << o;
  EXPECT_EQ(head(rows_of(o, "G.IAITEMS")), (std::vector<std::string>{"1013 19991231 150", "1013 20001231 162.5"}))
      << o;
}

// The name, link and segment rows of a security's companies each carry the
// company they belong to: the one whose used link covers the row's date
// (a name's or link's begin, a segment's year). The series lookup is not
// asked about these arrays, so no 705/48 is logged.
TEST_F(FundReadTest, ArrayRowsCarryTheirOwnCompany) {
  ASSERT_EQ(run_with_calendars(db.moncal, libname("f", db.fund, "SETID=200 PERMNO=10001") + print("f.link") +
                                           print("f.qtnname") + print("f.segprod")),
            0)
      << out.str();
  const std::string o = take();
  EXPECT_EQ(first_column(o, "F.LINK"), (std::vector<std::string>{"1004", "1013", "1013"})) << o;
  EXPECT_EQ(first_column(o, "F.QTNNAME"), (std::vector<std::string>{"1004", "1004", "1013"})) << o;
  EXPECT_EQ(first_column(o, "F.SEGPROD"), (std::vector<std::string>{"1004", "1004", "1013"})) << o;
  EXPECT_EQ(count(48), 0) << o;
}

// Without a monthly calendar the fiscal calendar of an item member cannot
// be built: the read fails with the engine's message naming the key, not as
// "no rows", and without the library's trace lines.
TEST_F(FundReadTest, AFiscalCalendarFailureIsReported) {
  EXPECT_EQ(run_with_calendars(db.cal, libname("g", db.fund, "SETID=200 GVKEY=1013") + print("g.iaitems")), 1)
      << out.str();
  const std::string o = take();
  EXPECT_TRUE(has(o, "ERROR: The fiscal calendar of GVKEY 1013 could not be built from the monthly trading-day "
                     "calendar.\n"))
      << o;
  EXPECT_FALSE(has(o, "initializing annual fiscal calendar")) << o;
  EXPECT_TRUE(rows_of(o, "G.IAITEMS").empty()) << o;
}

// ---- In-process: positioning, notes, the end of data ---------------------------------------

class PositionTest : public DbTest {
 protected:
  struct Obs {
    int rc;
    int permno, row;
    double prc;
  };
  Obs next(Member &m) {
    void *obs = nullptr;
    Obs o{engred(&m.m, &obs), 0, 0, 0};
    if (o.rc == 0) {
      double v[3];
      std::memcpy(v, m.m.obsbuf, sizeof v);
      o.permno = static_cast<int>(v[0]);
      o.row = static_cast<int>(v[1]);
      o.prc = v[2];
    }
    return o;
  }
  double buf[8] = {};
};

TEST_F(PositionTest, RewindPreviousCurrentAndTheEnd) {
  ENG_CONTEXT ctx = fresh_context();
  Library lib(&ctx, db.stk, {O::n("SETID", 10), O::n("PERMNO", 10001), O::n("PERMNO", 10002)});
  ASSERT_EQ(lib.rc, 0);
  Member m(&ctx, lib.state, "PRC");
  ASSERT_EQ(engopn(&m.m, 0), 0) << m.text();
  m.m.obsbuf = buf;

  Obs a = next(m), b = next(m);
  ASSERT_EQ(a.rc, 0) << m.text();
  EXPECT_EQ(a.permno, 10001);
  EXPECT_EQ(a.row, 1);
  EXPECT_EQ(b.row, 2);
  // The note is the current position: kind, text, key, row.
  ENG_CURKEY note{};
  ASSERT_EQ(engnot(&m.m, &note), 0);
  EXPECT_EQ(note.keykind, KEVR_KEY_PERMNO);
  EXPECT_EQ(note.numkey, 10001);
  EXPECT_EQ(note.row, 2);

  EXPECT_EQ(engpnt(&m.m, "x"), ENGKEVR_RC_BADPNT);
  EXPECT_EQ(next(m).row, 3);  // "x" changed nothing
  EXPECT_EQ(engpnt(&m.m, "n"), 0);
  // "p" skips the rest of the entity: the next read begins a new one.
  EXPECT_EQ(engpnt(&m.m, "p"), 0);
  Obs c = next(m);
  EXPECT_EQ(c.permno, 10002);
  EXPECT_EQ(c.row, 2);
  EXPECT_EQ(engpnt(&m.m, "c"), 0);
  EXPECT_EQ(next(m).rc, ENG_RC_END);  // no key after 10002

  // After the end a further read starts over with the first key, as does "d".
  Obs d = next(m);
  EXPECT_EQ(d.permno, 10001);
  EXPECT_EQ(d.row, 1);
  next(m);
  EXPECT_EQ(engpnt(&m.m, "d"), 0);
  Obs e = next(m);
  EXPECT_EQ(e.permno, 10001);
  EXPECT_EQ(e.row, 1);
}

TEST_F(PositionTest, SequentialReadSurvivesAnotherReaderOfTheRoot) {
  ENG_CONTEXT ctx = fresh_context();
  Library lib(&ctx, db.stk, {O::n("SETID", 10)});
  ASSERT_EQ(lib.rc, 0);
  Member a(&ctx, lib.state, "STKHEAD"), b(&ctx, lib.state, "STKHEAD");
  ASSERT_EQ(engopn(&a.m, 0), 0);
  ASSERT_EQ(engopn(&b.m, 0), 0);
  std::vector<double> abuf(64), bbuf(64);
  a.m.obsbuf = abuf.data();
  b.m.obsbuf = bbuf.data();
  void *obs = nullptr;
  auto permno = [&](Member &m) {
    const int rc = engred(&m.m, &obs);
    return rc == 0 ? static_cast<int>(static_cast<double *>(m.m.obsbuf)[0]) : rc;
  };
  EXPECT_EQ(permno(a), 10001);
  EXPECT_EQ(permno(b), 10001);
  EXPECT_EQ(permno(b), 10002);
  EXPECT_EQ(permno(b), 10003);
  // a goes on after its own entity although b moved the root to its end.
  EXPECT_EQ(permno(a), 10002);
  EXPECT_EQ(permno(b), ENG_RC_END);
  EXPECT_EQ(permno(a), 10003);
  EXPECT_EQ(count(27), 1 + 2);  // the assign, and the first read of each member
  // After the end a further read begins the sequence again.
  EXPECT_EQ(permno(b), 10001);
}

// The company of a date over the used links of the loaded composite: the
// used link covering the date (or the year) that ends last, the first of
// equal ends; without one, the loaded entity.
TEST_F(PositionTest, CompanyOfADateAmongTheUsedLinks) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.stk, {O::n("SETID", 10), O::n("GVKEY", 1004), O::t("KEVRLINKPATH", db.qtn)});
  ASSERT_EQ(a.rc, 0) << out.str();
  Member m(&ctx, a.state, "PRC");
  ASSERT_EQ(engopn(&m.m, 0), 0) << m.text();
  m.cursor()->entkey = 77;
  KEVR_ARRAY *used = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&used, KEVR_QTN_LINKUSED_NUM, 0, 8, int(sizeof(KEVR_QTN_LINKUSED)), nullptr), 0);
  auto link = [](int gvkey, int flag, int beg, int end) {
    KEVR_QTN_LINKUSED u{};
    u.gvkey = gvkey;
    u.flag = flag;
    u.linkdt = beg;
    u.linkenddt = end;
    return u;
  };
  const KEVR_QTN_LINKUSED rows[] = {
      link(1, 1, 19900101, 19951231),
      link(2, 1, 19950101, 19991231),
      link(3, 0, 19900101, 99999999),  // not used
      link(4, 1, 19950601, 19991231),  // ends with 2, after it
  };
  std::memcpy(used->arr, rows, sizeof rows);
  used->num = 4;
  KEVR_ARRAY *kept = a.st()->qtn.linkused_arr;
  a.st()->qtn.linkused_arr = used;
  const struct {
    int date, gvkey;
  } cases[] = {{19920315, 1}, {19950315, 2}, {19950701, 2}, {20000101, 77}, {1993, 1}, {1995, 2}, {2000, 77}, {0, 77}};
  for (const auto &c : cases) EXPECT_EQ(getGvkey4Date(&m.m, c.date), c.gvkey) << c.date;
  a.st()->qtn.linkused_arr = kept;
  kevr_obj_free_arr(&used, 0);
}

// The year of a segment record at the cursor's row: the third word of
// currency and source records, the fifth of item records, and for the others
// the calendar year in which their fiscal year (first word, its year-end
// month the second) ends.
TEST_F(PositionTest, YearOfTheSegmentRecordAtTheRow) {
  ENG_CONTEXT ctx = fresh_context();
  Library a(&ctx, db.stk, {O::n("SETID", 10), O::n("GVKEY", 1004), O::t("KEVRLINKPATH", db.qtn)});
  ASSERT_EQ(a.rc, 0) << out.str();
  Member m(&ctx, a.state, "PRC");
  ASSERT_EQ(engopn(&m.m, 0), 0) << m.text();
  KEVR_ARRAY *seg = nullptr;
  ASSERT_EQ(kevr_obj_init_arr(&seg, KEVR_QTN_SEGCUR_NUM, 0, 4, 20, nullptr), 0);
  const int32_t rows[2][5] = {{1996, 6, 7, 8, 9}, {1999, 3, 33, 0, 55}};
  std::memcpy(seg->arr, rows, sizeof rows);
  seg->num = 2;
  KEVR_QTN &q = a.st()->qtn;
  KEVR_ARRAY **slot[] = {&q.segcur_arr, &q.segsrc_arr, &q.segprod_arr, &q.segcust_arr,
                         &q.segdtl_arr, &q.segitm_arr, &q.segnaics_arr, &q.seggeo_arr};
  const struct {
    int subtype, row, year;
  } cases[] = {{110, 1, 33}, {111, 0, 7}, {115, 1, 55}, {112, 0, 1996}, {117, 1, 2000},
               {113, 2, -1}, {116, -1, -1}, {102, 0, -1}};
  for (const auto &c : cases) {
    KEVR_ARRAY **p = c.subtype >= 110 && c.subtype <= 117 ? slot[c.subtype - 110] : nullptr;
    KEVR_ARRAY *kept = p != nullptr ? *p : nullptr;
    if (p != nullptr) *p = seg;
    KEVR_KEVR_FIELD def{};
    def.subtype = c.subtype;
    m.cursor()->row = c.row;
    EXPECT_EQ(getSegCaldt(&m.m, &def), c.year) << c.subtype << " row " << c.row;
    if (p != nullptr) *p = kept;
  }
  kevr_obj_free_arr(&seg, 0);
}

TEST_F(PositionTest, MissingKinds) {
  const double dot = qel_svc->missing[0];
  auto miss = [](char c) { return qel_svc->missing[qel_missing_index(c)]; };
  const struct {
    double value;
    int kind;
    double want;
  } cases[] = {
      {5, 0, 5},           {0, 1, dot},          {1e-21, 1, dot},     {1e-19, 1, 1e-19},  {-99, 2, dot},
      {-88, 2, miss('A')}, {-77, 2, miss('B')},  {-66, 2, miss('C')}, {-55, 2, miss('D')}, {-44, 2, miss('E')},
      {-45, 2, -45},       {-99, 3, dot},        {-88, 3, -88},       {0.0001, 4, dot},   {0.0002, 4, miss('S')},
      {0.0003, 4, miss('A')}, {0.0004, 4, miss('C')}, {0.000405, 4, miss('C')}, {0.0007, 4, miss('N')},
      {0.0008, 4, miss('I')}, {0.0005, 4, 0.0005},  {-0.0001, 4, -0.0001}, {0, 4, 0},       {0, 5, dot},
      {-99, 5, dot},       {3, 5, 3},            {1, 9, -9999999999.0},
  };
  for (const auto &c : cases) {
    const double got = my_kevr_set_qel_missval(c.value, c.kind);
    EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0) << c.value << " kind " << c.kind << " gave " << got;
  }
}

}  // namespace
}  // namespace sectest
