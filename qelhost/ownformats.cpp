#include "ownformats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "listing.h"

namespace qelhost {

namespace {

constexpr int kMaxWidth = 32;
// Digits a double carries; more are noise.
constexpr int kSignificant = 15;

std::string right(const std::string& s, int width) {
  return int(s.size()) >= width ? s : std::string(size_t(width - int(s.size())), ' ') + s;
}

std::string missing_text(double v) {
  const char k = qel_missing_kind(v);
  return k == '.' ? "." : std::string(".") + k;
}

// The float a double was widened from, as the double of its shortest
// decimal text; `v` itself when it is no widened float.
double as_float_value(double v) {
  if (!std::isfinite(v) || v == std::trunc(v) || std::fabs(v) > 3.4e38 || std::fabs(v) < 1.2e-38) return v;
  const float f = static_cast<float>(v);
  if (static_cast<double>(f) != v) return v;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  if (r.ec != std::errc()) return v;
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

// Trailing zeros of a fixed text's decimals, and a final ".", dropped.
std::string trim_decimals(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// Significant digits of a fixed or exponent text (its digits from the first
// non-zero one, up to the exponent).
int significant(const std::string& s) {
  int n = 0;
  bool started = false;
  for (char c : s) {
    if (c == 'E' || c == 'e') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    if (started) ++n;
  }
  return n;
}

std::string exponent_text(double v, int width) {
  char buf[64];
  for (int p = kSignificant - 1; p >= 0; --p) {
    std::snprintf(buf, sizeof buf, "%.*E", p, v);
    std::string s = buf;
    // The mantissa without trailing zeros.
    const size_t e = s.find('E');
    std::string mant = trim_decimals(s.substr(0, e)), exp = s.substr(e + 1);
    const bool neg = exp[0] == '-';
    exp = exp.substr(1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
    if (int(s.size()) <= width) return s;
  }
  return std::string(size_t(width), '*');
}

}  // namespace

std::string best_format(double v, int width) {
  if (width < 1) width = 12;
  if (width > kMaxWidth) width = kMaxWidth;
  if (std::isnan(v)) return right(missing_text(v), width);
  if (std::isinf(v)) return right(v > 0 ? "Inf" : "-Inf", width);
  v = as_float_value(v);
  char buf[400];
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
    if (int(std::strlen(buf)) <= width) return right(buf, width);
    return right(exponent_text(v, width), width);
  }
  // Fixed notation with as many decimals as fit, within the digits a double
  // carries; exponent notation when it shows more of the number.
  const double mag = std::fabs(v);
  const int intdigits = mag >= 1 ? int(std::floor(std::log10(mag))) + 1 : 0;
  std::string fixed;
  for (int dec = std::max(0, std::min(width - 1, kSignificant - intdigits)); dec >= 0; --dec) {
    std::snprintf(buf, sizeof buf, "%.*f", dec, v);
    std::string s = trim_decimals(buf);
    if (int(s.size()) <= width) {
      fixed = s;
      break;
    }
  }
  const std::string expo = exponent_text(v, width);
  if (fixed.empty() || (significant(expo) > significant(fixed) && expo[0] != '*')) return right(expo, width);
  return right(fixed, width);
}

bool own_format(const std::string& name) { return name.empty() || name == "BEST" || name == "YYMMDDN"; }

bool own_format_write(double v, const std::string& name, int width, int decimals, std::string& field) {
  if (name == "BEST") {
    if (width == 0) width = 12;
    if (width < 1 || width > kMaxWidth || decimals != 0) return false;
    field = best_format(v, width);
    return true;
  }
  if (name == "YYMMDDN") {
    if (width == 0) width = 8;
    if (width < 6 || width > kMaxWidth || decimals != 0) return false;
    if (std::isnan(v)) {
      field = right(missing_text(v), width);
      return true;
    }
    double y = 0, m = 0, d = 0;
    const QEL_SERVICES* sv = services_vector();
    if (!std::isfinite(v) || sv->zymdjul(&y, &m, &d, sv->zjuldat(std::floor(v))) != 0 || std::isnan(y)) {
      field = std::string(size_t(width), '*');
      return true;
    }
    char buf[16];
    if (width >= 8) std::snprintf(buf, sizeof buf, "%04d%02d%02d", int(y), int(m), int(d));
    else std::snprintf(buf, sizeof buf, "%02d%02d%02d", int(y) % 100, int(m), int(d));
    field = right(buf, width);
    return true;
  }
  if (!name.empty()) return false;
  // w.d: the number with d decimals; one that does not fit is written as
  // BESTw. writes it.
  if (width < 1 || width > kMaxWidth || decimals < 0 || decimals > 31 || (decimals > 0 && decimals >= width))
    return false;
  if (std::isnan(v)) {
    field = right(missing_text(v), width);
    return true;
  }
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
  field = int(s.size()) <= width ? right(s, width) : best_format(v, width);
  return true;
}

}  // namespace qelhost
