// The library directory of a test database: the init file, written from the
// catalog (dbb_catalog.cpp), and the message file.
#include <fstream>
#include <sstream>

#include "dbb_catalog.h"
#include "kevr.h"
#include "kevr_dbbuild.h"

namespace kevr_dbb {

// Turns build options into the files of a library directory. A description is first reduced to
// options (options_for), which raise the default limits to what the data needs; catalog_for
// expands the options into a catalog, and init_file_text prints that catalog as counted sections
// of plain text. write_libdir runs the chain and writes the init file, then the fallback reference
// files, then the message file. The init file and the reference files come from the same options,
// so the ids and limits in them agree.
const char* const kIndSeriesLists[kIndSeriesModules] = {"usdcnts", "totcnts", "usdvals", "totvals", "trets",
                                                        "arets",   "irets",   "tinds",   "ainds",   "iinds"};
// Parallel to kIndSeriesLists: entry i here is the name of one series of the list at entry i there
// ("usdcnts" holds "usdcnt"), so both arrays must be reordered or extended together.
const char* const kIndSeriesNames[kIndSeriesModules] = {"usdcnt", "totcnt", "usdval", "totval", "tret",
                                                        "aret",   "iret",   "tind",   "aind",   "iind"};

bool is_index_setid(int setid) { return setid == 400 || setid == 420 || setid == 440 || setid == 460; }

IndexLayout default_layout(int setid) {
  IndexLayout l;
  l.setid = setid;
  l.monthly = setid == 400 || setid == 420;  // 400, 420 monthly; 440, 460 daily
  return l;
}

InitOptions options_for(const Description& d) {
  InitOptions opt;
  // Companies alone are enough to ask for the fundamentals set; the layout in opt.qtn_set then
  // stays at its default.
  opt.with_qtn = d.has_qtn_set || !d.companies.empty();
  if (d.has_qtn_set) opt.qtn_set = d.qtn_set;
  // The calendar length raises both the daily and the monthly capacity, whatever the calendar's
  // own frequency. The defaults act as a floor: a shorter calendar never lowers them.
  const int periods = int(d.calendar.size());
  if (periods > opt.daily_periods) opt.daily_periods = periods;
  if (periods > opt.monthly_periods) opt.monthly_periods = periods;
  // A fundamentals set may give the root the month ends of its years.
  if (opt.with_qtn && 12 * opt.qtn_set.years > opt.monthly_periods) opt.monthly_periods = 12 * opt.qtn_set.years;
  const size_t keys =
      (security_count(d) + d.indexes.size() + d.companies.size() + d.zmb_companies.size() + d.issues.size()) * 2;
  // The comparison is made in size_t, before narrowing, and the result is capped to fit an int:
  // 1,500,000,000 entries double to 3,000,000,000 keys and become 2,000,000,000.
  if (keys > size_t(opt.maxkeys)) opt.maxkeys = keys > 2000000000u ? 2000000000 : int(keys);
  // All four index sets are listed in any case. The described set replaces the default layout at
  // its own id, and the other ids keep theirs.
  for (int setid : {400, 420, 440, 460})
    opt.index_sets.push_back(d.has_index_set && d.index_set.setid == setid ? d.index_set : default_layout(setid));
  opt.zmb_set = !d.zmb_companies.empty();
  opt.treasury_set = d.has_treasury || !d.issues.empty();
  opt.treasury = d.treasury;
  return opt;
}

// Calendar arrays a series of calendar `calid` binds: none without a
// calendar, the time arrays for the intraday calendars 110 to 112, the list
// and date arrays for every other.
static int caltype_of(int calid) {
  if (calid == 0) return 0;
  if (calid >= 110 && calid <= 112) return KEVR_CAL_ARR_TIME;
  return KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE;
}

// Each section is a keyword with a count, followed by its rows, so a count must equal the number
// of rows printed after it. A change to one loop has to be matched in the count before it.
std::string init_file_text(const Catalog& c) {
  const CatLimits& l = c.limits;
  std::ostringstream o;
  o << "maxroots " << l.maxroots << "\nmaxmods " << l.maxmods << "\nmaxsets " << l.maxsets << "\nmaxcals "
    << l.maxcals << "\nmaxcalind " << l.maxcalind << "\nmaxscnds " << l.maxscnds << "\nmaxkeys " << l.maxkeys
    << "\naddrbufsize " << l.addrbufsize << "\nbufmultsize " << l.bufmultsize << "\nlogflag " << l.logflag
    << "\nerrlogflag 0\nerrprintflag " << l.errprintflag << "\nnumerrmsgs " << l.numerrmsgs << "\ndefaultpriv "
    << l.defaultpriv << "\noperversion " << l.operversion() << "\n";

  o << "numsetids " << c.sets.size() << "\n";
  // The id is written twice: the set and its type share one number, the one that opens the set's
  // row under numsettypes.
  for (const CatSet& s : c.sets) o << s.setid << " " << s.setid << " " << s.name << "\n";
  o << "numsettypes " << c.sets.size() << "\n";
  for (const CatSet& s : c.sets) {
    size_t n = 0;
    // Adds 1 for a match and 0 otherwise. The modules are counted in a pass of their own because
    // the count stands on the set's row, ahead of the module rows.
    for (const CatModule& m : c.modules) n += m.setid == s.setid;
    o << s.setid << " " << s.settype << " " << n << " " << s.name << "\n";
    for (const CatModule& m : c.modules)
      if (m.setid == s.setid) o << m.modid << " " << m.modbit << " " << m.name << "\n";
  }
  o << "nummodids " << c.modules.size() << "\n";
  for (const CatModule& m : c.modules) o << m.modid << " " << m.modid << " " << m.name << "\n";
  o << "nummodtypes " << c.modules.size() << "\n";
  size_t next = 0;  // objects are sorted by module like the modules
  for (const CatModule& m : c.modules) {
    // Takes the run of objects that belongs to this module. With modules 1, 2, 3 and objects of
    // modules 1, 1, 3 the counts are 2, 0 and 1. An object out of module order would stop the scan
    // there, and the modules after it would lose their objects.
    size_t end = next;
    while (end < c.objects.size() && c.objects[end].modid == m.modid) ++end;
    o << m.modid << " " << end - next << " 0 0 " << m.bufsize << " 0 0 0 " << m.name << "\n";
    for (; next < end; ++next) {
      const CatModObject& x = c.objects[next];
      o << x.objtype << " " << x.maxarr << " " << x.calid << " " << caltype_of(x.calid) << " " << x.name << "\n";
    }
  }
  o << "numobjtypes " << c.objtypes.size() << "\n";
  for (const CatObjType& t : c.objtypes)
    o << t.objid << " " << t.kind << " " << t.arrtype << " " << t.subtype << " " << t.name << "\n";
  o << "numcaltypes " << c.calendars.size() << "\n";
  for (const CatCalendar& k : c.calendars)
    o << k.calid << " " << k.maxarr << " " << k.typeinfo1 << " " << k.typeinfo2 << " " << k.name << "\n";
  o << "numcalids " << c.calendars.size() << "\n";
  for (const CatCalendar& k : c.calendars) o << k.calid << " " << k.calid << " " << k.name << "\n";
  o << "numscdtypes " << c.secondaries.size() << "\n";
  for (const CatSecondary& s : c.secondaries)
    o << s.scdid << " " << s.keytype << " " << s.typeinfo << " " << s.keysperpage << " " << s.bufsize << "\n";
  o << "numscdids " << c.secondaries.size() << "\n";
  for (const CatSecondary& s : c.secondaries) o << s.scdid << " " << s.scdid << " " << s.name << "\n";
  return o.str();
}

std::string init_file_text(const InitOptions& opt) { return init_file_text(catalog_for(opt)); }

int write_libdir(const std::string& libdir, const std::string& msgfile, const InitOptions& opt, std::string* err) {
  std::string dir = libdir;
  // "lib" becomes "lib/". An empty name stays empty, so the files land in the current directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  {
    std::ofstream out(dir + "kevrdb_init.dat", std::ios::binary | std::ios::trunc);
    out << init_file_text(opt);
    if (!out) {
      *err = "cannot write " + dir + "kevrdb_init.dat";
      return -1;
    }
  }
  // The fallback files differ in name alone; both hold the reference made from the same options.
  // The first failure ends the run with the text write_reference put in err.
  for (const char* f : kFallbackReferences)
    if (write_reference(dir + f, catalog_for(opt), err) != 0) return -1;
  // An empty msgfile means that no message file is copied, which is not an error.
  if (!msgfile.empty()) {
    std::ifstream in(msgfile, std::ios::binary);
    std::ofstream out(dir + "kevr_error_msg.dat", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    // Inserting a stream buffer that yields no characters sets the output's fail bit, so an empty
    // message file is reported as a failure just like one that cannot be opened.
    if (!in || !out) {
      *err = "cannot copy the message file " + msgfile;
      return -1;
    }
  }
  return 0;
}

}  // namespace kevr_dbb
