// Date-range deletion of one QTN company: series lose the periods strictly
// between two dates (overwritten with the series' missing template, the used
// range moving inward); the name and link histories and the operating-segment
// arrays lose the rows that fall strictly inside the span. Rows are removed in
// one pass that keeps the order of the rows that stay.
#include <cstring>

#include "../objects/kevr_copy.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

// Removes the rows for which `gone(row)` holds, keeping the others in order;
// returns 1 when rows remain, 0 when none do.
template <class F>
int remove_rows(KEVR_ARRAY* a, F gone) {
  // Compacts in place: kept never passes r, so a copy only lands on a row that has already been
  // read. With rows A B C D and B gone, C moves to slot 1, D to slot 2, and num becomes 3.
  int kept = 0;
  const int n = a->num;
  for (int r = 0; r < n; ++r) {
    if (gone(row_bytes(a, r))) continue;
    // The test skips copying a row onto itself, which memcpy does not allow.
    if (kept != r) std::memcpy(row_bytes(a, kept), row_bytes(a, r), size_t(a->size));
    ++kept;
  }
  // Only the count shrinks; the bytes of the old rows past it are not cleared.
  a->num = kept;
  return kept > 0 ? 1 : 0;
}

// The date checks shared by the name and link histories.
int cut_history(KEVR_ARRAY* a, int type, int beg, int end, int flag, int loc_range, const char* flagname,
                const char* fn) {
  // A null array is verified with zeros because its maxarr cannot be read, and the code below
  // counts on a nonzero result for it. Only positive results are reported here; negative ones just
  // return -1.
  const int rc = a != nullptr ? kevr_obj_verify_arr(a, type, 0, a->maxarr) : kevr_obj_verify_arr(nullptr, 0, 0, 0);
  if (rc != 0) {
    if (rc > 0) kevr_errprintf(999, rc, 101, 0, fn);
    return -1;
  }
  if (beg > end) {
    kevr_errprintf(loc_range, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  if (flag < 0 || flag > 2) {
    kevr_errprintf(999, 1703, 101, 0, flagname, flag, fn);
    return -1;
  }
  // Flag 0 deletes nothing but still answers whether rows exist, so callers can use the result the
  // same way for each flag.
  if (flag == 0) return a->num > 0 ? 1 : 0;
  // Both histories hold the start date in their first and the end date in
  // their second integer.
  return remove_rows(a, [&](const unsigned char* r) {
    const int s = int_at(r, 0), e = int_at(r, 4);
    // Flag 1 looks at the start date alone; flag 2 also needs the end date to be no later than
    // end. For 20100101 to 20101231, a row running from 20100315 to 20110630 goes under flag 1 and
    // stays under flag 2, while one starting on 20100101 itself stays under both.
    return beg < s && s < end && (flag == 1 || e <= end);
  });
}

bool holds_periods(const KEVR_TIMESERIES* ts) { return ts != nullptr && ts->end != 0; }

}  // namespace

// Lends the series the caller's calendar for the length of the deletion call, which receives no
// calendar of its own. A null series counts as success.
int kevr_qtn_delrng_ts(KEVR_TIMESERIES* ts, KEVR_CAL* cal, int beg, int end) {
  if (ts == nullptr) return 0;
  KEVR_CAL* own = ts->cal;
  ts->cal = cal;
  const int rc = kevr_stk_delrng_ts(ts, beg, end);
  // Restored before the result is tested, so the series gets its own calendar back on failure too.
  ts->cal = own;
  if (rc != 0) {
    kevr_errprintf(3320, 50, 103, 0, "kevr_qtn_delrng_ts");
    return -1;
  }
  return 0;
}

int kevr_qtn_delrng_names(KEVR_ARRAY* names_arr, int beg, int end, int names_flag) {
  return cut_history(names_arr, KEVR_QTN_NAME_NUM, beg, end, names_flag, 4867, "names_flag", "kevr_qtn_delrng_names");
}

int kevr_qtn_delrng_link(KEVR_ARRAY* link_arr, int beg, int end, int link_flag) {
  return cut_history(link_arr, KEVR_QTN_LINK_NUM, beg, end, link_flag, 4868, "link_flag", "kevr_qtn_delrng_link");
}

int kevr_qtn_delrng_segarr(KEVR_ARRAY* seg_arr, int beg, int end, int year_offset, int fyr_offset,
                           int alt_year_offset, int cal_flag) {
  static const char* const fn = "kevr_qtn_delrng_segarr";
  // The array is checked against its own type and subtype, so differing segment record types are
  // accepted; the offsets tell the code where to read.
  const int rc = seg_arr != nullptr ? kevr_obj_verify_arr(seg_arr, seg_arr->arrtype, seg_arr->subtype, seg_arr->maxarr)
                                    : kevr_obj_verify_arr(nullptr, 0, 0, 0);
  if (rc != 0) {
    if (rc > 0) kevr_errprintf(9999, rc, 101, 0, fn);
    return -1;
  }
  if (beg > end) {
    kevr_errprintf(9999, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  if (cal_flag != 0 && cal_flag != 1) {
    kevr_errprintf(9999, 2061, 101, 0, "cal_flag", cal_flag, fn);
    return -1;
  }
  // Each position must name a whole integer inside the record; -1 marks a
  // record without that year.
  const int year = cal_flag == 0 ? year_offset : alt_year_offset;
  // The last offset at which a 4-byte integer still fits: 16 for a 20-byte record. A record under
  // 4 bytes makes this negative, and the tests below then refuse any offset.
  const int last = seg_arr->size - 4;
  if (year < 0 || year > last) {
    kevr_errprintf(9999, 2061, 101, 0, "offset", year, fn);
    return -1;
  }
  if (fyr_offset < 0 || fyr_offset > last) {
    kevr_errprintf(9999, 2061, 101, 0, "fyr offset", fyr_offset, fn);
    return -1;
  }
  return remove_rows(seg_arr, [&](const unsigned char* r) {
    // The fiscal year ends the day before the first of the month after
    // month F: F 6 gives Y0630, 12 gives Y1231, 0 the end of year Y - 1.
    const int y = int_at(r, year), f = int_at(r, fyr_offset);
    // Month 12 wraps to 0 here while f / 12 adds a year below, so year 2010 with F 12 takes the
    // day before 20110101.
    const int m = (f % 12 + 12) % 12;
    const int d = kevr_cal_decr(first_of_month(y + f / 12, m + 1));
    return beg < d && d < end;
  });
}

int kevr_qtn_delrng_seg_all(KEVR_QTN* qtn, int beg, int end, int cal_flag) {
  if (qtn == nullptr || (qtn->loaded & QTN_OPSEGS) == 0) return 0;
  struct Seg {
    KEVR_ARRAY* arr;
    int year, fyr, alt;
  };
  const Seg segs[] = {
      {qtn->segcur_arr, 0, 4, 8},    {qtn->segsrc_arr, 0, 4, 8},  {qtn->segprod_arr, 0, 4, -1},
      {qtn->segcust_arr, 0, 4, -1},  {qtn->segdtl_arr, 0, 4, -1}, {qtn->segitm_arr, 0, 4, 16},
      {qtn->segnaics_arr, 0, 4, -1}, {qtn->seggeo_arr, 0, 4, -1},
  };
  int any = 0;
  for (const Seg& s : segs) {
    const int rc = kevr_qtn_delrng_segarr(s.arr, beg, end, s.year, s.fyr, s.alt, cal_flag);
    // A failure ends the loop at once; arrays earlier in the table have already lost their rows.
    if (rc < 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_qtn_delrng_seg_all");
      return -1;
    }
    if (rc == 1) any = 1;
  }
  return any;
}

int kevr_qtn_delrng_segitm(KEVR_ARRAY* segitm_arr, int beg, int end) {
  static const char* const fn = "kevr_qtn_delrng_segitm";
  const int rc = segitm_arr != nullptr ? kevr_obj_verify_arr(segitm_arr, KEVR_QTN_SEGITM_NUM, 0, segitm_arr->maxarr)
                                       : kevr_obj_verify_arr(nullptr, 0, 0, 0);
  if (rc != 0) {
    if (rc > 0) kevr_errprintf(9999, rc, 101, 0, fn);
    return -1;
  }
  if (beg > end) {
    kevr_errprintf(4868, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  // The test below reads integers at bytes 0 and 4, so shorter records are left untouched.
  if (segitm_arr->size < 8) return segitm_arr->num > 0 ? 1 : 0;
  return remove_rows(segitm_arr, [&](const unsigned char* r) {
    const int key = int_at(r, 0) + int_at(r, 4) + 31;
    return beg < key && key < end;
  });
}

// Uses three ranges: beg to end for the histories, abeg to aend for annual series and segment
// arrays, qbeg to qend for quarterly series. The result adds 1 if history or segment rows remain,
// 2 for annual periods and 4 for quarterly ones; rows and quarterly periods without annual ones
// give 5. A failure returns -1 and does not undo earlier cuts.
int kevr_qtn_delrng_all(KEVR_QTN* qtn, int beg, int end, int abeg, int aend, int qbeg, int qend, int names_flag,
                        int link_flag) {
  static const char* const fn = "kevr_qtn_delrng_all";
  if (beg < 0 || end < 0 || beg > end) {
    kevr_errprintf(4869, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  // Both flags are checked up front, although cut_history checks them again, so that a bad one is
  // refused before any series is cut.
  if (names_flag < 0 || names_flag > 2) {
    kevr_errprintf(999, 1703, 101, 0, "names_flag", names_flag, fn);
    return -1;
  }
  if (link_flag < 0 || link_flag > 2) {
    kevr_errprintf(999, 1703, 101, 0, "link_flag", link_flag, fn);
    return -1;
  }
  if (qtn == nullptr) {
    kevr_errprintf(999, 1110, 101, 0, fn);
    return -1;
  }
  auto cut = [&](KEVR_TIMESERIES* ts, int b, int e) {
    if (kevr_stk_delrng_ts(ts, b, e) == 0) return true;
    kevr_errprintf(3320, 50, 103, 0, fn);
    return false;
  };
  int annual = 0, quarterly = 0, rows = 0;
  for (int i = 0; i < qtn->iaitems_num && qtn->iaitems_ts != nullptr; ++i) {
    if (!cut(qtn->iaitems_ts[i], abeg, aend)) return -1;
    // Assigned, not added, so several series with periods still contribute a single 2.
    if (holds_periods(qtn->iaitems_ts[i])) annual = 2;
  }
  if (!cut(qtn->aperdes_ts, abeg, aend)) return -1;
  if (holds_periods(qtn->aperdes_ts)) annual = 2;
  for (int i = 0; i < qtn->iqitems_num && qtn->iqitems_ts != nullptr; ++i) {
    if (!cut(qtn->iqitems_ts[i], qbeg, qend)) return -1;
    if (holds_periods(qtn->iqitems_ts[i])) quarterly = 4;
  }
  if (!cut(qtn->qperdes_ts, qbeg, qend)) return -1;
  if (holds_periods(qtn->qperdes_ts)) quarterly = 4;
  // The name and link rows are cut by the days beg to end inclusive.
  const int d = kevr_cal_decr(beg), e = kevr_cal_incr(end);
  if (qtn->names_arr != nullptr) {
    const int rc = kevr_qtn_delrng_names(qtn->names_arr, d, e, names_flag);
    if (rc < 0) {
      kevr_errprintf(3320, 50, 103, 0, fn);
      return -1;
    }
    if (rc == 1) rows = 1;
  }
  if (qtn->link_arr != nullptr) {
    const int rc = kevr_qtn_delrng_link(qtn->link_arr, d, e, link_flag);
    if (rc < 0) {
      kevr_errprintf(3320, 50, 103, 0, fn);
      return -1;
    }
    if (rc == 1) rows = 1;
  }
  if (qtn->segitm_arr != nullptr) {
    // Passing 0 selects the year at offset 0, which each entry of the segment table has.
    const int rc = kevr_qtn_delrng_seg_all(qtn, abeg, aend, 0);
    if (rc < 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
    if (rc == 1) rows = 1;
  }
  return rows + annual + quarterly;
}

int kevr_qtn_delrng_pde(KEVR_QTN* pdes, int beg, int end) {
  static const char* const fn = "kevr_qtn_delrng_pde";
  if (pdes == nullptr) return 0;
  if (beg > end) {
    kevr_errprintf(4868, 1700, 101, 0, beg, end, fn);
    return -1;
  }
  KEVR_TIMESERIES* const order[] = {
      pdes->prch_ts,   pdes->prcl_ts,     pdes->prcc_ts,         pdes->div_ts,          pdes->ern_ts,
      pdes->shstrd_ts, pdes->divrte_ts,   pdes->rawadj_ts,       pdes->cumadj_ts,       pdes->bkv_ts,
      pdes->cheqvm_ts, pdes->cshoq_ts,    pdes->navm_ts,         pdes->oeps12_ts,       pdes->csfsm_ts,
      pdes->epsh12_ts, pdes->gics_ts,     pdes->cpspin_ts,       pdes->div_ftnt_ts,     pdes->rawadj_ftnt_ts,
      pdes->comsta_ftnt_ts, pdes->isa_ftnt_ts,
  };
  // Stops at the first failure, leaving earlier series cut. Success returns 0 whether or not
  // periods remain, unlike kevr_qtn_delrng_all.
  for (KEVR_TIMESERIES* ts : order)
    if (kevr_stk_delrng_ts(ts, beg, end) != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  return 0;
}
