// The next entity of a member: one security, index series or fundamentals
// company read into the library state's set structure, either key by key from
// the key list built at assign or, without keys, from the set's key index in
// key order. A PERMCO or SICCD key stands for all securities with that code:
// their PERMNOs are collected from the secondary index into the cursor's
// pending list on the first visit, and one is read per later visit.
//
// A key yields nothing without ending the read: a key the set's indexes do
// not hold is "not found" (-2), one whose securities all lie outside the set
// "no data" (-3). A root's secondary indexes hold the securities of all its
// sets, so a PERMNO found through one may belong to the other stock set
// (daily or monthly); such a security is passed over, and a key all of whose
// securities are passed over has no data. Only a failure of the database
// (-1, after 705/94) ends the read.
//
// The read cursor keeps the position (engkevr.h): in sequence the key of the
// loaded entity (`entkey`), which survives other members reading the same
// root because the root's index position is checked before every next-read;
// by keys the key-list index (`keyidx`) and, for multi-entity keys, the
// pending PERMNOs (`keyagain` 1 while some remain); for a GVKEY key read
// through links, the next link to examine (`linkidx`).
#include <cstring>

#include "eng_dates.h"
#include "engkevr_keyvalue.h"
#include "engkevr_members.h"

namespace {

int root_of(const ENGKEVR_LIBSTATE *st) {
  if (st->setid >= 400) return st->indkevrnum;
  if (st->setid == KEVR_SETID_QTN) return st->qtnkevrnum;
  return st->stkkevrnum;
}

// ---- Links of a GVKEY key ------------------------------------------------------------------

// A link the SETID may follow: a security, a link type beginning with "L",
// and a primacy (its first three characters) holding "B" or "D" for the
// daily set, "B" or "M" for the monthly one.
bool usable_link(const KEVR_QTN_LINK &l, int setid) {
  if (l.permno == 0 || l.linktype[0] != 'L') return false;
  const char *marks = setid == 10 ? "BD" : setid == 20 ? "BM" : "";
  for (int i = 0; i < 3 && l.linkprim[i] != '\0'; ++i)
    if (std::strchr(marks, l.linkprim[i]) != nullptr) return true;
  return false;
}

int next_usable_link(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  const KEVR_ARRAY *links = st->qtn.link_arr;
  if (links == nullptr || links->arr == nullptr || c->linkidx < 0) return -1;
  const int n = links->num < links->maxarr ? links->num : links->maxarr;
  const auto *rows = static_cast<const KEVR_QTN_LINK *>(links->arr);
  while (c->linkidx < n) {
    const KEVR_QTN_LINK &l = rows[c->linkidx++];
    if (usable_link(l, st->setid)) return l.permno;
  }
  return -1;
}

// ---- The pending PERMNOs of a multi-security key ------------------------------------------

void return_nodes(ENG_MEMBER *m, ENGKEVR_CURSOR *c) { freeLinkedList(m->pool, &c->pending); }

// The root's secondary index of a key kind.
int scd_index(int kind) {
  switch (kind) {
    case KEVR_KEY_PERMCO: return KEVR_STK_SCD_PERMCO;
    case KEVR_KEY_SICCD: return KEVR_STK_SCD_SICCD;
    case KEVR_KEY_CUSIP: return KEVR_STK_SCD_CUSIP;
    case KEVR_KEY_HCUSIP: return KEVR_STK_SCD_HCUSIP;
    default: return KEVR_STK_SCD_TICKER;
  }
}

// The PERMNO of the first (`first`) or the next entry of the key's secondary
// index that carries the cursor's key: >= 0; -2 no (further) entry for the
// key; -1 failure (reported by the library).
int scd_entry(const ENGKEVR_LIBSTATE *st, const ENGKEVR_CURSOR *c, bool first) {
  const int index = scd_index(c->keykind);
  if (engkevr::text_kind(c->keykind)) {
    KEVR_SCD_KEY_CUS want{}, hit{};
    std::memcpy(want.key, c->keytext, strnlen(c->keytext, sizeof want.key));
    const int p = kevr_second_find(st->stkkevrnum, index, first ? &want : nullptr, &hit, first ? 0 : KEVR_KEY_NEXT);
    if (p == KEVR_FAIL) return KEVR_FAIL;
    if (p < 0 || std::memcmp(hit.key, want.key, sizeof want.key) != 0) return KEVR_NOT_FOUND;
    return p;
  }
  KEVR_SCD_KEY_INT want{c->curkey, 0}, hit{0, 0};
  const int p = kevr_second_find(st->stkkevrnum, index, first ? &want : nullptr, &hit, first ? 0 : KEVR_KEY_NEXT);
  if (p == KEVR_FAIL) return KEVR_FAIL;
  if (p < 0 || hit.key != c->curkey) return KEVR_NOT_FOUND;
  return p;
}

// Reads a security of the library's set: 0, -1, or -2/-3 when the set does
// not hold it.
int read_security(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, int permno) {
  return kevr_stk_read(st->stkkevrnum, st->setid, &permno, 0, &st->stk, c->wanted);
}

bool absent(int rc) { return rc == KEVR_NOT_FOUND || rc == KEVR_NO_DATA; }

// Steps 1 and 2 of a multi-security key: every PERMNO of the code, in the
// secondary index's order, hung behind the cursor's list head. 0, -2 (the
// code is not in the index), -1, or ENG_RC_FAIL after 705/45.
int collect(int kind, const int *key, ENG_MEMBER *m, ENGKEVR_LIBSTATE *st) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  c->keykind = static_cast<uint8_t>(kind);
  c->curkey = *key;
  int permno = scd_entry(st, c, true);
  if (permno < 0) return permno;
  ENG_KEYNODE *tail = &c->pending;
  while (tail->next != nullptr) tail = tail->next;
  for (; permno >= 0; permno = scd_entry(st, c, false)) {
    auto *n = static_cast<ENG_KEYNODE *>(vmalcp_handler(m->pool, sizeof(ENG_KEYNODE), ENGKEVR_MEM_NODE));
    if (n == nullptr) {
      ypmlog(705, 45);
      return_nodes(m, c);
      return ENG_RC_FAIL;
    }
    *n = ENG_KEYNODE{permno, 0, nullptr};
    tail->next = n;
    tail = n;
  }
  return permno == KEVR_FAIL ? KEVR_FAIL : 0;
}

}  // namespace

int collectBuffer(int kind, int *key, ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, int other) {
  if (kind != KEVR_KEY_PERMCO && kind != KEVR_KEY_SICCD) return other;
  return collect(kind, key, m, st);
}

int readNextPermnoInBuffer(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  // A security of the other stock set is passed over.
  while (ENG_KEYNODE *first = c->pending.next) {
    const int rc = read_security(st, c, first->key);
    if (rc == KEVR_NO_MORE || rc == KEVR_FAIL) {
      return_nodes(m, c);
      c->keyagain = 0;
      return rc;
    }
    c->pending.next = first->next;
    vmfree_handler(m->pool, first, sizeof(ENG_KEYNODE), 0);
    c->keyagain = c->pending.next != nullptr ? 1 : 0;
    if (!absent(rc)) return rc;
  }
  c->keyagain = 0;
  return KEVR_NO_MORE;
}

int getnext_permnolink(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st) {
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  if (c == nullptr || st == nullptr) return -1;
  return next_usable_link(st, c);
}

int getGvkey4Date(ENG_MEMBER *m, int date) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  if (st == nullptr || c == nullptr) return -1;
  const KEVR_ARRAY *used = st->qtn.linkused_arr;
  if (used == nullptr || used->arr == nullptr || date <= 0) return c->entkey;
  const bool year = date <= 9999;
  const auto *rows = static_cast<const KEVR_QTN_LINKUSED *>(used->arr);
  const int n = used->num < used->maxarr ? used->num : used->maxarr;
  const KEVR_QTN_LINKUSED *pick = nullptr;
  for (int i = 0; i < n; ++i) {
    const KEVR_QTN_LINKUSED &u = rows[i];
    const int b = year ? u.linkdt / 10000 : u.linkdt, e = year ? u.linkenddt / 10000 : u.linkenddt;
    if (u.flag != 1 || date < b || date > e) continue;
    if (pick == nullptr || u.linkenddt > pick->linkenddt) pick = &u;
  }
  return pick != nullptr ? pick->gvkey : c->entkey;
}

int getSegCaldt(ENG_MEMBER *m, const KEVR_KEVR_FIELD *def) {
  ENGKEVR_LIBSTATE *st = engkevr_state_of(m);
  ENGKEVR_CURSOR *c = engkevr_cursor_of(m);
  if (st == nullptr || c == nullptr || def == nullptr) return -1;
  const KEVR_QTN &q = st->qtn;
  const KEVR_ARRAY *arr = nullptr;
  switch (def->subtype) {
    case 110: arr = q.segcur_arr; break;
    case 111: arr = q.segsrc_arr; break;
    case 112: arr = q.segprod_arr; break;
    case 113: arr = q.segcust_arr; break;
    case 114: arr = q.segdtl_arr; break;
    case 115: arr = q.segitm_arr; break;
    case 116: arr = q.segnaics_arr; break;
    case 117: arr = q.seggeo_arr; break;
    default: return -1;
  }
  if (arr == nullptr || arr->arr == nullptr || c->row < 0 || c->row >= arr->num || c->row >= arr->maxarr ||
      arr->size < 20)
    return -1;
  int32_t w[5];
  std::memcpy(w, static_cast<const char *>(arr->arr) + size_t(c->row) * size_t(arr->size), sizeof w);
  if (def->subtype == 110 || def->subtype == 111) return w[2];
  if (def->subtype == 115) return w[4];
  // The other records begin with the fiscal year and its year-end month.
  const int date = static_cast<int>(kevr_fisc2cal(double(w[0]) * 10000 + 1231, w[1]));
  return date < 0 ? -1 : date / 10000;
}

int my_kevr_ind_read(ENGKEVR_LIBSTATE * /*state*/, int kevrnum, int setid, int *key, int keyflag,
                     KEVR_IND_STRUCT *ind, int wanted) {
  if (kevrnum < 0 || kevrnum > 49 || ind == nullptr || key == nullptr) return KEVR_FAIL;
  const int mode = kevr_root_mode(kevrnum);
  if (mode != KEVR_ROOT_R && mode != KEVR_ROOT_RW) return KEVR_FAIL;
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
  auto **members = static_cast<KEVR_SETMOD **>(s->moddesc.tab);
  for (int j = 0; members != nullptr && j < s->moddesc.tabcount; ++j) {
    const KEVR_SETMOD *sm = members[j];
    if (sm == nullptr || (wanted & sm->modbit) == 0) continue;
    // The structure's object list of the module, by the index kind's module table.
    KEVR_OBJ_ELEM **list = kevr_ind_list_of(ind, sm->modbit);
    if (list == nullptr || *list == nullptr) return KEVR_FAIL;
    const int rc = kevr_read(kevrnum, sm->modnum, *key, *list);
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
    if (st->setid == KEVR_SETID_QTN) return kevr_qtn_read(root, st->setid, key, keyflag, &st->qtn, wanted);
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
// securities, every visit reads the next of them the set holds. A code none
// of whose securities the set holds has no data.
int read_multi(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  if (c->keyagain == 0) {
    return_nodes(m, c);
    int k = c->curkey;
    const int rc = collect(c->keykind, &k, m, st);
    if (rc != 0) return rc;
  }
  const int rc = readNextPermnoInBuffer(m, st);
  return rc == KEVR_NO_MORE && c->keyfound == 0 ? KEVR_NO_DATA : rc;
}

// A CUSIP, HCUSIP or TICKER key: the first security of the key's index
// entries that the set holds; none of them held is no data.
int read_text_key(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  int permno = scd_entry(st, c, true);
  if (permno < 0) return permno;  // not in the index, or a failure
  for (;;) {
    const int rc = read_security(st, c, permno);
    if (!absent(rc)) return rc;
    permno = scd_entry(st, c, false);
    if (permno == KEVR_FAIL) return KEVR_FAIL;
    if (permno < 0) return KEVR_NO_DATA;
  }
}

// A GVKEY key of a stock library: the first visit reads the company's links
// from the link path's fundamentals set; every visit reads the security of
// the next link the SETID may use whose security the set holds. No usable
// link left ends the key (-4 with keyagain 0); a company without any is
// noted with 705/93, one whose linked securities the set does not hold has
// no data.
int read_links(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  const bool first = c->keyagain == 0;
  if (first) {
    int gvkey = c->curkey;
    const int rc = kevr_qtn_read(st->qtnkevrnum, KEVR_SETID_QTN, &gvkey, 0, &st->qtn, QTN_HEAD);
    if (rc == KEVR_FAIL) {
      ypmlog(705, 95, "kevr_qtn_read");
      return KEVR_FAIL;
    }
    c->linkidx = 0;
    // A company the set does not hold has no links to follow.
    if (rc != 0 && st->qtn.link_arr != nullptr) st->qtn.link_arr->num = 0;
  }
  bool usable = false;
  for (int permno = next_usable_link(st, c); permno != -1; permno = next_usable_link(st, c)) {
    usable = true;
    const int rc = read_security(st, c, permno);
    if (absent(rc)) continue;
    c->keyagain = rc == KEVR_FAIL ? 0 : 1;
    return rc;
  }
  c->keyagain = 0;
  if (first && !usable) {
    ypmlog(705, 93, c->curkey);
    return KEVR_NO_MORE;
  }
  return c->keyfound == 0 ? KEVR_NO_DATA : KEVR_NO_MORE;
}

// A PERMNO or PERMCO key of a fundamentals library: every company linked to
// the security or issuer, composed into one by the stretches of its used
// links. The header and both period-descriptor modules come along for the
// used links and the fiscal calendars of the mapping and the date restriction.
int read_composite(ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c, int keytype, int *key) {
  c->wanted |= QTN_HEAD | QTN_APERDES | QTN_QPERDES;
  return kevr_qtn_read_all(st->qtnkevrnum, KEVR_SETID_QTN, key, keytype, 0, &st->qtn, st->linkqtn, c->wanted, 1,
                           st->cals != nullptr ? &st->cals[2] : nullptr);
}

int read_one_key(ENG_MEMBER *m, ENGKEVR_LIBSTATE *st, ENGKEVR_CURSOR *c) {
  if (c->keyagain == 0) ++c->keyidx;
  if (c->keyidx < 0 || c->keyidx >= st->numkeys || st->keylist == nullptr) {
    c->keyidx = -1;
    c->keyagain = 0;
    return KEVR_NO_MORE;
  }
  const ENG_KEYENT &e = st->keylist[c->keyidx];
  if (c->keyagain == 0) c->keyfound = 0;
  c->curkey = e.numkey;
  c->keykind = static_cast<uint8_t>(e.keytype);
  std::memcpy(c->keytext, e.keytext, sizeof c->keytext);

  int key = c->curkey;
  int rc = KEVR_FAIL;
  switch (e.keytype) {
    case KEVR_KEY_PERMNO:
      if (st->setid == KEVR_SETID_QTN) {
        rc = read_composite(st, c, 8, &key);
        break;
      }
      rc = kevr_stk_read(st->stkkevrnum, st->setid, &key, 0, &st->stk, c->wanted);
      break;
    case KEVR_KEY_PERMCO:
    case KEVR_KEY_SICCD:
      if (st->setid == KEVR_SETID_QTN) {
        rc = read_composite(st, c, 1, &key);
        break;
      }
      rc = read_multi(m, st, c);
      if (rc == ENG_RC_FAIL) return rc;
      break;
    case KEVR_KEY_CUSIP:
    case KEVR_KEY_HCUSIP:
    case KEVR_KEY_TICKER: rc = read_text_key(st, c); break;
    case KEVR_KEY_INDNO: rc = my_kevr_ind_read(st, st->indkevrnum, st->setid, &key, 0, &st->ind, c->wanted); break;
    case KEVR_KEY_GVKEY:
      // A fundamentals library reads the company; a stock library reads
      // the securities of the company's links in its link path.
      rc = st->setid == KEVR_SETID_QTN ? kevr_qtn_read(st->qtnkevrnum, KEVR_SETID_QTN, &key, 0, &st->qtn, c->wanted)
                                       : read_links(st, c);
      break;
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
    if (rc >= 0) c->keyfound = 1;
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
  const int rc = st->seqread != 0 ? read_in_sequence(m, st, c) : read_by_keys(m, st, c);
  // A key not found or without data leaves the library's report of it.
  engkevr_take_library_text("my_kevr_data_read_fnct");
  return rc;
}
