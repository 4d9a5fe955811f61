// Facts about a root without its structure: dates, version text, sets and
// calendars (KEVR_ROOT_INFO), single texts of the root, the same for a
// directory that is not open, and the data subtype of one object of a set
// type's member in the process configuration.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "../storage/kevr_storage.h"
#include "kevr_rootio.h"

namespace {

// One memcpy moves this block in either direction, so both structures must lay the four fields out
// alike: 26 + 26 + 28 + 80 = 160. The assertion holds the root to that; kevr_roots.h holds
// KEVR_ROOT_INFO to it with infoval at offset 160.
constexpr int kInfoTextBytes = 160;  // create_date, cutoff_date, 28 bytes, operversion
static_assert(offsetof(KEVR_CONFIG_ROOT, operversion) + 80 - offsetof(KEVR_CONFIG_ROOT, create_date) ==
              kInfoTextBytes);

// The open root of a number, or null (a root whose mode is -1 counts as closed).
KEVR_CONFIG_ROOT* open_root(int kevrnum) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr);
  return r != nullptr && r->mode != -1 ? r : nullptr;
}

// An empty text passes, so the caller must fix the length first. The cast matters: isdigit is
// undefined for a negative char.
bool all_digits(const char* t, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

// Checks nothing: the caller has run all_digits and knows at + n lies inside the text.
// field("19991231", 4, 2) gives 12.
int field(const char* t, int at, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (t[at + i] - '0');
  return v;
}

}  // namespace

int kevr_root_info_get(int kevrnum, KEVR_ROOT_INFO* info) {
  static const char* const fname = "kevr_root_info_get";
  if (kevr_root_get(kevrnum, 999, 95, fname) == nullptr || info == nullptr) return -1;
  const KEVR_CONFIG_ROOT* r = config[kevrnum];
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->create_date, r->create_date, kInfoTextBytes);
  info->infoval = r->infoval;
  auto** sets = static_cast<KEVR_SET**>(r->setdesc.tab);
  // The room is counted in numsets, not in i, so deleted or empty slots use none of the
  // KEVR_INFO_MAX places. An index in info is therefore not the set's place in the root's table,
  // and sets beyond the eighth are dropped without a report.
  for (int i = 0; sets != nullptr && i < r->setdesc.tabcount && info->numsets < KEVR_INFO_MAX; ++i) {
    const KEVR_SET* s = sets[i];
    if (s == nullptr || s->status == KEVR_STATUS_DELETED) continue;
    const int k = info->numsets++;
    info->settype[k] = s->settype;
    info->setid[k] = s->setid;
    info->modmask[k] = s->modmask;
    info->openmask[k] = s->openmask;
    std::memcpy(info->setname[k], s->name, sizeof info->setname[k]);
    // The copy takes all 80 bytes whatever they hold, so the terminator is forced.
    info->setname[k][79] = '\0';
  }
  auto** cals = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  for (int i = 0; cals != nullptr && i < r->caldesc.tabcount && info->numcals < KEVR_INFO_MAX; ++i) {
    const KEVR_CONFIG_CAL* c = cals[i];
    if (c == nullptr || c->status == KEVR_STATUS_DELETED) continue;
    const int k = info->numcals++;
    info->calbits[k] = c->stored;
    info->calid[k] = c->calid;
    std::memcpy(info->calname[k], c->calobj.name, sizeof info->calname[k]);
    info->calname[k][79] = '\0';
  }
  return 0;
}

// Writes back only the text block and infoval; the sets and calendars in info are ignored. The
// creation date and version text are overwritten too, so a caller changing one field should start
// from what kevr_root_info_get filled in.
int kevr_root_info_put(int kevrnum, const KEVR_ROOT_INFO* info) {
  static const char* const fname = "kevr_root_info_put";
  if (kevr_root_get(kevrnum, 999, 95, fname) == nullptr || info == nullptr) return -1;
  KEVR_CONFIG_ROOT* r = config[kevrnum];
  std::memcpy(r->create_date, info->create_date, kInfoTextBytes);
  r->infoval = info->infoval;
  return 0;
}

int kevr_get_db_info(const char* rootdir, KEVR_ROOT_INFO* info) {
  static const char* const fname = "kevr_get_db_info";
  kevr_init();
  // A root already open stays open for its holders.
  char dir[300];
  std::snprintf(dir, sizeof dir, "%s", rootdir != nullptr ? rootdir : ovu_rootdir);
  const size_t n = std::strlen(dir);
  // The slash and the terminator both need room: a text of 298 characters is the longest that
  // still gets its slash in the 300 bytes.
  if (n > 0 && dir[n - 1] != '/' && n + 1 < sizeof dir) std::strcat(dir, "/");
  bool was_open = false;
  // This must run before kevr_openroot, after which the root would be in the table in either case
  // and was_open could no longer tell who opened it.
  for (int i = 0; config != nullptr && i < max_num_roots; ++i)
    if (config[i] != nullptr && std::strcmp(config[i]->rootdir, dir) == 0) was_open = true;
  const int kevrnum = kevr_openroot(rootdir, "r");
  if (kevrnum < 0) {
    kevr_errprintf(999, 51, 103, 0, "kevr_openroot", fname);
    return -1;
  }
  if (kevr_root_info_get(kevrnum, info) < 0) {
    kevr_errprintf(999, 51, 103, 0, "kevr_root_info_get", fname);
    if (!was_open) kevr_closeroot(kevrnum);
    return -1;
  }
  if (!was_open && kevr_closeroot(kevrnum) < 0) {
    kevr_errprintf(999, 51, 103, 0, "kevr_closeroot", fname);
    return -1;
  }
  return 0;
}

// Hands out a pointer into the root itself, not a copy: it is good only as long as the root is,
// and writing through it changes the root.
int kevr_getinfo_create_date(int kevrnum, char** text) {
  KEVR_CONFIG_ROOT* r = open_root(kevrnum);
  if (r == nullptr || text == nullptr) return -1;
  *text = r->create_date;
  return 0;
}

// The pointer is to the buffer that kevr_putinfo_cutoff_date overwrites, so a text fetched earlier
// shows the new date after such a call.
int kevr_getinfo_cutoff_date(int kevrnum, char** text) {
  KEVR_CONFIG_ROOT* r = open_root(kevrnum);
  if (r == nullptr || text == nullptr) return -1;
  *text = r->cutoff_date;
  return 0;
}

int kevr_getinfo_configpath(int kevrnum, char** text) {
  KEVR_CONFIG_ROOT* r = open_root(kevrnum);
  if (r == nullptr || text == nullptr) return -1;
  *text = r->configpath;
  return 0;
}

int kevr_putinfo_cutoff_date(int kevrnum, const char* text) {
  KEVR_CONFIG_ROOT* r = open_root(kevrnum);
  if (r == nullptr || text == nullptr) return -1;
  static const char* const months[13] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const size_t n = std::strlen(text);
  char out[64] = {};
  if ((n == 8 || n == 6 || n == 14) && all_digits(text, n)) {
    int year, month, day, hh = 0, mi = 0, ss = 0;
    if (n == 6) {
      year = field(text, 0, 2);
      month = field(text, 2, 2);
      day = field(text, 4, 2);
    } else {
      year = field(text, 0, 4);
      month = field(text, 4, 2);
      day = field(text, 6, 2);
      if (n == 14) {
        hh = field(text, 8, 2);
        mi = field(text, 10, 2);
        ss = field(text, 12, 2);
      }
    }
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
    if (year <= 100) year += year < 50 ? 2000 : 1900;
    // The weekday is not computed: it shows as for weekday 0.
    std::snprintf(out, sizeof out, "Sun %s%3d %.2d:%.2d:%.2d %d\n", months[month >= 1 && month <= 12 ? month : 0],
                  day, hh, mi, ss, year);
  } else {
    // Any other text is kept as given, cut to 24 characters, without a check that it is a date.
    std::snprintf(out, sizeof out, "%.24s", text);
  }
  std::memset(r->cutoff_date, 0, sizeof r->cutoff_date);
  // The 24 bytes stop just before the newline of the formatted date. A shorter text brings zeros
  // along from out, so nothing of the old date remains.
  std::memcpy(r->cutoff_date, out, 24);
  return 0;
}

int kevr_getinfo_calendar(int calid, int kevrnum, KEVR_CONFIG_CAL** entry) {
  KEVR_CONFIG_ROOT* r = open_root(kevrnum);
  if (r == nullptr || entry == nullptr) return -1;
  auto** cals = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab);
  KEVR_CONFIG_CAL* found = nullptr;
  // The scan does not stop at a match, so the last slot with this calid wins. The entry returned
  // still belongs to the root's table.
  for (int i = 0; cals != nullptr && i < r->caldesc.tabcount; ++i)
    if (cals[i] != nullptr && cals[i]->calid == calid) found = cals[i];
  if (found == nullptr) return -1;
  *entry = found;
  return 0;
}

// Needs no open root: it follows the process configuration from set id to set type, member, module
// type, object and object type, whose subtype is the result. Each lookup takes the first match,
// and each failing step has its own report.
int kevr_get_subtype(int objindex, int setid, const char* member) {
  static const char* const fname = "kevr_get_subtype";
  const KEVR_SETIDS* idrow = nullptr;
  for (int i = 0; conf_init.setids != nullptr && i < conf_init.numsetids && idrow == nullptr; ++i)
    if (conf_init.setids[i].id == setid) idrow = &conf_init.setids[i];
  if (idrow == nullptr) {
    kevr_errprintf(1980, 1533, 101, 0, fname, setid);
    return -1;
  }
  const KEVR_SETTYPE* st = nullptr;
  for (int i = 0; conf_init.settypes != nullptr && i < conf_init.numsettypes && st == nullptr; ++i)
    if (conf_init.settypes[i].settype == idrow->type) st = &conf_init.settypes[i];
  if (st == nullptr) {
    kevr_errprintf(1981, 1534, 101, 0, fname, idrow->type);
    return -1;
  }
  const KEVR_MODTYPEINFO* mi = nullptr;
  // A null member matches nothing and ends in the same report as an unknown name.
  for (int i = 0; st->mods != nullptr && member != nullptr && i < st->nummods && mi == nullptr; ++i)
    if (std::strcmp(st->mods[i].name, member) == 0) mi = &st->mods[i];
  if (mi == nullptr) {
    kevr_errprintf(1982, 1535, 101, 0, fname);
    return -1;
  }
  const int idx = mi->modtypeidx;
  // A valid index takes the code from the module type table; otherwise the member's own code
  // serves. The search below goes by code, so the first module type with that code is used.
  const int code = idx >= 0 && idx < conf_init.nummodtypes && conf_init.modtypes != nullptr
                       ? conf_init.modtypes[idx].modtype
                       : mi->modtype;
  const KEVR_MODTYPE* mt = nullptr;
  for (int i = 0; conf_init.modtypes != nullptr && i < conf_init.nummodtypes && mt == nullptr; ++i)
    if (conf_init.modtypes[i].modtype == code) mt = &conf_init.modtypes[i];
  if (mt == nullptr) {
    kevr_errprintf(1983, 1536, 101, 0, fname, code);
    return -1;
  }
  if (objindex < 0 || objindex >= mt->numobjs || mt->objs == nullptr) {
    kevr_errprintf(1984, 1537, 101, 0, fname, objindex);
    return -1;
  }
  const int objtype = mt->objs[objindex].objtype;
  for (int i = 0; conf_init.objtypes != nullptr && i < conf_init.numobjtypes; ++i)
    if (conf_init.objtypes[i].objtype == objtype) return conf_init.objtypes[i].subtype;
  kevr_errprintf(1985, 1538, 101, 0, fname, objtype);
  return -1;
}

long kevr_cutoff_date_value(const char* text) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The date-time form begins with a letter, so strtol consumes nothing and end stays at text.
  // Leading digits are returned unchecked: "1999-12-31" gives 1999.
  if (end != text) return v;
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char mon[4] = {};
  int day = 0, hh = 0, mi = 0, ss = 0, year = 0;
  // The skipped weekday is not counted, so six means every part from month to year was read.
  if (std::sscanf(text, "%*3s %3s %d %d:%d:%d %d", mon, &day, &hh, &mi, &ss, &year) != 6) return 0;
  const char* m = std::strstr(months, mon);
  // A match must start on a month boundary: "anF" is found at offset 1 and refused. The length
  // check refuses short pieces such as "Ma", which would match at offset 6.
  if (m == nullptr || std::strlen(mon) != 3 || (m - months) % 3 != 0 || day < 1 || day > 31) return 0;
  // "Dec" is at offset 33, so 33 / 3 + 1 = 12, and 31 Dec 1999 gives 19990000 + 1200 + 31 =
  // 19991231.
  return long(year) * 10000 + long((m - months) / 3 + 1) * 100 + day;
}
