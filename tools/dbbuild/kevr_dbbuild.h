// The test-database builder: a readable text description of securities and
// index series (or a deterministic generator of one), the library directory a
// database needs (kevrdb_init.dat and the message file), and the building of
// a set of a root from a description through the library's own write side,
// with the root's reference file kevr_ca_ref_2.bin. The configuration both
// files describe is kept in dbb_catalog.h; the command's all-or-nothing run
// is dbb_run.h.
//
// The description text, one item per line, is described field by field in
// docs/reference.md ("The builder's description format"); the parser
// (dbb_describe.cpp) lists each line kind's fields once, in the templates
// its reader and its writer walk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kevr_dbb {

struct Name {
  int namedt = 0, nameenddt = 0, shrcd = 0, exchcd = 0, siccd = 0;
  std::string ncusip, ticker, comnam, shrcls;
};
struct Dist {
  int distcd = 0;
  float divamt = 0, facpr = 0, facshr = 0;
  int dclrdt = 0, exdt = 0, rcrddt = 0, paydt = 0, acperm = 0, accomp = 0;
};
struct Share {
  int shrout = 0, shrsdt = 0, shrsenddt = 0, shrflg = 0;
};
struct Delist {
  int dlstdt = 0, dlstcd = 0, nwperm = 0, nwcomp = 0, nextdt = 0;
  float dlamt = 0, dlretx = 0, dlprc = 0;
  int dlpdt = 0;
  float dlret = 0;
};
// One trading day of a security; fields left unset hold the missing codes.
struct Day {
  int date = 0;
  float prc = 0.0f, ret = -99.0f, bidlo = 0.0f, askhi = 0.0f, bid = 0.0f, ask = 0.0f, retx = -99.0f,
        altprc = 0.0f;
  int vol = -99, numtrd = -99;
};
struct Security {
  int permno = 0, permco = 0, exchcd = 0, shrcd = 0, siccd = 0, begdt = 0, enddt = 0, dlstcd = 0;
  std::string cusip, comnam, ticker;
  std::vector<Name> names;
  std::vector<Dist> dists;
  std::vector<Share> shares;
  std::vector<Delist> delists;
  std::vector<Day> days;  // in date order, every date a trading day
};

// The ten series modules of an index set, in module-bit order.
inline constexpr int kIndSeriesModules = 10;
// Their list-field names ("usdcnts" ..) and singular names ("usdcnt" ..).
extern const char* const kIndSeriesLists[kIndSeriesModules];
extern const char* const kIndSeriesNames[kIndSeriesModules];

// How an index set type is laid out in the init file.
struct IndexLayout {
  int setid = 400;      // 400, 420, 440 or 460; the set id equals the set type
  bool monthly = true;   // on the monthly calendar 101, else the daily 100; as the set id says
  int rebals = 1;        // rebalancing arrays of each series
  int lists = 1;         // list arrays of each series
  int series[kIndSeriesModules] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // per series module
  int rebal_capacity = 1000;   // rows of each rebalancing array
  int list_capacity = 10000;   // rows of each list array
};
// The four index set types: index groups 400 (monthly) and 440 (daily),
// index series 420 (monthly) and 460 (daily).
bool is_index_setid(int setid);
IndexLayout default_layout(int setid);

struct IndexHeader {
  int hfld1 = 0, hfld2 = 0, hfld3 = 0;
  std::string htext1, htext2;
  int hgrp1[5] = {}, hgrp2[5] = {}, hgrp3[10] = {}, hgrp4[10] = {}, hgrp5[5] = {}, hgrp6[6] = {};
};
struct Rebal {
  int array = 1;  // which rebalancing array of the series, from 1
  int rbegdt = 0, renddt = 0;
  int rfld[6] = {};  // rfld3 .. rfld8
  double rval[4] = {};
};
struct ListEntry {
  int array = 1;  // which list array of the series, from 1
  int lkey = 0, lbegdt = 0, lenddt = 0, lflag = 0;
  double lvalue = 0.0;
};
// One date of one series number of the series modules; bit m of `given`
// marks v[m] as given. Counts hold integers and returns and levels floats.
struct IndValue {
  int date = 0, series = 1;
  unsigned given = 0;
  double v[kIndSeriesModules] = {};
};
struct Index {
  int indno = 0;
  IndexHeader header;
  std::vector<Rebal> rebals;
  std::vector<ListEntry> lists;
  std::vector<IndValue> values;  // dates ascend within each series number
};

// The set id (and set type) of the fundamentals set.
inline constexpr int kFundamentalsSetId = 200;

// How the fundamentals set type is laid out in the init file.
struct QtnLayout {
  int first_year = 1990;  // first year of the annual and quarterly calendars
  int years = 30;         // annual periods; quarterly and monthly follow
  int items = 4;          // item series of each annual and quarterly module
  int ftnts = 2;          // footnote series of each
};
struct QtnName {
  int chgdt = 0, chgenddt = 0;
  std::string coname, ticker;
};
struct QtnLink {
  int linkdt = 0, linkenddt = 0, permno = 0, permco = 0;
  std::string linktype, linkprim;
};
// One fiscal year (qtr 0) or fiscal quarter of a company.
struct QtnPeriod {
  int year = 0, qtr = 0, fyr = 12;
  std::vector<float> items;        // up to QtnLayout::items values
  std::vector<std::string> ftnts;  // up to QtnLayout::ftnts codes
};
// One operating-segment record; kind is the index of cur, src, prod, cust,
// dtl, itm, naics, geo.
struct QtnSegment {
  int kind = 0, year = 0, fyr = 12, year2 = 0, number = 0;
  double value = 0.0;
  std::string text;
};
struct Company {
  int gvkey = 0, permno = 0, permco = 0, databegdt = 0, dataenddt = 0;
  std::string coname, ticker, cusip;
  std::vector<QtnName> names;
  std::vector<QtnLink> links;
  std::vector<QtnPeriod> annual;     // ascending years
  std::vector<QtnPeriod> quarterly;  // ascending year and quarter
  std::vector<QtnSegment> segments;
};
// The segment kinds in type order (110 to 117).
extern const char* const kQtnSegmentKinds[8];

// The ZMB set the builder makes and its layout.
inline constexpr int kZmbSetid = 250;
inline constexpr int kZmbSecurities = 3;  // security slots of a company
inline constexpr int kZmbItems = 3;       // monthly double series of the securities
inline constexpr int kZmbCodeItems = 2;   // monthly currency-code series of the securities
// The currencies of merged databases, keysets 31 to 34 in this order.
inline constexpr int kZmbCurrencies = 4;
inline constexpr int kZmbCurrencyKeyset = 31;
inline constexpr const char* kZmbCurrencyCodes[kZmbCurrencies] = {"USD", "CAD", "EUR", "GBP"};
// The GVKEY-IID index of a ZMB root: one entry per security of a company
// (GVKEY, IID text, IID sequence number, GVKEY), in GVKEY and IID order.
inline constexpr int kZmbScdGvkeyIid = 14;
struct ZmbSecurity {
  int seq = 0;  // IID sequence number, 1 .. kZmbSecurities
  std::string iid;
  int permno = 0;  // keys of the secondary indexes; 0 or empty: none
  std::string cusip, ticker;
};
struct ZmbValue {
  int date = 0, series = 1;  // series 1 .. kZmbItems
  double value = 0;
};
// A value of an item module's double series, or of its integer series
// (kind=int: the fiscal-year-end months FYRA and FYRQ are integer series 1 of
// des_ann and des_qtr).
struct ZmbModuleValue {
  std::string module;  // "bal_ann" and the like
  int period = 0, series = 1;
  double value = 0;
  bool integer = false;
};
// A link of a merged company to a security of the stock database, as its
// link history gives it: dates (enddt 99999999 while open), the PERMNO and
// PERMCO linked, the IID of the company's security, link type and primacy.
struct ZmbLink {
  int linkdt = 0, linkenddt = 99999999;
  int permno = 0, permco = 0;
  std::string iid, type, prim;
};
// A currency code of a merged company: of an item module's text series at
// a period (module set), or of the securities' monthly code series at a date
// (module empty; series 1 the market items' codes, 2 the dividends').
struct ZmbCurrencyCode {
  std::string module;
  int period = 0, date = 0, series = 1;
  std::string code;
};
// One month end of a currency's global exchange-rate series (daily, one-month
// and twelve-month rate); a rate not given stays missing.
struct ZmbExrate {
  int date = 0;
  std::string code;
  double daily = 0, m1 = 0, m12 = 0;
  bool has_daily = false, has_m1 = false, has_m12 = false;
};
struct ZmbCompany {
  int gvkey = 0;
  bool index = false;  // an index, not a company
  int fyear1 = 0, fyear2 = 0, begdt = 0, enddt = 0;
  std::string conm;
  int permco = 0, sic = 0;  // keys of the secondary indexes; 0: none
  std::vector<ZmbSecurity> securities;
  std::vector<ZmbValue> items;  // dates ascend within each series
  std::vector<ZmbModuleValue> module_values;
  std::vector<ZmbLink> links;  // in the order given
  std::vector<ZmbCurrencyCode> currency_codes;
};
// The item modules a module value may name, in bit order.
extern const char* const kZmbItemModuleNames[25];

// ---- Treasury issues ----------------------------------------------------------------
inline constexpr int kTrsSetid = 100;
// Treasury issues are keyed by TREASNOX numbers, which start here; the
// TREASNO numbers (the issue-id texts of index 20) stay below, so that a
// reader tells the two kinds apart by their value.
inline constexpr int kTreasnoxMin = 2000000;
// The six item modules in module-bit order, then the global file's daily and
// monthly series, and the double series of each.
inline constexpr int kTrsItemModules = 6;
inline constexpr int kTrsGroups = 8;
extern const char* const kTrsGroupNames[kTrsGroups];  // "yield_dly" .. "index_mth", "gdaily", "gmonthly"
extern const int kTrsSeries[kTrsGroups];
// True for the item modules and global series on the month ends.
inline bool trs_group_monthly(int g) { return g == 3 || g == 4 || g == 5 || g == 7; }

struct TrsLayout {
  int payment_capacity = 200;  // rows of an issue's payment array
};
// One value of one series: group (item module, or 6 and 7 the daily and
// monthly global series), series number (from 1), date.
struct TrsValue {
  int group = 0, series = 1, date = 0;
  double value = 0.0;
};
struct TrsPayment {
  int paydt = 0, int_4 = 0;
  double value = 0.0;
};
struct TrsIssue {
  int treasno = 0;
  int master[6] = {};  // int_0, int_4, mthbegdt, mthenddt, dlybegdt, dlyenddt
  std::string master_text[2];  // text_24, text_40
  int terms[14] = {};
  double terms_dbl[2] = {};  // dbl_56, dbl_64
  std::string terms_text[4];  // text_72, text_88, text_104, text_108
  int index[3] = {};
  std::string index_code;     // bytes_12 (at most 4 characters)
  std::string index_text[4];  // text_16, text_32, text_96, text_352
  std::vector<TrsPayment> payments;
  std::vector<TrsValue> values;  // groups 0..5 only
};

struct Description {
  std::vector<int> calendar;  // trading days, ascending
  std::vector<Security> securities;
  bool has_index_set = false;  // an indexset line was given
  IndexLayout index_set;
  std::vector<Index> indexes;
  bool has_qtn_set = false;  // a qtnset line was given
  QtnLayout qtn_set;
  std::vector<Company> companies;
  // Where parse found the first security, the indexset line, the first
  // index and the first company (0: none, or not parsed from a text).
  int security_line = 0, index_set_line = 0, index_line = 0, company_line = 0;
  std::vector<ZmbCompany> zmb_companies;
  int zmb_company_line = 0;  // where parse found the first merged company
  std::vector<std::string> zmb_currencies;  // currency codes of the global reference
  // Rows of the cross-reference file: codes with their texts (one array of
  // the reference-code group) and numbers with theirs (reference numbers).
  std::vector<std::pair<std::string, std::string>> zmb_refcodes;
  std::vector<std::pair<int, std::string>> zmb_refnums;
  std::vector<ZmbExrate> zmb_exrates;       // dates ascend per currency
  bool has_treasury = false;  // a treasury line was given
  TrsLayout treasury;
  std::vector<TrsIssue> issues;
  std::vector<TrsValue> globals;  // groups 6 and 7
  int treasury_line = 0, issue_line = 0;
  // Securities that the generator makes one at a time while they are built
  // or written out (generate_streamed), in place of `securities`, which then
  // stays empty: their number and the generator's arguments.
  struct Streamed {
    int count = 0, days = 0;
    uint32_t seed = 1;
    int setid = 10;
  };
  std::optional<Streamed> streamed;
};
// The stock securities of a description, held or streamed: how many, and
// each in PERMNO order to f; a non-zero result of f ends the walk and is
// returned, else 0. A streamed description's securities are made anew for
// every walk, the same each time.
size_t security_count(const Description& d);
int for_each_security(const Description& d, const std::function<int(const Security&)>& f);
// The month ends of a daily calendar: the last of its dates in each month.
std::vector<int> month_ends_of(const std::vector<int>& days);

// Parses a description and checks everything the text alone decides:
// numbers finite and within their fields, share counts not negative, date
// ranges not reversed, every day and value date a date of the calendar and
// every day within its security's begdt..enddt. 0, or -1 with a message
// naming the line and the offending text in *err.
int parse(const std::string& text, Description* out, std::string* err);
// Checks that the description can be built as set `setid`: stock
// securities for 10 and 20, the index series of that set for an index set
// id on the calendar that set id dates by, treasury issues for 100, and at
// least one of them. 0, or -1 with a message in *err.
int check_for_set(const Description& d, int setid, std::string* err);
// The text of a description, in the form parse reads.
std::string format(const Description& d);
// The same text handed to put in pieces of about a megabyte, in order.
void format(const Description& d, const std::function<void(const std::string&)>& put);
// Limits of the generators' arguments, within which every generated value
// fits its field: securities (PERMNOs, CUSIPs and tickers stay distinct),
// index series, weekdays from 19800102 (to the year 2133), month ends from
// January 1980 (to 2729), and daily records in all (count times periods).
// Generated securities are streamed into the build, so their records are
// bounded only by the module files, whose offsets are 32-bit: 100 million
// records keep the largest file (4 bytes a day and its growth room) far
// below 2 GiB. Index series, merged records and treasury issues are held in
// memory as a whole and keep the smaller bound.
inline constexpr int kGenMaxSecurities = 100000;
inline constexpr int kGenMaxIndexes = 10000;
inline constexpr int kGenMaxIssues = 10000;
inline constexpr int kGenMaxDays = 40000;
inline constexpr int kGenMaxMonths = 9000;
inline constexpr int64_t kGenMaxRecords = 100000000;
inline constexpr int64_t kGenMaxHeldRecords = 2000000;
// 0 when `count` securities (index series for an index set id, treasury
// issues for 100) over
// `periods` periods of set `setid`'s calendar are within the limits, or -1
// with a message in *err.
int check_generate(int count, int periods, int setid, std::string* err);
// `nsec` securities over `ndays` weekdays from 19800102 (month ends from
// January 1980 for the monthly set 20), with splits,
// dividends, name changes, delistings, days without a trade and days without
// a price; the returns are those kevr_ret_calc derives from the prices and
// distributions. The same arguments give the same description on every host.
Description generate(int nsec, int ndays, uint32_t seed, int setid = 10);
// The same securities, made one at a time while a build or format walks them
// (for_each_security), so that memory stays flat in their number and days.
Description generate_streamed(int nsec, int ndays, uint32_t seed, int setid = 10);
// The generator behind both: the securities of generate(nsec, ndays, seed,
// setid) one after the other.
class SecurityGenerator {
 public:
  SecurityGenerator(int nsec, int ndays, uint32_t seed, int setid = 10);
  ~SecurityGenerator();
  SecurityGenerator(const SecurityGenerator&) = delete;
  SecurityGenerator& operator=(const SecurityGenerator&) = delete;
  // The calendar the securities trade on.
  const std::vector<int>& calendar() const;
  // The next security into *s (its vectors reused); false after the last.
  bool next(Security* s);

 private:
  struct State;
  std::unique_ptr<State> st_;
};
// `count` weekdays from `first` (a YYYYMMDD date; moved to a weekday).
std::vector<int> weekdays(int first, int count);
// The last weekday of each of `count` months from the month of `first`.
std::vector<int> month_ends(int first, int count);
// `nind` index series of set `setid` over `nperiods` periods (weekdays from
// 19800102, or month ends from January 1980 for a monthly set) with `series`
// series per module: levels compounding their returns, member counts and
// values, rebalancing periods and member lists; the same arguments give the
// same description on every host.
Description generate_indexes(int nind, int nperiods, uint32_t seed, int setid = 400, int series = 2);
// `nrec` merged records of set 250 over `nmonths` month ends from January
// 1980: every fifth an index, the others companies with one to three
// securities, their keys, monthly security items and annual item-module
// values; the same arguments give the same description on every host.
Description generate_merged(int nrec, int nmonths, uint32_t seed);
// `nissues` treasury issues over `ndays` weekdays from 19800102: each issue
// with its terms, semiannual payments, daily yields and quotes over its life
// and monthly yields on the month ends, keys for indexes 20 and 21, and
// daily and monthly global series; the same arguments give the same
// description on every host.
Description generate_treasury(int nissues, int ndays, uint32_t seed);

// What the configuration of a database describes (dbb_catalog.h holds the
// rows made from it).
struct InitOptions {
  int maxroots = 50;
  int maxkeys = 200000;
  int daily_periods = 30000;   // capacity of daily series and the daily calendar
  int monthly_periods = 1500;  // of monthly series and the monthly calendar
  std::vector<IndexLayout> index_sets;  // index set types to describe as well
  bool with_qtn = false;                // describe the fundamentals set type 200
  QtnLayout qtn_set;                    // and lay it out so
  bool zmb_set = false;                 // describe the ZMB set 250
  bool treasury_set = false;            // the treasury set 100 as well
  TrsLayout treasury;
};
// Options that fit a description: series long enough for its calendar (and
// a monthly calendar for the month ends of its fundamentals' years), keys
// for every security, index or company, and all four index set types, the
// description's own with its layout; the fundamentals set type when the
// description has a qtnset line or a company; the ZMB set when it has a
// merged company.
InitOptions options_for(const Description& d);
// The text of kevrdb_init.dat for stock set types 10 (daily) and 20 (monthly):
// their modules, module and object types, calendars 100 and 101, and the
// secondary indexes 1 PERMCO, 2 CUSIP, 3 HCUSIP, 4 SICCD, 6 TICKER; and for
// each index set type of the options its thirteen modules (ids 4000, 4010,
// 4015, 4020 .. 4090 plus (setid - 400) * 10, on bits 0x1 .. 0x1000); with
// `with_qtn` the fundamentals set type 200 with its fifteen modules (ids 2000
// .. 2014), the annual and quarterly calendars 300 and 310 and the PERMNO
// index 8 of its roots.
std::string init_file_text(const InitOptions& opt = InitOptions());
// Writes libdir/kevrdb_init.dat and copies the message file `msgfile` to
// libdir/kevr_error_msg.dat (when msgfile is not empty). 0, or -1 with *err.
int write_libdir(const std::string& libdir, const std::string& msgfile, const InitOptions& opt,
                 std::string* err);

// Called before each writing step of a build with a short text naming the
// step; a non-zero result stops the build there as a failure (the caller's
// hook for progress or for an injected failure).
using StepHook = std::function<int(const std::string& what)>;

// Builds set `setid` (10) of the root in `rootdir` from the description: the
// root and set with all fifteen modules, the daily calendar, every security,
// and the five secondary indexes, in one write session; then the root's
// reference file kevr_ca_ref_2.bin, describing what the init file of `opt`
// describes. The library must be able to initialise (KEVR_LIB naming a
// directory written by write_libdir with the same options). 0, or -1 with
// *err.
// An index set id (400, 420, 440, 460) builds that index set instead: all
// thirteen modules, the set's calendar, and every index of the description,
// whose index set must be that set. Set id 250 builds the ZMB set of the
// description's merged companies: the set with its modules, the ZMB code
// reference (kevr_zmb_ca_ref.bin), the monthly calendar and every company. Set id 200 builds the fundamentals set:
// all fifteen modules, the annual and quarterly calendars, every company, and
// the PERMCO and PERMNO indexes of the companies' links.
// The treasury set id 100 builds the treasury set: all seven modules, the
// daily calendar and its month ends, every issue of the description, the
// secondary indexes 20 and 21 and the global file; the library is
// configured from the root's reference file while it builds.
int build(const std::string& rootdir, const Description& d, int setid, const InitOptions& opt, std::string* err,
          const StepHook& step = nullptr);
// As above with the options that fit the description.
int build(const std::string& rootdir, const Description& d, int setid, std::string* err);

}  // namespace kevr_dbb
