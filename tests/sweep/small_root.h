// A small database root made through the library's own writers, and readers
// that take each of its files back through the library. Shared by the
// corruption sweep, the read-only test and the seed writer of the fuzz
// targets; it needs no test framework.
//
// The root holds: a key index and an address file of 12 keys over 2 modules,
// two secondary indexes (int keys and 16-byte text keys), a free-space list, a
// daily calendar file, a module data file with an array, a time series and a
// row, a reference file and an init file. What the root configuration file
// would say about the indexes and the calendar is kept in a Layout.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "kevr.h"
#include "objects/kevr_stored.h"
#include "roots/kevr_rootio.h"
#include "roots/kevr_scd.h"
#include "storage/kevr_files.h"
#include "storage/kevr_free.h"
#include "storage/kevr_msg.h"
#include "calendars/kevr_cal_text.h"
#include "roots/kevr_ref_table.h"
#include "memory_root.h"

namespace smallroot {

using Bytes = std::vector<unsigned char>;

inline constexpr int kRoot = memroot::kRoot;
inline constexpr int kTableSize = memroot::kTableSize;
inline constexpr int kMaxScnds = memroot::kMaxScnds;
inline constexpr int kMaxCals = memroot::kMaxCals;
inline constexpr int kMods = 2;
inline constexpr int kKeys = 12;
inline constexpr int kCalDays = 20;
inline constexpr int kIntIndex = 1;   // secondary index of int keys (type 1, records 230)
inline constexpr int kTextIndex = 2;  // secondary index of text keys (type 2, records 231)

inline const char* const kObjectFile = "kevr_mod_1.dat";
inline const char* const kRefFile = "kevr_ca_ref_2.bin";
inline const char* const kInitFile = "kevrdb_init.dat";

// ---- Library state ------------------------------------------------------------------

// The harness's secondary-index and calendar types.
inline const char* const kTables =
    "numscdtypes 2\n1 230 41 3 64\n2 231 42 3 64\n"
    "numscdids 2\n1 1 PERMCO\n2 2 CUSIP\n"
    "numcaltypes 1\n1 300 11 12 Daily Trading Calendar\n"
    "numcalids 1\n100 1 DAILY\n";

// The library initialised once per process from an init file in a directory
// of its own (memroot::init_library): reports gathered in err_msg and counted
// through the error log; the root table has kTableSize slots.
inline bool& library_set_up() {
  static bool done = false;
  return done;
}

inline void setup_library(const char* libdir) {
  if (library_set_up()) return;
  library_set_up() = true;
  const std::string& dir = memroot::process_dir("kevr_harness_");
  if (dir.empty() || !memroot::init_library(dir, libdir, kTables)) {
    std::fprintf(stderr, "the harness library does not initialise: %s\n", err_msg);
    std::abort();
  }
}

// Undoes setup_library, so that the library can be initialised for real by
// another harness.
inline void teardown_library() {
  if (!library_set_up()) return;
  library_set_up() = false;
  kevr_reset_for_tests();
}

using memroot::reports;

inline void begin() { memroot::clear_reports(); }

// ---- Roots in memory ------------------------------------------------------------------

using memroot::make_root;
using memroot::free_root;

// ---- Files --------------------------------------------------------------------------------

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void write_file(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
inline int32_t be32_at(const Bytes& b, size_t off) {
  return int32_t(uint32_t(b[off]) << 24 | uint32_t(b[off + 1]) << 16 | uint32_t(b[off + 2]) << 8 |
                 uint32_t(b[off + 3]));
}
inline void put_be32_at(Bytes& b, size_t off, int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) b[off + size_t(k)] = static_cast<unsigned char>(u >> (24 - 8 * k));
}

// What the root configuration file would hold about the stored indexes and the
// calendar: the descriptors (host order, page-key tables included) and the
// calendar slot's stored bits and period count.
struct StoredIndex {
  KEVR_SCD desc{};
  Bytes pagekeys;  // pagearr.num records of desc.keysize bytes, host order
};
struct Layout {
  StoredIndex scd[2];
  int cal_stored = 0;
  int cal_ndays = 0;
  int cal_maxarr = 0;
};

inline const char* const kInitText =
    "maxroots 4\n"
    "maxmods 8\n"
    "maxsets 2\n"
    "maxcals 4\n"
    "maxscnds 4\n"
    "maxkeys 1000\n"
    "addrbufsize 4096\n"
    "logflag 0\n"
    "errprintflag 5\n"
    "errlogflag 0\n"
    "numsettypes 1\n"
    "10 1 2 Daily Stock Set\n"
    "1 1 Header Module\n"
    "2 2 Price Module\n"
    "numsetids 1\n"
    "100 10 Stock ids\n"
    "nummodids 2\n"
    "1 50 Header\n"
    "2 60 Prices\n"
    "nummodtypes 2\n"
    "50 1 0 0 1000 0 0 0 Header Type\n"
    "501 0 0 0 header row\n"
    "60 1 10 2 2000 1 2 3 Price Type\n"
    "503 300 100 2 prices\n"
    "numobjtypes 2\n"
    "501 5 2 0 header\n"
    "503 2 2 0 price series\n"
    "numcaltypes 1\n"
    "1 300 11 12 Daily Calendar\n"
    "numscdtypes 2\n"
    "1 230 41 3 64\n"
    "2 231 42 3 64\n"
    "numcalids 1\n"
    "100 1 Daily\n"
    "numscdids 2\n"
    "1 1 PERMCO\n"
    "2 2 CUSIP\n";

// The keys of the root, and the address-file slot a key holds for a module
// (-6 when the key has no record in it).
inline int key_of(int i) { return 1000 + 7 * i; }
inline int slot_of(int i, int m) { return m == 0 || i % 2 == 0 ? 64 * i + 8 * m : KEVR_EMPTY_SLOT; }

inline bool fail_build(const char* step) {
  std::fprintf(stderr, "small root: %s failed: %s\n", step, err_msg);
  free_root();
  return false;
}

// Builds the root in dir (ending in '/'), which must exist and be empty.
inline bool build(const std::string& dir, Layout* layout) {
  begin();
  KEVR_CONFIG_ROOT* r = make_root(dir, KEVR_ROOT_RW, kMods, kMods);
  write_file(dir + "kevr_indfl.bin", Bytes(4, 0));
  write_file(dir + "kevr_addrs.bin", Bytes());
  if (kevr_index_load(kRoot, 0) != 0) return fail_build("index load");
  if (kevr_addr_open(kRoot, nullptr, 0, 0) != 0) return fail_build("address open");
  for (int i = 0; i < kKeys; ++i)
    for (int m = 0; m < kMods; ++m) {
      if (slot_of(i, m) == KEVR_EMPTY_SLOT) continue;
      const int at = kevr_addr_write(kRoot, m, key_of(i), slot_of(i, m));
      if (at < 0) return fail_build("address write");
      if (kevr_index_insert(kRoot, m, key_of(i), at) < 0) return fail_build("index insert");
    }
  if (kevr_index_save(kRoot) != 0) return fail_build("index save");
  if (kevr_addr_close(kRoot) != 0) return fail_build("address close");

  // Secondary indexes: PERMCO-like int keys and CUSIP-like text keys.
  {
    KEVR_ARRAY* recs = nullptr;
    if (kevr_obj_init_arr(&recs, 230, 0, 10, 8, nullptr) != 0) return fail_build("index records");
    auto* k = static_cast<KEVR_SCD_KEY_INT*>(recs->arr);
    for (int i = 0; i < 7; ++i) k[i] = {50000 + 3 * (6 - i), key_of(i)};
    recs->num = 7;
    const int rc = kevr_second_add(kRoot, kIntIndex, recs);
    kevr_obj_free_arr(&recs, 0);
    if (rc != 0) return fail_build("int index");
    if (kevr_obj_init_arr(&recs, 231, 0, 10, 20, nullptr) != 0) return fail_build("index records");
    auto* c = static_cast<KEVR_SCD_KEY_CUS*>(recs->arr);
    for (int i = 0; i < 8; ++i) {
      std::memset(&c[i], 0, sizeof c[i]);
      std::snprintf(c[i].key, sizeof c[i].key, "C%07d", 9000 - 11 * i);
      c[i].primary = key_of(i + 2);
    }
    recs->num = 8;
    const int rc2 = kevr_second_add(kRoot, kTextIndex, recs);
    kevr_obj_free_arr(&recs, 0);
    if (rc2 != 0) return fail_build("text index");
    auto** tab = static_cast<KEVR_SCD**>(r->scddesc.tab);
    for (int p = 0; p < 2; ++p) {
      StoredIndex& si = layout->scd[p];
      si.desc = *tab[p];
      const auto* keys = static_cast<const unsigned char*>(tab[p]->pagearr.arr);
      si.pagekeys.assign(keys, keys + size_t(tab[p]->pagearr.num) * size_t(tab[p]->keysize));
      si.desc.pagearr.arr = nullptr;
      si.desc.leafarr.arr = nullptr;
      si.desc.buf = KEVR_BUF{};
      si.desc.buf.fd = -1;
      si.desc.cmp = nullptr;
    }
  }

  // Free blocks of both modules.
  if (kevr_free_make(kRoot, 0, 4096, 100) != 0 || kevr_free_make(kRoot, 0, 8192, 48) != 0 ||
      kevr_free_make(kRoot, 1, 100, 12) != 0)
    return fail_build("free blocks");
  if (kevr_free_save(kRoot) != 0) return fail_build("free save");

  // The daily calendar with dates and date ranges.
  {
    if (kevr_cal_create(kRoot, 100) != 0) return fail_build("calendar create");
    KEVR_CAL* cal = nullptr;
    if (kevr_obj_init_cal(&cal, 300, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG, 1) != 0)
      return fail_build("calendar object");
    cal->calid = 100;
    for (int i = 1; i <= kCalDays; ++i) {
      cal->caldt[i] = kevr_cal_lin2dt(36524 + 2 * i);
      cal->daterange[i][0] = cal->caldt[i];
      cal->daterange[i][1] = cal->caldt[i] + 1;
    }
    cal->ndays = kCalDays;
    const int rc = kevr_cal_save(kRoot, 100, cal);
    kevr_obj_free_cal(&cal, 0);
    if (rc != 0) return fail_build("calendar save");
    KEVR_CONFIG_CAL* slot = static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab)[0];
    layout->cal_stored = slot->stored;
    layout->cal_ndays = slot->calobj.ndays;
    layout->cal_maxarr = slot->calobj.maxarr;
  }

  // A module data file: an array, a time series over the calendar, a row.
  {
    const int fd = kevr_file_open((dir + kObjectFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return fail_build("object file");
    KEVR_ARRAY* a = nullptr;
    KEVR_TIMESERIES* t = nullptr;
    KEVR_ROW* row = nullptr;
    bool ok = kevr_obj_init_arr(&a, KEVR_ELEM_INT, 0, 16, 4, nullptr) == 0 &&
              kevr_obj_init_ts(&t, KEVR_ELEM_DOUBLE, 0, 301, KEVR_CAL_ARR_DATE, 8,
                               kevr_cal_load(kRoot, 100, KEVR_CAL_ARR_DATE), nullptr) == 0 &&
              kevr_obj_init_row(&row, KEVR_ELEM_INT, 0, 4, nullptr) == 0;
    if (ok) {
      for (int i = 0; i < 9; ++i) static_cast<int*>(a->arr)[i] = 3 * i - 5;
      a->num = 9;
      for (int p = 3; p <= 12; ++p) static_cast<double*>(t->arr)[p] = p * 1.25;
      t->beg = 3;
      t->end = 12;
      *static_cast<int*>(row->arr) = 424242;
      ok = kevr_util_write_arr(fd, a, KEVR_ROOT_RW) == 0 && kevr_util_write_ts(fd, t, KEVR_ROOT_RW) == 0 &&
           kevr_util_write_row(fd, row, 4, KEVR_ROOT_RW) == 0;
    }
    kevr_obj_free_arr(&a, 0);
    kevr_obj_free_ts(&t, 0);
    kevr_obj_free_row(&row, 0);
    kevr_file_close(fd);
    if (!ok) return fail_build("objects");
  }

  // The reference file: every array present, a few with rows.
  {
    KEVR_CA_REF ref{};
    bool ok = true;
    for (int i = 0; i < KEVR_REF_NUM_ARRAYS && ok; ++i) {
      const KEVR_REF_ARRAY_DESC& d = kevr_ref_arrays[i];
      auto*& arr = *reinterpret_cast<KEVR_ARRAY**>(reinterpret_cast<char*>(&ref) + d.arr_offset);
      const int rows = i % 3 == 0 ? 2 : 0;
      ok = kevr_obj_init_arr(&arr, d.arrtype, 0, rows + 1, d.rowsize, nullptr) == 0;
      if (!ok) break;
      std::memset(arr->arr, 0, size_t(rows + 1) * size_t(d.rowsize));
      for (int k = 0; k < rows; ++k) std::memcpy(static_cast<char*>(arr->arr) + k * d.rowsize, &i, 4);
      arr->num = rows;
      *reinterpret_cast<void**>(reinterpret_cast<char*>(&ref) + d.row_offset) = arr->arr;
    }
    ref.loaded = 1;
    ok = ok && kevr_caref_save((dir + kRefFile).c_str(), &ref, 5) == 0;
    kevr_freeref(&ref);
    if (!ok) return fail_build("reference");
  }

  write_file(dir + kInitFile, Bytes(kInitText, kInitText + std::strlen(kInitText)));
  free_root();
  return true;
}

// ---- Readers ----------------------------------------------------------------------------

// The outcome of one reader over the root: its result, whether the library
// reported anything, and what it read, flattened.
struct Outcome {
  bool ok = false;
  bool reported = false;
  std::vector<int64_t> data;
};

inline Outcome finish(bool ok, std::vector<int64_t> data) {
  Outcome o;
  o.ok = ok;
  o.reported = reports() > 0;
  o.data = std::move(data);
  return o;
}

// Every key of the index with its address and module bits, in index order.
inline Outcome read_index(const std::string& dir, const Layout&) {
  begin();
  KEVR_CONFIG_ROOT* r = make_root(dir, KEVR_ROOT_R, kMods, kMods);
  std::vector<int64_t> d;
  bool ok = kevr_index_load(kRoot, 0) == 0;
  if (ok) {
    int addr = 0;
    // A stored key of -1 comes back as -1 too: only a report marks a failure.
    long seen = reports();
    for (int k = kevr_index_find(kRoot, KEVR_ANY_MODULE, KEVR_KEY_FIRST, &addr); k != KEVR_NO_MORE;
         seen = reports(), k = kevr_index_find(kRoot, KEVR_ANY_MODULE, KEVR_KEY_NEXT, &addr)) {
      if ((k == -1 && reports() > seen) || d.size() > 4 * size_t(r->keydesc.tabcount) + 4) {
        ok = false;
        break;
      }
      d.push_back(kevr_index_curr(kRoot));
      d.push_back(addr);
      d.push_back(kevr_index_mod(kRoot, 0, int(d.size() / 3)));
    }
  }
  free_root();
  return finish(ok, d);
}

// Every module slot of every key, read through the address file.
inline Outcome read_addr(const std::string& dir, const Layout&) {
  begin();
  make_root(dir, KEVR_ROOT_R, kMods, kMods);
  std::vector<int64_t> d;
  bool ok = kevr_index_load(kRoot, 0) == 0 && kevr_addr_open(kRoot, nullptr, 0, 0) == 0;
  for (int i = 0; ok && i < kKeys; ++i) {
    int addr = -1;
    const int k = kevr_index_find(kRoot, KEVR_ANY_MODULE, key_of(i), &addr);
    if (k != key_of(i)) {
      ok = false;
      break;
    }
    for (int m = 0; m < kMods; ++m) {
      const int before = int(reports());
      const int v = kevr_addr_read(kRoot, m, key_of(i), addr);
      if (v == -1 && reports() > before) {
        ok = false;
        break;
      }
      d.push_back(v);
    }
  }
  free_root();
  return finish(ok, d);
}

// Both secondary indexes walked from first to last, and looked up by key.
inline Outcome read_second(const std::string& dir, const Layout& layout) {
  begin();
  KEVR_CONFIG_ROOT* r = make_root(dir, KEVR_ROOT_R, 0, 0);
  auto** tab = static_cast<KEVR_SCD**>(r->scddesc.tab);
  std::vector<int64_t> d;
  bool ok = true;
  for (int p = 0; p < 2; ++p) {
    auto* s = static_cast<KEVR_SCD*>(std::calloc(1, sizeof(KEVR_SCD)));
    *s = layout.scd[p].desc;
    if (!layout.scd[p].pagekeys.empty()) {
      s->pagearr.arr = std::malloc(layout.scd[p].pagekeys.size());
      std::memcpy(s->pagearr.arr, layout.scd[p].pagekeys.data(), layout.scd[p].pagekeys.size());
    }
    tab[p] = s;
    r->scddesc.tabcount = p + 1;
  }
  for (int p = 0; p < 2 && ok; ++p) {
    KEVR_SCD* s = tab[p];
    if (kevr_second_open(kRoot, p) != 0 || s->status != KEVR_SCD_BUILT) {
      ok = false;
      break;
    }
    unsigned char rec[64];
    int steps = 0;
    // A stored primary key of -1 comes back as -1 too: only a report marks a failure.
    long seen = reports();
    for (int k = kevr_second_find(kRoot, s->id, nullptr, rec, KEVR_KEY_FIRST); k != KEVR_NO_MORE;
         seen = reports(), k = kevr_second_find(kRoot, s->id, nullptr, rec, KEVR_KEY_NEXT)) {
      if ((k == -1 && reports() > seen) || ++steps > s->nkeys + 1) {
        ok = false;
        break;
      }
      for (int b = 0; b < s->keysize; ++b) d.push_back(rec[b]);
    }
    // Exact lookups of the records as the builder made them.
    for (int i = 0; ok && i < 8; ++i) {
      unsigned char key[32] = {};
      if (s->keyobjtype == 230) {
        const KEVR_SCD_KEY_INT k{50000 + 3 * (6 - (i % 7)), key_of(i % 7)};
        std::memcpy(key, &k, sizeof k);
      } else {
        std::snprintf(reinterpret_cast<char*>(key), 16, "C%07d", 9000 - 11 * i);
      }
      seen = reports();
      const int k = kevr_second_find(kRoot, s->id, key, rec, KEVR_SEARCH_EXACT);
      if (k == -1 && reports() > seen) ok = false;
      d.push_back(k);
    }
  }
  free_root();
  return finish(ok, d);
}

// The free blocks of both modules.
inline Outcome read_free(const std::string& dir, const Layout&) {
  begin();
  KEVR_CONFIG_ROOT* r = make_root(dir, KEVR_ROOT_R, kMods, kMods);
  std::vector<int64_t> d;
  const bool ok = kevr_free_load(kRoot) == 0;
  if (ok) {
    auto** mods = static_cast<KEVR_MODULE**>(r->moddesc.tab);
    for (int m = 0; m < kMods; ++m) {
      d.push_back(mods[m]->freecount);
      int n = 0;
      for (KEVR_FREE_ELEM* e = mods[m]->freelist; e != nullptr && n <= mods[m]->freecount; e = e->next, ++n) {
        d.push_back(e->offset);
        d.push_back(e->length);
      }
    }
  }
  free_root();
  return finish(ok, d);
}

// The calendar with every array it stores, then searched for each date.
inline Outcome read_cal(const std::string& dir, const Layout& layout) {
  begin();
  KEVR_CONFIG_ROOT* r = make_root(dir, KEVR_ROOT_R, 0, 0);
  auto* slot = static_cast<KEVR_CONFIG_CAL*>(std::calloc(1, sizeof(KEVR_CONFIG_CAL)));
  slot->state = 1;
  slot->calid = 100;
  slot->typeid_ = 1;
  slot->stored = layout.cal_stored;
  slot->status = 1;
  slot->calobj.objtype = KEVR_OBJ_CAL;
  slot->calobj.calid = 100;
  slot->calobj.ndays = layout.cal_ndays;
  slot->calobj.maxarr = layout.cal_maxarr;
  static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab)[0] = slot;
  r->caldesc.tabcount = 1;
  std::vector<int64_t> d;
  KEVR_CAL* cal = kevr_cal_load(kRoot, 100, layout.cal_stored);
  bool ok = cal != nullptr;
  if (ok) {
    d.push_back(cal->ndays);
    d.push_back(cal->caltype);
    for (int i = 1; i <= cal->ndays; ++i) {
      if (cal->caldt) d.push_back(cal->caldt[i]);
      if (cal->daterange) {
        d.push_back(cal->daterange[i][0]);
        d.push_back(cal->daterange[i][1]);
      }
    }
    for (int i = 1; cal->caldt && i <= cal->ndays; ++i)
      d.push_back(kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &cal->caldt[i], KEVR_SEARCH_EXACT, 0));
  }
  free_root();
  return finish(ok, d);
}

// The array, the time series and the row of the module data file, read one
// after another from one descriptor, then again through a window.
inline Outcome read_objects(const std::string& dir, const Layout& layout) {
  begin();
  KEVR_CONFIG_ROOT* r = make_root(dir, KEVR_ROOT_R, 0, 0);
  auto* slot = static_cast<KEVR_CONFIG_CAL*>(std::calloc(1, sizeof(KEVR_CONFIG_CAL)));
  slot->state = 1;
  slot->calid = 100;
  slot->typeid_ = 1;
  slot->stored = layout.cal_stored;
  slot->status = 1;
  slot->calobj.objtype = KEVR_OBJ_CAL;
  slot->calobj.calid = 100;
  slot->calobj.ndays = layout.cal_ndays;
  slot->calobj.maxarr = layout.cal_maxarr;
  static_cast<KEVR_CONFIG_CAL**>(r->caldesc.tab)[0] = slot;
  r->caldesc.tabcount = 1;

  std::vector<int64_t> d;
  bool ok = true;
  const int fd = kevr_file_open((dir + kObjectFile).c_str(), O_RDONLY);
  if (fd < 0) ok = false;
  auto put_bytes = [&d](const void* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i) d.push_back(static_cast<const unsigned char*>(p)[i]);
  };
  for (int pass = 0; pass < 2 && ok; ++pass) {
    KEVR_BUF buf{};
    if (pass == 1) {
      struct stat st;
      if (fstat(fd, &st) != 0) return finish(false, d);
      buf.kind = 4;
      buf.fd = fd;
      buf.fileend = int(st.st_size);
      buf.size = 64;
      if (kevr_buf_init(&buf) != 0) {
        ok = false;
        break;
      }
    }
    KEVR_ARRAY a{};
    KEVR_TIMESERIES t{};
    KEVR_ROW row{};
    int off = 0;
    auto step = [&](int rc) {
      if (rc < 0) ok = false;
      else off += rc;
    };
    if (pass == 0) {
      ok = kevr_util_read_arr(fd, &a) == 0 && kevr_util_read_ts(fd, &t, kRoot) == 0 &&
           kevr_util_read_row(fd, &row, 4, 4) == 0;
    } else {
      step(kevr_util_buf_read_arr(&buf, off, &a));
      if (ok) step(kevr_util_buf_read_ts(&buf, off, &t, kRoot));
      if (ok) step(kevr_util_buf_read_row(&buf, off, &row, 4, 4));
      kevr_buf_close(&buf);
    }
    if (ok) {
      d.insert(d.end(), {a.arrtype, a.size, a.maxarr, a.num, t.arrtype, t.size, t.maxarr, t.beg, t.end,
                         row.arrtype, row.size});
      if (a.arr && a.num > 0 && int64_t(a.num) * a.size <= 1 << 20) put_bytes(a.arr, int64_t(a.num) * a.size);
      if (t.arr && t.end >= t.beg && t.beg >= 0 && int64_t(t.end - t.beg + 1) * t.size <= 1 << 20)
        put_bytes(static_cast<char*>(t.arr) + int64_t(t.beg) * t.size, int64_t(t.end - t.beg + 1) * t.size);
      if (row.arr) put_bytes(row.arr, row.size);
    }
    std::free(a.arr);
    std::free(t.arr);
    std::free(row.arr);
    if (pass == 0 && fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0) ok = false;
  }
  if (fd >= 0) kevr_file_close(fd);
  free_root();
  return finish(ok, d);
}

// The reference file: each array's counts and bytes, and its alternate indexes.
inline Outcome read_ref(const std::string& dir, const Layout&) {
  begin();
  KEVR_CA_REF ref{};
  std::vector<int64_t> d;
  bool ok = kevr_caref_load((dir + kRefFile).c_str(), &ref) == 0;
  if (ok) {
    for (int i = 0; i < KEVR_REF_NUM_ARRAYS; ++i) {
      const KEVR_REF_ARRAY_DESC& desc = kevr_ref_arrays[i];
      const auto* arr = *reinterpret_cast<KEVR_ARRAY* const*>(reinterpret_cast<const char*>(&ref) + desc.arr_offset);
      if (arr == nullptr) {
        d.push_back(-1);
        continue;
      }
      d.insert(d.end(), {arr->arrtype, arr->size, arr->num});
      const auto* rows = static_cast<const unsigned char*>(arr->arr);
      // Runtime pointers in the rows are not part of the data.
      const int width = i == 35 ? 80 : arr->size;
      for (int k = 0; rows != nullptr && k < arr->num && k < 4; ++k)
        for (int b = 0; b < width && b < arr->size; ++b) d.push_back(rows[size_t(k) * size_t(arr->size) + size_t(b)]);
    }
    ok = kevr_caref_load_altindex(&ref) == 0;
  }
  kevr_freeref(&ref);
  return finish(ok, d);
}

// The init file: its limits and table sizes, linked.
inline Outcome read_init(const std::string& dir, const Layout&) {
  begin();
  // The reader points the table globals at the tables it reads; the root
  // readers keep using the harness's own.
  const auto saved = std::make_tuple(settp_in, modtp_in, objtp_in, caltp_in, scdtp_in, setid_in, modid_in,
                                     calid_in, scdid_in);
  KEVR_INIT_CONFIG cfg{};
  std::vector<int64_t> d;
  const bool ok = kevr_init_config_from_file(&cfg, (dir + kInitFile).c_str()) == 0;
  root_init_flag = 1;  // the reader clears it on failure
  if (ok) {
    kevr_link_config(&cfg);
    d.insert(d.end(), {cfg.maxroots, cfg.maxmods, cfg.maxkeys, cfg.numsettypes, cfg.nummodtypes,
                       cfg.numobjtypes, cfg.numcaltypes, cfg.numscdtypes, cfg.numcalids, cfg.numscdids});
    for (int i = 0; i < cfg.nummodtypes; ++i)
      for (int o = 0; o < cfg.modtypes[i].numobjs; ++o) d.push_back(cfg.modtypes[i].objs[o].objtypeidx);
  }
  kevr_freeconfig(&cfg);
  std::tie(settp_in, modtp_in, objtp_in, caltp_in, scdtp_in, setid_in, modid_in, calid_in, scdid_in) = saved;
  return finish(ok, d);
}

// ---- Seeds of the fuzz targets ------------------------------------------------------------

inline void seed(const std::string& corpus, const char* target, const char* name, const Bytes& b) {
  std::error_code ec;
  std::filesystem::create_directories(corpus + "/" + target, ec);
  write_file(corpus + "/" + target + "/" + name, b);
}

// Writes the seed inputs of every fuzz target under corpus/<target>/.
// libdir holds the library's message file (ends in '/').
inline int write_seeds(const std::string& corpus, const std::string& libdir) {
  setup_library(libdir.c_str());
  char tmpl[] = "/tmp/kevr_seeds_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::string dir = std::string(tmpl) + "/";
  Layout layout;
  if (!build(dir, &layout)) return 1;
  const Bytes index = read_file(dir + "kevr_indfl.bin");
  const Bytes addrs = read_file(dir + "kevr_addrs.bin");
  seed(corpus, "fuzz_index", "small_root", index);
  seed(corpus, "fuzz_index", "empty_list", Bytes(4, 0));
  {
    // Slot count, index length, index, address file.
    Bytes b{uint8_t(kMods)};
    Bytes len(4, 0);
    const uint32_t n = uint32_t(index.size());
    std::memcpy(len.data(), &n, 4);
    b.insert(b.end(), len.begin(), len.end());
    b.insert(b.end(), index.begin(), index.end());
    b.insert(b.end(), addrs.begin(), addrs.end());
    seed(corpus, "fuzz_addr", "small_root", b);
  }
  for (int p = 0; p < 2; ++p) {
    // Row of the target's table, flags, per page, count, window; page keys (file order); data file.
    const KEVR_SCD& s = layout.scd[p].desc;
    Bytes b{uint8_t(p), 0, uint8_t(s.perpage - 1)};
    Bytes n(4, 0);
    std::memcpy(n.data(), &s.nkeys, 4);
    b.insert(b.end(), n.begin(), n.end());
    b.push_back(0);
    Bytes keys = layout.scd[p].pagekeys;
    kevr_rev_file_order(keys.data(), s.keyobjtype, s.pagearr.num, s.keysize, KEVR_ROOT_R);
    b.insert(b.end(), keys.begin(), keys.end());
    const Bytes file = read_file(dir + "kevr_scd_" + std::to_string(s.id) + ".bin");
    b.insert(b.end(), file.begin(), file.end());
    seed(corpus, "fuzz_second", p == 0 ? "int_keys" : "text_keys", b);
  }
  seed(corpus, "fuzz_free", "small_root", read_file(dir + "kevr_freel.bin"));
  {
    // Period count, stored bits, wanted bits, calendar choice, file.
    Bytes b(4, 0);
    std::memcpy(b.data(), &layout.cal_ndays, 4);
    b.push_back(uint8_t(layout.cal_stored));
    b.push_back(uint8_t(layout.cal_stored));
    b.push_back(0);
    const Bytes file = read_file(dir + "kevr_cal_0.bin");
    b.insert(b.end(), file.begin(), file.end());
    seed(corpus, "fuzz_calfile", "daily", b);
  }
  {
    const Bytes objs = read_file(dir + kObjectFile);
    const int arr_bytes = KEVR_STORED_ARR_HDR + 9 * 4;
    for (int pick = 0; pick < 12; ++pick) {
      Bytes b{uint8_t(pick), 4, 0};
      if (pick == 4 || pick == 5) {
        b.insert(b.end(), objs.end() - (KEVR_STORED_ROW_HDR + 4), objs.end());
      } else if ((pick >= 6 && pick <= 9) || pick == 11) {
        b[1] = 8;
        b.insert(b.end(), objs.begin() + arr_bytes, objs.end() - (KEVR_STORED_ROW_HDR + 4));
      } else {
        b.insert(b.end(), objs.begin(), objs.end());
      }
      seed(corpus, "fuzz_stored", ("reader_" + std::to_string(pick)).c_str(), b);
    }
  }
  {
    // Calendar text files as the export writes them: flags byte (count from
    // the lines), then the file.
    KEVR_CAL* cal = nullptr;
    const int all = KEVR_CAL_ARR_LIST | KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG | KEVR_CAL_ARR_TIME | KEVR_CAL_ARR_TMRNG;
    if (kevr_obj_init_cal(&cal, 12, all, 1) == 0) {
      cal->calid = 100;
      for (int i = 1; i <= 10; ++i) {
        cal->callist[i] = i;
        cal->caldt[i] = kevr_cal_lin2dt(36524 + 3 * i);
        cal->daterange[i][0] = cal->caldt[i] - 1;
        cal->daterange[i][1] = cal->caldt[i];
        cal->time[i][0] = cal->caldt[i];
        cal->time[i][1] = 93000000 + i;
        cal->timerange[i][0] = cal->caldt[i];
        cal->timerange[i][1] = 93000000;
        cal->timerange[i][2] = cal->caldt[i];
        cal->timerange[i][3] = 160000000;
      }
      cal->ndays = 10;
      for (int flags : {KEVR_CAL_ARR_DATE, KEVR_CAL_ARR_DATE | KEVR_CAL_ARR_DTRNG, all}) {
        const std::string p = dir + "cal.txt";
        if (kevr_cal_export(p.c_str(), cal, flags) != 0) continue;
        Bytes b{uint8_t(0x80 | flags)};
        const Bytes text = read_file(p);
        b.insert(b.end(), text.begin(), text.end());
        seed(corpus, "fuzz_calimport", ("export_" + std::to_string(flags)).c_str(), b);
      }
      kevr_obj_free_cal(&cal, 0);
    }
  }
  seed(corpus, "fuzz_reffile", "small_root", read_file(dir + kRefFile));
  seed(corpus, "fuzz_initfile", "small_root", read_file(dir + kInitFile));
  {
    Bytes b{'e', 'm', 's', 'n', '\n'};
    const Bytes msgs = read_file(libdir + "kevr_error_msg.dat");
    b.insert(b.end(), msgs.begin(), msgs.end());
    seed(corpus, "fuzz_msgfile", "library_messages", b);
    const char small[] = "em\n1|ONE|One %s %d\n50|KEVR_CALL_FAILED|Call failed in %s\n110|X|%d %s %f %c %p\n";
    seed(corpus, "fuzz_msgfile", "small", Bytes(small, small + sizeof small - 1));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

}  // namespace smallroot
