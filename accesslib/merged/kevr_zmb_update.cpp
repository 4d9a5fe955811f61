// Before a module is written, its mapped series go back into stored-event
// rows (the reverse of kevr_zmb_map): every value that differs from its
// series' missing template becomes a row of the series index, the period and
// the 8 bytes from that period on. And the data test of an object list, which
// tells whether a module gets a record at all.
#include <cstring>

#include "../kevr_root_table.h"
#include "kevr_zmb_internal.h"

int kevr_zmb_unmap(KEVR_TIMESERIES** series, int first, int end, KEVR_ARRAY* events) {
  static const char* const fn = "kevr_zmb_unmap";
  if (events == nullptr || events->arr == nullptr || events->size != int(sizeof(KEVR_ZMB_STORED)) ||
      kevr_util_clear_arr(events, KEVR_CLEAR_ALL) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  auto* rows = static_cast<KEVR_ZMB_STORED*>(events->arr);
  int n = 0;
  for (int i = first; series != nullptr && i < end; ++i) {
    const KEVR_TIMESERIES* t = series[i];
    if (t == nullptr || t->arr == nullptr || t->beg == 0 || t->end == 0 || t->size <= 0) continue;
    const char* base = static_cast<const char*>(t->arr);
    const long s = t->size;
    const long stop = (long(t->end < t->maxarr ? t->end : t->maxarr - 1) + 1) * s;  // past the last used element
    const long limit = long(t->maxarr) * s;                                         // past the storage
    // A value moves the walk 8 bytes on, or one element when that is wider.
    const long value_step = s > 8 ? s : 8;
    for (long pos = long(t->beg) * s; pos < stop;) {
      if (n >= events->maxarr - 1) {
        kevr_errprintf(9999, 120, 103, 0, "events", fn);
        events->num = n;
        return -1;
      }
      if (std::memcmp(base + pos, base, size_t(s)) == 0) {
        pos += s;
        continue;
      }
      KEVR_ZMB_STORED& r = rows[n++];
      r.tsidx = i;
      r.peridx = int(pos / s);
      // Bytes past the storage read as the missing template.
      char bytes[8];
      for (int b = 0; b < 8; ++b) bytes[b] = pos + b < limit ? base[pos + b] : base[(pos + b - limit) % s];
      std::memcpy(&r.value, bytes, 8);
      pos += value_step;
    }
  }
  events->num = n;
  return 0;
}

namespace {

template <class P>
int unmap_kinds(P* p, const char* const names[]) {
  for (int k = 0; k < kevr_zmb::kKinds; ++k) {
    kevr_zmb::Kind v = kevr_zmb::kind_of(p, k);
    if (*v.num_map <= 0) continue;
    if (kevr_zmb_unmap(*v.ts, *v.num_ts, *v.num, *v.ev_arr) != 0) {
      kevr_errprintf(9999, 50, 103, 0, names[k]);
      return -1;
    }
    *v.ev = (*v.ev_arr)->arr;
  }
  return 0;
}

const char* const kUnmapNames[] = {"kevr_zmb_unmap(item)", "kevr_zmb_unmap(intitem)", "kevr_zmb_unmap(textitem)",
                                   "kevr_zmb_unmap(ftnt)", "kevr_zmb_unmap(dc)"};

}  // namespace

int kevr_zmb_unmap_item_mod(KEVR_ZMB_ITEM_MOD* item_mod) {
  return item_mod == nullptr ? 0 : unmap_kinds(item_mod, kUnmapNames);
}

int kevr_zmb_unmap_sec_mod(KEVR_ZMB_SEC* sec) { return sec == nullptr ? 0 : unmap_kinds(sec, kUnmapNames); }

int kevr_zmb_datasearch(int kevrnum, int /*modnum*/, KEVR_OBJ_ELEM* list) {
  if (kevrnum >= 0 && kevrnum < max_num_roots && config != nullptr && config[kevrnum] != nullptr)
    module = static_cast<KEVR_MODULE**>(config[kevrnum]->moddesc.tab);
  for (const KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
    switch (e->kind) {
      case KEVR_OBJ_TS:
        if (e->obj != nullptr && static_cast<const KEVR_TIMESERIES*>(e->obj)->beg > 0) return 1;
        break;
      case KEVR_OBJ_ARR:
        if (e->obj != nullptr && static_cast<const KEVR_ARRAY*>(e->obj)->num > 0) return 1;
        break;
      case KEVR_OBJ_ROW: return 1;
      default: kevr_errprintf(4219, 303, 101, 0, "kevr_zmb_datasearch"); return -1;
    }
  }
  return 0;
}
