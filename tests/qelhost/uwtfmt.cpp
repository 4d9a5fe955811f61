// An informat and format library (connection kind 1) for the stand-in's
// tests, registered through xfmfent, with the call conventions of the date
// modules:
//   @TYMD   informat, widths 6 to 8: YYYYMMDD, or YYMMDD read in the
//           hundred-year window that begins at YEARCUTOFF, to a QEL date.
//           Its definition call answers QEL_RC_DEF_DECLOW for a width and
//           decimals it takes (it never answers 0).
//   TYMD    format, widths 6 to 8: a QEL date as YYYYMMDD, or as YYMMDD with
//           leading zeros in narrower fields.
//   TWEEK   format, widths 13 to 17: the week that ends on a QEL date as
//           "start-end" (YYMMDD in narrower fields), right-justified; it
//           answers the number of characters it placed.
#include <cmath>
#include <cstring>

#include "qel_calls.h"

namespace {

const QEL_FMT_ROW kTable[3] = {
    {"@TYMD", {}, 6, 8, 8, {}},
    {"TYMD", {}, 6, 8, 8, {}},
    {"TWEEK", {}, 13, 17, 17, {}},
};

int32_t definition(int width, int decimals, int minw, int maxw) {
  if (width < minw) return QEL_RC_DEF_NARROW;
  if (width > maxw) return QEL_RC_DEF_WIDE;
  if (decimals < 0) return QEL_RC_DEF_DECLOW;
  if (decimals > 0) return QEL_RC_DEF_DECHIGH;
  return 0;
}

double ymd(double y, double m, double d) { return zdatjul(zjulymd(y, m, d)); }

// YYYYMMDD of a QEL date, or -1.
long long ymd_of(double qdate) {
  double y, m, d;
  if (wzmis(qdate) || zymdjul(&y, &m, &d, zjuldat(qdate)) != 0 || wzmis(y)) return -1;
  return (long long)(y * 10000 + m * 100 + d);
}

int32_t in_tymd(QEL_INFMT_CALL* c) {
  if (c->ctx == nullptr) c->ctx = qel_assign_context();
  if (c->flags & QEL_FMT_DEFINITION) {
    if (c->width < 6) return QEL_RC_DEF_NARROW;
    if (c->width > 8) return QEL_RC_DEF_WIDE;
    return c->decimals < 8 ? QEL_RC_DEF_DECLOW : QEL_RC_DEF_DECHIGH;
  }
  double dv = 0;
  int32_t v = 0;
  *c->result = qel_missing_value('.');
  if (wzrlchr(c->text, c->len, 1, &dv, &v, 0) != 0) return QEL_RC_IN_INVALID;
  if (c->len < 8) {
    int32_t cutoff = 1926;
    xoptigt("YEARCUTOFF", &cutoff);
    int yy = v / 10000, century = cutoff / 100 * 100;
    v += (yy < cutoff % 100 ? century + 100 : century) * 10000;
  }
  *c->result = ymd(v / 10000, v / 100 % 100, v % 100);
  return wzmis(*c->result) ? QEL_RC_IN_INVALID : 0;
}

int32_t fmt_tymd(QEL_FMT_CALL* c) {
  if (c->flags & QEL_FMT_DEFINITION) {
    int32_t rc = definition(c->width, c->decimals, 6, 8);
    if (rc != 0) return rc;
  }
  long long d = ymd_of(*c->value);
  if (d < 0) {
    std::memset(c->field, ' ', size_t(c->width));
    c->field[0] = '.';
    return QEL_RC_CONVERT;
  }
  if (c->width == 8) return wzclchr(int32_t(d), c->field, 8);
  // YYMMDD, zero-padded to six digits.
  int32_t rc = wzclchr(int32_t(d % 1000000), c->field, c->width);
  for (int i = c->width - 6; i < c->width; ++i)
    if (c->field[i] == ' ') c->field[i] = '0';
  return rc;
}

int32_t fmt_tweek(QEL_FMT_CALL* c) {
  if (c->flags & QEL_FMT_DEFINITION) {
    int32_t rc = definition(c->width, c->decimals, 13, 17);
    if (rc != 0) return rc;
  }
  long long end = ymd_of(*c->value), start = ymd_of(*c->value - 6);
  if (end < 0 || start < 0) {
    std::memset(c->field, ' ', size_t(c->width));
    c->field[0] = '.';
    return QEL_RC_CONVERT;
  }
  bool wide = c->width == 17;
  int w = wide ? 8 : 6;
  char a[9], b[9];
  wzclchr(int32_t(wide ? start : start % 1000000), a, w);
  wzclchr(int32_t(wide ? end : end % 1000000), b, w);
  char text[17];
  std::memcpy(text, a, size_t(w));
  text[w] = '-';
  std::memcpy(text + w + 1, b, size_t(w));
  int n = 2 * w + 1;
  std::memset(c->field, ' ', size_t(c->width));
  std::memcpy(c->field, text, size_t(n));
  wzstjls(c->field, c->width, 'r', 0, 0);
  return n;
}

void* const kRoutines[3] = {reinterpret_cast<void*>(&in_tymd), reinterpret_cast<void*>(&fmt_tymd),
                            reinterpret_cast<void*>(&fmt_tweek)};

void* entry(int type) {
  if (type == 1) return xfmfent(1, 3, kTable, nullptr);
  if (type == 2) return xfmfent(2, 3, nullptr, kRoutines);
  return nullptr;
}

}  // namespace

QEL_MODULE("uwtfmt", QEL_MCN_FMTLIB, entry)
