// The init file "kevrdb_init.dat", the linking of the configuration tables and
// their release.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_cmp.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "../storage/kevr_storage.h"
#include "kevr_config.h"
#include "kevr_roots.h"

namespace {

// A cursor over the init file's text with the scanning rules of scanf: blanks
// (spaces, tabs and line breaks) separate tokens.
class Scanner {
 public:
  // The text is borrowed, not copied, so the buffer must stay in place and unchanged for as long
  // as the scanner is used.
  Scanner(const char* text, size_t len) : p_(text), end_(text + len) {}

  void skip_blanks() {
    while (p_ < end_ && is_blank(*p_)) ++p_;
  }
  bool at_end() {
    skip_blanks();
    return p_ >= end_;
  }
  // One blank-free token, cut to cap - 1 characters (the rest is dropped).
  bool token(char* out, size_t cap) {
    skip_blanks();
    if (p_ >= end_) return false;
    size_t n = 0;
    while (p_ < end_ && !is_blank(*p_)) {
      // One character is kept back for the terminator: with a cap of 256 at most 255 characters
      // are stored. The cursor still moves past the dropped ones, so the next read starts at the
      // following token.
      if (n + 1 < cap) out[n++] = *p_;
      ++p_;
    }
    out[n] = '\0';
    return true;
  }
  // "%d": optional sign and at least one digit.
  bool integer(int* out) {
    skip_blanks();
    // The scan runs on a copy of the cursor and p_ moves on success alone. After a failure the
    // cursor stands at the start of the offending token, sign included, with the blanks before it
    // already skipped.
    const char* q = p_;
    bool neg = false;
    if (q < end_ && (*q == '+' || *q == '-')) neg = (*q++ == '-');
    if (q >= end_ || *q < '0' || *q > '9') return false;
    long long v = 0;
    while (q < end_ && *q >= '0' && *q <= '9') {
      // Digits stop being added once v reaches 10000000000, but they are still consumed. The value
      // therefore stays below 100000000000, which a long long holds, however long the digit run
      // is.
      if (v < 10000000000LL) v = v * 10 + (*q - '0');
      ++q;
    }
    // The cursor stops at the first non-digit, so "12abc" gives 12 and leaves "abc" for the next
    // read.
    p_ = q;
    if (neg) v = -v;
    // Values outside the int range are clamped, not refused: "99999999999" is gathered in full and
    // becomes INT32_MAX.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = int(v);
    return true;
  }
  // " %[^\n] ": the rest of the line (at least one character) cut to cap - 1
  // characters, then the blanks and line breaks that follow.
  bool rest_of_line(char* out, size_t cap, bool skip_after = true) {
    // As with scanf, this skip also crosses line breaks, so when nothing is left on the current
    // line the text is taken from the next line that has some.
    skip_blanks();
    if (p_ >= end_) return false;
    size_t n = 0;
    while (p_ < end_ && *p_ != '\n') {
      if (n + 1 < cap) out[n++] = *p_;
      ++p_;
    }
    out[n] = '\0';
    if (skip_after) skip_blanks();
    return true;
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  const char* p_;
  const char* end_;
};

// Leading digits of a token (with an optional sign); no digits gives 0.
int leading_int(const char* s) {
  Scanner sc(s, std::strlen(s));
  int v = 0;
  return sc.integer(&v) ? v : 0;
}

// Pairs a key of the file with the integer setting it fills, through a pointer to member, so that
// dispatch handles the plain numbers in one loop. A new setting of this kind needs just a row in
// the table below.
struct IntKey {
  const char* key;
  int KEVR_INIT_CONFIG::*field;
};
constexpr IntKey kIntKeys[] = {
    {"maxroots", &KEVR_INIT_CONFIG::maxroots},       {"maxmods", &KEVR_INIT_CONFIG::maxmods},
    {"maxsets", &KEVR_INIT_CONFIG::maxsets},         {"maxcals", &KEVR_INIT_CONFIG::maxcals},
    {"maxcalind", &KEVR_INIT_CONFIG::maxcalind},     {"maxscnds", &KEVR_INIT_CONFIG::maxscnds},
    {"maxkeys", &KEVR_INIT_CONFIG::maxkeys},         {"addrbufsize", &KEVR_INIT_CONFIG::addrbufsize},
    {"bufmultsize", &KEVR_INIT_CONFIG::bufmultsize}, {"logflag", &KEVR_INIT_CONFIG::logflag},
    {"numerrmsgs", &KEVR_INIT_CONFIG::numerrmsgs},   {"errprintflag", &KEVR_INIT_CONFIG::errprintflag},
    {"errlogflag", &KEVR_INIT_CONFIG::errlogflag},   {"defaultpriv", &KEVR_INIT_CONFIG::defaultpriv},
};

// The same for text settings. The member type fixes the array length at 80, which is what the copy
// in dispatch relies on; an array of another length does not compile here.
struct TextKey {
  const char* key;
  char (KEVR_INIT_CONFIG::*field)[80];
};
constexpr TextKey kTextKeys[] = {
    {"configpath", &KEVR_INIT_CONFIG::configpath},   {"dpath_dstk", &KEVR_INIT_CONFIG::dpath_dstk},
    {"dpath_mstk", &KEVR_INIT_CONFIG::dpath_mstk},   {"dpath_qtn", &KEVR_INIT_CONFIG::dpath_qtn},
    {"installtime", &KEVR_INIT_CONFIG::installtime}, {"modtime", &KEVR_INIT_CONFIG::modtime},
    {"operversion", &KEVR_INIT_CONFIG::operversion},
};

const char kFn[] = "kevr_init_config_from_file";

// Allocates `count` zeroed rows; null for an impossible count or no memory.
// A count above the bytes left in the file cannot be honest (every row takes
// at least one byte) and is refused before allocating.
template <class T>
T* alloc_rows(int count, size_t remaining, bool* ok) {
  *ok = false;
  // The sign is tested first, because a negative count converted to size_t would turn into a huge
  // number.
  if (count < 0 || size_t(count) > remaining) return nullptr;
  *ok = true;
  // An empty table is a success with a null pointer, so callers must judge by ok and not by the
  // returned pointer.
  if (count == 0) return nullptr;
  T* rows = static_cast<T*>(std::calloc(size_t(count), sizeof(T)));
  if (!rows) *ok = false;
  return rows;
}

// n is the allocated row count, even when reading stopped early: rows come zeroed from calloc, so
// those not yet reached hold a null mods pointer, which free ignores.
void free_settypes(KEVR_SETTYPE* t, int n) {
  if (!t) return;
  for (int i = 0; i < n; ++i) std::free(t[i].mods);
  std::free(t);
}
void free_modtypes(KEVR_MODTYPE* t, int n) {
  if (!t) return;
  for (int i = 0; i < n; ++i) std::free(t[i].objs);
  std::free(t);
}

// Reads key and value pairs and, after a count key, the rows that belong to it. For example
// "numsetids 2" is followed by two rows of id, type and name, after which the next key is
// expected. A finished table is handed to the configuration, which owns it; the matching global
// merely points at the same rows.
class InitFileReader {
 public:
  InitFileReader(KEVR_INIT_CONFIG* cfg, const char* path, const char* text, size_t len)
      : cfg_(cfg), path_(path), sc_(text, len), len_(len) {}

  // Returns 0 at the end of the text and -1 at the first section that fails. Sections may come in
  // any order, and a repeated key replaces the earlier value or table. Tables stored before a
  // failure stay in the configuration.
  int run() {
    char key[256], value[256];
    for (;;) {
      if (!sc_.token(key, sizeof key)) return 0;
      // A value is a single blank-free token, so a path in the file cannot contain spaces.
      if (!sc_.token(value, sizeof value)) return 0;  // a key without a value ends the file
      if (int r = dispatch(key, value); r != 0) return r;
    }
  }

 private:
  int dispatch(const char* key, const char* value) {
    for (const IntKey& k : kIntKeys)
      if (std::strcmp(key, k.key) == 0) {
        // A value without leading digits stores 0 and is not reported.
        cfg_->*k.field = leading_int(value);
        return 0;
      }
    for (const TextKey& k : kTextKeys)
      if (std::strcmp(key, k.key) == 0) {
        char* dst = cfg_->*k.field;
        std::strncpy(dst, value, 79);
        // strncpy adds no terminator when the value has 79 characters or more; a path of 100
        // characters is kept as its first 79.
        dst[79] = '\0';
        return 0;
      }
    int n = leading_int(value);
    if (std::strcmp(key, "numsettypes") == 0) return read_settypes(n);
    if (std::strcmp(key, "nummodtypes") == 0) return read_modtypes(n);
    if (std::strcmp(key, "numsetids") == 0)
      return read_ids(n, 633, "KEVR_SETIDS structures", &cfg_->setids, &cfg_->numsetids, &setid_in);
    if (std::strcmp(key, "nummodids") == 0)
      return read_ids(n, 634, "KEVR_MODIDS structures", &cfg_->modids, &cfg_->nummodids, &modid_in);
    if (std::strcmp(key, "numcalids") == 0)
      return read_ids(n, 635, "KEVR_CALIDS structures", &cfg_->calids, &cfg_->numcalids, &calid_in);
    if (std::strcmp(key, "numscdids") == 0)
      return read_ids(n, 636, "KEVR_SCDIDS structures", &cfg_->scdids, &cfg_->numscdids, &scdid_in);
    if (std::strcmp(key, "numobjtypes") == 0) return read_objtypes(n);
    if (std::strcmp(key, "numcaltypes") == 0) return read_caltypes(n);
    if (std::strcmp(key, "numscdtypes") == 0) return read_scdtypes(n);
    return 0;  // unknown key: skipped with its value
  }

  // Serves both a failed allocation and a count that alloc_rows refused; the two cases give the
  // same report.
  int no_memory(int location, const char* what) {
    kevr_errprintf(location, 70, 102, 0, what, kFn);
    return -1;
  }
  int bad_row(const char* table) {
    std::string text = std::string(kFn) + "() - incomplete " + table + " row in " + path_ + "\n";
    kevr_errprintf(630, 0, 101, 0, text.c_str());
    return -1;
  }
  // The length of the whole text, which stays the same while the cursor moves. With 2000 bytes of
  // text a count of 2001 is refused, while 2000 passes here and then fails in the row loop if the
  // rows run out.
  size_t remaining() const { return len_; }

  int read_settypes(int n) {
    bool ok;
    auto* rows = alloc_rows<KEVR_SETTYPE>(n, remaining(), &ok);
    if (!ok) return no_memory(631, "KEVR_SETTYPE structures");
    for (int i = 0; i < n; ++i) {
      KEVR_SETTYPE& r = rows[i];
      if (!sc_.integer(&r.settype) || !sc_.integer(&r.setflag) || !sc_.integer(&r.nummods) ||
          !sc_.rest_of_line(r.name, sizeof r.name)) {
        free_settypes(rows, n);
        return bad_row("set type");
      }
      // The member rows directly follow their set type's line, so they must be allocated and read
      // before the next set type.
      r.mods = alloc_rows<KEVR_MODTYPEINFO>(r.nummods, remaining(), &ok);
      if (!ok) {
        r.nummods = 0;
        free_settypes(rows, n);
        return no_memory(632, "KEVR_MODTYPEINFO structures");
      }
      for (int j = 0; j < r.nummods; ++j) {
        KEVR_MODTYPEINFO& m = r.mods[j];
        // The rows are zeroed, and 0 is a valid table index. Without this mark a member not yet
        // linked would seem to point at the first module type.
        m.modtype = m.modtypeidx = KEVR_UNLINKED;
        if (!sc_.integer(&m.modid) || !sc_.integer(&m.modbit) || !sc_.rest_of_line(m.name, sizeof m.name)) {
          free_settypes(rows, n);
          return bad_row("set type member");
        }
      }
    }
    // The old table is released after the new one has been read completely, so a bad section
    // leaves the former table and its count in place.
    free_settypes(cfg_->settypes, cfg_->numsettypes);
    cfg_->settypes = settp_in = rows;
    cfg_->numsettypes = n;
    return 0;
  }

  int read_modtypes(int n) {
    bool ok;
    auto* rows = alloc_rows<KEVR_MODTYPE>(n, remaining(), &ok);
    if (!ok) return no_memory(637, "KEVR_MODTYPE structures");
    for (int i = 0; i < n; ++i) {
      KEVR_MODTYPE& r = rows[i];
      if (!sc_.integer(&r.modtype) || !sc_.integer(&r.numobjs) || !sc_.integer(&r.growsize) ||
          !sc_.integer(&r.growmode) || !sc_.integer(&r.bufsize) || !sc_.integer(&r.fileattr[0]) ||
          !sc_.integer(&r.fileattr[1]) || !sc_.integer(&r.fileattr[2]) ||
          !sc_.rest_of_line(r.name, sizeof r.name)) {
        free_modtypes(rows, n);
        return bad_row("module type");
      }
      r.objs = alloc_rows<KEVR_MODTYPEELEM>(r.numobjs, remaining(), &ok);
      if (!ok) {
        r.numobjs = 0;
        free_modtypes(rows, n);
        return no_memory(638, "KEVR_MODTYPEINFO structures");
      }
      for (int j = 0; j < r.numobjs; ++j) {
        KEVR_MODTYPEELEM& e = r.objs[j];
        // Marked as unlinked for the same reason as the set type members: a zero would name the
        // first object type until kevr_link_config has run.
        e.objtypeidx = KEVR_UNLINKED;
        if (!sc_.integer(&e.objtype) || !sc_.integer(&e.maxarr) || !sc_.integer(&e.calid) ||
            !sc_.integer(&e.caltype) || !sc_.rest_of_line(e.name, sizeof e.name)) {
          free_modtypes(rows, n);
          return bad_row("module type object");
        }
      }
    }
    free_modtypes(cfg_->modtypes, cfg_->nummodtypes);
    cfg_->modtypes = modtp_in = rows;
    cfg_->nummodtypes = n;
    return 0;
  }

  // Shared by the four tables whose rows are an id, a type and a name. The caller passes the table
  // pointer, its count and the global together, and they are changed together after the last row
  // was read.
  template <class T, class G>
  int read_ids(int n, int location, const char* what, T** table, int* count, G** global) {
    bool ok;
    T* rows = alloc_rows<T>(n, remaining(), &ok);
    if (!ok) return no_memory(location, what);
    for (int i = 0; i < n; ++i) {
      T& r = rows[i];
      if (!sc_.integer(&r.id) || !sc_.integer(&r.type) || !sc_.rest_of_line(r.name, sizeof r.name)) {
        std::free(rows);
        return bad_row("id");
      }
    }
    std::free(*table);
    *table = *global = rows;
    *count = n;
    return 0;
  }

  int read_objtypes(int n) {
    bool ok;
    auto* rows = alloc_rows<KEVR_OBJTYPE>(n, remaining(), &ok);
    if (!ok) return no_memory(639, "KEVR_OBJTYPE structures");
    for (int i = 0; i < n; ++i) {
      KEVR_OBJTYPE& r = rows[i];
      // "%d %d %d %d %[^\n]": no blanks are skipped after the name.
      if (!sc_.integer(&r.objtype) || !sc_.integer(&r.kind) || !sc_.integer(&r.arrtype) ||
          !sc_.integer(&r.subtype) || !sc_.rest_of_line(r.name, sizeof r.name, false)) {
        std::free(rows);
        return bad_row("object type");
      }
    }
    std::free(cfg_->objtypes);
    cfg_->objtypes = objtp_in = rows;
    cfg_->numobjtypes = n;
    return 0;
  }

  int read_caltypes(int n) {
    bool ok;
    auto* rows = alloc_rows<KEVR_CALTYPE>(n, remaining(), &ok);
    if (!ok) return no_memory(640, "KEVR_CALTYPE structures");
    for (int i = 0; i < n; ++i) {
      KEVR_CALTYPE& r = rows[i];
      // The line break left after the name does no harm, since the integer or token read next
      // skips leading blanks itself.
      if (!sc_.integer(&r.caltype) || !sc_.integer(&r.maxarr) || !sc_.integer(&r.typeinfo1) ||
          !sc_.integer(&r.typeinfo2) || !sc_.rest_of_line(r.name, sizeof r.name, false)) {
        std::free(rows);
        return bad_row("calendar type");
      }
    }
    std::free(cfg_->caltypes);
    cfg_->caltypes = caltp_in = rows;
    cfg_->numcaltypes = n;
    return 0;
  }

  int read_scdtypes(int n) {
    bool ok;
    auto* rows = alloc_rows<KEVR_SCDTYPE>(n, remaining(), &ok);
    if (!ok) return no_memory(641, "KEVR_SCDTYPE structures");
    for (int i = 0; i < n; ++i) {
      KEVR_SCDTYPE& r = rows[i];
      // These rows carry no name, so their five numbers are separated by blanks alone and line
      // breaks between them have no meaning.
      if (!sc_.integer(&r.scdtype) || !sc_.integer(&r.keytype) || !sc_.integer(&r.typeinfo) ||
          !sc_.integer(&r.keysperpage) || !sc_.integer(&r.bufsize)) {
        std::free(rows);
        return bad_row("secondary-index type");
      }
    }
    std::free(cfg_->scdtypes);
    cfg_->scdtypes = scdtp_in = rows;
    cfg_->numscdtypes = n;
    return 0;
  }

  KEVR_INIT_CONFIG* cfg_;
  const char* path_;
  Scanner sc_;
  size_t len_;
};

}  // namespace

// Fills settings and tables but does not link them; kevr_link_config must follow. Settings whose
// key is absent keep the value they had before the call. After a failure the configuration may be
// partly filled, and what it holds is still released by kevr_freeconfig.
int kevr_init_config_from_file(KEVR_INIT_CONFIG* cfg, const char* path) {
  if (!cfg || !path) {
    kevr_errprintf(9999, 1332, 101, 0, "cfg or path", kFn);
    root_init_flag = 0;
    return -1;
  }
  FILE* fp = kevr_file_fopen(path, "r");
  // Reports are made while the library still counts as initialising, so that
  // they do not start a nested initialisation; the flag is cleared after them.
  if (!fp) {
    kevr_errprintf(630, 140, 101, 0, path, kFn);
    root_init_flag = 0;
    return -1;
  }
  // The file is small: read it whole, then scan it from memory.
  std::string text;
  struct stat st;
  // The size is just a hint that saves regrowing the string. If fstat fails, the loop below still
  // reads to the end.
  if (fstat(fileno(fp), &st) == 0 && st.st_size > 0) text.reserve(size_t(st.st_size));
  char chunk[8192];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, fp)) > 0) text.append(chunk, got);
  // fread returns 0 both at the end and on an error, so ferror tells them apart. It must be asked
  // before fclose, which ends the use of the stream.
  bool read_error = std::ferror(fp) != 0;
  std::fclose(fp);
  if (read_error) {
    kevr_errprintf(630, 140, 101, 0, path, kFn);
    root_init_flag = 0;
    return -1;
  }
  // The reader keeps pointers into text and path, so both must outlive it.
  InitFileReader reader(cfg, path, text.data(), text.size());
  if (reader.run() != 0) {
    root_init_flag = 0;
    return -1;
  }
  return 0;
}

// Run this after the whole file is read, because a section may refer to one that comes later. Each
// run rewrites the links from the codes, so it can be repeated after a table changes. Links are
// indexes, which hold as long as the target table keeps its order.
int kevr_link_config(KEVR_INIT_CONFIG* cfg) {
  if (!cfg) return -1;
  // Code -> index maps where a repeated code keeps its last row, as a scan of
  // the table in order would.
  auto last_index = [](int n, auto code_of) {
    std::unordered_map<int, int> m;
    m.reserve(size_t(n > 0 ? n : 0));
    // Codes 5, 7, 5 give 5 -> 2 and 7 -> 1.
    for (int k = 0; k < n; ++k) m[code_of(k)] = k;
    return m;
  };
  const auto objtype_idx = last_index(cfg->numobjtypes, [&](int k) { return cfg->objtypes[k].objtype; });
  const auto modid_row = last_index(cfg->nummodids, [&](int k) { return cfg->modids[k].id; });
  const auto modtype_idx = last_index(cfg->nummodtypes, [&](int k) { return cfg->modtypes[k].modtype; });
  for (int i = 0; i < cfg->nummodtypes; ++i) {
    KEVR_MODTYPE& mt = cfg->modtypes[i];
    for (int j = 0; j < mt.numobjs; ++j) {
      auto it = objtype_idx.find(mt.objs[j].objtype);
      mt.objs[j].objtypeidx = it == objtype_idx.end() ? KEVR_UNLINKED : it->second;
    }
  }
  for (int i = 0; i < cfg->numsettypes; ++i) {
    KEVR_SETTYPE& st = cfg->settypes[i];
    // Two steps lead from a member to its module type. With modid 100, the id row for 100 might
    // give type 20, and if the module type with code 20 is row 3, the member gets modtype 20 and
    // modtypeidx 3.
    for (int j = 0; j < st.nummods; ++j) {
      KEVR_MODTYPEINFO& m = st.mods[j];
      m.modtype = KEVR_UNLINKED;
      m.modtypeidx = KEVR_UNLINKED;
      auto row = modid_row.find(m.modid);
      if (row == modid_row.end()) continue;
      m.modtype = cfg->modids[row->second].type;
      auto idx = modtype_idx.find(m.modtype);
      // When the id is known but its type has no row, modtype keeps the code while modtypeidx
      // stays unlinked, so the index is the field to test.
      if (idx != modtype_idx.end()) m.modtypeidx = idx->second;
    }
  }
  return 0;
}

KEVR_MODTYPE* kevr_config_member_modtype(const KEVR_MODTYPEINFO* member, const char* caller) {
  const char* fn = caller ? caller : "kevr_config_member_modtype";
  if (!member) {
    kevr_errprintf(9999, 1332, 101, 0, "set type member", fn);
    return nullptr;
  }
  // The index is looked up in conf_init, so the member must come from that configuration after
  // linking. The negative test catches unset links, the others an index that does not fit the
  // present table.
  if (member->modtypeidx < 0 || member->modtypeidx >= conf_init.nummodtypes || !conf_init.modtypes) {
    std::string text = std::string(fn) + "() - module id " + std::to_string(member->modid) +
                       " has no module type in the configuration\n";
    kevr_errprintf(9999, 0, 101, 0, text.c_str());
    return nullptr;
  }
  return &conf_init.modtypes[member->modtypeidx];
}

KEVR_OBJTYPE* kevr_config_elem_objtype(const KEVR_MODTYPEELEM* elem, const char* caller) {
  const char* fn = caller ? caller : "kevr_config_elem_objtype";
  if (!elem) {
    kevr_errprintf(9999, 1332, 101, 0, "module type object", fn);
    return nullptr;
  }
  if (elem->objtypeidx < 0 || elem->objtypeidx >= conf_init.numobjtypes || !conf_init.objtypes) {
    std::string text = std::string(fn) + "() - object type " + std::to_string(elem->objtype) +
                       " is not in the configuration\n";
    kevr_errprintf(9999, 0, 101, 0, text.c_str());
    return nullptr;
  }
  // Points into the configuration's own table: the caller must not free it, and it is invalid once
  // kevr_freeconfig runs or the table is read again.
  return &conf_init.objtypes[elem->objtypeidx];
}

// Releases the tables alone: plain settings such as maxroots keep their values and the log streams
// are not closed. A second call finds null pointers and zero counts and does nothing.
int kevr_freeconfig(KEVR_INIT_CONFIG* cfg) {
  if (!cfg) return 0;
  // The table globals follow conf_init; they must not keep freed tables.
  auto drop = [](auto*& global, const void* table) {
    if (table && global == table) global = nullptr;
  };
  // The globals are compared before the tables are freed, since a freed pointer may no longer be
  // compared. A global that points at another configuration's table is left as it is.
  drop(settp_in, cfg->settypes);
  drop(modtp_in, cfg->modtypes);
  drop(objtp_in, cfg->objtypes);
  drop(caltp_in, cfg->caltypes);
  drop(scdtp_in, cfg->scdtypes);
  drop(setid_in, cfg->setids);
  drop(modid_in, cfg->modids);
  drop(calid_in, cfg->calids);
  drop(scdid_in, cfg->scdids);
  // The set types and module types own a further array per row, so they need their helpers and a
  // count that is still intact; the other tables are single blocks.
  free_settypes(cfg->settypes, cfg->numsettypes);
  free_modtypes(cfg->modtypes, cfg->nummodtypes);
  std::free(cfg->objtypes);
  std::free(cfg->caltypes);
  std::free(cfg->scdtypes);
  std::free(cfg->setids);
  std::free(cfg->modids);
  std::free(cfg->calids);
  std::free(cfg->scdids);
  cfg->settypes = nullptr;
  cfg->modtypes = nullptr;
  cfg->objtypes = nullptr;
  cfg->caltypes = nullptr;
  cfg->scdtypes = nullptr;
  cfg->setids = nullptr;
  cfg->modids = nullptr;
  cfg->calids = nullptr;
  cfg->scdids = nullptr;
  // The counts go to zero with the pointers, because loops such as those in kevr_link_config trust
  // the count and do not test the table for null.
  cfg->numsettypes = cfg->nummodtypes = cfg->numobjtypes = cfg->numcaltypes = cfg->numscdtypes = 0;
  cfg->numsetids = cfg->nummodids = cfg->numcalids = cfg->numscdids = 0;
  return 0;
}
