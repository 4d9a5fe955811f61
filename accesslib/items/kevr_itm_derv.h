// Derived items: an item whose values are computed from other items of the
// record just read. Its derived-item reference row names a derivation code,
// its KEVR_ITM_DERV record the source items and the parameter values given
// for it; after every read kevr_itm_read_derv hands each derived item to
// kevr_itm_map_derived, which runs the routine of its code and leaves the
// result in the item's own object (a series, an array or a row made when
// the item was bound).
//
// Sources are found by name among the item's sources. Many derivations
// choose between daily and monthly sources by a letter of the item's own
// name: an 'M' selects the names with a leading "M" ("MPRC" for "PRC").
// Scratch objects a derivation makes are released on every path.
//
// Every routine returns 0 or -1 after a report unless said otherwise.
#pragma once

#include "kevr_itm.h"

// Runs the derivation of one derived item. Code 0 and codes without a
// derivation leave the item as it is.
int kevr_itm_map_derived(KEVR_ITM* itm);

// ---- What every derivation uses ----------------------------------------------------------
// The first parameter entry of that name; null when the item has none.
KEVR_ITM_PARAM_LIST* kevr_itm_map_derived_find_param(KEVR_ITM* itm, const char* name);
// The object of the item's first source of that name; null when none.
void* kevr_itm_map_derived_find_src(KEVR_ITM* itm, const char* name);
// Makes *ts a scratch series of the model's layout on the model's calendar.
int kevr_itm_map_derived_init_ts(KEVR_TIMESERIES** ts, KEVR_TIMESERIES* model);
// The object of the item's only source (-1 and null unless it has exactly one).
int kevr_itm_map_find_single_src(KEVR_ITM* itm, void** out);

// ---- Derived series (codes 50001, 50004, 50006 to 50012, 51000, 51001) -----------------------
// Index levels (TLVL, ALVL and their monthly M forms) from the compounded
// returns, based at the "basedate" on "baseamt" (0: the price there).
int kevr_itm_map_derived_lvl(KEVR_ITM* itm);
// The base dates of the handle's index levels, checked once the handle's
// calendars are loaded: a level with base amount 0 takes the price on its
// base date, so a base date within its calendar must be one of the
// calendar's dates. -1 after a line naming the item and the date.
int kevr_itm_check_derived_lvl(KEVR_ITM_HNDL* h);
// Shares outstanding on the item's calendar ("rightsrule" required).
int kevr_itm_map_derived_shr(KEVR_ITM* itm);
int kevr_itm_map_derived_shr_calc(KEVR_TIMESERIES* out, KEVR_ITM* itm);
// Returns from prices and distributions; a name ending in 'X' gives the
// return without dividends ("validexch" and "gapwindow" required).
int kevr_itm_map_derived_cret(KEVR_ITM* itm);
// The raw shares observations of the shares rows.
int kevr_itm_map_derived_rshares(KEVR_ITM* itm);
// Month-end bid (PRIC1R from TBID) or ask (PRIC2R from TASK).
int kevr_itm_map_derived_mth_end(KEVR_ITM* itm);
// Average (type 1) or median (type 2) volume on the item's calendar.
int kevr_itm_map_derived_volume(KEVR_ITM* itm, int type);
// Capitalisation from prices and shares outstanding, without (type 1) or
// with (type 2) a one-period lag of the shares.
int kevr_itm_map_derived_cap(KEVR_ITM* itm, int type);
// Treasury interest payments placed on the item's calendar within the
// issue's first and last dates.
int kevr_itm_map_derived_event(KEVR_ITM* itm);
// The item's single source translated to the item's calendar (the last
// value of each period). On a treasury set an item named with 'D' or 'M' as
// its second letter keeps only the periods of the daily or monthly
// range (a range date that is not a period date leaves that side as it is).
int kevr_itm_map_derived_trans(KEVR_ITM* itm);

// ---- Adjusted values and header ranges (codes 50005, 50002, 50003) --------------------------
// A price, volume, distribution, delisting or shares item adjusted for
// distributions up to "adjdate" (with "adjtype", "gaprule", "rightsrule").
int kevr_itm_map_derived_adj_values(KEVR_ITM* itm);
// The summary record of a security: header fields, event counts, the first
// and last period of eleven series as dates (position 0) or period indexes
// (position 1), and the lines of its portfolios and groups.
int kevr_itm_map_derived_hdrrng(KEVR_ITM* itm, int position);

// Layout of the header-range record (byte offsets of its parts).
#define KEVR_HDRRNG_COUNTS 24
#define KEVR_HDRRNG_RANGES 52
#define KEVR_HDRRNG_TEXT 144
#define KEVR_HDRRNG_PORTS 160
#define KEVR_HDRRNG_PORTS_LEN 1000
#define KEVR_HDRRNG_GROUPS 1160
#define KEVR_HDRRNG_SERIES 11
