/*
 * Builds roots from text descriptions and runs one scripted write session on each, returning the
 * outcome and not asserting. build_root parses the descriptions, initialises the library, builds
 * the sets and reloads the configuration from the finished root; the sessions then work through
 * that global library state. A session keeps one entity structure throughout: it reads entity A,
 * changes its keys and updates it, deletes B, then renames the same buffers to C and inserts them.
 * C is therefore a copy of A, and the key records listed in make_kinds depend on exactly which
 * fields were changed.
 */
#include "kinds.h"

#include <cstdlib>
#include <cstring>

#include "fundamentals/kevr_qtn.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_files.h"

namespace sessions {
namespace {


// Zeroing the whole field first means a shorter text leaves no tail of the old one. At most width
// - 1 bytes are copied, so a longer text is cut and the last byte stays NUL; width must be at
// least 1.
void put(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// The library initialised for building from a description, then, once the
// root is built, configured from the root's own reference as the engines
// configure it. "" or what went wrong.
std::string init_for(const kevr_dbb::InitOptions& opt) {
  const char* lib = std::getenv("KEVR_LIB");
  const std::string dir = lib != nullptr ? lib : "";
  std::string err;
  if (kevr_dbb::write_libdir(dir, std::string(KEVR_TEST_LIBDIR) + "kevr_error_msg.dat", opt, &err) != 0) return err;
  // The library is taken down before it is initialised, so that it starts again after the new
  // library directory has been written, even when an earlier test left it running.
  if (kevr_deinit() != 0 || kevr_init() != 0) return std::string("init: ") + err_msg;
  conf_init.errprintflag = 5;
  return "";
}
std::string from_reference(const std::string& root) {
  kevr_set_config_dir(root.c_str());
  ovu_altinitfile[0] = '\0';
  if (kevr_init_ref() != 0) return std::string("the root's reference: ") + err_msg;
  conf_init.errprintflag = 5;
  return "";
}
}  // namespace

// The list must hold at least one set, because the first description supplies the options. All
// descriptions are parsed before anything is built, so a malformed one returns its error with no
// root begun.
std::string build_root(const std::string& root, const std::vector<std::pair<std::string, int>>& sets) {
  std::vector<kevr_dbb::Description> ds(sets.size());
  std::string err;
  for (size_t i = 0; i < sets.size(); ++i)
    if (kevr_dbb::parse(sets[i].first, &ds[i], &err) != 0) return err;
  // The first set's layout, with the index sets and the fundamentals set the
  // others describe.
  kevr_dbb::InitOptions opt = kevr_dbb::options_for(ds[0]);
  for (const kevr_dbb::Description& d : ds) {
    // Only an index set already present in the options is replaced, matched by its set id; a later
    // description of the same id wins. An id the options do not hold adds nothing here.
    for (kevr_dbb::IndexLayout& l : opt.index_sets)
      if (!d.indexes.empty() && l.setid == d.index_set.setid) l = d.index_set;
    if (!d.companies.empty()) {
      opt.with_qtn = true;
      opt.qtn_set = d.qtn_set;
    }
  }
  if (std::string e = init_for(opt); !e.empty()) return e;
  // Sets are built in the order given, which decides ownership when two set types declare the same
  // index id. A failure may be explained by the builder, the library or both, so the two messages
  // are joined.
  for (size_t i = 0; i < sets.size(); ++i)
    if (kevr_dbb::build(root, ds[i], sets[i].second, opt, &err) != 0) return err + err_msg;
  return from_reference(root);
}

namespace {

// The steps of one session: each result is noted, and the session goes on
// only while they succeed.
struct Steps {
  Outcome o;
  // Any nonzero code counts as failure, and ok never returns to true. Handles must be reduced to 0
  // or -1 before they come here, since a valid handle may be above zero.
  bool step(int rc) {
    if (rc != 0) o.ok = false;
    return rc == 0;
  }
  // The end of the session: the set closed, and whether the root is still
  // open (closed here so the test can go on).
  Outcome end(int k, int close_rc) {
    // The close is counted even after an earlier step failed. It has already run as the caller's
    // argument, so config is inspected after it.
    step(close_rc);
    o.root_left_open = config != nullptr && config[k] != nullptr;
    if (o.root_left_open) kevr_closeroot(k);
    return o;
  }
};

// The mask of every module of the set type of set `setid`.
int all_modules(int setid) {
  // The id is first mapped to a set type, then the bits of that type's modules are joined: modules
  // with bits 1, 2 and 4 would give 7. An id that is not configured leaves type at -1, and the
  // mask stays 0 if no set type has that number. The configuration must be loaded before the call.
  int type = -1, mask = 0;
  for (int i = 0; i < conf_init.numsetids; ++i)
    if (conf_init.setids[i].id == setid) type = conf_init.setids[i].type;
  for (int t = 0; t < conf_init.numsettypes; ++t)
    if (conf_init.settypes[t].settype == type)
      for (int m = 0; m < conf_init.settypes[t].nummods; ++m) mask |= conf_init.settypes[t].mods[m].modbit;
  return mask;
}

// ---- Stock: PERMCO, CUSIP and tickers of one security changed ----------------
constexpr int kStkA = 10002, kStkB = 10006, kStkC = 90001;
Outcome stock_session(const std::string& root) {
  Steps s;
  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), kSet, &stk, STK_ALL_MODULES, "RW", 0);
  // A failed open still frees the structure, but closes nothing, as there is no valid handle to
  // close.
  if (!s.step(k < 0 ? -1 : 0)) {
    kevr_stk_free_stk(&stk, 0);
    return s.o;
  }
  // The ticker goes into the header and every name record, so no old ticker survives in the
  // entity. The stock checks expect one index 6 record for each of the updated and the inserted
  // security.
  auto keys = [&](int permco, const std::string& cusip, const std::string& ticker) {
    stk.header->hdr_num1 = permco;
    put(stk.header->hdr_cusip, sizeof stk.header->hdr_cusip, cusip);
    put(stk.header->hdr_text1, sizeof stk.header->hdr_text1, ticker);
    for (int i = 0; i < stk.names_arr->num; ++i) put(stk.names[i].ticker, sizeof stk.names[i].ticker, ticker);
  };
  int key = kStkA;
  bool go = s.step(kevr_stk_read(k, kSet, &key, KEVR_SEARCH_EXACT, &stk, STK_ALL_MODULES));
  if (go) {
    keys(7001, "NEWCUS01", "NTK1");
    go = s.step(kevr_stk_update(k, kSet, kStkA, &stk, STK_ALL_MODULES));
  }
  // The structure still holds A here and is reused for the insert below, so the delete must leave
  // its buffers as they are.
  if (go) go = s.step(kevr_stk_delete(k, kSet, kStkB));
  if (go) {
    // The key inside the record is changed along with the key passed to the insert, so that the
    // two agree.
    stk.header->permno = kStkC;
    keys(7002, "NEWCUS02", "NTK2");
    // Nothing follows that depends on this result, so go is not set; step still records a failure.
    s.step(kevr_stk_insert(k, kSet, kStkC, &stk, STK_ALL_MODULES));
  }
  const Outcome o = s.end(k, kevr_stk_close(k, kSet, &stk));
  kevr_stk_free_stk(&stk, 0);
  return o;
}

// ---- Index sets beside a stock set: the stock set's indexes stay ------------------
constexpr int kIndSet = 440, kIndA = 1000010, kIndB = 1000020, kIndC = 1000099;
Outcome index_session(const std::string& root) {
  Steps s;
  KEVR_IND_STRUCT ind{};
  const int k = kevr_ind_open(root.c_str(), kIndSet, &ind, IND_ALL_MODULES, "RW", 0);
  if (!s.step(k < 0 ? -1 : 0)) {
    kevr_ind_free_ind(&ind, 0);
    return s.o;
  }
  int key = kIndA;
  bool go = s.step(kevr_ind_read(k, kIndSet, &key, KEVR_SEARCH_EXACT, &ind, IND_ALL_MODULES));
  if (go) {
    // This field is no index key. The kind lists no changed indexes, so the records of the stock
    // set's indexes must all be found as before.
    ind.indhdr_rec->hfld1 = 99;
    go = s.step(kevr_ind_update(k, kIndSet, kIndA, &ind, IND_ALL_MODULES));
  }
  if (go) go = s.step(kevr_ind_delete(k, kIndSet, kIndB));
  if (go) {
    ind.indhdr_rec->indno = kIndC;
    s.step(kevr_ind_insert(k, kIndSet, kIndC, &ind, IND_ALL_MODULES));
  }
  const Outcome o = s.end(k, kevr_ind_close(k, kIndSet, &ind));
  kevr_ind_free_ind(&ind, 0);
  return o;
}

// ---- Fundamentals: the first link of one company changed ------------------------
constexpr int kQtnA = 1004, kQtnB = 1013, kQtnC = 1050;
// The links are chosen to share keys. Companies 1004 and 1013 both link to 10002 and 20002, so
// deleting 1013 must leave the records of 1004 under those keys. Companies 1020 and 1030 share
// permco 20003, which gives one key with two primaries.
const char kFundamentals[] =
    "qtnset annual=1994,8 items=3 ftnts=1\n"
    "company 1004\n"
    "header permno=10001 permco=20001 coname=\"ORCHARD TOOLS\"\n"
    "link linkdt=19950101 linkenddt=19961231 permno=10001 permco=20001 linktype=LC linkprim=P\n"
    "link linkdt=19970101 linkenddt=99999999 permno=10002 permco=20002 linktype=LU linkprim=P\n"
    "annual 1995 fyr=6 items=120.5,14.25,3\n"
    "end\n"
    "company 1013\n"
    "header permno=10002 permco=20002 coname=\"ORCHARD HOLDINGS\"\n"
    "link linkdt=19990101 linkenddt=99999999 permno=10002 permco=20002 linktype=LU linkprim=P\n"
    "end\n"
    "company 1020\n"
    "header permno=10003 permco=20003 coname=\"BRAMBLE\"\n"
    "link linkdt=19940101 linkenddt=99999999 permno=10003 permco=20003 linktype=LC linkprim=P\n"
    "end\n"
    "company 1030\n"
    "header permno=10004 permco=20003 coname=\"THISTLE\"\n"
    "link linkdt=19940101 linkenddt=99999999 permno=10004 permco=20003 linktype=LC linkprim=P\n"
    "end\n";
Outcome fundamentals_session(const std::string& root) {
  Steps s;
  KEVR_QTN q{};
  const int k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "RW", 0);
  if (!s.step(k < 0 ? -1 : 0)) {
    kevr_qtn_free_qtn(&q, 0);
    return s.o;
  }
  int key = kQtnA;
  bool go = s.step(kevr_qtn_read(k, KEVR_QTN_SETID, &key, KEVR_SEARCH_EXACT, &q, QTN_ALL_MODULES));
  if (go) {
    // Only the first link changes. The second keeps 10002 and 20002, which the checks expect
    // beside 10091 and 20091. The header keeps 10001 and 20001, and as these are not in the
    // checks, a record under them for 1004 would fail the test.
    q.link[0].permno = 10091;
    q.link[0].permco = 20091;
    go = s.step(kevr_qtn_update(k, KEVR_QTN_SETID, kQtnA, &q, QTN_ALL_MODULES));
  }
  if (go) go = s.step(kevr_qtn_delete(k, KEVR_QTN_SETID, kQtnB));
  if (go) {
    q.header->gvkey = kQtnC;
    q.link[0].permno = 10092;
    q.link[0].permco = 20092;
    s.step(kevr_qtn_insert(k, KEVR_QTN_SETID, kQtnC, &q, QTN_ALL_MODULES));
  }
  const Outcome o = s.end(k, kevr_qtn_close(k, KEVR_QTN_SETID, &q));
  kevr_qtn_free_qtn(&q, 0);
  return o;
}

// ---- Merged: PERMCO, a CUSIP and a link of one company changed ------------------
constexpr int kZmbA = 1001, kZmbB = 1002, kZmbC = 1050;
Outcome merged_session(const std::string& root) {
  Steps s;
  KEVR_ZMB z{};
  // The mask comes from the loaded configuration, and the same value goes to the open, read,
  // update and insert so that they cover the same modules.
  const int wanted = all_modules(kevr_dbb::kZmbSetid);
  const int k = kevr_zmb_open(root.c_str(), kevr_dbb::kZmbSetid, &z, wanted, "RW", 0);
  if (!s.step(k < 0 ? -1 : 0)) {
    kevr_zmb_free_zmb(&z, 0);
    return s.o;
  }
  int key = kZmbA;
  bool go = s.step(kevr_zmb_read(k, kevr_dbb::kZmbSetid, &key, KEVR_SEARCH_EXACT, &z, wanted));
  if (go) {
    z.descrip.company->permco = 591;
    // Only the first security gets a new CUSIP; the second keeps 00462620. The insert does not
    // change it again, so 1001 and 1050 both end under NEWZC001, a duplicate key with two
    // primaries.
    put(z.descrip.seclist[0].cusip, sizeof z.descrip.seclist[0].cusip, "NEWZC001");
    z.descrip.link[0].lpermno = 10091;
    go = s.step(kevr_zmb_update(k, kevr_dbb::kZmbSetid, kZmbA, &z, wanted));
  }
  if (go) go = s.step(kevr_zmb_delete(k, kevr_dbb::kZmbSetid, kZmbB));
  if (go) {
    z.descrip.master->gvkey = z.descrip.company->gvkey = kZmbC;
    // Each security row carries the company key too. The checks expect index 14 records keyed by
    // 1050 for both securities of the inserted company.
    for (int i = 0; i < z.descrip.seclist_arr->num; ++i) z.descrip.seclist[i].gvkey = kZmbC;
    z.descrip.company->permco = 592;
    z.descrip.link[0].lpermno = 10092;
    s.step(kevr_zmb_insert(k, kevr_dbb::kZmbSetid, kZmbC, &z, wanted));
  }
  const Outcome o = s.end(k, kevr_zmb_close(k, kevr_dbb::kZmbSetid, &z));
  kevr_zmb_free_zmb(&z, 0);
  return o;
}

// ---- Treasury: both key texts of one issue changed ----------------------------
constexpr int kTrsA = 2000002, kTrsB = 2000004, kTrsC = 2000099;
Outcome treasury_session(const std::string& root) {
  Steps s;
  KEVR_TRS t{};
  const int k = kevr_trs_open(root.c_str(), kevr_dbb::kTrsSetid, &t, TRS_ALL_MODULES, "RW", 0);
  if (!s.step(k < 0 ? -1 : 0)) {
    kevr_trs_free_trs(&t, 0);
    return s.o;
  }
  KEVR_TRS_MASTER* m = nullptr;
  int key = kTrsA;
  bool go = s.step(kevr_trs_read(k, kevr_dbb::kTrsSetid, &key, KEVR_SEARCH_EXACT, &t, TRS_ALL_MODULES));
  if (go) {
    // The pointer is taken only after a successful read and is used again for the insert, which go
    // guards. Update and delete must leave this record in place.
    m = t.descrip.master_rec;
    // By the checks, text_24 feeds index 21 and text_40 feeds index 20.
    put(m->text_24, sizeof m->text_24, "NEWTC001");
    put(m->text_40, sizeof m->text_40, "TX900001");
    go = s.step(kevr_trs_update(k, kevr_dbb::kTrsSetid, kTrsA, &t, TRS_ALL_MODULES));
  }
  if (go) go = s.step(kevr_trs_delete(k, kevr_dbb::kTrsSetid, kTrsB));
  if (go) {
    m->int_0 = kTrsC;
    put(m->text_24, sizeof m->text_24, "NEWTC002");
    put(m->text_40, sizeof m->text_40, "TX900002");
    s.step(kevr_trs_insert(k, kevr_dbb::kTrsSetid, kTrsC, &t, TRS_ALL_MODULES));
  }
  const Outcome o = s.end(k, kevr_trs_close(k, kevr_dbb::kTrsSetid, &t));
  kevr_trs_free_trs(&t, 0);
  return o;
}

// The entries fill Kind by position, so the three entity numbers must stay in the order updated,
// deleted, inserted; swapping them would still compile.
std::vector<Kind> make_kinds() {
  const auto in = [](int id, Bytes rec) { return KeyCheck{id, std::move(rec), true}; };
  std::vector<Kind> v;
  v.push_back({"stock",
               kSet,
               [](const std::string& root) {
                 // The generated data is formatted to text so that it passes through the same
                 // parser as the sample files.
                 return build_root(root, {{kevr_dbb::format(kevr_dbb::generate(kSecurities, kDays, 7)), kSet}});
               },
               kStkA,
               kStkB,
               kStkC,
               stock_session,
               {1, 2, 6},
               {in(1, int_key(7001, kStkA)), in(2, text_key("NEWCUS01", kStkA)), in(6, text_key("NTK1", kStkA)),
                in(1, int_key(7002, kStkC)), in(2, text_key("NEWCUS02", kStkC)), in(6, text_key("NTK2", kStkC))}});
  v.push_back({"index",
               kIndSet,
               [](const std::string& root) {
                 // The stock set must come first, because its description supplies the layout to
                 // which the index set is then fitted.
                 return build_root(root, {{sample("sample_stocks.txt"), kSet}, {sample("sample_indexes.txt"), kIndSet}});
               },
               kIndA,
               kIndB,
               kIndC,
               index_session,
               {},
               {}});
  // Two links in two indexes give four records for a company, so the updated and the inserted one
  // make eight.
  v.push_back({"fundamentals",
               KEVR_QTN_SETID,
               [](const std::string& root) { return build_root(root, {{kFundamentals, KEVR_QTN_SETID}}); },
               kQtnA,
               kQtnB,
               kQtnC,
               fundamentals_session,
               {1, 8},
               {in(8, int_key(10091, kQtnA)), in(1, int_key(20091, kQtnA)), in(8, int_key(10002, kQtnA)),
                in(1, int_key(20002, kQtnA)), in(8, int_key(10092, kQtnC)), in(1, int_key(20092, kQtnC)),
                in(8, int_key(10002, kQtnC)), in(1, int_key(20002, kQtnC))}});
  // Each company has eight records. Index 11 expects both links but index 12 only the one with
  // "01", so a 10002 record of either company in index 12 would fail as unlisted.
  v.push_back({"merged",
               kevr_dbb::kZmbSetid,
               [](const std::string& root) { return build_root(root, {{sample("sample_zmb.txt"), kevr_dbb::kZmbSetid}}); },
               kZmbA,
               kZmbB,
               kZmbC,
               merged_session,
               {1, 2, 11, 12, 14},
               {in(1, int_key(591, kZmbA)), in(2, text_key("NEWZC001", kZmbA)), in(2, text_key("00462620", kZmbA)),
                in(11, iid_key(10091, "01", 0, kZmbA)), in(12, iid_key(10091, "01", 0, kZmbA)),
                in(11, iid_key(10002, "02W", 0, kZmbA)), in(14, iid_key(kZmbA, "01", 1, kZmbA)),
                in(14, iid_key(kZmbA, "02W", 2, kZmbA)), in(1, int_key(592, kZmbC)),
                in(2, text_key("NEWZC001", kZmbC)), in(2, text_key("00462620", kZmbC)),
                in(11, iid_key(10092, "01", 0, kZmbC)), in(12, iid_key(10092, "01", 0, kZmbC)),
                in(11, iid_key(10002, "02W", 0, kZmbC)), in(14, iid_key(kZmbC, "01", 1, kZmbC)),
                in(14, iid_key(kZmbC, "02W", 2, kZmbC))}});
  v.push_back({"treasury",
               kevr_dbb::kTrsSetid,
               [](const std::string& root) {
                 return build_root(root, {{kevr_dbb::format(kevr_dbb::generate_treasury(6, 40, 5)),
                                          kevr_dbb::kTrsSetid}});
               },
               kTrsA,
               kTrsB,
               kTrsC,
               treasury_session,
               {20, 21},
               {in(20, text_key("TX900001", kTrsA)), in(21, text_key("NEWTC001", kTrsA)),
                in(20, text_key("TX900002", kTrsC)), in(21, text_key("NEWTC002", kTrsC))}});
  return v;
}

}  // namespace

const std::vector<Kind>& kinds() {
  // Built once on the first call and kept for the rest of the program, so the returned reference
  // stays valid. Sample texts are read inside the build functions, so listing the kinds opens no
  // files.
  static const std::vector<Kind> v = make_kinds();
  return v;
}

}  // namespace sessions
