// One value into the observation: numbers as 8-byte doubles (QEL's standard
// missing value for a row without data, dates as QEL dates), texts
// blank-padded to the variable's length; and the missing-value and date
// conversions they use.
#include <cmath>
#include <cstring>

#include "engxzmb.h"

namespace {

// QEL dates of whole YYYYMMDD values already converted. A member's calendar
// dates come back for every entity read, and each conversion is two calls
// into QEL; the slot follows the calendar (consecutive days take consecutive
// slots, 22 years before they wrap), so a calendar's dates are found again
// in order. The slots hold what QEL's two date routines gave: other routines
// (another service vector) empty them. Each thread keeps its own.
constexpr uint32_t kDateSlots = 8192;
struct DateMemo {
  double (*julymd)(double, double, double);
  double (*datjul)(double);
  int32_t key[kDateSlots];  // 0: empty
  double day[kDateSlots];
};
thread_local DateMemo t_dates;

uint32_t date_slot(int d) {
  const uint32_t u = static_cast<uint32_t>(d);
  return (u / 10000 * 372 + u / 100 % 100 * 31 + u % 100) % kDateSlots;
}

// The memo of this thread, emptied when QEL's date routines are not those
// that filled it.
DateMemo &date_memo() {
  DateMemo &memo = t_dates;
  if (memo.julymd != qel_svc->zjulymd || memo.datjul != qel_svc->zdatjul) {
    std::memset(memo.key, 0, sizeof memo.key);
    memo.julymd = qel_svc->zjulymd;
    memo.datjul = qel_svc->zdatjul;
  }
  return memo;
}

}  // namespace

double my_kevr_set_qel_missval(double v, int kind) {
  switch (kind) {
    case 0:
      return v;
    case 1:
      return v == 0.0 ? qel_missing_value('.') : v;
    case 2:
      if (v == -99.0) return qel_missing_value('.');
      if (v == -88.0) return qel_missing_value('A');
      if (v == -77.0) return qel_missing_value('B');
      if (v == -66.0) return qel_missing_value('C');
      if (v == -55.0) return qel_missing_value('D');
      if (v == -44.0) return qel_missing_value('E');
      return v;
    case 3:
      return v == -99.0 ? qel_missing_value('.') : v;
    case 4: {
      if (!(v > 0.0)) return v;
      static const struct {
        double code;
        char miss;
      } codes[] = {{0.0001, '.'}, {0.0004, 'C'}, {0.0008, 'I'}, {0.0002, 'S'}, {0.0003, 'A'}, {0.0007, 'N'}};
      for (const auto &c : codes)
        if (std::fabs(v - c.code) <= 0.00001) return qel_missing_value(c.miss);
      return v;
    }
    default:
      return -9999999999.0;
  }
}

double xzmb_int2qel(double v) {
  if (v == 99999999.0) v = 20991231.0;
  if (wzmis(v) != 0 || v == 0.0) return qel_missing_value('.');
  // Dates beyond any calendar have no day number.
  if (!(std::fabs(v) < 2147483647.0)) return qel_missing_value('.');
  const int d = static_cast<int>(v);
  const bool whole = d > 0 && static_cast<double>(d) == v;
  DateMemo *memo = whole ? &date_memo() : nullptr;
  const uint32_t slot = whole ? date_slot(d) : 0;
  if (memo != nullptr && memo->key[slot] == d) return memo->day[slot];
  double day;
  if (d / 10000 == 0) day = zjulymd(v, 1, 1);
  else day = zjulymd(d / 10000, (d / 100) % 100, d % 100);
  const double qd = zdatjul(day);
  if (memo != nullptr) {
    memo->key[slot] = d;
    memo->day[slot] = qd;
  }
  return qd;
}

int map_field_to_qel_mem(const ENGXZMB_VALUE *val, char *dst, const ENGXZMB_VARDESC *var) {
  switch (var->datatype) {
    case 1: case 2: case 3: case 4: {
      double d;
      if (val->missing != 0) {
        d = qel_missing_value('.');
      } else {
        switch (var->datatype) {
          case 1: d = val->num.f; break;
          // A short of two bytes is its own number, not the first half of an int.
          case 3: d = val->width == 2 ? static_cast<double>(val->num.s) : static_cast<double>(val->num.i); break;
          case 2: d = val->num.i; break;
          default: d = val->num.d; break;
        }
        if (var->missval != 0) d = my_kevr_set_qel_missval(d, var->missval);
        if (var->dateflag == 1 && var->dateform == 3) d = xzmb_int2qel(d);
      }
      std::memcpy(dst, &d, sizeof d);
      return static_cast<int>(sizeof d);
    }
    case 5: case 330: case 331: case 555: {
      const size_t len = static_cast<size_t>(var->length);
      std::memset(dst, ' ', len);
      if (val->missing == 0 && val->text != nullptr) {
        // The value ends at its NUL or at the variable's width, whichever comes first.
        size_t n = strnlen(val->text, val->width < 0 ? 0 : static_cast<size_t>(val->width));
        if (n > len) n = len;
        std::memcpy(dst, val->text, n);
      }
      return var->length;
    }
    case 6: {
      const size_t len = static_cast<size_t>(var->length);
      std::memset(dst, ' ', len);
      if (val->missing == 0 && len > 0) dst[0] = val->num.c;
      return var->length;
    }
    default:
      ypmlog(939, 152, var->datatype);
      return -1;
  }
}
