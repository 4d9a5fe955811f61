// Overlays of one QTN company (the source) onto another structure of the
// same set (the target): the target takes the source's values wherever the
// source has data and keeps its own elsewhere; the stretch between the two
// companies' data is filled with the values that mark missing data. Series
// are overlaid period by period with a gap initialiser, arrays of rows are
// merged by their comparator, the header by its own rules, and the whole
// structure by the data flags of the source's header.
//
// Target and source are allocated alike (same modules, types, element sizes,
// capacities and calendars); an overlay still never writes outside the
// target's storage, and passes over objects that either structure lacks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>

#include "../objects/kevr_cmp.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

// Fills exactly four bytes: two spaces, then two NULs, so the code reads as the text of two
// blanks. The caller must have four writable bytes at p.
void put_blank_code(unsigned char* p) {
  p[0] = ' ';
  p[1] = ' ';
  p[2] = 0;
  p[3] = 0;
}

}  // namespace

// ---- Element initialisers ---------------------------------------------------------------

void* kevr_qtn_overlay_init_float(void* elem, int) {
  // The value goes in through memcpy because elem is a raw storage address; the series must have
  // elements of at least a float's size.
  const float v = qtn_miss_na;
  std::memcpy(elem, &v, sizeof v);
  return elem;
}

// For integer series zero stands for missing data, unlike the float series, which have a value of
// their own for it.
void* kevr_qtn_overlay_init_int(void* elem, int) {
  std::memset(elem, 0, sizeof(int32_t));
  return elem;
}

// A gap in a footnote series is a blank code, not zero bytes, so a reader of the text finds two
// spaces.
void* kevr_qtn_overlay_init_ftnt(void* elem, int) {
  put_blank_code(static_cast<unsigned char*>(elem));
  return elem;
}

void* kevr_qtn_overlay_init_css(void* elem, int) {
  std::memset(elem, 0, sizeof(KEVR_QTN_CSS));
  return elem;
}

void* kevr_qtn_overlay_init_fundper(void* elem, int) {
  std::memset(elem, 0, sizeof(KEVR_QTN_FUNDPER));
  return elem;
}

// Unlike the other initialisers this one uses its second argument, a yyyymmdd date. For 20240630
// the year is 2024 and the month 6 gives 6 / 4 + 1 = 2; months 3, 9 and 12 give 1, 3 and 4. A date
// of 0, which kevr_qtn_overlay_init_ts_rng passes when it has no calendar date, gives year 0 and
// quarter 1.
void* kevr_qtn_overlay_init_perdes(void* elem, int date) {
  KEVR_QTN_PERDES r{};
  auto* codes = reinterpret_cast<unsigned char*>(r.code_64);
  for (int k = 0; k < 8; ++k) put_blank_code(codes + 4 * k);
  // The quarter of a quarter-end month 3, 6, 9 or 12.
  r.year = r.year2 = date / 10000;
  r.qtr = r.qtr2 = date / 100 % 100 / 4 + 1;
  // The record is built in a local and copied whole, so the element must be at least sizeof r
  // bytes, whatever size the series states.
  std::memcpy(elem, &r, sizeof r);
  return elem;
}

void* kevr_qtn_overlay_init_geoseg(void* elem, int) {
  KEVR_QTN_GEOSEG r{};
  auto* groups = reinterpret_cast<unsigned char*>(r.codes);
  // The codes are ten groups of 20 bytes. The first two bytes of each become spaces and the rest
  // stay zero from the initialisation of r, so each group starts with a terminated blank text.
  for (int g = 0; g < 10; ++g) groups[20 * g] = groups[20 * g + 1] = ' ';
  std::memcpy(elem, &r, sizeof r);
  return elem;
}

// The three float arrays get the missing value, the 20 four-byte codes become blank, and whatever
// else the record holds stays zero. A float array added to the record needs its own fill here, or
// its gaps would read as real zeros.
void* kevr_qtn_overlay_init_isegitem(void* elem, int) {
  KEVR_QTN_SEGITEMS r{};
  std::fill(std::begin(r.flt_0), std::end(r.flt_0), qtn_miss_na);
  std::fill(std::begin(r.flt_88), std::end(r.flt_88), qtn_miss_na);
  std::fill(std::begin(r.flt_112), std::end(r.flt_112), qtn_miss_na);
  auto* codes = reinterpret_cast<unsigned char*>(r.codes);
  for (int k = 0; k < 20; ++k) put_blank_code(codes + 4 * k);
  std::memcpy(elem, &r, sizeof r);
  return elem;
}

// ---- Series -------------------------------------------------------------------------------

KEVR_TIMESERIES* kevr_qtn_overlay_init_ts_rng(KEVR_TIMESERIES* ts, int first, int last, KEVR_QTN_INIT_FN init) {
  if (ts == nullptr || ts->arr == nullptr || init == nullptr) return ts;
  const KEVR_CAL* cal = ts->cal;
  // Both ends are inclusive and are clipped to the storage: with maxarr 50, a range of -3 to 60
  // initialises periods 0 to 49. An inverted range does nothing.
  for (int p = std::max(first, 0); p <= last && p < ts->maxarr; ++p) {
    // The period's date comes from the calendar of the series being filled. It is 0 when there is
    // no calendar or the period lies past its last day or its capacity, so the initialiser is
    // still called.
    const int date = cal != nullptr && cal->caldt != nullptr && p <= cal->ndays && p < cal->maxarr ? cal->caldt[p] : 0;
    init(elem_bytes(ts, p), date);
  }
  return ts;
}

// Initialises the first n rows, clipped to the capacity, and leaves the row count alone. The
// second argument handed to init is the row index, not a date, so an initialiser that works from a
// date does not suit it.
KEVR_ARRAY* kevr_qtn_overlay_init_arr_rng(KEVR_ARRAY* arr, int n, KEVR_QTN_INIT_FN init) {
  if (arr == nullptr || arr->arr == nullptr || init == nullptr) return arr;
  for (int i = 0; i < n && i < arr->maxarr; ++i) init(row_bytes(arr, i), i);
  return arr;
}

// The source comes first here, while the array and module overlays take the target first. With the
// source at 5 to 8 and the target at 12 to 20, periods 5 to 8 are copied, 9 to 11 are initialised,
// and the target then runs from 5 to 20. Where the two ranges overlap, the source's values win.
void kevr_qtn_overlay_timeseries(KEVR_TIMESERIES* source, KEVR_TIMESERIES* target, KEVR_QTN_INIT_FN init) {
  if (source == nullptr || target == nullptr || source->arr == nullptr || target->arr == nullptr) return;
  // The target's old range is kept in locals because the gap tests and the final widening must
  // both work from the range before the overlay.
  const int sb = source->beg, se = source->end, tb = target->beg, te = target->end;
  // An end of 0 marks a series without data, so there is nothing to copy and the target stays as
  // it is.
  if (se == 0) return;
  // Corresponding periods of two series allocated alike; what lies outside
  // either one's storage is never written.
  const int limit = std::min(source->maxarr, target->maxarr) - 1;
  // A source range that is inverted or outside the common storage, or an element size that
  // differs, leaves the target untouched and gives no report.
  if (sb < 0 || sb > se || se > limit || source->size != target->size) return;
  // The periods from sb to se are copied as one block, both ends included, which is why the count
  // is se - sb + 1.
  std::memcpy(elem_bytes(target, sb), elem_bytes(source, sb), size_t(se - sb + 1) * size_t(source->size));
  // The gap when the target's data starts later. Ranges that touch have none: a source ending at 8
  // and a target starting at 9 fail the test, since 9 is not above 8 + 1.
  if (tb > se + 1) kevr_qtn_overlay_init_ts_rng(target, se + 1, tb - 1, init);
  // The gap when the target's data ends earlier: a target ending at 3 and a source starting at 6
  // get periods 4 and 5 initialised. The test of te keeps an empty target, whose end is 0, from
  // being taken for one with data up to period 0.
  if (te != 0 && te + 1 < sb) kevr_qtn_overlay_init_ts_rng(target, te + 1, sb - 1, init);
  // The range can only widen. A begin or end of 0 counts as unset and takes the source's value.
  if (tb == 0 || sb < tb) target->beg = sb;
  if (te == 0 || se > te) target->end = se;
}

// ---- Arrays -------------------------------------------------------------------------------

namespace {

// Rows a merge target holds at most.
int merge_room(const KEVR_ARRAY* a) { return a->maxarr - 2; }

// The equal row size is what lets the callers copy rows byte by byte from one array to the other.
// The target's count is held to its capacity, so rows can be appended from it.
bool rows_fit(const KEVR_ARRAY* target, const KEVR_ARRAY* source) {
  return target != nullptr && source != nullptr && target->arr != nullptr && source->arr != nullptr &&
         target->size == source->size && source->num >= 0 && target->num >= 0 && target->num <= target->maxarr;
}

}  // namespace

// Overlays by position, without comparing rows: a source of 3 rows on a target of 5 replaces rows
// 0 to 2, keeps rows 3 and 4, and leaves the count at 5. Returns the target, or null after a
// report.
KEVR_ARRAY* kevr_qtn_overlay_array(KEVR_ARRAY* target, KEVR_ARRAY* source) {
  static const char* const fn = "kevr_qtn_overlay_array";
  if (!rows_fit(target, source)) {
    kevr_errprintf(9999, 1296, 101, 0, "array", fn);
    return nullptr;
  }
  // Tested before the copy, so a source that does not fit leaves the target unchanged. A target
  // with a capacity of 10 takes at most 8 rows.
  if (source->num > merge_room(target)) {
    kevr_errprintf(1275, 1275, 103, 1, fn);
    return nullptr;
  }
  std::memcpy(target->arr, source->arr, size_t(source->num) * size_t(source->size));
  target->num = std::max(target->num, source->num);
  return target;
}

// Adds the source's rows whose key the target lacks, then sorts. On equal keys the target's row
// stays, the reverse of the series overlay. The result is the target, or null after a report.
KEVR_ARRAY* kevr_qtn_overlay_merge_array(KEVR_ARRAY* target, KEVR_ARRAY* source, KEVR_CMP_FN cmp) {
  static const char* const fn = "kevr_qtn_overlay_merge_array";
  if (!rows_fit(target, source) || cmp == nullptr) {
    kevr_errprintf(9999, 1296, 101, 0, "array", fn);
    return nullptr;
  }
  // An empty target has nothing to compare with, so the source's rows are copied over as they
  // stand and only sorted below.
  if (target->num == 0) {
    if (kevr_qtn_overlay_array(target, source) == nullptr) return nullptr;
  } else {
    // The target's rows by the comparator: a source row equal to one of them
    // (or to a source row taken before it) is dropped.
    auto less = [cmp](const void* a, const void* b) { return cmp(a, b) < 0; };
    // The set holds pointers into the target's storage, not copies of rows. The rows must
    // therefore stay in place while it is in use, which is why the sort waits until the merge is
    // done.
    std::set<const void*, decltype(less)> held(less);
    for (int r = 0; r < target->num; ++r) held.insert(row_bytes(target, r));
    for (int r = 0; r < source->num; ++r) {
      const void* row = row_bytes(source, r);
      if (held.count(row) != 0) continue;
      // Tested after the duplicate check, so a full target still accepts a source that brings
      // nothing new. On this failure the rows appended so far remain in the target, counted but
      // not sorted.
      if (target->num >= merge_room(target)) {
        kevr_errprintf(1275, 1275, 103, 1, fn);
        return nullptr;
      }
      void* slot = row_bytes(target, target->num);
      std::memcpy(slot, row, size_t(target->size));
      // The new row is entered by its address in the target, so a later source row with the same
      // key is found and dropped too.
      held.insert(slot);
      ++target->num;
    }
  }
  // Both branches end here, so the rows are in comparator order however they arrived. The
  // comparator must define a consistent order, since the set and the sort both rely on it.
  std::qsort(target->arr, size_t(target->num), size_t(target->size), cmp);
  return target;
}

// ---- Module overlays ----------------------------------------------------------------------

namespace {

bool present(const KEVR_TIMESERIES* ts) { return ts != nullptr && ts->end != 0; }

// Takes the target first and swaps the two for kevr_qtn_overlay_timeseries. A source series that
// is absent or empty leaves the target's alone.
void overlay_one(KEVR_TIMESERIES* t, KEVR_TIMESERIES* s, KEVR_QTN_INIT_FN init) {
  if (t != nullptr && present(s)) kevr_qtn_overlay_timeseries(s, t, init);
}

// Series i of the source's table onto series i of the target's, for each i
// both tables hold.
void overlay_table(KEVR_TIMESERIES** t, int tn, KEVR_TIMESERIES** s, int sn, KEVR_QTN_INIT_FN init) {
  if (t == nullptr || s == nullptr) return;
  // Stops at the shorter table, so further series of the target keep their data and further ones
  // of the source are passed over.
  for (int i = 0; i < sn && i < tn; ++i) overlay_one(t[i], s[i], init);
}

bool pair(const KEVR_QTN* t, const KEVR_QTN* s) { return t != nullptr && s != nullptr; }

}  // namespace

// Like the other module overlays, it returns t whether or not anything was copied, so its result
// tells nothing about success.
KEVR_QTN* kevr_qtn_overlay_ann_item(KEVR_QTN* t, KEVR_QTN* s) {
  if (pair(t, s)) overlay_table(t->iaitems_ts, t->iaitems_num, s->iaitems_ts, s->iaitems_num, kevr_qtn_overlay_init_float);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_qtr_item(KEVR_QTN* t, KEVR_QTN* s) {
  if (pair(t, s)) overlay_table(t->iqitems_ts, t->iqitems_num, s->iqitems_ts, s->iqitems_num, kevr_qtn_overlay_init_float);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_ann_ftnt(KEVR_QTN* t, KEVR_QTN* s) {
  if (pair(t, s)) overlay_table(t->iaftnts_ts, t->iaftnts_num, s->iaftnts_ts, s->iaftnts_num, kevr_qtn_overlay_init_ftnt);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_qtr_ftnt(KEVR_QTN* t, KEVR_QTN* s) {
  if (pair(t, s)) overlay_table(t->iqftnts_ts, t->iqftnts_num, s->iqftnts_ts, s->iqftnts_num, kevr_qtn_overlay_init_ftnt);
  return t;
}

// Periods in a gap get the year and quarter worked out from the target's own calendar, so they
// stay described though neither company has data there.
KEVR_QTN* kevr_qtn_overlay_ann_perdes(KEVR_QTN* t, KEVR_QTN* s) {
  if (pair(t, s)) overlay_one(t->aperdes_ts, s->aperdes_ts, kevr_qtn_overlay_init_perdes);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_qtr_perdes(KEVR_QTN* t, KEVR_QTN* s) {
  if (pair(t, s)) overlay_one(t->qperdes_ts, s->qperdes_ts, kevr_qtn_overlay_init_perdes);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_geoseg(KEVR_QTN* t, KEVR_QTN* s) {
  if (pair(t, s)) overlay_one(t->geoseg_ts, s->geoseg_ts, kevr_qtn_overlay_init_geoseg);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_bankann(KEVR_QTN* t, KEVR_QTN* s) {
  if (!pair(t, s)) return t;
  // The key is taken over even when none of the source's series holds data.
  t->bankann_key = s->bankann_key;
  overlay_table(t->baftnts_ts, t->baftnts_num, s->baftnts_ts, s->baftnts_num, kevr_qtn_overlay_init_ftnt);
  overlay_table(t->baitems_ts, t->baitems_num, s->baitems_ts, s->baitems_num, kevr_qtn_overlay_init_float);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_bankqtr(KEVR_QTN* t, KEVR_QTN* s) {
  if (!pair(t, s)) return t;
  t->bankqtr_key = s->bankqtr_key;
  overlay_table(t->bqftnts_ts, t->bqftnts_num, s->bqftnts_ts, s->bqftnts_num, kevr_qtn_overlay_init_ftnt);
  overlay_table(t->bqitems_ts, t->bqitems_num, s->bqitems_ts, s->bqitems_num, kevr_qtn_overlay_init_float);
  return t;
}

// Annual and quarterly series go in one call. Gaps in the item series become the missing float,
// gaps in the period records zero bytes.
KEVR_QTN* kevr_qtn_overlay_indfund(KEVR_QTN* t, KEVR_QTN* s) {
  if (!pair(t, s)) return t;
  t->indfund_key = s->indfund_key;
  t->indfund_reserved = s->indfund_reserved;
  overlay_table(t->faitems_ts, t->faitems_num, s->faitems_ts, s->faitems_num, kevr_qtn_overlay_init_float);
  overlay_table(t->fqitems_ts, t->fqitems_num, s->fqitems_ts, s->fqitems_num, kevr_qtn_overlay_init_float);
  overlay_one(t->faperdes_ts, s->faperdes_ts, kevr_qtn_overlay_init_fundper);
  overlay_one(t->fqperdes_ts, s->fqperdes_ts, kevr_qtn_overlay_init_fundper);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_pde(KEVR_QTN* t, KEVR_QTN* s) {
  if (!pair(t, s)) return t;
  t->pdes_key = s->pdes_key;
  // Pointers to members let one loop pair the same series of both structures. A series listed here
  // must hold floats, as its gaps are filled with the missing float; series of other types follow
  // with their own initialisers.
  KEVR_TIMESERIES* KEVR_QTN::*const floats[] = {
      &KEVR_QTN::prch_ts,   &KEVR_QTN::prcl_ts,  &KEVR_QTN::prcc_ts,   &KEVR_QTN::div_ts,    &KEVR_QTN::ern_ts,
      &KEVR_QTN::shstrd_ts, &KEVR_QTN::divrte_ts, &KEVR_QTN::rawadj_ts, &KEVR_QTN::cumadj_ts, &KEVR_QTN::bkv_ts,
      &KEVR_QTN::cheqvm_ts, &KEVR_QTN::cshoq_ts, &KEVR_QTN::navm_ts,   &KEVR_QTN::oeps12_ts, &KEVR_QTN::csfsm_ts,
      &KEVR_QTN::epsh12_ts,
  };
  for (auto f : floats) overlay_one(t->*f, s->*f, kevr_qtn_overlay_init_float);
  overlay_one(t->gics_ts, s->gics_ts, kevr_qtn_overlay_init_int);
  overlay_one(t->cpspin_ts, s->cpspin_ts, kevr_qtn_overlay_init_css);
  for (auto f : {&KEVR_QTN::div_ftnt_ts, &KEVR_QTN::rawadj_ftnt_ts, &KEVR_QTN::comsta_ftnt_ts, &KEVR_QTN::isa_ftnt_ts})
    overlay_one(t->*f, s->*f, kevr_qtn_overlay_init_ftnt);
  return t;
}

KEVR_QTN* kevr_qtn_overlay_iseg(KEVR_QTN* t, KEVR_QTN* s) {
  if (!pair(t, s)) return t;
  t->indsegs_key = s->indsegs_key;
  // The slot tables of both hold indsegs_num entries (100 in every root).
  const int n = std::min(s->indsegs_num, t->indsegs_num);
  // The target's count drops to the source's when that is smaller: 100 against 40 becomes 40. It
  // is set before the tables are tested, so it changes even when one of them is absent.
  t->indsegs_num = s->indsegs_num <= t->indsegs_num ? s->indsegs_num : t->indsegs_num;
  if (t->segids_arr == nullptr || s->segids_arr == nullptr || t->segdata_ts == nullptr || s->segdata_ts == nullptr)
    return t;
  for (int i = 0; i < n; ++i) {
    KEVR_ARRAY* sa = s->segids_arr[i];
    KEVR_ARRAY* ta = t->segids_arr[i];
    // A slot without an identifying row in the source is unused: the target keeps its row and its
    // data series for that slot.
    if (sa == nullptr || sa->num <= 0 || sa->arr == nullptr) continue;
    // The identifying row is copied only if the target has room for one row of the same size. The
    // data series below is overlaid in either case.
    if (ta != nullptr && ta->arr != nullptr && ta->maxarr >= 1 && ta->size == sa->size &&
        sa->size >= int(sizeof(KEVR_QTN_SEGIDS))) {
      std::memcpy(ta->arr, sa->arr, sizeof(KEVR_QTN_SEGIDS));
      ta->num = 1;
    }
    overlay_one(t->segdata_ts[i], s->segdata_ts[i], kevr_qtn_overlay_init_isegitem);
  }
  return t;
}

KEVR_QTN* kevr_qtn_overlay_sic(KEVR_QTN* t, KEVR_QTN* s) {
  // A first integer of 0 means the source has no data here, and the target's record stays.
  // Otherwise the record is replaced as a whole, not field by field.
  if (pair(t, s) && t->sic != nullptr && s->sic != nullptr && s->sic->int_0 != 0) std::memcpy(t->sic, s->sic, sizeof *t->sic);
  return t;
}

// ---- Header -------------------------------------------------------------------------------

namespace {

// Copies header fields by position rather than by name: words are four bytes each, so word 8
// starts at byte 32, and texts go by byte offset. A field inserted or resized in the header shifts
// these positions, and the numbers in kevr_qtn_overlay_header must follow.
struct HeaderCopy {
  KEVR_QTN_HEADER* h;
  const KEVR_QTN_HEADER* r;

  unsigned char* hb() const { return reinterpret_cast<unsigned char*>(h); }
  const unsigned char* rb() const { return reinterpret_cast<const unsigned char*>(r); }
  int word(const unsigned char* b, int w) const { return int_at(b, 4 * w); }
  void copy_word(int w) const { std::memcpy(hb() + 4 * w, rb() + 4 * w, 4); }
  void word_if_set(int w) const {
    // Zero in the source means no value, so the target's word survives.
    if (word(rb(), w) != 0) copy_word(w);
  }
  // The text of `width` bytes at byte `off`, kept NUL-terminated in the target.
  void copy_text(int off, int width) const {
    std::memcpy(hb() + off, rb() + off, size_t(width));
    // The last byte is given up for the terminator, so a text of width 4 keeps at most three
    // characters.
    hb()[off + width - 1] = 0;
  }
  void text_if_set(int off, int width) const {
    // Only the first byte decides: a source text that begins with NUL counts as empty.
    if (rb()[off] != 0) copy_text(off, width);
  }
  void text_trimmed(int off, int width) const {
    // Copied without a test, so an empty source text clears the target's. The trimming is done on
    // the target's copy and the source is not altered.
    copy_text(off, width);
    kevr_util_strtrim(reinterpret_cast<char*>(hb() + off));
  }
};

// The earliest non-zero first value and the latest last value of a pair.
void widen(int32_t* hbeg, int32_t* hend, int32_t rbeg, int32_t rend) {
  // A target of 1980 to 2000 widened by 1975 to 1990 becomes 1975 to 2000. A first value of 0
  // means none: it never replaces a set one, and a target that has it takes the source's.
  if (*hbeg == 0 || (rbeg != 0 && rbeg < *hbeg)) *hbeg = rbeg;
  if (rend > *hend) *hend = rend;
}

}  // namespace

KEVR_QTN* kevr_qtn_overlay_header(KEVR_QTN* t, KEVR_QTN* s) {
  if (!pair(t, s)) return t;
  t->gvkey = s->gvkey;
  if (t->header == nullptr || s->header == nullptr) return t;
  KEVR_QTN_HEADER* H = t->header;
  const KEVR_QTN_HEADER* R = s->header;
  const HeaderCopy c{H, R};
  // The source's flags decide which groups of fields are copied. The bits are those
  // kevr_qtn_overlay_qtn tests, so a source without flags passes on just the fields copied without
  // a flag test.
  const int f = R->hdrflags;
  H->gvkey = s->gvkey;
  c.word_if_set(8);
  c.text_if_set(140, 16);
  c.text_if_set(156, 4);
  c.text_if_set(160, 64);
  c.word_if_set(10);
  c.text_if_set(288, 16);
  // The mask joins 0x1000, 0x200 and 2, so one of the three bits is enough. These words are copied
  // even when zero, unlike those that go through word_if_set.
  if (f & 0x1202)
    for (int w = 23; w <= 25; ++w) c.copy_word(w);
  if (f & 0x1006) {
    c.copy_word(11);
    c.copy_word(12);
  }
  if (f & 0x206) c.copy_word(14);
  if (f & 6) {
    c.copy_word(17);
    c.copy_word(18);
    c.word_if_set(13);
    if (f & 2) {
      c.text_if_set(112, 4);
      // Six adjacent four-byte codes, at offsets 116 to 136, replaced even by empty ones.
      for (int off = 116; off <= 136; off += 4) c.copy_text(off, 4);
      c.text_trimmed(304, 16);
      c.text_trimmed(104, 8);
    }
  }
  // Word 9 replaces a set target value only with one of these codes.
  const int hw9 = c.word(c.hb(), 9), rw9 = c.word(c.rb(), 9);
  static constexpr int kStrong[] = {1, 3, 4, 6, 7, 8, 9, 10, 11, 13};
  // A target value of 1 gives way to a source value of 3 but not to 2 or 5, while a target value
  // of 0 takes whatever the source has. As 0 is not in the list, a set value is never erased.
  if (hw9 == 0 || std::find(std::begin(kStrong), std::end(kStrong), rw9) != std::end(kStrong)) c.copy_word(9);
  if (f & 0xe) c.copy_word(15);
  if (f & 0x18e) c.text_if_set(224, 64);
  if (f & 0x1216) c.copy_word(16);
  if (f & 0x40008) c.word_if_set(19);
  if (f & 8) {
    c.word_if_set(20);
    c.text_if_set(112, 4);
  }
  // Zero stands for no identifier, so a source without one does not wipe the target's.
  if (R->permno != 0) H->permno = R->permno;
  if (R->permco != 0) H->permco = R->permco;
  widen(&H->annbegyr, &H->annendyr, R->annbegyr, R->annendyr);
  widen(&H->qtrbegyq, &H->qtrendyq, R->qtrbegyq, R->qtrendyq);
  // The flags add up, so the target's header afterwards announces the data of both structures.
  H->hdrflags |= R->hdrflags;
  widen(&H->databegdt, &H->dataenddt, R->databegdt, R->dataenddt);
  return t;
}

// ---- Whole structure ------------------------------------------------------------------------

KEVR_QTN* kevr_qtn_overlay_qtn(KEVR_QTN* t, KEVR_QTN* s) {
  if (!pair(t, s)) return t;
  // The header is not overlaid here; kevr_qtn_overlay_header is a separate call. Without a source
  // header the flags start at 0 and are worked out from the objects the source holds.
  int f = s->header != nullptr ? s->header->hdrflags : 0;
  if (f == 0) {
    // What the source holds; the one change an overlay makes to its source.
    f = 1;
    if (s->iaitems != nullptr) f |= 2;
    if (s->iqitems != nullptr) f |= 4;
    if (s->faitems != nullptr || s->fqitems != nullptr) f |= 0x800;
    if (s->geoseg != nullptr) f |= 0x200;
    if (s->sic != nullptr) f |= 0x1000;
    if (s->baitems != nullptr) f |= 0x80;
    if (s->bqitems != nullptr) f |= 0x100;
    const void* segs[] = {s->segcur, s->segsrc, s->segprod, s->segcust, s->segdtl, s->segitm, s->segnaics, s->seggeo};
    // Runs parallel to segs: entry k is the flag of pointer k, so the two lists must keep the same
    // order.
    const int segflags[] = {0x100000, 0x80000, 0x4000, 0x8000, 0x400, 0x20000, 0x10000, 0x2000};
    for (int k = 0; k < 8; ++k)
      if (segs[k] != nullptr) f |= segflags[k];
    if (s->prch_ts != nullptr) f |= 8;
    if (s->header != nullptr && s->header->int_76 != 0) f |= 0x40000;
    // Stored in the source's header, where a later kevr_qtn_overlay_header call on the same source
    // will find it.
    if (s->header != nullptr) s->header->hdrflags = f;
  }
  // The item series are overlaid under 0x800 as well as under their own bit, while the footnotes
  // need their own bit.
  if (f & 0x802) kevr_qtn_overlay_ann_item(t, s);
  if (f & 2) kevr_qtn_overlay_ann_ftnt(t, s);
  if (f & 0x804) kevr_qtn_overlay_qtr_item(t, s);
  if (f & 4) kevr_qtn_overlay_qtr_ftnt(t, s);
  if (f & 0x10) kevr_qtn_overlay_iseg(t, s);
  if (f & 8) kevr_qtn_overlay_pde(t, s);
  if (f & 0x200) kevr_qtn_overlay_geoseg(t, s);
  if (f & 0x1000) kevr_qtn_overlay_sic(t, s);
  if (f & 0x80) kevr_qtn_overlay_bankann(t, s);
  if (f & 0x100) kevr_qtn_overlay_bankqtr(t, s);
  if (f & 0x800) kevr_qtn_overlay_indfund(t, s);
  // One row per segment array: the flag that announces it, the array's member and the comparator
  // that decides which rows are equal. Another array to be merged needs just another row.
  struct Merge {
    int flag;
    KEVR_ARRAY* KEVR_QTN::*arr;
    KEVR_CMP_FN cmp;
  };
  static const Merge merges[] = {
      {0x100000, &KEVR_QTN::segcur_arr, kevr_cmp_qtn_segcur},   {0x80000, &KEVR_QTN::segsrc_arr, kevr_cmp_qtn_segsrc},
      {0x20000, &KEVR_QTN::segitm_arr, kevr_cmp_qtn_segitm},    {0x10000, &KEVR_QTN::segnaics_arr, kevr_cmp_qtn_segnaics},
      {0x8000, &KEVR_QTN::segcust_arr, kevr_cmp_qtn_segcust},   {0x4000, &KEVR_QTN::segprod_arr, kevr_cmp_qtn_segprod},
      {0x2000, &KEVR_QTN::seggeo_arr, kevr_cmp_qtn_seggeo},     {0x400, &KEVR_QTN::segdtl_arr, kevr_cmp_qtn_segdtl},
  };
  for (const Merge& m : merges) {
    if ((f & m.flag) == 0 || t->*m.arr == nullptr || s->*m.arr == nullptr) continue;
    // The merge has already reported its reason. The overlays done before this point stay in the
    // target, so after a null result its contents are part old, part new.
    if (kevr_qtn_overlay_merge_array(t->*m.arr, s->*m.arr, m.cmp) == nullptr) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_qtn_overlay_qtn");
      return nullptr;
    }
    t->opsegs_key = t->gvkey;
  }
  // The link rows have no flag of their own; the source's row count decides.
  if (s->link_arr != nullptr && s->link_arr->num > 0 && t->link_arr != nullptr) {
    if (kevr_qtn_overlay_merge_array(t->link_arr, s->link_arr, kevr_cmp_zmb_link) == nullptr) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_qtn_overlay_qtn");
      return nullptr;
    }
  }
  // Reached only when each merge succeeded.
  t->gvkey = s->gvkey;
  return t;
}
