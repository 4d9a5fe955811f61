// The date format module uwfkevrd: 10 formats that print a trading-day
// period index of the calendars A, Q, M, W, D. "KEVRDT*" prints the period's
// date: YYYYMMDD in a field of 8, YYMMDD (always six digits, so 20000131 is
// 000131) in fields of 6 and 7. "KEVRDR*" prints the days the period covers,
// from the day after the previous period's date to its own date, as
// YYYYMMDD-YYYYMMDD in a field of 17 and YYMMDD-YYMMDD in fields of 13 to 16,
// right-justified; a one-day period prints its date alone.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "eng_dates.h"
#include "kevrd_common.h"
#include "qel_module.h"

namespace {

constexpr int kFormats = 10;
// No library of engine QELEKEVR: an engine failure as QEL reads result codes.
constexpr int32_t ENG_RC_FAIL_TEXT = static_cast<int32_t>(0x80000805);

bool missing(double v) { return std::isnan(v) || wzmis(v) != 0; }

void put_dot(char *field, int width) {
  if (width <= 0) return;
  std::memset(field, ' ', static_cast<size_t>(width));
  field[0] = '.';
}

// A date as YYYYMMDD (8 characters) or YYMMDD (6, zero-padded) into buf.
int date_text(char *buf, size_t room, int date, bool full) {
  return full ? std::snprintf(buf, room, "%08d", date) : std::snprintf(buf, room, "%06d", date % 1000000);
}

// Moves text into the field of width characters, right-justified; the
// number of characters placed.
int put_right(char *field, int width, const char *text) {
  const int n = static_cast<int>(std::strlen(text));
  if (n > width) return 0;
  std::memset(field, ' ', static_cast<size_t>(width));
  std::memcpy(field, text, static_cast<size_t>(n));
  wzstjls(field, width, 'r', 0, 0);
  return n;
}

}  // namespace

int this_kevr_date_format(const double *index, int width, int /*width2*/, int /*decimals*/, char *field, int slot) {
  QEL_LIBHANDLE *lib = kevrd_library();
  if (lib == nullptr) return ENG_RC_FAIL_TEXT;
  const double d = kevr_date2int(*index, slot, lib);
  if (d == -1) {
    put_dot(field, width);
    return QEL_RC_CONVERT;
  }
  const int date = static_cast<int>(d);
  if (width == 6 || width == 7) {
    char text[16];
    date_text(text, sizeof text, date, false);
    put_right(field, width, text);
    return 0;
  }
  if (width == 8) return wzclchr(date, field, 8);
  return QEL_RC_CONVERT;
}

int this_kevr_date_range(const double *index, int width, int /*width2*/, int /*decimals*/, char *field, int slot) {
  QEL_LIBHANDLE *lib = kevrd_library();
  if (lib == nullptr) return ENG_RC_FAIL_TEXT;
  const double end = kevr_date2int(*index, slot, lib);
  if (end == -1) {
    put_dot(field, width);
    return QEL_RC_CONVERT;
  }
  const double prev = kevr_date2int(*index - 1, slot, lib);
  if (prev == -1) {
    put_dot(field, width);
    return QEL_RC_CONVERT;
  }
  double start = kevr_qel2int(kevr_int2qel(prev) + 1);
  if (missing(start)) start = end;
  bool full;
  if (width >= 13 && width <= 16) full = false;
  else if (width == 17) full = true;
  else return QEL_RC_CONVERT;
  char a[16], b[16], text[40];
  date_text(a, sizeof a, static_cast<int>(start), full);
  date_text(b, sizeof b, static_cast<int>(end), full);
  if (start == end) std::snprintf(text, sizeof text, "%s", b);
  else std::snprintf(text, sizeof text, "%s-%s", a, b);
  return put_right(field, width, text);
}

namespace {

template <int Slot, bool Range>
int32_t format(QEL_FMT_CALL *call) {
  const int minw = Range ? 13 : 6, maxw = Range ? 17 : 8;
  if ((call->flags & QEL_FMT_DEFINITION) != 0) {
    if (call->width < minw) return QEL_RC_DEF_NARROW;
    if (call->width > maxw) return QEL_RC_DEF_WIDE;
    if (call->decimals < 0) return QEL_RC_DEF_DECLOW;
    if (call->decimals > 0) return QEL_RC_DEF_DECHIGH;
  }
  if (call->value == nullptr || call->field == nullptr) return QEL_RC_CONVERT;
  return Range ? this_kevr_date_range(call->value, call->width, call->width, call->decimals, call->field, Slot)
               : this_kevr_date_format(call->value, call->width, call->width, call->decimals, call->field, Slot);
}

struct Table {
  QEL_FMT_ROW rows[kFormats];
  void *routines[kFormats];
  Table() {
    using Fn = int32_t (*)(QEL_FMT_CALL *);
    static const Fn fns[kFormats] = {format<KEVRD_ANNUAL, false>, format<KEVRD_QUARTERLY, false>,
                                     format<KEVRD_MONTHLY, false>, format<KEVRD_WEEKLY, false>,
                                     format<KEVRD_DAILY, false>,  format<KEVRD_ANNUAL, true>,
                                     format<KEVRD_QUARTERLY, true>, format<KEVRD_MONTHLY, true>,
                                     format<KEVRD_WEEKLY, true>,  format<KEVRD_DAILY, true>};
    int i = 0;
    for (int g = 0; g < 2; ++g)
      for (int c = 0; c < 5; ++c, ++i) {
        rows[i] = QEL_FMT_ROW{};
        std::memcpy(rows[i].name, g == 0 ? "KEVRDT" : "KEVRDR", 6);
        rows[i].name[6] = kevrd_letters[c];
        rows[i].minwidth = static_cast<int16_t>(g == 0 ? 6 : 13);
        rows[i].maxwidth = static_cast<int16_t>(g == 0 ? 8 : 17);
        rows[i].defwidth = rows[i].maxwidth;
      }
    for (int k = 0; k < kFormats; ++k) routines[k] = reinterpret_cast<void *>(fns[k]);
  }
};

const Table &table() {
  static const Table t;
  return t;
}

void *uwfkevrd(int request) {
  switch (request) {
    case 1: return xfmfent(1, kFormats, table().rows, nullptr);
    case 2:
      if (!kevrd_ensure_library()) return nullptr;
      return xfmfent(2, kFormats, nullptr, table().routines);
    default: return nullptr;
  }
}

}  // namespace

QEL_MODULE("uwfkevrd", QEL_MCN_FMTLIB, uwfkevrd)
