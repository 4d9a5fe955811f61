// Point lookups: kevr_stk_read of one security by PERMNO (its header and
// prices), the PERMNOs drawn at random, on a root of 50,000 securities
// against one of 1,000, both of 500 days, in paired rounds. A lookup should
// cost no more in the large root than in the small one: the key index is
// searched in memory and the address and module files are reached where
// they lie, not through a window that the large root's files outgrow. A
// second pair looks up 1,000 securities spread over the large root, which
// takes the size of the data looked up (the processor's caches) out of the
// difference. Items are lookups; each lookup's PERMNO and first price are
// checked against the generator's (outside the time).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "paired_rounds.h"

namespace {

constexpr int kDays = 500;
constexpr int kLookups = 20000;
constexpr int kRounds = 15;

std::string g_dir;

struct Root {
  int nsec = 0;
  std::string dir;
  int k = -1;
  KEVR_STK_STRUCT stk{};
  std::vector<float> first_price;  // of each security, by PERMNO - 10001
  std::vector<int> keys;           // the PERMNOs looked up, in order
  std::vector<int> spread_keys;    // as many lookups of 1,000 PERMNOs spread over the root
};

Root g_small, g_large;

bool build_root(Root* r, std::string* err) {
  r->dir = g_dir + "r" + std::to_string(r->nsec) + "/";
  std::filesystem::create_directory(r->dir);
  const kevr_dbb::Description d = kevr_dbb::generate_streamed(r->nsec, kDays, 1);
  if (kevr_dbb::build(r->dir, d, KEVR_STK_SETID_DAILY, err) != 0) return false;
  kevr_dbb::for_each_security(d, [&](const kevr_dbb::Security& s) {
    r->first_price.push_back(s.days.empty() ? 0.0f : s.days.front().prc);
    return 0;
  });
  r->k = kevr_stk_open(r->dir.c_str(), KEVR_STK_SETID_DAILY, &r->stk, STK_HEAD | STK_PRICES, "R", 0);
  if (r->k < 0) {
    *err = r->dir + ": the set does not open";
    return false;
  }
  // The same random stream for both roots, drawn over each one's PERMNOs.
  uint64_t x = 0x2545F4914F6CDD1DULL;
  for (int i = 0; i < kLookups; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    r->keys.push_back(10001 + int(x % uint64_t(r->nsec)));
    r->spread_keys.push_back(10001 + int(x % 1000) * (r->nsec / 1000));
  }
  return true;
}

bool build(std::string* err) {
  g_small.nsec = 1000;
  g_large.nsec = 50000;
  kevr_dbb::InitOptions opt;
  opt.daily_periods = kDays + 100;
  opt.maxkeys = 2 * g_large.nsec;
  g_dir = kevr_bench::make_library_dir("kevr_bench_lookup_", opt, kevr_bench::env_msgfile(), "", err);
  if (g_dir.empty()) return false;
  if (!build_root(&g_small, err) || !build_root(&g_large, err)) return false;
  std::printf("roots of %d and %d securities x %d days\n", g_small.nsec, g_large.nsec, kDays);
  return true;
}

// Every lookup of the root's list; false on a failed read or a wrong
// security (checked outside the time).
bool lookups(Root& r, const std::vector<int>& keys, kevr_bench::Stopwatch& w) {
  for (int key : keys) {
    int permno = key;
    if (kevr_stk_read(r.k, KEVR_STK_SETID_DAILY, &permno, 0, &r.stk, STK_HEAD | STK_PRICES) != 0) return false;
    w.stop();
    const KEVR_TIMESERIES* ts = r.stk.prc_ts;
    const bool right = r.stk.header->permno == key && ts->end >= ts->beg &&
                       r.stk.prc[ts->beg] == r.first_price[size_t(key - 10001)];
    w.start();
    if (!right) return false;
  }
  return true;
}

// `spread`: the lookups in the large root go to 1,000 of its securities, as
// many as the small root holds, so that the records looked up take as much
// room in the processor's caches on both sides: what is left of a difference
// is the lookup's own (key index, address record, module records found).
void BM_PointLookup(benchmark::State& state, bool spread) {
  kevr_bench::Pair pair(state,
                        spread ? "point lookups, 1,000 of 50,000 against 1,000 securities"
                               : "point lookups, 50,000 against 1,000 securities",
                        "50,000", "1,000", "lookups");
  pair.items(kLookups, kLookups);
  const std::vector<int>& large_keys = spread ? g_large.spread_keys : g_large.keys;
  kevr_bench::Stopwatch warm;
  warm.start();
  if (!lookups(g_large, large_keys, warm) || !lookups(g_small, g_small.keys, warm)) {
    state.SkipWithError("a lookup failed or read another security");
    return;
  }
  for (auto _ : state)
    if (!pair.round([&](kevr_bench::Stopwatch& w) { return lookups(g_large, large_keys, w); },
                    [](kevr_bench::Stopwatch& w) { return lookups(g_small, g_small.keys, w); }))
      break;
  pair.finish();
}
BENCHMARK_CAPTURE(BM_PointLookup, all, false)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PointLookup, spread, true)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kevr_bench::run_main(argc, argv, "bench_point_lookup", build, [] {
    for (Root* r : {&g_small, &g_large})
      if (r->k >= 0) kevr_stk_close(r->k, KEVR_STK_SETID_DAILY, &r->stk);
  }, &g_dir);
}
