// A deterministic generator of test securities and index series: prices and
// levels follow random walks in float arithmetic driven by an integer
// generator, so the same arguments give the same description (and the same
// database bytes) on every host.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "kevr.h"
#include "kevr_dbbuild.h"

namespace kevr_dbb {
namespace {

// Every draw advances one 64-bit state in wrapping unsigned arithmetic, which C++ defines alike on
// every host. The order of draws is therefore part of the result: adding, removing or moving one
// changes all that is generated after it.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next() {  // splitmix64
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1, so below(7) can index a table of seven. With n of 0 or less it returns 0
  // without drawing, and the stream stays where it was.
  int below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }
  // A uniform float in [-1, 1) with 2^-20 steps.
  float unit() { return float(int(next() >> 44) - (1 << 19)) / float(1 << 19); }
};

// Writes n in base 26 with A as zero, the most significant letter first: letters(27, 4) is "AABB".
// Digits beyond the width are dropped, so names repeat after 26 to the power of width. n must not
// be negative.
std::string letters(int n, int width) {
  std::string t;
  for (int i = 0; i < width; ++i) {
    t.insert(t.begin(), char('A' + n % 26));
    n /= 26;
  }
  return t;
}

// The generated securities' calendar: weekdays from 19800102, or month ends
// from January 1980 for the monthly set.
std::vector<int> calendar_of(int ndays, int setid) {
  return setid == KEVR_STK_SETID_MONTHLY ? month_ends(19800101, ndays) : weekdays(19800102, ndays);
}

}  // namespace

// Returns 0, or -1 with the reason in err. The generating functions below do not test these upper
// limits themselves, so a caller has to ask here first.
int check_generate(int count, int periods, int setid, std::string* err) {
  const bool merged = setid == kZmbSetid;
  const bool index = is_index_setid(setid), treasury = setid == kTrsSetid;
  // Merged records are monthly by nature and index series follow their layout; of the rest only
  // the monthly stock set is, which leaves treasury issues daily.
  const bool monthly = merged || (index ? default_layout(setid).monthly : setid == KEVR_STK_SETID_MONTHLY);
  const int max_count = index || merged ? kGenMaxIndexes : treasury ? kGenMaxIssues : kGenMaxSecurities;
  const int max_periods = monthly ? kGenMaxMonths : kGenMaxDays;
  const char* what = index ? "index series" : merged ? "merged records" : treasury ? "treasury issues" : "securities";
  if (count < 1 || count > max_count) {
    *err = "--generate: the number of " + std::string(what) + " must be 1 to " + std::to_string(max_count) +
           ", not " + std::to_string(count);
    return -1;
  }
  if (periods < 1 || periods > max_periods) {
    *err = std::string("--generate: the number of ") + (monthly ? "months" : "days") + " must be 1 to " +
           std::to_string(max_periods) + ", not " + std::to_string(periods);
    return -1;
  }
  // Securities can be made one at a time and dropped again, while the other kinds are built whole
  // in memory. That is why they have separate record limits.
  const bool streamed = !index && !merged && !treasury;
  const int64_t max_records = streamed ? kGenMaxRecords : kGenMaxHeldRecords;
  // The product is formed in 64 bits: 100000 securities over 30000 days are 3000000000 records,
  // more than an int holds.
  if (int64_t(count) * periods > max_records) {
    *err = "--generate: " + std::to_string(count) + " " + what + " over " + std::to_string(periods) +
           " periods are more than " + std::to_string(max_records) + " daily records";
    return -1;
  }
  return 0;
}

// The generator's state between two securities: the random stream, the
// calendar, and the series the library derives each security's returns on.
struct SecurityGenerator::State {
  // If either number is not positive there are no securities at all, so make never runs on an
  // empty calendar. A positive number of days still gives a calendar without securities.
  State(int nsec_, int ndays_, uint32_t seed, int setid)
      : nsec(nsec_ > 0 && ndays_ > 0 ? nsec_ : 0), ndays(ndays_ > 0 ? ndays_ : 0), rng(seed) {
    monthly = setid == KEVR_STK_SETID_MONTHLY;
    calendar = calendar_of(ndays, setid);
    // The library's arrays are used from index 1: slot 0 stays 0 and calendar[k] lies at caldt[k +
    // 1]. That is why the arrays have ndays + 1 elements.
    caldt.assign(size_t(ndays) + 1, 0);
    std::copy(calendar.begin(), calendar.end(), caldt.begin() + 1);
    cal.objtype = 1;
    cal.calid = 100;
    cal.maxarr = ndays + 1;
    cal.caltype = KEVR_CAL_ARR_DATE;
    cal.ndays = ndays;
    cal.caldt = caldt.data();
    prc.resize(size_t(ndays) + 1);
    ret.resize(prc.size());
    retx.resize(prc.size());
    // The series keep raw pointers into these vectors, so they are made after the resizing, and
    // the vectors must keep their size from here on.
    prc_ts = series(prc);
    ret_ts = series(ret);
    retx_ts = series(retx);
  }
  // A copy would hold pointers to the calendar and vectors of the State it was copied from.
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Describes v as a float series on the shared calendar. The result owns nothing: v and cal must
  // outlive it.
  KEVR_TIMESERIES series(std::vector<float>& v) {
    return KEVR_TIMESERIES{KEVR_OBJ_TS, KEVR_ELEM_FLOAT, 0, int(sizeof(float)), ndays + 1, 0, 0, KEVR_CAL_ARR_DATE,
                           &cal, v.data()};
  }
  void make(int i, Security& s);

  int nsec, ndays, next = 0;
  bool monthly = false;
  Rng rng;
  std::vector<int> calendar;
  // The library derives the stored returns: a calendar of the whole range,
  // price and return series on it, reused for every security.
  std::vector<int> caldt;
  KEVR_CAL cal{};
  std::vector<float> prc, ret, retx;
  KEVR_TIMESERIES prc_ts{}, ret_ts{}, retx_ts{};
  std::vector<KEVR_STK_DIST> dist_rows;
};

// Security i into s, whose vectors keep their room from the security before.
void SecurityGenerator::State::make(int i, Security& s) {
  static const int kSic[] = {1311, 2834, 3571, 3674, 4911, 6021, 7372};
  const std::vector<int>& days = calendar;
  // Clearing keeps the capacity, so a loop that passes the same Security again seldom has to
  // allocate. The single values are all assigned anew below.
  s.names.clear();
  s.dists.clear();
  s.shares.clear();
  s.delists.clear();
  s.days.clear();
  s.permno = 10001 + i;
  s.permco = 50001 + i / 2;  // two issues per company
  s.exchcd = 1 + rng.below(3);
  s.shrcd = i % 2 == 0 ? 10 : 11;
  s.siccd = kSic[rng.below(7)];
  char buf[32];
  // The six digits follow the security and the last two its parity: security 3 gets "10000320".
  std::snprintf(buf, sizeof buf, "%06d%02d", 100000 + i, i % 2 == 0 ? 10 : 20);
  s.cusip = buf;
  s.comnam = "TEST COMPANY " + letters(i / 2, 4);
  // Starts fall in the first eighth of the calendar; with 80 days that is index 0 to 9. Short
  // calendars start at 0.
  const int first = ndays > 8 ? rng.below(ndays / 8) : 0;
  const bool delisted = rng.below(5) == 0;
  int last = ndays - 1;
  // A delisted security ends in the second half of its possible life: with first 0 and 100 days,
  // last is 50 to 99. The draw stays below half the length, so last cannot pass the calendar's
  // end. Lives of four days or fewer are not cut.
  if (delisted && ndays - first > 4) last = first + (ndays - first) / 2 + rng.below((ndays - first) / 2);
  s.begdt = days[size_t(first)];
  s.enddt = days[size_t(last)];
  s.ticker = letters(i, 4);
  s.dlstcd = 0;

  // Name periods: a name change somewhere in the middle for about half.
  const int change = rng.below(2) == 0 && last - first > 10 ? first + (last - first) / 2 : -1;
  Name n1;
  n1.namedt = s.begdt;
  // The old name ends on the day before the change and the new one starts on it, so periods
  // neither overlap nor leave a gap. A change lies more than a few days after first, so its index
  // is above 0, and -1 means no change.
  n1.nameenddt = change > 0 ? days[size_t(change - 1)] : s.enddt;
  n1.shrcd = s.shrcd;
  n1.exchcd = s.exchcd;
  n1.siccd = s.siccd;
  // The old suffix runs from 30 to 79 and cannot equal the current 10 or 20.
  std::snprintf(buf, sizeof buf, "%06d%02d", 100000 + i, 30 + i % 50);
  n1.ncusip = change > 0 ? buf : s.cusip;
  // Adding nsec moves the old ticker past the numbers 0 to nsec - 1 used for current tickers, so
  // the two do not collide while i + nsec stays below 26 to the fourth power.
  n1.ticker = change > 0 ? letters(i + nsec, 4) : s.ticker;
  n1.comnam = change > 0 ? "OLD " + s.comnam : s.comnam;
  n1.shrcls = i % 3 == 0 ? "A" : "";
  s.names.push_back(n1);
  if (change > 0) {
    // The copy carries over the codes and the share class. The latest name period then takes the
    // identity stored on the security itself.
    Name n2 = n1;
    n2.namedt = days[size_t(change)];
    n2.nameenddt = s.enddt;
    n2.ncusip = s.cusip;
    n2.ticker = s.ticker;
    n2.comnam = s.comnam;
    s.names.push_back(n2);
  }

  // Daily values, dividends every quarter (63 days or 3 months), a 2-for-1
  // split now and then (on a dividend's ex-date now and then too, listed
  // before it).
  const int quarter = monthly ? 3 : 63;
  // The walk starts between 5.00 and 99.99.
  float p = 5.0f + float(rng.below(9500)) / 100.0f;
  // Share counts double at a split: a split that would take the count past
  // its 32-bit field is left out.
  const int shrout0 = 1000 + rng.below(99000);
  // Held in 64 bits so that the doubled count can be tested before it is narrowed. From 99999
  // shares, 14 splits reach 1638383616 and a fifteenth is left out.
  int64_t shrout = shrout0;
  s.days.reserve(size_t(last - first + 1));
  for (int t = first; t <= last; ++t) {
    const int date = days[size_t(t)];
    // The first day is excluded because a dividend is declared on the day before, which must lie
    // within the security's life. Every fourth security pays none.
    const bool div_day = t > first && (t - first) % quarter == 0 && i % 4 != 3;
    // The share limit is tested last, so that a refused split consumes the same draws as an
    // accepted one. The second draw happens only on a dividend day whose first draw failed.
    const bool split = t > first && (rng.below(1500) == 0 || (div_day && rng.below(40) == 0)) &&
                       shrout * 2 <= int64_t(INT32_MAX);
    // Everything that a split touches changes together: the distribution, the share count from
    // this date and the price, which is halved before the dividend and the day's quotes are taken
    // from it.
    if (split) {
      Dist x;
      x.distcd = 5523;
      x.facpr = x.facshr = 1.0f;
      x.exdt = x.dclrdt = x.rcrddt = x.paydt = date;
      s.dists.push_back(x);
      shrout *= 2;
      Share sh;
      sh.shrout = int(shrout);
      sh.shrsdt = date;
      s.shares.push_back(sh);
      p = p / 2.0f;
    }
    if (div_day) {
      Dist x;
      x.distcd = 1232;
      // About two percent of the price, cut to whole cents: at 37.60 the product 75.2 becomes 75
      // and the dividend 0.75.
      x.divamt = float(int(p * 2.0f)) / 100.0f;
      x.exdt = date;
      x.dclrdt = days[size_t(t - 1)];
      x.rcrddt = date;
      x.paydt = date;
      s.dists.push_back(x);
    }
    // A step of at most two percent either way, with a floor that keeps the walk from fading
    // towards zero.
    p = p * (1.0f + 0.02f * rng.unit());
    if (p < 0.5f) p = 0.5f;
    Day day;
    day.date = date;
    // On a day without a trade the volume and trade count keep the defaults of Day, and only the
    // sign of the price changes.
    const bool traded = rng.below(40) != 0;
    day.prc = traded ? p : -p;  // a negative price marks a day without a trade
    day.bidlo = p * 0.99f;
    day.askhi = p * 1.01f;
    day.bid = p * 0.995f;
    day.ask = p * 1.005f;
    day.altprc = p;
    if (traded) {
      day.vol = 100 + rng.below(100000);
      day.numtrd = 1 + day.vol / 100;
    }
    // Drawn independently of trading and overriding both signs of the price. The walk p itself
    // goes on, so the next day continues from it.
    if (rng.below(500) == 0) {
      day.prc = 0.0f;  // no price now and then: no return that day
      day.bidlo = day.askhi = 0.0f;
    }
    s.days.push_back(day);
  }

  // The returns, as kevr_ret_calc derives them from the prices and the
  // distributions.
  const int beg = first + 1, end = last + 1;
  // Only slots beg to end are filled. The rest may still hold the security before, so the bounds
  // set on the series next are what keep old prices out.
  for (size_t k = 0; k < s.days.size(); ++k) prc[size_t(beg) + k] = s.days[k].prc;
  prc_ts.beg = beg;
  prc_ts.end = end;
  dist_rows.clear();
  for (const Dist& x : s.dists)
    dist_rows.push_back(KEVR_STK_DIST{x.distcd, x.divamt, x.facpr, x.facshr, x.dclrdt, x.exdt, x.rcrddt, x.paydt,
                                      x.acperm, x.accomp});
  // The array borrows the storage of dist_rows, which must not grow until the calculation is done.
  // It is rebuilt for each security only after all its distributions are known.
  KEVR_ARRAY dists{KEVR_OBJ_ARR, 52, 0, int(sizeof(KEVR_STK_DIST)), int(dist_rows.size()), int(dist_rows.size()),
                   0, dist_rows.empty() ? nullptr : dist_rows.data()};
  KEVR_ARRAY names{KEVR_OBJ_ARR, 51, 0, int(sizeof(KEVR_STK_NAME)), 0, 0, 0, nullptr};
  KEVR_STK_STRUCT stk{};
  stk.loaded = STK_EVENTS;
  stk.dists_arr = &dists;
  stk.names_arr = &names;
  // Returns are copied only when the library reports success; otherwise the days keep their
  // default returns.
  if (kevr_ret_calc(&stk, &prc_ts, nullptr, &ret_ts, &retx_ts, beg, end, 0, 0) == 0) {
    for (size_t k = 0; k < s.days.size(); ++k) {
      s.days[k].ret = ret[size_t(beg) + k];
      s.days[k].retx = retx[size_t(beg) + k];
    }
  }

  // The opening count goes in front of the rows that splits have added. It uses shrout0, since
  // shrout has been doubled by then.
  Share sh0;
  sh0.shrout = shrout0;
  sh0.shrsdt = s.begdt;
  s.shares.insert(s.shares.begin(), sh0);
  // Each row ends on the date at which the next one starts, and the last on the security's end
  // date. This needs the opening row in place first.
  for (size_t k = 0; k < s.shares.size(); ++k)
    s.shares[k].shrsenddt = k + 1 < s.shares.size() ? s.shares[k + 1].shrsdt : s.enddt;
  Delist dl;
  // A security that was not delisted still gets a row, with date 99999999 and code 100. Delisted
  // ones get a code from 200 to 599.
  dl.dlstdt = delisted ? s.enddt : 99999999;
  dl.dlstcd = delisted ? 200 + rng.below(400) : 100;
  s.dlstcd = dl.dlstcd;
  if (delisted) {
    dl.dlprc = p;
    dl.dlret = 0.01f * rng.unit();
    dl.dlretx = dl.dlret;
    dl.dlpdt = s.enddt;
  }
  s.delists.push_back(dl);
}

SecurityGenerator::SecurityGenerator(int nsec, int ndays, uint32_t seed, int setid)
    : st_(std::make_unique<State>(nsec, ndays, seed, setid)) {}
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
SecurityGenerator::~SecurityGenerator() = default;

const std::vector<int>& SecurityGenerator::calendar() const { return st_->calendar; }

// Securities share one random stream, so number i cannot be made without those before it. At the
// end s is left untouched.
bool SecurityGenerator::next(Security* s) {
  if (st_->next >= st_->nsec) return false;
  st_->make(st_->next++, *s);
  return true;
}

Description generate(int nsec, int ndays, uint32_t seed, int setid) {
  SecurityGenerator gen(nsec, ndays, seed, setid);
  Description d;
  d.calendar = gen.calendar();
  // The same condition as in State guards the conversion: a negative count would become a huge
  // size_t.
  d.securities.reserve(size_t(nsec > 0 && ndays > 0 ? nsec : 0));
  // One Security is refilled each round and copied into the list.
  for (Security s; gen.next(&s);) d.securities.push_back(s);
  return d;
}

// Stores only the arguments and the calendar. for_each_security builds the securities from them
// when they are wanted, and gets the same ones as generate with equal arguments.
Description generate_streamed(int nsec, int ndays, uint32_t seed, int setid) {
  Description d;
  d.calendar = calendar_of(ndays > 0 ? ndays : 0, setid);
  d.streamed = Description::Streamed{nsec > 0 && ndays > 0 ? nsec : 0, ndays, seed, setid};
  return d;
}

size_t security_count(const Description& d) {
  return d.streamed ? size_t(d.streamed->count) : d.securities.size();
}

// Calls f in order and stops at its first nonzero result, which is returned. For a streamed
// description each walk starts a fresh generator from the seed, so repeated walks agree. The
// reference given to f is then refilled for the next security, so f must copy what it wants to
// keep.
int for_each_security(const Description& d, const std::function<int(const Security&)>& f) {
  if (!d.streamed) {
    for (const Security& s : d.securities)
      if (const int rc = f(s); rc != 0) return rc;
    return 0;
  }
  const Description::Streamed& g = *d.streamed;
  SecurityGenerator gen(g.count, g.days, g.seed, g.setid);
  for (Security s; gen.next(&s);)
    if (const int rc = f(s); rc != 0) return rc;
  return 0;
}

Description generate_indexes(int nind, int nperiods, uint32_t seed, int setid, int series) {
  Description d;
  d.has_index_set = true;
  // A set identifier that is not an index set falls back to the layout of 400.
  d.index_set = default_layout(is_index_setid(setid) ? setid : 400);
  const bool monthly = d.index_set.monthly;
  if (series < 1) series = 1;
  for (int& n : d.index_set.series) n = series;
  if (nperiods < 0) nperiods = 0;
  d.calendar = monthly ? month_ends(19800101, nperiods) : weekdays(19800102, nperiods);
  // Without indexes or periods the layout and calendar are still returned; the code below needs at
  // least one period.
  if (nind <= 0 || nperiods == 0) return d;
  const int step = monthly ? 3 : 63;          // rebalancing every quarter
  const float vol = monthly ? 0.04f : 0.01f;  // size of a period's return
  Rng rng(seed);
  d.indexes.reserve(size_t(nind));
  for (int i = 0; i < nind; ++i) {
    Index x;
    x.indno = 1000001 + i;
    const int first = nperiods > 10 ? rng.below(nperiods / 10) : 0;
    const int last = nperiods - 1;
    IndexHeader& h = x.header;
    h.hfld1 = 1 + i % 3;
    h.hfld2 = series;
    h.hfld3 = d.calendar[size_t(first)];
    h.htext1 = "TEST INDEX " + letters(i, 4);
    h.htext2 = monthly ? "MONTHLY TEST SERIES" : "DAILY TEST SERIES";
    for (int k = 0; k < 5; ++k) h.hgrp1[k] = i * 5 + k;
    h.hgrp2[0] = 1 + rng.below(10);
    h.hgrp3[0] = step;
    h.hgrp6[0] = i + 1;

    // Members: a pool of keys, each joining and perhaps leaving once.
    const int members = 10 + rng.below(20);
    for (int m = 0; m < members; ++m) {
      ListEntry e;
      e.lkey = 10001 + rng.below(5000);
      const int join = first + rng.below(last - first + 1);
      // About a third of the members may leave, on the day of joining at the earliest: with join
      // 40 and last 99 the index is 40 to 99. Drawing last itself counts as staying, so the flag
      // stays 0.
      const int leave = rng.below(3) == 0 ? join + rng.below(last - join + 1) : last;
      e.lbegdt = d.calendar[size_t(join)];
      e.lenddt = d.calendar[size_t(leave)];
      e.lflag = leave < last ? 1 : 0;
      e.lvalue = double(1 + rng.below(1000)) / 1000.0;
      x.lists.push_back(e);
    }
    // Levels compound their returns; counts drift, values follow level and count.
    const size_t ns = size_t(series);
    std::vector<float> tind(ns), aind(ns), iind(ns);
    std::vector<int> count(ns);
    // Series k starts at 100 times k + 1, so the levels of the first three begin at 100, 200 and
    // 300.
    for (int k = 0; k < series; ++k) {
      tind[size_t(k)] = aind[size_t(k)] = iind[size_t(k)] = 100.0f * float(k + 1);
      count[size_t(k)] = 20 + rng.below(80);
    }
    x.values.reserve(size_t(last - first + 1) * size_t(series));
    for (int t = first; t <= last; ++t) {
      // Made before the values of the same period, so the record holds the count and level reached
      // at the end of the period before. The last span is cut to the index's life: with step 3 and
      // eight periods the spans are 0 to 2, 3 to 5 and 6 to 7.
      if ((t - first) % step == 0) {
        Rebal r;
        r.rbegdt = d.calendar[size_t(t)];
        r.renddt = d.calendar[size_t(std::min(t + step - 1, last))];
        r.rfld[0] = count[0];
        r.rfld[1] = rng.below(5);  // additions
        r.rfld[2] = rng.below(5);  // deletions
        r.rval[0] = double(count[0]) * 2.5e7;
        r.rval[1] = 1.0 / double(count[0]);
        r.rval[2] = double(tind[0]);
        x.rebals.push_back(r);
      }
      for (int k = 0; k < series; ++k) {
        const size_t ks = size_t(k);
        IndValue v;
        v.date = d.calendar[size_t(t)];
        v.series = k + 1;
        // The count moves by one about every fiftieth time and does not fall below 1, which keeps
        // the reciprocal in the rebalancing record finite.
        if (rng.below(50) == 0) count[ks] += rng.below(2) == 0 ? 1 : (count[ks] > 1 ? -1 : 0);
        const int tot = count[ks] + rng.below(3);
        const float ret = vol * rng.unit();
        const float aret = ret + 0.00005f;
        const float iret = ret - 0.0002f;
        // The first period has no return, as it shows the starting level. In a gap the levels
        // stand still, so the next return compounds from the last level shown.
        if (t > first && rng.below(400) != 0) {  // now and then no return: a gap of -99
          tind[ks] *= 1.0f + ret;
          aind[ks] *= 1.0f + aret;
          iind[ks] *= 1.0f + iret;
          v.v[4] = double(ret);
          v.v[5] = double(aret);
          v.v[6] = double(iret);
          // Each bit of given marks the slot of v with the same number: 0x70 is slots 4 to 6, the
          // returns, and 0x38f below is slots 0 to 3 and 7 to 9, which every record has.
          v.given |= 0x70u;
        }
        v.v[0] = double(count[ks]);
        v.v[1] = double(tot);
        // Value grows with count and level: 50 members at level 100 give 1250000000.
        v.v[2] = double(count[ks]) * 2.5e7 * double(tind[ks]) / 100.0;
        v.v[3] = double(tot) * 2.5e7 * double(tind[ks]) / 100.0;
        v.v[7] = double(tind[ks]);
        v.v[8] = double(aind[ks]);
        v.v[9] = double(iind[ks]);
        v.given |= 0x38fu;
        x.values.push_back(v);
      }
    }
    d.indexes.push_back(std::move(x));
  }
  return d;
}

}  // namespace kevr_dbb

namespace kevr_dbb {

Description generate_merged(int nrec, int nmonths, uint32_t seed) {
  Description d;
  if (nmonths < 0) nmonths = 0;
  d.calendar = month_ends(19800101, nmonths);
  d.zmb_currencies = {"USD", "CAD", "EUR"};
  if (nrec <= 0 || nmonths == 0) return d;
  static const int kSic[] = {1311, 2834, 3571, 3674, 4911, 6021, 7372};
  static const char* const kAnnual[] = {"bal_ann", "is_ann"};
  // Started years count as whole ones, up to five: 30 months give 3, 72 months give 5.
  const int years = nmonths / 12 < 5 ? (nmonths + 11) / 12 : 5;
  Rng rng(seed);
  d.zmb_companies.reserve(size_t(nrec));
  for (int i = 0; i < nrec; ++i) {
    ZmbCompany c;
    c.gvkey = 1001 + i;
    // Every fifth record, from i = 4, is an index. It has items but no keys, securities or annual
    // values, and makes no draws for them.
    c.index = i % 5 == 4;
    c.conm = (c.index ? "TEST INDEX " : "TEST COMPANY ") + letters(i, 4);
    // front and back need a calendar that is not empty, which the early return above ensures.
    c.begdt = d.calendar.front();
    c.enddt = d.calendar.back();
    c.fyear1 = c.begdt / 10000;
    c.fyear2 = c.enddt / 10000;
    if (!c.index) {
      c.permco = 20001 + i;
      c.sic = kSic[rng.below(7)];
      const int nsec = 1 + rng.below(kZmbSecurities);
      for (int j = 0; j < nsec; ++j) {
        ZmbSecurity s;
        s.seq = j + 1;
        s.iid = "0" + std::to_string(j + 1);
        // Each company reserves kZmbSecurities numbers even when it has fewer securities, so
        // permnos stay unique across companies. The tickers use the same numbering.
        s.permno = 10001 + kZmbSecurities * i + j;
        char cusip[24];  // room for any int, so that the format cannot cut it
        std::snprintf(cusip, sizeof cusip, "%06d%02d", i % 1000000, 10 + j);
        s.cusip = cusip;
        s.ticker = letters(kZmbSecurities * i + j, 5);
        c.securities.push_back(s);
      }
    }
    // A monthly price walking from 10 and a yearly share count.
    float price = 10.0f + float(rng.below(90));
    for (int t = 0; t < nmonths; ++t) {
      price *= 1.0f + 0.05f * rng.unit();
      if (price < 0.01f) price = 0.01f;
      c.items.push_back(ZmbValue{d.calendar[size_t(t)], 1, double(price)});
    }
    // The calendar starts in January, so index 11 and every twelfth after it are Decembers. Fewer
    // than 12 months give no share counts.
    for (int t = 11; t < nmonths; t += 12)
      c.items.push_back(ZmbValue{d.calendar[size_t(t)], 2, double(1000 + rng.below(100000))});
    // Items go out grouped by series, and the stable sort keeps the dates within each series
    // ascending, as the parser of item lines demands.
    std::stable_sort(c.items.begin(), c.items.end(),
                     [](const ZmbValue& a, const ZmbValue& b) { return a.series < b.series; });
    if (!c.index)
      for (const char* m : kAnnual)
        for (int y = 1; y <= years; ++y)
          for (int s = 1; s <= 2; ++s)
            c.module_values.push_back(ZmbModuleValue{m, y, s, double(rng.below(1000000)) / 100.0});
    d.zmb_companies.push_back(std::move(c));
  }
  return d;
}

Description generate_treasury(int nissues, int ndays, uint32_t seed) {
  Description d;
  d.has_treasury = true;
  d.calendar = weekdays(19800102, ndays > 0 ? ndays : 0);
  if (nissues <= 0 || ndays <= 0) return d;
  const std::vector<int> ends = month_ends_of(d.calendar);
  Rng rng(seed);
  static const char* const kKinds[3] = {"BILL", "NOTE", "BOND"};
  d.issues.reserve(size_t(nissues));
  // Yields and prices move in whole basis points, so every value is the same
  // on every host.
  for (int i = 0; i < nissues; ++i) {
    TrsIssue x;
    x.treasno = kTreasnoxMin + 1 + i;
    // The start is at most half way in and always leaves at least one day, so the next draw has a
    // positive range, even with a single day.
    const int first = rng.below(ndays / 2 + 1);
    const int last = first + rng.below(ndays - first);
    const int begdt = d.calendar[size_t(first)], enddt = d.calendar[size_t(last)];
    // m0 and m1 enclose the month ends within the issue's life, and are equal when there is none,
    // as for 19800102 to 19800115. The coupon loop uses the same range and shortens its last step
    // so as not to pass m1: with eight month ends it pays on the first and the seventh.
    const auto m0 = std::lower_bound(ends.begin(), ends.end(), begdt);
    auto m1 = std::upper_bound(ends.begin(), ends.end(), enddt);
    const bool months = m0 < m1;
    const int kind = rng.below(3);
    x.master[0] = x.treasno;
    x.master[1] = kind + 1;
    x.master[2] = months ? *m0 : 0;
    x.master[3] = months ? *(m1 - 1) : 0;
    x.master[4] = begdt;
    x.master[5] = enddt;
    x.master_text[0] = "9128" + letters(i, 4);
    x.master_text[1] = std::to_string(200001 + i);  // its TREASNO
    // The yearly coupon in basis points: 450 is stored as 4.5 in the terms and paid as 2.25 each
    // half year.
    const int coupon_bp = kind == 0 ? 0 : 200 + rng.below(800);  // bills pay no coupon
    x.terms[0] = x.treasno;
    x.terms[1] = enddt;  // maturity
    x.terms[2] = begdt;  // first date traded
    x.terms[3] = kind + 1;
    x.terms[4] = coupon_bp;
    x.terms_dbl[0] = coupon_bp / 100.0;
    x.terms_dbl[1] = 1000.0 * (1 + rng.below(100));
    x.terms_text[0] = kKinds[kind];
    x.terms_text[1] = "TEST ISSUE " + letters(i, 4);
    x.terms_text[2] = "USD";
    x.terms_text[3] = kind == 0 ? "D" : "C";
    x.index[0] = x.treasno;
    x.index[1] = kind + 1;
    x.index[2] = 1;
    x.index_code = "TRS" + std::string(1, char('A' + kind));
    x.index_text[0] = kKinds[kind];
    x.index_text[1] = "Test treasury " + std::string(kKinds[kind]) + " " + std::to_string(x.treasno);
    x.index_text[2] = "Generated issue";
    x.index_text[3] = "Coupons semiannually on the month ends of its life";
    // Coupons every six month ends of the issue's life.
    if (kind != 0)
      for (auto m = m0; m < m1; m += std::min<long>(6, m1 - m))
        x.payments.push_back(TrsPayment{*m, int(x.payments.size()) + 1, coupon_bp / 200.0});
    // Daily yields and durations, bids and asks, index returns.
    int yield_bp = 300 + rng.below(900), price_bp = 9500 + rng.below(1000);
    for (int p = first; p <= last; ++p) {
      const int dt = d.calendar[size_t(p)];
      yield_bp = std::max(1, yield_bp + rng.below(11) - 5);
      // The drawn move is also the day's index return, as a fraction: 10 becomes 0.001. It is
      // recorded unchanged even where the floor holds the price up.
      const int move = rng.below(21) - 10;
      price_bp = std::max(100, price_bp + move);
      x.values.push_back(TrsValue{0, 1, dt, yield_bp / 100.0});
      // The duration falls to 0 on the issue's last day, counting 252 days to a year.
      x.values.push_back(TrsValue{0, 2, dt, (last - p) / 252.0});
      x.values.push_back(TrsValue{1, 1, dt, price_bp / 100.0});
      x.values.push_back(TrsValue{1, 2, dt, (price_bp + 3) / 100.0});
      x.values.push_back(TrsValue{2, 1, dt, move / 10000.0});
      // Month ends repeat the day's figures in groups 3 to 5, without a duration. The search
      // relies on the month ends being sorted.
      if (std::binary_search(ends.begin(), ends.end(), dt)) {
        x.values.push_back(TrsValue{3, 1, dt, yield_bp / 100.0});
        x.values.push_back(TrsValue{4, 1, dt, price_bp / 100.0});
        x.values.push_back(TrsValue{4, 2, dt, (price_bp + 3) / 100.0});
        x.values.push_back(TrsValue{5, 1, dt, move / 10000.0});
      }
    }
    // Values in the order the description lists them: module by module,
    // series by series, dates ascending.
    std::stable_sort(x.values.begin(), x.values.end(), [](const TrsValue& a, const TrsValue& b) {
      // Values were made day by day, so leaving equal pairs of group and series in place keeps
      // their dates ascending.
      return a.group != b.group ? a.group < b.group : a.series < b.series;
    });
    // The payment arrays hold the longest list (and the missing template).
    d.treasury.payment_capacity = std::max(d.treasury.payment_capacity, int(x.payments.size()) + 1);
    // Moved only now, after the payment count has been read from it.
    d.issues.push_back(std::move(x));
  }
  int rate_bp = 500;
  // One rate walks over the whole calendar by up to two basis points a day and does not go below
  // 1. The month-end series takes the same day's rate, so both agree on shared dates.
  for (int dt : d.calendar) {
    rate_bp = std::max(1, rate_bp + rng.below(5) - 2);
    d.globals.push_back(TrsValue{6, 1, dt, rate_bp / 100.0});
    if (std::binary_search(ends.begin(), ends.end(), dt)) d.globals.push_back(TrsValue{7, 1, dt, rate_bp / 100.0});
  }
  std::stable_sort(d.globals.begin(), d.globals.end(),
                   [](const TrsValue& a, const TrsValue& b) { return a.group < b.group; });
  return d;
}

}  // namespace kevr_dbb
