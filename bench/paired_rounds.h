// Paired rounds, the measuring frame of every benchmark in this folder. Each
// benchmark times the code it measures (the candidate) and a baseline doing
// comparable work, in the same process, one after the other in every round;
// the side that goes first alternates from round to round. A round's ratio is
// the candidate's rate over the baseline's, each rate being the elements that
// side actually touched per second. The figures are the median of the rounds'
// ratios and their spread: load from other processes on a shared machine
// moves both sides of a round alike and cancels out of the ratio, where it
// would not out of two rates measured seconds apart.
//
// A side is a callable taking the round's Stopwatch and returning false when
// it failed or read wrong data; it may stop and restart the watch around work
// that is not to be timed (checking what it read). Google Benchmark reports
// the candidate's time and rate (manual time); the program's last lines, from
// print_summary, give every pair's ratios. Rounds (below) measures more
// than two sides the same way, each against a reference side.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kevr_bench {

class Stopwatch {
 public:
  void start() { t0_ = Clock::now(); }
  void stop() { total_ += std::chrono::duration<double>(Clock::now() - t0_).count(); }
  double seconds() const { return total_; }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point t0_{};
  double total_ = 0.0;
};

// Median, quartiles and extremes of a sample (sorted in place).
struct Spread {
  double median = 0, p25 = 0, p75 = 0, min = 0, max = 0;
  static Spread of(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
      const double pos = q * double(v.size() - 1);
      const size_t lo = size_t(pos);
      const size_t hi = std::min(lo + 1, v.size() - 1);
      return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
    };
    s.median = at(0.5);
    s.p25 = at(0.25);
    s.p75 = at(0.75);
    s.min = v.front();
    s.max = v.back();
    return s;
  }
};

struct PairResult {
  std::string name, candidate, baseline;
  int rounds = 0;
  Spread ratio;
  double cand_rate = 0, base_rate = 0;  // medians, items per second
  const char* unit = "items";
};

inline std::vector<PairResult>& results() {
  static std::vector<PairResult> r;
  return r;
}

class Pair {
 public:
  // `name` is the pair's line in the summary; `unit` names the items ("B",
  // "elements").
  Pair(benchmark::State& state, std::string name, const char* candidate, const char* baseline,
       const char* unit = "elements")
      : state_(state) {
    res_.name = std::move(name);
    res_.candidate = candidate;
    res_.baseline = baseline;
    res_.unit = unit;
  }

  // Items each side touches in one round.
  void items(double candidate, double baseline) {
    cand_items_ = candidate;
    base_items_ = baseline;
  }

  // One round of both sides, in the order of the round's parity. False (and
  // the benchmark marked failed) when either side returned false.
  template <class C, class B>
  bool round(C&& candidate, B&& baseline) {
    Stopwatch c, b;
    bool ok;
    if (rounds_ % 2 == 0) {
      ok = run(candidate, c, "candidate") && run(baseline, b, "baseline");
    } else {
      ok = run(baseline, b, "baseline") && run(candidate, c, "candidate");
    }
    ++rounds_;
    if (!ok) return false;
    state_.SetIterationTime(c.seconds());
    cand_s_.push_back(c.seconds());
    base_s_.push_back(b.seconds());
    return true;
  }

  // Records the figures: counters on the benchmark's line, and the pair in
  // the summary.
  void finish() {
    if (cand_s_.empty() || failed_) return;
    std::vector<double> ratios, cr, br;
    for (size_t i = 0; i < cand_s_.size(); ++i) {
      const double crate = cand_items_ / cand_s_[i], brate = base_items_ / base_s_[i];
      ratios.push_back(crate / brate);
      cr.push_back(crate);
      br.push_back(brate);
    }
    res_.rounds = int(ratios.size());
    res_.ratio = Spread::of(ratios);
    res_.cand_rate = Spread::of(cr).median;
    res_.base_rate = Spread::of(br).median;
    state_.SetItemsProcessed(int64_t(cand_items_ * double(cand_s_.size())));
    state_.counters["ratio"] = res_.ratio.median;
    state_.counters["ratio_p25"] = res_.ratio.p25;
    state_.counters["ratio_p75"] = res_.ratio.p75;
    results().push_back(res_);
  }

 private:
  template <class F>
  bool run(F& side, Stopwatch& w, const char* which) {
    w.start();
    const bool ok = side(w);
    w.stop();
    if (!ok && !failed_) {
      failed_ = true;
      state_.SkipWithError((std::string("the ") + which + " failed or read wrong data").c_str());
    }
    return ok;
  }

  benchmark::State& state_;
  PairResult res_;
  double cand_items_ = 1, base_items_ = 1;
  int rounds_ = 0;
  bool failed_ = false;
  std::vector<double> cand_s_, base_s_;
};

// Several sides measured in the same rounds, each against the first (the
// reference): in every round each side runs once, the order turned by one
// from round to round, so every side runs first, last and between as often.
// A side's figure is its time per item in each round over the reference's
// in the same round (how many times slower it is), as median and spread;
// with the items each side delivers. Sides return false, as with Pair, when
// they failed or delivered wrong data.
struct SideResult {
  std::string name, side, reference;
  int rounds = 0;
  Spread slower;  // side's time per item / reference's, per round
  double ns_per_item = 0, ref_ns_per_item = 0;  // medians
  const char* unit = "items";
};

inline std::vector<SideResult>& side_results() {
  static std::vector<SideResult> r;
  return r;
}

class Rounds {
 public:
  Rounds(benchmark::State& state, std::string name, const char* unit = "items")
      : state_(state), name_(std::move(name)), unit_(unit) {}

  // The reference is the first side added. `items` is what the side
  // delivers in one run.
  template <class F>
  void side(const char* name, double items, F f) {
    sides_.push_back(Side{name, items, std::function<bool(Stopwatch&)>(std::move(f)), {}});
  }

  // One run of every side; false (and the benchmark marked failed) when one
  // failed.
  bool round() {
    const size_t n = sides_.size();
    std::vector<double> t(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (k + size_t(rounds_)) % n;
      Stopwatch w;
      w.start();
      const bool ok = sides_[i].run(w);
      w.stop();
      if (!ok) {
        if (!failed_) state_.SkipWithError(("side " + sides_[i].name + " failed or delivered wrong data").c_str());
        failed_ = true;
        return false;
      }
      t[i] = w.seconds();
    }
    ++rounds_;
    state_.SetIterationTime(t[0]);
    for (size_t i = 0; i < n; ++i) sides_[i].seconds.push_back(t[i]);
    return true;
  }

  // Also reports side `side` against side `other` (both added), round by
  // round as against the reference.
  void against(const char* side, const char* other) { extra_.emplace_back(side, other); }

  void finish() {
    if (failed_ || sides_.empty() || rounds_ == 0) return;
    for (size_t i = 1; i < sides_.size(); ++i) {
      const SideResult res = compare(sides_[i], sides_[0]);
      state_.counters[sides_[i].name + " x"] = res.slower.median;
      side_results().push_back(res);
    }
    for (const auto& [a, b] : extra_) {
      const Side* sa = find(a);
      const Side* sb = find(b);
      if (sa != nullptr && sb != nullptr) side_results().push_back(compare(*sa, *sb));
    }
    state_.SetItemsProcessed(int64_t(sides_[0].items * rounds_));
  }

 private:
  struct Side {
    std::string name;
    double items;
    std::function<bool(Stopwatch&)> run;
    std::vector<double> seconds;
  };
  // Side sd's time per item over side ref's, round by round.
  SideResult compare(const Side& sd, const Side& ref) const {
    std::vector<double> slower, ns, ref_ns;
    for (int r = 0; r < rounds_; ++r) {
      ns.push_back(sd.seconds[size_t(r)] * 1e9 / sd.items);
      ref_ns.push_back(ref.seconds[size_t(r)] * 1e9 / ref.items);
      slower.push_back(ns.back() / ref_ns.back());
    }
    return SideResult{name_, sd.name, ref.name, rounds_, Spread::of(slower), Spread::of(ns).median,
                      Spread::of(ref_ns).median, unit_};
  }
  const Side* find(const std::string& name) const {
    for (const Side& sd : sides_)
      if (sd.name == name) return &sd;
    return nullptr;
  }

  benchmark::State& state_;
  std::string name_;
  const char* unit_;
  std::vector<Side> sides_;
  std::vector<std::pair<std::string, std::string>> extra_;
  int rounds_ = 0;
  bool failed_ = false;
};

inline std::string rate_text(double v, const char* unit) {
  char b[64];
  if (v >= 1e9) std::snprintf(b, sizeof b, "%.2f G%s/s", v / 1e9, unit);
  else if (v >= 1e6) std::snprintf(b, sizeof b, "%.1f M%s/s", v / 1e6, unit);
  else std::snprintf(b, sizeof b, "%.0f %s/s", v, unit);
  return b;
}

// The ratios of every pair and every side run, one line each.
inline void print_summary() {
  if (!results().empty()) {
    std::printf("\nratio = candidate rate / baseline rate in the same round; median of the rounds, "
                "quartiles and extremes\n");
    for (const PairResult& r : results()) {
      std::printf("%-44s %6.3f  [%.3f %.3f]  [%.3f %.3f]  %2d rounds  %s: %s, %s: %s\n", r.name.c_str(),
                  r.ratio.median, r.ratio.p25, r.ratio.p75, r.ratio.min, r.ratio.max, r.rounds,
                  r.candidate.c_str(), rate_text(r.cand_rate, r.unit).c_str(), r.baseline.c_str(),
                  rate_text(r.base_rate, r.unit).c_str());
    }
  }
  if (!side_results().empty()) {
    std::printf("\nx = the side's time per item / the reference's in the same round (times slower); median "
                "of the rounds, quartiles and extremes\n");
    for (const SideResult& r : side_results()) {
      std::printf("%-28s %-14s %7.3f x  [%.3f %.3f]  [%.3f %.3f]  %2d rounds  %.2f ns per %s (%s %.2f)\n",
                  r.name.c_str(), r.side.c_str(), r.slower.median, r.slower.p25, r.slower.p75, r.slower.min,
                  r.slower.max, r.rounds, r.ns_per_item, r.unit, r.reference.c_str(), r.ref_ns_per_item);
    }
  }
}

}  // namespace kevr_bench
