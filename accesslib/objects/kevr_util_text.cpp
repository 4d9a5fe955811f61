// Text, number and date helpers: case conversion, trimming, splitting, fixed-width
// numeric fields, the four textual date forms, NaN markers, range lists and XML
// escaping.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "../kevr_common.h"
#include "../storage/kevr_report.h"
#include "kevr_objects.h"

namespace {

// At most n characters of text, stopping at its end, into a zeroed buffer.
void bounded_copy(char* buf, const char* text, int n) {
  std::memcpy(buf, text, strnlen(text, size_t(n)));
}

// The space class of the C library in the C locale.
bool is_ws(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char kMonthsMixed[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
const char kMonthsUpper[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
const char kMonthsLower[] = "janfebmaraprmayjunjulaugsepoctnovdec";

// Month number of three letters found anywhere in a month table, else 0.
int month_in(const char* table, const char* three) {
  char key[4] = {three[0], three[1], three[2], '\0'};
  if (std::strlen(key) != 3) return 0;
  const char* hit = std::strstr(table, key);
  if (hit == nullptr) return 0;
  return int(hit - table) / 3 + 1;
}

// The number in `n` characters of text (atoi over a bounded copy).
int field_int(const char* text, int n) {
  char buf[16] = {};
  std::memcpy(buf, text, size_t(n));
  return int(std::strtol(buf, nullptr, 10));
}

}  // namespace

// ---- Case, trimming, splitting -------------------------------------------------

char* kevr_util_lowercase(char* text) {
  if (text == nullptr) return text;
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
  return text;
}

char* kevr_util_uppercase(char* text) {
  if (text == nullptr) return text;
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  return text;
}

char* kevr_util_strtrim(char* text) {
  if (text == nullptr) return text;
  size_t n = std::strlen(text);
  while (n > 0 && is_ws(static_cast<unsigned char>(text[n - 1]))) --n;
  text[n] = '\0';
  return text;
}

char* kevr_util_strtrimfill(char* text, int width) {
  if (text == nullptr || width < 1) return text;
  const unsigned char last = static_cast<unsigned char>(text[width - 1]);
  if (last != '\0' && !is_ws(last)) return text;
  for (int i = width - 1; i >= 0; --i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\0' && !is_ws(c)) break;
    text[i] = '\0';
  }
  return text;
}

char* kevr_util_strtoken(char* text, const char* delims) {
  if (text == nullptr || delims == nullptr) return nullptr;
  const size_t n = std::strcspn(text, delims);
  if (text[n] == '\0') return nullptr;
  text[n] = '\0';
  return text + n + 1;
}

// ---- Fixed-width numeric fields ----------------------------------------------------

int kevr_util_cvt_t_i(const char* text, int length, int* out) {
  if (length > 11 || length < 0) return ERANGE;
  if (text == nullptr || out == nullptr) return EINVAL;
  char buf[16] = {};
  bounded_copy(buf, text, length);
  errno = 0;
  // atoi, without its undefined behaviour on values beyond int: 11 characters
  // always fit a long, and the narrowing wraps as atoi does here.
  const long v = std::strtol(buf, nullptr, 10);
  *out = static_cast<int>(v);
  return errno;
}

int kevr_util_cvt_t_l(const char* text, int length, int64_t* out) {
  if (length > 11 || length < 0) return ERANGE;
  if (text == nullptr || out == nullptr) return EINVAL;
  char buf[16] = {};
  bounded_copy(buf, text, length);
  errno = 0;
  *out = std::strtol(buf, nullptr, 10);
  return errno;
}

int kevr_util_cvt_t_d(const char* text, int width, int decimals, double* out) {
  // The work buffer holds at most 28 characters, the point and the terminator.
  if (width > 28 || decimals < 0 || decimals > width) return ERANGE;
  if (text == nullptr || out == nullptr) return EINVAL;
  char buf[30] = {};
  const int whole = width - decimals;
  // Copies stop at the end of the text, as a string copy would.
  const size_t len = strnlen(text, size_t(width));
  const size_t n1 = len < size_t(whole) ? len : size_t(whole);
  std::memcpy(buf, text, n1);
  buf[whole] = '.';
  if (len > size_t(whole)) std::memcpy(buf + whole + 1, text + whole, len - size_t(whole));
  buf[width + 1] = '\0';
  errno = 0;
  *out = std::strtod(buf, nullptr);
  return errno;
}

int kevr_util_cvt_t_f(const char* text, int width, int decimals, float* out) {
  if (out == nullptr) return EINVAL;
  double d = 0.0;
  const int rc = kevr_util_cvt_t_d(text, width, decimals, &d);
  if (rc != 0) return rc;
  // A value beyond float's range becomes an infinity with ERANGE, instead of an
  // undefined conversion.
  if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) {
    *out = std::copysign(INFINITY, float(d > 0 ? 1 : -1));
    return ERANGE;
  }
  *out = static_cast<float>(d);
  return 0;
}

// ---- Date forms ------------------------------------------------------------------------

int kevr_util_cvt_date_mmddyy_i(const char* text, int* date) {
  if (text == nullptr || date == nullptr) return EINVAL;
  // A bounded copy: a text shorter than six characters reads as ending there.
  char buf[7] = {};
  bounded_copy(buf, text, 6);
  int yy = 0, mm = 0, dd = 0, rc;
  if ((rc = kevr_util_cvt_t_i(buf + 4, 2, &yy)) != 0) return rc;
  if ((rc = kevr_util_cvt_t_i(buf, 2, &mm)) != 0) return rc;
  if ((rc = kevr_util_cvt_t_i(buf + 2, 2, &dd)) != 0) return rc;
  const int year = yy < 50 ? 2000 + yy : 1900 + yy;
  *date = year * 10000 + mm * 100 + dd;
  return 0;
}

int kevr_util_cvt_cdate_i(const char* text, int* date) {
  if (text == nullptr || date == nullptr) return -1;
  if (text[0] == '\0') {
    *date = 0;
    return 0;
  }
  if (std::strlen(text) != 24) return -1;
  const int month = month_in(kMonthsMixed, text + 4);
  if (month == 0) return -1;
  const int year = field_int(text + 20, 4);
  if (year == 0 || year < 1900) return -1;
  const int day = field_int(text + 8, 2);
  if (day < 1 || day > 31) return -1;
  *date = year * 10000 + month * 100 + day;
  return 0;
}

int kevr_util_cvt_i_cdate(int date, char* out) {
  if (out == nullptr) return -1;
  const int year = date / 10000;
  const int month = (date % 10000) / 100;
  const int day = date % 100;
  if (year - 1900 < 70 || year - 1900 > 205) return -1;
  struct tm t = {};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  t.tm_isdst = 0;
  const time_t secs = mktime(&t);
  struct tm local = {};
  if (localtime_r(&secs, &local) == nullptr) return -1;
  char text[64];
  if (asctime_r(&local, text) == nullptr) return -1;
  std::memcpy(out, text, 24);
  out[24] = '\0';
  return 0;
}

int kevr_util_cvt_ingdate2i(char* text, int* date) {
  if (text == nullptr || date == nullptr) return -1;
  kevr_util_strtrim(text);
  if (text[0] == '\0') {
    *date = 0;
    return 0;
  }
  if (std::strlen(text) != 11) {
    std::fputs("Wrong Date Format.", stderr);
    std::fputs("This function only deal with date like DD-MMM-YYYY\n", stderr);
    return -1;
  }
  int month = month_in(kMonthsMixed, text + 3);
  if (month == 0) month = month_in(kMonthsUpper, text + 3);
  if (month == 0) month = month_in(kMonthsLower, text + 3);
  if (month == 0) {
    std::fprintf(stderr, "Invalid Date: %s\n", text);
    return -1;
  }
  const int year = field_int(text + 7, 4);
  if (year == 0 || year < 1900) return -1;
  const int day = field_int(text, 2);
  if (day < 1 || day > 31) return -1;
  *date = year * 10000 + month * 100 + day;
  return 0;
}

int kevr_util_cvt_i_ingdate(int date, char* out) {
  if (out == nullptr) return -1;
  if (date == 99999999) {
    std::strcpy(out, "31-DEC-2299");
    return 0;
  }
  if (date == 0) {
    out[0] = '\0';
    return 0;
  }
  const int day = date % 100;
  const int month = (date / 100) % 100;
  const int year = date / 10000;
  if (day >= 1 && day <= 31 && month >= 1 && month <= 12) {
    // The caller's buffer holds 12 bytes: a longer year is cut, not overrun.
    const int n = std::snprintf(out, 12, "%02d-%3.3s-%d", day, kMonthsUpper + 3 * (month - 1), year);
    return n > 8 ? 0 : -1;
  }
  std::printf("%d is not a valid date\n", date);
  return -1;
}

int kevr_util_cvt_cdate_i2(const char* text, int* date) {
  if (text == nullptr || date == nullptr) return -1;
  if (text[0] == '\0') {
    *date = 0;
    return 0;
  }
  // The form has ten characters; a shorter text has no year to read.
  if (strnlen(text, 10) < 10) return -1;
  char buf[9] = {text[6], text[7], text[8], text[9], text[0], text[1], text[3], text[4], '\0'};
  *date = static_cast<int>(std::strtol(buf, nullptr, 10));
  return 0;
}

// ---- NaN markers ------------------------------------------------------------------------

void kevr_util_set_nan(double* d) {
  if (d == nullptr) return;
  const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
  std::memcpy(d, &bits, sizeof bits);
}

void kevr_util_set_nanf(float* f) {
  if (f == nullptr) return;
  const uint32_t bits = 0x7FFFFFFFu;
  std::memcpy(f, &bits, sizeof bits);
}

// ---- Range lists ----------------------------------------------------------------------------

namespace {

// A separator or "-" where a number belongs, or a list that ends after one.
int missing_number(char c, const char* text) {
  if (c == '\0') kevr_errline(stderr, "Error - The list ends where a number belongs\n");
  else kevr_errline(stderr, "Error - A number is missing before '%c' in the list\n", c);
  kevr_errline(stderr, "%s\n", text);
  return -1;
}

}  // namespace

int kevr_util_parse_rnglist(KEVR_RNGLIST** list, const char* text) {
  if (list == nullptr) return -1;
  *list = nullptr;
  const size_t len = text == nullptr ? 0 : std::strlen(text);
  if (len < 1 || len > 255) {
    kevr_errline(stderr, "Error - Invalid list length %d\n", int(len > size_t(INT_MAX) ? INT_MAX : len));
    return -1;
  }
  KEVR_RNGLIST* tail = nullptr;
  bool have_num = false, have_start = false;
  int num = 0, start = 0;
  for (size_t i = 0; i <= len; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const int digit = c - '0';
      if (!have_num) {
        num = digit;
        have_num = true;
      } else if (num > (INT_MAX - digit) / 10) {
        kevr_errline(stderr, "Error - A number of the list is larger than %d\n", INT_MAX);
        kevr_errline(stderr, "%s\n", text);
        return -1;
      } else {
        num = num * 10 + digit;
      }
    } else if (c == ',' || c == ' ' || c == '\0') {
      if (!have_num) return missing_number(c, text);
      if (have_start && start > num) {
        kevr_errline(stderr, "Error - Range %d-%d of the list runs downwards\n", start, num);
        kevr_errline(stderr, "%s\n", text);
        return -1;
      }
      auto* node = static_cast<KEVR_RNGLIST*>(std::malloc(sizeof(KEVR_RNGLIST)));
      if (node == nullptr) {
        kevr_errline(stderr, "Error allocating memory for curlist in kevr_util_parse_rnglist\n");
        return -1;
      }
      node->low = have_start ? start : num;
      node->high = num;
      node->next = nullptr;
      if (tail == nullptr) *list = node; else tail->next = node;
      tail = node;
      have_num = have_start = false;
    } else if (c == '-') {
      if (!have_num || have_start) return missing_number(c, text);
      start = num;
      have_start = true;
      have_num = false;
    } else {
      kevr_errline(stderr, "Error - Invalid character '%c' in the list\n", c);
      kevr_errline(stderr, "%s\n", text);
      return -1;
    }
  }
  return 0;
}

// ---- Character replacement and XML escaping ----------------------------------------------------

namespace {

// src with every c replaced by repl.
std::string replace_all(const std::string& src, char c, const char* repl) {
  if (c == '\0' || src.find(c) == std::string::npos) return src;
  std::string out;
  out.reserve(src.size() + 16);
  size_t from = 0;
  for (size_t at; (at = src.find(c, from)) != std::string::npos; from = at + 1) {
    out.append(src, from, at - from);
    out.append(repl);
  }
  out.append(src, from, std::string::npos);
  return out;
}

}  // namespace

int kevr_util_replace_char_str(const char* src, char* out, char c, const char* repl) {
  if (src == nullptr || out == nullptr || repl == nullptr) return -1;
  const std::string result = replace_all(src, c, repl);
  // Appended to what the output holds (callers pass it empty).
  std::memcpy(out + std::strlen(out), result.c_str(), result.size() + 1);
  return 0;
}

int kevr_util_replace_xml_char(const char* src, char* out, int maxlen) {
  if (src == nullptr || out == nullptr) return -1;
  // The ampersand first, so the entities made later are not escaped again.
  std::string s = replace_all(src, '&', "&amp;");
  s = replace_all(s, '"', "&quot;");
  s = replace_all(s, '\'', "&apos;");
  s = replace_all(s, '<', "&lt;");
  s = replace_all(s, '>', "&gt;");
  if (s.size() > size_t(maxlen < 0 ? 0 : maxlen)) {
    kevr_errprintf(8743, 2055, 104, 1, int(s.size()), maxlen, "kevr_util_replace_xml_char");
    return -1;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}
