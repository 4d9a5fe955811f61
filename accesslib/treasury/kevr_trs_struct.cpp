// The treasury structure without a root: emptying it, marking its data empty
// (null), clearing it with a clear flag, releasing its objects itself when
// its root is gone, copying module data between two structures, and the
// global record's release.
#include <cstdio>
#include <cstring>

#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace kevr_trs {

// Tells two failures apart. A number inside the table whose config slot is null is reported here
// with error 165 at loc165; any other number goes to kevr_root_get, which is given 95 and loc95.
// The range test comes first because config is indexed with kevrnum.
int root_open_check(int kevrnum, int loc95, int loc165, const char* fname) {
  if (kevr_root_in_table(kevrnum, 50) && config[kevrnum] == nullptr) {
    kevr_errprintf(loc165, 165, 101, 0, kevrnum, fname);
    return -1;
  }
  return kevr_root_get(kevrnum, loc95, 95, fname, 50) != nullptr ? 0 : -1;
}

// Releases the series one by one, since no object list owns them here as it does in an item
// module. A failed series makes the result -1 but does not stop the loop, so the tables are still
// freed and zeroed. The record itself stays allocated.
int empty_global(KEVR_TRS_GLOBAL* g) {
  if (g == nullptr) return 0;
  int rc = 0;
  for (KindId k : {K_DOUBLE, K_INT, K_TEXT, K_DC}) {
    // The count and both tables arrive by reference, so the resets below reach the record; a
    // second call then finds null tables and a count of 0.
    with_kind(g, k, [&](const KindInfo&, int& n, KEVR_TIMESERIES**& ts, auto& data) {
      for (int i = 0; ts != nullptr && i < n; ++i)
        if (kevr_obj_free_ts(&ts[i], 0) != 0) rc = -1;
      std::free(ts);
      std::free(data);
      ts = nullptr;
      data = nullptr;
      n = 0;
      return 0;
    });
  }
  return rc;
}

// The record goes and the caller's pointer becomes null even when emptying it reported -1, so a
// repeated call returns 0 and frees nothing twice.
int free_global(KEVR_TRS_GLOBAL** pglobal) {
  if (pglobal == nullptr || *pglobal == nullptr) return 0;
  const int rc = empty_global(*pglobal);
  std::free(*pglobal);
  *pglobal = nullptr;
  return rc;
}

}  // namespace kevr_trs

// The library is initialised first; if that fails, the structure is left as it was. A null trs is
// no error here, because kevr_trs_init_struct returns 0 for it.
int kevr_trs_init(KEVR_TRS* trs) {
  if (kevr_init() != 0 || kevr_trs_init_struct(trs) != 0) {
    kevr_errprintf(1504, 50, 103, 0, "kevr_trs_init");
    return -1;
  }
  return 0;
}

// Overwrites the pointers without freeing what they refer to, so it belongs on a new or already
// released structure; on one in use the objects would be lost. With allocated at 0, the null,
// clear and release functions skip the modules.
int kevr_trs_init_struct(KEVR_TRS* trs) {
  if (trs == nullptr) return 0;
  trs->key = trs->setcode = trs->allocated = trs->loaded = 0;
  trs->ca_ref = nullptr;
  trs->global = nullptr;
  trs->descrip = KEVR_TRS_DESCRIP{};
  // The entry with a null item stands for the descriptor, which has its own type and was reset
  // above.
  for (const Module& m : kModules)
    if (m.item != nullptr) kevr_trs_init_item_mod(&(trs->*m.item));
  return 0;
}

int kevr_trs_init_item_mod(KEVR_TRS_ITEM_MOD* mod) {
  if (mod != nullptr) *mod = KEVR_TRS_ITEM_MOD{};
  return 0;
}

// ---- Null and clear ---------------------------------------------------------------------------

int kevr_trs_null_item_mod(KEVR_TRS_ITEM_MOD* mod) {
  if (mod == nullptr) return 0;
  for (KindId k : {K_DOUBLE, K_INT, K_TEXT, K_DC})
    with_kind(mod, k, [](const KindInfo&, int n, KEVR_TIMESERIES** ts, auto&) {
      // A range of 0 to 0 marks a series as empty. The tables and the values stay in place for the
      // next read.
      for (int i = 0; ts != nullptr && i < n; ++i)
        if (ts[i] != nullptr) ts[i]->beg = ts[i]->end = 0;
      return 0;
    });
  mod->key = 0;
  mod->modid = -1;
  return 0;
}

// Empties the allocated parts in place and keeps their buffers. It leaves trs->key alone;
// kevr_trs_read calls this when the issue changes and then sets the key itself.
int kevr_trs_null(KEVR_TRS* trs) {
  static const char* const fn = "kevr_trs_null";
  if (trs == nullptr) {
    kevr_errprintf(4900, 1110, 101, 0, fn);
    return -1;
  }
  if (trs->allocated & TRS_DESCRIP) {
    KEVR_TRS_DESCRIP& d = trs->descrip;
    d.key = -2;
    if (d.master_rec != nullptr) *d.master_rec = KEVR_TRS_MASTER{};
    if (d.issue_rec != nullptr) *d.issue_rec = KEVR_TRS_ISSUE{};
    if (d.index_rec != nullptr) {
      // Bytes 12-15 of the index record survive the emptying.
      KEVR_TRS_INDEX kept{};
      std::memcpy(kept.bytes_12, d.index_rec->bytes_12, sizeof kept.bytes_12);
      *d.index_rec = kept;
    }
    // The array keeps its storage and old elements; just the count says that none are valid.
    if (d.payment != nullptr) d.payment->num = 0;
    if (d.extra != nullptr) d.extra->num = 0;
  }
  for (const Module& m : kModules) {
    if (m.item == nullptr || !(trs->allocated & m.bit)) continue;
    if (kevr_trs_null_item_mod(&(trs->*m.item)) != 0) {
      kevr_errprintf(4901, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

int kevr_trs_clear_item_mod(KEVR_TRS_ITEM_MOD* mod, int clearflag) {
  static const char* const fn = "kevr_trs_clear_item_mod";
  if (mod == nullptr) return 0;
  for (KindId k : {K_DOUBLE, K_INT, K_TEXT, K_DC}) {
    // The callback's -1 comes back through with_kind, so the first failure ends the clearing:
    // later kinds stay uncleared and the key keeps its value.
    const int rc = with_kind(mod, k, [&](const KindInfo&, int n, KEVR_TIMESERIES** ts, auto&) {
      for (int i = 0; ts != nullptr && i < n; ++i)
        if (kevr_util_clear_ts(ts[i], clearflag) != 0) return -1;
      return 0;
    });
    if (rc != 0) {
      kevr_errprintf(4501, 50, 103, 0, fn);
      return -1;
    }
  }
  // Clearing sets the key to -2 and keeps modid, whereas kevr_trs_null_item_mod sets 0 and -1.
  mod->key = -2;
  return 0;
}

int kevr_trs_clear(KEVR_TRS* trs, int clearflag) {
  static const char* const fn = "kevr_trs_clear";
  if (trs == nullptr) {
    kevr_errprintf(4137, 1110, 101, 0, fn);
    return -1;
  }
  if (trs->allocated & TRS_DESCRIP) {
    KEVR_TRS_DESCRIP& d = trs->descrip;
    for (KEVR_ROW* row : {d.master, d.issue, d.index})
      if (kevr_util_clear_row(row, clearflag) != 0) {
        kevr_errprintf(4138, 50, 103, 0, fn);
        return -1;
      }
    if (kevr_util_clear_arr(d.payment, clearflag) != 0) {
      kevr_errprintf(4173, 50, 103, 0, fn);
      return -1;
    }
    // The fifth object is only there when a caller has set it.
    if (d.extra != nullptr && kevr_util_clear_arr(d.extra, clearflag) != 0) {
      kevr_errprintf(4138, 50, 103, 0, fn);
      return -1;
    }
    // Forgets the current issue. If issue 5 was held, reading 5 again finds 0 != 5 in
    // kevr_trs_read, so the structure is emptied before it is filled.
    trs->key = 0;
  }
  for (const Module& m : kModules) {
    if (m.item == nullptr || !(trs->allocated & m.bit)) continue;
    if (kevr_trs_clear_item_mod(&(trs->*m.item), clearflag) != 0) {
      kevr_errprintf(4149, 50, 103, 0, fn);
      return -1;
    }
  }
  return 0;
}

// ---- Release without the root -------------------------------------------------------------------

int kevr_trs_free_trs_item_mod(KEVR_TRS_ITEM_MOD* mod) {
  static const char* const fn = "kevr_trs_free_trs_item_mod";
  if (mod == nullptr) return 0;
  // The list owns the series; the tables only point into it.
  if (kevr_obj_free(mod->list) != 0) {
    kevr_errprintf(4269, 50, 103, 0, fn);
    return -1;
  }
  mod->list = nullptr;
  for (KindId k : {K_DOUBLE, K_INT, K_TEXT, K_DC}) {
    // Frees the tables without visiting the series, which went with the list above; freeing them
    // here as well would release them twice.
    with_kind(mod, k, [](const KindInfo&, int& n, KEVR_TIMESERIES**& ts, auto& data) {
      std::free(ts);
      std::free(data);
      ts = nullptr;
      data = nullptr;
      n = 0;
      return 0;
    });
  }
  mod->key = -2;
  mod->modid = -1;
  return 0;
}

// Releases what trs holds, not trs itself. `flag` reaches just the fifth descriptor object.
int kevr_trs_free_trs(KEVR_TRS* trs, int flag) {
  static const char* const fn = "kevr_trs_free_trs";
  if (trs == nullptr) return 0;
  if (trs->allocated & TRS_DESCRIP) {
    KEVR_TRS_DESCRIP& d = trs->descrip;
    // The four objects belong to the descriptor's list, which releases them
    // with its nodes; the fifth, never part of the list, is released alone.
    if (kevr_obj_free(d.list) != 0) {
      kevr_errprintf(4230, 50, 103, 0, fn);
      return -1;
    }
    d.list = nullptr;
    d.master = d.issue = d.index = nullptr;
    d.payment = nullptr;
    d.master_rec = nullptr;
    d.issue_rec = nullptr;
    d.index_rec = nullptr;
    d.payment_rec = nullptr;
    if (kevr_obj_free_arr(&d.extra, flag) != 0) {
      kevr_errprintf(4230, 50, 103, 0, fn);
      return -1;
    }
    d.extra = nullptr;
    d.key = 0;
    // The bit is dropped once the part is released, so after a later failure a repeated call skips
    // this part and resumes with those still marked.
    trs->allocated &= ~TRS_DESCRIP;
  }
  for (const Module& m : kModules) {
    if (m.item == nullptr || !(trs->allocated & m.bit)) continue;
    if (kevr_trs_free_trs_item_mod(&(trs->*m.item)) != 0) {
      kevr_errprintf(4241, 50, 103, 0, fn);
      return -1;
    }
    trs->allocated &= ~m.bit;
  }
  // The global record has no bit in allocated, so it is released whatever modules were present.
  if (free_global(&trs->global) != 0) {
    kevr_errprintf(4241, 50, 103, 0, fn);
    return -1;
  }
  trs->key = -2;
  trs->setcode = 0;
  return 0;
}

// ---- Copy -----------------------------------------------------------------------------------------

int kevr_trs_copy(KEVR_TRS* dst, KEVR_TRS* src, int flags) {
  static const char* const fn = "kevr_trs_copy";
  if (dst == nullptr || src == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "dst or src", fn);
    return -1;
  }
  // Key and set code are taken over before any module is checked, so a failure below leaves dst
  // with the new key and perhaps some modules copied.
  dst->key = src->key;
  dst->setcode = src->setcode;
  for (const Module& m : kModules) {
    if (!(flags & m.bit)) continue;
    // The copy goes into objects that dst already has, so a requested module must be allocated on
    // both sides. Bits of flags that match no entry of kModules are ignored.
    if (!(src->allocated & m.bit) || !(dst->allocated & m.bit)) {
      kevr_errprintf(4771, 2157, 101, 0, flags, m.bitname, src->allocated, dst->allocated);
      return -1;
    }
    char where[48];
    // The fixed text and the terminator take 16 of the 48 bytes, leaving 32 for the module name; a
    // longer one is cut by snprintf.
    std::snprintf(where, sizeof where, "kevr_trs_copy(%s)", m.bitname);
    if (m.item == nullptr) {
      if (kevr_objcopy_sub(dst->descrip.list, src->descrip.list) != 0) {
        kevr_errprintf(4772, 50, 103, 0, where);
        return -1;
      }
      dst->descrip.key = src->descrip.key;
    } else {
      KEVR_TRS_ITEM_MOD& d = dst->*m.item;
      const KEVR_TRS_ITEM_MOD& s = src->*m.item;
      if (kevr_objcopy_sub(d.list, s.list) != 0) {
        kevr_errprintf(4776, 50, 103, 0, where);
        return -1;
      }
      // Key and modid follow after the data, so a failed copy leaves the module's old ones in
      // place.
      d.key = s.key;
      d.modid = s.modid;
    }
  }
  return 0;
}
