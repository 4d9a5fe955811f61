// Splitting and flagging used links: which of several companies linked to
// one security supplies each stretch of time. Mode 0 flags the links that
// qualify for the key and cuts their link ranges against each other; modes 1
// and 2 cut the annual and quarterly fiscal ranges of the used records the
// same way. The overlap flag decides priority: 0 the earlier start wins, 1 the
// later end. A cut record becomes pieces: the parts no winning record covers
// stay used (flag 1), the covered parts get flag 0.
//
// In modes 1 and 2 the records of higher priority are kept, in order, in the
// work array W together with the pieces of the record being cut; W is sorted
// after each record so that the kept ranges (flag 1) stand in order of their
// fiscal start (descending for overlap flag 0) or end (ascending for 1). The
// cut rules rely on that order and on kept ranges that do not overlap, so a
// piece whose start lies after its end (no day between two kept ranges) is
// never made, and kept ranges that share one fiscal date are ordered by the
// other.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "../objects/kevr_cmp.h"
#include "../objects/kevr_copy.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"
#include "kevr_qtn_internal.h"

using namespace kevr_qtn_detail;

namespace {

using LU = KEVR_QTN_LINKUSED;
constexpr size_t kSize = sizeof(LU);

LU* at(const KEVR_ARRAY* a, int r) { return row<LU>(a, r); }

bool append(KEVR_ARRAY* a, const LU& u, const char* fn) {
  if (a->num < 0 || a->num >= a->maxarr - 1) {
    kevr_errprintf(999, 2073, 101, 0, a->arrtype, a->num + 1, a->maxarr, fn);
    return false;
  }
  *at(a, a->num++) = u;
  return true;
}

// A link type is compared as a NUL-terminated text within its four bytes.
bool type_is(const char (&linktype)[4], const char* t) { return strncmp(linktype, t, sizeof linktype) == 0; }

bool qualifies(const LU& u, int key, int keytype) {
  if (keytype == KEVR_QTN_SCD_PERMNO) {
    if (u.permno != key) return false;
    for (const char* t : {"LX", "LF", "LD", "LN"})
      if (type_is(u.linktype, t)) return false;
    return true;
  }
  if (u.permco != key) return false;
  for (const char* t : {"LX", "LS", "LF", "LD", "LN"})
    if (type_is(u.linktype, t)) return false;
  return true;
}

// ---- Mode 0 -----------------------------------------------------------------------------

int split_links(KEVR_ARRAY* src, KEVR_ARRAY* dst, int key, int keytype, int overlap, const char* fn) {
  const int n = src->num;
  for (int j = 0; j < n; ++j) {
    LU u = *at(src, j);
    u.flag = qualifies(u, key, keytype) ? 1 : -1;
    if (!append(dst, u, fn)) return -1;
  }
  KEVR_CMP_FN cmp = overlap == 0 ? kevr_qtn_cmp_flaglinkdt : kevr_qtn_cmp_flaglinkenddt;
  std::qsort(dst->arr, size_t(dst->num), kSize, cmp);
  int u = 0;
  while (u < dst->num && at(dst, u)->flag == 1) ++u;
  // Two used links sharing the date that orders them are ordered by the other
  // date instead, under the other rule (once; the caller's flag stays).
  for (int j = 1; j < u; ++j) {
    const bool tie = overlap == 0 ? at(dst, j)->linkdt == at(dst, j - 1)->linkdt
                                  : at(dst, j)->linkenddt == at(dst, j - 1)->linkenddt;
    if (!tie) continue;
    overlap = 1 - overlap;
    std::qsort(dst->arr, size_t(dst->num), kSize, overlap == 0 ? kevr_qtn_cmp_flaglinkdt : kevr_qtn_cmp_flaglinkenddt);
    break;
  }
  if (u == 0) return 0;
  // The latest end (overlap 0) or earliest start (overlap 1) of records
  // 0..i-1; those records are not changed while record i is cut.
  std::vector<int> bound(size_t(u), 0);
  for (int j = 1; j < u; ++j) {
    const LU* p = at(dst, j - 1);
    bound[size_t(j)] = j == 1 ? (overlap == 0 ? p->linkenddt : p->linkdt)
                              : overlap == 0 ? std::max(bound[size_t(j - 1)], p->linkenddt)
                                             : std::min(bound[size_t(j - 1)], p->linkdt);
  }
  for (int i = u - 1; i >= 1; --i) {
    LU* r = at(dst, i);
    const int m = bound[size_t(i)];
    bool split = false;
    if (overlap == 0) {
      if (r->linkdt >= m) continue;
      if (r->linkenddt <= m) r->flag = 0;
      else split = true;
    } else {
      if (r->linkenddt <= m) continue;
      if (r->linkdt >= m) r->flag = 0;
      else split = true;
    }
    if (!split) continue;
    if (dst->num >= dst->maxarr - 1) {
      kevr_errprintf(999, 2073, 101, 0, dst->arrtype, dst->num + 1, dst->maxarr, fn);
      return -1;
    }
    std::memmove(at(dst, i + 2), at(dst, i + 1), size_t(dst->num - i - 1) * kSize);
    ++dst->num;
    r = at(dst, i);
    LU* piece = at(dst, i + 1);
    *piece = *r;
    if (overlap == 0) {
      piece->linkdt = kevr_cal_incr(m);
      piece->flag = 1;
      r->linkenddt = m;
      r->flag = 0;
    } else {
      piece->linkdt = m;
      piece->flag = 0;
      r->linkenddt = kevr_cal_decr(m);
      r->flag = 1;
    }
  }
  return 0;
}

// ---- Modes 1 and 2 ------------------------------------------------------------------------

using Field = int32_t LU::*;

int cmp3(int a, int b) { return (a > b) - (a < b); }

// Orders of W: flag ascending, then the fiscal start descending and end
// descending (overlap flag 0), or the end ascending and start ascending (1).
template <Field S, Field E>
int w_order0(const void* x, const void* y) {
  const LU& a = *static_cast<const LU*>(x);
  const LU& b = *static_cast<const LU*>(y);
  if (int c = cmp3(a.flag, b.flag)) return c;
  if (int c = cmp3(b.*S, a.*S)) return c;
  return cmp3(b.*E, a.*E);
}
template <Field S, Field E>
int w_order1(const void* x, const void* y) {
  const LU& a = *static_cast<const LU*>(x);
  const LU& b = *static_cast<const LU*>(y);
  if (int c = cmp3(a.flag, b.flag)) return c;
  if (int c = cmp3(a.*E, b.*E)) return c;
  return cmp3(a.*S, b.*S);
}

struct Cutter {
  KEVR_ARRAY* dst;
  KEVR_ARRAY* w;
  Field fs, fe;
  const char* fn;
  LU r{};
  bool ok = true;

  int S(int x) const { return at(dst, x)->*fs; }
  int E(int x) const { return at(dst, x)->*fe; }

  // A piece of r with the fiscal range x..y; none when x is after y.
  void piece(int x, int y, int flag) {
    if (!ok || x > y) return;
    LU p = r;
    p.*fs = x;
    p.*fe = y;
    p.flag = flag;
    ok = append(w, p, fn);
  }
  void keep() {
    if (!ok) return;
    LU p = r;
    p.flag = 1;
    ok = append(w, p, fn);
  }

  static int incr(int d) { return kevr_cal_incr(d); }
  static int decr(int d) { return kevr_cal_decr(d); }

  // Kept records i+1..n-1, in descending order of fiscal start.
  void cut0(int i, int n) {
    const int s = r.*fs, e = r.*fe;
    int a = i, b = i;
    for (int x = i + 1; x < n; ++x) {
      if (S(x) > s) a = x;
      if (E(x) > e) b = x;
    }
    if (a < b) {
      piece(s, e, 0);
    } else if (a == i && b == i) {
      if (s < E(i + 1)) {
        piece(incr(E(i + 1)), e, 1);
        piece(s, E(i + 1), 0);
      } else {
        keep();
      }
    } else if (a == n - 1 && b == n - 1) {
      if (e > S(n - 1)) {
        piece(s, decr(S(n - 1)), 1);
        piece(S(n - 1), e, 0);
      } else {
        keep();
      }
    } else if (a == b) {
      const int R = b, L = b + 1;
      if (s < E(L) && e > S(R)) {
        piece(s, E(L), 0);
        piece(incr(E(L)), decr(S(R)), 1);
        piece(S(R), e, 0);
      } else if (s >= E(L) && e > S(R)) {
        piece(s, decr(S(R)), 1);
        piece(S(R), e, 0);
      } else if (s < E(L) && e <= S(R)) {
        piece(s, E(L), 0);
        piece(incr(E(L)), e, 1);
      } else {
        keep();
      }
    } else if (b == i && a == n - 1) {
      piece(incr(E(i + 1)), e, 1);
      for (int t = i + 1; t <= n - 2; ++t) {
        piece(S(t), E(t), 0);
        piece(incr(E(t + 1)), decr(S(t)), 1);
      }
      piece(S(n - 1), E(n - 1), 0);
      piece(s, decr(S(n - 1)), 1);
    } else if (b == i) {
      const int L = a + 1;
      piece(incr(E(i + 1)), e, 1);
      for (int t = i + 1; t <= a; ++t) {
        piece(S(t), E(t), 0);
        piece(std::max(s, incr(E(t + 1))), decr(S(t)), 1);
      }
      if (s < E(L)) piece(s, E(L), 0);
    } else if (a == n - 1) {
      const int R = b;
      if (e > S(R)) piece(S(R), e, 0);
      for (int t = b + 1; t <= n - 1; ++t) {
        piece(incr(E(t)), std::min(e, decr(S(t - 1))), 1);
        piece(S(t), E(t), 0);
      }
      piece(s, decr(S(n - 1)), 1);
    } else {
      const int R = b, L = a + 1;
      if (e > S(R)) {
        for (int t = b; t <= a; ++t) {
          piece(std::max(s, incr(E(t + 1))), decr(S(t)), 1);
          piece(S(t), std::min(e, E(t)), 0);
        }
      } else {
        piece(incr(E(b + 1)), e, 1);
        for (int t = b + 1; t <= a; ++t) {
          piece(S(t), E(t), 0);
          piece(std::max(s, incr(E(t + 1))), decr(S(t)), 1);
        }
      }
      if (s < E(L)) piece(s, E(L), 0);
    }
  }

  // Kept records i+1..n-1, in ascending order of fiscal end.
  void cut1(int i, int n) {
    const int s = r.*fs, e = r.*fe;
    int a = i, b = i;
    for (int x = i + 1; x < n; ++x) {
      if (S(x) < s) a = x;
      if (E(x) < e) b = x;
    }
    if (b < a) {
      piece(s, e, 0);
    } else if (a == i && b == i) {
      const int R = i + 1;
      if (e >= S(R)) {
        piece(s, decr(S(R)), 1);
        piece(S(R), e, 0);
      } else {
        keep();
      }
    } else if (a == n - 1 && b == n - 1) {
      const int L = n - 1;
      if (s < E(L)) {
        piece(incr(E(L)), e, 1);
        piece(s, E(L), 0);
      } else {
        keep();
      }
    } else if (a == b) {
      const int L = a, R = a + 1;
      if (s < E(L) && e > S(R)) {
        piece(S(R), e, 0);
        piece(incr(E(L)), decr(S(R)), 1);
        piece(s, E(L), 0);
      } else if (s >= E(L) && e > S(R)) {
        piece(S(R), e, 0);
        piece(s, decr(S(R)), 1);
      } else if (s < E(L) && e <= S(R)) {
        piece(incr(E(L)), e, 1);
        piece(s, E(L), 0);
      } else {
        keep();
      }
    } else {
      // Kept records a+1..b lie inside r.
      int g = s;
      if (a > i) {
        const int L = a;
        if (s < E(L)) {
          piece(s, E(L), 0);
          g = incr(E(L));
        }
      }
      if (a > i || S(a + 1) != s) piece(g, decr(S(a + 1)), 1);
      for (int t = a + 1; t <= b; ++t) {
        piece(S(t), E(t), 0);
        if (t + 1 <= n - 1)
          piece(incr(E(t)), std::min(e, decr(S(t + 1))), 1);
        else
          piece(incr(E(t)), e, 1);
      }
      if (b < n - 1) {
        const int R = b + 1;
        if (e > S(R)) piece(S(R), e, 0);
      }
    }
  }
};

int split_fiscal(KEVR_ARRAY* src, KEVR_ARRAY* dst, int overlap, int mode, const char* fn) {
  if (src != dst && kevr_util_copy_arr(src, dst) != 0) {
    kevr_errprintf(4644, 50, 103, 0, fn);
    return -1;
  }
  KEVR_ARRAY* work[2] = {nullptr, nullptr};
  auto release = [&](int rc) {
    for (KEVR_ARRAY*& a : work)
      if (a != nullptr && kevr_obj_free_arr(&a, 0) != 0) {
        kevr_errprintf(3731, 50, 103, 0, fn);
        rc = -1;
      }
    return rc;
  };
  for (KEVR_ARRAY*& a : work)
    if (kevr_obj_init_arr(&a, KEVR_QTN_LINKUSED_NUM, 0, src->maxarr, int(kSize), nullptr) != 0) {
      kevr_errprintf(4644, 50, 103, 0, fn);
      return release(-1);
    }
  KEVR_ARRAY* w = work[mode - 1];
  std::qsort(dst->arr, size_t(dst->num), kSize, overlap == 0 ? kevr_qtn_cmp_flaglinkdt2 : kevr_qtn_cmp_flaglinkenddt2);
  const int m = dst->num;
  if (m <= 1 || at(dst, m - 1)->flag != 1) return release(0);
  int k = m - 1;
  while (k >= 0 && at(dst, k)->flag == 1) --k;
  Cutter c{dst, w, nullptr, nullptr, fn};
  KEVR_CMP_FN order;
  if (mode == 1) {
    c.fs = &LU::afylinkdt;
    c.fe = &LU::afylinkenddt;
    order = overlap == 0 ? w_order0<&LU::afylinkdt, &LU::afylinkenddt> : w_order1<&LU::afylinkdt, &LU::afylinkenddt>;
  } else {
    c.fs = &LU::qfylinkdt;
    c.fe = &LU::qfylinkenddt;
    order = overlap == 0 ? w_order0<&LU::qfylinkdt, &LU::qfylinkenddt> : w_order1<&LU::qfylinkdt, &LU::qfylinkenddt>;
  }
  for (int i = m - 2; i > k; --i) {
    const int n = dst->num;
    c.r = *at(dst, i);
    for (int x = i + 1; x < n && c.ok; ++x) c.ok = append(w, *at(dst, x), fn);
    bool same = false;
    for (int x = i + 1; x < n; ++x)
      if (c.S(x) == c.r.*c.fs && c.E(x) == c.r.*c.fe) same = true;
    if (same)
      c.piece(c.r.*c.fs, c.r.*c.fe, 0);
    else if (overlap == 0)
      c.cut0(i, n);
    else
      c.cut1(i, n);
    if (!c.ok) return release(-1);
    std::qsort(w->arr, size_t(w->num), kSize, order);
    int z = 0;
    while (z < w->num && at(w, z)->flag == 0) ++z;
    const int kept = w->num - z;
    if (i + kept > dst->maxarr - 1) {
      kevr_errprintf(999, 2073, 101, 0, dst->arrtype, i + kept, dst->maxarr, fn);
      return release(-1);
    }
    std::memcpy(at(dst, i), at(w, z), size_t(kept) * kSize);
    dst->num = i + kept;
    w->num = z;
  }
  if (dst->num + w->num > dst->maxarr - 1) {
    kevr_errprintf(999, 2073, 101, 0, dst->arrtype, dst->num + w->num, dst->maxarr, fn);
    return release(-1);
  }
  std::memcpy(at(dst, dst->num), w->arr, size_t(w->num) * kSize);
  dst->num += w->num;
  w->num = 0;
  return release(0);
}

}  // namespace

int kevr_qtn_linkused_splitnflag(KEVR_ARRAY* src, KEVR_ARRAY* dst, const int* key, int keytype, int overlapflag,
                                 int mode) {
  static const char* const fn = "kevr_qtn_linkused_splitnflag";
  if (src == nullptr || src->arr == nullptr) {
    kevr_errprintf(999, 2050, 101, 0, "src", fn);
    return -1;
  }
  if (overlapflag != 0 && overlapflag != 1) {
    kevr_errprintf(1070, 1003, 101, 0, overlapflag);
    return -1;
  }
  if (mode < 0 || mode > 2) {
    kevr_errprintf(1070, 1003, 101, 0, mode);
    return -1;
  }
  if (keytype != KEVR_QTN_SCD_PERMNO && keytype != KEVR_QTN_SCD_PERMCO) {
    kevr_errprintf(1070, 1003, 101, 0, keytype);
    return -1;
  }
  const char* missing = key == nullptr ? "key" : dst == nullptr || dst->arr == nullptr ? "dst" : nullptr;
  if (missing == nullptr && (src->size != int(kSize) || dst->size != int(kSize) || src->num < 0 ||
                             src->num > src->maxarr || dst->num < 0 || dst->num > dst->maxarr))
    missing = "used-link array";
  if (missing != nullptr) {
    kevr_errprintf(999, 2050, 101, 0, missing, fn);
    return -1;
  }
  if (mode == 0) return split_links(src, dst, *key, keytype, overlapflag, fn);
  return split_fiscal(src, dst, overlapflag, mode, fn);
}
