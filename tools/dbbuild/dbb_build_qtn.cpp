// Building a fundamentals root (set 200) from a description through the
// library's write side: kevr_qtn_newset, the calendar store, one
// kevr_qtn_insert per company; the close of the session builds the PERMCO and
// PERMNO indexes of the links. Nothing here writes a database file by hand.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dbb_shared.h"
#include "kevr.h"
#include "kevr_dbbuild.h"
#include "objects/kevr_cmp.h"

namespace kevr_dbb {
using namespace detail;
namespace {

// Data flags of the header: what the company has.
constexpr int kSegFlags[8] = {0x100000, 0x80000, 0x4000, 0x8000, 0x400, 0x20000, 0x10000, 0x2000};

std::vector<int> year_ends(const QtnLayout& l) {
  std::vector<int> v;
  for (int y = 0; y < l.years; ++y) v.push_back((l.first_year + y) * 10000 + 1231);
  return v;
}
int last_day(int y, int m) {
  static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : md[m - 1];
}
// The quarter ends over the layout's years.
std::vector<int> quarter_ends(const QtnLayout& l) {
  std::vector<int> v;
  for (int y = l.first_year; y < l.first_year + l.years; ++y)
    for (int m = 3; m <= 12; m += 3) v.push_back(y * 10000 + m * 100 + last_day(y, m));
  return v;
}

// Whether calendar `calid` of the root holds dates.
bool has_dates(const std::string& root, int calid) {
  const int k = kevr_openroot(root.c_str(), "R");
  if (k < 0) return false;
  std::vector<int> days;
  const bool dated = stored_calendar(k, calid, &days) && !days.empty();
  kevr_closeroot(k);
  err_msg[0] = 0;
  return dated;
}

void put_code(char (&code)[4], const std::string& t) {
  std::memset(code, 0, sizeof code);
  if (t.empty()) {
    code[0] = code[1] = ' ';
    return;
  }
  std::memcpy(code, t.data(), std::min(t.size(), sizeof code - 1));
}

// Fills a period-descriptor series and its item and footnote series from the
// rows of one kind of period; period(row) is the row's calendar period.
template <class P>
bool fill_periods(const std::vector<QtnPeriod>& rows, P period, bool annual, KEVR_TIMESERIES* perdes,
                  KEVR_TIMESERIES** items, int nitems, KEVR_TIMESERIES** ftnts, int nftnts) {
  auto empty_all = [&]() {
    perdes->beg = perdes->end = 0;
    for (int i = 0; i < nitems; ++i) items[i]->beg = items[i]->end = 0;
    for (int i = 0; i < nftnts; ++i) ftnts[i]->beg = ftnts[i]->end = 0;
  };
  if (rows.empty()) {
    empty_all();
    return true;
  }
  const int beg = period(rows.front()), end = period(rows.back());
  if (end >= perdes->maxarr || (nitems > 0 && end >= items[0]->maxarr) || (nftnts > 0 && end >= ftnts[0]->maxarr))
    return false;
  // The years or quarters between the rows hold the gap values.
  for (int p = beg; p <= end; ++p) {
    kevr_qtn_overlay_init_perdes(static_cast<KEVR_QTN_PERDES*>(perdes->arr) + p, perdes->cal->caldt[p]);
    for (int i = 0; i < nitems; ++i) static_cast<float*>(items[i]->arr)[p] = qtn_miss_na;
    for (int i = 0; i < nftnts; ++i) put_code(static_cast<KEVR_QTN_FTNT*>(ftnts[i]->arr)[p].code, "");
  }
  for (const QtnPeriod& r : rows) {
    const int p = period(r);
    KEVR_QTN_PERDES* d = static_cast<KEVR_QTN_PERDES*>(perdes->arr) + p;
    d->year = d->year2 = r.year;
    d->qtr = d->qtr2 = annual ? 4 : r.qtr;
    d->fyemonth = r.fyr;
    d->int_20 = 1;  // update and source codes: fresh data
    d->int_24 = 1;
    for (int i = 0; i < nitems && size_t(i) < r.items.size(); ++i) static_cast<float*>(items[i]->arr)[p] = r.items[size_t(i)];
    for (int i = 0; i < nftnts && size_t(i) < r.ftnts.size(); ++i)
      put_code(static_cast<KEVR_QTN_FTNT*>(ftnts[i]->arr)[p].code, r.ftnts[size_t(i)]);
  }
  perdes->beg = beg;
  perdes->end = end;
  for (int i = 0; i < nitems; ++i) {
    items[i]->beg = beg;
    items[i]->end = end;
  }
  for (int i = 0; i < nftnts; ++i) {
    ftnts[i]->beg = beg;
    ftnts[i]->end = end;
  }
  return true;
}

// One segment record of its kind's type.
void put_segment(const QtnSegment& g, unsigned char* rec, size_t size) {
  std::memset(rec, 0, size);
  std::memcpy(rec, &g.year, 4);
  std::memcpy(rec + 4, &g.fyr, 4);
  auto text = [&](size_t off, size_t width) {
    std::memcpy(rec + off, g.text.data(), std::min(g.text.size(), width - 1));
  };
  const float f = float(g.value);
  switch (g.kind) {
    case 0:  // cur
      std::memcpy(rec + 8, &g.year2, 4);
      std::memcpy(rec + 16, &g.value, 8);
      text(32, 4);
      break;
    case 1:  // src
      std::memcpy(rec + 8, &g.year2, 4);
      text(16, 4);
      break;
    case 2:  // prod
      std::memcpy(rec + 16, &f, 4);
      text(32, 16);
      break;
    case 3:  // cust
      std::memcpy(rec + 16, &f, 4);
      text(72, 16);
      break;
    case 4: text(16, 16); break;  // dtl
    case 5:                       // itm
      std::memcpy(rec + 16, &g.year2, 4);
      std::memcpy(rec + 20, &g.number, 4);
      std::memcpy(rec + 28, &f, 4);
      text(200, 16);
      break;
    case 6: text(32, 16); break;  // naics
    default: text(16, 16); break;  // geo
  }
}

}  // namespace

int detail::build_qtn(const std::string& root, const Description& d, const Fail& fail) {
  const QtnLayout& l = d.qtn_set;
  if (fail.stopped("create set 200")) return -1;
  const int made = kevr_qtn_newset(root.c_str(), KEVR_QTN_SETID, QTN_ALL_MODULES);
  if (made < 0) return fail("the fundamentals set was not created");
  if (made == 2) return fail("the fundamentals set exists already");
  // The monthly calendar is the root's own, shared with its monthly sets: the
  // companies' fiscal years are placed on it, and so are the price series. A
  // root that no set gave one gets the month ends of the layout's years, as
  // a monthly set over those years would give it.
  if (save_calendar(root, KEVR_CALID_ANNUAL, year_ends(l), fail) != 0 ||
      save_calendar(root, KEVR_CALID_QUARTERLY, quarter_ends(l), fail) != 0)
    return -1;
  if (!has_dates(root, KEVR_CALID_MONTHLY) &&
      save_calendar(root, KEVR_CALID_MONTHLY, month_ends(l.first_year * 10000 + 101, 12 * l.years), fail) != 0)
    return -1;

  KEVR_QTN q{};
  const int k = kevr_qtn_open(root.c_str(), KEVR_QTN_SETID, &q, QTN_ALL_MODULES, "RW", 0);
  if (k < 0) return fail("the fundamentals set does not open for writing");
  auto close = [&]() { kevr_qtn_close(k, KEVR_QTN_SETID, &q); };
  // The modules hold at least the series the qtnset line names (more when
  // the library directory serves a wider layout as well).
  if (q.iaitems_num < l.items || q.iaftnts_num < l.ftnts || q.iqitems_num < l.items || q.iqftnts_num < l.ftnts) {
    close();
    return fail("the fundamentals set's item modules hold fewer series than the qtnset line names");
  }
  KEVR_ARRAY* const segs[8] = {q.segcur_arr, q.segsrc_arr, q.segprod_arr,  q.segcust_arr,
                               q.segdtl_arr, q.segitm_arr, q.segnaics_arr, q.seggeo_arr};
  static const KEVR_CMP_FN kSegOrder[8] = {kevr_cmp_qtn_segcur, kevr_cmp_qtn_segsrc,  kevr_cmp_qtn_segprod,
                                           kevr_cmp_qtn_segcust, kevr_cmp_qtn_segdtl, kevr_cmp_qtn_segitm,
                                           kevr_cmp_qtn_segnaics, kevr_cmp_qtn_seggeo};
  for (const Company& c : d.companies) {
    const std::string who = "GVKEY " + std::to_string(c.gvkey);
    if (fail.stopped("write company " + std::to_string(c.gvkey))) {
      close();
      return -1;
    }
    if (kevr_qtn_null(&q) != 0) {
      close();
      return fail(who + ": the structure was not emptied");
    }
    KEVR_QTN_HEADER* h = q.header;
    *h = KEVR_QTN_HEADER{};
    h->gvkey = c.gvkey;
    h->permno = c.permno;
    h->permco = c.permco;
    h->databegdt = c.databegdt;
    h->dataenddt = c.dataenddt;
    put_text(h->text_160, sizeof h->text_160, c.coname);
    put_text(h->text_104, sizeof h->text_104, c.ticker);
    put_text(h->text_140, sizeof h->text_140, c.cusip);
    if (!c.annual.empty()) {
      h->annbegyr = c.annual.front().year;
      h->annendyr = c.annual.back().year;
    }
    if (!c.quarterly.empty()) {
      h->qtrbegyq = c.quarterly.front().year * 10 + c.quarterly.front().qtr;
      h->qtrendyq = c.quarterly.back().year * 10 + c.quarterly.back().qtr;
    }
    h->hdrflags = 1 | (c.annual.empty() ? 0 : 2) | (c.quarterly.empty() ? 0 : 4) | (c.links.empty() ? 0 : 0x20) |
                  (c.names.empty() ? 0 : 0x40);
    for (const QtnSegment& g : c.segments) h->hdrflags |= kSegFlags[g.kind];

    const bool arrays_ok =
        fill_array<KEVR_QTN_NAME>(q.names_arr, c.names, [](const QtnName& n, KEVR_QTN_NAME* r) {
          r->chgdt = n.chgdt;
          r->chgenddt = n.chgenddt;
          put_text(r->text_136, sizeof r->text_136, n.coname);
          put_text(r->text_80, sizeof r->text_80, n.ticker);
        }) &&
        fill_array<KEVR_QTN_LINK>(q.link_arr, c.links, [](const QtnLink& x, KEVR_QTN_LINK* r) {
          r->linkdt = x.linkdt;
          r->linkenddt = x.linkenddt;
          r->permno = x.permno;
          r->permco = x.permco;
          put_text(r->linktype, sizeof r->linktype, x.linktype);
          put_text(r->linkprim, sizeof r->linkprim, x.linkprim);
        });
    if (!arrays_ok) {
      close();
      return fail(who + ": more names or links than the arrays hold");
    }
    for (int s = 0; s < 8; ++s) segs[s]->num = 0;
    for (const QtnSegment& g : c.segments) {
      KEVR_ARRAY* a = segs[g.kind];
      if (a->num >= a->maxarr - 1) {
        close();
        return fail(who + ": more " + kQtnSegmentKinds[g.kind] + " segments than the array holds");
      }
      put_segment(g, static_cast<unsigned char*>(a->arr) + size_t(a->num) * size_t(a->size), size_t(a->size));
      ++a->num;
    }
    for (int s = 0; s < 8; ++s) std::qsort(segs[s]->arr, size_t(segs[s]->num), size_t(segs[s]->size), kSegOrder[s]);

    const bool series_ok =
        fill_periods(c.annual, [&](const QtnPeriod& r) { return r.year - l.first_year + 1; }, true, q.aperdes_ts,
                     q.iaitems_ts, q.iaitems_num, q.iaftnts_ts, q.iaftnts_num) &&
        fill_periods(c.quarterly, [&](const QtnPeriod& r) { return (r.year - l.first_year) * 4 + r.qtr; }, false,
                     q.qperdes_ts, q.iqitems_ts, q.iqitems_num, q.iqftnts_ts, q.iqftnts_num);
    if (!series_ok) {
      close();
      return fail(who + ": more periods than the series hold");
    }
    const int rc = kevr_qtn_insert(k, KEVR_QTN_SETID, c.gvkey, &q, QTN_ALL_MODULES);
    if (rc != 0) {
      close();
      return fail(rc == 2 ? who + " given twice" : who + " was not written");
    }
  }
  // The PERMCO and PERMNO indexes of the links are built from the records
  // written when the set closes.
  if (kevr_qtn_close(k, KEVR_QTN_SETID, &q) != 0) return fail("the fundamentals set did not close");
  return 0;
}

}  // namespace kevr_dbb
