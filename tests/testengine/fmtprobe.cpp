// A function library (connection kind 1) for the stand-in's tests. Request
// type 1 gives the descriptor table, type 2 makes sure a library of engine
// QELETEST exists (assigning _TPROBE when none does, as the date modules do
// for their engine) and gives the routine vector in table order.
#include <cstring>

#include "fmtprobe.h"
#include "qel_calls.h"

namespace {

const QEL_FUNC_ROW table[2] = {
    {"TPROBED", 1, 1, 'B', {}, 1},
    {"TPROBES", 2, 2, 'B', {}, 9},
};

int32_t doubled(const QEL_FUNC_ARGS* a, double* r) {
  *r = *a->arg[0] * 2;
  return 0;
}
int32_t summed(const QEL_FUNC_ARGS* a, double* r) {
  *r = *a->arg[0] + *a->arg[1];
  return 0;
}
void* const routines[2] = {reinterpret_cast<void*>(&doubled), reinterpret_cast<void*>(&summed)};

void* entry(int type) {
  if (type == 1) return qel_svc->xfmuent(1, 2, table, nullptr);
  if (type != 2) return nullptr;
  auto* ctx = qel_ctl ? static_cast<QEL_CTXREC*>(qel_ctl->ptr[QEL_CTL_CTXREC]) : nullptr;
  if (!yyhlfnd("QELETEST", ctx ? ctx->word[QEL_CTX_LIBCTX] : nullptr) &&
      yhlasn2(ctx ? ctx->word[QEL_CTX_ASGCTX] : nullptr, "_TPROBE ", "QELETEST", "/probe", 6, 0) != 0)
    return nullptr;
  return qel_svc->xfmuent(2, 2, nullptr, routines);
}

}  // namespace

QEL_MODULE("uwtprobe", QEL_MCN_FMTLIB, entry)
