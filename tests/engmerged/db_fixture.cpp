/*
 * Builds the test databases on disk and reads their members through direct engine calls. The first
 * call of databases() runs make_databases(), which writes the library directory, points the
 * environment at it and initialises from it before any root is built; later calls return the same
 * paths and set the environment again. OpenMember takes one member through engopn, engnam and
 * engred. Its single buffer holds the current record, and num() and str() decode that record at
 * the offsets var() finds, so each read() replaces what they return.
 */
#include "db_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kevr_dbbuild.h"
#include "kevr_testing.h"
#include "roots/kevr_config.h"
#include "storage/kevr_files.h"

namespace zmbtest {
namespace fs = std::filesystem;

// February has no value line and January no tret, so the LEVELS rows are 100, -99 and 102 while
// IRETURNS starts at March with 0.02.
const char kMindDescription[] = R"(calendar 19980130 19980227 19980331
index 1000080
header hfld1=1 htext1="MONTHLY GROUP"
value 19980130 series=1 tind=100 usdcnt=5
value 19980331 series=1 tind=102 tret=0.02 usdcnt=6
end
index 1000090
header hfld1=2 htext1="HEADER ONLY"
end
)";

const char kZmbxDescription[] = R"(calendar 19991231 20000131 20000229 20000331
currency USD
merged 3001
master fyear1=1999 fyear2=2000 begdt=19991231 enddt=99999999 conm="GAMMA WORKS" permco=601 sic=3571
security seq=1 iid=01 permno=30001 cusip=33344410 ticker=GAMW
security seq=2 iid=02 permno=30002 cusip=33344420 ticker=GAMX
item 19991231 series=1 value=-88
item 20000229 series=1 value=14.5
item 20000131 series=2 value=1000
value module=bal_ann period=1 series=1 value=-88
value module=is_ann period=1 series=1 value=310.25
end
merged 3002
master fyear1=1999 fyear2=1999 conm="DELTA WORKS"
security seq=1 iid=01
item 20000131 series=1 value=7
end
)";

// In each issue dlybegdt and dlyenddt equal the dates of the first and last yield_dly lines, but
// days between may have none: 2000022 runs from 19980106 to 19980108 with nothing on 19980107.
const char kTrsxDescription[] = R"(weekdays 19980102 10
treasury 100 payments=20

issue 2000011
master treasnox=2000011 tseq=1 dlybegdt=19980102 dlyenddt=19980109 tcusip="912828XA" treasno="204011"
terms itreasnox=2000011 tmatdt=19990115 tdatdt=19980102 titype=1 tpubout=500
indexrec tidxno=2000011 tidxtype=1 tidxsub=1 tidxtag=TRSA tidxcd="BILL" tidxname="Bill January 1999"
value yield_dly 19980102 s1=4.50
value yield_dly 19980107 s1=4.55
value yield_dly 19980109 s1=4.60
end

issue 2000022
master treasnox=2000022 tseq=2 dlybegdt=19980106 dlyenddt=19980108 tcusip="912828XB" treasno="204022"
terms itreasnox=2000022 tmatdt=20030115 tdatdt=19980106 titype=2 ints=475 tcouprt=4.75 tpubout=2000 tissuer="NOTE"
indexrec tidxno=2000022 tidxtype=2 tidxsub=1 tidxtag=TRSB tidxcd="NOTE" tidxname="Note January 2003"
value yield_dly 19980106 s1=5.01
value yield_dly 19980108 s1=5.03
end
)";

namespace {

// The final argument 1 overwrites, so values left by the shell or an earlier test do not survive.
void set_env(const Databases &d) {
  setenv("KEVR_LIB", d.lib.c_str(), 1);
  setenv("KEVR_ENV_ROOT", d.stk.c_str(), 1);
  setenv("KEVR_ENV_ELOG", d.dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", d.dir.c_str(), 1);
  unsetenv("KEVR_MSGFILE");
}

using engtest::source_file;
void build(const std::string &root, const std::string &text, int setid) { engtest::build_root(root, text, setid); }

Databases make_databases() {
  Databases d;
  d.dir = kevr_testing::make_temp_dir("kevr_merged_") + "/";
  d.lib = d.dir + "lib/";
  d.stk = d.dir + "stk/";
  d.mstk = d.dir + "mstk/";
  d.ind = d.dir + "ind/";
  d.mind = d.dir + "mind/";
  d.trs = d.dir + "trs/";
  d.trsx = d.dir + "trsx/";
  d.zmb = d.dir + "zmb/";
  d.zmbx = d.dir + "zmbx/";
  for (const std::string &p : {d.lib, d.stk, d.mstk, d.ind, d.mind, d.trs, d.trsx, d.zmb, d.zmbx}) fs::create_directories(p);
  const std::string stocks = source_file("tools/dbbuild/sample_stocks.txt");
  const std::string indexes = source_file("tools/dbbuild/sample_indexes.txt");
  const std::string treasury = source_file("tools/dbbuild/sample_treasury.txt");
  const std::string merged = source_file("tools/dbbuild/sample_zmb.txt");
  kevr_dbb::Description sd, id, td, tx, zd, zx;
  std::string err;
  kevr_dbb::parse(stocks, &sd, &err);
  kevr_dbb::parse(indexes, &id, &err);
  kevr_dbb::parse(treasury, &td, &err);
  if (kevr_dbb::parse(kTrsxDescription, &tx, &err) != 0) ADD_FAILURE() << err;
  kevr_dbb::parse(merged, &zd, &err);
  if (kevr_dbb::parse(kZmbxDescription, &zx, &err) != 0) ADD_FAILURE() << err;
  // One library directory serves every root: the stock options with the
  // sample's index layout, the treasury and the merged set.
  kevr_dbb::InitOptions opt = kevr_dbb::options_for(sd);
  // Replaces only a layout already listed under the sample's SETID; without a match the stock
  // options stay as they were.
  for (kevr_dbb::IndexLayout &l : opt.index_sets)
    if (l.setid == id.index_set.setid) l = id.index_set;
  // These sets must be switched on before write_library, since the same opt describes the library
  // files and the roots built below.
  opt.treasury_set = true;
  opt.treasury = td.treasury;
  opt.zmb_set = true;
  // With the security-price engine's definition files, for the programs that use both engines.
  engtest::write_library(d.lib, opt);
  set_env(d);
  kevr_reset_for_tests();
  // ADD_FAILURE records the problem and carries on; gtest's fatal macros cannot be used in a
  // function that returns a value.
  if (kevr_init() != 0) ADD_FAILURE() << "the library does not initialise from " << d.lib;
  build(d.stk, stocks, 10);
  build(d.mstk, stocks, 20);
  d.indsetid = id.index_set.setid;
  build(d.ind, indexes, d.indsetid);
  build(d.mind, kMindDescription, 400);
  for (const auto &[root, desc] : {std::pair{d.trs, &td}, std::pair{d.trsx, &tx}})
    if (kevr_dbb::build(root, *desc, kevr_dbb::kTrsSetid, opt, &err) != 0) ADD_FAILURE() << root << ": " << err;
  for (const auto &[root, desc] : {std::pair{d.zmb, &zd}, std::pair{d.zmbx, &zx}})
    if (kevr_dbb::build(root, *desc, kevr_dbb::kZmbSetid, opt, &err) != 0) ADD_FAILURE() << root << ": " << err;
  return d;
}

}  // namespace

// DbTest's db member calls this while the test object is constructed, so the databases exist
// before SetUp runs.
const Databases &databases() {
  static const Databases d = make_databases();
  set_env(d);
  return d;
}

void DbTest::SetUp() {
  EngineTest::SetUp();
  std::strcpy(ovu_initdir, db.lib.c_str());
}

// After a failed open obs stays empty, so check open_rc before calling read(), num() or str().
OpenMember::OpenMember(ENG_CONTEXT *ctx, void *libstate, const char *name) : Member(ctx, libstate, name) {
  open_rc = engopn(&m, 0);
  if (open_rc != 0) return;
  give_varrecs(static_cast<int>(m.nvars));
  describe_rc = engnam(&m, nullptr);
  // One byte beyond the record serves as a guard: with reclen 40, obs[40] must stay 0x7f. The
  // engine keeps a pointer into obs, so obs must not be resized afterwards.
  obs.assign(static_cast<size_t>(m.reclen) + 1, '\x7f');
  m.obsbuf = obs.data();
}

int OpenMember::read() {
  void *rec = nullptr;
  const int rc = engred(&m, &rec);
  if (rc == 0) {
    EXPECT_EQ(rec, obs.data());
  }
  // Nothing is ever written past the record.
  EXPECT_EQ(obs.back(), '\x7f');
  return rc;
}

// Looks the member up by name on each call; i must lie between 0 and nvars - 1.
const ENGXZMB_VARDESC &OpenMember::var(int i) const {
  return gethandle(const_cast<ENG_MEMBER *>(&m))->members[my_kevr_member_find(gethandle(const_cast<ENG_MEMBER *>(&m)), name().c_str())].vars[i];
}

// The match is case-sensitive, and -1 must not be passed on to num() or str().
int OpenMember::var_index(const char *vname) const {
  for (int i = 0; i < m.nvars; ++i)
    if (std::strcmp(var(i).name, vname) == 0) return i;
  return -1;
}

// Copies the bytes because a record offset need not be aligned for a double.
double OpenMember::num(int i) const {
  double d;
  std::memcpy(&d, obs.data() + var(i).offset, sizeof d);
  return d;
}

// Character values fill their whole length, so trailing blanks are cut before comparing; an
// all-blank value becomes an empty string.
std::string OpenMember::str(int i) const {
  std::string s(obs.data() + var(i).offset, static_cast<size_t>(var(i).length));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace zmbtest
