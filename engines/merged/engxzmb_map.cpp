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

namespace {

void *pool_block(ENG_MEMBER *m, int64_t size) { return vmalcp_handler(m->pool, size, ENGXZMB_MEM_BLOCK); }

// Whether an item is a series of YYYYMMDD dates, four bytes each, that its
// variable delivers as QEL dates: the dates of a calendar, whose values the
// rows take from a table converted once.
bool date_series(const KEVR_ITM *itm, const ENGXZMB_VARDESC *var) {
  if (itm->objtype != KEVR_OBJ_TS || itm->obj == nullptr || itm->src_arr == nullptr || itm->itm_info == nullptr)
    return false;
  const auto *ts = static_cast<const KEVR_TIMESERIES *>(itm->obj);
  const char *type = itm->itm_info->itm_type;
  return ts->size == 4 && ts->maxarr > 0 && itm->itm_info->len == 4 && !(type[0] == 'S' && type[1] == 'I') &&
         var->datatype == 2 && var->missval == 0 && var->dateflag == 1 && var->dateform == 3;
}

// The QEL dates of every period of a date series as its variable maps a
// period within the series' used periods (element 0 is the series' missing
// value), converted once for the dates the series holds: kept in the cursor
// while the series holds the same dates, else made (in a free slot, or in
// place of the first); null when no memory is left.
const double *date_values(ENG_MEMBER *m, ENGXZMB_CURSOR *c, const KEVR_ITM *itm, const ENGXZMB_VARDESC *var,
                          int *n) {
  const auto *ts = static_cast<const KEVR_TIMESERIES *>(itm->obj);
  const auto *raw = static_cast<const int32_t *>(itm->src_arr);
  const size_t bytes = size_t(ts->maxarr) * sizeof(int32_t);
  ENGXZMB_CALVALUES *slot = nullptr;
  for (ENGXZMB_CALVALUES &t : c->rows.cals) {
    if (t.var == var && t.maxarr == ts->maxarr && t.raw != nullptr && std::memcmp(t.raw, raw, bytes) == 0) {
      *n = t.maxarr;
      return t.values;
    }
    if (slot == nullptr && t.values == nullptr) slot = &t;
  }
  if (slot == nullptr) {
    slot = &c->rows.cals[0];
    vmfree_handler(m->pool, slot->values, 0, QEL_MEM_NOSIZE);
    *slot = ENGXZMB_CALVALUES{};
  }
  // One block: the values, then the dates they were converted from.
  auto *values = static_cast<double *>(pool_block(m, int64_t(ts->maxarr) * int64_t(sizeof(double)) + int64_t(bytes)));
  if (values == nullptr) return nullptr;
  auto *copy = reinterpret_cast<int32_t *>(values + ts->maxarr);
  std::memcpy(copy, raw, bytes);
  for (int p = 0; p < ts->maxarr; ++p)
    values[p] = raw[p] == raw[0] ? qel_missing_value('.') : xzmb_int2qel(static_cast<double>(raw[p]));
  *slot = ENGXZMB_CALVALUES{var, copy, ts->maxarr, 0, values};
  *n = ts->maxarr;
  return values;
}

// Whether the rows of a series item may be read straight from its series:
// a number that fills the series' element (so its template, the series'
// element 0, is a whole element too), delivered as the number it is.
bool whole_number_series(const KEVR_ITM *itm, const ENGXZMB_VARDESC *var) {
  if (itm->objtype != KEVR_OBJ_TS || itm->obj == nullptr || itm->src_arr == nullptr || itm->itm_info == nullptr)
    return false;
  const auto *ts = static_cast<const KEVR_TIMESERIES *>(itm->obj);
  const char *type = itm->itm_info->itm_type;
  if (itm->itm_info->len != ts->size || (type[0] == 'S' && type[1] == 'I') || var->missval != 0) return false;
  return (var->datatype == 1 && ts->size == 4) || (var->datatype == 2 && ts->size == 4) ||
         (var->datatype == 4 && ts->size == 8);
}

// The value of a row within a series' used periods, read straight from the
// series as the mapping reads it: missing when its bytes are those of
// element 0; false for a row the series does not hold.
bool series_value(const KEVR_ITM *itm, const ENGXZMB_VARDESC *var, int row, double *out) {
  const auto *ts = static_cast<const KEVR_TIMESERIES *>(itm->obj);
  if (ts->beg == 0 || row < ts->beg || row > ts->end || row < 0 || row >= ts->maxarr) return false;
  const char *base = static_cast<const char *>(itm->src_arr);
  const char *e = base + size_t(row) * size_t(ts->size);
  if (std::memcmp(e, base, size_t(ts->size)) == 0) {
    *out = qel_missing_value('.');
    return true;
  }
  double d;
  if (var->datatype == 1) {
    float f;
    std::memcpy(&f, e, 4);
    d = f;
  } else if (var->datatype == 2) {
    int32_t i;
    std::memcpy(&i, e, 4);
    d = i;
  } else {
    std::memcpy(&d, e, 8);
  }
  if (var->dateflag == 1 && var->dateform == 3) d = xzmb_int2qel(d);
  *out = d;
  return true;
}

// Notes in the row plan a variable the first row of a keyset mapped from an
// item (its value written at `dst`): the value of a row object is the same
// on every row; a date series' comes from its converted dates when they
// give what the row was mapped to.
void plan_item(ENG_MEMBER *m, ENGXZMB_CURSOR *c, KEVR_ITM *itm, const ENGXZMB_VARDESC *var, const char *dst) {
  ENGXZMB_ROWPLAN &p = c->rows;
  if (p.nvary < 0 || itm->objtype == KEVR_OBJ_ROW) return;
  ENGXZMB_ROWVAR &v = p.vary[p.nvary++];
  v = ENGXZMB_ROWVAR{itm, var, nullptr, 0, 0};
  if (!date_series(itm, var)) {
    double d;
    if (whole_number_series(itm, var) && series_value(itm, var, c->rowidx, &d) &&
        std::memcmp(&d, dst, sizeof d) == 0)
      v.straight = 1;
    return;
  }
  int n = 0;
  const double *dates = date_values(m, c, itm, var, &n);
  const auto *ts = static_cast<const KEVR_TIMESERIES *>(itm->obj);
  const int row = c->rowidx;
  if (dates == nullptr || ts->beg == 0 || row < ts->beg || row > ts->end || row < 0 || row >= n ||
      std::memcmp(&dates[row], dst, sizeof(double)) != 0)
    return;
  v.dates = dates;
  v.ndates = n;
}

// A row after the first of its keyset, by the row plan: 1 when the plan is
// that of the entity, keyset and members being read, else 0 and nothing done.
int planned_row(ENG_MEMBER *m, ENGXZMB_LIBSTATE *st, ENGXZMB_CURSOR *c, void **obs) {
  const ENGXZMB_ROWPLAN &p = c->rows;
  if (p.nvary < 0 || p.entity != c->entity || p.keyset != c->keyset || c->keyset == nullptr ||
      p.memstamp != st->memstamp || p.hndl != st->hndl || m->obsbuf == nullptr || !engxzmb_known_setid(st->setid))
    return 0;
  if (ENG_CONTEXT *ctx = engxzmb_context_of(m)) ctx->walkpos = p.idx;
  *obs = m->obsbuf;
  char *rec = static_cast<char *>(m->obsbuf);
  const int row = c->rowidx;
  for (int i = 0; i < p.nvary; ++i) {
    const ENGXZMB_ROWVAR &v = p.vary[i];
    if (v.dates != nullptr && row >= 0 && row < v.ndates) {
      // Within the series' used periods, the row's date is that of the table.
      const auto *ts = static_cast<const KEVR_TIMESERIES *>(v.itm->obj);
      if (ts->beg != 0 && row >= ts->beg && row <= ts->end) {
        std::memcpy(rec + v.var->offset, &v.dates[row], sizeof(double));
        continue;
      }
    }
    double d;
    if (v.straight != 0 && series_value(v.itm, v.var, row, &d)) {
      std::memcpy(rec + v.var->offset, &d, sizeof d);
      continue;
    }
    if (itm_map_field_to_qel_mem(v.itm, row, rec + v.var->offset, v.var) < 0) return -1;
  }
  incr_itm_traversal_ptrs(m, p.grp);
  return 1;
}

}  // namespace

void engxzmb_rows_release(ENG_MEMBER *m) {
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  if (c == nullptr) return;
  for (ENGXZMB_CALVALUES &t : c->rows.cals) {
    if (t.values != nullptr) vmfree_handler(m->pool, t.values, 0, QEL_MEM_NOSIZE);
    t = ENGXZMB_CALVALUES{};
  }
  c->rows.nvary = -1;
}

int my_kevr_map_data_to_qel(ENG_MEMBER *m, void **obs) {
  ENGXZMB_LIBSTATE *st = gethandle(m);
  ENGXZMB_CURSOR *c = engxzmb_cursor_of(m);
  if (c != nullptr && st != nullptr) {
    const int planned = planned_row(m, st, c, obs);
    if (planned != 0) return planned < 0 ? -1 : 0;
  }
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
  // This row is the first of its keyset: it is mapped whole, and what the
  // next rows of the keyset write is noted in the row plan.
  c->rows.entity = c->entity - 1;  // no plan until the row is mapped
  c->rows.keyset = c->keyset;
  c->rows.memstamp = st->memstamp;
  c->rows.hndl = st->hndl;
  c->rows.grp = grp;
  c->rows.idx = idx;
  c->rows.nvary = c->keyset != nullptr ? 0 : -1;

  // Each value goes to its own variable; a keyset with more items than the
  // variables were made for has nowhere to put the rest.
  int j = 0;
  auto put = [&](KEVR_ITM *itm) {
    if (j >= mb.nvars) return 0;
    const ENGXZMB_VARDESC &var = mb.vars[j++];
    if (itm_map_field_to_qel_mem(itm, c->rowidx, rec + var.offset, &var) < 0) return -1;
    plan_item(m, c, itm, &var, rec + var.offset);
    return 0;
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
      plan_item(m, c, const_cast<KEVR_ITM *>(by_name), &var, rec + var.offset);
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

  c->rows.entity = c->entity;
  incr_itm_traversal_ptrs(m, grp);
  return 0;
}
