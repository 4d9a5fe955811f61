// The ZMB write side's update of one record, and what it needs: the unmapping
// of mapped series back into stored-event rows (the reverse of kevr_zmb_map)
// and the data test of an object list, which tells whether a module keeps a
// record at all.
//
// Stored-event rows (type 332) carry a series index, a period and the 8 bytes
// of series data from that period on: one element of an 8-byte series, two
// of a 4-byte series, and so on. Every element that differs from its series'
// missing template (element 0) starts a row; the walk then moves past the
// elements the row carries. Only series whose elements divide 8 bytes can be
// carried so; a mapped series of wider (text) elements that holds data is
// refused before anything is written. Elements past the series' last used
// period travel as the missing template, so a row never brings back a value
// the series no longer holds.
#include <cstring>
#include <string>

#include "../kevr_root_table.h"
#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setwrite.h"
#include "../storage/kevr_storage.h"
#include "kevr_zmb_internal.h"

namespace {

bool holds_data(const KEVR_TIMESERIES* t) {
  return t != nullptr && t->arr != nullptr && t->beg > 0 && t->end > 0 && t->size > 0;
}

// Element sizes a stored row carries whole: 1, 2, 4 or 8 bytes.
bool carried_whole(int size) { return size > 0 && size <= 8 && 8 % size == 0; }

}  // namespace

int kevr_zmb_unmap(KEVR_TIMESERIES** series, int first, int end, KEVR_ARRAY* events) {
  static const char* const fn = "kevr_zmb_unmap";
  if (events == nullptr || events->arr == nullptr || events->size != int(sizeof(KEVR_ZMB_STORED))) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  for (int i = first; series != nullptr && i < end; ++i)
    if (holds_data(series[i]) && !carried_whole(series[i]->size)) {
      kevr_errprintf(9999, 3310, 101, 0, i, series[i]->size, fn);
      return -1;
    }
  if (kevr_util_clear_arr(events, KEVR_CLEAR_ALL) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  auto* rows = static_cast<KEVR_ZMB_STORED*>(events->arr);
  int n = 0;
  for (int i = first; series != nullptr && i < end; ++i) {
    const KEVR_TIMESERIES* t = series[i];
    if (!holds_data(t)) continue;
    const char* base = static_cast<const char*>(t->arr);
    const int s = t->size;
    const int per_row = 8 / s;
    const int last = t->end < t->maxarr ? t->end : t->maxarr - 1;
    for (int p = t->beg; p <= last;) {
      if (n >= events->maxarr - 1) {
        kevr_errprintf(9999, 120, 103, 0, "events", fn);
        events->num = n;
        return -1;
      }
      const char* at = base + size_t(p) * size_t(s);
      if (std::memcmp(at, base, size_t(s)) == 0) {
        ++p;
        continue;
      }
      KEVR_ZMB_STORED& r = rows[n++];
      r.tsidx = i;
      r.peridx = p;
      char bytes[8];
      for (int j = 0; j < per_row; ++j)
        std::memcpy(bytes + j * s, p + j <= last ? at + size_t(j) * size_t(s) : base, size_t(s));
      std::memcpy(&r.value, bytes, 8);
      p += per_row;
    }
  }
  events->num = n;
  return 0;
}

namespace {

template <class P>
int unmap_kinds(P* p) {
  static const char* const names[] = {"kevr_zmb_unmap(item)", "kevr_zmb_unmap(intitem)",
                                      "kevr_zmb_unmap(textitem)", "kevr_zmb_unmap(ftnt)", "kevr_zmb_unmap(dc)"};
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

}  // namespace

int kevr_zmb_unmap_item_mod(KEVR_ZMB_ITEM_MOD* item_mod) { return item_mod == nullptr ? 0 : unmap_kinds(item_mod); }

int kevr_zmb_unmap_sec_mod(KEVR_ZMB_SEC* sec) { return sec == nullptr ? 0 : unmap_kinds(sec); }

int kevr_zmb_unmap_all(KEVR_ZMB* zmb) {
  if (zmb == nullptr) return 0;
  for (const kevr_zmb::Module& m : kevr_zmb::kModules) {
    int rc = 0;
    if (m.part == kevr_zmb::ITEM) rc = kevr_zmb_unmap_item_mod(&(zmb->*(m.item)));
    else if (m.part == kevr_zmb::SEC) rc = kevr_zmb_unmap_sec_mod(&zmb->sec);
    if (rc != 0) {
      const std::string where = std::string("kevr_zmb_unmap_all(") + m.name + ")";
      kevr_errprintf(9999, 50, 103, 0, where.c_str());
      return -1;
    }
  }
  return 0;
}

int kevr_zmb_datasearch(int kevrnum, int /*modnum*/, KEVR_OBJ_ELEM* list) {
  KEVR_CONFIG_ROOT* r = kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr);
  if (r != nullptr) module = static_cast<KEVR_MODULE**>(r->moddesc.tab);
  return kevr_setw_datasearch(list, 4219, "kevr_zmb_datasearch");
}

// ---- Update ---------------------------------------------------------------------------------------
namespace {

// Every wanted module is checked (and its mapped series written back) before
// the first is written, so the update fails whole when one of them cannot be.
int prepare(KEVR_ZMB* zmb, const KEVR_SET* s, int wanted, int setid, int kevrnum, bool unmap) {
  static const char* const fn = "kevr_zmb_update";
  KEVR_SETMOD** mems = kevr_zmb::members(s);
  for (int i = 0; mems != nullptr && i < s->moddesc.tabcount; ++i) {
    const KEVR_SETMOD* sm = mems[i];
    if (sm == nullptr || (sm->modbit & wanted) == 0) continue;
    const kevr_zmb::Module* m = kevr_zmb::module_of_bit(sm->modbit);
    if (m == nullptr) {
      kevr_errprintf(1572, 680, 101, 0, wanted, setid, kevrnum, fn);
      return -1;
    }
    if ((zmb->loaded & m->bit) == 0) {
      kevr_errprintf(1572, 2064, 101, 0, m->bitname, zmb->loaded, fn);
      return -1;
    }
    if (!unmap) continue;
    int rc = 0;
    if (m->part == kevr_zmb::ITEM) rc = kevr_zmb_unmap_item_mod(&(zmb->*(m->item)));
    else if (m->part == kevr_zmb::SEC) rc = kevr_zmb_unmap_sec_mod(&zmb->sec);
    if (rc != 0) {
      kevr_errprintf(9999, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

int prepare_unmapped(void* zmb, const KEVR_SET* s, int wanted, int setid, int kevrnum) {
  return prepare(static_cast<KEVR_ZMB*>(zmb), s, wanted, setid, kevrnum, true);
}
int prepare_mapped(void* zmb, const KEVR_SET* s, int wanted, int setid, int kevrnum) {
  return prepare(static_cast<KEVR_ZMB*>(zmb), s, wanted, setid, kevrnum, false);
}

}  // namespace

int kevr_zmb_update(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted) {
  return kevr_setw_update(&kevr_zmb_kind, kevrnum, setid, key, zmb, wanted, prepare_unmapped);
}

int kevr_zmb_update_nounmap(int kevrnum, int setid, int key, KEVR_ZMB* zmb, int wanted) {
  return kevr_setw_update(&kevr_zmb_kind, kevrnum, setid, key, zmb, wanted, prepare_mapped);
}
