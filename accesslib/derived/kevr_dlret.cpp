// Delisting returns: the return from the last price before the delisting to
// the value that follows it, its appending to the return series, the
// replacement returns of a parameter file, and the alternate calendar of a
// security's actual trading dates.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../kevr_common.h"
#include "../objects/kevr_objects.h"
#include "../calendars/kevr_cal.h"
#include "../stocksets/kevr_stk.h"
#include "../storage/kevr_report.h"
#include "kevr_ret.h"

namespace {

// Computes the return of a security over its delisting, appends such returns to the return series,
// and swaps calendars for series that need actual trading dates. The calculation writes to the
// caller's variables, while the appending reads the values stored in the last delisting record, so
// those must be in place beforehand. The parameter file becomes a linked list that the appending
// searches for replacement returns. Loading an alternate calendar points the selected series at
// one shared copy, and the reset points them back and frees it.
bool has_dates(const KEVR_CAL* cal) {
  return cal != nullptr && (cal->caltype & KEVR_CAL_ARR_DATE) && cal->caldt != nullptr &&
         cal->ndays >= 1 && cal->ndays < cal->maxarr;
}

// Periods count from 1, so a beg of 0 means an empty series. Passing this test makes beg through
// end valid indexes into arr.
bool has_data(const KEVR_TIMESERIES* ts) {
  return ts != nullptr && ts->beg > 0 && ts->end >= ts->beg && ts->end < ts->maxarr && ts->arr != nullptr;
}

// The result points into the array itself, so it has to be fetched again after anything that may
// reload the set. Records are stepped by the array's own size, which may exceed the struct.
const KEVR_STK_DELIST* last_delist(const KEVR_STK_STRUCT* stk) {
  const KEVR_ARRAY* a = stk->delist_arr;
  if (!(stk->loaded & STK_EVENTS) || a == nullptr || a->arr == nullptr || a->num < 1 ||
      a->num > a->maxarr || a->size < int(sizeof(KEVR_STK_DELIST)))
    return nullptr;
  return reinterpret_cast<const KEVR_STK_DELIST*>(static_cast<const unsigned char*>(a->arr) +
                                                  size_t(a->num - 1) * size_t(a->size));
}

}  // namespace

// Works in stages: settle the following date N and value P by delisting code, find the last usable
// price, sum later distributions, perhaps fall back on the alternate price, then pick a missing
// code or compute a return. Null output pointers are skipped. On failure the outputs keep their
// old contents.
int kevr_ret_calc_del(KEVR_STK_STRUCT* stk, float* dlret, float* dlretx, float* dlamt, int* nextdt,
                      int* dlpdt, float* dlprc, int maxgap, int kevrnum, int setid, FILE* out) {
  static const char* const fn = "kevr_ret_calc_del";
  // Without a delisting record there is nothing to compute from.
  const KEVR_STK_DELIST* dl = stk ? last_delist(stk) : nullptr;
  if (dl == nullptr) {
    kevr_errprintf(1633, 1133, 101, 0, fn);
    return -1;
  }
  const int D = dl->dlstdt;
  int N = dl->nextdt;
  double P = std::fabs(double(dl->dlprc));
  const int code = dl->dlstcd;
  const int permno = stk->permno;
  auto put = [](auto* p, auto v) {
    if (p) *p = v;
  };
  if (code == 100) {
    put(dlret, KEVR_RET_NODLRET);
    put(dlretx, KEVR_RET_NODLRET);
    put(dlamt, 0.0f);
    put(nextdt, 0);
    put(dlpdt, 0);
    return 0;
  }
  // Success without a result: the outputs are left as the caller had them, unlike code 100 above,
  // which sets five of them.
  if ((code == 150 || code == 160 || code == 170) && N == 0) return 0;
  // With -99 the set is used as it stands. Otherwise the price data is read first, and the
  // delisting record is looked up again because the read works on the same structure.
  if (kevrnum != -99) {
    int key = stk->permno;
    if (kevr_stk_read(kevrnum, setid, &key, 0, stk, STK_PRICES | STK_TRADES | STK_ALTPRCS) == -1) {
      kevr_errprintf(1629, 50, 103, 0, fn, fn);
      return -1;
    }
    dl = last_delist(stk);
    if (dl == nullptr) {
      kevr_errprintf(1633, 1133, 101, 0, fn);
      return -1;
    }
  }
  KEVR_TIMESERIES* prc = stk->prc_ts;
  // The last test keeps prc->end inside the calendar, since caldt is indexed below with price
  // positions.
  if (!has_data(prc) || prc->arrtype != KEVR_ELEM_FLOAT || !has_dates(prc->cal) ||
      prc->end > prc->cal->ndays) {
    kevr_errprintf(1630, 1127, 101, 0, fn);
    return -1;
  }
  if (maxgap == 0) maxgap = 10;
  const KEVR_CAL* cal = prc->cal;
  const int ndays = cal->ndays;
  const int* caldt = cal->caldt;
  const float* p = static_cast<const float*>(prc->arr);

  // These four rules build on each other, so their order matters. Afterwards, for codes 200 to
  // 599, N is either 0 or later than D. Example: code 450 with N equal to D and P 5.0 ends with
  // both at 0, which sends the calculation to the distributions instead of P.
  if (N <= D && code >= 400 && code <= 499) P = 0.0, N = 0;
  if (N == D && D >= 19620702 && code >= 500 && code <= 599) P = 0.0, N = 0;
  if (N != 0 && N > D && code >= 400 && code <= 499 && P == 0.0) N = 0;
  if (N != 0 && N <= D && code >= 200 && code <= 599) N = 0, P = 0.0;

  int gap = -9999;
  if (N != 0) {
    int nidx;
    // A date past the calendar counts as one period beyond its end, so with ndays 500 and the last
    // price in period 498 the gap is 3.
    if (N > caldt[ndays]) {
      nidx = ndays + 1;
    } else {
      nidx = kevr_cal_search(const_cast<KEVR_CAL*>(cal), KEVR_CAL_ARR_DATE, &N, KEVR_SEARCH_NEXT, 0);
      if (nidx == -1) {
        kevr_errprintf(9999, 50, 103, 0, "kevr_ret_calc_del(nexind)");
        return -1;
      }
      if (nidx == -2) nidx = ndays + maxgap + 1;
    }
    gap = nidx - prc->end;
    if (gap < 0 && P != 0.0 && out != nullptr) kevr_errprintf(1631, 1128, 11, 3, out, permno, N, D, fn);
  }
  int k = prc->end;
  // Steps back over zero prices and dates after the delisting. The gap grows with each step and so
  // stays the distance from k to the following date: period 103 against prc->end 100 gives 3, and
  // two unusable prices make it 5 with k at 98.
  while (k >= prc->beg && (p[k] == 0.0f || caldt[k] > D)) {
    --k;
    ++gap;
  }
  // When no price was usable k is beg - 1, still a valid calendar index because has_data requires
  // beg above 0.
  if (k != prc->end && out != nullptr)
    kevr_errprintf(4677, D >= 19620702 ? 2143 : 2145, 11, 3, out, permno, D, caldt[k], caldt[prc->end], fn);
  double lastprice;
  if (k < prc->beg) {
    if (out != nullptr) kevr_errprintf(1632, 1129, 101, 3, out, permno, fn);
    else kevr_errprintf(1632, 1129, 101, 0, permno, fn);
    // Real prices are stored below as absolute values, so -1.0 can't be mistaken for one.
    lastprice = -1.0;
  } else {
    lastprice = std::fabs(double(p[k]));
  }

  KEVR_ARRAY* dists = stk->dists_arr;
  // Unreadable distributions are passed over in this loop. If a return is computed later,
  // kevr_ret_calc_one_st rejects the same array and the call fails there.
  const bool dists_ok = dists != nullptr && dists->arrtype == 52 && dists->arr != nullptr &&
                        dists->size >= int(sizeof(KEVR_STK_DIST)) && dists->num >= 0 &&
                        dists->num <= dists->maxarr;
  double X = 0.0;
  bool have = false, unusable = false;
  int lastex = 0;
  for (int i = 0; dists_ok && i < dists->num; ++i) {
    const auto* d = reinterpret_cast<const KEVR_STK_DIST*>(static_cast<const unsigned char*>(dists->arr) +
                                                           size_t(i) * size_t(dists->size));
    if (d->exdt > D && d->exdt <= N && d->facpr == -1.0f && out != nullptr)
      kevr_errprintf(6235, 1130, 11, 3, out, permno, d->distcd, d->exdt, N, fn);
    // Counts just what kevr_ret_calc_one_st will not see. That call covers ex-dates up to N, or up
    // to D when N is 0, so adding an earlier one here would count it twice. With N after D nothing
    // is counted.
    const bool counted = (N == 0 && d->exdt > D) || (N != 0 && N <= D && d->exdt > N);
    if (!counted) continue;
    X += double(d->divamt);
    lastex = d->exdt;
    have = true;
    // A zero amount can mean the value is unknown. One such record, marked by its last two digits
    // or by a factor other than 0 and -1, discards the whole sum below, even if other records had
    // amounts.
    if (d->divamt == 0.0f) {
      const int tail = d->distcd % 100;
      if (tail == 88 || tail == 89 || tail == 99) unusable = true;
      if (d->facpr != 0.0f && d->facpr != -1.0f) {
        unusable = true;
        // A warning goes to the caller's stream only.
        if (out != nullptr) kevr_errprintf(6935, 1137, 11, 3, out, permno, d->exdt);
      }
    }
  }
  if (unusable) X = 0.0;

  int k2 = kevr_cal_search(const_cast<KEVR_CAL*>(cal), KEVR_CAL_ARR_DATE, &D, KEVR_SEARCH_NEXT, 0);
  if (k2 == -1) {
    kevr_errprintf(6210, 51, 103, 0, "kevr_cal_search", "kevr_ret_calc_ret");
    return -1;
  }
  // The limit is one period wider when D is not a calendar date, since k2 is then the period after
  // it: with maxgap 10 the limit is 10 for a date on the calendar and 11 for one between two
  // periods.
  if (k2 == -2) k2 = ndays + 1;
  const int allowed = maxgap + (k2 <= ndays && caldt[k2] == D ? 0 : 1);

  bool usedalt = false;
  const KEVR_TIMESERIES* adt = stk->altprcdt_ts;
  const KEVR_TIMESERIES* alt = stk->altprc_ts;
  // The alternate price is a last resort: there must be no usable distribution, or code 470 or
  // 480, and N must be missing or too far away. Both series must reach past the last price, the
  // date series by exactly one period, with a nonzero price there.
  if (adt != nullptr && adt->subtype == KEVR_DATE_NUM && has_data(adt) && has_data(alt) &&
      adt->arrtype == KEVR_ELEM_INT && alt->arrtype == KEVR_ELEM_FLOAT && adt->end > prc->end &&
      alt->end > prc->end && static_cast<const float*>(alt->arr)[alt->end] != 0.0f &&
      (!have || unusable || code == 470 || code == 480) && (N == 0 || gap > allowed) &&
      adt->end == prc->end + 1 && adt->end < alt->maxarr &&
      static_cast<const float*>(alt->arr)[adt->end] != 0.0f) {
    N = static_cast<const int*>(adt->arr)[adt->end];
    P = std::fabs(double(static_cast<const float*>(alt->arr)[adt->end]));
    gap = adt->end - k;
    X = 0.0;
    // Clearing these makes the chain below treat N and P as an ordinary following price, without
    // the discarded distributions.
    have = unusable = false;
    usedalt = true;
    if (out != nullptr) std::fprintf(out, "using last daily price: %d %d %f %d\n", permno, N, P, gap);
  }

  float r, rx;
  int retdate = 0;
  // The first match wins. The checks that need a base price or a near enough date come before the
  // calculation. An N that is too late with P at 0 gets through unless the code is 500 to 599,
  // because a worthless outcome becomes -1 below whatever the distance. An unusable sum with N at
  // 0 also gets through and is replaced further down.
  if (lastprice == -1.0) {
    r = rx = KEVR_RET_NODLCALC;
  } else if (N == D && gap <= 0) {
    r = rx = KEVR_RET_NODLCALC;
  } else if (N == 0 && code > 500 && code <= 520) {
    r = rx = KEVR_RET_MISSING;
  } else if (N != 0 && gap < 0) {
    r = rx = KEVR_RET_NODLCALC;
  } else if (code >= 500 && code <= 599 && gap > allowed) {
    r = rx = KEVR_RET_NOBASE;
  } else if (N > 0 && gap > allowed && P != 0.0) {
    r = rx = KEVR_RET_NOBASE;
  } else if (N == 0 && have && !unusable && k2 - k > allowed) {
    r = rx = KEVR_RET_NOBASE;
  } else if (N == 0 && !have) {
    r = rx = KEVR_RET_NODLCALC;
  } else {
    if (N != 0) {
      X += P;
      retdate = N;
    } else {
      retdate = D;
    }
    int status = 0;
    // With a last price of 10, P of 6 and no distributions the return is 6 / 10 - 1 = -0.4. A
    // value of 0 comes back as a missing code with status 0, which the next rules may turn into a
    // total loss.
    r = kevr_ret_calc_one_st(dists, float(lastprice), float(X), &rx, caldt[k], retdate, &status);
    if (status != 0) {
      kevr_errprintf(1634, 50, 103, 0, fn);
      return -1;
    }
    // Later rules override earlier ones, so their order is part of the result. A zero value dated
    // after the delisting is a loss of everything, -1.0. Codes 470 and 480 and unusable sums are
    // then marked as not calculable unless the alternate price was taken.
    if (X == 0.0 && retdate > D) r = rx = -1.0f;
    if ((code == 470 || code == 480 || unusable) && !usedalt) r = rx = KEVR_RET_NODLCALC;
    if (code == 490 && have && !unusable) r = rx = -1.0f;
    if (code != 490 && X == 0.0 && have && !unusable && lastex > D) r = rx = -1.0f;
  }
  put(dlret, r);
  put(dlretx, rx);
  put(dlprc, float(lastprice));
  // Counted distributions date the payment by the last ex-date seen. Without them it is the return
  // date, which is 0 when no return was computed.
  put(dlpdt, have && lastex > 0 ? lastex : retdate);
  put(dlamt, float(X));
  put(nextdt, N);
  return 0;
}

// Places one return in the period holding the date and ends the series there. Trailing missing
// codes don't count as data and may be overwritten. If the last valid return is in period 100 and
// the date falls in 103, periods 101 and 102 become missing and 103 takes the value.
int kevr_stk_ret_append_ts(KEVR_TIMESERIES* ts, float value, int date) {
  if (ts == nullptr || ts->arrtype != KEVR_ELEM_FLOAT || ts->arr == nullptr || !has_dates(ts->cal) ||
      ts->end < 0 || ts->end >= ts->maxarr) {
    kevr_errprintf(3691, 1297, 101, 0, "ret", "kevr_stk_append_ts");
    return -1;
  }
  float* v = static_cast<float*>(ts->arr);
  KEVR_CAL* cal = ts->cal;
  const int ndays = cal->ndays;
  int lastvalid = ts->end;
  while (lastvalid > 0 && v[lastvalid] < -1.0f) --lastvalid;
  const bool after = date > cal->caldt[ndays];
  int newend = ndays;
  if (!after) {
    const int first = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_NEXT, 0);
    if (first == -1) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_stk_ret_append(endind)");
      return -1;
    }
    // A date before the last valid return is refused. One in the same period passes and replaces
    // that return.
    if (first >= 0 && first < lastvalid) {
      kevr_errprintf(6220, 2171, 101, 0, "kevr_stk_append_ts");
      return -1;
    }
    const int prev = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &date, KEVR_SEARCH_PREV, 0);
    if (prev == -2) {
      kevr_errprintf(6221, 1294, 101, 0, date, cal->calid, "kevr_stk_ret_append");
      return -1;
    }
    if (prev < 0) {
      kevr_errprintf(9999, 50, 103, 0, "kevr_stk_ret_append(endind)");
      return -1;
    }
    // A date between two calendar dates belongs to the later period, which may be one past prev.
    // The bound check that follows guards this step.
    newend = prev + (cal->caldt[prev] < date ? 1 : 0);
  }
  if (newend >= ts->maxarr) {
    kevr_errprintf(9999, 50, 103, 0, "kevr_stk_ret_append(endind)");
    return -1;
  }
  for (int i = lastvalid + 1; i < newend; ++i) v[i] = KEVR_RET_MISSING;
  v[newend] = value;
  // An empty series starts at the first filled period: a value placed in period 5 gives beg 1,
  // with 1 to 4 missing.
  if (ts->beg == 0) ts->beg = lastvalid + 1 < newend ? lastvalid + 1 : newend;
  ts->end = newend;
  return 0;
}

// Handles total and ex-dividend returns alike, each by the state of its stored value: a real
// return is appended or compounded, and a missing code may be replaced from the parameters. A set
// without a delisting record succeeds unchanged. If the second half fails, the first stays
// appended.
int kevr_stk_ret_append_dlret(KEVR_STK_STRUCT* stk, KEVR_DLRET_PARAM* params) {
  static const char* const fn = "kevr_stk_ret_append_dlret";
  if (stk == nullptr) {
    kevr_errprintf(6222, 1501, 101, 0, fn);
    return -1;
  }
  const KEVR_STK_DELIST* dl = last_delist(stk);
  if (dl == nullptr) return 0;
  const int exchcd = stk->header ? stk->header->hdr_exchcd : 0;
  // One position shared by both halves: a search starts there and stops at
  // the record found, or at the end of the list.
  KEVR_DLRET_PARAM* pos = params;
  // Bounds are inclusive and the first matching record in list order wins. The second half resumes
  // on the record the first one found, which matches again because code and exchange have not
  // changed.
  auto find = [&]() -> KEVR_DLRET_PARAM* {
    while (pos != nullptr && !(dl->dlstcd >= pos->dlstcd_lo && dl->dlstcd <= pos->dlstcd_hi &&
                               exchcd >= pos->exchcd_lo && exchcd <= pos->exchcd_hi))
      pos = pos->next;
    return pos;
  };
  // The header's end date moves forward but not back, so the header still covers the appended
  // return.
  auto raise_enddt = [&](int date) {
    if (stk->header_row != nullptr && stk->header != nullptr && date > stk->header->enddt)
      stk->header->enddt = date;
  };
  struct Half {
    KEVR_TIMESERIES* ts;
    float R;
    bool total;
    int loc1, loc2, loc3, loc_nodt, loc_nomatch, loc_match;
  };
  const Half halves[] = {{stk->ret_ts, dl->dlret, true, 6223, 6224, 6225, 6226, 6227, 6228},
                         {stk->retx_ts, dl->dlretx, false, 6229, 6230, 6231, 6232, 6233, 6233}};
  for (const Half& h : halves) {
    if (h.ts == nullptr) continue;
    const float R = h.R;
    // Values below -1 are missing codes, since a return can't lose more than everything. A real
    // one is appended unchanged unless a nonzero amount is dated on the delisting date itself,
    // which is the next case.
    if (R >= -1.0f && (dl->dlamt == 0.0f || dl->dlpdt != dl->dlstdt)) {
      if (kevr_stk_ret_append_ts(h.ts, R, dl->dlpdt) != 0) {
        kevr_errprintf(h.loc1, 50, 103, 0, fn);
        return -1;
      }
      raise_enddt(dl->dlpdt);
    } else if (R >= -1.0f) {
      const KEVR_DLRET_PARAM* rec = find();
      float value = R;
      if (rec != nullptr) {
        const float pv = h.total ? rec->ret : rec->retx;
        // The partial return is compounded with the parameter's: R of -0.4 and a parameter of -0.3
        // give 0.6 * 0.7 - 1 = -0.58. Without a matching record R stands alone.
        value = (1.0f + R) * (1.0f + pv) - 1.0f;
      }
      if (kevr_stk_ret_append_ts(h.ts, value, dl->dlpdt) != 0) {
        kevr_errprintf(h.loc2, 50, 103, 0, fn);
        return -1;
      }
      raise_enddt(dl->dlpdt);
    } else if (params != nullptr && dl->dlstcd != 100) {
      if (dl->dlpdt != 0) {
        // Only a record for this security's code and exchange replaces the
        // return; without one nothing is appended.
        const KEVR_DLRET_PARAM* rec = find();
        if (rec == nullptr) continue;
        if (kevr_stk_ret_append_ts(h.ts, h.total ? rec->ret : rec->retx, dl->dlpdt) != 0) {
          kevr_errprintf(h.loc3, 50, 103, 0, fn);
          return -1;
        }
        raise_enddt(dl->dlpdt);
      } else {
        // No payment date exists, so the return goes in the period after the one holding the
        // delisting date. Unlike the dated case, a missing record does not skip the append but
        // puts in 0.0.
        KEVR_CAL* cal = h.ts->cal;
        if (!has_dates(cal)) {
          kevr_errprintf(9999, 50, 103, 0, "kevr_stk_ret_append_dlret(datind)");
          return -1;
        }
        int dlstdt = dl->dlstdt;
        const int q = kevr_cal_search(cal, KEVR_CAL_ARR_DATE, &dlstdt, KEVR_SEARCH_PREV, 0);
        if (q == -2) {
          kevr_errprintf(h.loc_nodt, 1294, 101, 0, dlstdt, cal->calid, fn);
          return -1;
        }
        if (q < 0) {
          kevr_errprintf(9999, 50, 103, 0, "kevr_stk_ret_append_dlret(datind)");
          return -1;
        }
        const KEVR_DLRET_PARAM* rec = find();
        const float value = rec ? (h.total ? rec->ret : rec->retx) : 0.0f;
        // The period after the delisting date; past the calendar's end the
        // append lands in its last period.
        const int date = q < cal->ndays ? cal->caldt[q + 1] : cal->caldt[cal->ndays] + 1;
        if (kevr_stk_ret_append_ts(h.ts, value, date) != 0) {
          kevr_errprintf(rec ? h.loc_match : h.loc_nomatch, 50, 103, 0, fn);
          return -1;
        }
        raise_enddt(date);
      }
    }
  }
  return 0;
}

// Builds the list in file order, which decides the match when ranges overlap. A line such as "500
// 599 1 3 -0.3 -0.3" covers codes 500 to 599 on exchanges 1 to 3. The nodes belong to the caller,
// and a failure midway leaves those already read on the list.
int kevr_stk_dlret_params(KEVR_DLRET_PARAM** head, const char* path) {
  static const char* const fn = "kevr_stk_dlret_params";
  if (head == nullptr) {
    kevr_errprintf(1914, 50, 103, 0, fn);
    return -1;
  }
  *head = nullptr;
  FILE* fp = path ? std::fopen(path, "r") : nullptr;
  if (fp == nullptr) {
    kevr_errprintf(1914, 50, 103, 0, fn);
    return -1;
  }
  KEVR_DLRET_PARAM** tail = head;
  char line[256];
  int lineno = 0;
  while (std::fgets(line, sizeof line, fp) != nullptr) {
    ++lineno;
    const size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] != '\n') {
      // The rest of an over-long line is not a line of its own.
      int ch;
      while ((ch = std::fgetc(fp)) != EOF && ch != '\n') {
      }
    }
    // Zeroed memory also ends the list, because next is null until another node is linked.
    auto* node = static_cast<KEVR_DLRET_PARAM*>(std::calloc(1, sizeof(KEVR_DLRET_PARAM)));
    if (node == nullptr) {
      std::fprintf(stderr, "error 105, kevr_stk_dlret_params %s\n", line);
      std::fclose(fp);
      return -1;
    }
    // Fields missing at the end of a line stay 0.
    const int got = std::sscanf(line, "%d %d %d %d %f %f", &node->dlstcd_lo, &node->dlstcd_hi,
                                &node->exchcd_lo, &node->exchcd_hi, &node->ret, &node->retx);
    // A blank line yields no number and therefore stops the load as an error.
    if (got < 1) {
      std::free(node);
      kevr_errprintf(6234, 1515, 101, 0, fn, path);
      std::fprintf(stderr, "Line %d : %s \n", lineno, path);
      std::fclose(fp);
      return -1;
    }
    *tail = node;
    tail = &node->next;
  }
  std::fclose(fp);
  return 0;
}

namespace {

// The member pointer lets load and reset walk the same table, so a series added here is handled by
// both.
struct AltSeries {
  int bit;
  KEVR_TIMESERIES* KEVR_STK_STRUCT::*field;
  const char* label;
};
// In the order of the mask bits.
const AltSeries kAltSeries[] = {
    {STK_LOWS, &KEVR_STK_STRUCT::bidlo_ts, "bidlo time series"},
    {STK_HIGHS, &KEVR_STK_STRUCT::askhi_ts, "askhi time series"},
    {STK_PRICES, &KEVR_STK_STRUCT::prc_ts, "prc time series"},
    {STK_RETURNS, &KEVR_STK_STRUCT::ret_ts, "ret time series"},
    {STK_VOLUMES, &KEVR_STK_STRUCT::vol_ts, "vol time series"},
    {STK_BIDS, &KEVR_STK_STRUCT::bid_ts, "bid time series"},
    {STK_ASKS, &KEVR_STK_STRUCT::ask_ts, "ask time series"},
    {STK_RETXS, &KEVR_STK_STRUCT::retx_ts, "retx time series"},
    {STK_SPREADS, &KEVR_STK_STRUCT::spread_ts, "spread time series"},
    {STK_ALTPRCS, &KEVR_STK_STRUCT::altprc_ts, "altprc time series"},
};

bool altcal_source_ok(const KEVR_STK_STRUCT* stk, int modbit) {
  return stk != nullptr && modbit == STK_TRADES && stk->numtrd_ts != nullptr &&
         stk->numtrd_ts->cal != nullptr && (stk->numtrd_ts->subtype == 26 || stk->numtrd_ts->subtype == 84);
}

}  // namespace

// Gives the selected series one shared copy of the numtrd_ts calendar, with that series' own dates
// written over it when it holds dates. The source calendar is left unchanged for the series not
// selected.
int kevr_stk_altcal_load(KEVR_STK_STRUCT* stk, int mask, int modbit) {
  static const char* const fn = "kevr_cal_alt_load";
  if (!altcal_source_ok(stk, modbit)) {
    kevr_errprintf(999, 1714, 101, 0, "input time series", modbit, fn);
    return -1;
  }
  KEVR_TIMESERIES* nt = stk->numtrd_ts;
  KEVR_CAL* src = nt->cal;
  KEVR_CAL* copy = nullptr;
  if (kevr_obj_init_cal(&copy, src->maxarr, nt->caltype, 1) != 0 || kevr_cal_copy(copy, src) != 0) {
    kevr_obj_free_cal(&copy, 0);
    kevr_errprintf(999, 50, 103, 0, "kevr_obj_init_cal");
    return -1;
  }
  char name[sizeof copy->name];
  std::snprintf(name, sizeof name, "%40.40s - Alternate Dates for Permno %d", src->name, stk->permno);
  std::memcpy(copy->name, name, sizeof name);
  if (nt->subtype == KEVR_DATE_NUM && copy->caldt != nullptr && nt->arr != nullptr &&
      nt->arrtype == KEVR_ELEM_INT) {
    const int* dates = static_cast<const int*>(nt->arr);
    // A zero means no date for the period, so the copied calendar date stays.
    for (int i = 1; i <= copy->ndays - 1 && i < nt->maxarr && i < copy->maxarr; ++i)
      if (dates[i] != 0 && dates[i] != copy->caldt[i]) copy->caldt[i] = dates[i];
  }
  int moved = 0;
  for (const AltSeries& s : kAltSeries) {
    if (!(mask & s.bit)) continue;
    KEVR_TIMESERIES* ts = stk->*s.field;
    // A series already on another calendar is refused, which includes a second load without a
    // reset. The copy is freed only while no series points at it; those switched earlier in the
    // loop keep it until the reset.
    if (ts == nullptr || ts->cal != src) {
      if (moved == 0) kevr_obj_free_cal(&copy, 0);
      kevr_errprintf(999, 1714, 101, 0, s.label, mask, fn);
      return -1;
    }
    ts->cal = copy;
    ++moved;
  }
  // Nothing selected: the copy has no user.
  if (moved == 0) kevr_obj_free_cal(&copy, 0);
  return 0;
}

// Takes a calendar that differs from that of numtrd_ts to be an alternate copy and frees it, so a
// listed series must not hold a calendar still needed elsewhere.
int kevr_stk_altcal_reset(KEVR_STK_STRUCT* stk, int modbit) {
  static const char* const fn = "kevr_cal_alt_reset";
  if (!altcal_source_ok(stk, modbit)) {
    kevr_errprintf(999, 1714, 101, 0, "input time series", modbit, fn);
    return -1;
  }
  KEVR_CAL* src = stk->numtrd_ts->cal;
  // Series share one copy: each distinct calendar is freed once.
  KEVR_CAL* distinct[sizeof kAltSeries / sizeof kAltSeries[0]];
  int nd = 0;
  for (const AltSeries& s : kAltSeries) {
    KEVR_TIMESERIES* ts = stk->*s.field;
    if (ts == nullptr || ts->cal == src) continue;
    KEVR_CAL* c = ts->cal;
    // Repointed before anything is freed, so no listed series is left with a dead calendar. A
    // failed free further down does not stop the remaining ones.
    ts->cal = src;
    if (c == nullptr) continue;
    bool seen = false;
    for (int i = 0; i < nd; ++i) seen = seen || distinct[i] == c;
    if (!seen) distinct[nd++] = c;
  }
  int rc = 0;
  for (int i = 0; i < nd; ++i) {
    if (kevr_obj_free_cal(&distinct[i], 0) != 0) {
      kevr_errprintf(999, 50, 103, 0, fn);
      rc = -1;
    }
  }
  return rc;
}
