// One observation of a member: the values of the current row of the entity
// just read, variable after variable in the member's order, fetched from the
// items' bound objects; then the row traversal moves on.
#include <cstring>

#include "engxzmb.h"
#include "kevr.h"

namespace {

// Whether an item's object has data at a row: arrays within their used
// elements, series within their first and last used periods.
bool has_row(const KEVR_ITM *itm, int row) {
  if (itm->obj == nullptr) return false;
  if (itm->objtype == KEVR_OBJ_ARR) {
    const auto *a = static_cast<const KEVR_ARRAY *>(itm->obj);
    return row >= 0 && row < a->num;
  }
  if (itm->objtype == KEVR_OBJ_TS) {
    const auto *ts = static_cast<const KEVR_TIMESERIES *>(itm->obj);
    return ts->beg != 0 && row >= ts->beg && row <= ts->end;
  }
  return true;
}

// The text after the keyset number in the keyset's reference row.
const char *keyset_text(const KEVR_ITM *keyset, size_t *width) {
  static const char kNull[] = "NULL";
  const KEVR_KEYSET *ref = keyset != nullptr ? keyset->keyset_ref : nullptr;
  if (ref == nullptr || ref->tag[0] == '\0') {
    *width = sizeof kNull - 1;
    return kNull;
  }
  *width = sizeof ref->tag;
  return ref->tag;
}

}  // namespace

int itm_map_field_to_qel_mem(KEVR_ITM *itm, int row, char *dst, const ENGXZMB_VARDESC *var) {
  ENGXZMB_VALUE v{};
  v.missing = 1;
  // The value's text is read from here by the mapping below: the lean fetch
  // sets the head, the first 8 bytes and the value's own width, all the
  // mapping reads.
  KEVR_ITM_VALUE value;
  if (has_row(itm, row)) {
    if (kevr_itm_get_arrval_lean(itm, row, &value) == 0 && value.missing == 0) {
      v.missing = 0;
      v.width = value.width < 0 ? 0 : value.width > KEVR_ITM_VALUE_MAX ? KEVR_ITM_VALUE_MAX : value.width;
      std::memcpy(&v.num, value.value, sizeof v.num);
      v.text = value.value;
    }
  }
  return map_field_to_qel_mem(&v, dst, var);
}

int my_kevr_map_data_to_qel(ENG_MEMBER *m, void **obs) {
  ENGXZMB_LIBSTATE *st = gethandle(m);
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  // The member and its group as the cursor kept them, or searched by name
  // (and kept) when the cursor holds none that still hold.
  const bool kept = c != nullptr && engxzmb_lookup_holds(&c->lookup, m);
  int idx;
  if (kept) {
    idx = c->lookup.idx;
  } else {
    char name[ENGXZMB_NAME_MAX + 1];
    getmemname(m, name, sizeof name);
    idx = my_kevr_member_find(st, name);
    if (idx < 0) {
      ypmlog(939, 40, name);
      return -1;
    }
  }
  if (ENG_CONTEXT *ctx = engxzmb_context_of(m)) ctx->walkpos = idx;
  if (!engxzmb_known_setid(st->setid) || c == nullptr) return -1;
  *obs = m->obsbuf;
  KEVR_ITM_GRP *grp = kept ? c->lookup.grp : getcurrgrp(m);
  if (grp == nullptr || m->obsbuf == nullptr) return -1;
  if (!kept) engxzmb_lookup_keep(&c->lookup, m, idx, grp);
  const ENGXZMB_MEMBER &mb = st->members[idx];
  char *rec = static_cast<char *>(m->obsbuf);

  // Each value goes to its own variable; a keyset with more items than the
  // variables were made for has nowhere to put the rest.
  int j = 0;
  auto put = [&](KEVR_ITM *itm) {
    if (j >= mb.nvars) return 0;
    const ENGXZMB_VARDESC &var = mb.vars[j++];
    return itm_map_field_to_qel_mem(itm, c->rowidx, rec + var.offset, &var) < 0 ? -1 : 0;
  };
  // The key variables are those of the key type the library was assigned
  // with; a key of another kind is read through its own key type, whose
  // output keys are taken by name. A key variable the key type does not
  // give holds the entity's own number when it is the entity's key item,
  // else a missing value.
  const KEVR_ITM *k = grp->outkey_list;
  for (; j < mb.nkeyvars; ++j) {
    const ENGXZMB_VARDESC &var = mb.vars[j];
    const KEVR_ITM *by_name = k;
    if (by_name == nullptr || std::strncmp(by_name->itm_name, var.name, sizeof by_name->itm_name) != 0)
      for (by_name = grp->outkey_list; by_name != nullptr; by_name = by_name->next)
        if (std::strncmp(by_name->itm_name, var.name, sizeof by_name->itm_name) == 0) break;
    if (by_name != nullptr) {
      if (itm_map_field_to_qel_mem(const_cast<KEVR_ITM *>(by_name), c->rowidx, rec + var.offset, &var) < 0) return -1;
      k = by_name->next;
      continue;
    }
    ENGXZMB_VALUE v{};
    v.missing = 1;
    const char *entity = engxzmb_entity_keyitem(st->setid);
    if ((var.datatype == 2 || var.datatype == 3) && entity != nullptr && std::strcmp(var.name, entity) == 0) {
      v.missing = 0;
      v.num.i = st->hndl->cur_key;
    }
    if (map_field_to_qel_mem(&v, rec + var.offset, &var) < 0) return -1;
  }
  const KEVR_ITM *first = grp->keyset_elem;
  if (first != nullptr) {
    for (KEVR_ITM *h = first->mbr_next; h != nullptr && j < mb.nvars; h = h->next) {
      const ENGXZMB_VARDESC &var = mb.vars[j++];
      size_t width = 0;
      ENGXZMB_VALUE v{};
      v.text = keyset_text(c->keyset, &width);
      v.width = static_cast<int32_t>(width);
      v.missing = var.kind == 2 ? 0 : 1;
      if (map_field_to_qel_mem(&v, rec + var.offset, &var) < 0) return -1;
    }
    if (first->disp_cal != nullptr)
      for (KEVR_ITM *k = first->disp_cal->cal_list; k != nullptr; k = k->next)
        if (put(k) != 0) return -1;
  }
  if (c->keyset != nullptr)
    for (KEVR_ITM *i = grp->itm_list; i != nullptr && j < mb.nvars; i = i->next)
      if (i->keyset == c->keyset->keyset && put(i) != 0) return -1;

  incr_itm_traversal_ptrs(m, grp);
  return 0;
}
