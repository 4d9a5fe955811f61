// The item layer's rows of the catalog: what every database tells the item
// layer about its data. Readable tables per set type, expanded here into the
// catalog's rows: the applications and their sets, groups with their items,
// the items (their widths, types and structure offsets taken from the record
// layouts they read), keysets, the data items that bind an item and keyset to
// a module's object (module ids as the sets' pointer constructions take them),
// key types with their key items, entity classes, calendar items and the
// series counts of the item modules.
//
//   application  set  data              key types (default first)
//   31           10   daily stock       permno, tcusip, permco, ticker, siccd, hcusip
//   32           20   monthly stock     permno, cusip, permco, ticker, siccd, hcusip
//   33 .. 36     400, 420, 440, 460     indno
//   20           100  treasury          treasnox, treasno, tcusip
//   7            250  merged (ZMB)      gvkey, gvkeyx, cusip, permno, apermno, ppermno
//
// Keysets: a stock, index or treasury item is read from the keyset of its
// set (10, 20, 100, 400 .. 460: the group's keyset base); merged company data
// from keyset 1 and an issue's from 51, 52, 53 (the issue's number plus 50).
//
// Beside the stored items: derived items of the daily stock set (index
// levels and returns computed from prices, with their sources and
// parameters), groups of elements that name groups and items of an
// application (stock "PRCRET" and "DAILYALL", merged "FUNDAMENTALS"), the
// stock groups' print options, the footnote and data-code items of two
// merged items with their relations, and the header items of keysets.
//
//   derived item   group     sources              parameters (place)
//   TLVL           LEVELS    RET, PRC             basedate (1, required), baseamt (2)
//   ALVL           LEVELS    RETX, PRC            basedate (1, required), baseamt (2)
//   CRET           RETURNS   DISTS, NAMES, PRC    validexch (1), gapwindow (2)
// and those of add_stock_derived below; the treasury set's month ends of its
// daily data (PRIC1R, PRIC2R from TBID, TASK; TMDYLD from TDYLD).
#include <algorithm>
#include <cstddef>
#include <string>

#include "dbb_catalog.h"
#include "kevr.h"
#include "roots/kevr_scd.h"
#include "records/kevr_rec_stock.h"
#include "stocksets/kevr_ind.h"

namespace kevr_dbb {
namespace {

constexpr int kDate = 26;  // display type of a YYYYMMDD date
// Rows of a security's raw share observations (those of its shares array).
constexpr int kRawShareRows = 1000;

// ---- Items ------------------------------------------------------------------------

// Shorthands for the item rows below.
CatItem make(const char* name, int type, int len) {
  CatItem i{};
  i.name = name;
  i.type = type;
  i.len = len;
  return i;
}
CatItem num(const char* name, int type, int len, const char* label, int subtype = 0) {
  CatItem i = make(name, type, len);
  i.subtype = subtype;
  i.label = label;
  i.fmtlen = type == KEVR_ELEM_INT ? 11 : 14;
  i.fmtdec = type == KEVR_ELEM_INT ? 0 : 6;
  return i;
}
CatItem date(const char* name, const char* label, const char* itm_type = "") {
  CatItem i = num(name, KEVR_ELEM_INT, 4, label);
  i.disptype = kDate;
  i.fmtlen = 8;
  i.itm_type = itm_type;
  return i;
}
CatItem text(const char* name, int len, const char* label) {
  CatItem i = make(name, KEVR_ELEM_TEXT, len);
  i.label = label;
  i.fmtlen = len;
  return i;
}
CatItem money(CatItem i, const char* itm_class, const char* freq) {
  i.unit = "MONEY";
  i.itm_class = itm_class;
  i.freq_type = freq;
  return i;
}
// A currency code: element type 331 (16 bytes).
CatItem currency(const char* name, const char* label) {
  CatItem i = make(name, 331, 16);
  i.label = label;
  i.fmtlen = 3;
  return i;
}
// A structure item: the whole record it reads.
CatItem record(const char* name, int rectype, int size, const char* label) {
  CatItem i = make(name, rectype, size);
  i.label = label;
  return i;
}

// ---- Structures of the stock and index records ------------------------------------

struct Member {
  CatItem item;
  int offset;
  int keyseq;
};
struct Structure {
  const char* name;
  CatItem record;
  std::vector<Member> members;
};

#define AT(T, f) int(offsetof(T, f))
const std::vector<Structure>& stock_structures() {
  static const std::vector<Structure> s = {
      {"STKHDR",
       record("STKHDR", KEVR_STK_HEADER_NUM, KEVR_STK_HEADER_SIZE, "Security header"),
       {{num("PERMNO", 2, 4, "PERMNO"), AT(KEVR_STK_HEADER, permno), 1},
        {num("PERMCO", 2, 4, "PERMCO"), AT(KEVR_STK_HEADER, hdr_num1), 0},
        {num("HEXCD", 2, 4, "Exchange code, header"), AT(KEVR_STK_HEADER, hdr_exchcd), 0},
        {num("HSHRCD", 2, 4, "Share code, header"), AT(KEVR_STK_HEADER, hdr_shrcd), 0},
        {num("HSICCD", 2, 4, "SIC code, header"), AT(KEVR_STK_HEADER, hdr_siccd), 0},
        {date("BEGDT", "Begin of data", "EB"), AT(KEVR_STK_HEADER, begdt), 2},
        {date("ENDDT", "End of data", "EE"), AT(KEVR_STK_HEADER, enddt), 3},
        {num("HDLSTCD", 2, 4, "Delisting code, header"), AT(KEVR_STK_HEADER, hdr_dlstcd), 0},
        {text("HCUSIP", 16, "CUSIP, header"), AT(KEVR_STK_HEADER, hdr_cusip), 0},
        {text("HCOMNAM", 36, "Company name, header"), AT(KEVR_STK_HEADER, hdr_comnam), 0}}},
      {"NAMES",
       record("NAMES", KEVR_STK_NAME_NUM, KEVR_STK_NAME_SIZE, "Name history"),
       {{date("NAMEDT", "Names date", "EB"), AT(KEVR_STK_NAME, namedt), 1},
        {date("NAMEENDDT", "Names ending date", "EE"), AT(KEVR_STK_NAME, nameenddt), 2},
        {num("SHRCD", 2, 4, "Share code"), AT(KEVR_STK_NAME, shrcd), 0},
        {num("EXCHCD", 2, 4, "Exchange code"), AT(KEVR_STK_NAME, exchcd), 0},
        {num("SICCD", 2, 4, "SIC code"), AT(KEVR_STK_NAME, siccd), 0},
        {text("NCUSIP", 16, "CUSIP"), AT(KEVR_STK_NAME, ncusip), 0},
        {text("TICKER", 8, "Ticker"), AT(KEVR_STK_NAME, ticker), 0},
        {text("COMNAM", 36, "Company name"), AT(KEVR_STK_NAME, comnam), 0},
        {text("SHRCLS", 4, "Share class"), AT(KEVR_STK_NAME, shrcls), 0}}},
      {"DISTS",
       record("DISTS", KEVR_STK_DIST_NUM, int(sizeof(KEVR_STK_DIST)), "Distributions"),
       {{date("EXDT", "Ex-distribution date", "EB"), AT(KEVR_STK_DIST, exdt), 1},
        {num("DISTCD", 2, 4, "Distribution code"), AT(KEVR_STK_DIST, distcd), 2},
        {money(num("DIVAMT", 1, 4, "Dividend amount"), "DIV", ""), AT(KEVR_STK_DIST, divamt), 0},
        {num("FACPR", 1, 4, "Price factor"), AT(KEVR_STK_DIST, facpr), 0},
        {num("FACSHR", 1, 4, "Shares factor"), AT(KEVR_STK_DIST, facshr), 0},
        {date("DCLRDT", "Declaration date"), AT(KEVR_STK_DIST, dclrdt), 0},
        {date("RCRDDT", "Record date"), AT(KEVR_STK_DIST, rcrddt), 0},
        {date("PAYDT", "Payment date"), AT(KEVR_STK_DIST, paydt), 0},
        {num("ACPERM", 2, 4, "Acquiring PERMNO"), AT(KEVR_STK_DIST, acperm), 0},
        {num("ACCOMP", 2, 4, "Acquiring PERMCO"), AT(KEVR_STK_DIST, accomp), 0}}},
      {"SHARES",
       record("SHARES", KEVR_STK_SHARE_NUM, int(sizeof(KEVR_STK_SHARE)), "Shares outstanding"),
       {{date("SHRSDT", "Shares date", "EB"), int(offsetof(KEVR_STK_SHARE, shrsdt)), 1},
        {date("SHRENDDT", "Shares ending date", "EE"), int(offsetof(KEVR_STK_SHARE, shrsenddt)), 2},
        {num("SHROUT", 2, 4, "Shares outstanding"), AT(KEVR_STK_SHARE, shrout), 0},
        {num("SHRFLG", 2, 4, "Shares flag"), AT(KEVR_STK_SHARE, shrflg), 0}}},
      {"DELIST",
       record("DELIST", KEVR_STK_DELIST_NUM, int(sizeof(KEVR_STK_DELIST)), "Delisting"),
       {{date("DLSTDT", "Delisting date", "EB"), AT(KEVR_STK_DELIST, dlstdt), 1},
        {num("DLSTCD", 2, 4, "Delisting code"), AT(KEVR_STK_DELIST, dlstcd), 0},
        {num("NWPERM", 2, 4, "New PERMNO"), AT(KEVR_STK_DELIST, nwperm), 0},
        {num("NWCOMP", 2, 4, "New PERMCO"), AT(KEVR_STK_DELIST, nwcomp), 0},
        {date("NEXTDT", "Date of next price"), AT(KEVR_STK_DELIST, nextdt), 0},
        {money(num("DLAMT", 1, 4, "Delisting amount"), "MKT", ""), AT(KEVR_STK_DELIST, dlamt), 0},
        {num("DLRETX", 1, 4, "Delisting return without dividends"), AT(KEVR_STK_DELIST, dlretx), 0},
        {money(num("DLPRC", 1, 4, "Delisting price"), "MKT", ""), AT(KEVR_STK_DELIST, dlprc), 0},
        {date("DLPDT", "Delisting payment date"), AT(KEVR_STK_DELIST, dlpdt), 0},
        {num("DLRET", 1, 4, "Delisting return"), AT(KEVR_STK_DELIST, dlret), 0}}},
  };
  return s;
}

const std::vector<Structure>& index_structures() {
  static const std::vector<Structure> s = {
      {"INDHDR",
       record("INDHDR", KEVR_IND_HEADER_TYPE, int(sizeof(KEVR_IND_HEADER)), "Index header"),
       {{num("INDNO", 2, 4, "INDNO"), AT(KEVR_IND_HEADER, indno), 1},
        {num("INDFLD1", 2, 4, "Index field 1"), AT(KEVR_IND_HEADER, hfld1), 0},
        {num("INDFLD2", 2, 4, "Index field 2"), AT(KEVR_IND_HEADER, hfld2), 0},
        {num("INDFLD3", 2, 4, "Index field 3"), AT(KEVR_IND_HEADER, hfld3), 0},
        {text("INDNAME", 80, "Index name"), AT(KEVR_IND_HEADER, htext1), 0},
        {text("INDTEXT", 80, "Index description"), AT(KEVR_IND_HEADER, htext2), 0}}},
      {"REBAL",
       record("REBAL", KEVR_IND_REBAL_TYPE, int(sizeof(KEVR_IND_REBAL)), "Rebalancing"),
       {{date("RBEGDT", "Rebalancing begin date", "EB"), AT(KEVR_IND_REBAL, rbegdt), 1},
        {date("RENDDT", "Rebalancing end date", "EE"), AT(KEVR_IND_REBAL, renddt), 2},
        {num("RFLD3", 2, 4, "Rebalancing field 3"), AT(KEVR_IND_REBAL, rfld3), 0},
        {num("RVAL1", 4, 8, "Rebalancing value 1"), AT(KEVR_IND_REBAL, rval1), 0},
        {num("RVAL2", 4, 8, "Rebalancing value 2"), AT(KEVR_IND_REBAL, rval2), 0}}},
      {"LIST",
       record("LIST", KEVR_IND_LIST_TYPE, int(sizeof(KEVR_IND_LIST)), "List membership"),
       {{num("LKEY", 2, 4, "Member key"), AT(KEVR_IND_LIST, lkey), 1},
        {date("LBEGDT", "Member begin date", "EB"), AT(KEVR_IND_LIST, lbegdt), 2},
        {date("LENDDT", "Member end date", "EE"), AT(KEVR_IND_LIST, lenddt), 3},
        {num("LFLAG", 2, 4, "Member flag"), AT(KEVR_IND_LIST, lflag), 0},
        {num("LVALUE", 4, 8, "Member value"), AT(KEVR_IND_LIST, lvalue), 0}}},
  };
  return s;
}

// Treasury and merged records (types 550 to 553 and 300), as their sets
// store them.
const std::vector<Structure>& treasury_structures() {
  static const std::vector<Structure> s = {
      {"TRSMASTER",
       record("TRSMASTER", 550, 56, "Issue master"),
       {{num("TREASNOX", 2, 4, "Treasury issue number"), 0, 1},
        {num("TSEQ", 2, 4, "Issue sequence"), 4, 0},
        {date("MTHBEGDT", "First monthly date", "EB"), 8, 2},
        {date("MTHENDDT", "Last monthly date", "EE"), 12, 3},
        {date("DLYBEGDT", "First daily date"), 16, 0},
        {date("DLYENDDT", "Last daily date"), 20, 0},
        {text("TCUSIP", 16, "Treasury CUSIP"), 24, 0},
        {text("TREASNO", 16, "Treasury issue id"), 40, 0}}},
      {"TRSISSUE",
       record("TRSISSUE", 551, 112, "Issue terms"),
       {{num("ITREASNOX", 2, 4, "Issue number of terms"), 0, 1},
        {date("TMATDT", "Maturity date"), 4, 0},
        {date("TDATDT", "Dated date"), 8, 0},
        {num("TITYPE", 2, 4, "Issue type"), 12, 0},
        {num("TCOUPRT", 4, 8, "Coupon rate"), 56, 0},
        {num("TPUBOUT", 4, 8, "Publicly held amount"), 64, 0},
        {text("TISSUER", 16, "Issuer"), 72, 0}}},
      {"TRSINDEX",
       record("TRSINDEX", 552, 608, "Issue index"),
       {{num("TIDXNO", 2, 4, "Index number"), 0, 1},
        {num("TIDXTYPE", 2, 4, "Index type"), 4, 0},
        {num("TIDXSUB", 2, 4, "Index subtype"), 8, 0},
        {text("TIDXCD", 16, "Index code"), 16, 0},
        {text("TIDXNAME", 64, "Index name"), 32, 0}}},
      {"TRSPAY",
       record("TRSPAY", 553, 16, "Payments"),
       {{date("TPAYDT", "Payment date", "EB"), 0, 1}, {num("TPAYAMT", 4, 8, "Payment amount"), 8, 0}}},
  };
  return s;
}

const std::vector<Structure>& merged_structures() {
  static const std::vector<Structure> s = {
      {"ZMBMASTER",
       record("ZMBMASTER", 300, 32, "Company master"),
       {{num("GVKEY", 2, 4, "GVKEY"), 0, 1},
        {num("MSTFLAG", 2, 4, "Master flag"), 4, 0},
        {num("AFYRBEG", 2, 4, "First annual fiscal year"), 8, 0},
        {num("AFYREND", 2, 4, "Last annual fiscal year"), 12, 0},
        {num("QFYRBEG", 2, 4, "First fiscal quarter"), 16, 0},
        {num("QFYREND", 2, 4, "Last fiscal quarter"), 20, 0},
        {date("MBEGDT", "First date", "EB"), 24, 2},
        {date("MENDDT", "Last date", "EE"), 28, 3}}},
  };
  return s;
}
#undef AT

// ---- Series items -----------------------------------------------------------------

// A series item: its item row and where it lives, the keyset left to the
// set's expansion below.
struct Series {
  CatItem item;
  int modid;   // the module (for index sets the base id of set 400)
  int objid;
  int objnum;  // 1-based among the module's objects of objid
  int calid;   // 0: the set's own calendar
  const char* fiscal = "";
};

// Stock series by their module ids in the daily set; the monthly set's ids
// are those plus 200 (the second family of the stock pointer construction).
const std::vector<Series>& stock_series() {
  static const std::vector<Series> s = {
      {num("BIDLO", 1, 4, "Bid or low price", 1), 200, 521, 1, 0},
      {num("ASKHI", 1, 4, "Ask or high price", 1), 201, 522, 1, 0},
      {money(num("PRC", 1, 4, "Price or bid/ask average", 1), "MKT", ""), 202, 523, 1, 0},
      {num("RET", 1, 4, "Holding period return", 2), 203, 524, 1, 0},
      {num("VOL", 2, 4, "Share volume", 6), 204, 525, 1, 0},
      {num("BID", 1, 4, "Bid", 1), 206, 527, 1, 0},
      {num("ASK", 1, 4, "Ask", 1), 207, 528, 1, 0},
      {num("RETX", 1, 4, "Return without dividends", 2), 208, 529, 1, 0},
      {num("SPREAD", 1, 4, "Spread between bid and ask", 1), 209, 530, 1, 0},
      {num("NUMTRD", 2, 4, "Number of trades"), 210, 531, 1, 0},
      {num("ALTPRC", 1, 4, "Price alternate", 1), 211, 532, 1, 0},
  };
  return s;
}
// Index series by their module ids in set 400; set s adds (s - 400) * 10.
const std::vector<Series>& index_series() {
  static const std::vector<Series> s = {
      {num("USDCNT", 2, 4, "Count used"), 4020, 544, 1, 0},
      {num("TOTCNT", 2, 4, "Count available"), 4025, 545, 1, 0},
      {num("USDVAL", 4, 8, "Value used"), 4030, 546, 1, 0},
      {num("TOTVAL", 4, 8, "Value available"), 4035, 547, 1, 0},
      {num("TRET", 1, 4, "Total return", 2), 4040, 548, 1, 0},
      {num("ARET", 1, 4, "Capital appreciation", 2), 4050, 549, 1, 0},
      {num("IRET", 1, 4, "Income return", 2), 4060, 550, 1, 0},
      {num("TIND", 1, 4, "Total return index level"), 4070, 551, 1, 0},
      {num("AIND", 1, 4, "Capital appreciation index level"), 4080, 552, 1, 0},
      {num("IIND", 1, 4, "Income return index level"), 4090, 553, 1, 0},
  };
  return s;
}
// Treasury series: object 3005 double series, 3006 integer series.
const std::vector<Series>& treasury_series() {
  static const std::vector<Series> s = {
      {num("TDYLD", 4, 8, "Daily yield"), 6010, 3005, 1, KEVR_CALID_DAILY},
      {num("TDDURATN", 4, 8, "Daily duration"), 6010, 3005, 2, KEVR_CALID_DAILY},
      {money(num("TDBID", 4, 8, "Daily bid"), "MKT", ""), 6020, 3005, 1, KEVR_CALID_DAILY},
      {money(num("TDASK", 4, 8, "Daily ask"), "MKT", ""), 6020, 3005, 2, KEVR_CALID_DAILY},
      {num("TDIDXRET", 4, 8, "Daily index return"), 6030, 3005, 1, KEVR_CALID_DAILY},
      {num("TMYLD", 4, 8, "Monthly yield"), 6040, 3005, 1, KEVR_CALID_MONTHLY},
      {money(num("TMBID", 4, 8, "Monthly bid"), "MKT", ""), 6050, 3005, 1, KEVR_CALID_MONTHLY},
      {money(num("TMASK", 4, 8, "Monthly ask"), "MKT", ""), 6050, 3005, 2, KEVR_CALID_MONTHLY},
      {num("TMIDXRET", 4, 8, "Monthly index return"), 6060, 3005, 1, KEVR_CALID_MONTHLY},
  };
  return s;
}
// Merged series: object 2031 double items, 2033 integer items, 2034 text
// items, 2035 footnotes, 2036 data codes; fiscal items on the annual (300), quarterly (310) and semi-annual
// (400) calendars, security items (module 5100) monthly.
const std::vector<Series>& merged_series() {
  static const std::vector<Series> s = {
      {num("FYRA", 2, 4, "Fiscal year end month, annual"), 5003, 2033, 1, KEVR_CALID_ANNUAL, "F"},
      {currency("CURCD", "Currency, annual"), 5003, 2034, 1, KEVR_CALID_ANNUAL, "F"},
      {num("FYRQ", 2, 4, "Fiscal year end month, quarterly"), 5004, 2033, 1, KEVR_CALID_QUARTERLY, "F"},
      {currency("CURCDQ", "Currency, quarterly"), 5004, 2034, 1, KEVR_CALID_QUARTERLY, "F"},
      {money(num("AT", 4, 8, "Assets, total"), "BAL", "ANN"), 5010, 2031, 1, KEVR_CALID_ANNUAL, "F"},
      {money(num("LT", 4, 8, "Liabilities, total"), "BAL", "ANN"), 5010, 2031, 2, KEVR_CALID_ANNUAL, "F"},
      {money(num("SALE", 4, 8, "Sales, net"), "IS", "ANN"), 5011, 2031, 1, KEVR_CALID_ANNUAL, "F"},
      {text("AT_FN", 4, "Assets, total, footnote"), 5010, 2035, 1, KEVR_CALID_ANNUAL, "F"},
      {num("AT_DC", 2, 4, "Assets, total, data code"), 5010, 2036, 1, KEVR_CALID_ANNUAL, "F"},
      {text("SALE_FN", 4, "Sales, net, footnote"), 5011, 2035, 1, KEVR_CALID_ANNUAL, "F"},
      {num("SALE_DC", 2, 4, "Sales, net, data code"), 5011, 2036, 1, KEVR_CALID_ANNUAL, "F"},
      {money(num("NI", 4, 8, "Net income"), "IS", "ANN"), 5011, 2031, 2, KEVR_CALID_ANNUAL, "F"},
      {money(num("OANCF", 4, 8, "Operating cash flow"), "CF", "ANN"), 5012, 2031, 1, KEVR_CALID_ANNUAL, "F"},
      {money(num("ATQ", 4, 8, "Assets, total, quarterly"), "BAL", "QTR"), 5020, 2031, 1, KEVR_CALID_QUARTERLY, "F"},
      {money(num("SALEQ", 4, 8, "Sales, quarterly"), "IS", "QTR"), 5021, 2031, 1, KEVR_CALID_QUARTERLY, "F"},
      {money(num("NIQ", 4, 8, "Net income, quarterly"), "IS", "QTR"), 5021, 2031, 2, KEVR_CALID_QUARTERLY, "F"},
      {num("FYRS", 2, 4, "Fiscal year end month, semi-annual"), 5040, 2033, 1, KEVR_CALID_SEMIANNUAL, "F"},
      {money(num("SALES", 4, 8, "Sales, semi-annual"), "IS", "SA"), 5040, 2031, 1, KEVR_CALID_SEMIANNUAL, "F"},
      {money(num("PRCCM", 4, 8, "Price, monthly close"), "MKT", "MTH"), 5100, 2031, 1, KEVR_CALID_MONTHLY},
      {num("CSHOM", 4, 8, "Shares outstanding, monthly"), 5100, 2031, 2, KEVR_CALID_MONTHLY},
  };
  return s;
}

// Money items and currency codes for currency translation: a monthly
// dividend of the securities with the currency codes of their market and
// dividend items, and annual money items of the categories translation
// leaves alone (a market item, which gets a currency code but no rate, and
// an "OTH" item, which gets neither).
const std::vector<Series>& merged_currency_series() {
  static const std::vector<Series> s = {
      {money(num("DVPSXM", 4, 8, "Dividends per share, monthly"), "DIV", "MTH"), 5100, 2031, 3, KEVR_CALID_MONTHLY},
      {currency("CURCDM", "Currency, monthly market"), 5100, 2034, 1, KEVR_CALID_MONTHLY},
      {currency("CURCDDVM", "Currency, monthly dividends"), 5100, 2034, 2, KEVR_CALID_MONTHLY},
      {money(num("PRCCF", 4, 8, "Price, fiscal year close"), "MKT", "ANN"), 5012, 2031, 2, KEVR_CALID_ANNUAL, "F"},
      {money(num("XOPRO", 4, 8, "Operating expense, other"), "OTH", "ANN"), 5012, 2031, 3, KEVR_CALID_ANNUAL, "F"},
  };
  return s;
}

// ---- Groups -----------------------------------------------------------------------

struct Group {
  const char* name;
  const char* kind;       // "S": a structure group
  const char* structure;  // of a structure group
  const char* label;
  std::vector<const char*> items;  // data groups; a structure group takes its members
  const char* printopt = "";       // the print option that selects the group
};

std::vector<std::string> members_of(const std::vector<Structure>& all, const char* name) {
  std::vector<std::string> out;
  for (const Structure& s : all)
    if (std::string(s.name) == name)
      for (const Member& m : s.members) out.push_back(m.item.name);
  return out;
}

void add_groups(Catalog& c, int app, int base, const char* ent_class, const std::vector<Structure>& structures,
                const std::vector<Group>& groups, int seq = 0) {
  for (const Group& g : groups) {
    CatGroup r{app, ++seq, g.name, g.kind, g.label, ent_class, g.structure ? g.structure : "", base, {},
               g.printopt, *g.printopt != '\0' ? "Y" : ""};
    if (g.structure != nullptr)
      r.items = members_of(structures, g.structure);
    else
      r.items.assign(g.items.begin(), g.items.end());
    c.groups.push_back(std::move(r));
  }
}

// ---- Adding a set type's rows ---------------------------------------------------------

struct Adder {
  Catalog& c;
  int default_keyset = 0;  // of the items added: the groups' bases raise it to the set's keyset

  void item(CatItem i) {
    for (const CatItem& x : c.items)
      if (x.name == i.name) return;  // items shared by several sets are described once
    i.keyset = default_keyset;
    c.items.push_back(std::move(i));
  }
  // The structures' items, and data items of every structure and member in
  // `keyset` at (modid, objid).
  void structure(const Structure& s, int keyset, int modid, int objid, int objnum = 1) {
    item(s.record);
    c.dataitems.push_back({s.name, keyset, modid, objid, objnum, 1, 0, "", 0, ""});
    for (const Member& m : s.members) {
      item(m.item);
      c.members.push_back({s.name, m.item.name, m.keyseq, m.offset});
      c.dataitems.push_back({m.item.name, keyset, modid, objid, objnum, 1, 0, "", 0, ""});
    }
  }
  void series(const Series& s, int keyset, int modid, int calid) {
    item(s.item);
    CatDataItem d{s.item.name, keyset, modid, s.objid, s.objnum, 1, calid, s.fiscal, 0, ""};
    if (d.fiscal == "F") {
      d.linkcopy = 1;
      d.rangetype = "F";
    }
    c.dataitems.push_back(d);
  }
  // A derived series item of `keyset` on calendar `calid`, computed by
  // derivation `dervcd` from its sources, with its parameters in text order.
  void derived(CatItem i, int keyset, int dervcd, int calid, const std::vector<const char*>& sources,
               const std::vector<const char*>& params, int kind = KEVR_OBJ_TS, int maxarr = 0) {
    i.derived = "Y";
    const std::string name = i.name;
    item(std::move(i));
    c.derived.push_back({name, keyset, kind, dervcd, calid, maxarr});
    for (const char* src : sources) c.sources.push_back({name, keyset, src, keyset});
    int pos = 0;
    for (const char* p : params) c.paramrefs.push_back({name, keyset, p, ++pos});
  }
  // A group of elements: its members are groups, groups of elements or items.
  void elements(int app, const char* name, const char* kind, const char* ent_class,
                std::vector<std::string> members) {
    c.groups.push_back({app, 0, name, kind, name, ent_class, "", 0, std::move(members), "", ""});
  }
  void keyset(int ks, const char* tag, std::vector<std::pair<std::string, std::string>> fields) {
    c.keysets.push_back({ks, tag, std::move(fields)});
  }
  void keytype(int app, const char* keytype, const char* elem, const char* ent, int rectype, int scd,
               std::vector<CatKeyItem> in, std::vector<CatKeyItem> out, int seq = 1) {
    c.keyelems.push_back({app, keytype, seq, elem, ent, rectype, scd, std::move(in), std::move(out)});
  }
};

// Key items: an integer or a text key in the first bytes of its record.
CatItem key_int(const char* name, const char* label) {
  CatItem i = num(name, KEVR_ELEM_INT, 4, label);
  i.itm_type = "KY";
  return i;
}
CatItem key_text(const char* name, int len, const char* label) {
  CatItem i = text(name, len, label);
  i.itm_type = "KY";
  return i;
}

// The derived items of the daily stock set beyond returns and levels: the
// shares outstanding and capitalisation on the daily calendar, computed from
// the share observations, distributions, names, delistings and header
// record with the prices; the raw share observations; the average and
// median daily volume of each month of the monthly calendar 101, which a
// root holding a monthly set (20) beside the daily one has.
//
//   derived item   group     code    sources                                      parameters
//   DSHROUT        SHRCAP    50004   SHARES, DISTS, NAMES, DELIST, HEADER, PRC    rightsrule
//   CAP, CAPL      SHRCAP    50011, 50012 (lagged one period), as DSHROUT         rightsrule
//   RSHARES        RSHARES   50007   SHARES
//   VOLAVG         VOLSTATS  50009   VOL
//   VOLMED         VOLSTATS  50010   VOL
void add_stock_derived(Adder& a, int app, int setid, int header_module, const std::vector<Structure>& st) {
  // The header record whole, under the name the share imputation takes it by.
  a.structure(Structure{"HEADER", record("HEADER", KEVR_STK_HEADER_NUM, KEVR_STK_HEADER_SIZE, "Security header record"), {}},
              setid, header_module, 501);
  const std::vector<const char*> shr_sources = {"SHARES", "DISTS", "NAMES", "DELIST", "HEADER", "PRC"};
  a.derived(num("DSHROUT", 2, 4, "Shares outstanding, daily"), setid, 50004, KEVR_CALID_DAILY, shr_sources, {"rightsrule"});
  a.derived(num("CAP", 4, 8, "Market capitalisation", 30), setid, 50011, KEVR_CALID_DAILY, shr_sources, {"rightsrule"});
  a.derived(num("CAPL", 4, 8, "Capitalisation, lagged", 30), setid, 50012, KEVR_CALID_DAILY, shr_sources, {"rightsrule"});
  a.derived(num("VOLAVG", 2, 4, "Average daily volume", 6), setid, 50009, KEVR_CALID_MONTHLY, {"VOL"}, {});
  a.derived(num("VOLMED", 2, 4, "Median daily volume", 6), setid, 50010, KEVR_CALID_MONTHLY, {"VOL"}, {});
  // The raw share observations: share records, as the SHARES array holds
  // them, of the observations alone.
  a.derived(record("RSHARES", KEVR_STK_SHARE_NUM, int(sizeof(KEVR_STK_SHARE)), "Raw share observations"), setid,
            50007, 0, {"SHARES"}, {}, KEVR_OBJ_ARR, kRawShareRows);
  add_groups(a.c, app, setid, "SEC", st,
             {{"SHRCAP", "", nullptr, "Shares and capitalisation", {"DSHROUT", "CAP", "CAPL"}},
              {"VOLSTATS", "", nullptr, "Monthly volume statistics", {"VOLAVG", "VOLMED"}},
              {"RAWSHARES", "", nullptr, "Raw share observations", {"RSHARES"}}},
             9);
  a.c.itemcals.push_back({app, 2, "M", "C", "CALDT"});
}

void add_stock(Adder& a, int app, int setid) {
  const bool daily = setid == KEVR_STK_SETID_DAILY;
  const int calid = daily ? KEVR_CALID_DAILY : KEVR_CALID_MONTHLY;
  const int header = daily ? 1 : 11, events = daily ? 100 : 150, family = daily ? 0 : 200;
  a.c.apps.push_back({app, setid, daily ? "Daily Stock Set" : "Monthly Stock Set", "permno"});
  a.keyset(setid, daily ? "DSTK" : "MSTK", {{"SETID", std::to_string(setid)}});
  const std::vector<Structure>& st = stock_structures();
  a.structure(st[0], setid, header, 501);
  for (size_t e = 1; e < st.size(); ++e) a.structure(st[e], setid, events, 99 + int(e));  // 100 names .. 103 delist
  for (const Series& s : stock_series()) a.series(s, setid, s.modid + family, calid);
  std::vector<const char*> returns = {"RET", "RETX"};
  if (daily) {
    a.derived(num("TLVL", 1, 4, "Total return index level", 3), setid, 50001, calid, {"RET", "PRC"},
              {"basedate", "baseamt"});
    a.derived(num("ALVL", 1, 4, "Price index level", 3), setid, 50001, calid, {"RETX", "PRC"}, {"basedate", "baseamt"});
    a.derived(num("CRET", 1, 4, "Return from prices and distributions", 2), setid, 50006, calid,
              {"DISTS", "NAMES", "PRC"}, {"validexch", "gapwindow"});
    a.derived(num("CRETX", 1, 4, "Return without dividends from prices and distributions", 2), setid, 50006, calid,
              {"DISTS", "NAMES", "PRC"}, {"validexch", "gapwindow"});
    returns.push_back("CRET");
    returns.push_back("CRETX");
  }
  add_groups(a.c, app, setid, "SEC", st,
             {{daily ? "STKHDR_ALL" : "MSTKHDR_ALL", "S", "STKHDR", "Security header", {}, "hh"},
              {"PRICES", "", nullptr, "Prices", {"PRC", "BIDLO", "ASKHI", "BID", "ASK", "ALTPRC", "SPREAD"}, "pp"},
              {"RETURNS", "", nullptr, "Returns", returns, "pr"},
              {"VOLUMES", "", nullptr, "Volumes", {"VOL", "NUMTRD"}, "pv"},
              {"NAMES", "S", "NAMES", "Name history", {}, "hn"},
              {"DISTS", "S", "DISTS", "Distributions", {}, "di"},
              {"SHARES", "S", "SHARES", "Shares outstanding", {}, "sh"},
              {"DELIST", "S", "DELIST", "Delisting", {}, "de"}});
  // The index levels need a base date; they are a group of their own, so a
  // list naming the returns does not need one.
  if (daily) add_groups(a.c, app, setid, "SEC", st, {{"LEVELS", "", nullptr, "Index levels", {"TLVL", "ALVL"}, "pl"}}, 8);
  if (daily) add_stock_derived(a, app, setid, header, st);
  if (daily) {
    a.elements(app, "PRCRET", "R", "SEC", {"PRICES", "RETURNS"});
    a.elements(app, "DAILYALL", "R", "SEC", {"PRCRET", "VOL", "NAMES"});
  }
  const char* cusip_key = daily ? "tcusip" : "cusip";
  a.keytype(app, "permno", "PERMNO", "SEC", 230, 0, {{"KYPERMNO", 0}}, {{"KYPERMNO", 0}});
  a.keytype(app, cusip_key, "CUSIP", "SEC", 231, KEVR_STK_SCD_CUSIP, {{"KYCUSIP", 0}}, {{"KYCUSIP", 0}});
  a.keytype(app, "permco", "PERMCO", "SEC", 230, KEVR_STK_SCD_PERMCO, {{"KYPERMCO", 0}}, {{"KYPERMCO", 0}});
  a.keytype(app, "ticker", "TICKER", "SEC", 231, KEVR_STK_SCD_TICKER, {{"KYTICKER", 0}}, {{"KYTICKER", 0}});
  a.keytype(app, "siccd", "SICCD", "SEC", 230, KEVR_STK_SCD_SICCD, {{"KYSICCD", 0}}, {{"KYSICCD", 0}});
  a.keytype(app, "hcusip", "HCUSIP", "SEC", 231, KEVR_STK_SCD_HCUSIP, {{"KYHCUSIP", 0}}, {{"KYHCUSIP", 0}});
  a.c.itemcals.push_back({app, 1, daily ? "D" : "M", "C", "CALDT"});
}

void add_index(Adder& a, int app, const IndexLayout& l) {
  const int setid = l.setid, shift = (setid - 400) * 10;
  const int calid = l.monthly ? KEVR_CALID_MONTHLY : KEVR_CALID_DAILY;
  a.c.apps.push_back({app, setid, std::string(l.monthly ? "Monthly" : "Daily") + " Index Set " + std::to_string(setid),
                      "indno"});
  a.keyset(setid, ("IND" + std::to_string(setid)).c_str(), {{"SETID", std::to_string(setid)}});
  const std::vector<Structure>& st = index_structures();
  a.structure(st[0], setid, 4000 + shift, 541);
  // The first rebalancing and list arrays of the series.
  if (l.rebals > 0) a.structure(st[1], setid, 4010 + shift, 542);
  if (l.lists > 0) a.structure(st[2], setid, 4015 + shift, 543);
  // The first series of each series module the layout holds.
  const std::vector<Series>& series = index_series();
  for (size_t m = 0; m < series.size(); ++m)
    if (l.series[m] > 0) a.series(series[m], setid, series[m].modid + shift, calid);
  // Header group names of the engine's four index sets.
  static const char* const header[] = {"MINDHDRG", "MINDHDR", "INDHDRG", "INDHDR"};
  std::vector<Group> groups = {{header[(setid - 400) / 20], "S", "INDHDR", "Index header", {}},
                               {"LEVELS", "", nullptr, "Index levels", {"TIND", "AIND", "IIND"}},
                               {"IRETURNS", "", nullptr, "Index returns", {"TRET", "ARET", "IRET"}},
                               {"COUNTS", "", nullptr, "Counts and values", {"USDCNT", "TOTCNT", "USDVAL", "TOTVAL"}}};
  if (l.rebals > 0) groups.push_back({"REBALS", "S", "REBAL", "Rebalancing", {}});
  if (l.lists > 0) groups.push_back({"LISTS", "S", "LIST", "List memberships", {}});
  add_groups(a.c, app, setid, "IND", st, groups);
  a.keytype(app, "indno", "INDNO", "IND", 230, 0, {{"KYINDNO", 0}}, {{"KYINDNO", 0}});
  a.c.itemcals.push_back({app, 1, l.monthly ? "M" : "D", "C", "CALDT"});
}

void add_treasury(Adder& a) {
  const int app = 20, setid = 100;
  a.c.apps.push_back({app, setid, "Treasury Set", "treasnox"});
  a.keyset(setid, "TRS", {{"SETID", std::to_string(setid)}});
  const std::vector<Structure>& st = treasury_structures();
  for (size_t i = 0; i < st.size(); ++i) a.structure(st[i], setid, 6001, 3000 + int(i));  // 3000 .. 3003
  for (const Series& s : treasury_series()) a.series(s, setid, s.modid, s.calid);
  // The month-end bid and ask take the daily quotes by these names; the
  // last daily yield of each month is the daily yield translated.
  a.series({money(num("TBID", 4, 8, "Bid"), "MKT", ""), 6020, 3005, 1, KEVR_CALID_DAILY}, setid, 6020, KEVR_CALID_DAILY);
  a.series({money(num("TASK", 4, 8, "Ask"), "MKT", ""), 6020, 3005, 2, KEVR_CALID_DAILY}, setid, 6020, KEVR_CALID_DAILY);
  a.derived(money(num("PRIC1R", 4, 8, "Month-end bid"), "MKT", ""), setid, 50008, KEVR_CALID_MONTHLY, {"TBID"}, {});
  a.derived(money(num("PRIC2R", 4, 8, "Month-end ask"), "MKT", ""), setid, 50008, KEVR_CALID_MONTHLY, {"TASK"}, {});
  a.derived(num("TMDYLD", 4, 8, "Last daily yield of the month"), setid, 51001, KEVR_CALID_MONTHLY, {"TDYLD"}, {});
  add_groups(a.c, app, setid, "TRS", st,
             {{"TRS_MASTER", "S", "TRSMASTER", "Issue master", {}},
              {"TRS_ISSUE", "S", "TRSISSUE", "Issue terms", {}},
              {"TRS_IDX", "S", "TRSINDEX", "Issue index", {}},
              {"TRS_PAYMENTS", "S", "TRSPAY", "Payments", {}},
              {"TRS_DAILY", "", nullptr, "Daily quotes and yields", {"TDBID", "TDASK", "TDYLD", "TDDURATN", "TDIDXRET"}},
              {"TRS_MONTHLY", "", nullptr, "Monthly quotes and yields", {"TMBID", "TMASK", "TMYLD", "TMIDXRET"}},
              {"TRS_MONTHEND", "", nullptr, "Month ends of the daily data", {"PRIC1R", "PRIC2R", "TMDYLD"}}});
  a.keytype(app, "treasnox", "TREASNOX", "TRS", 230, 0, {{"KYTREASNOX", 0}}, {{"KYTREASNOX", 0}});
  a.keytype(app, "treasno", "TREASNO", "TRS", 231, 20, {{"KYTREASNO", 0}}, {{"KYTREASNO", 0}});
  a.keytype(app, "tcusip", "TCUSIP", "TRS", 231, 21, {{"KYTCUSIP", 0}}, {{"KYTCUSIP", 0}});
  a.c.itemcals.push_back({app, 1, "D", "C", "CALDT"});
  a.c.itemcals.push_back({app, 2, "M", "C", "CALDT"});
  a.c.itemmodules.push_back({6010, {{2, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  a.c.itemmodules.push_back({6020, {{2, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  a.c.itemmodules.push_back({6030, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  a.c.itemmodules.push_back({6040, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  a.c.itemmodules.push_back({6050, {{2, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  a.c.itemmodules.push_back({6060, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
}

// The merged set's reference readers: reference codes and numbers (the
// cross-reference file's first arrays of codes and numbers, module id 5600,
// as structures of their own groups) keyed by a code or a number, and the
// countries of the reference keyset items (ECONISO keysets) and currencies
// (ISOCURCD) keyed by their codes.
void add_merged_references(Adder& a, int app) {
  static const std::vector<Structure> st = {
      {"REFCODE",
       record("REFCODE", 340, 288, "Reference code"),
       {{text("REFCD", 16, "Code"), 0, 1}}},
      {"REFNUM", record("REFNUM", 341, 264, "Reference number"), {{num("REFNO", 2, 4, "Number"), 0, 1}}},
  };
  a.structure(st[0], 1, 5600, 2060);
  a.structure(st[1], 1, 5600, 2061);
  add_groups(a.c, app, 0, "COMPANY", st,
             {{"REFCODE", "S", "REFCODE", "Reference codes", {}}, {"REFNUM", "S", "REFNUM", "Reference numbers", {}}},
             8);
  a.keyset(71, "USA", {{"ECONISO", "USA"}});
  a.keyset(72, "CAN", {{"ECONISO", "CAN"}});
  // A keyset field and key items hold their values in rows of their own,
  // in keyset 0 as the other constants.
  const int keyset_was = a.default_keyset;
  a.default_keyset = 0;
  CatItem econiso = text("ECONISO", 8, "ECONISO");
  econiso.derived = "Y";
  a.item(econiso);
  auto key = [&](CatItem i) {
    i.derived = "Y";
    a.c.derived.push_back({i.name, 0, KEVR_OBJ_ROW, 0});
    a.item(std::move(i));
  };
  key(key_text("KYREFCODE", 16, "Reference code"));
  key(key_int("KYREFNUM", "Reference number"));
  key(key_text("KYECONISO", 4, "Country"));
  key(key_text("KYISOCURCD", 4, "Currency"));
  a.default_keyset = keyset_was;
  a.keytype(app, "refcode", "REFCODE", "COMPANY", 231, 0, {{"KYREFCODE", 0}}, {{"KYREFCODE", 0}});
  a.keytype(app, "refnum", "REFNUM", "COMPANY", 230, 0, {{"KYREFNUM", 0}}, {{"KYREFNUM", 0}});
  a.keytype(app, "country", "ECONISO", "COMPANY", 231, 0, {{"KYECONISO", 0}}, {{"KYECONISO", 0}});
  a.keytype(app, "currency", "ISOCURCD", "COMPANY", 231, 0, {{"KYISOCURCD", 0}}, {{"KYISOCURCD", 0}});
}

// The currencies of merged databases: one keyset per currency (its
// ISOCURCD field the code) holding the global exchange-rate series of the
// currency (daily, one-month and twelve-month rates; the global file's
// series in currency order, two monthly series per currency), the
// cross-rate items translation computes from them, the money items and
// currency codes above and the groups that read them.
void add_merged_currencies(Adder& a, int app) {
  for (int i = 0; i < kZmbCurrencies; ++i) {
    const int ks = kZmbCurrencyKeyset + i;
    a.keyset(ks, kZmbCurrencyCodes[i], {{"ISOCURCD", kZmbCurrencyCodes[i]}});
    a.series({num("EXRATD", 4, 8, "Exchange rate, daily"), ZMB_GLOBAL_ID, 2074, i + 1, KEVR_CALID_MONTHLY}, ks,
             ZMB_GLOBAL_ID, KEVR_CALID_MONTHLY);
    a.series({num("EXRAT1M", 4, 8, "Exchange rate, one month"), ZMB_GLOBAL_ID, 2076, 2 * i + 1, KEVR_CALID_MONTHLY},
             ks, ZMB_GLOBAL_ID, KEVR_CALID_MONTHLY);
    a.series({num("EXRAT12M", 4, 8, "Exchange rate, twelve months"), ZMB_GLOBAL_ID, 2076, 2 * i + 2,
              KEVR_CALID_MONTHLY},
             ks, ZMB_GLOBAL_ID, KEVR_CALID_MONTHLY);
  }
  for (const char* cross : {"EXD_USDCAD", "EX1M_USDCAD", "EX12M_USDCAD"}) {
    CatItem i = num(cross, 4, 8, "Cross rate");
    i.derived = "Y";
    a.item(std::move(i));
    a.c.derived.push_back({cross, 0, KEVR_OBJ_TS, 0, KEVR_CALID_MONTHLY});
  }
  for (const Series& s : merged_currency_series()) {
    if (s.modid == 5100)
      for (int ks : {51, 52, 53}) a.series(s, ks, s.modid, s.calid);
    else
      a.series(s, 1, s.modid, s.calid);
  }
  add_groups(a.c, app, 50, "IID", merged_structures(),
             {{"ZMB_SECDIV", "", nullptr, "Security monthly dividends", {"DVPSXM"}}}, 10);
  add_groups(a.c, app, 0, "COMPANY", merged_structures(),
             {{"ANNUAL_OTHER", "", nullptr, "Annual fundamentals, other money items", {"PRCCF", "XOPRO"}}}, 11);
}

void add_merged(Adder& a) {
  const int app = 7, setid = 250, company = 1;
  a.c.apps.push_back({app, setid, "Merged Set", "gvkey"});
  // Company data in keyset 1; the issue groups' base 50 makes it 51 for the
  // first issue.
  a.default_keyset = company;
  a.keyset(company, "STD", {{"INDFMT", "INDL"}, {"DATAFMT", "STD"}, {"POPSRC", "D"}, {"CONSOL", "C"}});
  // An issue's keyset is its number plus 50 (the IID entity class's base).
  a.keyset(51, "01", {{"IID", "01"}});
  a.keyset(52, "02", {{"IID", "02"}});
  a.keyset(53, "03", {{"IID", "03"}});
  const std::vector<Structure>& st = merged_structures();
  a.structure(st[0], company, 5001, 2000);
  for (const Series& s : merged_series()) {
    if (s.modid == 5100)
      for (int ks : {51, 52, 53}) a.series(s, ks, s.modid, s.calid);
    else
      a.series(s, company, s.modid, s.calid);
  }
  add_groups(a.c, app, 0, "COMPANY", st,
             {{"MASTER", "S", "ZMBMASTER", "Company master", {}},
              {"ANNUAL", "", nullptr, "Annual fundamentals", {"FYRA", "CURCD", "SALE", "NI", "OANCF", "AT", "LT"}},
              {"QUARTERLY", "", nullptr, "Quarterly fundamentals", {"FYRQ", "CURCDQ", "SALEQ", "NIQ", "ATQ"}},
              {"SEMIANNUAL", "", nullptr, "Semi-annual fundamentals", {"FYRS", "SALES"}}});
  add_groups(a.c, app, 50, "IID", st, {{"ZMB_SEC", "", nullptr, "Security monthly data", {"PRCCM", "CSHOM"}}}, 4);
  // Footnotes and data codes: a group of their own (kind "D"), which a
  // single footnote item named in a list goes to; "f" and "d" put them
  // beside their parent items.
  add_groups(a.c, app, 0, "COMPANY", st,
             {{"FOOTNOTES", "D", nullptr, "Footnotes and data codes", {"AT_FN", "AT_DC", "SALE_FN", "SALE_DC"}}}, 5);
  for (const char* parent : {"AT", "SALE"}) {
    a.c.relations.push_back({std::string(parent) + "_FN", parent, "FN"});
    a.c.relations.push_back({std::string(parent) + "_DC", parent, "DC"});
  }
  add_merged_currencies(a, app);
  a.elements(app, "FUNDAMENTALS", "I", "COMPANY", {"ANNUAL", "QUARTERLY", "SEMIANNUAL"});
  // The source and update codes that fiscal shifting reads beside the fiscal
  // year ends when a set holds them; this set does not, so they are items
  // without data items, which the shift's calendars pass over.
  for (const char* n : {"SRC", "UPD", "SRCQ", "UPDQ"}) a.item(num(n, 2, 4, n));
  // GVKEY and security through the GVKEY-IID index (one entry per security,
  // its IID sequence number the detail key); the composite of the companies
  // linked to a PERMNO through the link indexes, as one security "01X".
  a.keytype(app, "gvkey", "GVKEY", "COMPANY", 234, kZmbScdGvkeyIid, {{"KYGVKEY", 0}, {"KYIID", 4}}, {{"KYGVKEY", 0}});
  a.keytype(app, "gvkey", "IID", "IID", 234, kZmbScdGvkeyIid, {}, {{"KYIID", 4}}, 2);
  a.keytype(app, "apermno", "PERMNO", "COMPANY", 234, KEVR_SCD_PERM_IID, {{"KYPERMNO", 0}}, {{"KYPERMNO", 0}});
  a.keytype(app, "apermno", "IID", "IID", 234, KEVR_SCD_PERM_IID, {}, {{"KYIID", 4}}, 2);
  a.keytype(app, "ppermno", "PERMNO", "COMPANY", 234, KEVR_SCD_PPERM_IID, {{"KYPERMNO", 0}}, {{"KYPERMNO", 0}});
  a.keytype(app, "ppermno", "IID", "IID", 234, KEVR_SCD_PPERM_IID, {}, {{"KYIID", 4}}, 2);
  a.keytype(app, "gvkeyx", "GVKEYX", "COMPANY", 230, 0, {{"KYGVKEYX", 0}}, {{"KYGVKEYX", 0}});
  a.keytype(app, "cusip", "CUSIP", "COMPANY", 231, 2, {{"KYCUSIP", 0}}, {{"KYCUSIP", 0}});
  a.keytype(app, "permno", "PERMNO", "COMPANY", 230, 8, {{"KYPERMNO", 0}}, {{"KYPERMNO", 0}});
  for (const char* f : {"Y", "Q", "S"}) {
    a.c.itemcals.push_back({app, 1, f, "C", "CALDT"});
    a.c.itemcals.push_back({app, 1, f, "F", "CALDT"});
  }
  a.c.itemcals.push_back({app, 1, "M", "C", "CALDT"});
  // Module series counts: (double, integer, text) items, footnotes and data
  // codes of each item module.
  auto counts = [&](int modid, int dbl, int in, int tx, int fn = 0, int dc = 0) {
    a.c.itemmodules.push_back({modid, {{dbl, 0}, {in, 0}, {tx, 0}, {fn, 0}, {dc, 0}}});
  };
  counts(5003, 0, 1, 1);
  counts(5004, 0, 1, 1);
  counts(5010, 2, 0, 0, 1, 1);
  counts(5011, 2, 0, 0, 1, 1);
  counts(5012, 3, 0, 0);
  counts(5020, 1, 0, 0);
  counts(5021, 2, 0, 0);
  counts(5040, 1, 1, 0);
  counts(5100, 3, 0, 2);
  add_merged_references(a, app);
  a.default_keyset = 0;
}

}  // namespace

void add_item_rows(Catalog& c, const InitOptions& opt) {
  Adder a{c};
  add_stock(a, 31, KEVR_STK_SETID_DAILY);
  add_stock(a, 32, KEVR_STK_SETID_MONTHLY);
  for (const IndexLayout& l : opt.index_sets)
    if (l.setid >= 400 && l.setid <= 460 && l.setid % 20 == 0) add_index(a, 33 + (l.setid - 400) / 20, l);
  add_treasury(a);
  add_merged(a);

  // Items every application reads: the keysets' constant fields and the
  // header items of keysets (constants the item layer makes, read from no
  // set: described as derived items without derived rows), the key items and
  // the calendar item.
  auto constant = [](CatItem i) {
    i.derived = "Y";
    return i;
  };
  for (const char* f : {"SETID", "INDFMT", "DATAFMT", "POPSRC", "CONSOL", "IID", "ISOCURCD"})
    a.item(constant(text(f, 8, f)));
  a.item(constant(num("KEYSET", KEVR_ELEM_INT, 4, "Keyset")));
  a.item(constant(text("KEYSET_TAG", 24, "Keyset tag")));
  // Key items hold their values in rows of their own, in keyset 0 "NONE",
  // which no set stores and which has no fields.
  a.keyset(0, "NONE", {});
  auto key = [&](CatItem i) {
    i.derived = "Y";
    c.derived.push_back({i.name, 0, KEVR_OBJ_ROW, 0});
    a.item(std::move(i));
  };
  for (const char* k : {"KYPERMNO", "KYPERMCO", "KYSICCD", "KYINDNO", "KYTREASNOX", "KYGVKEY", "KYGVKEYX"})
    key(key_int(k, k + 2));
  for (const char* k : {"KYCUSIP", "KYTICKER", "KYHCUSIP", "KYTREASNO", "KYTCUSIP", "KYGVIIDKEY"})
    key(key_text(k, 16, k + 2));
  // An IID is at most three characters: the issue code of a key record.
  key(key_text("KYIID", 4, "IID"));
  CatItem caldt = date("CALDT", "Calendar date");
  caldt.calarr = "YYYYMMDD";
  a.item(caldt);
  c.entclasses = {{"COMPANY", "M", 0}, {"IID", "D", 50}, {"IND", "M", 0}, {"SEC", "M", 0}, {"TRS", "M", 0}};
  // Parameters of the derived items.
  c.params = {{"basedate", KEVR_ELEM_INT, "ex_caldt", "REQ", "19250101", "20991231"},
              {"baseamt", KEVR_ELEM_DOUBLE, "base_amt", "100", "0", "1000000"},
              {"validexch", KEVR_ELEM_INT, "validexch", "7", "1", "7"},
              {"gapwindow", KEVR_ELEM_INT, "gapwindow", "10", "0", "100"},
              {"rightsrule", KEVR_ELEM_INT, "rightsrule", "0", "0", "30"}};
}

}  // namespace kevr_dbb
