// The read loop of a QELEXZMB member: the next entity, by the next key of
// the key list or as the next record of the database, read through the
// library's item handle; then its rows, keyset by keyset, one observation
// each. Reaching the end gives 2049 and sets the reader back to the start.
#include <cstdio>
#include <cstring>

#include "engxzmb.h"
#include "kevr.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

int fail(ENG_MEMBER *m, const char *text) {
  set_errmsg(text, m);
  return kFail;
}

// How a key of each kind is put on the handle: through its key item, as a
// number or a text, or parsed from its text. SICCD keys go through the key
// item the stock sets' reference data names, KYSICCD.
enum class Given { Number, Text, Parsed };
struct KeyItem {
  const char *item;
  Given given;
};
const KeyItem kKeyItems[ENGXZMB_MAX_KEYKIND + 1] = {
    {nullptr, Given::Number},      {"KYPERMNO", Given::Number}, {"KYPERMCO", Given::Number},
    {"KYCUSIP", Given::Text},      {"KYHCUSIP", Given::Text},   {"KYSICCD", Given::Number},
    {"KYTICKER", Given::Text},     {"KYINDNO", Given::Number},  {"KYGVKEY", Given::Number},
    {"KYTREASNOX", Given::Number}, {"KYTREASNO", Given::Number}, {nullptr, Given::Parsed},
    {"KYTCUSIP", Given::Text},     {"KYGVKEYX", Given::Number}, {nullptr, Given::Parsed},
    {"KYZMBID", Given::Number},
};

// The key items a record read in sequence is asked for, by SETID, in order.
struct SeqKey {
  const char *item;
  int kind;
  bool text;
};
const SeqKey kStockSeq[] = {{"KYPERMNO", 1, false}, {"KYPERMCO", 2, false}, {"KYCUSIP", 3, true},
                            {"KYHCUSIP", 4, true},  {"KYSICCD", 5, false},  {"KYTICKER", 6, true}};
const SeqKey kTreasurySeq[] = {
    {"KYTREASNOX", 9, false}, {"KYTREASNO", 10, false}, {"KYKEVRID", 11, true}, {"KYTCUSIP", 12, true}};
const SeqKey kZmbSeq[] = {{"KYGVKEY", 8, false},  {"KYGVKEYX", 13, false}, {"KYGVIIDKEY", 14, true},
                          {"KYZMBID", 15, false}, {"KYCUSIP", 3, true},     {"KYPERMNO", 1, false}};
const SeqKey kIndexSeq[] = {{"KYINDNO", 7, false}};

// True when the handle's input key item of that name holds a text. A key of a
// numeric kind whose item is a text (a treasury handle's KYTREASNO, keyed by
// the issue-id index) is given as its decimal text: the item layer reads a
// text key up to the item's width, which a four-byte number does not have.
bool key_item_is_text(const KEVR_ITM_HNDL *h, const char *name) {
  const KEVR_ARRAY *levels = h->key_lvl_arr;
  if (levels == nullptr || levels->arr == nullptr || levels->size != static_cast<int>(sizeof(KEVR_ITM_KEYLVL)))
    return false;
  const auto *lv = static_cast<const KEVR_ITM_KEYLVL *>(levels->arr);
  const int n = levels->num < levels->maxarr ? levels->num : levels->maxarr;
  for (int i = 0; i < n; ++i) {
    if (lv[i].level[0] != 'M') continue;
    for (const KEVR_ITM *it = lv[i].inpkey_list; it != nullptr; it = it->next)
      if (std::strncmp(it->itm_name, name, sizeof it->itm_name) == 0)
        return it->itm_info != nullptr && it->itm_info->type != KEVR_ELEM_INT;
  }
  return false;
}

// Text keys fetched in sequence keep at most this many characters.
constexpr size_t kSeqTextMax = 16;

template <size_t N>
bool fetch_key(ENGXZMB_LIBSTATE *st, ENGXZMB_CURSOR *c, const SeqKey (&keys)[N]) {
  for (const SeqKey &k : keys) {
    char out[KEVR_ITM_KEY_MAX + 1] = {};
    if (kevr_itm_get_key(st->hndl, k.item, out) != 0) continue;
    c->keykind = static_cast<uint8_t>(k.kind);
    std::memset(c->keytext, 0, sizeof c->keytext);
    if (k.text) {
      std::memcpy(c->keytext, out, strnlen(out, kSeqTextMax));
    } else {
      int32_t v;
      std::memcpy(&v, out, sizeof v);
      c->curkey = v;
    }
    return true;
  }
  return false;
}

// Objects of one kind bound to the group's items of one keyset.
template <typename F>
void each_object(KEVR_ITM_GRP *grp, const KEVR_ITM *keyset, int objtype, F f) {
  for (KEVR_ITM *i = grp->itm_list; i != nullptr; i = i->next)
    if (i->keyset == keyset->keyset && i->obj != nullptr && i->objtype == objtype) f(i->obj);
}

}  // namespace

void init_currkeyset(ENG_MEMBER *m, KEVR_ITM_GRP *grp, KEVR_ITM *keyset) {
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  // An empty range: the first row lies after the last.
  c->rowidx = 0;
  c->lastrow = -1;
  if (grp->keyset_elem == nullptr || keyset == nullptr) return;
  switch (grp->keyset_elem->objtype) {
    case KEVR_OBJ_ARR: {
      int rows = 0;
      each_object(grp, keyset, KEVR_OBJ_ARR, [&](void *obj) {
        const auto *a = static_cast<const KEVR_ARRAY *>(obj);
        if (a->num > rows) rows = a->num;
      });
      c->lastrow = rows - 1;
      break;
    }
    case KEVR_OBJ_TS: {
      int beg = 0, end = 0;
      each_object(grp, keyset, KEVR_OBJ_TS, [&](void *obj) {
        const auto *ts = static_cast<const KEVR_TIMESERIES *>(obj);
        if (ts->beg == 0) return;
        if (beg == 0 || ts->beg < beg) beg = ts->beg;
        if (ts->end > end) end = ts->end;
      });
      if (beg != 0 && end >= beg) {
        c->rowidx = beg;
        c->lastrow = end;
      }
      break;
    }
    case KEVR_OBJ_ROW:
      c->lastrow = 0;
      break;
    default:
      break;
  }
}

namespace {

// Whether a keyset element before `elem` in the group stands for the same
// keyset: binding a security's items moves the first element onto the
// security's keyset, which a later element may name already, and its rows
// are delivered once.
bool keyset_seen(const KEVR_ITM_GRP *grp, const KEVR_ITM *elem) {
  for (const KEVR_ITM *e = grp->keyset_elem; e != nullptr && e != elem; e = e->next)
    if (e->keyset == elem->keyset) return true;
  return false;
}

}  // namespace

int incr_currkeyset(ENG_MEMBER *m, KEVR_ITM_GRP *grp) {
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  for (;;) {
    KEVR_ITM *next = c->keyset == nullptr ? grp->keyset_elem : c->keyset->next;
    if (next == nullptr) return 1;
    c->keyset = next;
    if (keyset_seen(grp, next)) continue;
    init_currkeyset(m, grp, next);
    if (c->rowidx <= c->lastrow) return 0;
  }
}

int incr_itm_traversal_ptrs(ENG_MEMBER *m, KEVR_ITM_GRP *grp) {
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  if (c->rowidx < c->lastrow) {
    ++c->rowidx;
    ++c->rowcount;
    return 0;
  }
  if (incr_currkeyset(m, grp) == 0) {
    ++c->rowcount;
    return 0;
  }
  c->newent = 1;
  return 1;
}

int my_kevr_date_restriction(ENG_MEMBER *m) {
  KEVR_ITM_GRP *grp = getcurrgrp(m);
  if (grp == nullptr) return -1;
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  c->keyset = nullptr;
  c->rowidx = c->lastrow = c->rowcount = -1;
  if (incr_currkeyset(m, grp) != 0) return 1;
  ++c->rowcount;
  return 0;
}

const char *engxzmb_key_item(int kind) {
  return kind >= 1 && kind <= ENGXZMB_MAX_KEYKIND && kKeyItems[kind].given != Given::Parsed ? kKeyItems[kind].item
                                                                                             : nullptr;
}

namespace {

// The handle's master level, or null.
const KEVR_ITM_KEYLVL *master_of(const KEVR_ITM_HNDL *h) {
  const KEVR_ARRAY *levels = h->key_lvl_arr;
  if (levels == nullptr || levels->arr == nullptr) return nullptr;
  const auto *lv = static_cast<const KEVR_ITM_KEYLVL *>(levels->arr);
  for (int i = 0; i < levels->num; ++i)
    if (lv[i].level[0] == 'M' && lv[i].scdptr != nullptr && lv[i].fndptr != nullptr) return &lv[i];
  return nullptr;
}

// The entity class of the handle's used detail level (the securities of a
// merged company when security items are wanted); null when none is used.
const char *used_detail_class(const KEVR_ITM_HNDL *h) {
  const KEVR_ARRAY *levels = h->key_lvl_arr;
  if (levels == nullptr || levels->arr == nullptr) return nullptr;
  const auto *lv = static_cast<const KEVR_ITM_KEYLVL *>(levels->arr);
  for (int i = 0; i < levels->num; ++i)
    if (lv[i].level[0] == 'D' && lv[i].used == 1) return lv[i].ent_class;
  return nullptr;
}

// Whether a key of this kind may select several entities, each read in turn
// from its index: the securities of a PERMCO or a SIC code, and the
// securities of a GVKEY when security items are wanted.
bool selects_several(const ENGXZMB_LIBSTATE *st, int kind) {
  if (st->setid == 10 || st->setid == 20) return kind == ENGXZMB_KEY_PERMCO || kind == ENGXZMB_KEY_SICCD;
  return st->setid == 250 && kind == ENGXZMB_KEY_GVKEY && used_detail_class(st->hndl) != nullptr;
}

// Whether the index entry the last read found has the key searched for: the
// bytes of the master level's first input key item in both key records.
bool found_same_key(const KEVR_ITM_HNDL *h) {
  const KEVR_ITM_KEYLVL *lv = master_of(h);
  if (lv == nullptr || lv->inpkey_list == nullptr || lv->inpkey_list->itm_info == nullptr) return false;
  const KEVR_ITM *k = lv->inpkey_list;
  const int at = k->key_offset, width = k->itm_info->len;
  if (at < 0 || width <= 0) return false;
  return std::memcmp(static_cast<const char *>(lv->scdptr) + at, static_cast<const char *>(lv->fndptr) + at,
                     static_cast<size_t>(width)) == 0;
}

// The next entity of a key that selects several: 0 (or -3) read, -4 when
// the key has no further entity, -1 on failure. Entities of the key
// without data in this set are passed over.
int step_key(ENGXZMB_LIBSTATE *st, ENGXZMB_CURSOR *c) {
  for (;;) {
    kevr_errtext_clear();
    int count = 0;
    const int rc = kevr_itm_read(st->hndl, KEVR_KEY_NEXT, &count);
    if (rc == -1) {
      ypmlog(939, 94);
      return -1;
    }
    if (rc == -4 || rc == -2 || !found_same_key(st->hndl)) {
      c->stepping = 0;
      return -4;
    }
    if (rc != -3) return rc;
  }
}

// The key as the user wrote it, for the messages that name it.
void key_text(const ENGXZMB_CURSOR *c, char *buf) {
  ENG_CURKEY cur;
  std::memcpy(&cur, c, sizeof cur);
  getKey(&cur, buf);
  size_t n = std::strlen(buf);
  while (n > 0 && buf[n - 1] == ' ') --n;
  buf[n] = '\0';
}

// A key that was read but gave this member no row is named once, when
// reading moves past it.
void note_empty_key(const ENGXZMB_CURSOR *c) {
  if (c->keyfound == 0 || c->keyrows != 0) return;
  char text[ENG_KEYTEXT_SIZE + 1];
  key_text(c, text);
  ypmlog(939, 91, getKeyName(c->keykind), text);
}

// Whether the member presents company data of a library whose securities
// are read one by one: its group is not of the used detail level's class.
bool company_member(ENG_MEMBER *m, const ENGXZMB_LIBSTATE *st) {
  const char *detail = used_detail_class(st->hndl);
  const KEVR_ITM_GRP *grp = getcurrgrp(m);
  if (detail == nullptr || grp == nullptr || grp->grp_info == nullptr) return false;
  return std::strncmp(grp->grp_info->ent_class, detail, sizeof grp->grp_info->ent_class) != 0;
}

// Notes where the cursor's read left the handle (ENGXZMB_HOLD).
void hold_position(ENGXZMB_LIBSTATE *st, ENGXZMB_CURSOR *c) {
  ENGXZMB_HOLD &h = c->hold;
  h.readstamp = 0;
  const KEVR_ITM_KEYLVL *lv = master_of(st->hndl);
  const int size = kevr_itm_key_size(lv);
  if (lv == nullptr || size <= 0 || size > ENGXZMB_KEYREC_MAX) return;
  std::memcpy(h.keytype, st->hndl->keytype, sizeof h.keytype);
  h.size = size;
  std::memcpy(h.searched, lv->scdptr, static_cast<size_t>(size));
  std::memcpy(h.found, lv->fndptr, static_cast<size_t>(size));
  h.readstamp = st->readstamp;
}

// Reads the cursor's entity again after another member's read moved the
// handle: the entry found is searched for itself, which also sets the index
// on it for the next step, and the search record is put back as the cursor
// left it. The row plan is made again from the row that follows.
int restore_position(ENGXZMB_LIBSTATE *st, ENGXZMB_CURSOR *c) {
  const ENGXZMB_HOLD &h = c->hold;
  if (std::strncmp(st->hndl->keytype, h.keytype, sizeof h.keytype) != 0 &&
      kevr_itm_load_key(st->hndl, h.keytype) == -1)
    return -1;
  const KEVR_ITM_KEYLVL *lv = master_of(st->hndl);
  if (lv == nullptr || kevr_itm_key_size(lv) != h.size) return -1;
  const auto size = static_cast<size_t>(h.size);
  std::memcpy(const_cast<void *>(lv->scdptr), h.found, size);
  kevr_errtext_clear();
  int count = 0;
  const int rc = kevr_itm_read(st->hndl, 0, &count);
  std::memcpy(const_cast<void *>(lv->scdptr), h.searched, size);
  ++st->readstamp;
  c->hold.readstamp = st->readstamp;
  c->rows.nvary = -1;
  if (rc != 0) {
    ypmlog(939, 94);
    return -1;
  }
  return 0;
}

}  // namespace

int my_kevr_data_read_fnct(ENG_MEMBER *m) {
  ENGXZMB_LIBSTATE *st = gethandle(m);
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  c->stepped = 0;
  if (c->stepping != 0) {
    const int rc = step_key(st, c);
    if (rc != -4) {
      c->stepped = 1;
      return rc;
    }
  }
  if (c->keyidx >= 0) note_empty_key(c);
  c->keyfound = c->keyrows = 0;
  ++c->keyidx;
  if (c->keyidx >= st->numkeys) {
    c->keyidx = -1;
    return -4;
  }
  const ENG_KEYENT &e = st->keylist[c->keyidx];
  c->keykind = static_cast<uint8_t>(e.keytype);
  c->curkey = e.numkey;
  std::memset(c->keytext, 0, sizeof c->keytext);
  std::memcpy(c->keytext, e.keytext, strnlen(e.keytext, ENG_KEYTEXT_SIZE - 1));
  const char *keytype = engxzmb_keytype(st->setid, e.keytype);
  if (e.keytype < 1 || e.keytype > ENGXZMB_MAX_KEYKIND || keytype == nullptr) {
    ypmlog(939, 94);
    return -1;
  }
  // Each key is read through the key type of its own kind.
  if (std::strncmp(st->hndl->keytype, keytype, sizeof st->hndl->keytype) != 0 &&
      kevr_itm_load_key(st->hndl, keytype) == -1) {
    ypmlog(939, 94);
    return -1;
  }
  const KeyItem &k = kKeyItems[e.keytype];
  // The item layer upper-cases a text key in place: it gets a copy.
  char text[ENG_KEYTEXT_SIZE];
  std::memcpy(text, c->keytext, sizeof text);
  int32_t num = e.numkey;
  // Nothing of the key read before stays in the search record (the IID of
  // a GVKEY.IID before a GVKEY).
  if (const KEVR_ITM_KEYLVL *lv = master_of(st->hndl))
    kevr_itm_clear_key(const_cast<KEVR_ITM_KEYLVL *>(lv));
  int rc;
  switch (k.given) {
    case Given::Number:
      if (key_item_is_text(st->hndl, k.item)) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(num));
        rc = kevr_itm_set_key(st->hndl, k.item, text);
      } else {
        rc = kevr_itm_set_key(st->hndl, k.item, &num);
      }
      break;
    case Given::Text: rc = kevr_itm_set_key(st->hndl, k.item, text); break;
    default:
      rc = kevr_itm_parse_key(st->hndl, text);
      // A GVKEY.IID without its IID names no security: not found.
      if (rc == -6) return -2;
      break;
  }
  if (rc != 0) {
    ypmlog(939, 94);
    return -1;
  }
  int count = 0;
  rc = kevr_itm_read(st->hndl, 0, &count);
  if (rc == -1) {
    ypmlog(939, 94);
    return -1;
  }
  if (rc == 0) {
    c->keyfound = 1;
    c->stepping = selects_several(st, e.keytype) ? 1 : 0;
  }
  return rc;
}

int my_kevr_data_read_seq_fnct(ENG_MEMBER *m) {
  ENGXZMB_LIBSTATE *st = gethandle(m);
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  if (!engxzmb_known_setid(st->setid)) {
    ypmlog(939, 24);
    return kFail;
  }
  int count = 0;
  const int rc = kevr_itm_read(st->hndl, c->keyidx == -1 ? -95 : -99, &count);
  if (rc == -4) {
    c->keyidx = -1;
    c->lastcomp = -1;
    return -4;
  }
  if (rc == -1) {
    ypmlog(939, 94);
    return -1;
  }
  bool found;
  switch (st->setid) {
    case 10: case 20: found = fetch_key(st, c, kStockSeq); break;
    case 100: found = fetch_key(st, c, kTreasurySeq); break;
    case 250: found = fetch_key(st, c, kZmbSeq); break;
    default: found = fetch_key(st, c, kIndexSeq); break;
  }
  if (!found) {
    ypmlog(939, 94);
    return -1;
  }
  ++c->keyidx;
  return 0;
}

int engred(ENG_MEMBER *m, void **obs) {
  ENGXZMB_LIBSTATE *st = gethandle(m);
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  if (st == nullptr || c == nullptr || st->hndl == nullptr) return fail(m, "This member is not open in ENGRED");
  c->prevkey = c->readkey;
  c->prevrow = c->readrow;
  c->readkey = c->curkey;
  c->readrow = c->currow;
  // One compare a row: whether another member moved the shared handle.
  if (c->hold.readstamp != st->readstamp && c->hold.readstamp != 0 && restore_position(st, c) != 0)
    return fail(m, "KEVR_FAIL in kevr_data_read_(seq)_fnct in ENGRED");

  while (c->newent != 0) {
    // Each entity starts a chain of the library's reports of its own: the
    // reports of a key that was not found, which the engine names itself,
    // are not kept to run over into standard error.
    kevr_errtext_clear();
    ++st->readstamp;
    const int rc = st->seqread != 0 ? my_kevr_data_read_seq_fnct(m) : my_kevr_data_read_fnct(m);
    c->hold.readstamp = 0;
    if (rc == kFail) return fail(m, "FAIL in kevr_data_read_(seq)_fnct in ENGRED");
    if (rc == -1) return fail(m, "KEVR_FAIL in kevr_data_read_(seq)_fnct in ENGRED");
    if (rc == -4) return ENG_RC_END;
    if (rc == -3 || rc == -2) {
      char keytext[ENG_KEYTEXT_SIZE + 1];
      key_text(c, keytext);
      ypmlog(939, rc == -3 ? 91 : 92, getKeyName(c->keykind), keytext);
      continue;
    }
    // Another security of the company read before: a member of company
    // data has delivered its rows already.
    const int company = st->hndl->cur_key;
    const bool again = (st->seqread != 0 || c->stepped != 0) && company == c->lastcomp;
    c->lastcomp = company;
    if (again && company_member(m, st)) continue;
    const int rows = my_kevr_date_restriction(m);
    if (rows < 0) return fail(m, "KEVR_FAIL in kevr_date_restriction in ENGRED");
    if (rows == 0) {
      c->newent = 0;
      ++c->entity;
    }
  }
  if (c->hold.readstamp != st->readstamp) hold_position(st, c);
  ++c->keyrows;
  c->currow = c->rowcount;
  if (my_kevr_map_data_to_qel(m, obs) != 0) return fail(m, "KEVR_FAIL in kevr_map_data_to_qel in ENGRED");
  return 0;
}
