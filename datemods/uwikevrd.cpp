// The date informat module uwikevrd: 15 informats that read a date written
// as YYYYMMDD or YYMMDD and store the period index of that date in a
// trading-day calendar: "@KEVRDT*" the exact period, "@KEVRDR*" the next
// period, "@KEVRDB*" the previous one, for the calendars A, Q, M, W, D.
//
// A two-digit year lies in the hundred-year window that QEL's system option
// YEARCUTOFF begins: from the cutoff's last two digits on it belongs to the
// cutoff's century, below them to the next one (YEARCUTOFF 1920: 95 is 1995
// and 05 is 2005; YEARCUTOFF 2010: 15 is 2015 and 05 is 2105).
#include <cmath>
#include <cstring>

#include "eng_dates.h"
#include "kevrd_common.h"
#include "qel_module.h"

namespace {

constexpr int kInformats = 15;
constexpr int32_t kNoConvert = QEL_RC_CONVERT;

bool missing(double v) { return std::isnan(v) || wzmis(v) != 0; }

// The full YYYYMMDD of a YYMMDD value under the cutoff.
int32_t full_date(int32_t yymmdd, int32_t cutoff) {
  const int32_t yy = yymmdd / 10000, mmdd = yymmdd % 10000;
  const int32_t century = cutoff / 100 * 100, low = cutoff % 100;
  const int32_t year = yy >= low ? century + yy : century + 100 + yy;
  return year * 10000 + mmdd;
}

}  // namespace

int zikevrin(const char *text, int len, int /*width*/, int /*decimals*/, double *result, int slot, int mode) {
  QEL_LIBHANDLE *lib = kevrd_library();
  int32_t cutoff = 1920;
  xoptigt("YEARCUTOFF", &cutoff);
  double dv = 0;
  int32_t value = 0;
  // A text that QEL's number routine does not read is no date.
  if (wzrlchr(text, len, 1, &dv, &value, 0) != 0) {
    *result = kevrd_missing();
    return kNoConvert;
  }
  if (len < 8) value = full_date(value, cutoff);
  const double r = kevr_int2date(value, mode, slot, lib);
  if (r == -1) {
    *result = kevrd_missing();
    return kNoConvert;
  }
  *result = r;
  return 0;
}

namespace {

template <int Slot, int Mode>
int32_t informat(QEL_INFMT_CALL *call) {
  if (call->ctx == nullptr) call->ctx = qel_assign_context();
  if ((call->flags & QEL_FMT_DEFINITION) != 0) {
    if (call->width < 6) return QEL_RC_DEF_NARROW;
    if (call->width > 8) return QEL_RC_DEF_WIDE;
    return call->decimals < 8 ? QEL_RC_DEF_DECLOW : QEL_RC_DEF_DECHIGH;
  }
  if (call->result == nullptr) return QEL_RC_IN_INVALID;
  zikevrin(call->text, call->len, call->width, call->decimals, call->result, Slot, Mode);
  return missing(*call->result) ? QEL_RC_IN_INVALID : 0;
}

struct Table {
  QEL_FMT_ROW rows[kInformats];
  void *routines[kInformats];
  Table() {
    using Fn = int32_t (*)(QEL_INFMT_CALL *);
    static const Fn fns[kInformats] = {
        informat<KEVRD_ANNUAL, 0>,  informat<KEVRD_QUARTERLY, 0>,  informat<KEVRD_MONTHLY, 0>,
        informat<KEVRD_WEEKLY, 0>,  informat<KEVRD_DAILY, 0>,      informat<KEVRD_ANNUAL, 1>,
        informat<KEVRD_QUARTERLY, 1>, informat<KEVRD_MONTHLY, 1>,  informat<KEVRD_WEEKLY, 1>,
        informat<KEVRD_DAILY, 1>,   informat<KEVRD_ANNUAL, -1>,    informat<KEVRD_QUARTERLY, -1>,
        informat<KEVRD_MONTHLY, -1>, informat<KEVRD_WEEKLY, -1>,   informat<KEVRD_DAILY, -1>};
    static const char *const groups[3] = {"@KEVRDT", "@KEVRDR", "@KEVRDB"};
    int i = 0;
    for (int g = 0; g < 3; ++g)
      for (int c = 0; c < 5; ++c, ++i) {
        rows[i] = QEL_FMT_ROW{};
        std::memcpy(rows[i].name, groups[g], 7);
        rows[i].name[7] = kevrd_letters[c];
        rows[i].minwidth = 6;
        rows[i].maxwidth = 8;
        rows[i].defwidth = 8;
      }
    for (int k = 0; k < kInformats; ++k) routines[k] = reinterpret_cast<void *>(fns[k]);
  }
};

const Table &table() {
  static const Table t;
  return t;
}

void *uwikevrd(int request) {
  switch (request) {
    case 1: return xfmfent(1, kInformats, table().rows, nullptr);
    case 2:
      if (!kevrd_ensure_library()) return nullptr;
      return xfmfent(2, kInformats, nullptr, table().routines);
    default: return nullptr;
  }
}

}  // namespace

QEL_MODULE("uwikevrd", QEL_MCN_FMTLIB, uwikevrd)
