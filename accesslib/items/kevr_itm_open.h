// The item layer's main road: a handle whose item lists are loaded is opened
// (keysets, lists, structure items, keys, calendars, indexes, the set opened
// with exactly the modules its items want, every item bound), then read
// entity after entity by key or in sequence; after each read the key items
// hold the entity's keys, the bound objects its data, and the engine takes
// item values position by position.
//
// Keys: a key type (e.g. "permno", "tcusip", "indno") has key levels, a master
// level whose key record the caller fills through its input key items and the
// reader searches, and detail levels; every level's output key items deliver
// the keys of the record read. Key items hold their values in rows of their
// own, placed at their byte offsets in the level's key records; the offsets
// and widths are checked against the records when the levels are built, so
// no key value is ever copied outside its record or its item.
//
// Every routine returns 0 or -1 unless said otherwise. A fault the layer
// finds itself is one line "Error - ..." of its own (kevr_errline: on the
// standard error stream unless the program holds such lines) or a numbered
// report; callers up the chain add report 50 with their own names.
#pragma once

#include <cstddef>

#include "kevr_itm.h"

// ---- Opening the handle and binding its items -------------------------------------------
// Makes a loaded handle ready to be read, in this order: keyset elements (filled
// in keyset mode "EXP"), filled item lists (fill flag "Y"), structure items,
// key levels of the handle's key type, the groups' output keys, calendars,
// indexes, sorted lists, the wanted modules, the set opened again with them
// and cleared, then every item, keyset element, calendar item and source
// item bound, and the date ranges set. May be called again after the key
// type or the items changed.
int kevr_itm_open(KEVR_ITM_HNDL* h);
// Gives each group the output key items of the key level of its entity class.
int kevr_itm_load_itmkeylist(KEVR_ITM_HNDL* h);
// One structure item per keyset of each structure group with requested
// items: its members are the group's items of that keyset (mbr_next), its
// key members the structure's key fields (key_next), loaded into the group
// when not requested.
int kevr_itm_load_structlist(KEVR_ITM_HNDL* h);
int kevr_itm_load_structkey(KEVR_ITM_HNDL* h, KEVR_ITM* structure, KEVR_ITM** list, int grpnum, int match_flag);
int kevr_itm_bind_list(KEVR_ITM_HNDL* h);
int kevr_itm_bind_keysetlist(KEVR_ITM_HNDL* h);
int kevr_itm_bind_srclist(KEVR_ITM_HNDL* h);
// Keyset elements of series take their display calendar's period range,
// those of arrays and rows the handle's date range.
int kevr_itm_set_keyset_daterng(KEVR_ITM_HNDL* h);

// ---- Keys -------------------------------------------------------------------------------
// Bytes kevr_itm_get_key writes at most: a key item is at most this wide.
#define KEVR_ITM_KEY_MAX 20
// Builds the key levels of a key type for the handle's application; the same
// key type again only refreshes the levels' used flags.
int kevr_itm_load_key(KEVR_ITM_HNDL* h, const char* keytype);
// Puts a value into the input key item of that name of every master level:
// an integer key is read as an int, a text key (upper-cased in place) keeps
// at most width - 1 characters.
int kevr_itm_set_key(KEVR_ITM_HNDL* h, const char* itm_name, void* value);
// Splits a key text (upper-cased in place) at '.' into the master levels'
// input key items (a key type whose first input item is KYKEVRID takes the
// text whole). -6 when the text ends before an issue part that a used detail
// level needs.
int kevr_itm_parse_key(KEVR_ITM_HNDL* h, char* text);
// Zeroes the searched part of a master level's key record.
int kevr_itm_clear_key(KEVR_ITM_KEYLVL* level);
// Bytes of the level's key records (scdptr, fndptr); 0 for an unknown record type.
int kevr_itm_key_size(const KEVR_ITM_KEYLVL* level);
// Copies the value of an output key item of the record read: an int, or a
// text of at most width - 1 characters ended by a NUL at width - 1. out holds
// KEVR_ITM_KEY_MAX bytes.
int kevr_itm_get_key(KEVR_ITM_HNDL* h, const char* itm_name, void* out);

// ---- Wanted modules -----------------------------------------------------------------------
// The set's wanted mask: the set type's starting modules and those of every
// item, calendar item, fiscal-year item and source item.
int kevr_itm_set_wanted(KEVR_ITM_HNDL* h);
// The module bits one entry needs (0 when none) into *wanted.
int kevr_itm_get_itm_wanted(KEVR_ITM_HNDL* h, KEVR_ITM* itm, int* wanted);

// ---- Handle calendars (clearing and release: kevr_itm.h) ------------------------------------
int kevr_itm_init_cal(KEVR_ITM_HNDL* h);
int kevr_itm_load_cal(KEVR_ITM_HNDL* h);
// Finds or makes the calendar range record of a series item and sets its
// display calendar.
int kevr_itm_load_cal_arr(KEVR_ITM_HNDL* h, KEVR_ITM* itm);
// The period range a record shows: the handle's date range when it has one,
// else by frequency: daily the last month, monthly the 13 periods up to the
// cut date, quarterly (and H, L, R) 21 periods, annual and semi-annual 11.
int kevr_itm_set_calrng(KEVR_ITM_HNDL* h, KEVR_ITM_CALRNG* calrng);
int kevr_itm_bind_cal_arr(KEVR_ITM_HNDL* h);
int kevr_itm_bind_callist(KEVR_ITM_HNDL* h, KEVR_ITM* cal_list, KEVR_CAL* cal);
int kevr_itm_bind_fyrlist(KEVR_ITM_HNDL* h, KEVR_ITM* fyr_list);

// ---- Currency translation (kevr_itm_currency.cpp) -----------------------------------------
// With currency_mode "USD", money items (unit "MONEY") show their values in
// the target currency: each gets the currency-code item of its class (which
// tells, per period, the currency a value is reported in) and a rate series
// on its calendar record, filled from a cross-rate item of the handle (target
// over source currency, exr_currency). Values in the target currency stay,
// values in the source currency are multiplied by the rate, values in any
// other currency become missing.
//
// Attaches the currency-code item and rate series to one money item of
// record `calrng` (which may move in its table: the item's disp_cal follows).
// A frequency type outside MTH, ANN, QTR, YTD, SA, 12M writes a line of
// its own (kevr_errline) and gives -1.
int kevr_itm_load_currencyitm(KEVR_ITM_HNDL* h, KEVR_ITM_CALRNG* calrng, KEVR_ITM* itm);
// Builds cross-rate item `cross_name` into *slot from the global series
// `series_name` of the two currencies' keysets (the keysets whose ISOCURCD is
// the code): rate = target / source per period, 0.0 where either is 0.0.
// 2111 when a currency has no keyset.
int kevr_itm_load_exritm(KEVR_ITM_HNDL* h, KEVR_ITM** slot, const char* series_name, const char* cross_name,
                         const char* src_currency, const char* tgt_currency);
// Refills every calendar record's rate series from its cross-rate item.
int kevr_itm_load_cal_exratts(KEVR_ITM_HNDL* h);
// Translates every money item of the record just read (in place on the
// series the items present). 0 at once unless currency_mode is "USD".
int kevr_itm_translate_currency(KEVR_ITM_HNDL* h);
int kevr_itm_translate_currencyitm(KEVR_ITM_HNDL* h, KEVR_ITM* itm);

// ---- Item values --------------------------------------------------------------------------
// Longest value an item hands out.
#define KEVR_ITM_VALUE_MAX 2000
// One item value: element type (the record types 330, 331 and 555 of some text
// items come out as 5 with subtype 0), subtype, width, the missing flag (1
// outside the object's valid range or equal to its missing template) and the
// value's bytes (texts of those record types end with a NUL).
struct KEVR_ITM_VALUE {
  int type;
  int subtype;
  int width;
  int missing;
  char value[KEVR_ITM_VALUE_MAX];
};
static_assert(offsetof(KEVR_ITM_VALUE, missing) == 12 && offsetof(KEVR_ITM_VALUE, value) == 16);
static_assert(sizeof(KEVR_ITM_VALUE) == 2016);
// The value of an item at a position of its object (a row ignores the
// position); a position at or beyond the object's capacity gives -1 without
// a report, a negative one reads as missing.
int kevr_itm_get_arrval(KEVR_ITM* itm, int pos, KEVR_ITM_VALUE* value);
// The same fetch for a caller that reads a value per variable and observation
// and looks only at the value's own bytes: results, messages, the head
// (type, subtype, width, missing) and value's first 8 bytes are as
// kevr_itm_get_arrval leaves them, and so are the width bytes of a value that
// has a place (and the NUL after a text record's). The rest of value is left
// as the caller had it: past the first 8 bytes, a value at a negative
// position or one that failed holds nothing it can rely on, and nothing past
// the width (or its NUL) is ever written.
int kevr_itm_get_arrval_lean(KEVR_ITM* itm, int pos, KEVR_ITM_VALUE* value);
int kevr_itm_is_miss_arrval(KEVR_ITM* itm, int pos, int* missing);

// ---- Reading by set type --------------------------------------------------------------------
// Reads the entity of the master key (pos 0) or the first (-95) or next (-99)
// in key order, clears and fills the items, the key items and the derived
// items. 0, -2 not found, -3 no data, -4 no more, -1. *count receives the
// number of key levels, or 0 when another entity or further modules were
// loaded.
int kevr_itm_read(KEVR_ITM_HNDL* h, int pos, int* count);
int kevr_itm_read_stk(KEVR_ITM_HNDL* h, int pos, int* count);
int kevr_itm_read_ind(KEVR_ITM_HNDL* h, int pos, int* count);
int kevr_itm_read_trs(KEVR_ITM_HNDL* h, int pos, int* count);
// Computes every derived item of the record just read.
int kevr_itm_read_derv(KEVR_ITM_HNDL* h);

// ---- Reading merged (ZMB) sets (kevr_itm_read_zmb.cpp) ------------------------------------
// One company through the master level's secondary index (pos 0 by key;
// KEVR_KEY_FIRST, _NEXT, _PREV in index order): a company is read only when
// it is not the one loaded, the detail (security) items follow the detail
// key of the entry found, and with fiscal mode "C" the fiscal items are
// shifted after a new company. Read in sequence without a bound detail
// level, each company comes once. 0, -2, -4, the set reader's result, -1.
int kevr_itm_read_zmb(KEVR_ITM_HNDL* h, int pos, int* count);
// The composite of every company linked to the PERMNO of the master search
// record (or of the next PERMNO of the link index in sequence). 0, -2 (no
// such PERMNO, reported), -4, the composite read's failure.
int kevr_itm_read_zmb_all(KEVR_ITM_HNDL* h, int pos);
// Binds the structure items of the groups "REFCODE" and "REFNUM" to the rows
// of the ZMB reference arrays that match the master search record (pos
// KEVR_ITM_XPF_ALL: the whole arrays). These key types name no sequence: a
// step (KEVR_KEY_NEXT, _PREV) gives -4. 0, -4 or -1.
#define KEVR_ITM_XPF_ALL (-90)
int kevr_itm_read_zmb_xpfref(KEVR_ITM_HNDL* h, int pos);
// Looks the country (key type "country", item ECONISO) or currency
// ("currency", ISOCURCD) of the master search record up among the reference
// keyset items and binds its entity class to the keyset found. A step gives
// -4 as above. 0, -2 not in the table, -4, -1.
int kevr_itm_read_zmb_global(KEVR_ITM_HNDL* h, int pos);
