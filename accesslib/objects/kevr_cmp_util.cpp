// Record difference comparators: the key order of two records of one type and
// the mask of the field groups in which they differ, with the float, double and
// text rules they share, and the dispatch by type number.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../storage/kevr_msg.h"
#include "kevr_cmp.h"
#include "kevr_objects.h"

int flt_compare_mode = 0;

namespace {

// Significant digits ecvt-style conversions can carry in a double.
constexpr int kMaxDigits = 17;

int sign_of(double d) { return (d > 0.0) - (d < 0.0); }

// |x| rounded to `digits` significant decimal digits.
double rounded_magnitude(double x, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(x));
  return std::strtod(buf, nullptr);
}

// Digit comparison at `digits` significant digits. Signs decide first (a
// negative value sorts below a non-negative one); then the rounded magnitudes,
// inverted for two negative values.
int digit_compare(double a, double b, int digits) {
  if (std::isnan(a) || std::isnan(b)) return 0;
  if (digits > kMaxDigits) digits = kMaxDigits;
  bool na = a < 0.0, nb = b < 0.0;
  if (na != nb) return na ? -1 : 1;
  int mag = sign_of(rounded_magnitude(a, digits) - rounded_magnitude(b, digits));
  return na ? -mag : mag;
}

// One unit in the eps-th significant digit of the reference value x.
double relative_threshold(double x, int eps) {
  x = std::fabs(x);
  double t = 1.0;
  if (!std::isfinite(x) || x == 0.0) {
    for (int i = 0; i < eps; ++i) t /= 10.0;
    return t;
  }
  if (x >= 1.0) {
    for (int i = 0; i < eps; ++i) t /= 10.0;
    while (x >= 1.0) {
      x /= 10.0;
      t *= 10.0;
    }
  } else {
    for (int i = 0; i < eps - 1; ++i) t /= 10.0;
    while (x < 1.0) {
      x *= 10.0;
      t /= 10.0;
    }
  }
  return t;
}

// The shared float/double rule; the difference is formed in T's precision.
template <class T>
int real_compare(T a, T b, int epsflag, double tolerance) {
  if (a == b) return 0;
  if (epsflag > 0 && flt_compare_mode == 0)
    return digit_compare(static_cast<double>(a), static_cast<double>(b), epsflag);
  T diff = a - b;
  T ad = std::fabs(diff);
  if (epsflag == 0) return diff < T(0) ? -1 : (diff > T(0) ? 1 : 0);
  if (epsflag < 0) {
    if (static_cast<double>(ad) < tolerance) return 0;
    return diff < T(0) ? -1 : 1;
  }
  double ref = static_cast<double>(a != T(0) ? a : b);
  if (static_cast<double>(ad) <= relative_threshold(ref, epsflag)) return 0;
  return diff < T(0) ? -1 : 1;
}

int int_order(int32_t x, int32_t y) { return (x > y) - (x < y); }

enum FieldKind : unsigned char { FK_NONE, FK_INT, FK_CHAR, FK_FLOAT, FK_DOUBLE, FK_TEXT };

// One compared field: kind, byte offset and the mask bit of its group (fields
// of one group share the bit).
struct Field {
  FieldKind kind;
  short ofs;
  unsigned int bit;
};

struct RecordDesc {
  const char* name;
  int loc[3];          // locations of the item1, item2 and code checks
  bool checks;         // false: the calendar-element comparators check nothing
  bool header;         // graded order of the header comparators
  const Field* keys;
  int nkeys;
  const Field* mask;
  int nmask;
};

int32_t int_at(const void* p, int ofs) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(p) + ofs, 4);
  return v;
}

// Compares one field of the two records: -1, 0 or 1.
int field_compare(const Field& f, void* a, void* b, int textmode, int epsflag, double tolerance) {
  char* pa = static_cast<char*>(a) + f.ofs;
  char* pb = static_cast<char*>(b) + f.ofs;
  switch (f.kind) {
    case FK_INT: return int_order(int_at(pa, 0), int_at(pb, 0));
    case FK_CHAR: return (*pa > *pb) - (*pa < *pb);
    case FK_FLOAT: {
      float x, y;
      std::memcpy(&x, pa, 4);
      std::memcpy(&y, pb, 4);
      return kevr_util_cmp_float(&x, &y, epsflag, tolerance);
    }
    case FK_DOUBLE: {
      double x, y;
      std::memcpy(&x, pa, 8);
      std::memcpy(&y, pb, 8);
      return kevr_util_cmp_double(&x, &y, epsflag, tolerance);
    }
    case FK_TEXT: return kevr_util_cmp_string(pa, pb, textmode);
    default: return 0;
  }
}

int run_record(const RecordDesc& d, void* a, void* b, int* code, int textmode, int epsflag,
               double tolerance) {
  if (d.checks) {
    const char* what = !a ? "item1" : !b ? "item2" : !code ? "code" : nullptr;
    if (what) {
      int loc = !a ? d.loc[0] : !b ? d.loc[1] : d.loc[2];
      kevr_errprintf(loc, 2050, 101, 0, what, d.name);
      return -5;
    }
  }
  int order = 0;
  for (int i = 0; i < d.nkeys && order == 0; ++i) {
    const Field& k = d.keys[i];
    if (d.header) {
      int32_t ka = int_at(a, k.ofs), kb = int_at(b, k.ofs);
      if (ka < kb) order = ka == 0 ? -1 : -2;
      else if (ka > kb) order = kb == 0 ? 1 : 2;
    } else {
      order = field_compare(k, a, b, textmode, epsflag, tolerance);
    }
  }
  if (!code || *code == -1) return order;
  unsigned int mask = 0;
  for (int i = 0; i < d.nmask; ++i) {
    const Field& f = d.mask[i];
    if (field_compare(f, a, b, textmode, epsflag, tolerance) != 0) mask |= f.bit;
  }
  *code = static_cast<int>(mask);
  return order;
}

constexpr Field k_calhdr_keys[] = {{FK_INT, 4, 0}};
constexpr Field k_calhdr_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 32, 0x10u}, {FK_INT, 36, 0x20u}, {FK_INT, 40, 0x40u}, {FK_INT, 44, 0x80u},
    {FK_INT, 48, 0x100u}, {FK_INT, 52, 0x200u}, {FK_TEXT, 72, 0x400u},
};
constexpr RecordDesc k_calhdr = {"kevr_util_cmp_calhdr", {3227, 3228, 3229}, true, true,
    k_calhdr_keys, 1, k_calhdr_mask, 11};

constexpr Field k_cal_dtrng_keys[] = {{FK_INT, 4, 0}};
constexpr Field k_cal_dtrng_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u},
};
constexpr RecordDesc k_cal_dtrng = {"kevr_util_cmp_cal_dtrng", {0, 0, 0}, false, false,
    k_cal_dtrng_keys, 1, k_cal_dtrng_mask, 2};

constexpr Field k_cal_tmrng_keys[] = {{FK_INT, 8, 0}, {FK_INT, 12, 0}};
constexpr Field k_cal_tmrng_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
};
constexpr RecordDesc k_cal_tmrng = {"kevr_util_cmp_cal_tmrng", {0, 0, 0}, false, false,
    k_cal_tmrng_keys, 2, k_cal_tmrng_mask, 4};

constexpr Field k_cal_time_keys[] = {{FK_INT, 0, 0}, {FK_INT, 4, 0}};
constexpr Field k_cal_time_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u},
};
constexpr RecordDesc k_cal_time = {"kevr_util_cmp_cal_time", {0, 0, 0}, false, false,
    k_cal_time_keys, 2, k_cal_time_mask, 2};

constexpr Field k_stkhead_keys[] = {{FK_INT, 0, 0}};
constexpr Field k_stkhead_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_INT, 28, 0x40u}, {FK_INT, 32, 0x80u},
    {FK_INT, 36, 0x100u}, {FK_INT, 40, 0x200u}, {FK_TEXT, 44, 0x400u}, {FK_TEXT, 60, 0x800u},
    {FK_TEXT, 68, 0x1000u}, {FK_TEXT, 76, 0x2000u}, {FK_TEXT, 140, 0x4000u},
    {FK_INT, 24, 0x4000u}, {FK_CHAR, 128, 0x8000u}, {FK_CHAR, 129, 0x10000u},
    {FK_CHAR, 130, 0x20000u}, {FK_CHAR, 131, 0x40000u}, {FK_CHAR, 132, 0x80000u},
    {FK_CHAR, 133, 0x100000u}, {FK_CHAR, 134, 0x200000u}, {FK_CHAR, 135, 0x400000u},
    {FK_CHAR, 136, 0x800000u}, {FK_CHAR, 137, 0x1000000u}, {FK_CHAR, 138, 0x2000000u},
    {FK_CHAR, 139, 0x4000000u}, {FK_TEXT, 112, 0x8000000u}, {FK_FLOAT, 164, 0x10000000u},
    {FK_INT, 168, 0x20000000u}, {FK_TEXT, 124, 0x40000000u},
};
constexpr RecordDesc k_stkhead = {"kevr_util_cmp_stkhead", {3180, 3181, 3182}, true, true,
    k_stkhead_keys, 1, k_stkhead_mask, 32};

constexpr Field k_names_keys[] = {{FK_INT, 4, 0}};
constexpr Field k_names_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_INT, 24, 0x40u}, {FK_TEXT, 28, 0x80u},
    {FK_TEXT, 44, 0x100u}, {FK_TEXT, 52, 0x200u}, {FK_TEXT, 60, 0x400u}, {FK_TEXT, 128, 0x800u},
    {FK_CHAR, 112, 0x1000u}, {FK_CHAR, 113, 0x2000u}, {FK_CHAR, 114, 0x4000u},
    {FK_CHAR, 115, 0x8000u}, {FK_CHAR, 116, 0x10000u}, {FK_CHAR, 117, 0x20000u},
    {FK_CHAR, 118, 0x40000u}, {FK_CHAR, 119, 0x80000u}, {FK_CHAR, 120, 0x100000u},
    {FK_CHAR, 121, 0x200000u}, {FK_CHAR, 122, 0x400000u}, {FK_CHAR, 123, 0x800000u},
    {FK_TEXT, 124, 0x1000000u}, {FK_TEXT, 96, 0x2000000u}, {FK_FLOAT, 152, 0x4000000u},
    {FK_INT, 156, 0x8000000u}, {FK_TEXT, 108, 0x10000000u},
};
constexpr RecordDesc k_names = {"kevr_util_cmp_names", {3189, 3190, 3191}, true, false,
    k_names_keys, 1, k_names_mask, 29};

constexpr Field k_dists_keys[] = {{FK_INT, 20, 0}, {FK_INT, 0, 0}, {FK_INT, 32, 0}};
constexpr Field k_dists_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_FLOAT, 4, 0x2u}, {FK_FLOAT, 8, 0x4u}, {FK_FLOAT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_INT, 24, 0x40u}, {FK_INT, 28, 0x80u},
    {FK_INT, 32, 0x100u}, {FK_INT, 36, 0x200u},
};
constexpr RecordDesc k_dists = {"kevr_util_cmp_dists", {3183, 3184, 3185}, true, false,
    k_dists_keys, 3, k_dists_mask, 10};

constexpr Field k_shares_keys[] = {{FK_INT, 4, 0}};
constexpr Field k_shares_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
};
constexpr RecordDesc k_shares = {"kevr_util_cmp_shares", {3192, 3193, 3194}, true, false,
    k_shares_keys, 1, k_shares_mask, 4};

constexpr Field k_delist_keys[] = {{FK_NONE, 0, 0}};
constexpr Field k_delist_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_FLOAT, 20, 0x20u}, {FK_FLOAT, 24, 0x40u}, {FK_FLOAT, 28, 0x80u},
    {FK_INT, 32, 0x100u}, {FK_FLOAT, 36, 0x200u},
};
constexpr RecordDesc k_delist = {"kevr_util_cmp_delist", {3186, 3187, 3188}, true, false,
    k_delist_keys, 0, k_delist_mask, 10};

constexpr Field k_nasdin_keys[] = {{FK_INT, 4, 0}};
constexpr Field k_nasdin_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u},
};
constexpr RecordDesc k_nasdin = {"kevr_util_cmp_nasdin", {3195, 3196, 3197}, true, false,
    k_nasdin_keys, 1, k_nasdin_mask, 6};

constexpr Field k_port_keys[] = {{FK_INT, 0, 0}, {FK_INT, 4, 0}, {FK_DOUBLE, 8, 0}};
constexpr Field k_port_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_DOUBLE, 8, 0x4u},
};
constexpr RecordDesc k_port = {"kevr_util_cmp_port", {3198, 3199, 3200}, true, false,
    k_port_keys, 3, k_port_mask, 3};

constexpr Field k_group_keys[] = {{FK_INT, 0, 0}};
constexpr Field k_group_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
};
constexpr RecordDesc k_group = {"kevr_util_cmp_group", {3201, 3202, 3203}, true, false,
    k_group_keys, 1, k_group_mask, 4};

constexpr Field k_qtn_header_keys[] = {{FK_INT, 0, 0}};
constexpr Field k_qtn_header_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x8u}, {FK_INT, 20, 0x10u}, {FK_INT, 24, 0x10u}, {FK_INT, 28, 0x20u},
    {FK_INT, 32, 0x40u}, {FK_INT, 36, 0x80u}, {FK_INT, 40, 0x100u}, {FK_INT, 44, 0x200u},
    {FK_INT, 48, 0x200u}, {FK_INT, 52, 0x200u}, {FK_INT, 56, 0x200u}, {FK_INT, 60, 0x400u},
    {FK_INT, 64, 0x400u}, {FK_INT, 68, 0x400u}, {FK_INT, 72, 0x800u}, {FK_INT, 76, 0x1000u},
    {FK_INT, 80, 0x2000u}, {FK_INT, 84, 0x4000u}, {FK_INT, 88, 0x4000u}, {FK_INT, 92, 0x8000u},
    {FK_INT, 96, 0x8000u}, {FK_INT, 100, 0x8000u}, {FK_TEXT, 104, 0x10000u},
    {FK_TEXT, 112, 0x20000u}, {FK_TEXT, 116, 0x20000u}, {FK_TEXT, 120, 0x20000u},
    {FK_TEXT, 124, 0x20000u}, {FK_TEXT, 128, 0x20000u}, {FK_TEXT, 132, 0x40000u},
    {FK_TEXT, 136, 0x40000u}, {FK_TEXT, 140, 0x80000u}, {FK_TEXT, 156, 0x100000u},
    {FK_TEXT, 160, 0x200000u}, {FK_TEXT, 224, 0x400000u}, {FK_TEXT, 288, 0x800000u},
    {FK_TEXT, 304, 0x1000000u}, {FK_TEXT, 320, 0x2000000u}, {FK_TEXT, 324, 0x4000000u},
};
constexpr RecordDesc k_qtn_header = {"kevr_util_cmp_qtn_header", {999, 999, 999}, true, true,
    k_qtn_header_keys, 1, k_qtn_header_mask, 42};

constexpr Field k_qtn_names_keys[] = {{FK_INT, 0, 0}};
constexpr Field k_qtn_names_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_INT, 24, 0x20u}, {FK_INT, 28, 0x20u},
    {FK_INT, 32, 0x20u}, {FK_INT, 36, 0x40u}, {FK_INT, 40, 0x40u}, {FK_INT, 44, 0x40u},
    {FK_INT, 48, 0x80u}, {FK_INT, 52, 0x100u}, {FK_INT, 56, 0x200u}, {FK_INT, 60, 0x400u},
    {FK_INT, 64, 0x800u}, {FK_INT, 68, 0x1000u}, {FK_INT, 72, 0x1000u}, {FK_INT, 76, 0x1000u},
    {FK_TEXT, 80, 0x2000u}, {FK_TEXT, 88, 0x4000u}, {FK_TEXT, 92, 0x4000u},
    {FK_TEXT, 96, 0x4000u}, {FK_TEXT, 100, 0x4000u}, {FK_TEXT, 104, 0x4000u},
    {FK_TEXT, 108, 0x8000u}, {FK_TEXT, 112, 0x8000u}, {FK_TEXT, 116, 0x10000u},
    {FK_TEXT, 132, 0x20000u}, {FK_TEXT, 136, 0x40000u}, {FK_TEXT, 200, 0x80000u},
    {FK_TEXT, 264, 0x100000u}, {FK_TEXT, 280, 0x200000u}, {FK_TEXT, 296, 0x400000u},
    {FK_TEXT, 300, 0x800000u},
};
constexpr RecordDesc k_qtn_names = {"kevr_util_cmp_qtn_names", {999, 999, 999}, true, false,
    k_qtn_names_keys, 1, k_qtn_names_mask, 36};

constexpr Field k_qtn_perdes_keys[] = {{FK_INT, 0, 0}, {FK_INT, 4, 0}};
constexpr Field k_qtn_perdes_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_INT, 24, 0x40u}, {FK_INT, 28, 0x80u},
    {FK_INT, 32, 0x100u}, {FK_INT, 36, 0x200u}, {FK_INT, 40, 0x400u}, {FK_INT, 44, 0x800u},
    {FK_INT, 48, 0x1000u}, {FK_INT, 52, 0x2000u}, {FK_INT, 56, 0x4000u}, {FK_INT, 60, 0x8000u},
    {FK_TEXT, 64, 0x10000u}, {FK_TEXT, 68, 0x20000u}, {FK_TEXT, 72, 0x40000u},
    {FK_TEXT, 76, 0x80000u}, {FK_TEXT, 80, 0x100000u}, {FK_TEXT, 84, 0x200000u},
    {FK_TEXT, 88, 0x400000u}, {FK_TEXT, 92, 0x800000u},
};
constexpr RecordDesc k_qtn_perdes = {"kevr_util_cmp_qtn_perdes", {999, 999, 999}, true, false,
    k_qtn_perdes_keys, 2, k_qtn_perdes_mask, 24};

constexpr Field k_qtn_ftnt_keys[] = {{FK_TEXT, 0, 0}};
constexpr Field k_qtn_ftnt_mask[] = {
    {FK_TEXT, 0, 0x1u},
};
constexpr RecordDesc k_qtn_ftnt = {"kevr_util_cmp_qtn_ftnt", {999, 999, 999}, true, false,
    k_qtn_ftnt_keys, 1, k_qtn_ftnt_mask, 1};

constexpr Field k_qtn_link_keys[] = {{FK_INT, 0, 0}};
constexpr Field k_qtn_link_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_TEXT, 16, 0x10u}, {FK_TEXT, 20, 0x20u},
};
constexpr RecordDesc k_qtn_link = {"kevr_util_cmp_qtn_link", {999, 999, 999}, true, false,
    k_qtn_link_keys, 1, k_qtn_link_mask, 6};

constexpr Field k_qtn_fundper_keys[] = {{FK_INT, 0, 0}, {FK_INT, 4, 0}};
constexpr Field k_qtn_fundper_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u},
};
constexpr RecordDesc k_qtn_fundper = {"kevr_util_cmp_qtn_fundper", {999, 999, 999}, true, false,
    k_qtn_fundper_keys, 2, k_qtn_fundper_mask, 6};

constexpr Field k_qtn_segcur_keys[] = {{FK_INT, 0, 0}, {FK_INT, 12, 0}};
constexpr Field k_qtn_segcur_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_DOUBLE, 16, 0x10u}, {FK_DOUBLE, 24, 0x20u}, {FK_TEXT, 32, 0x40u}, {FK_TEXT, 36, 0x80u},
};
constexpr RecordDesc k_qtn_segcur = {"kevr_util_cmp_qtn_segcur", {999, 999, 999}, true, false,
    k_qtn_segcur_keys, 2, k_qtn_segcur_mask, 8};

constexpr Field k_qtn_segsrc_keys[] = {{FK_INT, 0, 0}, {FK_INT, 4, 0}, {FK_INT, 8, 0}};
constexpr Field k_qtn_segsrc_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_TEXT, 16, 0x10u}, {FK_TEXT, 20, 0x20u}, {FK_TEXT, 24, 0x40u}, {FK_TEXT, 28, 0x80u},
    {FK_TEXT, 32, 0x100u},
};
constexpr RecordDesc k_qtn_segsrc = {"kevr_util_cmp_qtn_segsrc", {999, 999, 999}, true, false,
    k_qtn_segsrc_keys, 3, k_qtn_segsrc_mask, 9};

constexpr Field k_qtn_segprod_keys[] = {{FK_TEXT, 32, 0}, {FK_INT, 12, 0}, {FK_INT, 0, 0}, {FK_INT, 4, 0}, {FK_INT, 8, 0}};
constexpr Field k_qtn_segprod_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_FLOAT, 16, 0x10u}, {FK_FLOAT, 20, 0x20u}, {FK_TEXT, 24, 0x40u}, {FK_TEXT, 32, 0x80u},
    {FK_TEXT, 48, 0x100u},
};
constexpr RecordDesc k_qtn_segprod = {"kevr_util_cmp_qtn_segprod", {999, 999, 999}, true, false,
    k_qtn_segprod_keys, 5, k_qtn_segprod_mask, 9};

constexpr Field k_qtn_segcust_keys[] = {{FK_TEXT, 72, 0}, {FK_INT, 12, 0}, {FK_INT, 0, 0}, {FK_INT, 4, 0}, {FK_INT, 8, 0}};
constexpr Field k_qtn_segcust_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_FLOAT, 16, 0x10u}, {FK_FLOAT, 20, 0x20u}, {FK_TEXT, 24, 0x40u}, {FK_TEXT, 40, 0x80u},
    {FK_TEXT, 56, 0x100u}, {FK_TEXT, 72, 0x200u}, {FK_TEXT, 88, 0x400u},
};
constexpr RecordDesc k_qtn_segcust = {"kevr_util_cmp_qtn_segcust", {999, 999, 999}, true, false,
    k_qtn_segcust_keys, 5, k_qtn_segcust_mask, 11};

constexpr Field k_qtn_segdtl_keys[] = {{FK_TEXT, 16, 0}, {FK_INT, 8, 0}, {FK_INT, 0, 0}, {FK_INT, 4, 0}};
constexpr Field k_qtn_segdtl_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_TEXT, 16, 0x10u}, {FK_TEXT, 32, 0x20u}, {FK_TEXT, 48, 0x40u}, {FK_TEXT, 64, 0x80u},
    {FK_TEXT, 80, 0x100u},
};
constexpr RecordDesc k_qtn_segdtl = {"kevr_util_cmp_qtn_segdtl", {999, 999, 999}, true, false,
    k_qtn_segdtl_keys, 4, k_qtn_segdtl_mask, 9};

constexpr Field k_qtn_segitm_keys[] = {{FK_TEXT, 200, 0}, {FK_INT, 20, 0}, {FK_INT, 0, 0}, {FK_INT, 4, 0}, {FK_INT, 8, 0}, {FK_INT, 12, 0}};
constexpr Field k_qtn_segitm_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_INT, 24, 0x40u}, {FK_FLOAT, 28, 0x80u},
    {FK_FLOAT, 32, 0x100u}, {FK_FLOAT, 36, 0x200u}, {FK_FLOAT, 40, 0x400u},
    {FK_FLOAT, 44, 0x800u}, {FK_FLOAT, 48, 0x1000u}, {FK_FLOAT, 52, 0x2000u},
    {FK_FLOAT, 56, 0x4000u}, {FK_FLOAT, 60, 0x8000u}, {FK_FLOAT, 64, 0x10000u},
    {FK_FLOAT, 68, 0x20000u}, {FK_FLOAT, 72, 0x40000u}, {FK_FLOAT, 76, 0x80000u},
    {FK_FLOAT, 80, 0x100000u}, {FK_FLOAT, 84, 0x200000u}, {FK_FLOAT, 88, 0x400000u},
    {FK_FLOAT, 92, 0x800000u}, {FK_FLOAT, 96, 0x800000u}, {FK_FLOAT, 100, 0x800000u},
    {FK_TEXT, 104, 0x1000000u}, {FK_TEXT, 120, 0x2000000u}, {FK_TEXT, 136, 0x4000000u},
    {FK_TEXT, 152, 0x8000000u}, {FK_TEXT, 168, 0x10000000u}, {FK_TEXT, 184, 0x20000000u},
    {FK_TEXT, 200, 0x40000000u},
};
constexpr RecordDesc k_qtn_segitm = {"kevr_util_cmp_qtn_segitm", {999, 999, 999}, true, false,
    k_qtn_segitm_keys, 6, k_qtn_segitm_mask, 33};

constexpr Field k_qtn_segnaics_keys[] = {{FK_TEXT, 32, 0}, {FK_INT, 8, 0}, {FK_INT, 0, 0}, {FK_INT, 4, 0}, {FK_INT, 12, 0}};
constexpr Field k_qtn_segnaics_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_TEXT, 24, 0x40u}, {FK_TEXT, 32, 0x80u},
};
constexpr RecordDesc k_qtn_segnaics = {"kevr_util_cmp_qtn_segnaics", {999, 999, 999}, true, false,
    k_qtn_segnaics_keys, 5, k_qtn_segnaics_mask, 8};

constexpr Field k_qtn_seggeo_keys[] = {{FK_TEXT, 16, 0}, {FK_INT, 8, 0}, {FK_INT, 0, 0}, {FK_INT, 4, 0}, {FK_TEXT, 32, 0}};
constexpr Field k_qtn_seggeo_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_TEXT, 16, 0x8u}, {FK_TEXT, 32, 0x10u}, {FK_TEXT, 48, 0x20u},
};
constexpr RecordDesc k_qtn_seggeo = {"kevr_util_cmp_qtn_seggeo", {999, 999, 999}, true, false,
    k_qtn_seggeo_keys, 5, k_qtn_seggeo_mask, 7};

constexpr Field k_qtn_css_keys[] = {{FK_TEXT, 0, 0}};
constexpr Field k_qtn_css_mask[] = {
    {FK_TEXT, 0, 0x1u},
};
constexpr RecordDesc k_qtn_css = {"kevr_util_cmp_qtn_css", {999, 999, 999}, true, false,
    k_qtn_css_keys, 1, k_qtn_css_mask, 1};

constexpr Field k_indhead_keys[] = {{FK_INT, 0, 0}};
constexpr Field k_indhead_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_TEXT, 16, 0x10u}, {FK_TEXT, 96, 0x20u}, {FK_INT, 176, 0x40u}, {FK_INT, 180, 0x40u},
    {FK_INT, 184, 0x40u}, {FK_INT, 188, 0x40u}, {FK_INT, 192, 0x40u}, {FK_INT, 196, 0x80u},
    {FK_INT, 200, 0x80u}, {FK_INT, 204, 0x80u}, {FK_INT, 208, 0x80u}, {FK_INT, 212, 0x80u},
    {FK_INT, 216, 0x100u}, {FK_INT, 220, 0x100u}, {FK_INT, 224, 0x100u}, {FK_INT, 228, 0x100u},
    {FK_INT, 232, 0x100u}, {FK_INT, 236, 0x100u}, {FK_INT, 240, 0x100u}, {FK_INT, 244, 0x100u},
    {FK_INT, 248, 0x100u}, {FK_INT, 252, 0x100u}, {FK_INT, 256, 0x200u}, {FK_INT, 260, 0x200u},
    {FK_INT, 264, 0x200u}, {FK_INT, 268, 0x200u}, {FK_INT, 272, 0x200u}, {FK_INT, 276, 0x200u},
    {FK_INT, 280, 0x200u}, {FK_INT, 284, 0x200u}, {FK_INT, 288, 0x200u}, {FK_INT, 292, 0x200u},
    {FK_INT, 296, 0x400u}, {FK_INT, 300, 0x400u}, {FK_INT, 304, 0x400u}, {FK_INT, 308, 0x400u},
    {FK_INT, 312, 0x400u}, {FK_INT, 316, 0x800u}, {FK_INT, 320, 0x800u}, {FK_INT, 324, 0x800u},
    {FK_INT, 328, 0x800u}, {FK_INT, 332, 0x800u}, {FK_INT, 336, 0x800u},
};
constexpr RecordDesc k_indhead = {"kevr_util_cmp_indhead", {3230, 3231, 3232}, true, true,
    k_indhead_keys, 1, k_indhead_mask, 47};

constexpr Field k_indrebal_keys[] = {{FK_INT, 4, 0}};
constexpr Field k_indrebal_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_INT, 16, 0x10u}, {FK_INT, 20, 0x20u}, {FK_INT, 24, 0x40u}, {FK_INT, 28, 0x80u},
    {FK_DOUBLE, 32, 0x100u}, {FK_DOUBLE, 40, 0x200u}, {FK_DOUBLE, 48, 0x400u},
    {FK_DOUBLE, 56, 0x800u},
};
constexpr RecordDesc k_indrebal = {"kevr_util_cmp_indrebal", {3233, 3234, 3235}, true, false,
    k_indrebal_keys, 1, k_indrebal_mask, 12};

constexpr Field k_indlist_keys[] = {{FK_INT, 0, 0}, {FK_INT, 4, 0}};
constexpr Field k_indlist_mask[] = {
    {FK_INT, 0, 0x1u}, {FK_INT, 4, 0x2u}, {FK_INT, 8, 0x4u}, {FK_INT, 12, 0x8u},
    {FK_DOUBLE, 16, 0x10u},
};
constexpr RecordDesc k_indlist = {"kevr_util_cmp_indlist", {3236, 3237, 3238}, true, false,
    k_indlist_keys, 2, k_indlist_mask, 5};

constexpr Field k_zmb_ftnt_keys[] = {{FK_TEXT, 0, 0}};
constexpr Field k_zmb_ftnt_mask[] = {
    {FK_TEXT, 0, 0x1u},
};
constexpr RecordDesc k_zmb_ftnt = {"kevr_util_cmp_zmb_ftnt", {999, 999, 999}, true, false,
    k_zmb_ftnt_keys, 1, k_zmb_ftnt_mask, 1};

constexpr Field k_zmb_textitem_keys[] = {{FK_TEXT, 0, 0}};
constexpr Field k_zmb_textitem_mask[] = {
    {FK_TEXT, 0, 0x1u},
};
constexpr RecordDesc k_zmb_textitem = {"kevr_util_cmp_zmb_textitem", {999, 999, 999}, true, false,
    k_zmb_textitem_keys, 1, k_zmb_textitem_mask, 1};
}  // namespace

int kevr_util_cmp_float(const float* a, const float* b, int epsflag, double tolerance) {
  return real_compare<float>(*a, *b, epsflag, tolerance);
}

int kevr_util_cmp_double(const double* a, const double* b, int epsflag, double tolerance) {
  return real_compare<double>(*a, *b, epsflag, tolerance);
}

int kevr_util_cmp_string(char* a, char* b, int textmode) {
  if (textmode == 1) {
    kevr_util_strtrim(a);
    kevr_util_strtrim(b);
  } else if (textmode == 2) {
    kevr_util_squeeze(a);
    kevr_util_squeeze(b);
  }
  int r = std::strcmp(a, b);
  return (r > 0) - (r < 0);
}

int kevr_util_cmp_calhdr(void* a, void* b, int* code, int textmode) {
  return run_record(k_calhdr, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_cal_dtrng(void* a, void* b, int* code) {
  return run_record(k_cal_dtrng, a, b, code, 0, 0, 0.0);
}
int kevr_util_cmp_cal_tmrng(void* a, void* b, int* code) {
  return run_record(k_cal_tmrng, a, b, code, 0, 0, 0.0);
}
int kevr_util_cmp_cal_time(void* a, void* b, int* code) {
  return run_record(k_cal_time, a, b, code, 0, 0, 0.0);
}
int kevr_util_cmp_stkhead(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_stkhead, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_names(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_names, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_dists(void* a, void* b, int* code, int epsflag, double tolerance) {
  return run_record(k_dists, a, b, code, 0, epsflag, tolerance);
}
int kevr_util_cmp_shares(void* a, void* b, int* code) {
  return run_record(k_shares, a, b, code, 0, 0, 0.0);
}
int kevr_util_cmp_delist(void* a, void* b, int* code, int epsflag, double tolerance) {
  return run_record(k_delist, a, b, code, 0, epsflag, tolerance);
}
int kevr_util_cmp_nasdin(void* a, void* b, int* code) {
  return run_record(k_nasdin, a, b, code, 0, 0, 0.0);
}
int kevr_util_cmp_port(void* a, void* b, int* code, int epsflag, double tolerance) {
  return run_record(k_port, a, b, code, 0, epsflag, tolerance);
}
int kevr_util_cmp_group(void* a, void* b, int* code) {
  return run_record(k_group, a, b, code, 0, 0, 0.0);
}
int kevr_util_cmp_qtn_header(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_qtn_header, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_qtn_names(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_qtn_names, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_qtn_perdes(void* a, void* b, int* code, int textmode) {
  return run_record(k_qtn_perdes, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_qtn_ftnt(void* a, void* b, int* code, int textmode) {
  return run_record(k_qtn_ftnt, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_qtn_link(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_qtn_link, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_qtn_fundper(void* a, void* b, int* code) {
  return run_record(k_qtn_fundper, a, b, code, 0, 0, 0.0);
}
int kevr_util_cmp_qtn_segcur(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_qtn_segcur, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_qtn_segsrc(void* a, void* b, int* code, int textmode) {
  return run_record(k_qtn_segsrc, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_qtn_segprod(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_qtn_segprod, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_qtn_segcust(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_qtn_segcust, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_qtn_segdtl(void* a, void* b, int* code, int textmode) {
  return run_record(k_qtn_segdtl, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_qtn_segitm(void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  return run_record(k_qtn_segitm, a, b, code, textmode, epsflag, tolerance);
}
int kevr_util_cmp_qtn_segnaics(void* a, void* b, int* code, int textmode) {
  return run_record(k_qtn_segnaics, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_qtn_seggeo(void* a, void* b, int* code, int textmode) {
  return run_record(k_qtn_seggeo, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_qtn_css(void* a, void* b, int* code, int textmode) {
  return run_record(k_qtn_css, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_indhead(void* a, void* b, int* code, int textmode) {
  return run_record(k_indhead, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_indrebal(void* a, void* b, int* code, int epsflag, double tolerance) {
  return run_record(k_indrebal, a, b, code, 0, epsflag, tolerance);
}
int kevr_util_cmp_indlist(void* a, void* b, int* code, int epsflag, double tolerance) {
  return run_record(k_indlist, a, b, code, 0, epsflag, tolerance);
}
int kevr_util_cmp_zmb_ftnt(void* a, void* b, int* code, int textmode) {
  return run_record(k_zmb_ftnt, a, b, code, textmode, 0, 0.0);
}
int kevr_util_cmp_zmb_textitem(void* a, void* b, int* code, int textmode) {
  return run_record(k_zmb_textitem, a, b, code, textmode, 0, 0.0);
}

int kevr_util_compare(void* a, void* b, int arrtype, int subtype, int* code, int textmode,
                      int epsflag, double tolerance) {
  (void)subtype;
  int r;
  int loc = 999;
  const char* who = "kevr_util_compare";
  switch (arrtype) {
    case 1: return kevr_util_cmp_float(static_cast<float*>(a), static_cast<float*>(b), epsflag, tolerance);
    case 2: return int_order(int_at(a, 0), int_at(b, 0));
    case 4: return kevr_util_cmp_double(static_cast<double*>(a), static_cast<double*>(b), epsflag, tolerance);
    case 5: return kevr_util_cmp_string(static_cast<char*>(a), static_cast<char*>(b), textmode);
    case 6: return kevr_cmp_char(a, b);
    case 12: loc = 3084; r = kevr_util_cmp_calhdr(a, b, code, textmode); break;
    case 22: return kevr_util_cmp_cal_dtrng(a, b, code);
    case 23: return kevr_util_cmp_cal_tmrng(a, b, code);
    case 24: return kevr_util_cmp_cal_time(a, b, code);
    case 50: loc = 3083; r = kevr_util_cmp_stkhead(a, b, code, textmode, epsflag, tolerance); break;
    case 51: loc = 3090; r = kevr_util_cmp_names(a, b, code, textmode, epsflag, tolerance); break;
    case 52: loc = 3088; r = kevr_util_cmp_dists(a, b, code, epsflag, tolerance); break;
    case 53: loc = 3091; r = kevr_util_cmp_shares(a, b, code); break;
    case 54: loc = 3089; r = kevr_util_cmp_delist(a, b, code, epsflag, tolerance); break;
    case 55: loc = 3092; r = kevr_util_cmp_nasdin(a, b, code); break;
    case 56: loc = 3093; r = kevr_util_cmp_port(a, b, code, epsflag, tolerance); break;
    case 57: loc = 3094; r = kevr_util_cmp_group(a, b, code); break;
    case 100: r = kevr_util_cmp_qtn_header(a, b, code, textmode, epsflag, tolerance); break;
    case 101: r = kevr_util_cmp_qtn_names(a, b, code, textmode, epsflag, tolerance); break;
    case 102: r = kevr_util_cmp_qtn_perdes(a, b, code, textmode); break;
    case 105: r = kevr_util_cmp_qtn_ftnt(a, b, code, textmode); break;
    case 106: r = kevr_util_cmp_qtn_link(a, b, code, textmode, epsflag, tolerance); break;
    case 109: r = kevr_util_cmp_qtn_fundper(a, b, code); break;
    case 110: r = kevr_util_cmp_qtn_segcur(a, b, code, textmode, epsflag, tolerance); break;
    case 111: r = kevr_util_cmp_qtn_segsrc(a, b, code, textmode); break;
    case 112: r = kevr_util_cmp_qtn_segprod(a, b, code, textmode, epsflag, tolerance); break;
    case 113: r = kevr_util_cmp_qtn_segcust(a, b, code, textmode, epsflag, tolerance); break;
    case 114: r = kevr_util_cmp_qtn_segdtl(a, b, code, textmode); break;
    case 115: r = kevr_util_cmp_qtn_segitm(a, b, code, textmode, epsflag, tolerance); break;
    case 116: r = kevr_util_cmp_qtn_segnaics(a, b, code, textmode); break;
    case 117: r = kevr_util_cmp_qtn_seggeo(a, b, code, textmode); break;
    case 118: r = kevr_util_cmp_qtn_css(a, b, code, textmode); break;
    case 200: loc = 3095; r = kevr_util_cmp_indhead(a, b, code, textmode); break;
    case 201: loc = 3096; r = kevr_util_cmp_indrebal(a, b, code, epsflag, tolerance); break;
    case 202: loc = 3097; r = kevr_util_cmp_indlist(a, b, code, epsflag, tolerance); break;
    case 330: who = "kevr_util_compare ZMB FTNT"; r = kevr_util_cmp_zmb_ftnt(a, b, code, textmode); break;
    case 331:
    case 555:
      who = "kevr_util_compare ZMB TEXTITEM";
      r = kevr_util_cmp_zmb_textitem(a, b, code, textmode);
      break;
    default:
      kevr_errprintf(3098, 2061, 101, 0, "arrtype", arrtype, "kevr_util_compare");
      return -5;
  }
  if (r == -5) kevr_errprintf(loc, 50, 103, 0, who);
  return r;
}
