// Binding the modules of an open stock set to a caller's structure, freeing
// them again, and copying the data of one structure into another.
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "../roots/kevr_rootio.h"
#include "../roots/kevr_setkind.h"
#include "kevr_stk.h"
#include "kevr_stk_lower.h"

// Tests the number quietly first and calls kevr_root_get only for its error report, so the result
// is -1 whatever that call returns. A number in range whose root is not open still passes;
// kevr_stk_root_open tests that.
int kevr_stk_root_range(int kevrnum, int errnum, const char* fname) {
  if (kevr_root_in_table(kevrnum, 50)) return 0;
  // Out of the fixed range or of the root table: the single check reports it.
  kevr_root_get(kevrnum, errnum, 95, fname, 50);
  return -1;
}

// Asks in quiet mode so that kevr_stk_alloc and kevr_stk_free can report a root that is not open
// as message 165 with their own locations.
bool kevr_stk_root_open(int kevrnum) { return kevr_root_get(kevrnum, 0, KEVR_ROOT_QUIET, nullptr) != nullptr; }

// Never returns null, so the result can go straight into a message argument.
const char* kevr_stk_modname(int bit) {
  const KEVR_SET_KIND_MODULE* m = kevr_set_kind_module(&kevr_stk_kind, bit);
  return m != nullptr ? m->name : "?";
}

namespace {

// One single-series module: names, element type, report locations and fields.
struct SeriesModule {
  int bit;
  const char* listname;
  const char* tsname;
  int elemtype;
  // Report locations for, in this order, a failed list allocation, a list element that is missing
  // or of the wrong kind, and missing or wrongly typed storage.
  int loc_list, loc_kind, loc_store;
  // Member pointers let one piece of code in bind_module serve all single-series modules.
  KEVR_OBJ_ELEM* KEVR_STK_STRUCT::*list;
  KEVR_TIMESERIES* KEVR_STK_STRUCT::*ts;
};

// Header, events, ports and groups have no row here because bind_module handles their shapes
// separately. The element type must agree with the cast for the same bit in set_series_storage:
// volumes and trades are int, the others float.
const SeriesModule kSeries[] = {
    {STK_LOWS, "bidlos", "bidlo", KEVR_ELEM_FLOAT, 1222, 1223, 1224, &KEVR_STK_STRUCT::bidlos, &KEVR_STK_STRUCT::bidlo_ts},
    {STK_HIGHS, "askhis", "askhi", KEVR_ELEM_FLOAT, 1225, 1226, 1227, &KEVR_STK_STRUCT::askhis, &KEVR_STK_STRUCT::askhi_ts},
    {STK_PRICES, "prices", "price", KEVR_ELEM_FLOAT, 1228, 1229, 1230, &KEVR_STK_STRUCT::prices, &KEVR_STK_STRUCT::prc_ts},
    {STK_RETURNS, "returns", "ret", KEVR_ELEM_FLOAT, 1231, 1232, 1233, &KEVR_STK_STRUCT::returns, &KEVR_STK_STRUCT::ret_ts},
    {STK_VOLUMES, "volumes", "vol", KEVR_ELEM_INT, 1234, 1235, 1236, &KEVR_STK_STRUCT::volumes, &KEVR_STK_STRUCT::vol_ts},
    {STK_BIDS, "bids", "bid", KEVR_ELEM_FLOAT, 1240, 1241, 1242, &KEVR_STK_STRUCT::bids, &KEVR_STK_STRUCT::bid_ts},
    {STK_ASKS, "asks", "ask", KEVR_ELEM_FLOAT, 1243, 1244, 1245, &KEVR_STK_STRUCT::asks, &KEVR_STK_STRUCT::ask_ts},
    {STK_RETXS, "retxs", "retx", KEVR_ELEM_FLOAT, 1246, 1247, 1248, &KEVR_STK_STRUCT::retxs, &KEVR_STK_STRUCT::retx_ts},
    {STK_SPREADS, "spreads", "spread", KEVR_ELEM_FLOAT, 1249, 1250, 1251, &KEVR_STK_STRUCT::spreads, &KEVR_STK_STRUCT::spread_ts},
    {STK_TRADES, "numtrds", "numtrd", KEVR_ELEM_INT, 1252, 1253, 1254, &KEVR_STK_STRUCT::numtrds, &KEVR_STK_STRUCT::numtrd_ts},
    {STK_ALTPRCS, "altprcs", "open", KEVR_ELEM_FLOAT, 1255, 1256, 1257, &KEVR_STK_STRUCT::altprcs, &KEVR_STK_STRUCT::altprc_ts},
};

// Returns null for a bit without a row. bind_module and list_loc use the result unchecked, so they
// must rule out header, events, ports and groups before they ask.
const SeriesModule* series_module(int bit) {
  for (const SeriesModule& m : kSeries)
    if (m.bit == bit) return &m;
  return nullptr;
}

// Sets the storage field (and second names) of a bound single series.
void set_series_storage(KEVR_STK_STRUCT* stk, int bit, KEVR_TIMESERIES* ts) {
  // The casts below rely on bind_module having compared arrtype with the row's element type first.
  void* a = ts->arr;
  switch (bit) {
    case STK_LOWS: stk->bidlo = static_cast<float*>(a); break;
    case STK_HIGHS: stk->askhi = static_cast<float*>(a); break;
    case STK_PRICES: stk->prc = static_cast<float*>(a); break;
    case STK_RETURNS: stk->ret = static_cast<float*>(a); break;
    case STK_VOLUMES: stk->vol = static_cast<int*>(a); break;
    case STK_BIDS: stk->bid = static_cast<float*>(a); break;
    case STK_ASKS: stk->ask = static_cast<float*>(a); break;
    case STK_RETXS: stk->retx = static_cast<float*>(a); break;
    case STK_SPREADS:
      // Spreads, trades and altprcs each carry a second set of names. List, series and storage
      // pointers are set together so that both names reach the same data.
      stk->exchprcs = stk->spreads; stk->exchprc_ts = ts;
      stk->spread = stk->exchprc = static_cast<float*>(a);
      break;
    case STK_TRADES:
      stk->altprcdts = stk->numtrds; stk->altprcdt_ts = ts;
      stk->numtrd = stk->altprcdt = static_cast<int*>(a);
      break;
    case STK_ALTPRCS:
      stk->openprcs = stk->altprcs; stk->openprc_ts = ts;
      stk->altprc = stk->openprc = static_cast<float*>(a);
      break;
    default: break;
  }
}

const char* list_name(int bit) {
  switch (bit) {
    case STK_HEAD: return "headers";
    case STK_EVENTS: return "events";
    case STK_PORTS: return "ports";
    case STK_GROUPS: return "groups";
    default: {
      const SeriesModule* m = series_module(bit);
      return m != nullptr ? m->listname : "?";
    }
  }
}

// Binds one member's freshly built list. 0 or -1 after the report.
int bind_module(KEVR_STK_STRUCT* stk, int bit, const char* fn) {
  if (bit == STK_HEAD) {
    KEVR_OBJ_ELEM* e = stk->headers;
    if (e == nullptr || e->kind != KEVR_OBJ_ROW) {
      kevr_errprintf(1207, 1102, 101, 0, "header", "header", fn);
      return -1;
    }
    auto* row = static_cast<KEVR_ROW*>(e->obj);
    assert(row == nullptr || row->objtype == KEVR_OBJ_ROW);  // a list element is of its object's kind
    stk->header_row = row;
    // The record type is checked before the cast, so header is only set when the row really holds
    // header records.
    if (row == nullptr || row->arr == nullptr || row->arrtype != KEVR_STK_HEADER_NUM) {
      kevr_errprintf(1208, 1103, 101, 0, "header", fn);
      return -1;
    }
    stk->header = static_cast<KEVR_STK_HEADER*>(row->arr);
    return 0;
  }
  if (bit == STK_EVENTS) {
    struct Ev { const char* name; int type; int loc_kind, loc_store; KEVR_ARRAY* KEVR_STK_STRUCT::*arr; };
    // The order of the rows is the order in which the elements must stand in the events list,
    // since row i is matched with element i. The types 51 to 55 are the record type numbers from
    // KEVR_STK_NAME_NUM to KEVR_STK_NASDIN_NUM.
    static const Ev evs[] = {{"names", 51, 1210, 1211, &KEVR_STK_STRUCT::names_arr},
                             {"dists", 52, 1212, 1213, &KEVR_STK_STRUCT::dists_arr},
                             {"shares", 53, 1214, 1215, &KEVR_STK_STRUCT::shares_arr},
                             {"delist", 54, 1216, 1217, &KEVR_STK_STRUCT::delist_arr},
                             {"nasdin", 55, 1218, 1219, &KEVR_STK_STRUCT::nasdin_arr}};
    KEVR_OBJ_ELEM* e = stk->events;
    // A list that is too short leaves e null and is reported under the first missing name: with
    // three elements, i = 3 fails as "delist" at location 1216. Elements after the fifth are not
    // looked at.
    for (int i = 0; i < 5; ++i, e = e != nullptr ? e->next : nullptr) {
      const Ev& ev = evs[i];
      if (e == nullptr || e->kind != KEVR_OBJ_ARR) {
        kevr_errprintf(ev.loc_kind, 1102, 101, 0, "events", ev.name, fn);
        return -1;
      }
      auto* arr = static_cast<KEVR_ARRAY*>(e->obj);
      assert(arr == nullptr || arr->objtype == KEVR_OBJ_ARR);
      stk->*ev.arr = arr;
      if (arr == nullptr || arr->arr == nullptr || arr->arrtype != ev.type) {
        kevr_errprintf(ev.loc_store, 1103, 101, 0, ev.name, fn);
        return -1;
      }
      switch (i) {
        case 0: stk->names = static_cast<KEVR_STK_NAME*>(arr->arr); break;
        case 1: stk->dists = static_cast<KEVR_STK_DIST*>(arr->arr); break;
        case 2: stk->shares = static_cast<KEVR_STK_SHARE*>(arr->arr); break;
        case 3: stk->delist = static_cast<KEVR_STK_DELIST*>(arr->arr); break;
        default: stk->nasdin = static_cast<KEVR_STK_NASDIN*>(arr->arr); break;
      }
    }
    // The same -2 that kevr_stk_alloc puts into permno, so no key from an earlier binding
    // survives.
    stk->events_key = -2;
    return 0;
  }
  // Ports and groups hold a variable number of objects, so the list is counted first and two
  // parallel tables are built. Entry i of the first points to the object, entry i of the second to
  // that object's data.
  if (bit == STK_PORTS || bit == STK_GROUPS) {
    const bool ports = bit == STK_PORTS;
    KEVR_OBJ_ELEM* head = ports ? stk->ports : stk->groups;
    int n = 0;
    for (KEVR_OBJ_ELEM* e = head; e != nullptr; e = e->next) ++n;
    // An empty list still asks for one entry, because calloc with size zero may return null and
    // would then look like a lack of memory.
    void** objs = static_cast<void**>(std::calloc(n > 0 ? size_t(n) : 1, sizeof(void*)));
    if (objs == nullptr) {
      kevr_errprintf(852, 70, 102, 0, ports ? "portfolio arrays" : "group arrays", fn);
      return -1;
    }
    void** store = static_cast<void**>(std::calloc(n > 0 ? size_t(n) : 1, sizeof(void*)));
    if (store == nullptr) {
      // The structure does not hold this table yet, so it must be released here.
      std::free(objs);
      kevr_errprintf(853, 70, 102, 0, ports ? "portfolio arrays" : "group arrays", fn);
      return -1;
    }
    // Both tables go into the structure before any element is checked. If a later check fails,
    // kevr_stk_alloc finds them there and frees them.
    if (ports) {
      stk->num_ports = n;
      stk->port_ts = reinterpret_cast<KEVR_TIMESERIES**>(objs);
      stk->port = reinterpret_cast<KEVR_STK_PORT**>(store);
    } else {
      stk->num_groups = n;
      stk->group_arr = reinterpret_cast<KEVR_ARRAY**>(objs);
      stk->group = reinterpret_cast<KEVR_STK_GROUP**>(store);
    }
    int i = 0;
    for (KEVR_OBJ_ELEM* e = head; e != nullptr; e = e->next, ++i) {
      if (e->kind != (ports ? KEVR_OBJ_TS : KEVR_OBJ_ARR)) {
        kevr_errprintf(1238, 1104, 101, 0, ports ? "ports" : "groups", i, fn);
        return -1;
      }
      objs[i] = e->obj;
      // Stays null when the element has no object, so a missing object and an object without
      // storage end in the same report below.
      void* data = nullptr;
      int type = 0;
      if (ports && e->obj != nullptr) {
        data = static_cast<KEVR_TIMESERIES*>(e->obj)->arr;
        type = static_cast<KEVR_TIMESERIES*>(e->obj)->arrtype;
      } else if (e->obj != nullptr) {
        data = static_cast<KEVR_ARRAY*>(e->obj)->arr;
        type = static_cast<KEVR_ARRAY*>(e->obj)->arrtype;
      }
      if (data == nullptr || type != (ports ? KEVR_STK_PORT_NUM : KEVR_STK_GROUP_NUM)) {
        kevr_errprintf(1239, 1103, 101, 0, ports ? "port" : "group", fn);
        return -1;
      }
      store[i] = data;
    }
    return 0;
  }
  const SeriesModule* m = series_module(bit);
  KEVR_OBJ_ELEM* e = stk->*m->list;
  if (e == nullptr || e->kind != KEVR_OBJ_TS) {
    kevr_errprintf(m->loc_kind, 1102, 101, 0, m->listname, m->listname, fn);
    return -1;
  }
  auto* ts = static_cast<KEVR_TIMESERIES*>(e->obj);
  assert(ts == nullptr || ts->objtype == KEVR_OBJ_TS);
  stk->*m->ts = ts;
  // The second names are set before the storage check, so they match the first names even when
  // that check fails.
  if (bit == STK_SPREADS) { stk->exchprcs = stk->spreads; stk->exchprc_ts = ts; }
  if (bit == STK_TRADES) { stk->altprcdts = stk->numtrds; stk->altprcdt_ts = ts; }
  if (bit == STK_ALTPRCS) { stk->openprcs = stk->altprcs; stk->openprc_ts = ts; }
  if (ts == nullptr || ts->arr == nullptr || ts->arrtype != m->elemtype) {
    kevr_errprintf(m->loc_store, 1103, 101, 0, m->tsname, fn);
    return -1;
  }
  set_series_storage(stk, bit, ts);
  return 0;
}

// Picks the location for a failed kevr_allocmod. Ports and groups share 1237; a bit outside the
// named cases must have a row in kSeries.
int list_loc(int bit) {
  switch (bit) {
    case STK_HEAD: return 1206;
    case STK_EVENTS: return 1209;
    case STK_PORTS: case STK_GROUPS: return 1237;
    default: return series_module(bit)->loc_list;
  }
}

}  // namespace

// Walks the set's own modules and binds those that are wanted and not yet loaded, so a second call
// can add modules to a bound structure. Wanted bits the set does not have are passed over without
// a message. An error stops the walk, and modules bound before it keep their bits in loaded.
int kevr_stk_alloc(int kevrnum, int setid, KEVR_STK_STRUCT* stk, int wanted) {
  static const char* const fn = "kevr_stk_alloc";
  if (kevr_stk_root_range(kevrnum, 1200, fn) != 0) return -1;
  if (!kevr_stk_root_open(kevrnum)) {
    kevr_errprintf(1201, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1202, 1203, &pos, fn);
  if (s == nullptr) return -1;
  // A closed set is reported but returns 0 with nothing bound, so callers must look at loaded to
  // know what they got.
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1204, 510, 1, 0, kevrnum, setid, fn);
    return 0;
  }
  if (stk == nullptr) {
    kevr_errprintf(1200, 1110, 101, 0, fn);
    return -1;
  }
  // A setcode of 0 means the structure is not tied to a set type yet. Otherwise it must match, so
  // modules of different set types cannot mix in one structure.
  if (stk->setcode != 0 && stk->setcode != s->setcode) {
    kevr_errprintf(1205, 1100, 101, 0, setid, s->settype, stk->setcode, fn);
    return -1;
  }
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr) continue;
    const int bit = sm->modbit;
    // With wanted 0x12 and loaded 0x2, events (0x2) is skipped as already bound, prices (0x10) is
    // bound, and lows (0x4) is skipped as not wanted.
    if ((wanted & bit) != bit || (stk->loaded & bit) != 0) continue;
    KEVR_OBJ_ELEM** list = kevr_stk_list_of(stk, bit);
    if (list == nullptr) {
      kevr_errprintf(1258, 1105, 101, 0, setid, kevrnum, wanted, fn);
      return -1;
    }
    if (kevr_allocmod(kevrnum, sm->modnum, list) != 0) {
      kevr_errprintf(list_loc(bit), 1101, 103, 0, list_name(bit), fn);
      return -1;
    }
    if (bind_module(stk, bit, fn) != 0) {
      // The module never reaches `loaded`, so no free routine would release
      // its list: release it here and leave the module unbound.
      kevr_freemod(kevrnum, sm->modnum, *list);
      // Only ports and groups own extra tables; for other modules free receives null, which does
      // nothing. The tables must be freed while the structure still points to them, so this comes
      // before the unbinding.
      std::free(bit == STK_PORTS ? static_cast<void*>(stk->port_ts) : bit == STK_GROUPS ? static_cast<void*>(stk->group_arr) : nullptr);
      std::free(bit == STK_PORTS ? static_cast<void*>(stk->port) : bit == STK_GROUPS ? static_cast<void*>(stk->group) : nullptr);
      kevr_stk_unbind_module(stk, bit, stk->events_key);
      return -1;
    }
    // Set only after binding succeeded, because kevr_stk_free and kevr_stk_copy take a set bit to
    // mean that the module's fields are usable.
    stk->loaded |= bit;
  }
  stk->permno = -2;
  // The structure takes on the set's code only once at least one module is bound.
  if (stk->loaded > 0) stk->setcode = s->setcode;
  return 0;
}

// Frees the modules that are both loaded and members of this set; bits of other modules are left
// alone. A null structure returns 0, but only after root and set have been checked.
int kevr_stk_free(int kevrnum, int setid, KEVR_STK_STRUCT* stk) {
  static const char* const fn = "kevr_stk_free";
  if (kevr_stk_root_range(kevrnum, 1259, fn) != 0) return -1;
  if (!kevr_stk_root_open(kevrnum)) {
    kevr_errprintf(1260, 165, 101, 0, kevrnum, fn);
    return -1;
  }
  int pos = -1;
  KEVR_SET* s = kevr_set_find(kevrnum, setid, 1261, 1262, &pos, fn);
  if (s == nullptr) return -1;
  if (stk == nullptr) return 0;
  // Here too a closed set gives a message and 0, and nothing is freed.
  if (s->status == KEVR_SET_CLOSED) {
    kevr_errprintf(1263, 510, 1, 0, pos, kevrnum, fn);
    return 0;
  }
  if (stk->setcode != 0 && stk->setcode != s->setcode) {
    kevr_errprintf(1264, 1100, 101, 0, setid, s->settype, stk->setcode, fn);
    return -1;
  }
  struct Loc { int bit; int loc; };
  static const Loc locs[] = {{STK_HEAD, 1265},    {STK_EVENTS, 1266}, {STK_LOWS, 1267},    {STK_HIGHS, 1268},
                             {STK_PRICES, 1269},  {STK_RETURNS, 1270}, {STK_VOLUMES, 1271}, {STK_PORTS, 1272},
                             {STK_GROUPS, 1272},  {STK_BIDS, 1273},   {STK_ASKS, 1274},    {STK_RETXS, 1275},
                             {STK_SPREADS, 1276}, {STK_TRADES, 1277}, {STK_ALTPRCS, 1278}};
  auto** mems = static_cast<KEVR_SETMOD**>(s->moddesc.tab);
  for (int m = 0; m < s->moddesc.tabcount && mems != nullptr; ++m) {
    const KEVR_SETMOD* sm = mems[m];
    if (sm == nullptr) continue;
    const int bit = sm->modbit;
    // A zero bit needs its own test: (loaded & 0) equals 0, so the second comparison alone would
    // treat such a module as loaded.
    if (bit == 0 || (stk->loaded & bit) != bit) continue;
    KEVR_OBJ_ELEM** list = kevr_stk_list_of(stk, bit);
    if (list == nullptr) {
      kevr_errprintf(1279, 1105, 101, 0, setid, kevrnum, bit, fn);
      return -1;
    }
    int loc = 0;
    for (const Loc& l : locs)
      if (l.bit == bit) loc = l.loc;
    if (*list != nullptr && kevr_freemod(kevrnum, sm->modnum, *list) != 0) {
      kevr_errprintf(loc, 1106, 103, 0, list_name(bit), fn);
      return -1;
    }
    *list = nullptr;
    // The tables only point at objects that belonged to the list, so they are released as plain
    // memory. Each pointer is cleared right after its own free, so an error at the second table
    // leaves none to freed memory.
    if (bit == STK_PORTS) {
      if (stk->port_ts != nullptr && kevr_free(stk->port_ts) != 0) {
        kevr_errprintf(8156, 80, 102, 0, "port_ts space", fn);
        return -1;
      }
      stk->port_ts = nullptr;
      if (stk->port != nullptr && kevr_free(stk->port) != 0) {
        kevr_errprintf(8157, 80, 102, 0, "port space", fn);
        return -1;
      }
      stk->port = nullptr;
    } else if (bit == STK_GROUPS) {
      if (stk->group_arr != nullptr && kevr_free(stk->group_arr) != 0) {
        kevr_errprintf(8158, 80, 102, 0, "group_arr space", fn);
        return -1;
      }
      stk->group_arr = nullptr;
      if (stk->group != nullptr && kevr_free(stk->group) != 0) {
        kevr_errprintf(8159, 80, 102, 0, "group space", fn);
        return -1;
      }
      stk->group = nullptr;
    }
    kevr_stk_unbind_module(stk, bit, -2);
  }
  stk->permno = -2;
  // Modules that this set does not have may still be loaded. The structure then keeps its setcode,
  // and only an empty one can be bound to another set type.
  if (stk->loaded == 0) stk->setcode = 0;
  return 0;
}

// Copies module by module between two structures that are both already bound; it binds nothing
// itself. The first error ends the call, and modules copied before it stay copied.
int kevr_stk_copy(KEVR_STK_STRUCT* dst, KEVR_STK_STRUCT* src, int wanted) {
  if (dst == nullptr || src == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "dst|src", "kevr_stk_copy");
    return -1;
  }
  struct Step { int bit; int loc_bit, loc_copy; const char* what; };
  // One row for each of the 15 bits in STK_ALL_MODULES; bits of wanted outside the table have no
  // effect.
  static const Step steps[] = {
      {STK_HEAD, 5086, 5087, "kevr_stk_copy(stk_HEAD)"},       {STK_EVENTS, 5088, 5089, "kevr_stk_copy(STK_EVENTS)"},
      {STK_LOWS, 5090, 5091, "kevr_stk_copy(STK_LOWS)"},       {STK_HIGHS, 5092, 5093, "kevr_stk_copy(STK_HIGHS)"},
      {STK_PRICES, 5094, 5095, "kevr_stk_copy(STK_PRICES)"},   {STK_RETURNS, 5096, 5097, "kevr_stk_copy(STK_RETURNS)"},
      {STK_VOLUMES, 5098, 5099, "kevr_stk_copy(STK_VOLUMES)"}, {STK_PORTS, 5100, 5101, "kevr_stk_copy(STK_PORTS)"},
      {STK_BIDS, 5102, 5103, "kevr_stk_copy(STK_BIDS)"},       {STK_ASKS, 5104, 5105, "kevr_stk_copy(STK_ASKS)"},
      {STK_RETXS, 5106, 5107, "kevr_stk_copy(STK_RETXS)"},     {STK_SPREADS, 5108, 5109, "kevr_stk_copy(STK_SPREADS)"},
      {STK_TRADES, 5110, 5111, "kevr_stk_copy(STK_TRADES)"},   {STK_ALTPRCS, 5112, 5113, "kevr_stk_copy(STK_ALTPRCS)"},
      {STK_GROUPS, 5114, 5115, "kevr_stk_copy(STK_GROUPS)"}};
  dst->permno = src->permno;
  for (const Step& s : steps) {
    if (!(wanted & s.bit)) continue;
    // Unlike kevr_stk_alloc, which skips what a set lacks, a wanted module missing on either side
    // is an error here. With wanted 0x12 and prices (0x10) loaded only in src, events is copied
    // first and then prices fails.
    if (!(src->loaded & s.bit) || !(dst->loaded & s.bit)) {
      kevr_errprintf(s.loc_bit, 2157, 101, 0, wanted, kevr_stk_modname(s.bit), src->loaded, dst->loaded);
      return -1;
    }
    if (kevr_objcopy(*kevr_stk_list_of(dst, s.bit), *kevr_stk_list_of(src, s.bit)) != 0) {
      kevr_errprintf(s.loc_copy, 50, 103, 0, s.what);
      return -1;
    }
    // These two fields describe the events data, so they change only when the events themselves
    // were copied.
    if (s.bit == STK_EVENTS) {
      dst->events_key = src->events_key;
      dst->events_aux = src->events_aux;
    }
  }
  return 0;
}
