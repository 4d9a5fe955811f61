// The date function module uwukevrd: 23 functions between trading-day
// calendar periods and dates. Rows by groups of five calendars (A, Q, M, W,
// D): period index to YYYYMMDD (KEVRDCI*), to a QEL date (KEVRDCS*),
// YYYYMMDD to period index under a search mode (KEVRDIC*), QEL date to period
// index (KEVRDSC*); then KEVRDI2S, KEVRDS2I and KEVRDF2C, which need no
// calendar. A calendar function without a library of engine QELEKEVR, or
// with an index outside its calendar, gives the missing value and
// QEL_RC_FN_MISSING; a date with no period in the mode gives the missing
// value and 0.
#include <cmath>
#include <cstring>

#include "eng_dates.h"
#include "kevrd_common.h"
#include "qel_module.h"

namespace {

constexpr int kFunctions = 23;

bool missing(double v) { return std::isnan(v) || wzmis(v) != 0; }

int32_t fail(double *result) {
  *result = kevrd_missing();
  return QEL_RC_FN_MISSING;
}

// Period index to YYYYMMDD, or with `qel` to QEL date.
template <int Slot, bool Qel>
int32_t index_to_date(const QEL_FUNC_ARGS *a, double *result) {
  QEL_LIBHANDLE *lib = kevrd_library();
  if (lib == nullptr) return fail(result);
  const double d = kevr_date2int(*a->arg[0], Slot, lib);
  if (d == -1) return fail(result);
  *result = Qel ? kevr_int2qel(d) : d;
  return 0;
}

// YYYYMMDD (or with `qel` a QEL date) and a search mode to period index.
template <int Slot, bool Qel>
int32_t date_to_index(const QEL_FUNC_ARGS *a, double *result) {
  QEL_LIBHANDLE *lib = kevrd_library();
  if (lib == nullptr) return fail(result);
  const double date = Qel ? kevr_qel2int(*a->arg[0]) : *a->arg[0];
  const double r = kevr_int2date(date, *a->arg[1], Slot, lib);
  if (missing(r)) {
    *result = r;
    return 0;
  }
  if (r == -1) return fail(result);
  *result = r;
  return 0;
}

int32_t kevrdi2s(const QEL_FUNC_ARGS *a, double *result) {
  *result = kevr_int2qel(*a->arg[0]);
  return 0;
}

int32_t kevrds2i(const QEL_FUNC_ARGS *a, double *result) {
  *result = kevr_qel2int(*a->arg[0]);
  return 0;
}

int32_t kevrdf2c(const QEL_FUNC_ARGS *a, double *result) {
  const double r = kevr_fisc2cal(*a->arg[0], *a->arg[1]);
  if (missing(r) || r < 0) return fail(result);
  *result = r;
  return 0;
}

QEL_FUNC_ROW row(const char *name, int nargs) {
  QEL_FUNC_ROW r{};
  std::memcpy(r.name, name, std::strlen(name));
  r.minargs = r.maxargs = static_cast<int16_t>(nargs);
  r.kind = 'B';
  r.flags = nargs == 1 ? 1 : 9;
  return r;
}

struct Table {
  QEL_FUNC_ROW rows[kFunctions];
  void *routines[kFunctions];
  Table() {
    using Fn = int32_t (*)(const QEL_FUNC_ARGS *, double *);
    static const Fn fns[kFunctions] = {
        index_to_date<KEVRD_ANNUAL, false>, index_to_date<KEVRD_QUARTERLY, false>, index_to_date<KEVRD_MONTHLY, false>,
        index_to_date<KEVRD_WEEKLY, false>, index_to_date<KEVRD_DAILY, false>,     index_to_date<KEVRD_ANNUAL, true>,
        index_to_date<KEVRD_QUARTERLY, true>, index_to_date<KEVRD_MONTHLY, true>,  index_to_date<KEVRD_WEEKLY, true>,
        index_to_date<KEVRD_DAILY, true>,     date_to_index<KEVRD_ANNUAL, false>,  date_to_index<KEVRD_QUARTERLY, false>,
        date_to_index<KEVRD_MONTHLY, false>,  date_to_index<KEVRD_WEEKLY, false>,  date_to_index<KEVRD_DAILY, false>,
        date_to_index<KEVRD_ANNUAL, true>,    date_to_index<KEVRD_QUARTERLY, true>, date_to_index<KEVRD_MONTHLY, true>,
        date_to_index<KEVRD_WEEKLY, true>,    date_to_index<KEVRD_DAILY, true>,    kevrdi2s,
        kevrds2i,                             kevrdf2c};
    static const char *const groups[4] = {"KEVRDCI", "KEVRDCS", "KEVRDIC", "KEVRDSC"};
    int i = 0;
    for (int g = 0; g < 4; ++g)
      for (int c = 0; c < 5; ++c, ++i) {
        char name[9] = {};
        std::memcpy(name, groups[g], 7);
        name[7] = kevrd_letters[c];
        rows[i] = row(name, g < 2 ? 1 : 2);
      }
    rows[i++] = row("KEVRDI2S", 1);
    rows[i++] = row("KEVRDS2I", 1);
    rows[i++] = row("KEVRDF2C", 2);
    for (int k = 0; k < kFunctions; ++k) routines[k] = reinterpret_cast<void *>(fns[k]);
  }
};

const Table &table() {
  static const Table t;
  return t;
}

void *uwukevrd(int request) {
  switch (request) {
    case 1: return xfmuent(1, kFunctions, table().rows, nullptr);
    case 2:
      if (!kevrd_ensure_library()) return nullptr;
      return xfmuent(2, kFunctions, nullptr, table().routines);
    default: return nullptr;
  }
}

}  // namespace

QEL_MODULE("uwukevrd", QEL_MCN_FMTLIB, uwukevrd)
