// The library directory of a test database: the init file describing the
// daily and monthly stock set types, and the message file.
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

}  // namespace

std::string init_file_text(const InitOptions& opt) {
  const SetKind kinds[] = {
      {10, "Daily Stock Set", "dstk", 1, 100, 200, 60, 100, opt.daily_periods},
      {20, "Monthly Stock Set", "mstk", 11, 150, 400, 80, 101, opt.monthly_periods},
  };
  std::ostringstream o;
  o << "maxroots " << opt.maxroots << "\n"
    << "maxmods 40\nmaxsets 8\nmaxcals 8\nmaxcalind 8\nmaxscnds 8\n"
    << "maxkeys " << opt.maxkeys << "\n"
    << "addrbufsize 65536\nbufmultsize 1\nlogflag 0\nerrlogflag 0\noperversion KEVR_TEST_DB_1\n";
  o << "numsetids 2\n";
  for (const SetKind& k : kinds) o << k.setid << " " << k.setid << " " << k.name << "\n";
  o << "numsettypes 2\n";
  for (const SetKind& k : kinds) {
    o << k.setid << " 1 15 " << k.name << "\n";
    o << k.header_id << " 1 header\n" << k.events_id << " 2 events\n";
    for (int i = 0; i < 13; ++i) o << k.series_base + i << " " << (4 << i) << " " << kSeries[i].name << "\n";
  }
  o << "nummodids 30\n";
  for (const SetKind& k : kinds) {
    o << k.header_id << " 50 header\n" << k.events_id << " 51 events\n";
    for (int i = 0; i < 13; ++i) o << k.series_base + i << " " << k.modtype_base + i << " " << kSeries[i].name << "\n";
  }
  o << "nummodtypes 28\n";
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
  o << "numobjtypes 19\n501 5 50 0 header\n";
  for (const Event& e : kEvents) o << e.objtype << " 3 " << e.arrtype << " 0 " << e.name << "\n";
  for (const Series& s : kSeries)
    o << s.objtype << " " << s.kind << " " << s.arrtype << " " << s.subtype << " " << s.name << "\n";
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
