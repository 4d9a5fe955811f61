// The merged-database engine delivering every observation of the price
// group for all securities of a 1,000-security, 5,000-day database through
// the QEL stand-in (the real module qelexzmb over the item layer, SETID 10,
// read in sequence), against the security-price engine delivering member PRC
// of the same database in the same process, in paired rounds. Items are the
// observations each side delivered. Both sides sum the prices they saw
// (the data codes, which the merged engine hands over as numbers and the
// security-price engine as missing values, are left out); sums and counts
// must agree.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "host.h"
#include "listing.h"
#include "runner.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "paired_rounds.h"

namespace {

constexpr int kSecurities = 1000;
constexpr int kDays = 5000;
constexpr int kRounds = 11;

std::string g_dir, g_root;

bool build(std::string *err) {
  char tmpl[] = "/tmp/kevr_bench_merged_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    *err = "no temporary directory";
    return false;
  }
  g_dir = std::string(tmpl) + "/";
  g_root = g_dir + "stk/";
  kevr_dbb::InitOptions opt;
  opt.daily_periods = kDays + 100;
  if (kevr_dbb::write_libdir(g_dir, std::string(KEVR_BUILD_LIBDIR) + "kevr_error_msg.dat", opt, err) != 0) return false;
  for (const char *f : {"stk_inp.dat", "ind_inp.dat", "qtn_inp.dat", "kevrinp.dat"})
    std::filesystem::copy_file(std::string(KEVR_SOURCE_DIR) + "/engines/security/defs/" + f, g_dir + f);
  setenv("KEVR_LIB", g_dir.c_str(), 1);
  setenv("KEVR_ENV_ROOT", g_root.c_str(), 1);
  setenv("KEVR_ENV_ELOG", g_dir.c_str(), 1);
  setenv("KEVR_ENV_ULOG", g_dir.c_str(), 1);
  setenv("KEVRDB_QELCAL", g_root.c_str(), 1);
  if (kevr_init() != 0) {
    *err = "the library does not initialise";
    return false;
  }
  std::filesystem::create_directory(g_root);
  const kevr_dbb::Description d = kevr_dbb::generate(kSecurities, kDays, 1);
  return kevr_dbb::build(g_root, d, KEVR_STK_SETID_DAILY, err) == 0;
}

bool missing_code(double v) { return v == -99 || v == -88 || v == -77 || v == -66 || v == -55 || v == -44; }

struct Seen {
  long long n = 0;
  double sum = 0;
};

// One open member of a library and its read routine.
struct Reader {
  std::unique_ptr<qelhost::OpenMember> m;
  QEL_DATAREQ_FN yoeget = nullptr;
  int prc_at = -1;
  bool open(qelhost::Host &host, const char *libref, const char *member, std::string *err) {
    if (host.open_member(libref, member, 1, m, *err) != 0) return false;
    for (const qelhost::VarInfo &v : m->vars)
      if (v.name == "PRC") prc_at = static_cast<int>(v.offset);
    yoeget = reinterpret_cast<QEL_DATAREQ_FN>(m->lib->engine->slot(QEL_EV_YOEGET));
    if (prc_at < 0 || yoeget == nullptr) *err = "no PRC variable or no read routine";
    return prc_at >= 0 && yoeget != nullptr;
  }
  // Every observation to the end; false on a failed read.
  bool all(Seen *seen, bool skip_codes) {
    Seen s;
    QEL_DATAREQ dr{};
    dr.open = &m->open;
    dr.reqtype = QEL_REQ_START;
    for (;;) {
      const int32_t rc = yoeget(&dr);
      if (rc == QEL_RC_END) break;
      if (rc != 0) return false;
      const auto *obs = static_cast<const unsigned char *>(dr.obs != nullptr ? dr.obs : m->open.obsbuf);
      double v;
      std::memcpy(&v, obs + prc_at, 8);
      ++s.n;
      if (qelhost::qel_missing_kind(v) == 0 && !(skip_codes && missing_code(v))) s.sum += v;
      dr.reqtype = QEL_REQ_NEXT;
    }
    *seen = s;
    return s.n > 0;
  }
};

void BM_MergedEngineRead(benchmark::State &state) {
  std::ostringstream log;
  qelhost::Host host(&log);
  host.add_module_dir(MODULE_DIR);
  host.catalogs().set_root(KEVR_CATALOG_DIR);
  if (qelhost::run_program(host,
                           "libname m qelexzmb '" + g_root + "' setid=10 itemlist='PRC';\n"
                           "libname s qelekevr '" + g_root + "' setid=10;\n",
                           log) != 0) {
    state.SkipWithError(("libname: " + log.str()).c_str());
    return;
  }
  std::string err;
  Reader merged, security;
  if (!merged.open(host, "m", "prices", &err) || !security.open(host, "s", "prc", &err)) {
    state.SkipWithError(("open: " + err + log.str()).c_str());
    return;
  }
  Seen merged_seen, security_seen;
  auto agree = [&] {
    return merged_seen.n == security_seen.n &&
           std::fabs(merged_seen.sum - security_seen.sum) <= 1e-9 * std::fabs(security_seen.sum);
  };
  if (!merged.all(&merged_seen, true) || !security.all(&security_seen, false) || !agree()) {
    std::fprintf(stderr, "QELEXZMB: %lld observations, sum %.6f; QELEKEVR: %lld observations, sum %.6f\n%s",
                 merged_seen.n, merged_seen.sum, security_seen.n, security_seen.sum, log.str().c_str());
    state.SkipWithError("the first round failed or the two engines saw different prices");
    return;
  }
  kevr_bench::Pair pair(state, "PRC through the merged engine", "QELEXZMB", "QELEKEVR", "observations");
  pair.items(double(merged_seen.n), double(security_seen.n));
  for (auto _ : state)
    if (!pair.round([&](kevr_bench::Stopwatch &) { return merged.all(&merged_seen, true) && agree(); },
                    [&](kevr_bench::Stopwatch &) { return security.all(&security_seen, false) && agree(); }))
      break;
  pair.finish();
  std::printf("%lld observations of PRC for %d securities\n", merged_seen.n, kSecurities);
  host.close_member(merged.m);
  host.close_member(security.m);
  qelhost::run_program(host, "libname m clear;\nlibname s clear;\n", log);
}
BENCHMARK(BM_MergedEngineRead)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::string err;
  if (build(&err)) {
    benchmark::RunSpecifiedBenchmarks();
    kevr_bench::print_summary();
  } else {
    std::fprintf(stderr, "bench_merged_read: %s\n", err.c_str());
  }
  std::filesystem::remove_all(g_dir);
  return 0;
}
