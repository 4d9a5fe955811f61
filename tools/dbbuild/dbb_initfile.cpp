// The library directory of a test database: the init file describing the
// daily and monthly stock set types and the index set types, and the
// message file.
#include <fstream>
#include <sstream>

#include "kevr_dbbuild.h"

namespace kevr_dbb {
namespace {

// The thirteen modules after the header and the events, in bit order.
struct Series {
  const char* name;
  int objtype, kind, arrtype, subtype;
  bool calendar;  // a time series on the set's calendar
  int capacity;   // for arrays
};
const Series kSeries[] = {
    {"lows", 521, 2, 1, 1, true, 0},    {"highs", 522, 2, 1, 1, true, 0},  {"prices", 523, 2, 1, 1, true, 0},
    {"returns", 524, 2, 1, 2, true, 0}, {"volumes", 525, 2, 2, 6, true, 0}, {"ports", 526, 2, 56, 0, true, 0},
    {"bids", 527, 2, 1, 1, true, 0},    {"asks", 528, 2, 1, 1, true, 0},   {"retxs", 529, 2, 1, 2, true, 0},
    {"spreads", 530, 2, 1, 1, true, 0}, {"trades", 531, 2, 2, 0, true, 0}, {"altprcs", 532, 2, 1, 1, true, 0},
    {"groups", 533, 3, 57, 0, false, 50},
};
struct Event {
  const char* name;
  int objtype, arrtype, capacity;
};
const Event kEvents[] = {{"names", 511, 51, 200},
                         {"dists", 512, 52, 2000},
                         {"shares", 513, 53, 1000},
                         {"delist", 514, 54, 10},
                         {"nasdin", 515, 55, 200}};

struct SetKind {
  int setid;
  const char* name;
  const char* prefix;  // of the module type names, hence of the file names
  int header_id, events_id, series_base, modtype_base, calid, periods;
};

// Object types of the index modules: the header row, the two arrays, then
// the ten series in module-bit order.
struct IndObject {
  const char* name;
  int objtype, kind, arrtype, subtype;
};
const IndObject kIndHead = {"header", 541, 5, 200, 0};
const IndObject kIndRebal = {"rebal", 542, 3, 201, 0};
const IndObject kIndList = {"list", 543, 3, 202, 0};
const IndObject kIndSeries[kIndSeriesModules] = {
    {"usdcnt", 544, 2, 2, 0}, {"totcnt", 545, 2, 2, 0}, {"usdval", 546, 2, 4, 0}, {"totval", 547, 2, 4, 0},
    {"tret", 548, 2, 1, 2},   {"aret", 549, 2, 1, 2},   {"iret", 550, 2, 1, 2},   {"tind", 551, 2, 1, 0},
    {"aind", 552, 2, 1, 0},   {"iind", 553, 2, 1, 0},
};

// Module types of index set type s: 600 + (s - 400) + module position; module
// ids s * 10 + module position, unique across the set types because the file
// names are made from them.
int ind_modtype(int setid, int m) { return 600 + (setid - 400) + m; }
int ind_modid(int setid, int m) { return setid * 10 + m; }

void index_set_rows(const InitOptions& opt, std::ostringstream* setids, std::ostringstream* settypes,
                    std::ostringstream* modids, std::ostringstream* modtypes) {
  static const char* const kFixed[3] = {"header", "rebals", "lists"};
  for (const IndexLayout& l : opt.index_sets) {
    const int calid = l.monthly ? 101 : 100;
    const int periods = (l.monthly ? opt.monthly_periods : opt.daily_periods) + 1;
    *setids << l.setid << " " << l.setid << " " << (l.monthly ? "Monthly" : "Daily") << " Index Set " << l.setid
            << "\n";
    *settypes << l.setid << " 1 13 " << (l.monthly ? "Monthly" : "Daily") << " Index Set " << l.setid << "\n";
    for (int m = 0; m < 13; ++m) {
      const char* name = m < 3 ? kFixed[m] : kIndSeriesLists[m - 3];
      *settypes << ind_modid(l.setid, m) << " " << (1 << m) << " " << name << "\n";
      *modids << ind_modid(l.setid, m) << " " << ind_modtype(l.setid, m) << " " << name << "\n";
    }
    auto modtype = [&](int m, int numobjs, const char* name) {
      *modtypes << ind_modtype(l.setid, m) << " " << numobjs << " 0 0 65536 0 0 0 ind" << l.setid << " " << name
                << "\n";
    };
    modtype(0, 1, "header");
    *modtypes << kIndHead.objtype << " 1 0 0 " << kIndHead.name << "\n";
    modtype(1, l.rebals, "rebals");
    for (int i = 0; i < l.rebals; ++i)
      *modtypes << kIndRebal.objtype << " " << l.rebal_capacity << " 0 0 " << kIndRebal.name << "\n";
    modtype(2, l.lists, "lists");
    for (int i = 0; i < l.lists; ++i)
      *modtypes << kIndList.objtype << " " << l.list_capacity << " 0 0 " << kIndList.name << "\n";
    for (int m = 0; m < kIndSeriesModules; ++m) {
      modtype(m + 3, l.series[m], kIndSeriesLists[m]);
      for (int i = 0; i < l.series[m]; ++i)
        *modtypes << kIndSeries[m].objtype << " " << periods << " " << calid << " 2 " << kIndSeries[m].name
                  << "\n";
    }
  }
}

}  // namespace

const char* const kIndSeriesLists[kIndSeriesModules] = {"usdcnts", "totcnts", "usdvals", "totvals", "trets",
                                                        "arets",   "irets",   "tinds",   "ainds",   "iinds"};
const char* const kIndSeriesNames[kIndSeriesModules] = {"usdcnt", "totcnt", "usdval", "totval", "tret",
                                                        "aret",   "iret",   "tind",   "aind",   "iind"};

bool is_index_setid(int setid) { return setid == 400 || setid == 420 || setid == 440 || setid == 460; }

IndexLayout default_layout(int setid) {
  IndexLayout l;
  l.setid = setid;
  l.monthly = setid == 420 || setid == 460;
  return l;
}

InitOptions options_for(const Description& d) {
  InitOptions opt;
  const int periods = int(d.calendar.size());
  if (periods > opt.daily_periods) opt.daily_periods = periods;
  if (periods > opt.monthly_periods) opt.monthly_periods = periods;
  const size_t keys = (d.securities.size() + d.indexes.size()) * 2;
  if (keys > size_t(opt.maxkeys)) opt.maxkeys = keys > 2000000000u ? 2000000000 : int(keys);
  for (int setid : {400, 420, 440, 460})
    opt.index_sets.push_back(d.index_set.setid == setid ? d.index_set : default_layout(setid));
  return opt;
}

std::string init_file_text(const InitOptions& opt) {
  const SetKind kinds[] = {
      {10, "Daily Stock Set", "dstk", 1, 100, 200, 60, 100, opt.daily_periods},
      {20, "Monthly Stock Set", "mstk", 11, 150, 400, 80, 101, opt.monthly_periods},
  };
  std::ostringstream o;
  o << "maxroots " << opt.maxroots << "\n"
    << "maxmods 40\nmaxsets 8\nmaxcals 8\nmaxcalind 8\nmaxscnds 8\n"
    << "maxkeys " << opt.maxkeys << "\n"
    << "addrbufsize 65536\nbufmultsize 1\nlogflag 1\nerrlogflag 0\noperversion KEVR_TEST_DB_1\n";
  std::ostringstream ind_setids, ind_settypes, ind_modids, ind_modtypes;
  index_set_rows(opt, &ind_setids, &ind_settypes, &ind_modids, &ind_modtypes);
  const int nind = int(opt.index_sets.size());
  o << "numsetids " << 2 + nind << "\n";
  for (const SetKind& k : kinds) o << k.setid << " " << k.setid << " " << k.name << "\n";
  o << ind_setids.str();
  o << "numsettypes " << 2 + nind << "\n";
  for (const SetKind& k : kinds) {
    o << k.setid << " 1 15 " << k.name << "\n";
    o << k.header_id << " 1 header\n" << k.events_id << " 2 events\n";
    for (int i = 0; i < 13; ++i) o << k.series_base + i << " " << (4 << i) << " " << kSeries[i].name << "\n";
  }
  o << ind_settypes.str();
  o << "nummodids " << 30 + 13 * nind << "\n";
  for (const SetKind& k : kinds) {
    o << k.header_id << " 50 header\n" << k.events_id << " 51 events\n";
    for (int i = 0; i < 13; ++i) o << k.series_base + i << " " << k.modtype_base + i << " " << kSeries[i].name << "\n";
  }
  o << ind_modids.str();
  o << "nummodtypes " << 28 + 13 * nind << "\n";
  o << "50 1 0 0 65536 0 0 0 stk header\n501 1 0 0 header\n";
  o << "51 5 0 0 65536 0 0 0 stk events\n";
  for (const Event& e : kEvents) o << e.objtype << " " << e.capacity << " 0 0 " << e.name << "\n";
  for (const SetKind& k : kinds)
    for (int i = 0; i < 13; ++i) {
      const Series& s = kSeries[i];
      o << k.modtype_base + i << " 1 0 0 65536 0 0 0 " << k.prefix << " " << s.name << "\n";
      if (s.calendar)
        o << s.objtype << " " << k.periods + 1 << " " << k.calid << " 2 " << s.name << "\n";
      else
        o << s.objtype << " " << s.capacity << " 0 0 " << s.name << "\n";
    }
  o << ind_modtypes.str();
  o << "numobjtypes " << (nind > 0 ? 32 : 19) << "\n501 5 50 0 header\n";
  for (const Event& e : kEvents) o << e.objtype << " 3 " << e.arrtype << " 0 " << e.name << "\n";
  for (const Series& s : kSeries)
    o << s.objtype << " " << s.kind << " " << s.arrtype << " " << s.subtype << " " << s.name << "\n";
  if (nind > 0)
    for (const IndObject* x : {&kIndHead, &kIndRebal, &kIndList, &kIndSeries[0], &kIndSeries[1], &kIndSeries[2],
                               &kIndSeries[3], &kIndSeries[4], &kIndSeries[5], &kIndSeries[6], &kIndSeries[7],
                               &kIndSeries[8], &kIndSeries[9]})
      o << x->objtype << " " << x->kind << " " << x->arrtype << " " << x->subtype << " " << x->name << "\n";
  o << "numcaltypes 2\n"
    << "100 " << opt.daily_periods + 1 << " 0 0 Daily Trading Calendar\n"
    << "101 " << opt.monthly_periods + 1 << " 0 0 Monthly Trading Calendar\n";
  o << "numcalids 2\n100 100 Daily Calendar\n101 101 Monthly Calendar\n";
  o << "numscdtypes 5\n1 230 0 512 65536\n2 231 0 512 65536\n3 231 0 512 65536\n"
       "4 230 0 512 65536\n6 231 0 512 65536\n";
  o << "numscdids 5\n1 1 PERMCO\n2 2 CUSIP\n3 3 HCUSIP\n4 4 SICCD\n6 6 TICKER\n";
  return o.str();
}

int write_libdir(const std::string& libdir, const std::string& msgfile, const InitOptions& opt, std::string* err) {
  std::string dir = libdir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  {
    std::ofstream out(dir + "kevrdb_init.dat", std::ios::binary | std::ios::trunc);
    out << init_file_text(opt);
    if (!out) {
      *err = "cannot write " + dir + "kevrdb_init.dat";
      return -1;
    }
  }
  if (!msgfile.empty()) {
    std::ifstream in(msgfile, std::ios::binary);
    std::ofstream out(dir + "kevr_error_msg.dat", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    if (!in || !out) {
      *err = "cannot copy the message file " + msgfile;
      return -1;
    }
  }
  return 0;
}

}  // namespace kevr_dbb
