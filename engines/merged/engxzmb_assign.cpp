// Assign and de-assign of a QELEXZMB library: the library state, its options
// and key list, the item handle of its SETID and its members; and their
// release. Libraries on one directory share one open root: each library is
// counted among its root's users, and only the last one to go closes its
// set, so a de-assignment leaves the others readable.
#include <cstring>

#include "engxzmb.h"
#include "kevr.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

void *qel_block(int64_t size) { return vmalcp_handler(xymheap(), size, ENGXZMB_MEM_BLOCK); }
void qel_free(void *block) {
  if (block != nullptr) vmfree_handler(xymheap(), block, 0, QEL_MEM_NOSIZE);
}

// Releases the item handle: closing its set only when no other library of
// this engine still reads the root. False when the handle could not be
// closed (it is freed all the same).
bool release_handle(ENG_CONTEXT *ctx, ENGXZMB_LIBSTATE *st) {
  if (st->hndl == nullptr) return true;
  int others = 0;
  if (ctx != nullptr && st->kevrnum >= 0 && st->kevrnum < 100) {
    int &n = engxzmb_users(ctx)->users[st->kevrnum];
    if (n > 0) --n;
    others = n;
  }
  st->kevrnum = -1;
  bool ok = true;
  if (others > 0) {
    ok = kevr_itm_free_all(&st->hndl) == 0;
  } else if (kevr_itm_close(&st->hndl) != 0) {
    ok = false;
    kevr_itm_free_all(&st->hndl);
  }
  st->hndl = nullptr;
  return ok;
}

// While a library is assigned the access library's own lines (an item the
// list names that the database does not offer, a keyset text that does not
// parse) stay in its chain, which reaches the log as this engine's messages;
// KEVR_TRACE shows them on a stream as it shows the numbered reports.
struct HeldLines {
  const int before = kevr_errline_hold(1);
  ~HeldLines() { kevr_errline_hold(before); }
};

}  // namespace

int engasg(ENG_CONTEXT *ctx, void **libstate, char *libref, char **path, int32_t *pathlen, int nnum,
           char **numnames, double **numvals, int nchar, char **charnames, char **charvals) {
  const HeldLines held;
  auto *st = static_cast<ENGXZMB_LIBSTATE *>(qel_block(sizeof(ENGXZMB_LIBSTATE)));
  if (st == nullptr) {
    ypmlog(939, 10);
    return kFail;
  }
  *libstate = st;
  st->kevrnum = -1;
  st->setid = -1;
  st->memstamp = 0;
  st->readstamp = 0;
  auto *args = static_cast<ENG_ASGARGS *>(qel_block(sizeof(ENG_ASGARGS)));
  if (args == nullptr) {
    ypmlog(939, 10);
    qel_free(st);
    *libstate = nullptr;
    return kFail;
  }
  *args = ENG_ASGARGS{libref, path, pathlen, nnum, numnames, numvals, nchar, charnames, charvals};
  st->asgargs = args;
  st->itemlist = nullptr;
  st->hndl = nullptr;
  auto fail = [&] {
    engdas(ctx, st);
    *libstate = nullptr;
    return kFail;
  };
  if (my_kevr_load_qel_set(st) != 0) return fail();
  if (st->setid == 100) ypmlog(939, 181);
  if (!engxzmb_known_setid(st->setid)) return fail();
  if (init_open_datapath(st, ctx) != 0) return fail();
  if (itm_load_metadata(st) != 0) return fail();
  return 0;
}

int engdas(ENG_CONTEXT *ctx, void *libstate) {
  auto *st = static_cast<ENGXZMB_LIBSTATE *>(libstate);
  if (st == nullptr) return 0;
  // The state goes back to QEL whatever the close answers; a failure is
  // still reported.
  const bool ok = release_handle(ctx, st);
  if (!ok) ypmlog(939, 210);
  qel_free(st->keylist);
  qel_free(st->asgargs);
  qel_free(st);
  return ok ? 0 : kFail;
}
