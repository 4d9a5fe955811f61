// In-memory data sets of WORK made by the runner's DATA step, read through
// the data-set services in the order INSET= reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_session.h"
#include "listing.h"

namespace {

// Runs small DATA steps in a HostSession and reads the results back through the service table,
// checking values, return codes and log text. request() builds the open request, and read_keys()
// walks the whole reader sequence: open, get the variable information, find, bind, select, end the
// selection, fetch row by row, then free the information before closing. Several tests run the
// program below, others short ones of their own. Each test makes its own session, so no data set
// or open handle carries over to the next.
const char* const kKeys =
    "data work.keys;\n"
    "  input permno ticker $ begdt enddt dtype $;\n"
    "  datalines;\n"
    "10001 ibm 19950101 19951231 fiscal\n"
    "10002 GM . 19960630\n"
    "\n"
    "  .A XOM 19970101 . calendar\n"
    ";\n"
    "run;\n";

// The names are blank-padded fields, not C strings: 8 bytes for the libref and 32 for the member.
// The copies are not bounded, so a caller must keep within those widths. An empty libref leaves
// its field all blank.
QEL_DSREQ request(const char* libref, const char* member) {
  QEL_DSREQ r{};
  std::memset(r.libref, ' ', 8);
  std::memcpy(r.libref, libref, std::strlen(libref));
  std::memset(r.member, ' ', 32);
  std::memcpy(r.member, member, std::strlen(member));
  r.memlen = int16_t(std::strlen(member));
  r.flags = QEL_DS_INPUT;
  r.control = -1;
  r.level = 1;
  return r;
}

// What a reader of INSET= takes from each row: the key as a double, the
// ticker as 20 characters, the end date as a double.
struct Row {
  double key;
  std::string ticker;
  double end;
};

// Leaves the return code of the open in rc and gives no rows when it is not 0. The checks are
// EXPECTs because gtest's ASSERT cannot be used in a function that returns a value; a failed one
// marks the test and reading goes on.
std::vector<Row> read_keys(QEL_SERVICES* sv, const char* member, int32_t& rc) {
  std::vector<Row> rows;
  QEL_DSREQ req = request("WORK", member);
  QEL_DATASET* ds = nullptr;
  if ((rc = sv->xoopen(&req, &ds)) != 0) return rows;
  int64_t nobs = 0, nvars = 0;
  EXPECT_EQ(sv->xoinfo(ds, QEL_DSINFO_NOBS, &nobs), 0);
  EXPECT_EQ(sv->xoinfo(ds, QEL_DSINFO_NVARS, &nvars), 0);
  QEL_VARINFO* vi = nullptr;
  EXPECT_EQ(sv->xvgeti(ds, &vi), 0);
  EXPECT_EQ(vi->nvars, nvars);
  int key = -1, tic = -1, end = -1;
  // Lower case and trailing blanks within the given length must still find PERMNO; the other two
  // names are passed at their bare length.
  EXPECT_EQ(sv->xvfind(vi, "permno  ", 8, &key), 0);
  EXPECT_EQ(sv->xvfind(vi, "TICKER", 6, &tic), 0);
  EXPECT_EQ(sv->xvfind(vi, "ENDDT", 5, &end), 0);
  EXPECT_EQ(sv->xvgetd(vi, key, QEL_BIND_NUM, 8), 0);
  EXPECT_EQ(sv->xvgetd(vi, tic, QEL_BIND_CHAR, 20), 0);
  EXPECT_EQ(sv->xvgetd(vi, end, QEL_BIND_NUM, 8), 0);
  for (int v : {key, tic, end}) EXPECT_EQ(sv->xvsele(vi, v), 0);
  // Must come before the first fetch: xyvget answers QEL_RC_BADORDER while the selection is not
  // ended.
  EXPECT_EQ(sv->xvgete(vi), 0);
  void* obs = nullptr;
  // nobs is tested first, so the loop stops after the last row without asking for another. The
  // xoget after the loop is then the first call past the end.
  for (int64_t n = 0; n < nobs && sv->xoget(ds, &obs) == 0; ++n) {
    Row r{};
    char t[20];
    QEL_VARFETCH_FN fetch = vi->fetch ? vi->fetch : sv->xyvget;
    EXPECT_EQ(fetch(vi, key, obs, &r.key), 0);
    EXPECT_EQ(fetch(vi, tic, obs, t), 0);
    EXPECT_EQ(fetch(vi, end, obs, &r.end), 0);
    // The 20 bytes have no terminator, so the length is given.
    r.ticker.assign(t, 20);
    rows.push_back(r);
  }
  EXPECT_EQ(sv->xoget(ds, &obs), QEL_RC_END);
  EXPECT_EQ(obs, nullptr);
  // Has to precede xoclose, which ends the variable information itself; xvgett would then answer
  // QEL_RC_BADHANDLE.
  EXPECT_EQ(sv->xvgett(vi), 0);
  EXPECT_EQ(sv->xoclose(ds), 0);
  return rows;
}

TEST(DataStep, MakesAWorkDataSetFromItsLines) {
  HostSession s;
  ASSERT_EQ(s.run(kKeys), 0) << s.out.str();
  EXPECT_EQ(s.take(),
            "NOTE: Line 5 has 4 of 5 values; the others are missing.\n"
            "NOTE: The data set WORK.KEYS has 3 observations and 5 variables.\n");
  auto ds = s.host.datasets().find("work", "KEYS");
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(ds->cols.size(), 5u);
  EXPECT_EQ(ds->cols[1].type, 2);
  EXPECT_EQ(ds->cols[1].length, 8);
  // Three numbers of 8 bytes and two character variables of 8 make 40; "calendar", the longest
  // dtype, just fills its 8.
  EXPECT_EQ(ds->reclen, 8 + 8 + 8 + 8 + 8);
  EXPECT_EQ(ds->text(0, 1), "ibm");
  EXPECT_EQ(qelhost::show_number(ds->num(2, 0)), ".A");
  EXPECT_EQ(qelhost::show_number(ds->num(1, 2)), ".");
  // Row 1 is the short line: its absent fifth value, a character one, reads as empty text.
  EXPECT_EQ(ds->text(1, 4), "");
  // A second step of the same name replaces the data set; a long value makes
  // its variable longer; a value that is no number is noted and missing.
  ASSERT_EQ(s.run("data keys; input n name $; datalines;\n1 A_RATHER_LONG_COMPANY_NAME\nx B\n;\n"), 0);
  EXPECT_EQ(s.take(),
            "NOTE: Invalid data for N in line 3: x.\n"
            "NOTE: The data set WORK.KEYS has 2 observations and 2 variables.\n");
  // Looked up again, since ds was found before the second step replaced the data set.
  ds = s.host.datasets().find("WORK", "KEYS");
  // The name has 26 characters, well past the length of 8 that ticker has above.
  EXPECT_EQ(ds->cols[1].length, 26);
  EXPECT_EQ(ds->text(0, 1), "A_RATHER_LONG_COMPANY_NAME");
  EXPECT_TRUE(s.sv->wzmis(ds->num(1, 0)));
}

TEST(DataStep, MalformedStepsAreRefusedAndTheProgramGoesOn) {
  const char* const bad[] = {
      "data other.x; input a; datalines;\n1\n;\n",            // only WORK
      "data x; input a; run;",                                // no data lines
      "input a;",                                             // INPUT outside a step
      "datalines;\n1\n;\n",                                   // DATALINES outside a step
      "data x; input a a; datalines;\n1\n;\n",                // a name twice
      "data x; input $; datalines;\n1\n;\n",                  // no variable
      "data x; input a; datalines;\n1\n2; 3\n",               // a ";" after data
      "data x; input a; datalines;\n1\n2\n",                  // no closing line
      "data x; input a; datalines; 1\n;\n",                   // data on the DATALINES line
  };
  for (const char* p : bad) {
    // A new session for each program keeps the messages and WORK of one refused step out of the
    // next check.
    HostSession s;
    EXPECT_EQ(s.run(std::string(p) + "\n%put still running;"), 1) << p;
    std::string out = s.take();
    EXPECT_NE(out.find("ERROR: Line "), std::string::npos) << p << "\n" << out;
    // A refused step leaves no data set, even where good lines such as "1" come before the error.
    EXPECT_TRUE(s.host.datasets().names("WORK").empty()) << p;
  }
  // The statement after a refused step still runs.
  HostSession s;
  EXPECT_EQ(s.run("data x; input a; run; %put still running;"), 1);
  EXPECT_NE(s.take().find("still running\n"), std::string::npos);
}

TEST(DataSets, InsetReadsRowsWithBoundValues) {
  for (bool fetch : {false, true}) {
    SCOPED_TRACE(fetch ? "through the fetch routine" : "through xyvget");
    HostSession s;
    // read_keys uses vi->fetch when it is offered and xyvget otherwise; both routes must give the
    // same rows.
    s.host.datasets().set_offer_fetch(fetch);
    ASSERT_EQ(s.run(kKeys), 0);
    int32_t rc = 0;
    std::vector<Row> rows = read_keys(s.sv, "keys", rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, 10001);
    EXPECT_EQ(rows[0].ticker, "ibm" + std::string(17, ' '));  // blank-padded, not terminated
    EXPECT_EQ(rows[0].end, 19951231);
    EXPECT_EQ(qelhost::show_number(rows[2].key), ".A");
    // The fourth value on the XOM line is a lone period.
    EXPECT_TRUE(s.sv->wzmis(rows[2].end));
    // Both counts back at 0 show that read_keys gave up its handles.
    EXPECT_EQ(s.host.datasets().open_datasets(), 0u);
    EXPECT_EQ(s.host.datasets().open_varinfos(), 0u);
  }
}

// The binding, not the stored type, decides the form in which a value arrives. CUSIP is stored as
// text and bound as a number, N the other way round in 3 characters. Row one gives 12345678 and
// "4.5"; row two gives a missing value and a period padded to 3.
TEST(DataSets, VariablesBoundAsTheOtherKindAreConverted) {
  HostSession s;
  ASSERT_EQ(s.run("data k; input cusip $ n; datalines;\n12345678 4.5\nABC .\n;\n"), 0);
  QEL_DSREQ req = request("", "K");  // a blank libref is WORK
  QEL_DATASET* ds = nullptr;
  ASSERT_EQ(s.sv->xoopen(&req, &ds), 0);
  QEL_VARINFO* vi = nullptr;
  ASSERT_EQ(s.sv->xvgeti(ds, &vi), 0);
  EXPECT_EQ(std::string(vi->vars[0].name), "CUSIP");
  EXPECT_EQ(vi->vars[0].type, 2);
  // N starts right after the 8 bytes of CUSIP.
  EXPECT_EQ(vi->vars[1].offset, 8);
  ASSERT_EQ(s.sv->xvgetd(vi, 0, QEL_BIND_NUM, 8), 0);
  ASSERT_EQ(s.sv->xvgetd(vi, 1, QEL_BIND_CHAR, 3), 0);
  ASSERT_EQ(s.sv->xvsele(vi, 0), 0);
  ASSERT_EQ(s.sv->xvsele(vi, 1), 0);
  ASSERT_EQ(s.sv->xvgete(vi), 0);
  void* obs = nullptr;
  double d = 0;
  char t[3];
  ASSERT_EQ(s.sv->xoget(ds, &obs), 0);
  EXPECT_EQ(s.sv->xyvget(vi, 0, obs, &d), 0);
  EXPECT_EQ(d, 12345678);
  EXPECT_EQ(s.sv->xyvget(vi, 1, obs, t), 0);
  EXPECT_EQ(std::string(t, 3), "4.5");
  ASSERT_EQ(s.sv->xoget(ds, &obs), 0);
  EXPECT_EQ(s.sv->xyvget(vi, 0, obs, &d), 0);
  EXPECT_TRUE(s.sv->wzmis(d));  // "ABC" is no number
  EXPECT_EQ(s.sv->xyvget(vi, 1, obs, t), 0);
  EXPECT_EQ(std::string(t, 3), ".  ");
  EXPECT_EQ(s.sv->xvgett(vi), 0);
  EXPECT_EQ(s.sv->xoclose(ds), 0);
}

TEST(DataSets, FailuresGiveTheCodesTheEnginesTellApart) {
  HostSession s;
  // T is assigned, so its case below fails for lying outside WORK and not for an unknown library.
  ASSERT_EQ(s.run(kKeys + std::string("libname t qeletest '/x';")), 0);
  s.take();
  struct Case {
    const char* lib;
    const char* mem;
    int flags;
    int32_t rc;
    const char* text;
  } cases[] = {
      {"NOLIB", "KEYS", QEL_DS_INPUT, QEL_RC_NODATALIB, "ERROR: Library NOLIB is not assigned.\n"},
      {"WORK", "NONE", QEL_DS_INPUT, QEL_RC_NODATASET, "ERROR: Data set WORK.NONE does not exist.\n"},
      {"WORK", "KEYS", 2, QEL_RC_OPENREFUSED, "ERROR: Data set WORK.KEYS can only be opened for sequential input.\n"},
      {"T", "PRICES", QEL_DS_INPUT, QEL_RC_OPENREFUSED,
       "ERROR: Data set T.PRICES cannot be read: only WORK data sets are read here.\n"},
      {"WORK", "9BAD", QEL_DS_INPUT, QEL_RC_BADNAME, "ERROR: The data set name WORK.9BAD is not a valid QEL name.\n"},
  };
  for (const Case& c : cases) {
    QEL_DSREQ req = request(c.lib, c.mem);
    req.flags = c.flags;
    // Starts as a non-null pointer, so the check for nullptr proves that a failed xoopen clears
    // it.
    QEL_DATASET* ds = reinterpret_cast<QEL_DATASET*>(&req);
    EXPECT_EQ(s.sv->xoopen(&req, &ds), c.rc) << c.mem;
    EXPECT_EQ(ds, nullptr);
    s.sv->xprrlog(0, c.rc);  // QEL's text, with the detail of the failure
    EXPECT_EQ(s.take(), c.text);
  }
  // A variable the data set lacks; calls out of order; handles not open.
  QEL_DSREQ req = request("WORK", "KEYS");
  QEL_DATASET* ds = nullptr;
  ASSERT_EQ(s.sv->xoopen(&req, &ds), 0);
  QEL_VARINFO* vi = nullptr;
  ASSERT_EQ(s.sv->xvgeti(ds, &vi), 0);
  int v = 0;
  EXPECT_EQ(s.sv->xvfind(vi, "GVKEY", 5, &v), QEL_RC_NOVAR);
  // v was 0, a valid index, so -1 can only come from the failed search.
  EXPECT_EQ(v, -1);
  s.sv->xprrlog(0, QEL_RC_NOVAR);
  EXPECT_EQ(s.take(), "ERROR: Variable GVKEY is not in data set WORK.KEYS.\n");
  EXPECT_EQ(s.sv->xvsele(vi, 0), QEL_RC_NOTBOUND);  // not bound
  // KEYS has five variables, so the valid indexes are 0 to 4.
  EXPECT_EQ(s.sv->xvgetd(vi, 9, QEL_BIND_NUM, 8), QEL_RC_BADARG);
  EXPECT_EQ(s.sv->xvgetd(vi, 1, QEL_BIND_CHAR, 0), QEL_RC_BADARG);
  ASSERT_EQ(s.sv->xvgetd(vi, 0, QEL_BIND_NUM, 8), 0);
  void* obs = nullptr;
  double d = 0;
  // This one row serves all the fetches below. The order errors do not disturb it, and the last
  // fetch still gives 10001.
  ASSERT_EQ(s.sv->xoget(ds, &obs), 0);
  EXPECT_EQ(s.sv->xyvget(vi, 0, obs, &d), QEL_RC_NOTBOUND);  // bound, not selected
  ASSERT_EQ(s.sv->xvsele(vi, 0), 0);
  EXPECT_EQ(s.sv->xyvget(vi, 0, obs, &d), QEL_RC_BADORDER);  // selection not ended
  ASSERT_EQ(s.sv->xvgete(vi), 0);
  // Ending the selection also ends binding: a further variable is refused even with valid
  // arguments.
  EXPECT_EQ(s.sv->xvgetd(vi, 1, QEL_BIND_NUM, 8), QEL_RC_BADORDER);
  EXPECT_EQ(s.sv->xyvget(vi, 0, static_cast<char*>(obs) + 1, &d), QEL_RC_BADARG);  // not an observation
  EXPECT_EQ(s.sv->xyvget(vi, 0, &d, &d), QEL_RC_BADARG);
  EXPECT_EQ(s.sv->xyvget(vi, 0, obs, &d), 0);
  EXPECT_EQ(d, 10001);
  // Closing the data set ends its variable information with it.
  EXPECT_EQ(s.sv->xoclose(ds), 0);
  EXPECT_EQ(s.sv->xvgett(vi), QEL_RC_BADHANDLE);
  EXPECT_EQ(s.sv->xoclose(ds), QEL_RC_BADHANDLE);
  EXPECT_EQ(s.sv->xoget(ds, &obs), QEL_RC_BADHANDLE);
  int64_t n = 0;
  // The address of a local was never given out by xoopen and must be refused just like the closed
  // handles above.
  EXPECT_EQ(s.sv->xoinfo(reinterpret_cast<QEL_DATASET*>(&n), QEL_DSINFO_NOBS, &n), QEL_RC_BADHANDLE);
  EXPECT_EQ(s.sv->xoopen(nullptr, &ds), QEL_RC_BADARG);
}

TEST(DataSets, AnOpenReaderKeepsTheDataSetItOpened) {
  HostSession s;
  ASSERT_EQ(s.run("data k; input n; datalines;\n1\n2\n;\n"), 0);
  QEL_DSREQ req = request("WORK", "K");
  QEL_DATASET* ds = nullptr;
  ASSERT_EQ(s.sv->xoopen(&req, &ds), 0);
  // Replaces K while ds is open on it. The reader goes on seeing the two rows it opened.
  ASSERT_EQ(s.run("data k; input n; datalines;\n7\n;\n"), 0);
  int64_t nobs = 0;
  EXPECT_EQ(s.sv->xoinfo(ds, QEL_DSINFO_NOBS, &nobs), 0);
  EXPECT_EQ(nobs, 2);
  EXPECT_EQ(s.sv->xoclose(ds), 0);
  // The same request, opened anew, now finds the replacement with its single row.
  ASSERT_EQ(s.sv->xoopen(&req, &ds), 0);
  EXPECT_EQ(s.sv->xoinfo(ds, QEL_DSINFO_NOBS, &nobs), 0);
  EXPECT_EQ(nobs, 1);
  EXPECT_EQ(s.sv->xoclose(ds), 0);
}

}  // namespace
