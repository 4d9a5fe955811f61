// Assign and de-assign of a QELEKEVR library: the library state, the set of
// the SETID (and the fundamentals set of a link path), the user counts that
// let several librefs share one open root, and the release of all of it.
#include <cstring>

#include "engkevr.h"
#include "engkevr_defs.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

enum Count { STK_ADD = 1, STK_SUB = 2, QTN_ADD = 3, QTN_SUB = 4, IND_ADD = 5, IND_SUB = 6 };

void *qel_block(int64_t size) { return vmalcp_handler(xymheap(), size, ENGKEVR_MEM_BLOCK); }
void qel_free(void *block) {
  if (block != nullptr) vmfree_handler(xymheap(), block, 0, QEL_MEM_NOSIZE);
}

// The library's global configuration and reference from the directory
// about to be opened.
void point_library_at(const char *dir) {
  kevr_set_config_dir(dir);
  kevr_init_ref();
}

// Releases what the state holds and the state itself; no set is closed here.
void free_state(ENGKEVR_LIBSTATE *st) {
  engkevr_free_members(st);
  qel_free(st->keylist);
  st->keylist = nullptr;
  qel_free(st->asgargs);
  st->asgargs = nullptr;
  qel_free(st);
}

}  // namespace

int my_mark_kevrnum(ENG_CONTEXT *ctx, int kevrnum, int op) {
  ENGKEVR_USERS *u = engkevr_users(ctx);
  if (ctx->firstasg != 0) {
    std::memset(u, 0, sizeof *u);
    ctx->firstasg = 0;
  }
  // Root numbers beyond the arrays are never counted (the library gives 0 to 49).
  if (kevrnum < 0 || kevrnum >= 100) return 0;
  switch (op) {
    case STK_ADD: ++u->stkusers[kevrnum]; break;
    case STK_SUB: --u->stkusers[kevrnum]; break;
    case QTN_ADD: ++u->qtnusers[kevrnum]; break;
    case QTN_SUB: --u->qtnusers[kevrnum]; break;
    case IND_ADD: ++u->indusers[kevrnum]; break;
    case IND_SUB: --u->indusers[kevrnum]; break;
    default: break;
  }
  if (op >= IND_ADD) return u->indusers[kevrnum];
  if (op == QTN_ADD || op == QTN_SUB) return u->qtnusers[kevrnum];
  return u->stkusers[kevrnum];
}

int init_open_datapath(ENGKEVR_LIBSTATE *st, ENG_CONTEXT *ctx, int linkflag) {
  const int setid = linkflag != 0 ? KEVR_SETID_QTN : st->setid;
  const char *dir = linkflag != 0 ? st->linkpath : (st->asgargs->path != nullptr ? *st->asgargs->path : "");
  if (engkevr_stock_setid(setid)) {
    if (kevr_stk_init(&st->stk) != 0) {
      ypmlog(705, 12);
      return kFail;
    }
    point_library_at(dir);
    st->stkkevrnum = kevr_stk_open(dir, setid, &st->stk, STK_ALL_MODULES, "r", 0);
    if (st->stkkevrnum == -1) {
      ypmlog(705, 14, dir, setid);
      return kFail;
    }
    my_mark_kevrnum(ctx, st->stkkevrnum, STK_ADD);
    return 0;
  }
  if (engkevr_index_setid(setid)) {
    if (kevr_ind_init(&st->ind) != 0) {
      ypmlog(705, 12);
      return kFail;
    }
    point_library_at(dir);
    st->indkevrnum = kevr_ind_open(dir, setid, &st->ind, 0x1fff, "r", 0);
    if (st->indkevrnum == -1) {
      ypmlog(705, 14, dir, setid);
      return kFail;
    }
    my_mark_kevrnum(ctx, st->indkevrnum, IND_ADD);
    return 0;
  }
  if (setid == KEVR_SETID_QTN) {
    if (kevr_qtn_init(&st->qtn) != 0) {
      ypmlog(705, 12);
      return kFail;
    }
    point_library_at(dir);
    st->qtnkevrnum = kevr_qtn_open(dir, setid, &st->qtn, 0xfff, "r", 0);
    if (st->qtnkevrnum == -1) {
      ypmlog(705, 14, dir, setid);
      return kFail;
    }
    my_mark_kevrnum(ctx, st->qtnkevrnum, QTN_ADD);
    st->linkqtn = nullptr;
    st->linkqtnopen = 0;
    if (linkflag != 0 || st->linkread == 0) return 0;
    // A fundamentals library read by PERMNO or PERMCO composes each security's
    // companies into a second structure over the same root, one more user of it.
    auto *q = static_cast<KEVR_QTN *>(qel_block(sizeof(KEVR_QTN)));
    if (q == nullptr) {
      ypmlog(705, 10);
      return kFail;
    }
    st->linkqtn = q;
    if (kevr_qtn_init(q) != 0) {
      ypmlog(705, 12);
      return kFail;
    }
    point_library_at(dir);
    const int root = kevr_qtn_open(dir, setid, q, 0xfff, "r", 0);
    if (root == -1) {
      ypmlog(705, 14, dir, setid);
      return kFail;
    }
    st->qtnkevrnum = root;
    my_mark_kevrnum(ctx, root, QTN_ADD);
    st->linkqtnopen = 1;
    return 0;
  }
  return kFail;
}

int engasg(ENG_CONTEXT *ctx, void **libstate, char *libref, char **path, int32_t *pathlen, int nnum,
           char **numnames, double **numvals, int nchar, char **charnames, char **charvals) {
  // A library entry assigned again still holds the state of its earlier
  // assign: that assign ends here, so that its sets and memory are released
  // rather than lost.
  if (*libstate != nullptr) {
    engdas(ctx, *libstate);
    *libstate = nullptr;
  }
  auto *args = static_cast<ENG_ASGARGS *>(qel_block(sizeof(ENG_ASGARGS)));
  if (args == nullptr) {
    ypmlog(705, 10);
    return kFail;
  }
  *args = ENG_ASGARGS{libref, path, pathlen, nnum, numnames, numvals, nchar, charnames, charvals};
  auto *st = static_cast<ENGKEVR_LIBSTATE *>(qel_block(sizeof(ENGKEVR_LIBSTATE)));
  if (st == nullptr) {
    qel_free(args);
    ypmlog(705, 10);
    return kFail;
  }
  st->asgargs = args;
  *libstate = st;
  // The library's trace text of what failed is taken: the engine's own
  // messages said it (engkevr_libtext.cpp).
  auto fail = [&] {
    engdas(ctx, st);
    *libstate = nullptr;
    engkevr_take_library_text("engasg");
    return kFail;
  };
  st->stkkevrnum = st->indkevrnum = st->qtnkevrnum = -1;
  st->begdt = st->enddt = -1;
  if (my_kevr_load_qel_set(st) != 0) return fail();
  if (my_kevr_qel_cal_open(ctx, st) != 0) return fail();
  // The calendar library: calendars only.
  if (st->setid == -1) return 0;
  if (init_open_datapath(st, ctx, 0) != 0) return fail();
  if (my_kevr_member_load(st, 0) != 0) {
    ypmlog(705, 16);
    return fail();
  }
  if (st->linkpath[0] != '\0') {
    ypmlog(705, 9);
    if (init_open_datapath(st, ctx, 1) != 0) return fail();
    if (my_kevr_member_load(st, 1) != 0) {
      ypmlog(705, 16);
      return fail();
    }
  }
  engkevr_take_library_text("engasg");
  return 0;
}

int engdas(ENG_CONTEXT *ctx, void *libstate) {
  auto *st = static_cast<ENGKEVR_LIBSTATE *>(libstate);
  if (st == nullptr) return 0;
  // Every set of the state is released, whatever fails; a failure is
  // reported once at the end and the state goes back to QEL all the same.
  bool ok = true;
  auto release_qtn = [&] {
    if (st->linkqtn != nullptr) {
      // The linked structure goes first; the library's own structure closes
      // the root with its last user below.
      if (st->linkqtnopen != 0 && st->qtnkevrnum >= 0) {
        my_mark_kevrnum(ctx, st->qtnkevrnum, QTN_SUB);
        if (kevr_qtn_free_qtn(st->linkqtn, 1) == -1) ok = false;
      } else {
        kevr_qtn_free_qtn(st->linkqtn, 1);  // parts a failed open built
      }
      qel_free(st->linkqtn);
      st->linkqtn = nullptr;
      st->linkqtnopen = 0;
    }
    if (st->qtnkevrnum >= 0) {
      const int n = my_mark_kevrnum(ctx, st->qtnkevrnum, QTN_SUB);
      const int rc = n <= 0 ? kevr_qtn_close(st->qtnkevrnum, KEVR_SETID_QTN, &st->qtn) : kevr_qtn_free_qtn(&st->qtn, 1);
      if (rc == -1) ok = false;
      st->qtnkevrnum = -1;
    } else {
      kevr_qtn_free_qtn(&st->qtn, 1);  // an open that failed may leave parts built
    }
  };
  if (engkevr_stock_setid(st->setid)) {
    if (st->stkkevrnum >= 0) {
      const int n = my_mark_kevrnum(ctx, st->stkkevrnum, STK_SUB);
      const int rc = n <= 0 ? kevr_stk_close(st->stkkevrnum, st->setid, &st->stk) : kevr_stk_free_stk(&st->stk, 1);
      if (rc == -1) ok = false;
      st->stkkevrnum = -1;
    }
    if (st->linkpath[0] != '\0') release_qtn();
  } else if (engkevr_index_setid(st->setid)) {
    if (st->indkevrnum >= 0) {
      const int n = my_mark_kevrnum(ctx, st->indkevrnum, IND_SUB);
      const int rc = n <= 0 ? kevr_ind_close(st->indkevrnum, st->setid, &st->ind) : kevr_ind_free_ind(&st->ind, 1);
      if (rc == -1) ok = false;
      st->indkevrnum = -1;
    }
    if (st->linkpath[0] != '\0') release_qtn();
  } else if (st->setid == KEVR_SETID_QTN) {
    release_qtn();
  }
  free_state(st);
  engkevr_take_library_text("engdas");
  if (!ok) {
    ypmlog(705, 20);
    return kFail;
  }
  return 0;
}
