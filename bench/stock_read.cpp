// Reading a stock set through the library against reading its module files
// with plain read(2). A 1,000-security, 5,000-day database is built once with
// the test-database builder; one iteration reads every security with all
// fifteen modules (library) or every module file from start to end (raw).
// Both throughputs are over the bytes of the module files; their ratio is
// printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kevr.h"
#include "roots/kevr_rootio.h"
#include "kevr_dbbuild.h"

namespace {

constexpr int kSecurities = 1000;
constexpr int kDays = 5000;

std::string g_dir;   // library directory; the root is g_dir + "db/"
std::vector<std::string> g_modfiles;
int64_t g_bytes = 0;  // bytes of the module files

bool build_database() {
  char tmpl[] = "/tmp/kevr_bench_stock_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return false;
  g_dir = std::string(tmpl) + "/";
  const std::string root = g_dir + "db/";
  std::filesystem::create_directory(root);
  kevr_dbb::InitOptions opt;
  opt.daily_periods = kDays + 100;
  std::string err;
  const char* msgs = std::getenv("KEVR_LIB");
  std::string msgfile = msgs != nullptr ? std::string(msgs) + "/kevr_error_msg.dat" : "";
  if (!std::filesystem::exists(msgfile)) msgfile.clear();
  if (kevr_dbb::write_libdir(g_dir, msgfile, opt, &err) != 0) return false;
  setenv("KEVR_LIB", g_dir.c_str(), 1);
  setenv("KEVR_ENV_ROOT", root.c_str(), 1);
  setenv("KEVR_ENV_ELOG", g_dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", g_dir.c_str(), 1);
  if (kevr_init() != 0) return false;
  if (kevr_dbb::build(root, kevr_dbb::generate(kSecurities, kDays, 1), KEVR_STK_SETID_DAILY, &err) != 0) {
    std::fprintf(stderr, "build failed: %s\n", err.c_str());
    return false;
  }
  for (const auto& e : std::filesystem::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (name.find("_mod_") == std::string::npos) continue;
    g_modfiles.push_back(e.path().string());
    g_bytes += int64_t(e.file_size());
  }
  return true;
}

void BM_LibraryRead(benchmark::State& state) {
  KEVR_STK_STRUCT stk{};
  const std::string root = g_dir + "db/";
  const int k = kevr_stk_open(root.c_str(), KEVR_STK_SETID_DAILY, &stk, STK_ALL_MODULES, "R", 0);
  if (k < 0) {
    state.SkipWithError("the set does not open");
    return;
  }
  int64_t total = 0;
  for (auto _ : state) {
    int key = 0, n = 0;
    for (int rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_FIRST, &stk, STK_ALL_MODULES); rc == 0;
         rc = kevr_stk_read(k, KEVR_STK_SETID_DAILY, &key, KEVR_KEY_NEXT, &stk, STK_ALL_MODULES)) {
      total += stk.prc_ts->end;
      ++n;
    }
    if (n != kSecurities) state.SkipWithError("not every security was read");
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(state.iterations() * g_bytes);
  kevr_stk_close(k, KEVR_STK_SETID_DAILY, &stk);
}

void BM_RawRead(benchmark::State& state) {
  std::vector<char> buf(1 << 20);
  int64_t total = 0;
  for (auto _ : state) {
    for (const std::string& f : g_modfiles) {
      const int fd = open(f.c_str(), O_RDONLY);
      if (fd < 0) {
        state.SkipWithError("cannot open a module file");
        return;
      }
      ssize_t got;
      while ((got = read(fd, buf.data(), buf.size())) > 0) total += got;
      close(fd);
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

BENCHMARK(BM_LibraryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// Keeps the throughput of each run for the closing line.
class Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;
  std::set<std::string> median;
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of repeated runs when there is one, else the single run.
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it == r.counters.end()) continue;
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name != "median") continue;
        median.insert(name);
      } else if (median.count(name) != 0) {
        continue;
      }
      rate[name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!build_database()) {
    std::fprintf(stderr, "bench_stock_read: the database was not built\n");
    return 1;
  }
  std::printf("database: %d securities x %d days, %.1f MB of module files\n", kSecurities, kDays,
              double(g_bytes) / 1e6);
  Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const double lib = rep.rate["BM_LibraryRead"], raw = rep.rate["BM_RawRead"];
  if (lib > 0 && raw > 0)
    std::printf("library read %.1f MB/s, raw read %.1f MB/s, raw/library %.2f\n", lib / 1e6, raw / 1e6, raw / lib);
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
