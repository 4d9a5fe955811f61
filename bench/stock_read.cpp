// Reading a stock set through the library against reading its module files
// with plain read(2), in paired rounds, on two roots built from the same
// 1,000-security, 5,000-day description: a fresh one, every module's records
// contiguous and in key order, and one that a write session has fragmented
// (a third of the securities updated with longer or shorter series, so their
// records moved to the end of their files or into space other moves freed).
//
// The candidate reads every security with all fifteen modules; what it read
// is checked, every value of every object, against a decode of the raw bytes
// of the root files made once beforehand (the key index, the address records
// and the module records walked without the library's read path). Its items
// are the bytes of the records it read; the baseline's are the bytes of the
// module files, read from start to end in 1 MiB pieces into a page-aligned
// buffer (raw_read.h). A third pair reads the
// fresh root through the subset drivers with the default parameters, which
// let every security pass: beside the first pair, what the drivers cost a
// read without subsetting.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "kevr.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_msg.h"
#include "storage/kevr_storage.h"
#include "kevr_dbbuild.h"
#include "paired_rounds.h"
#include "raw_read.h"

namespace {

constexpr int kSecurities = 1000;
constexpr int kDays = 5000;
constexpr int kRounds = 21;

std::string g_dir;  // library directory; the roots are subdirectories

// ---- Checksums -------------------------------------------------------------------

inline uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// An order-dependent hash of n bytes, four independent lanes of 8 bytes.
uint64_t hash_bytes(const unsigned char* p, size_t n) {
  uint64_t h[4] = {1, 2, 3, 4};
  auto step = [&](const unsigned char* q) {
    for (int j = 0; j < 4; ++j) {
      uint64_t w;
      std::memcpy(&w, q + 8 * j, 8);
      h[j] = (h[j] ^ w) * 0x9e3779b97f4a7c15ULL;
      h[j] = (h[j] << 29) | (h[j] >> 35);
    }
  };
  size_t i = 0;
  for (; i + 32 <= n; i += 32) step(p + i);
  unsigned char tail[32] = {};
  std::memcpy(tail, p + i, n - i);
  step(tail);
  return mix(h[0] ^ mix(h[1] ^ mix(h[2] ^ mix(h[3] ^ n))));
}

// One object part of one security's module: the key, the module bit, the
// object's place in the module, its extent (beg and end, or the element
// count) and the host-order bytes of its elements. Parts are summed, so the
// decode may visit them in another order than the library does.
uint64_t part_digest(int key, int bit, int index, int64_t a, int64_t b, const void* data, size_t n) {
  const uint64_t where = mix(uint64_t(uint32_t(key)) << 32 | uint32_t(bit)) ^ mix(uint64_t(index) << 40 ^
                                                                                  uint64_t(a) << 20 ^ uint64_t(b));
  return mix(where ^ hash_bytes(static_cast<const unsigned char*>(data), n));
}

// ---- The fifteen modules of the set ---------------------------------------------------

struct ModuleInfo {
  int bit = 0, modnum = 0;
  std::string path;
  KEVR_OBJ_ELEM* KEVR_STK_STRUCT::*list = nullptr;
};

KEVR_OBJ_ELEM* KEVR_STK_STRUCT::*list_of(int bit) {
  switch (bit) {
    case STK_HEAD: return &KEVR_STK_STRUCT::headers;
    case STK_EVENTS: return &KEVR_STK_STRUCT::events;
    case STK_LOWS: return &KEVR_STK_STRUCT::bidlos;
    case STK_HIGHS: return &KEVR_STK_STRUCT::askhis;
    case STK_PRICES: return &KEVR_STK_STRUCT::prices;
    case STK_RETURNS: return &KEVR_STK_STRUCT::returns;
    case STK_VOLUMES: return &KEVR_STK_STRUCT::volumes;
    case STK_PORTS: return &KEVR_STK_STRUCT::ports;
    case STK_BIDS: return &KEVR_STK_STRUCT::bids;
    case STK_ASKS: return &KEVR_STK_STRUCT::asks;
    case STK_RETXS: return &KEVR_STK_STRUCT::retxs;
    case STK_SPREADS: return &KEVR_STK_STRUCT::spreads;
    case STK_TRADES: return &KEVR_STK_STRUCT::numtrds;
    case STK_ALTPRCS: return &KEVR_STK_STRUCT::altprcs;
    case STK_GROUPS: return &KEVR_STK_STRUCT::groups;
    default: return nullptr;
  }
}

// The set's members in the order kevr_stk_read reads them.
bool set_modules(int k, int setid, int* setpos, std::vector<ModuleInfo>* out) {
  const int pos = kevr_set_search(k, setid);
  if (pos < 0) return false;
  *setpos = pos;
  const KEVR_CONFIG_ROOT* r = kevr_root_get(k, 9999, KEVR_ROOT_QUIET, "bench_stock_read");
  if (r == nullptr) return false;
  const auto* set = static_cast<KEVR_SET**>(r->setdesc.tab)[pos];
  const auto** mems = static_cast<const KEVR_SETMOD**>(set->moddesc.tab);
  const auto** mods = static_cast<const KEVR_MODULE**>(r->moddesc.tab);
  for (int m = 0; m < set->moddesc.tabcount; ++m) {
    if (mems[m] == nullptr) continue;
    ModuleInfo mi;
    mi.bit = mems[m]->modbit;
    mi.modnum = mems[m]->modnum;
    mi.path = std::string(r->rootdir) + mods[mi.modnum]->filename;
    mi.list = list_of(mi.bit);
    if (mi.list == nullptr) return false;
    out->push_back(mi);
  }
  return !out->empty();
}

// The digest of what the structure holds after a read of every module.
uint64_t struct_digest(const KEVR_STK_STRUCT& stk, const std::vector<ModuleInfo>& mods) {
  uint64_t sum = 0;
  for (const ModuleInfo& mi : mods) {
    int index = 0;
    for (const KEVR_OBJ_ELEM* e = stk.*mi.list; e != nullptr; e = e->next, ++index) {
      if (e->kind == KEVR_OBJ_TS) {
        const auto* ts = static_cast<const KEVR_TIMESERIES*>(e->obj);
        const bool empty = ts->beg == 0 && ts->end == 0;
        const size_t n = empty ? 0 : size_t(ts->end - ts->beg + 1) * size_t(ts->size);
        const auto* at = static_cast<const unsigned char*>(ts->arr) + (empty ? 0 : size_t(ts->beg) * ts->size);
        sum += part_digest(stk.permno, mi.bit, index, ts->beg, ts->end, at, n);
      } else if (e->kind == KEVR_OBJ_ARR) {
        const auto* a = static_cast<const KEVR_ARRAY*>(e->obj);
        sum += part_digest(stk.permno, mi.bit, index, a->num, -1, a->arr, size_t(a->num) * size_t(a->size));
      } else {
        const auto* row = static_cast<const KEVR_ROW*>(e->obj);
        sum += part_digest(stk.permno, mi.bit, index, -2, -2, row->arr, size_t(row->size));
      }
    }
  }
  return sum;
}

// ---- The decode of the raw bytes --------------------------------------------------------

std::vector<unsigned char> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

struct Decoded {
  bool ok = false;
  std::string error;
  uint64_t sum = 0;
  int keys = 0;
  int64_t record_bytes = 0, file_bytes = 0;
  std::vector<int> keylist;
  std::vector<std::vector<int>> offsets;  // per module, per key: record offset or -1
  std::vector<int64_t> file_sizes;        // per module
};

// Adds the digests of one key's record in one module, decoded from the
// module file's bytes; `off` -1 when the key holds no record there (the read
// then empties the objects). False when the record is not well formed.
bool decode_record(const std::vector<unsigned char>& file, int64_t off, int key, const ModuleInfo& mi,
                   const KEVR_STK_STRUCT& stk, std::vector<unsigned char>& host, uint64_t* sum) {
  const bool has = off >= 0;
  int64_t pos = has ? off + 12 : 0;
  // The next part of `bytes` bytes, `count` elements of `type`, in host order.
  auto take = [&](int64_t bytes, int type, int64_t count, int size) -> const unsigned char* {
    if (bytes < 0 || pos + bytes > int64_t(file.size())) return nullptr;
    host.assign(file.begin() + pos, file.begin() + pos + bytes);
    host.resize(size_t(bytes) + 1);  // never empty, so data() is a pointer
    pos += bytes;
    if (count > 0 && kevr_rev_file_order(host.data(), type, int(count), size, KEVR_ROOT_R) < 0) return nullptr;
    return host.data();
  };
  int index = 0;
  for (const KEVR_OBJ_ELEM* e = stk.*mi.list; e != nullptr; e = e->next, ++index) {
    const unsigned char* p = nullptr;
    if (e->kind == KEVR_OBJ_TS) {
      const auto* ts = static_cast<const KEVR_TIMESERIES*>(e->obj);
      int beg = 0, end = 0;
      if (has) {
        if ((p = take(8, 2, 2, 4)) == nullptr) return false;
        std::memcpy(&beg, p, 4);
        std::memcpy(&end, p + 4, 4);
      }
      const int64_t count = beg == 0 && end == 0 ? 0 : int64_t(end) - beg + 1;
      if ((p = take(count * ts->size, ts->arrtype, count, ts->size)) == nullptr) return false;
      *sum += part_digest(key, mi.bit, index, beg, end, p, size_t(count * ts->size));
    } else if (e->kind == KEVR_OBJ_ARR) {
      const auto* a = static_cast<const KEVR_ARRAY*>(e->obj);
      int num = 0;
      if (has) {
        if ((p = take(4, 2, 1, 4)) == nullptr) return false;
        std::memcpy(&num, p, 4);
      }
      if ((p = take(int64_t(num) * a->size, a->arrtype, num, a->size)) == nullptr) return false;
      *sum += part_digest(key, mi.bit, index, num, -1, p, size_t(num) * size_t(a->size));
    } else {
      const auto* row = static_cast<const KEVR_ROW*>(e->obj);
      if (!has || take(4, 2, 1, 4) == nullptr || (p = take(row->size, row->arrtype, 1, row->size)) == nullptr)
        return false;
      *sum += part_digest(key, mi.bit, index, -2, -2, p, size_t(row->size));
    }
  }
  return true;
}

// Walks kevr_indfl.bin and kevr_addrs.bin to every module record of every key
// of the set and sums the digests of their parts.
Decoded decode_root(int k, int setpos, const std::vector<ModuleInfo>& mods, const KEVR_STK_STRUCT& stk) {
  Decoded d;
  const KEVR_CONFIG_ROOT* r = kevr_root_get(k, 9999, KEVR_ROOT_QUIET, "bench_stock_read");
  if (r == nullptr) {
    d.error = "the root is not open";
    return d;
  }
  const std::string root = r->rootdir;
  const size_t reclen = size_t(r->addrslots + 1) * 4;
  const auto index = slurp(root + "kevr_indfl.bin");
  const auto addrs = slurp(root + "kevr_addrs.bin");
  const int n = index.size() >= 4 ? kevr_be::load_i32(index.data()) : -1;
  if (n < 0 || index.size() != 4 + size_t(n) * 16) {
    d.error = "the key index has the wrong length";
    return d;
  }
  struct Entry {
    int key, addr;
    uint64_t bits;
  };
  std::vector<Entry> keys;
  for (int i = 0; i < n; ++i) {
    const unsigned char* e = index.data() + 4 + size_t(i) * 16;
    const uint64_t bits = uint64_t(kevr_be::load_u32(e + 12)) << 32 | kevr_be::load_u32(e + 8);
    if ((bits >> (56 + setpos) & 1) == 0) continue;
    keys.push_back({kevr_be::load_i32(e), kevr_be::load_i32(e + 4), bits});
    d.keylist.push_back(keys.back().key);
  }
  d.keys = int(keys.size());
  std::vector<unsigned char> host;
  for (const ModuleInfo& mi : mods) {
    const auto file = slurp(mi.path);
    d.file_bytes += int64_t(file.size());
    d.file_sizes.push_back(int64_t(file.size()));
    d.offsets.emplace_back(keys.size(), -1);
    for (size_t ki = 0; ki < keys.size(); ++ki) {
      const Entry& key = keys[ki];
      int64_t off = -1;
      if ((key.bits >> mi.modnum & 1) != 0) {
        if (key.addr < 0 || size_t(key.addr) + reclen > addrs.size() ||
            kevr_be::load_i32(addrs.data() + key.addr) != key.key) {
          d.error = "bad address record of key " + std::to_string(key.key);
          return d;
        }
        off = kevr_be::load_i32(addrs.data() + key.addr + 4 * (1 + mi.modnum));
        if (off < 0 || size_t(off) + 12 > file.size() || kevr_be::load_i32(file.data() + off) != key.key) {
          d.error = "bad record offset of key " + std::to_string(key.key) + " in " + mi.path;
          return d;
        }
        d.offsets.back()[ki] = int(off);
        d.record_bytes += kevr_be::load_i32(file.data() + off + 4);
      }
      if (!decode_record(file, off, key.key, mi, stk, host, &d.sum)) {
        d.error = "a bad record of key " + std::to_string(key.key) + " in " + mi.path;
        return d;
      }
    }
  }
  d.ok = true;
  return d;
}

// ---- The roots ---------------------------------------------------------------------------

// Updates every third security of the set in one write session. Two of every
// three updated get series 40 days longer at their start, so their records
// outgrow their space and move (to the end of the file, or into the space an
// earlier move freed); the third gets series half as long, which frees the
// tail of its space. *updated receives the number of securities updated.
bool fragment(const std::string& root, int* updated, std::string* err) {
  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(root.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_ALL_MODULES, "RW", 0);
  if (k < 0) {
    *err = "the set does not open for writing";
    return false;
  }
  std::vector<int> permnos;
  int key = 0;
  for (int rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_FIRST, &stk, STK_HEAD); rc == 0;
       rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &stk, STK_HEAD))
    permnos.push_back(key);
  bool ok = true;
  *updated = 0;
  for (size_t i = 0; i < permnos.size() && ok; i += 3) {
    key = permnos[i];
    if (kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, 0, &stk, STK_ALL_MODULES) != 0) {
      *err = "security " + std::to_string(key) + " does not read";
      ok = false;
      break;
    }
    const bool grow = i / 3 % 3 != 2;
    for (int bit = 1; bit <= STK_GROUPS; bit <<= 1) {
      for (KEVR_OBJ_ELEM* e = stk.*list_of(bit); e != nullptr; e = e->next) {
        if (e->kind != KEVR_OBJ_TS) continue;
        auto* ts = static_cast<KEVR_TIMESERIES*>(e->obj);
        if (ts->beg <= 0 || ts->end < ts->beg) continue;
        auto* arr = static_cast<unsigned char*>(ts->arr);
        if (grow && ts->beg > 40) {
          for (int p = ts->beg - 40; p < ts->beg; ++p)
            std::memcpy(arr + size_t(p) * ts->size, arr + size_t(ts->beg) * ts->size, size_t(ts->size));
          ts->beg -= 40;
        } else {
          ts->end = ts->beg + (ts->end - ts->beg) / 2;
        }
      }
    }
    if (kevr_stk_update(k, KEVR_STK_SETID_DAILY, key, &stk, STK_ALL_MODULES) != 0) {
      *err = "security " + std::to_string(key) + " was not updated: " + err_msg;
      ok = false;
    }
    ++*updated;
  }
  if (kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk) != 0 && ok) {
    *err = "the set did not close";
    ok = false;
  }
  return ok;
}

struct Root {
  std::string name, dir;
  int k = -1;
  KEVR_STK_STRUCT stk{};
  std::vector<ModuleInfo> mods;
  Decoded expect;
};

Root g_roots[2];

bool open_root(Root* r, std::string* err) {
  r->k = kevr_stk_open(r->dir.c_str(), KEVR_STK_SETID_DAILY, &r->stk, STK_ALL_MODULES, "R", 0);
  int setpos = -1;
  if (r->k < 0 || !set_modules(r->k, KEVR_STK_SETID_DAILY, &setpos, &r->mods)) {
    *err = r->name + ": the set does not open";
    return false;
  }
  r->expect = decode_root(r->k, setpos, r->mods, r->stk);
  if (!r->expect.ok) *err = r->name + ": " + r->expect.error;
  return r->expect.ok;
}

bool build_roots(std::string* err) {
  kevr_dbb::InitOptions opt;
  opt.daily_periods = kDays + 100;
  g_dir = kevr_bench::make_library_dir("kevr_bench_stock_", opt, kevr_bench::env_msgfile(), "fresh/", err);
  if (g_dir.empty()) return false;
  const kevr_dbb::Description d = kevr_dbb::generate_streamed(kSecurities, kDays, 1);
  g_roots[0].name = "fresh";
  g_roots[1].name = "fragmented";
  for (Root& r : g_roots) {
    r.dir = g_dir + r.name + "/";
    std::filesystem::create_directory(r.dir);
    if (kevr_dbb::build(r.dir, d, KEVR_STK_SETID_DAILY, err) != 0) return false;
  }
  int updated = 0;
  if (!fragment(g_roots[1].dir, &updated, err)) return false;
  for (Root& r : g_roots)
    if (!open_root(&r, err)) return false;

  const Decoded &a = g_roots[0].expect, &b = g_roots[1].expect;
  std::printf("fresh root: %d securities x %d days, %zu module files of %.1f MB, records %.1f MB\n", a.keys, kDays,
              g_roots[0].mods.size(), double(a.file_bytes) / 1e6, double(a.record_bytes) / 1e6);
  int moved = 0, reused = 0, records = 0;
  for (size_t m = 0; m < a.offsets.size() && m < b.offsets.size(); ++m) {
    for (size_t i = 0; i < a.offsets[m].size() && i < b.offsets[m].size(); ++i) {
      if (b.offsets[m][i] < 0) continue;
      ++records;
      if (b.offsets[m][i] == a.offsets[m][i]) continue;
      ++moved;
      if (b.offsets[m][i] < a.file_sizes[m]) ++reused;
    }
  }
  std::printf("fragmented root: %d securities updated in one write session; of %d records %d moved, %d of them "
              "into freed space; module files %.1f MB, records %.1f MB\n",
              updated, records, moved, reused, double(b.file_bytes) / 1e6, double(b.record_bytes) / 1e6);
  return true;
}

// ---- The benchmark --------------------------------------------------------------------------

// Reads every security with every module, through kevr_stk_read or, with
// params, through kevr_stk_read_subset; sums the digests of the modules `mods`
// of each security (untimed) into *sum and returns the number read.
int read_all(Root& r, const std::vector<ModuleInfo>& mods, KEVR_STK_SUBSET_PARAMS* params,
             kevr_bench::Stopwatch& w, uint64_t* sum) {
  *sum = 0;
  int n = 0, key = 0;
  auto read = [&](int flag) {
    return params != nullptr
               ? kevr_stk_read_subset(r.k, KEVR_STK_SETID_DAILY, &key, flag, &r.stk, STK_ALL_MODULES, params)
               : kevr_stk_read(r.k, KEVR_STK_SETID_DAILY, &key, flag, &r.stk, STK_ALL_MODULES);
  };
  for (int rc = read(KEVR_KEY_FIRST); rc == 0; rc = read(KEVR_KEY_NEXT)) {
    w.stop();
    *sum += struct_digest(r.stk, mods);
    ++n;
    w.start();
  }
  return n;
}

// Every module file from start to end.
bool raw_read(const Root& r, kevr_bench::RawReader& raw) {
  std::vector<std::string> paths;
  for (const ModuleInfo& mi : r.mods) paths.push_back(mi.path);
  return raw.read_files(paths) == r.expect.file_bytes;
}

void BM_StockRead(benchmark::State& state, int which) {
  Root& r = g_roots[which];
  if (r.k < 0) {
    state.SkipWithError("the root is not open");
    return;
  }
  kevr_bench::Pair pair(state, "stock read, " + r.name + " root", "library", "raw read", "B");
  pair.items(double(r.expect.record_bytes), double(r.expect.file_bytes));
  kevr_bench::RawReader buf;
  // Every security with every module; each one's values checked (untimed).
  auto library = [&](kevr_bench::Stopwatch& w) {
    uint64_t sum = 0;
    return read_all(r, r.mods, nullptr, w, &sum) == r.expect.keys && sum == r.expect.sum;
  };
  auto raw = [&](kevr_bench::Stopwatch&) { return raw_read(r, buf); };
  kevr_bench::Stopwatch warm;  // one round outside the figures
  warm.start();
  if (!library(warm) || !raw(warm)) {
    state.SkipWithError("the first round failed or read wrong data");
    return;
  }
  for (auto _ : state)
    if (!pair.round(library, raw)) break;
  pair.finish();
}
BENCHMARK_CAPTURE(BM_StockRead, fresh, 0)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StockRead, fragmented, 1)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// The fresh root read through the subset drivers with parameters that test
// nothing, against the raw read. Every value is checked as the plain read
// gives it, but the header's, which the drivers refresh from the names.
void BM_SubsetRead(benchmark::State& state) {
  Root& r = g_roots[0];
  KEVR_STK_SUBSET_PARAMS params{};
  if (r.k < 0 || kevr_stk_subset_parload(&params, nullptr) != 0) {
    state.SkipWithError("the root is not open or the parameters do not load");
    return;
  }
  std::vector<ModuleInfo> checked;
  for (const ModuleInfo& mi : r.mods)
    if (mi.bit != STK_HEAD) checked.push_back(mi);
  kevr_bench::Pair pair(state, "stock read through the subset drivers, fresh root", "subset read", "raw read", "B");
  pair.items(double(r.expect.record_bytes), double(r.expect.file_bytes));
  kevr_bench::RawReader buf;
  uint64_t expect = 0;
  auto subset = [&](kevr_bench::Stopwatch& w) {
    uint64_t sum = 0;
    return read_all(r, checked, &params, w, &sum) == r.expect.keys && sum == expect;
  };
  auto raw = [&](kevr_bench::Stopwatch&) { return raw_read(r, buf); };
  kevr_bench::Stopwatch warm;  // the plain read gives the values to check
  warm.start();
  if (read_all(r, checked, nullptr, warm, &expect) != r.expect.keys || !subset(warm) || !raw(warm)) {
    state.SkipWithError("the first round failed or read wrong data");
    return;
  }
  for (auto _ : state)
    if (!pair.round(subset, raw)) break;
  pair.finish();
}
BENCHMARK(BM_SubsetRead)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kevr_bench::run_main(argc, argv, "bench_stock_read", build_roots, [] {
    for (Root& r : g_roots)
      if (r.k >= 0) kevr_stk_close(r.k, KEVR_STK_SETID_DAILY, &r.stk);
  }, &g_dir);
}
