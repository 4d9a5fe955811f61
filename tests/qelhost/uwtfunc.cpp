// A function library (connection kind 1) for the stand-in's tests: three
// functions registered through xfmuent, one of them reaching QEL's date
// routines from inside the module image.
//   TDOUBLE(x)    2x; a missing x gives the missing value and QEL_RC_FN_MISSING
//   TSUM(a, b)    a + b
//   TQDATE(ymd)   the QEL date of a YYYYMMDD number
#include <cmath>

#include "qel_calls.h"

namespace {

const QEL_FUNC_ROW kTable[3] = {
    {"TDOUBLE", 1, 1, 'B', {}, 1},
    {"TSUM", 2, 2, 'B', {}, 9},
    {"TQDATE", 1, 1, 'B', {}, 1},
};

int32_t tdouble(const QEL_FUNC_ARGS* a, double* r) {
  if (wzmis(*a->arg[0])) {
    *r = qel_missing_value('.');
    return QEL_RC_FN_MISSING;
  }
  *r = *a->arg[0] * 2;
  return 0;
}

int32_t tsum(const QEL_FUNC_ARGS* a, double* r) {
  *r = *a->arg[0] + *a->arg[1];
  return 0;
}

int32_t tqdate(const QEL_FUNC_ARGS* a, double* r) {
  double v = std::trunc(*a->arg[0]);
  *r = zdatjul(zjulymd(std::trunc(v / 10000), std::fmod(std::trunc(v / 100), 100), std::fmod(v, 100)));
  return wzmis(*r) ? QEL_RC_FN_MISSING : 0;
}

void* const kRoutines[3] = {reinterpret_cast<void*>(&tdouble), reinterpret_cast<void*>(&tsum),
                            reinterpret_cast<void*>(&tqdate)};

void* entry(int type) {
  if (type == 1) return xfmuent(1, 3, kTable, nullptr);
  if (type == 2) return xfmuent(2, 3, nullptr, kRoutines);
  return nullptr;
}

}  // namespace

QEL_MODULE("uwtfunc", QEL_MCN_FMTLIB, entry)
