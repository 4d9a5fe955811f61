// Cost of turning a decade of daily big-endian floats into host values.
#include <benchmark/benchmark.h>

#include <vector>

#include "kevr.h"

static void BM_FromFileFloats(benchmark::State& state) {
  std::vector<float> v(static_cast<size_t>(state.range(0)), 1.5f);
  for (auto _ : state) {
    kevr_be::from_file(v.data(), sizeof(float), v.size());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.size() * sizeof(float)));
}
BENCHMARK(BM_FromFileFloats)->Arg(2520)->Arg(25200);

static void BM_LoadBe32Scalar(benchmark::State& state) {
  std::vector<unsigned char> raw(4 * 25200, 7);
  for (auto _ : state) {
    int64_t sum = 0;
    for (size_t i = 0; i < raw.size(); i += 4) sum += kevr_be::load_i32(&raw[i]);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_LoadBe32Scalar);
