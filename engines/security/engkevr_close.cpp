// Member close and the exists request, and the release of what a member open
// created.
#include <cstring>

#include "engkevr_members.h"
#include "engkevr_plan.h"

namespace {

void pool_free(ENG_MEMBER *m, void *block) {
  if (block != nullptr) vmfree_handler(m->pool, block, 0, 0);
}

}  // namespace

int engkevr_member_name(const ENG_MEMBER *m, char *out) {
  int n = m->namelen < 0 ? 0 : m->namelen > 32 ? 32 : m->namelen;
  if (m->name != nullptr) std::memcpy(out, m->name, static_cast<size_t>(n));
  else n = 0;
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
  return n;
}

int engkevr_release_objects(ENG_MEMBER *m) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  if (c == nullptr) return 0;
  int rc = 0;
  if (c->tsobjs != nullptr) {
    for (int i = 0; i < c->ntsobjs; ++i)
      if (kevr_obj_free_ts(&c->tsobjs[i], 0) == -1 && rc == 0) {
        ypmlog(705, 72);
        set_errmsg("KEVR_FAIL in kevr_obj_free_ts in ENGCLS", m);
        rc = ENG_RC_FAIL;
      }
    pool_free(m, c->tsobjs);
  }
  c->tsobjs = nullptr;
  c->ntsobjs = 0;
  if (c->arrobjs != nullptr) {
    for (int i = 0; i < c->narrobjs; ++i)
      if (kevr_obj_free_arr(&c->arrobjs[i], 0) == -1 && rc == 0) {
        ypmlog(705, 74);
        set_errmsg("KEVR_FAIL in kevr_obj_free_arr in ENGCLS", m);
        rc = ENG_RC_FAIL;
      }
    pool_free(m, c->arrobjs);
  }
  c->arrobjs = nullptr;
  c->narrobjs = 0;
  if (c->fiscalcal != nullptr) kevr_obj_free_cal(&c->fiscalcal, 0);
  c->fiscalcal = nullptr;
  engkevr_plan_release(m);
  return rc;
}

void engkevr_release_cursor(ENG_MEMBER *m) {
  if (ENGKEVR_CURSOR *c = engkevr_cursor_of(m)) {
    freeLinkedList(m->pool, &c->pending);
    pool_free(m, c);
  }
  m->cursor = nullptr;
  pool_free(m, m->label);
  m->label = nullptr;
  m->lablen = 0;
}

int engcls(ENG_MEMBER *m, int disposition, int kind) {
  if (m == nullptr) return 0;
  if (kind == 5 || disposition == 5) {
    // The end of a directory walk: a member QEL still holds from the walk is
    // closed by QEL later; otherwise its objects go now, with the member.
    if (kind == 5 && (m->block == nullptr || m->block->qelopen == 0)) {
      engkevr_release_objects(m);
      engkevr_release_cursor(m);
    }
    return 0;
  }
  const int rc = engkevr_release_objects(m);
  if (kind == 4) {
    // A member of a walk that QEL opened: its objects go like a normal
    // close's; the cursor stays with the walk's member, since it holds the
    // walk's position, and goes when the walk ends.
    if (ENGKEVR_CURSOR *c = engkevr_cursor_of(m)) freeLinkedList(m->pool, &c->pending);
    return rc;
  }
  engkevr_release_cursor(m);
  return rc;
}

int engexs(void *libstate, QEL_MEMREQ *req, void * /*further*/) {
  auto *st = static_cast<ENGKEVR_LIBSTATE *>(libstate);
  if (st == nullptr || req == nullptr) return ENG_RC_NOMEMBER;
  if (wzcichr(req->memtype, "DATA", 4) != 0) return ENG_RC_NOMEMBER;
  const int n = req->namelen < 0 ? 0 : req->namelen > 32 ? 32 : req->namelen;
  return my_kevr_member_find(st, req->name, n) >= 0 ? 0 : ENG_RC_NOMEMBER;
}
