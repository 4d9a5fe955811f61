// Cost of turning big-endian numbers into host values, in paired rounds: the
// bulk pass over a decade (2,520) and a century (25,200) of daily floats in
// place against a memcpy of the same bytes, and scalar big-endian loads
// against plain host-order loads of the same words. Items are elements.
#include <cstring>
#include <vector>

#include "kevr.h"
#include "paired_rounds.h"

namespace {

constexpr int kRounds = 41;
constexpr size_t kBytesPerRound = size_t(64) << 20;  // each side touches this much per round

void BM_FromFileFloats(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  const size_t reps = kBytesPerRound / (n * sizeof(float));
  std::vector<float> v(n, 1.5f), src(n, 2.5f), dst(n);
  size_t passes = 0;
  auto convert = [&](kevr_bench::Stopwatch&) {
    for (size_t r = 0; r < reps; ++r) {
      kevr_be::from_file(v.data(), sizeof(float), v.size());
      benchmark::DoNotOptimize(v.data());
      benchmark::ClobberMemory();
    }
    // Every pass reverses every element: after an odd number of passes the
    // last element holds 1.5f byte-reversed.
    passes += reps;
    const uint32_t want = passes % 2 == 0 ? 0x3fc00000u : 0x0000c03fu;
    uint32_t last;
    std::memcpy(&last, &v[n - 1], 4);
    return kevr_be::host_is_big || last == want;
  };
  auto copy = [&](kevr_bench::Stopwatch&) {
    for (size_t r = 0; r < reps; ++r) {
      std::memcpy(dst.data(), src.data(), n * sizeof(float));
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
    }
    return dst[0] == 2.5f;
  };
  kevr_bench::Pair pair(state, "from_file floats x" + std::to_string(n) + " vs memcpy", "from_file", "memcpy");
  pair.items(double(reps * n), double(reps * n));
  for (auto _ : state)
    if (!pair.round(convert, copy)) break;
  pair.finish();
}
BENCHMARK(BM_FromFileFloats)->Arg(2520)->Arg(25200)->Iterations(kRounds)->UseManualTime();

void BM_LoadBe32Scalar(benchmark::State& state) {
  std::vector<unsigned char> raw(4 * 25200);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 7);
  const size_t words = raw.size() / 4;
  const size_t reps = kBytesPerRound / raw.size();
  int64_t be_sum = 0, host_sum = 0;
  auto be = [&](kevr_bench::Stopwatch&) {
    int64_t sum = 0;
    for (size_t r = 0; r < reps; ++r) {
      for (size_t i = 0; i < raw.size(); i += 4) sum += kevr_be::load_i32(&raw[i]);
      benchmark::DoNotOptimize(sum);
    }
    be_sum = sum;
    return true;
  };
  auto host = [&](kevr_bench::Stopwatch&) {
    int64_t sum = 0;
    for (size_t r = 0; r < reps; ++r) {
      for (size_t i = 0; i < raw.size(); i += 4) {
        int32_t v;
        std::memcpy(&v, &raw[i], 4);
        sum += v;
      }
      benchmark::DoNotOptimize(sum);
    }
    host_sum = sum;
    return true;
  };
  // The two sums differ by byte order; the first pass shows both read every word.
  int64_t want_be = 0;
  for (size_t i = 0; i < raw.size(); i += 4)
    want_be += int32_t(uint32_t(raw[i]) << 24 | uint32_t(raw[i + 1]) << 16 | uint32_t(raw[i + 2]) << 8 | raw[i + 3]);
  kevr_bench::Pair pair(state, "load_i32 big-endian vs host loads", "load_i32", "host loads");
  pair.items(double(reps * words), double(reps * words));
  for (auto _ : state) {
    if (!pair.round(be, host)) break;
    if (be_sum != want_be * int64_t(reps)) {
      state.SkipWithError("the big-endian loads summed wrong");
      break;
    }
    benchmark::DoNotOptimize(host_sum);
  }
  pair.finish();
}
BENCHMARK(BM_LoadBe32Scalar)->Iterations(kRounds)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  kevr_bench::print_summary();
  benchmark::Shutdown();
  return 0;
}
