// Inside the treasury set: the headers of the layers below that its routines
// stand on, the table of its seven modules, and a view of the four kinds of
// series of an item module or of the global record, so that the routines that
// treat the kinds alike loop over them in the order each one needs.
#pragma once

#include <cstdlib>
#include <type_traits>

#include "../kevr_common.h"
#include "../kevr_ref_layout.h"
#include "../kevr_root_table.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../roots/kevr_ref.h"
#include "../roots/kevr_rootio.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "../storage/kevr_storage.h"
#include "kevr_trs.h"

namespace kevr_trs {

// ---- Modules --------------------------------------------------------------------------------
struct Module {
  int bit;
  int modid;
  const char* name;     // "descrip", "yield_dly" ...: the part as reports name it
  const char* bitname;  // "TRS_DESCRIP" ...
  KEVR_TRS_ITEM_MOD KEVR_TRS::* item;  // null for the descriptor
};
inline constexpr int kNumModules = 7;
inline constexpr Module kModules[kNumModules] = {
    {TRS_DESCRIP, KEVR_TRS_MODID_DESCRIP, "descrip", "TRS_DESCRIP", nullptr},
    {TRS_YIELD_DLY, KEVR_TRS_MODID_YIELD_DLY, "yield_dly", "TRS_YIELD_DLY", &KEVR_TRS::yield_dly},
    {TRS_QUOTE_DLY, KEVR_TRS_MODID_QUOTE_DLY, "quote_dly", "TRS_QUOTE_DLY", &KEVR_TRS::quote_dly},
    {TRS_INDEX_DLY, KEVR_TRS_MODID_INDEX_DLY, "index_dly", "TRS_INDEX_DLY", &KEVR_TRS::index_dly},
    {TRS_YIELD_MTH, KEVR_TRS_MODID_YIELD_MTH, "yield_mth", "TRS_YIELD_MTH", &KEVR_TRS::yield_mth},
    {TRS_QUOTE_MTH, KEVR_TRS_MODID_QUOTE_MTH, "quote_mth", "TRS_QUOTE_MTH", &KEVR_TRS::quote_mth},
    {TRS_INDEX_MTH, KEVR_TRS_MODID_INDEX_MTH, "index_mth", "TRS_INDEX_MTH", &KEVR_TRS::index_mth},
};

// The module of a bit, or null for a bit that is none of the seven.
inline const Module* module_of_bit(int bit) {
  for (const Module& m : kModules)
    if (m.bit == bit) return &m;
  return nullptr;
}
// The item module of a module id (6010 .. 6060), or null.
inline KEVR_TRS_ITEM_MOD* item_of_modid(KEVR_TRS* trs, int modid) {
  for (const Module& m : kModules)
    if (m.modid == modid && m.item != nullptr) return &(trs->*m.item);
  return nullptr;
}
// The object list of a module bit, or null for a bit that is none of the seven.
inline KEVR_OBJ_ELEM** list_of(KEVR_TRS* trs, int bit) {
  const Module* m = module_of_bit(bit);
  if (m == nullptr) return nullptr;
  return m->item == nullptr ? &trs->descrip.list : &(trs->*m->item).list;
}

// ---- Series kinds ---------------------------------------------------------------------------
enum KindId { K_DOUBLE, K_INT, K_TEXT, K_DC };
struct KindInfo {
  int elemtype;          // 4, 2, 555, 6
  const char* tsname;    // "double_ts" ...: the tables as reports name them
  const char* dataname;  // "double" ...
};
inline constexpr KindInfo kKinds[4] = {
    {KEVR_TRS_ELEM_DOUBLE, "double_ts", "double"},
    {KEVR_TRS_ELEM_INT, "int_ts", "int"},
    {KEVR_TRS_ELEM_TEXT, "textitem_ts", "textitem"},
    {KEVR_TRS_ELEM_DC, "dc_ts", "dc"},
};
// The order of the series in an item module's object list.
inline constexpr KindId kListOrder[4] = {K_DOUBLE, K_INT, K_DC, K_TEXT};

inline auto& dc_table(KEVR_TRS_ITEM_MOD* m) { return m->dc; }
inline auto& dc_table(KEVR_TRS_GLOBAL* g) { return g->dcitem; }

// Calls f(info, count, series table, storage table) with the fields of kind k
// of an item module or of the global record; returns what f returns. The
// storage table comes with its own element type (double**, int32_t** ...).
template <class P, class F>
int with_kind(P* p, KindId k, F&& f) {
  switch (k) {
    case K_DOUBLE: return f(kKinds[K_DOUBLE], p->ndouble, p->double_ts, p->doubleitem);
    case K_INT: return f(kKinds[K_INT], p->nint, p->int_ts, p->intitem);
    case K_TEXT: return f(kKinds[K_TEXT], p->ntext, p->textitem_ts, p->textitem);
    case K_DC: return f(kKinds[K_DC], p->ndc, p->dc_ts, dc_table(p));
  }
  return -1;
}

// A table of n zeroed pointers for an existing field of type T**; null for n < 1.
template <class T>
bool alloc_table(T**& table, int n) {
  table = n > 0 ? static_cast<T**>(std::calloc(size_t(n), sizeof(T*))) : nullptr;
  return n < 1 || table != nullptr;
}
// The element storage of a series as the storage table of its kind holds it.
template <class T>
T* storage_of(KEVR_TIMESERIES* ts) {
  return static_cast<T*>(ts->arr);
}

// ---- Roots and sets ---------------------------------------------------------------------------
// The module of a member's module number; null when the number lies outside
// the root's module table (member numbers come from the configuration file).
inline KEVR_MODULE* module_at(int kevrnum, int modnum) {
  const KEVR_TABLE_DESC& md = config[kevrnum]->moddesc;
  if (md.tab == nullptr || modnum < 0 || modnum >= md.tabcount) return nullptr;
  return static_cast<KEVR_MODULE**>(md.tab)[modnum];
}
inline KEVR_SETMOD** members_of(const KEVR_SET* s) { return static_cast<KEVR_SETMOD**>(s->moddesc.tab); }
inline bool module_is_open(const KEVR_MODULE* m) {
  return m != nullptr && m->status != KEVR_SET_CLOSED && m->status != KEVR_STATUS_DELETED;
}
inline bool is_positional(int keyflag) { return keyflag <= KEVR_KEY_FIRST && keyflag >= KEVR_KEY_NEXT; }

// Root-number check of the set routines (fixed range 0..49): a number outside
// the range or the root table is reported at loc95 (message 95), a free slot
// at loc165 (message 165). 0 when the root is open.
int root_open_check(int kevrnum, int loc95, int loc165, const char* fname);

// ---- Global record ----------------------------------------------------------------------------
// Releases the series of a global record and their tables (the calendars the
// series point at belong to their root); counts 0, the loaded flag kept.
// 0, or -1 when a series could not be released.
int empty_global(KEVR_TRS_GLOBAL* global);
// empty_global, then the record itself; *global is emptied.
int free_global(KEVR_TRS_GLOBAL** global);

}  // namespace kevr_trs
