// The next entity of a member: one security, index series or fundamentals
// company read into the library state's set structure, either key by key from
// the key list built at assign or, without keys, from the set's key index in
// key order. A PERMCO or SICCD key stands for all securities with that code:
// their PERMNOs are collected from the secondary index into the cursor's
// pending list on the first visit, and one is read per later visit.
//
// The read cursor keeps the position (engkevr.h): in sequence the key of the
// loaded entity (`entkey`), which survives other members reading the same
// root because the root's index position is checked before every next-read;
// by keys the key-list index (`keyidx`) and, for multi-entity keys, the
// pending PERMNOs (`keyagain` 1 while some remain).
#include <cstring>

#include "engkevr_members.h"
#include "kevr_root_table.h"
#include "roots/kevr_rootio.h"
#include "storage/kevr_storage.h"

namespace {

int root_of(const ENGKEVR_LIBSTATE *st) {
  if (st->setid >= 400) return st->indkevrnum;
  if (st->setid == KEVR_SETID_QTN) return st->qtnkevrnum;
  return st->stkkevrnum;
}

// ---- The pending PERMNOs of a multi-security key ------------------------------------------

void return_nodes(ENG_MEMBER *m, ENGKEVR_CURSOR *c) { freeLinkedList(m->pool, &c->pending); }

bool append_node(ENG_MEMBER *m, ENGKEVR_CURSOR *c, int permno) {
  auto *n = static_cast<ENG_KEYNODE *>(vmalcp_handler(m->pool, sizeof(ENG_KEYNODE), ENGKEVR_MEM_NODE));
  if (n == nullptr) return false;
  n->key = permno;
  n->rsv = 0;
  n->next = nullptr;
  ENG_KEYNODE *tail = &c->pending;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = n;
  return true;
}

int secondary_read(int kind, ENGKEVR_LIBSTATE *st, int *k, int flag) {
  return kind == KEVR_KEY_PERMCO ? kevr_stk_read_permco(st->stkkevrnum, st->setid, k, flag, &st->stk, 1)
                                 : kevr_stk_read_siccd(st->stkkevrnum, st->setid, k, flag, &st->stk, 1);
}

// Steps 1 and 2 of a multi-security key: every PERMNO of the code, in the
// secondary index's order, hung behind the cursor's list head.
int collect(int kind, const int *key, ENG_MEMBER *m, ENGKEVR_LIBSTATE *st) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  int k = *key;
  int rc = secondary_read(kind, st, &k, 0);
  if (rc != 0) return rc;
  while (k == *key) {
    if (!append_node(m, c, st->stk.permno)) {
      ypmlog(705, 45);
      return_nodes(m, c);
      return ENG_RC_FAIL;
    }
    if (secondary_read(kind, st, &k, KEVR_KEY_NEXT) != 0) break;
  }
  return 0;
}

}  // namespace

int collectBuffer(int kind, int *key, ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, int other) {
  if (kind != KEVR_KEY_PERMCO && kind != KEVR_KEY_SICCD) return other;
  return collect(kind, key, m, st);
}

int readNextPermnoInBuffer(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  ENG_KEYNODE *first = c->pending.next;
  if (first == nullptr) {
    c->keyagain = 0;
    return KEVR_NO_MORE;
  }
  int permno = first->key;
  const int rc = kevr_stk_read(st->stkkevrnum, st->setid, &permno, 0, &st->stk, c->wanted);
  if (rc == KEVR_NO_MORE || rc == KEVR_FAIL) {
    return_nodes(m, c);
    c->keyagain = 0;
    return rc;
  }
  c->pending.next = first->next;
  vmfree_handler(m->pool, first, sizeof(ENG_KEYNODE), 0);
  c->keyagain = c->pending.next != nullptr ? 1 : 0;
  return rc;
}

int my_kevr_ind_read(ENGKEVR_LIBSTATE * /*state*/, int kevrnum, int setid, int *key, int keyflag,
                     KEVR_IND_STRUCT *ind, int wanted) {
  if (kevrnum < 0 || kevrnum > 49 || ind == nullptr || key == nullptr) return KEVR_FAIL;
  KEVR_CONFIG_ROOT *root = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, "my_kevr_ind_read", 50);
  if (root == nullptr || (root->mode != KEVR_ROOT_R && root->mode != KEVR_ROOT_RW)) return KEVR_FAIL;
  const bool positional = keyflag >= KEVR_KEY_NEXT && keyflag <= KEVR_KEY_FIRST;
  const int lookup = positional ? keyflag : *key;
  const int pos = kevr_set_search(kevrnum, setid);
  if (pos < 0) return KEVR_FAIL;
  KEVR_SET *s = kevr_set_current(kevrnum, pos);
  if (s == nullptr || (s->status != KEVR_SET_R && s->status != KEVR_SET_RW) || (wanted & ~s->openmask) != 0)
    return KEVR_FAIL;
  int addr = -1;
  const int found = kevr_index_find(kevrnum, KEVR_SET_SELECTOR + pos, lookup, &addr);
  if (found == KEVR_NO_MORE || found == KEVR_NO_DATA || found == KEVR_NOT_FOUND) return found;
  if (found < 0) return KEVR_FAIL;
  if (positional) *key = found;
  if (ind->indno != *key) {
    if (kevr_ind_null(ind) != 0) return KEVR_FAIL;
    ind->indno = *key;
  }
  // The structure's object lists in the order of the module bits 1 .. 4096.
  KEVR_OBJ_ELEM *const lists[KEVR_IND_NUM_MODULES] = {ind->indhdr,  ind->rebals,  ind->lists,   ind->usdcnts, ind->totcnts,
                                                      ind->usdvals, ind->totvals, ind->trets,   ind->arets,   ind->irets,
                                                      ind->tinds,   ind->ainds,   ind->iinds};
  auto **members = static_cast<KEVR_SETMOD **>(s->moddesc.tab);
  for (int j = 0; members != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD *sm = members[j];
    if (sm == nullptr || (wanted & sm->modbit) == 0) continue;
    int bit = -1;
    for (int b = 0; b < KEVR_IND_NUM_MODULES; ++b)
      if (sm->modbit == 1 << b) bit = b;
    if (bit < 0 || lists[bit] == nullptr) return KEVR_FAIL;
    const int rc = kevr_read(kevrnum, sm->modnum, *key, lists[bit]);
    if (rc == KEVR_FAIL || rc == KEVR_NOT_FOUND) return KEVR_FAIL;
  }
  return 0;
}

namespace {

// Reading in sequence: the first entity of the set's index, then the one
// after the loaded entity.
int read_in_sequence(ENG_MEMBER * /*m*/, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  const int root = root_of(st);
  int flag = KEVR_KEY_FIRST;
  auto read = [&](int *key, int keyflag, int wanted) {
    if (st->setid >= 400) return my_kevr_ind_read(st, root, st->setid, key, keyflag, &st->ind, wanted);
    if (st->setid == KEVR_SETID_QTN) return int{KEVR_FAIL};  // no fundamentals sets in this build
    return kevr_stk_read(root, st->setid, key, keyflag, &st->stk, wanted);
  };
  if (c->entkey == -1) {
    ypmlog(705, 27, st->setid >= 400 ? "INDNOs" : st->setid == KEVR_SETID_QTN ? "GVKEYs" : "PERMNOs");
  } else {
    if (kevr_index_curr(root) != c->entkey) {
      // Another reader moved the root's position: stand on the loaded entity again.
      int k = c->entkey;
      if (read(&k, 0, 0) == KEVR_FAIL) {
        ypmlog(705, 94);
        return KEVR_FAIL;
      }
    }
    flag = KEVR_KEY_NEXT;
  }
  int key = c->entkey;
  const int rc = read(&key, flag, c->wanted);
  if (rc == KEVR_FAIL) {
    ypmlog(705, 94);
    return KEVR_FAIL;
  }
  if (rc == KEVR_NO_MORE) {
    // The end of the set: a further read starts again with the first entity.
    c->keyidx = -1;
    c->entkey = -1;
    return KEVR_NO_MORE;
  }
  c->entkey = key;
  c->curkey = key;
  return rc;
}

// A PERMCO or SICCD key of a stock set: the first visit collects the
// securities, every visit reads the next of them.
int read_multi(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  if (c->keyagain == 0) {
    return_nodes(m, c);
    int k = c->curkey;
    const int rc = collect(c->keykind, &k, m, st);
    if (rc != 0) return rc;
  }
  return readNextPermnoInBuffer(m, st);
}

int read_one_key(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  if (c->keyagain == 0) ++c->keyidx;
  if (c->keyidx < 0 || c->keyidx >= st->numkeys || st->keylist == nullptr) {
    c->keyidx = -1;
    c->keyagain = 0;
    return KEVR_NO_MORE;
  }
  const ENG_KEYENT &e = st->keylist[c->keyidx];
  c->curkey = e.numkey;
  c->keykind = static_cast<uint8_t>(e.keytype);
  std::memcpy(c->keytext, e.keytext, sizeof c->keytext);
  char text[ENG_KEYTEXT_SIZE + 1];
  std::memcpy(text, e.keytext, ENG_KEYTEXT_SIZE);
  text[ENG_KEYTEXT_SIZE] = '\0';

  int key = c->curkey;
  int rc = KEVR_FAIL;
  switch (e.keytype) {
    case KEVR_KEY_PERMNO:
      if (st->setid == KEVR_SETID_QTN) {
        ypmlog(705, 94);
        return KEVR_FAIL;
      }
      rc = kevr_stk_read(st->stkkevrnum, st->setid, &key, 0, &st->stk, c->wanted);
      break;
    case KEVR_KEY_PERMCO:
    case KEVR_KEY_SICCD:
      if (st->setid == KEVR_SETID_QTN) {
        ypmlog(705, 94);
        return KEVR_FAIL;
      }
      rc = read_multi(m, st, c);
      if (rc == ENG_RC_FAIL) return rc;
      break;
    case KEVR_KEY_CUSIP: rc = kevr_stk_read_cus(st->stkkevrnum, st->setid, text, 0, &st->stk, c->wanted); break;
    case KEVR_KEY_HCUSIP: rc = kevr_stk_read_hcus(st->stkkevrnum, st->setid, text, 0, &st->stk, c->wanted); break;
    case KEVR_KEY_TICKER: rc = kevr_stk_read_ticker(st->stkkevrnum, st->setid, text, 0, &st->stk, c->wanted); break;
    case KEVR_KEY_INDNO: rc = my_kevr_ind_read(st, st->indkevrnum, st->setid, &key, 0, &st->ind, c->wanted); break;
    case KEVR_KEY_GVKEY:
      // Fundamentals sets (and so links) are not part of this build: the
      // assign refuses SETID 200 and KEVRLINKPATH before a read gets here.
      ypmlog(705, 95, "kevr_qtn_read");
      return KEVR_FAIL;
    default:
      ypmlog(705, 94);
      return KEVR_FAIL;
  }
  if (rc == KEVR_FAIL) {
    ypmlog(705, 94);
    return KEVR_FAIL;
  }
  return rc;
}

// A reader's "no more" ends the key it read, not the member: the read goes
// on with the next key until the list is used up.
int read_by_keys(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  for (;;) {
    const int rc = read_one_key(m, st, c);
    if (rc != KEVR_NO_MORE || c->keyidx == -1) return rc;
    c->keyagain = 0;
  }
}

}  // namespace

int my_kevr_data_read_fnct(ENG_MEMBER *m) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  if (st == nullptr || c == nullptr) {
    ypmlog(705, 94);
    return KEVR_FAIL;
  }
  return st->seqread != 0 ? read_in_sequence(m, st, c) : read_by_keys(m, st, c);
}
