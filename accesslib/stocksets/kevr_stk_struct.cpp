// The stock set structure without a root: emptying, resetting, clearing and
// freeing its objects, the data test of an object list, and the binding of
// reference data items to the structure's objects.
#include <cstring>

#include "kevr_stk.h"
#include "kevr_stk_lower.h"

// Accepts null and reports success for it, so a caller without a structure can share the same
// path. Nothing is released here: the assignment overwrites whatever list and table pointers the
// structure held, so objects it owns have to go through kevr_stk_free_stk first.
int kevr_stk_init_struct(KEVR_STK_STRUCT* stk) {
  if (stk == nullptr) return 0;
  // Every pointer null and every int 0 (so permno is 0, not -2).
  *stk = KEVR_STK_STRUCT{};
  return 0;
}

// A null stk is allowed and then only kevr_init runs; kevr_stk_newset uses it that way. The ||
// keeps the order: when kevr_init fails, the structure is left as it was.
int kevr_stk_init(KEVR_STK_STRUCT* stk) {
  static const char* const fn = "kevr_stk_init";
  if (kevr_init() != 0 || kevr_stk_init_struct(stk) != 0) {
    kevr_errprintf(776, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

namespace {

// Only the range is reset and the values stay in memory. A beg of 0 is what kevr_stk_datasearch
// reads as a series without data.
void empty_ts(KEVR_TIMESERIES* ts) {
  if (ts != nullptr) ts->beg = ts->end = 0;
}
void empty_arr(KEVR_ARRAY* arr) {
  if (arr != nullptr) arr->num = 0;
}

}  // namespace

// Empties the loaded objects in place so that the structure can be filled again: no memory is
// released, no pointer is dropped and the bits in loaded stay set. A module whose bit is clear is
// skipped, even if its pointers are not null. Unlike kevr_stk_init_struct, a null structure is an
// error here.
int kevr_stk_null(KEVR_STK_STRUCT* stk) {
  if (stk == nullptr) {
    kevr_errprintf(856, 1110, 101, 0, "kevr_stk_null");
    return -1;
  }
  stk->lastread = 0;
  const int ld = stk->loaded;
  if ((ld & STK_HEAD) && stk->header != nullptr) {
    KEVR_STK_HEADER* h = stk->header;
    h->permno = h->hdr_num1 = h->hdr_num2 = h->hdr_num3 = 0;
    h->hdr_exchcd = h->hdr_shrcd = h->hdr_num4 = h->hdr_siccd = 0;
    h->begdt = h->enddt = h->hdr_dlstcd = 0;
    // A zero in the first byte makes each text an empty string; the bytes behind it keep their old
    // content, so these fields must be read as strings and not compared over their full size.
    h->hdr_cusip[0] = h->hdr_text1[0] = h->hdr_text2[0] = h->hdr_comnam[0] = 0;
    h->hdr_text3[0] = h->hdr_text4[0] = h->hdr_text5[0] = 0;
    // This field is blank-filled over its whole size, which leaves no terminating zero in it.
    std::memset(h->hdr_codes, ' ', sizeof h->hdr_codes);
    h->hdr_real1 = 0.0f;
    h->hdr_num5 = 0;
  }
  // The five event tables belong to one module and share one bit, so they are emptied together; a
  // table that is null is passed over by empty_arr.
  if (ld & STK_EVENTS) {
    empty_arr(stk->names_arr);
    empty_arr(stk->dists_arr);
    empty_arr(stk->shares_arr);
    empty_arr(stk->delist_arr);
    empty_arr(stk->nasdin_arr);
  }
  if (ld & STK_LOWS) empty_ts(stk->bidlo_ts);
  if (ld & STK_HIGHS) empty_ts(stk->askhi_ts);
  if (ld & STK_PRICES) empty_ts(stk->prc_ts);
  if (ld & STK_RETURNS) empty_ts(stk->ret_ts);
  if (ld & STK_VOLUMES) empty_ts(stk->vol_ts);
  // port_ts is a table of num_ports series pointers. The table itself is tested here, its single
  // entries in empty_ts.
  if ((ld & STK_PORTS) && stk->port_ts != nullptr)
    for (int i = 0; i < stk->num_ports; ++i) empty_ts(stk->port_ts[i]);
  if ((ld & STK_GROUPS) && stk->group_arr != nullptr)
    for (int i = 0; i < stk->num_groups; ++i) empty_arr(stk->group_arr[i]);
  if (ld & STK_BIDS) empty_ts(stk->bid_ts);
  if (ld & STK_ASKS) empty_ts(stk->ask_ts);
  if (ld & STK_RETXS) empty_ts(stk->retx_ts);
  if (ld & STK_SPREADS) empty_ts(stk->spread_ts);
  if (ld & STK_TRADES) empty_ts(stk->numtrd_ts);
  if (ld & STK_ALTPRCS) empty_ts(stk->altprc_ts);
  return 0;
}

namespace {

// Clears one series and turns the adjusted subtype `from` back into `to`
// (from 0: subtype kept).
int clear_ts(KEVR_TIMESERIES* ts, int flag, int from, int to) {
  // A missing series counts as cleared, so a loaded module with a null object does not stop
  // kevr_stk_clear.
  if (ts == nullptr) return 0;
  if (kevr_util_clear_ts(ts, flag) != 0) return -1;
  // The subtype changes only after a successful clear and only if it equals `from`. With 17 and 1,
  // as for prices, a series of subtype 17 goes back to 1, while one of any other subtype keeps it.
  if (from != 0 && ts->subtype == from) ts->subtype = to;
  return 0;
}
// The table counterpart of clear_ts, except that the subtype always goes back to 0: a dists table
// of subtype 23 becomes 0. With `from` 0 the subtype is left alone.
int clear_arr(KEVR_ARRAY* arr, int flag, int from) {
  if (arr == nullptr) return 0;
  if (kevr_util_clear_arr(arr, flag) != 0) return -1;
  if (from != 0 && arr->subtype == from) arr->subtype = 0;
  return 0;
}

}  // namespace

// Passes clearflag to the clear routine of each object of the loaded modules and stops at the
// first failure. Modules handled before that stay cleared and the later ones are untouched; the
// location number in the report tells which object failed. The loaded bits and the bindings do not
// change, so the structure remains usable with the same modules.
int kevr_stk_clear(KEVR_STK_STRUCT* stk, int clearflag) {
  static const char* const fn = "kevr_stk_clear";
  if (stk == nullptr) {
    kevr_errprintf(4309, 1110, 101, 0, "kevr_stk_null");
    return -1;
  }
  const int ld = stk->loaded;
  // The header is cleared through its row object, whereas kevr_stk_null resets the fields of the
  // header record directly.
  if ((ld & STK_HEAD) && stk->header_row != nullptr && kevr_util_clear_row(stk->header_row, clearflag) != 0) {
    kevr_errprintf(4310, 50, 103, 0, fn);
    return -1;
  }
  if (ld & STK_EVENTS) {
    if (clear_arr(stk->names_arr, clearflag, 0) != 0) { kevr_errprintf(4311, 50, 103, 0, fn); return -1; }
    if (clear_arr(stk->dists_arr, clearflag, 23) != 0) { kevr_errprintf(4312, 50, 103, 0, fn); return -1; }
    if (clear_arr(stk->shares_arr, clearflag, 15) != 0) { kevr_errprintf(4313, 50, 103, 0, fn); return -1; }
    if (clear_arr(stk->delist_arr, clearflag, 24) != 0) { kevr_errprintf(4314, 50, 103, 0, fn); return -1; }
    if (clear_arr(stk->nasdin_arr, clearflag, 0) != 0) { kevr_errprintf(4315, 50, 103, 0, fn); return -1; }
  }
  if ((ld & STK_LOWS) && clear_ts(stk->bidlo_ts, clearflag, 17, 1) != 0) { kevr_errprintf(4316, 50, 103, 0, fn); return -1; }
  if ((ld & STK_HIGHS) && clear_ts(stk->askhi_ts, clearflag, 17, 1) != 0) { kevr_errprintf(4317, 50, 103, 0, fn); return -1; }
  if ((ld & STK_PRICES) && clear_ts(stk->prc_ts, clearflag, 17, 1) != 0) { kevr_errprintf(4318, 50, 103, 0, fn); return -1; }
  if ((ld & STK_RETURNS) && clear_ts(stk->ret_ts, clearflag, 0, 0) != 0) { kevr_errprintf(4319, 50, 103, 0, fn); return -1; }
  // Volumes have their own pair: subtype 16 goes back to 6, not 17 to 1 as for the price series.
  if ((ld & STK_VOLUMES) && clear_ts(stk->vol_ts, clearflag, 16, 6) != 0) { kevr_errprintf(4320, 50, 103, 0, fn); return -1; }
  if ((ld & STK_PORTS) && stk->port_ts != nullptr)
    for (int i = 0; i < stk->num_ports; ++i)
      if (clear_ts(stk->port_ts[i], clearflag, 0, 0) != 0) { kevr_errprintf(4321, 50, 103, 0, fn); return -1; }
  if ((ld & STK_GROUPS) && stk->group_arr != nullptr)
    for (int i = 0; i < stk->num_groups; ++i)
      if (clear_arr(stk->group_arr[i], clearflag, 0) != 0) { kevr_errprintf(4322, 50, 103, 0, fn); return -1; }
  if ((ld & STK_BIDS) && clear_ts(stk->bid_ts, clearflag, 17, 1) != 0) { kevr_errprintf(4323, 50, 103, 0, fn); return -1; }
  if ((ld & STK_ASKS) && clear_ts(stk->ask_ts, clearflag, 17, 1) != 0) { kevr_errprintf(4324, 50, 103, 0, fn); return -1; }
  if ((ld & STK_RETXS) && clear_ts(stk->retx_ts, clearflag, 0, 0) != 0) { kevr_errprintf(4325, 50, 103, 0, fn); return -1; }
  if ((ld & STK_SPREADS) && clear_ts(stk->spread_ts, clearflag, 17, 1) != 0) { kevr_errprintf(4326, 50, 103, 0, fn); return -1; }
  if ((ld & STK_TRADES) && clear_ts(stk->numtrd_ts, clearflag, 0, 0) != 0) { kevr_errprintf(4327, 50, 103, 0, fn); return -1; }
  if ((ld & STK_ALTPRCS) && clear_ts(stk->altprc_ts, clearflag, 17, 1) != 0) { kevr_errprintf(4328, 50, 103, 0, fn); return -1; }
  return 0;
}

// Clears every field that binding a module sets, and the module's bit.
// `events_key` is the value the events key takes (-2 after kevr_stk_free, 0
// after kevr_stk_free_stk).
void kevr_stk_unbind_module(KEVR_STK_STRUCT* stk, int bit, int events_key) {
  // Takes exactly one module bit. A combination of bits matches no case and changes nothing. No
  // memory is released, so the caller must have freed the objects already or must know that
  // something else still holds them.
  switch (bit) {
    case STK_HEAD: stk->headers = nullptr; stk->header_row = nullptr; stk->header = nullptr; break;
    case STK_EVENTS:
      stk->events = nullptr;
      stk->names_arr = stk->dists_arr = stk->shares_arr = stk->delist_arr = stk->nasdin_arr = nullptr;
      stk->names = nullptr; stk->dists = nullptr; stk->shares = nullptr; stk->delist = nullptr; stk->nasdin = nullptr;
      stk->events_key = events_key;
      break;
    case STK_LOWS: stk->bidlos = nullptr; stk->bidlo_ts = nullptr; stk->bidlo = nullptr; break;
    case STK_HIGHS: stk->askhis = nullptr; stk->askhi_ts = nullptr; stk->askhi = nullptr; break;
    case STK_PRICES: stk->prices = nullptr; stk->prc_ts = nullptr; stk->prc = nullptr; break;
    case STK_RETURNS: stk->returns = nullptr; stk->ret_ts = nullptr; stk->ret = nullptr; break;
    case STK_VOLUMES: stk->volumes = nullptr; stk->vol_ts = nullptr; stk->vol = nullptr; break;
    // The count goes to 0 with the tables, so the port range test in kevr_stk_pointer_construction
    // rejects every number from then on.
    case STK_PORTS: stk->ports = nullptr; stk->port_ts = nullptr; stk->port = nullptr; stk->num_ports = 0; break;
    case STK_GROUPS: stk->groups = nullptr; stk->group_arr = nullptr; stk->group = nullptr; stk->num_groups = 0; break;
    case STK_BIDS: stk->bids = nullptr; stk->bid_ts = nullptr; stk->bid = nullptr; break;
    case STK_ASKS: stk->asks = nullptr; stk->ask_ts = nullptr; stk->ask = nullptr; break;
    case STK_RETXS: stk->retxs = nullptr; stk->retx_ts = nullptr; stk->retx = nullptr; break;
    // This module and the next two are bound under two sets of names each. Both sets have to be
    // dropped together, or the second one would keep pointing at objects that are gone.
    case STK_SPREADS:
      stk->spreads = stk->exchprcs = nullptr; stk->spread_ts = stk->exchprc_ts = nullptr;
      stk->spread = stk->exchprc = nullptr;
      break;
    case STK_TRADES:
      stk->numtrds = stk->altprcdts = nullptr; stk->numtrd_ts = stk->altprcdt_ts = nullptr;
      stk->numtrd = stk->altprcdt = nullptr;
      break;
    case STK_ALTPRCS:
      stk->altprcs = stk->openprcs = nullptr; stk->altprc_ts = stk->openprc_ts = nullptr;
      stk->altprc = stk->openprc = nullptr;
      break;
    // Leaves before the bit is cleared, so an unknown value does not alter loaded.
    default: return;
  }
  stk->loaded &= ~bit;
}

// The object list of a module bit; null for a bit outside the fifteen.
KEVR_OBJ_ELEM** kevr_stk_list_of(KEVR_STK_STRUCT* stk, int bit) {
  // Returns the address of the list head, not the list, so that the caller can set it to null
  // after freeing. The structure itself must not be null.
  switch (bit) {
    case STK_HEAD: return &stk->headers;
    case STK_EVENTS: return &stk->events;
    case STK_LOWS: return &stk->bidlos;
    case STK_HIGHS: return &stk->askhis;
    case STK_PRICES: return &stk->prices;
    case STK_RETURNS: return &stk->returns;
    case STK_VOLUMES: return &stk->volumes;
    case STK_PORTS: return &stk->ports;
    case STK_BIDS: return &stk->bids;
    case STK_ASKS: return &stk->asks;
    case STK_RETXS: return &stk->retxs;
    case STK_SPREADS: return &stk->spreads;
    case STK_TRADES: return &stk->numtrds;
    case STK_ALTPRCS: return &stk->altprcs;
    case STK_GROUPS: return &stk->groups;
    default: return nullptr;
  }
}

// Frees the loaded modules one by one and unbinds each as soon as its memory is gone. On a failure
// the modules already done have lost their bits, while the failing one keeps its bit, so a
// repeated call resumes there. A null structure is a success.
int kevr_stk_free_stk(KEVR_STK_STRUCT* stk, int /*ignored*/) {
  static const char* const fn = "kevr_stk_free_stk";
  if (stk == nullptr) return 0;
  struct Step { int bit; int loc; };
  // Pairs each module bit with the location number for its report. A module missing from this
  // table would never be freed here.
  static const Step steps[] = {
      {STK_HEAD, 4348},    {STK_EVENTS, 4354}, {STK_LOWS, 4356},  {STK_HIGHS, 4358},  {STK_PRICES, 4360},
      {STK_RETURNS, 4362}, {STK_VOLUMES, 4364}, {STK_PORTS, 4366}, {STK_GROUPS, 4368}, {STK_BIDS, 4370},
      {STK_ASKS, 4372},    {STK_RETXS, 4374},  {STK_SPREADS, 4376}, {STK_TRADES, 4378}, {STK_ALTPRCS, 4380}};
  for (const Step& s : steps) {
    if (!(stk->loaded & s.bit)) continue;
    // The result can be dereferenced without a test because every bit in steps has a case in
    // kevr_stk_list_of.
    KEVR_OBJ_ELEM** list = kevr_stk_list_of(stk, s.bit);
    if (*list != nullptr && kevr_obj_free(*list) != 0) {
      kevr_errprintf(s.loc, 50, 103, 0, fn);
      return -1;
    }
    *list = nullptr;
    // Ports and groups carry two pointer tables besides their object list, and these are allocated
    // on their own. Each pointer is set to null right after its release, so a second call after a
    // failure does not free the same table twice.
    if (s.bit == STK_PORTS) {
      if (stk->port_ts != nullptr && kevr_free(stk->port_ts) != 0) {
        kevr_errprintf(8166, 80, 102, 0, "port_ts space", fn);
        return -1;
      }
      stk->port_ts = nullptr;
      if (stk->port != nullptr && kevr_free(stk->port) != 0) {
        kevr_errprintf(8167, 80, 102, 0, "port space", fn);
        return -1;
      }
      stk->port = nullptr;
    } else if (s.bit == STK_GROUPS) {
      if (stk->group_arr != nullptr && kevr_free(stk->group_arr) != 0) {
        kevr_errprintf(8168, 80, 102, 0, "group_arr space", fn);
        return -1;
      }
      stk->group_arr = nullptr;
      if (stk->group != nullptr && kevr_free(stk->group) != 0) {
        kevr_errprintf(8169, 80, 102, 0, "group space", fn);
        return -1;
      }
      stk->group = nullptr;
    }
    // This must come last: it clears the bit that marks the module as still to be freed, and it
    // sets the port and group counts to 0.
    kevr_stk_unbind_module(stk, s.bit, 0);
  }
  // Reached only when every loaded module has been freed; after a failure permno keeps its value.
  stk->permno = 0;
  return 0;
}

int kevr_stk_datasearch(int /*kevrnum*/, int /*modnum*/, KEVR_OBJ_ELEM* list) {
  // The walk ends at the first object that holds data, so an unknown kind further down the list is
  // not reported. An empty list gives 0.
  for (KEVR_OBJ_ELEM* e = list; e != nullptr; e = e->next) {
    switch (e->kind) {
      case KEVR_OBJ_TS: {
        const auto* ts = static_cast<const KEVR_TIMESERIES*>(e->obj);
        if (ts != nullptr && ts->beg > 0) return 1;
        break;
      }
      case KEVR_OBJ_ARR: {
        const auto* arr = static_cast<const KEVR_ARRAY*>(e->obj);
        if (arr != nullptr && arr->num > 0) return 1;
        break;
      }
      // A row has no count or range to test, so its presence alone counts as data, whatever obj
      // holds.
      case KEVR_OBJ_ROW: return 1;
      default:
        kevr_errprintf(4346, 303, 101, 0, "kevr_stk_datasearch");
        return -1;
    }
  }
  return 0;
}

// These three succeed without touching their arguments.
int stk_open(int, int, void*) { return 0; }
int stk_read(int, int, int, void*) { return 0; }
int stk_close(int, void*) { return 0; }

// ---- Data items ------------------------------------------------------------------

int kevr_stk_pointer_construction(KEVR_STK_STRUCT* stk, KEVR_DATA_ITM* item) {
  // Turns the module and object numbers of an item into a pointer to the matching object of the
  // structure. The result is 0 when the numbers name an object, -2 when they do not, and -1 when
  // an argument is null. Except in the -1 case objptr is always written, so no pointer from an
  // earlier structure survives.
  if (stk == nullptr || item == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "stkptr|dataItmPtr", "kevr_stk_pointer_construction");
    return -1;
  }
  int modid = item->modid;
  // Only the local copy is shifted: 405 is handled as 205 and so picks a port series, while
  // item->modid stays 405.
  if (modid >= 400 && modid <= 412) modid -= 200;  // the second family of series and tables
  void* obj = nullptr;
  switch (modid) {
    case 1: case 11: obj = stk->header_row; break;
    case 100: case 150:
      // Module 100 or 150 covers all five event tables, so modobjid selects the one wanted.
      switch (item->modobjid) {
        case 100: obj = stk->names_arr; break;
        case 101: obj = stk->dists_arr; break;
        case 102: obj = stk->shares_arr; break;
        case 103: obj = stk->delist_arr; break;
        case 104: obj = stk->nasdin_arr; break;
        default: item->objptr = nullptr; return -2;
      }
      break;
    case 200: obj = stk->bidlo_ts; break;
    case 201: obj = stk->askhi_ts; break;
    case 202: obj = stk->prc_ts; break;
    case 203: obj = stk->ret_ts; break;
    case 204: obj = stk->vol_ts; break;
    case 205:
      // Port numbers start at 1. With num_ports 3, objnum 3 takes port_ts[2], while 0 and 4 give
      // -2. Groups follow the same rule below.
      if (item->objnum < 1 || item->objnum > stk->num_ports || stk->port_ts == nullptr) {
        item->objptr = nullptr;
        return -2;
      }
      obj = stk->port_ts[item->objnum - 1];
      break;
    case 206: obj = stk->bid_ts; break;
    case 207: obj = stk->ask_ts; break;
    case 208: obj = stk->retx_ts; break;
    case 209: obj = stk->spread_ts; break;
    case 210: obj = stk->numtrd_ts; break;
    case 211: obj = stk->altprc_ts; break;
    case 212:
      if (item->objnum < 1 || item->objnum > stk->num_groups || stk->group_arr == nullptr) {
        item->objptr = nullptr;
        return -2;
      }
      obj = stk->group_arr[item->objnum - 1];
      break;
    default: item->objptr = nullptr; return -2;
  }
  // The pointer may be null with a result of 0, namely when the item is known but its module is
  // not bound. Callers have to test objptr as well as the return value.
  item->objptr = obj;
  return 0;
}

// Finds the item by name and keyset in the reference table, binds it to this structure and returns
// its row in *pos. The table is shared, so the pointer stored in a row belongs to the structure of
// the latest successful lookup. Row 0 is also a valid position, so a *pos of 0 means a hit only
// together with a return value of 0.
int kevr_stk_data_itm_lookup(const char* name, int keyset, KEVR_STK_STRUCT* stk, KEVR_CA_REF* ref, int* pos) {
  if (stk == nullptr || ref == nullptr) {
    kevr_errprintf(9999, 1332, 101, 0, "stkptr|refptr", "kevr_stk_data_itm_lookup");
    return -1;
  }
  // Zero-initialised, which also supplies the end of the name, because the copy below brings only
  // its characters.
  KEVR_DATA_ITM rec{};
  rec.keyset = keyset;
  // A name longer than the reference's name field cannot be in the table.
  const size_t len = name != nullptr ? strnlen(name, sizeof rec.itm_name) : 0;
  const KEVR_ARRAY* tab = ref->kevr_data_itm_arr;
  // strnlen yields the full field size when it finds no terminator within it, so a name that
  // exactly fills the field is rejected too.
  if (name == nullptr || len >= sizeof rec.itm_name || tab == nullptr || tab->arr == nullptr || tab->num <= 0) {
    if (pos != nullptr) *pos = 0;
    return -2;
  }
  std::memcpy(rec.itm_name, name, len);
  auto* rows = static_cast<KEVR_DATA_ITM*>(tab->arr);
  // The binary search relies on the rows being sorted in the order of kevr_cmp_data_itm; in an
  // unsorted table existing names could be missed.
  const int at = kevr_bsearch(&rec, rows, tab->num, static_cast<int>(sizeof(KEVR_DATA_ITM)), kevr_cmp_data_itm,
                              KEVR_SEARCH_EXACT);
  if (at < 0) {
    if (pos != nullptr) *pos = 0;
    return -2;
  }
  // The binding works on a copy of the row. If it fails with -2, only the copy's objptr becomes
  // null and the table row keeps the pointer it had.
  rec = rows[at];
  const int rc = kevr_stk_pointer_construction(stk, &rec);
  if (rc == 0) {
    rows[at].objptr = rec.objptr;
    if (pos != nullptr) *pos = at;
  } else if (pos != nullptr) {
    *pos = 0;
  }
  return rc;
}
