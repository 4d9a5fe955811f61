// Record difference comparators: the key order of two records of one type and
// the mask of the field groups in which they differ, with the float, double and
// text rules they share, and the dispatch by type number. The fields compared
// come from the record descriptions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../records/kevr_records.h"
#include "../storage/kevr_msg.h"
#include "kevr_cmp.h"
#include "kevr_objects.h"

// Read at each real comparison with a positive epsflag, so a change takes effect at once for keys
// and masks of all record types. The initial 0 selects the digit comparison.
int flt_compare_mode = 0;

namespace {

// Significant digits ecvt-style conversions can carry in a double.
constexpr int kMaxDigits = 17;

// Returns 0 for NaN, since both tests are false.
int sign_of(double d) { return (d > 0.0) - (d < 0.0); }

// |x| rounded to `digits` significant decimal digits.
double rounded_magnitude(double x, int digits) {
  // The length is bounded because the caller limits digits to 17: a digit, the point, 16 decimals
  // and an exponent such as e+308 take 23 characters.
  char buf[64];
  // The e format writes one digit before the point, hence digits - 1 decimals. For 1234.56 at 3
  // digits the text is 1.23e+03 and the value read back is 1230. digits must be at least 1, which
  // holds because only a positive epsflag leads here.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(x));
  // Reading the text back gives the same double for equal texts, so values that agree in the
  // rounded digits subtract to exactly 0.
  return std::strtod(buf, nullptr);
}

// Digit comparison at `digits` significant digits. Signs decide first (a
// negative value sorts below a non-negative one); then the rounded magnitudes,
// inverted for two negative values.
int digit_compare(double a, double b, int digits) {
  // A NaN compares equal to anything in this mode, so it sets no mask bit and does not decide an
  // order.
  if (std::isnan(a) || std::isnan(b)) return 0;
  // Digits beyond 17 add nothing to a double, and the limit keeps the text within the buffer of
  // rounded_magnitude.
  if (digits > kMaxDigits) digits = kMaxDigits;
  // Negative zero counts as non-negative, because -0.0 < 0.0 is false. Values of opposite sign
  // differ however small they are: -1e-12 against 1e-12 gives -1 at any number of digits.
  bool na = a < 0.0, nb = b < 0.0;
  if (na != nb) return na ? -1 : 1;
  // This tests rounded values, not distance. At 4 digits 1.2341 and 1.2343 both become 1.234 and
  // are equal, while 1.2344 and 1.2346 become 1.234 and 1.235 and differ, although they are just
  // as far apart.
  int mag = sign_of(rounded_magnitude(a, digits) - rounded_magnitude(b, digits));
  // Of two negative values the one with the larger magnitude is the smaller: -5 against -3 gives
  // mag 1 and so the result -1.
  return na ? -mag : mag;
}

// One unit in the eps-th significant digit of the reference value x.
double relative_threshold(double x, int eps) {
  x = std::fabs(x);
  double t = 1.0;
  // Zero and infinity have no leading digit to scale by, and the loops below would not end for
  // them: 0 stays 0 when multiplied and infinity stays infinite when divided. They get the plain
  // 10 to the power -eps.
  if (!std::isfinite(x) || x == 0.0) {
    for (int i = 0; i < eps; ++i) t /= 10.0;
    return t;
  }
  // Starts from 10 to the power -eps and multiplies by 10 for each digit before the point. For x =
  // 123.4 and eps = 3, t starts at 0.001 and three divisions bring x to 0.1234, so t ends at 1,
  // the unit of the third digit.
  if (x >= 1.0) {
    for (int i = 0; i < eps; ++i) t /= 10.0;
    while (x >= 1.0) {
      x /= 10.0;
      t *= 10.0;
    }
  } else {
    // Below 1 the loop runs until x reaches its leading digit, one step further than the branch
    // above, so t starts one power of ten higher. For x = 0.05 and eps = 2, t starts at 0.1 and
    // two steps bring x to 5, so t ends at 0.001.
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
  // Must come first: the difference of two equal infinities is NaN, which the tests below would
  // not treat as 0. It also makes 0.0 and -0.0 equal, and ensures that at least one value is
  // nonzero when the reference is chosen.
  if (a == b) return 0;
  if (epsflag > 0 && flt_compare_mode == 0)
    return digit_compare(static_cast<double>(a), static_cast<double>(b), epsflag);
  // For floats the subtraction is rounded to float before it is widened for the comparison with
  // the tolerance.
  T diff = a - b;
  T ad = std::fabs(diff);
  // Exact comparison. A NaN difference fails both tests and yields 0.
  if (epsflag == 0) return diff < T(0) ? -1 : (diff > T(0) ? 1 : 0);
  // The limit itself counts as different, because the test is strictly less: with tolerance 0.5,
  // the values 1.0 and 1.5 are unequal. With tolerance 0 any difference counts.
  if (epsflag < 0) {
    if (static_cast<double>(ad) < tolerance) return 0;
    return diff < T(0) ? -1 : 1;
  }
  // The first value sets the scale and the second is used only if the first is 0, so the order of
  // the arguments matters. At epsflag 2, 1.0 against 0.95 has a threshold of 0.1 and is equal,
  // while 0.95 against 1.0 has a threshold of 0.01 and gives -1.
  double ref = static_cast<double>(a != T(0) ? a : b);
  // Unlike the absolute tolerance above, a difference of exactly one unit still counts as equal.
  if (static_cast<double>(ad) <= relative_threshold(ref, epsflag)) return 0;
  return diff < T(0) ? -1 : 1;
}

// Compares instead of subtracting, because the difference of two int32_t values can overflow, for
// example with the smallest value and 1.
int int_order(int32_t x, int32_t y) { return (x > y) - (x < y); }

// FK_NONE stands for no kind: kind_of never produces it, so it can serve as the unused second kind
// in compares.
enum FieldKind : unsigned char { FK_NONE, FK_INT, FK_CHAR, FK_FLOAT, FK_DOUBLE, FK_TEXT };

// One compared field: kind, byte offset and the mask bit of its group (fields
// of one group share the bit).
struct Field {
  FieldKind kind;
  // Counted from the start of the record, including base for a nested record. A short limits it to
  // 32767.
  short ofs;
  // Zero for key fields, which contribute to the order and not to the mask.
  unsigned int bit;
};

// A description owns nothing: keys and mask point to the constant arrays defined beside it, which
// must live as long as the program. Keys are compared in array order, the most significant first.
struct RecordDesc {
  int type;            // the record type described
  const char* name;
  int loc[3];          // locations of the item1, item2 and code checks
  bool checks;         // false: the calendar-element comparators check nothing
  bool header;         // graded order of the header comparators
  const Field* keys;
  // May be 0, in which case the order of two records is always 0.
  int nkeys;
  const Field* mask;
  int nmask;
};

// Copies the bytes, so the address needs no particular alignment and the record may be reached
// through an untyped pointer.
int32_t int_at(const void* p, int ofs) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(p) + ofs, 4);
  return v;
}

// Compares one field of the two records: -1, 0 or 1.
int field_compare(const Field& f, void* a, void* b, int textmode, int epsflag, double tolerance) {
  // These point into the caller's records, so what a text comparison rewrites is changed in the
  // records themselves.
  char* pa = static_cast<char*>(a) + f.ofs;
  char* pb = static_cast<char*>(b) + f.ofs;
  switch (f.kind) {
    case FK_INT: return int_order(int_at(pa, 0), int_at(pb, 0));
    // Compares a single byte as plain char, so whether values above 127 sort before or after the
    // others depends on the signedness of char on the platform.
    case FK_CHAR: return (*pa > *pb) - (*pa < *pb);
    // The value is copied to a local first, because the field may not be aligned for its type.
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
    // The text must be terminated by a zero byte within its field, since both the rewriting and
    // strcmp work up to the terminator.
    case FK_TEXT: return kevr_util_cmp_string(pa, pb, textmode);
    default: return 0;
  }
}

// Works in three steps: refuse missing arguments, find the order from the keys, then build the
// mask from the mask fields. Order and mask are independent: an order of 0 with a nonzero mask
// means the same key with changed contents.
int run_record(const RecordDesc& d, void* a, void* b, int* code, int textmode, int epsflag,
               double tolerance) {
  // Without the check, a null code is not an error and simply skips the mask further down.
  if (d.checks) {
    // Reports only the first missing argument, in the order item1, item2, code. The choice of the
    // location below follows the same order, so the two must be changed together.
    const char* what = !a ? "item1" : !b ? "item2" : !code ? "code" : nullptr;
    if (what) {
      int loc = !a ? d.loc[0] : !b ? d.loc[1] : d.loc[2];
      kevr_errprintf(loc, 2050, 101, 0, what, d.name);
      return -5;
    }
  }
  int order = 0;
  // Stops at the first key that differs, so later keys are neither compared nor, in text modes 1
  // and 2, rewritten by this loop.
  for (int i = 0; i < d.nkeys && order == 0; ++i) {
    const Field& k = d.keys[i];
    if (d.header) {
      // Keys of header records are read as 32-bit integers whatever their declared kind, so a
      // description with header set may name only integer keys.
      int32_t ka = int_at(a, k.ofs), kb = int_at(b, k.ofs);
      // The result is graded by whether the smaller key is 0: keys 0 and 7 give -1, 5 and 7 give
      // -2, 7 and 0 give 1. A negative key against 0 gives -2, because the smaller key is then not
      // 0.
      if (ka < kb) order = ka == 0 ? -1 : -2;
      else if (ka > kb) order = kb == 0 ? 1 : 2;
    } else {
      // Keys follow the same tolerance and text rules as the mask, so two records can have equal
      // keys although their bytes differ.
      order = field_compare(k, a, b, textmode, epsflag, tolerance);
    }
  }
  // *code is an input here, so the caller must set it before the call. A leftover -1 suppresses
  // the mask and stays in place.
  if (!code || *code == -1) return order;
  unsigned int mask = 0;
  // Unlike the key loop this one visits every mask field, because each group needs its own answer.
  // In text modes 1 and 2 it also rewrites all text fields of the mask in both records.
  for (int i = 0; i < d.nmask; ++i) {
    const Field& f = d.mask[i];
    // Fields sharing a bit are combined by OR, so one difference is enough to set the bit of the
    // group.
    if (field_compare(f, a, b, textmode, epsflag, tolerance) != 0) mask |= f.bit;
  }
  *code = static_cast<int>(mask);
  return order;
}

// Compared fields are taken from the record descriptions (records/) by name, so
// a comparator follows its record's layout. `elem` picks one element of an
// array field; `base` places a record inside a larger one.
constexpr FieldKind kind_of(int kind) {
  // The throw in the default case stops the build when it is reached during constant evaluation,
  // so an unsupported kind in one of the constexpr tables does not survive to run time.
  switch (kind) {
    case KEVR_FK_INT: return FK_INT;
    case KEVR_FK_FLOAT: return FK_FLOAT;
    case KEVR_FK_DOUBLE: return FK_DOUBLE;
    case KEVR_FK_TEXT: return FK_TEXT;
    case KEVR_FK_BYTES: return FK_CHAR;
    default: throw "a field of this kind is not compared";
  }
}

template <int Type>
constexpr Field F(const char* name, unsigned int bit, int elem = 0, int base = 0) {
  // The field is looked up by name while the tables are being built, so no name is searched during
  // a comparison.
  const KEVR_REC_FIELD& f = kevr_rec_field(*kevr_rec_desc_of<Type>(), name);
  // An index beyond the end of an array field likewise stops the build instead of reading a
  // neighbouring field.
  if (elem < 0 || elem >= f.count) throw "no such element";
  // With a width of 4, element 3 of an array lies 12 bytes after the start of the field, plus base
  // for a nested record.
  return {kind_of(f.kind), static_cast<short>(base + f.offset + elem * f.width), bit};
}

// A key field: compared for the order, not part of the mask.
template <int Type>
constexpr Field K(const char* name, int elem = 0) {
  return F<Type>(name, 0, elem);
}

// Every field of a record in order, each its own group: bits 0x1, 0x2, ...
template <int Type>
constexpr auto each_field() {
  // The mask bits follow the order of this list, so inserting or moving a field in the record
  // description changes the meaning of the bits after it for every caller that tests them.
  constexpr const auto& fields = kevr_rec_type<Type>::fields;
  std::array<Field, fields.size()> out{};
  for (size_t i = 0; i < fields.size(); ++i) {
    // One bit per field cannot tell array elements apart. Records with array fields therefore list
    // their mask by hand.
    if (fields[i].count != 1) throw "array fields are compared element by element";
    // The third field gets 1u << 2, which is 0x4. An unsigned int of 32 bits allows at most 32
    // fields; a larger record needs a hand-written mask with shared bits.
    out[i] = {kind_of(fields[i].kind), static_cast<short>(fields[i].offset), 1u << i};
  }
  return out;
}

// Takes the array lengths from the types, so nkeys and nmask cannot drift from the tables. Only
// the addresses of the arrays are kept, so pass named arrays with static storage and not
// temporaries.
template <int Type, size_t K, size_t M>
constexpr RecordDesc record(const char* name, std::array<int, 3> loc, bool checks, bool header,
                            const std::array<Field, K>& keys, const std::array<Field, M>& mask) {
  return {Type, name, {loc[0], loc[1], loc[2]}, checks, header, keys.data(), static_cast<int>(K), mask.data(),
          static_cast<int>(M)};
}

// Goes with checks = false, where no location is ever reported.
constexpr std::array<int, 3> kNoLoc = {0, 0, 0};
constexpr std::array<int, 3> kLoc999 = {999, 999, 999};

// The calendar slot in memory: the stored slot, then its calendar from byte 32.
constexpr int kSlotCal = 32;
// The key is the calid of the slot, not the one of the calendar that follows it at byte 32.
constexpr std::array k_calhdr_keys = {K<12>("calid")};
// Type 12 fields are measured from the start of the slot, type 20 fields from byte 32. calid
// occurs in both: bit 0x2 reports a difference in the slot and bit 0x20 one in the calendar.
constexpr std::array k_calhdr_mask = {
    F<12>("state", 0x1u), F<12>("calid", 0x2u), F<12>("typeid_", 0x4u), F<12>("stored", 0x8u),
    F<20>("objtype", 0x10u, 0, kSlotCal), F<20>("calid", 0x20u, 0, kSlotCal),
    F<20>("maxarr", 0x40u, 0, kSlotCal), F<20>("caltype", 0x80u, 0, kSlotCal),
    F<20>("typeinfo1", 0x100u, 0, kSlotCal), F<20>("typeinfo2", 0x200u, 0, kSlotCal),
    F<20>("name", 0x400u, 0, kSlotCal),
};
constexpr RecordDesc k_calhdr =
    record<12>("kevr_util_cmp_calhdr", {3227, 3228, 3229}, true, true, k_calhdr_keys, k_calhdr_mask);

// Only the end of a range is a key.
constexpr std::array k_cal_dtrng_keys = {K<22>("enddt")};
constexpr auto k_cal_dtrng_mask = each_field<22>();
constexpr RecordDesc k_cal_dtrng =
    record<22>("kevr_util_cmp_cal_dtrng", kNoLoc, false, false, k_cal_dtrng_keys, k_cal_dtrng_mask);

// The order of the entries matters: swapping them would sort by the time of day across dates.
constexpr std::array k_cal_tmrng_keys = {K<23>("enddt"), K<23>("endtm")};
constexpr auto k_cal_tmrng_mask = each_field<23>();
constexpr RecordDesc k_cal_tmrng =
    record<23>("kevr_util_cmp_cal_tmrng", kNoLoc, false, false, k_cal_tmrng_keys, k_cal_tmrng_mask);

constexpr std::array k_cal_time_keys = {K<24>("date"), K<24>("time")};
constexpr auto k_cal_time_mask = each_field<24>();
constexpr RecordDesc k_cal_time =
    record<24>("kevr_util_cmp_cal_time", kNoLoc, false, false, k_cal_time_keys, k_cal_time_mask);

constexpr std::array k_stkhead_keys = {K<50>("permno")};
// hdr_text5 and hdr_num4 share bit 0x4000. The twelve elements of hdr_codes follow with a bit
// each, from 0x8000 for element 0 up to 0x4000000 for element 11.
constexpr std::array k_stkhead_mask = {
    F<50>("permno", 0x1u), F<50>("hdr_num1", 0x2u), F<50>("hdr_num2", 0x4u), F<50>("hdr_num3", 0x8u),
    F<50>("hdr_exchcd", 0x10u), F<50>("hdr_shrcd", 0x20u), F<50>("hdr_siccd", 0x40u),
    F<50>("begdt", 0x80u), F<50>("enddt", 0x100u), F<50>("hdr_dlstcd", 0x200u),
    F<50>("hdr_cusip", 0x400u), F<50>("hdr_text1", 0x800u), F<50>("hdr_text2", 0x1000u),
    F<50>("hdr_comnam", 0x2000u), F<50>("hdr_text5", 0x4000u), F<50>("hdr_num4", 0x4000u),
    F<50>("hdr_codes", 0x8000u, 0), F<50>("hdr_codes", 0x10000u, 1), F<50>("hdr_codes", 0x20000u, 2),
    F<50>("hdr_codes", 0x40000u, 3), F<50>("hdr_codes", 0x80000u, 4), F<50>("hdr_codes", 0x100000u, 5),
    F<50>("hdr_codes", 0x200000u, 6), F<50>("hdr_codes", 0x400000u, 7), F<50>("hdr_codes", 0x800000u, 8),
    F<50>("hdr_codes", 0x1000000u, 9), F<50>("hdr_codes", 0x2000000u, 10),
    F<50>("hdr_codes", 0x4000000u, 11), F<50>("hdr_text3", 0x8000000u), F<50>("hdr_real1", 0x10000000u),
    F<50>("hdr_num5", 0x20000000u), F<50>("hdr_text4", 0x40000000u),
};
constexpr RecordDesc k_stkhead =
    record<50>("kevr_util_cmp_stkhead", {3180, 3181, 3182}, true, true, k_stkhead_keys, k_stkhead_mask);

constexpr std::array k_names_keys = {K<51>("namedt")};
// namedt is listed here as well as in the keys, because a key entry carries no bit. The elements
// of nm_codes run from 0x1000 to 0x800000.
constexpr std::array k_names_mask = {
    F<51>("nm_num1", 0x1u), F<51>("namedt", 0x2u), F<51>("nameenddt", 0x4u), F<51>("shrcd", 0x8u),
    F<51>("nm_num2", 0x10u), F<51>("exchcd", 0x20u), F<51>("siccd", 0x40u), F<51>("ncusip", 0x80u),
    F<51>("ticker", 0x100u), F<51>("nm_text1", 0x200u), F<51>("comnam", 0x400u),
    F<51>("nm_text4", 0x800u), F<51>("nm_codes", 0x1000u, 0), F<51>("nm_codes", 0x2000u, 1),
    F<51>("nm_codes", 0x4000u, 2), F<51>("nm_codes", 0x8000u, 3), F<51>("nm_codes", 0x10000u, 4),
    F<51>("nm_codes", 0x20000u, 5), F<51>("nm_codes", 0x40000u, 6), F<51>("nm_codes", 0x80000u, 7),
    F<51>("nm_codes", 0x100000u, 8), F<51>("nm_codes", 0x200000u, 9), F<51>("nm_codes", 0x400000u, 10),
    F<51>("nm_codes", 0x800000u, 11), F<51>("shrcls", 0x1000000u), F<51>("nm_text2", 0x2000000u),
    F<51>("nm_real1", 0x4000000u), F<51>("nm_num3", 0x8000000u), F<51>("nm_text3", 0x10000000u),
};
constexpr RecordDesc k_names =
    record<51>("kevr_util_cmp_names", {3189, 3190, 3191}, true, false, k_names_keys, k_names_mask);

// Records that agree in all three keys return 0, and only the mask can then tell them apart.
constexpr std::array k_dists_keys = {K<52>("exdt"), K<52>("distcd"), K<52>("acperm")};
constexpr auto k_dists_mask = each_field<52>();
constexpr RecordDesc k_dists =
    record<52>("kevr_util_cmp_dists", {3183, 3184, 3185}, true, false, k_dists_keys, k_dists_mask);

constexpr std::array k_shares_keys = {K<53>("shrsdt")};
constexpr auto k_shares_mask = each_field<53>();
constexpr RecordDesc k_shares =
    record<53>("kevr_util_cmp_shares", {3192, 3193, 3194}, true, false, k_shares_keys, k_shares_mask);

// Delisting records have no order of their own: only the mask.
constexpr std::array<Field, 0> k_delist_keys = {};
// With no keys the key loop does not run, so a caller must read the mask to learn whether two
// delisting records differ.
constexpr auto k_delist_mask = each_field<54>();
constexpr RecordDesc k_delist =
    record<54>("kevr_util_cmp_delist", {3186, 3187, 3188}, true, false, k_delist_keys, k_delist_mask);

constexpr std::array k_nasdin_keys = {K<55>("nsd_begdt")};
constexpr auto k_nasdin_mask = each_field<55>();
constexpr RecordDesc k_nasdin =
    record<55>("kevr_util_cmp_nasdin", {3195, 3196, 3197}, true, false, k_nasdin_keys, k_nasdin_mask);

constexpr std::array k_port_keys = {K<56>("port_assign"), K<56>("port_num2"), K<56>("port_stat")};
constexpr auto k_port_mask = each_field<56>();
constexpr RecordDesc k_port =
    record<56>("kevr_util_cmp_port", {3198, 3199, 3200}, true, false, k_port_keys, k_port_mask);

constexpr std::array k_group_keys = {K<57>("grp_begdt")};
constexpr auto k_group_mask = each_field<57>();
constexpr RecordDesc k_group =
    record<57>("kevr_util_cmp_group", {3201, 3202, 3203}, true, false, k_group_keys, k_group_mask);

constexpr std::array k_qtn_header_keys = {K<100>("gvkey")};
// There are more fields than the 32 bits of the mask, so related ones share a bit. For example
// annbegyr and annendyr both set 0x8, and all three elements of int_92 set 0x8000.
constexpr std::array k_qtn_header_mask = {
    F<100>("gvkey", 0x1u), F<100>("permno", 0x2u), F<100>("permco", 0x4u),
    F<100>("annbegyr", 0x8u), F<100>("annendyr", 0x8u), F<100>("qtrbegyq", 0x10u),
    F<100>("qtrendyq", 0x10u), F<100>("hdrflags", 0x20u), F<100>("int_32", 0x40u),
    F<100>("int_36", 0x80u), F<100>("int_40", 0x100u), F<100>("int_44", 0x200u),
    F<100>("int_48", 0x200u), F<100>("int_52", 0x200u), F<100>("int_56", 0x200u),
    F<100>("int_60", 0x400u), F<100>("int_64", 0x400u), F<100>("int_68", 0x400u),
    F<100>("int_72", 0x800u), F<100>("int_76", 0x1000u), F<100>("int_80", 0x2000u),
    F<100>("databegdt", 0x4000u), F<100>("dataenddt", 0x4000u), F<100>("int_92", 0x8000u, 0),
    F<100>("int_92", 0x8000u, 1), F<100>("int_92", 0x8000u, 2), F<100>("text_104", 0x10000u),
    F<100>("text_112", 0x20000u), F<100>("text_116", 0x20000u), F<100>("text_120", 0x20000u),
    F<100>("text_124", 0x20000u), F<100>("text_128", 0x20000u), F<100>("text_132", 0x40000u),
    F<100>("text_136", 0x40000u), F<100>("text_140", 0x80000u), F<100>("text_156", 0x100000u),
    F<100>("text_160", 0x200000u), F<100>("text_224", 0x400000u), F<100>("text_288", 0x800000u),
    F<100>("text_304", 0x1000000u), F<100>("text_320", 0x2000000u), F<100>("text_324", 0x4000000u),
};
constexpr RecordDesc k_qtn_header =
    record<100>("kevr_util_cmp_qtn_header", kLoc999, true, true, k_qtn_header_keys, k_qtn_header_mask);

constexpr std::array k_qtn_names_keys = {K<101>("chgdt")};
// Grouped for the same reason as the header mask. The bit positions differ between the two, so a
// mask can be read only together with its record type.
constexpr std::array k_qtn_names_mask = {
    F<101>("chgdt", 0x1u), F<101>("chgenddt", 0x2u), F<101>("int_8", 0x4u), F<101>("int_12", 0x8u),
    F<101>("int_16", 0x10u), F<101>("int_20", 0x20u), F<101>("int_24", 0x20u), F<101>("int_28", 0x20u),
    F<101>("int_32", 0x20u), F<101>("int_36", 0x40u), F<101>("int_40", 0x40u), F<101>("int_44", 0x40u),
    F<101>("int_48", 0x80u), F<101>("int_52", 0x100u), F<101>("int_56", 0x200u), F<101>("int_60", 0x400u),
    F<101>("int_64", 0x800u), F<101>("int_68", 0x1000u, 0), F<101>("int_68", 0x1000u, 1),
    F<101>("int_68", 0x1000u, 2), F<101>("text_80", 0x2000u), F<101>("text_88", 0x4000u),
    F<101>("text_92", 0x4000u), F<101>("text_96", 0x4000u), F<101>("text_100", 0x4000u),
    F<101>("text_104", 0x4000u), F<101>("text_108", 0x8000u), F<101>("text_112", 0x8000u),
    F<101>("text_116", 0x10000u), F<101>("text_132", 0x20000u), F<101>("text_136", 0x40000u),
    F<101>("text_200", 0x80000u), F<101>("text_264", 0x100000u), F<101>("text_280", 0x200000u),
    F<101>("text_296", 0x400000u), F<101>("text_300", 0x800000u),
};
constexpr RecordDesc k_qtn_names =
    record<101>("kevr_util_cmp_qtn_names", kLoc999, true, false, k_qtn_names_keys, k_qtn_names_mask);

constexpr std::array k_qtn_perdes_keys = {K<102>("year"), K<102>("qtr")};
constexpr auto k_qtn_perdes_mask = each_field<102>();
constexpr RecordDesc k_qtn_perdes =
    record<102>("kevr_util_cmp_qtn_perdes", kLoc999, true, false, k_qtn_perdes_keys, k_qtn_perdes_mask);

constexpr std::array k_qtn_ftnt_keys = {K<105>("code")};
constexpr auto k_qtn_ftnt_mask = each_field<105>();
constexpr RecordDesc k_qtn_ftnt =
    record<105>("kevr_util_cmp_qtn_ftnt", kLoc999, true, false, k_qtn_ftnt_keys, k_qtn_ftnt_mask);

constexpr std::array k_qtn_link_keys = {K<106>("linkdt")};
constexpr auto k_qtn_link_mask = each_field<106>();
constexpr RecordDesc k_qtn_link =
    record<106>("kevr_util_cmp_qtn_link", kLoc999, true, false, k_qtn_link_keys, k_qtn_link_mask);

// year and qtr are compared as separate keys, so quarter 4 of one year comes before quarter 1 of
// the next.
constexpr std::array k_qtn_fundper_keys = {K<109>("year"), K<109>("qtr")};
constexpr auto k_qtn_fundper_mask = each_field<109>();
constexpr RecordDesc k_qtn_fundper =
    record<109>("kevr_util_cmp_qtn_fundper", kLoc999, true, false, k_qtn_fundper_keys, k_qtn_fundper_mask);

constexpr std::array k_qtn_segcur_keys = {K<110>("year"), K<110>("int_12")};
constexpr auto k_qtn_segcur_mask = each_field<110>();
constexpr RecordDesc k_qtn_segcur =
    record<110>("kevr_util_cmp_qtn_segcur", kLoc999, true, false, k_qtn_segcur_keys, k_qtn_segcur_mask);

constexpr std::array k_qtn_segsrc_keys = {K<111>("year"), K<111>("fyemonth"), K<111>("int_8")};
constexpr auto k_qtn_segsrc_mask = each_field<111>();
constexpr RecordDesc k_qtn_segsrc =
    record<111>("kevr_util_cmp_qtn_segsrc", kLoc999, true, false, k_qtn_segsrc_keys, k_qtn_segsrc_mask);

// The text is the first key, so all years of one text_32 value stand together before the next
// value begins.
constexpr std::array k_qtn_segprod_keys = {K<112>("text_32"), K<112>("int_12"), K<112>("year"),
                                           K<112>("fyemonth"), K<112>("int_8")};
constexpr auto k_qtn_segprod_mask = each_field<112>();
constexpr RecordDesc k_qtn_segprod =
    record<112>("kevr_util_cmp_qtn_segprod", kLoc999, true, false, k_qtn_segprod_keys, k_qtn_segprod_mask);

constexpr std::array k_qtn_segcust_keys = {K<113>("text_72"), K<113>("int_12"), K<113>("year"),
                                           K<113>("fyemonth"), K<113>("int_8")};
constexpr auto k_qtn_segcust_mask = each_field<113>();
constexpr RecordDesc k_qtn_segcust =
    record<113>("kevr_util_cmp_qtn_segcust", kLoc999, true, false, k_qtn_segcust_keys, k_qtn_segcust_mask);

constexpr std::array k_qtn_segdtl_keys = {K<114>("text_16"), K<114>("int_8"), K<114>("year"),
                                          K<114>("fyemonth")};
constexpr auto k_qtn_segdtl_mask = each_field<114>();
constexpr RecordDesc k_qtn_segdtl =
    record<114>("kevr_util_cmp_qtn_segdtl", kLoc999, true, false, k_qtn_segdtl_keys, k_qtn_segdtl_mask);

constexpr std::array k_qtn_segitm_keys = {K<115>("text_200"), K<115>("int_20"), K<115>("year"),
                                          K<115>("fyemonth"), K<115>("int_8"), K<115>("int_12")};
// flt_28 has 19 elements. Elements 0 to 15 have a bit each, from 0x80 to 0x400000, and elements
// 16, 17 and 18 share 0x800000, which leaves room for the seven texts up to 0x40000000.
constexpr std::array k_qtn_segitm_mask = {
    F<115>("year", 0x1u), F<115>("fyemonth", 0x2u), F<115>("int_8", 0x4u), F<115>("int_12", 0x8u),
    F<115>("int_16", 0x10u), F<115>("int_20", 0x20u), F<115>("int_24", 0x40u),
    F<115>("flt_28", 0x80u, 0), F<115>("flt_28", 0x100u, 1), F<115>("flt_28", 0x200u, 2),
    F<115>("flt_28", 0x400u, 3), F<115>("flt_28", 0x800u, 4), F<115>("flt_28", 0x1000u, 5),
    F<115>("flt_28", 0x2000u, 6), F<115>("flt_28", 0x4000u, 7), F<115>("flt_28", 0x8000u, 8),
    F<115>("flt_28", 0x10000u, 9), F<115>("flt_28", 0x20000u, 10), F<115>("flt_28", 0x40000u, 11),
    F<115>("flt_28", 0x80000u, 12), F<115>("flt_28", 0x100000u, 13), F<115>("flt_28", 0x200000u, 14),
    F<115>("flt_28", 0x400000u, 15), F<115>("flt_28", 0x800000u, 16), F<115>("flt_28", 0x800000u, 17),
    F<115>("flt_28", 0x800000u, 18), F<115>("text_104", 0x1000000u), F<115>("text_120", 0x2000000u),
    F<115>("text_136", 0x4000000u), F<115>("text_152", 0x8000000u), F<115>("text_168", 0x10000000u),
    F<115>("text_184", 0x20000000u), F<115>("text_200", 0x40000000u),
};
constexpr RecordDesc k_qtn_segitm =
    record<115>("kevr_util_cmp_qtn_segitm", kLoc999, true, false, k_qtn_segitm_keys, k_qtn_segitm_mask);

constexpr std::array k_qtn_segnaics_keys = {K<116>("text_32"), K<116>("int_8"), K<116>("year"),
                                            K<116>("fyemonth"), K<116>("int_12")};
constexpr auto k_qtn_segnaics_mask = each_field<116>();
constexpr RecordDesc k_qtn_segnaics =
    record<116>("kevr_util_cmp_qtn_segnaics", kLoc999, true, false, k_qtn_segnaics_keys, k_qtn_segnaics_mask);

constexpr std::array k_qtn_seggeo_keys = {K<117>("text_16"), K<117>("int_8"), K<117>("year"),
                                          K<117>("fyemonth"), K<117>("text_32")};
// int_12 and text_16 share bit 0x8. Since text_16 is also the first key, a set 0x8 together with
// an order of 0 points to int_12, provided both passes used the same text mode.
constexpr std::array k_qtn_seggeo_mask = {
    F<117>("year", 0x1u), F<117>("fyemonth", 0x2u), F<117>("int_8", 0x4u), F<117>("int_12", 0x8u),
    F<117>("text_16", 0x8u), F<117>("text_32", 0x10u), F<117>("text_48", 0x20u),
};
constexpr RecordDesc k_qtn_seggeo =
    record<117>("kevr_util_cmp_qtn_seggeo", kLoc999, true, false, k_qtn_seggeo_keys, k_qtn_seggeo_mask);

constexpr std::array k_qtn_css_keys = {K<118>("code")};
constexpr auto k_qtn_css_mask = each_field<118>();
constexpr RecordDesc k_qtn_css =
    record<118>("kevr_util_cmp_qtn_css", kLoc999, true, false, k_qtn_css_keys, k_qtn_css_mask);

// The header's integer groups share one bit each.
template <size_t... I>
constexpr std::array<Field, sizeof...(I)> group_of(const char* name, unsigned int bit, std::index_sequence<I...>) {
  // Expands to one entry per index, all with the same bit: five indices give elements 0 to 4 of
  // the field.
  return {F<200>(name, bit, static_cast<int>(I))...};
}
constexpr std::array k_indhead_keys = {K<200>("indno")};
// Only the single fields are listed here; the array groups are built below and joined to them.
constexpr auto k_indhead_fixed = std::array{F<200>("indno", 0x1u), F<200>("hfld1", 0x2u), F<200>("hfld2", 0x4u),
                                            F<200>("hfld3", 0x8u), F<200>("htext1", 0x10u),
                                            F<200>("htext2", 0x20u)};
// The number must equal the element count of the field. A larger one stops the build in F, but a
// smaller one builds and leaves the last elements uncompared.
constexpr auto k_indhead_g1 = group_of("hgrp1", 0x40u, std::make_index_sequence<5>{});
constexpr auto k_indhead_g2 = group_of("hgrp2", 0x80u, std::make_index_sequence<5>{});
constexpr auto k_indhead_g3 = group_of("hgrp3", 0x100u, std::make_index_sequence<10>{});
constexpr auto k_indhead_g4 = group_of("hgrp4", 0x200u, std::make_index_sequence<10>{});
constexpr auto k_indhead_g5 = group_of("hgrp5", 0x400u, std::make_index_sequence<5>{});
constexpr auto k_indhead_g6 = group_of("hgrp6", 0x800u, std::make_index_sequence<6>{});

template <size_t... N>
constexpr auto joined(const std::array<Field, N>&... parts) {
  // The length is the sum of the part lengths, for the index header 6 + 5 + 5 + 10 + 10 + 5 + 6 =
  // 47 entries.
  std::array<Field, (N + ...)> out{};
  // Position of the next part. The comma fold below runs from left to right, so each part is
  // copied before at moves past it.
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + at), at += N), ...);
  return out;
}
// The 47 entries use only twelve bits, 0x1 to 0x800.
constexpr auto k_indhead_mask =
    joined(k_indhead_fixed, k_indhead_g1, k_indhead_g2, k_indhead_g3, k_indhead_g4, k_indhead_g5, k_indhead_g6);
constexpr RecordDesc k_indhead =
    record<200>("kevr_util_cmp_indhead", {3230, 3231, 3232}, true, true, k_indhead_keys, k_indhead_mask);

constexpr std::array k_indrebal_keys = {K<201>("renddt")};
constexpr auto k_indrebal_mask = each_field<201>();
constexpr RecordDesc k_indrebal =
    record<201>("kevr_util_cmp_indrebal", {3233, 3234, 3235}, true, false, k_indrebal_keys, k_indrebal_mask);

// lbegdt is needed as the second key because one lkey may occur with several start dates.
constexpr std::array k_indlist_keys = {K<202>("lkey"), K<202>("lbegdt")};
constexpr auto k_indlist_mask = each_field<202>();
constexpr RecordDesc k_indlist =
    record<202>("kevr_util_cmp_indlist", {3236, 3237, 3238}, true, false, k_indlist_keys, k_indlist_mask);

constexpr std::array k_zmb_ftnt_keys = {K<330>("code")};
constexpr auto k_zmb_ftnt_mask = each_field<330>();
constexpr RecordDesc k_zmb_ftnt =
    record<330>("kevr_util_cmp_zmb_ftnt", kLoc999, true, false, k_zmb_ftnt_keys, k_zmb_ftnt_mask);

// Text items of ZMB (331) and treasury (555) series: one 16-byte text.
static_assert(kevr_rec_field(*kevr_rec_desc_of<555>(), "text").offset ==
              kevr_rec_field(*kevr_rec_desc_of<331>(), "text").offset);
// In text modes 1 and 2 the key comparison has already rewritten the text when the mask is built,
// so both see the same text.
constexpr std::array k_zmb_textitem_keys = {K<331>("text")};
constexpr auto k_zmb_textitem_mask = each_field<331>();
constexpr RecordDesc k_zmb_textitem =
    record<331>("kevr_util_cmp_zmb_textitem", kLoc999, true, false, k_zmb_textitem_keys, k_zmb_textitem_mask);
}  // namespace

// Both pointers must be valid and aligned, since they are dereferenced directly. Record fields
// reach this through aligned copies made in field_compare.
int kevr_util_cmp_float(const float* a, const float* b, int epsflag, double tolerance) {
  return real_compare<float>(*a, *b, epsflag, tolerance);
}

int kevr_util_cmp_double(const double* a, const double* b, int epsflag, double tolerance) {
  return real_compare<double>(*a, *b, epsflag, tolerance);
}

// Both texts must be writable, terminated buffers when textmode is 1 or 2. Other modes leave them
// unchanged and compare them as they are.
int kevr_util_cmp_string(char* a, char* b, int textmode) {
  if (textmode == 1) {
    kevr_util_strtrim(a);
    kevr_util_strtrim(b);
  } else if (textmode == 2) {
    kevr_util_squeeze(a);
    kevr_util_squeeze(b);
  }
  // The rewriting comes before the comparison, so differences that it removes do not count.
  int r = std::strcmp(a, b);
  // strcmp promises only a sign, so the result is reduced to -1, 0 or 1. Passing it on raw could
  // produce a -2 or 2, which callers know as header grades, or even the -5 of a refusal.
  return (r > 0) - (r < 0);
}

// With epsflag 0 any real field would be compared exactly.
int kevr_util_cmp_calhdr(void* a, void* b, int* code, int textmode) {
  return run_record(k_calhdr, a, b, code, textmode, 0, 0.0);
}
// Passes zeros for all the comparison settings: texts as stored, real numbers exactly.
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
// Text mode 0 guarantees that this call does not rewrite the records.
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
// Passes all settings on unchanged; field_compare uses only those that fit the kind of each field.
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
// Returns the graded order, so callers must expect -2 and 2 here as well.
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

// ---- Comparators by record type -----------------------------------------------------------
namespace {

// Whether a record's compared fields hold a text (the caller's text mode
// applies) or a real number (its epsflag and tolerance apply).
constexpr bool compares(const RecordDesc& d, FieldKind k1, FieldKind k2 = FK_NONE) {
  // Keys are searched as well as the mask, so a setting also applies when its kind occurs only in
  // a key.
  for (int i = 0; i < d.nkeys; ++i)
    if (d.keys[i].kind == k1 || d.keys[i].kind == k2) return true;
  for (int i = 0; i < d.nmask; ++i)
    if (d.mask[i].kind == k1 || d.mask[i].kind == k2) return true;
  return false;
}
// These two decide which of the caller's settings run_cmp passes on; the others are replaced by 0.
constexpr bool takes_text(const RecordDesc& d) { return compares(d, FK_TEXT); }
constexpr bool takes_eps(const RecordDesc& d) { return compares(d, FK_FLOAT, FK_DOUBLE); }

// The record comparators that the routines picking one by a record's type
// use: the type's description, the location under which kevr_util_compare
// reports its failure (naming `who`), and whether a sorted-array search
// (kevr_util_find_row) compares rows of the type with it. The type is the
// description's, or `alias` for a type compared as another. A record type
// with a comparator adds its row here.
struct RecordCmp {
  // Two rows may share a description, as the two text item types do.
  const RecordDesc* desc;
  int loc = 999;
  // Only types marked here are accepted by kevr_util_cmp_row. kevr_util_compare takes every row of
  // the table.
  bool search = false;
  const char* who = "kevr_util_compare";
  int alias = 0;
  // An alias of 0 means none, so type 0 could not be used as an alias.
  constexpr int type() const { return alias != 0 ? alias : desc->type; }
};

// Rows that give only a description keep location 999 and are not used for searches. None of the
// header records with graded order is marked for searching. The order of the rows does not matter
// as long as each type occurs once, since the first match is taken.
constexpr RecordCmp kRecordCmps[] = {
    {&k_calhdr, 3084},
    {&k_cal_dtrng},
    {&k_cal_tmrng},
    {&k_cal_time},
    {&k_stkhead, 3083},
    {&k_names, 3090, true},
    {&k_dists, 3088, true},
    {&k_shares, 3091, true},
    {&k_delist, 3089, true},
    {&k_nasdin, 3092, true},
    {&k_port, 3093},
    {&k_group, 3094, true},
    {&k_qtn_header},
    {&k_qtn_names, 999, true},
    {&k_qtn_perdes},
    {&k_qtn_ftnt},
    {&k_qtn_link, 999, true},
    {&k_qtn_fundper},
    {&k_qtn_segcur, 999, true},
    {&k_qtn_segsrc, 999, true},
    {&k_qtn_segprod, 999, true},
    {&k_qtn_segcust, 999, true},
    {&k_qtn_segdtl, 999, true},
    {&k_qtn_segitm, 999, true},
    {&k_qtn_segnaics, 999, true},
    {&k_qtn_seggeo, 999, true},
    {&k_qtn_css},
    {&k_indhead, 3095},
    {&k_indrebal, 3096, true},
    {&k_indlist, 3097, true},
    {&k_zmb_ftnt, 999, false, "kevr_util_compare ZMB FTNT"},
    {&k_zmb_textitem, 999, false, "kevr_util_compare ZMB TEXTITEM"},
    // Treasury text items compare as the merged ones.
    {&k_zmb_textitem, 999, false, "kevr_util_compare ZMB TEXTITEM", 555},
};

// Scans the table from the start and returns a pointer into it, which stays valid for the whole
// run, or null for a type without a row.
const RecordCmp* record_cmp(int type) {
  for (const RecordCmp& c : kRecordCmps)
    if (c.type() == type) return &c;
  return nullptr;
}

// The comparator with the caller's text mode and tolerance, as far as the
// record's fields take them.
int run_cmp(const RecordCmp& c, void* a, void* b, int* code, int textmode, int epsflag, double tolerance) {
  const RecordDesc& d = *c.desc;
  // Passing textmode as 0 for a record without texts, and epsflag and tolerance as 0 for one
  // without real numbers, gives the same call as the separate functions that lack those
  // parameters.
  return run_record(d, a, b, code, takes_text(d) ? textmode : 0, takes_eps(d) ? epsflag : 0,
                    takes_eps(d) ? tolerance : 0.0);
}

}  // namespace

int kevr_util_cmp_row(int arrtype, void* a, void* b, int* code, int textmode, int epsflag, double tolerance,
                      bool* known) {
  // A type with a comparator that is not marked for searching is also reported as unknown: type 56
  // has a row, but *known becomes false. known must not be null.
  const RecordCmp* c = record_cmp(arrtype);
  *known = c != nullptr && c->search;
  // The 0 for an unknown type looks like equality, so check *known first. *code is then left
  // untouched.
  return *known ? run_cmp(*c, a, b, code, textmode, epsflag, tolerance) : 0;
}

int kevr_util_compare(void* a, void* b, int arrtype, int subtype, int* code, int textmode,
                      int epsflag, double tolerance) {
  (void)subtype;
  // Element types are handled before the table and return at once. They have no field groups, so
  // *code is not written, and a and b are not checked for null.
  switch (arrtype) {
    case KEVR_ELEM_FLOAT:
      return kevr_util_cmp_float(static_cast<float*>(a), static_cast<float*>(b), epsflag, tolerance);
    case KEVR_ELEM_INT: return int_order(int_at(a, 0), int_at(b, 0));
    case KEVR_ELEM_DOUBLE:
      return kevr_util_cmp_double(static_cast<double*>(a), static_cast<double*>(b), epsflag, tolerance);
    case KEVR_ELEM_TEXT: return kevr_util_cmp_string(static_cast<char*>(a), static_cast<char*>(b), textmode);
    case KEVR_ELEM_CHAR: return kevr_cmp_char(a, b);
    default: break;
  }
  const RecordCmp* c = record_cmp(arrtype);
  if (c == nullptr) {
    // An unknown type is logged and refused without touching *code, so a caller must not read the
    // mask after -5.
    kevr_errprintf(3098, 2061, 101, 0, "arrtype", arrtype, "kevr_util_compare");
    return -5;
  }
  const int r = run_cmp(*c, a, b, code, textmode, epsflag, tolerance);
  // The value -5 cannot be an order, since orders lie between -2 and 2. run_record has already
  // logged which argument was missing; this second message adds the location of the type, for
  // example 3088 for distributions.
  if (r == -5) kevr_errprintf(c->loc, 50, 103, 0, c->who);
  return r;
}
