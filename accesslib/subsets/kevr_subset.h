// Stock and index subsets, the top folder of the access library: the subset
// parameters and their files, the validity tests of codes, the name-history
// functions and the CUSIP check digit, the date-range deletion of stock and
// index structures, the frequency subset, the drivers the readers call with
// their steps, and the option handling of the stock print tool
// (kevr_stkopt.h).
//
// Layering: the stock and index readers (stocksets/, below this folder) call
// the drivers after each read. They do so through the hooks of
// stocksets/kevr_stk_hooks.h, which this folder sets when the library is
// loaded (kevr_subsets_hooks.cpp); the set headers name the parameter
// structures without defining them, and nothing below includes a header of
// this folder.
//
// The range-list node KEVR_RNGLIST belongs to objects/ (kevr_objects.h),
// because the range-text parser kevr_util_parse_rnglist there builds the same
// lists; it has the layout low, high, next.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "../objects/kevr_objects.h"
#include "../stocksets/kevr_ind.h"
#include "../stocksets/kevr_stk.h"

// ---- Subset parameters -------------------------------------------------------------

// Share-code selection: code 0 none, 1 to 4 presets, 5 the user's masks. A
// share code's tens digit d passes when bit 2^(9-d) of lmask is set, its units
// digit when that bit of rmask is.
struct KEVR_SHRCD_MASK {
  int code;
  int lmask;
  int rmask;
};
static_assert(std::is_standard_layout_v<KEVR_SHRCD_MASK> && sizeof(KEVR_SHRCD_MASK) == 12);

// Summary rules of the frequency subset (kevr_stk_subset_freq).
struct KEVR_STK_SUM_PARAMS {
  int sum_code;           // carried for the stock tools
  int sum_prc;            // prices, 0..5
  int sum_sp;             // lows and highs, 0..3
  int sum_vol;            // volumes, 0..4
  int sum_ret;            // returns, 0..2
  int sum_spread;         // spreads, bids, asks, trades, alternate prices, 0..6
  double sum_vol_factor;  // divisor of summed volumes, not negative
};
static_assert(std::is_standard_layout_v<KEVR_STK_SUM_PARAMS> && sizeof(KEVR_STK_SUM_PARAMS) == 32 &&
              offsetof(KEVR_STK_SUM_PARAMS, sum_vol_factor) == 24);

// What a stock subset keeps, as kevr_stk_subset_parload fills it (the
// defaults are in kevr_subset_par.cpp). Owned by the caller; the three lists
// are released by the next load of the same structure (a load with no file
// name leaves the defaults and releases them), so a structure handed to the
// loader is zero-filled or holds an earlier load.
struct KEVR_STK_SUBSET_PARAMS {
  int nameflag;         // names mode of the date-range step, 0..3
  int shareflag;        // shares mode of the exchange step, 0..2
  int pct;              // tolerance for collapsing NASDAQ traits, 0..100
  int ex_subflag;       // modes of the exchange, share-code and NMS steps, 0..2
  int sc_subflag;
  int nms_subflag;
  int sic_subflag;      // modes of the SIC, portfolio and group steps
  int port_subflag;
  int group_subflag;
  int wicode1;          // when-issued codes: 0 or 1..2, 0 or 3, 0 or 4..6
  int wicode2;
  int wicode3;
  int adjdt;            // adjustment reference date of the stock tools
  int factype;          // adjustment factor kind: -1, 0, 1, 3 or 4
  int sicgroup;         // group of kevr_sic_lists.dat loaded into siclist
  int siclist_flag;     // 1 when the list beside it is loaded
  int portlist_flag;
  int grouplist_flag;
  int fst_ret_missval;  // 1: the first remaining returns become -66.0
  int porttype;         // portfolio number of the portfolio step
  int grouptype;        // group number of the group step
  KEVR_RNGLIST* siclist;    // accepted SIC code ranges
  KEVR_RNGLIST* portlist;   // accepted portfolio assignments
  KEVR_RNGLIST* grouplist;  // accepted group values
  int univcode;         // 1 selects the price-aware date-range step
  int bdate;            // first and last dates kept (YYYYMMDD)
  int edate;
  int want_exch;        // wanted exchanges, bits 1, 2, 4, 8; 0 no exchange step
  int nmscode;          // NMS selection code, 0..7; 0 no NMS step
  KEVR_SHRCD_MASK shrcode;
  KEVR_STK_SUM_PARAMS sum;
  char indlog_filename[256];  // index log of the stock tools
  FILE* indlog_file;          // null: the loader never opens the log
  char indlog_flag[4];        // y or Y first: the log is wanted
  int indlog_begdt;
  int indlog_enddt;
  int indlog_begport;
  int indlog_endport;
};
static_assert(std::is_standard_layout_v<KEVR_STK_SUBSET_PARAMS>);
static_assert(offsetof(KEVR_STK_SUBSET_PARAMS, grouptype) == 80 && offsetof(KEVR_STK_SUBSET_PARAMS, siclist) == 88 &&
              offsetof(KEVR_STK_SUBSET_PARAMS, univcode) == 112 && offsetof(KEVR_STK_SUBSET_PARAMS, shrcode) == 132 &&
              offsetof(KEVR_STK_SUBSET_PARAMS, sum) == 144 && offsetof(KEVR_STK_SUBSET_PARAMS, indlog_filename) == 176 &&
              offsetof(KEVR_STK_SUBSET_PARAMS, indlog_file) == 432 && offsetof(KEVR_STK_SUBSET_PARAMS, indlog_flag) == 440 &&
              offsetof(KEVR_STK_SUBSET_PARAMS, indlog_endport) == 456 && sizeof(KEVR_STK_SUBSET_PARAMS) == 464);

// What an index subset keeps: dates 0 when not set.
struct KEVR_IND_SUBSET_PARAMS {
  int bdate;
  int edate;
};
static_assert(std::is_standard_layout_v<KEVR_IND_SUBSET_PARAMS> && sizeof(KEVR_IND_SUBSET_PARAMS) == 8);

// Fills params with the defaults, then from the parameter file (keyword and
// value pairs); a null or empty file name leaves the defaults. 0 or -1.
int kevr_stk_subset_parload(KEVR_STK_SUBSET_PARAMS* params, const char* filename);
// Reads "bdate" and "edate" of an index parameter file; 0 or -1.
int kevr_ind_subset_parload(KEVR_IND_SUBSET_PARAMS* params, const char* filename);
// The subset parameters of a set type for the generic set dispatch
// (kevr_set_read_subset): set types 1 and 3 load a stock or index parameter
// file into *params, allocating the structure when *params is null (the
// caller frees it, a stock structure after a kevr_stk_subset_parload with no
// file name has released its lists); the text "NONE" and the set types 0, 2,
// 4 and 5 leave *params null. 0 or -1.
int kevr_set_subset_parload(int settype, const char* text, void** params);
// type 1: 1 when some setting makes kevr_stk_subset_all filter; type 2: 1 when
// some field differs from its default; else 0.
int kevr_stk_subset_par_set(const KEVR_STK_SUBSET_PARAMS* params, int type);
// Parses a SIC range text ("100-199,250") into a new list at *list; 0 or -1
// (the nodes made before a failure stay in the list).
int kevr_stk_rngsic_params(KEVR_RNGLIST** list, const char* text);

// ---- Validity tests of codes ---------------------------------------------------------
// 0 passes, -1 (kevr_stk_valid_univlist: -2) fails.
int kevr_stk_valid_exchcd(int exchcd, int mask);
int kevr_stk_valid_exchcd_nm(int exchcd, int mask);
int kevr_stk_valid_nmsind(int code, int nmsind);
int kevr_stk_valid_shrcd(const KEVR_SHRCD_MASK* mask, int shrcd);
// Stores code and, for codes 1 to 5, both masks (code 5 from the two texts of
// ten '0' or '1' characters). 0 or -1.
int kevr_stk_valid_shrcd_ld(KEVR_SHRCD_MASK* mask, int code, const char* left, const char* right);
int kevr_stk_valid_sic(const KEVR_RNGLIST* list, int siccd);
int kevr_stk_valid_univlist(const KEVR_RNGLIST* list, int value);

// ---- Name histories and the CUSIP check digit ----------------------------------------
// Index of the name in effect on date, or dflt.
int kevr_cur_name(const KEVR_ARRAY* names, int date, int dflt);
// One field of the names per period of ts: mode 0 the name in effect, 1 the
// same one period later, 2 the last name everywhere. 0 or -1.
int kevr_map_shrcd(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode);
int kevr_map_exchcd(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode);
int kevr_map_siccd(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode);
int kevr_map_ncusip(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode);
int kevr_map_ticker(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode);
int kevr_map_comnam(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode);
int kevr_map_shrcls(KEVR_ARRAY* names, KEVR_TIMESERIES* ts, int mode);
// The index of the name in effect per period of the price calendar; endflag
// 0, -1 or a date of the price calendar. 0 or -1.
int kevr_impnames(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* ts, int unused, int endflag);
// out (10 bytes): the 8 characters of text, its check character, NUL. 0 or -1.
int kevr_name_cusip_ckd(const char* text, char* out);

// ---- Date-range deletion ---------------------------------------------------------------
// Cut [beg, end] out of every loaded array and series of a stock structure;
// -1, else bit 1 (an event array holds records) + bit 2 (a series holds data).
int kevr_stk_delrng_all(KEVR_STK_STRUCT* stk, int beg, int end, int d, int names_flag, int shares_flag,
                        int nasdin_flag);
int kevr_stk_delrng_all_opt(KEVR_STK_STRUCT* stk, int beg, int end, int d, int names_flag, int shares_flag,
                            int nasdin_flag, int prcflag);
// Per kind of record: 1 records remain, 0 none, -1.
int kevr_stk_delrng_names(KEVR_ARRAY* names, int beg, int end, int mode);
int kevr_stk_delrng_delists(KEVR_ARRAY* delists, int beg, int end);
int kevr_stk_delrng_dists(KEVR_ARRAY* dists, KEVR_ARRAY* delists, int beg, int end);
int kevr_stk_delrng_shares(KEVR_ARRAY* shares, int beg, int end, int d, int keep_flag);
int kevr_stk_delrng_nasdin(KEVR_ARRAY* nasdin, int beg, int end);
int kevr_stk_delrng_groups(KEVR_ARRAY** groups, int count, int beg, int end);
// The header's first and last data dates from the selected series (module
// bits; negative: trades series values count); 1 written, 0 none found.
int kevr_stk_delrng_resetdt(KEVR_STK_STRUCT* stk, int flags);
// Index structures; lastdt is the last date of the structure's calendar.
int kevr_ind_delrng_all(KEVR_IND_STRUCT* ind, int beg, int end, int lastdt);

// ---- Frequency subset ------------------------------------------------------------------
// src's series summarised onto dst's calendar by the rules of sum, with the
// header and events copied: the periods of dst's prices, 0 none, -1 error.
int kevr_stk_subset_freq(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* dst, const KEVR_STK_SUM_PARAMS* sum);

// ---- Drivers and their steps --------------------------------------------------------
// Tests the security held by stk against params; writes a status text of at
// most 4 characters (room for 12 bytes). 1 passes, 0 fails, -1 error.
int kevr_stk_subset_all(KEVR_STK_STRUCT* stk, int kevrnum, int setid, KEVR_STK_SUBSET_PARAMS* params,
                        char* status);
// The modules beyond STK_HEAD and STK_EVENTS a company read must load so that
// kevr_stk_subset_all can test the security: STK_PRICES for a date range,
// share-code, when-issued, SIC, portfolio or group selection, STK_PORTS with a
// portfolio list, STK_GROUPS with a group list. 0 for null parameters.
int kevr_stk_subset_modules(const KEVR_STK_SUBSET_PARAMS* params);
// Index subset test of the series held by the structure: 1 passes, 0 fails, -1
// error; status receives at most 4 characters.
int kevr_ind_subset_all(KEVR_IND_STRUCT* ind, int kevrnum, int setid, KEVR_IND_SUBSET_PARAMS* params,
                        char* status);
//
// kevr_stk_subset_all runs the steps below in a fixed order (date range,
// exchange, share code, SIC, portfolio, group, NMS, when-issued, trait
// collapse); the first step that rejects the security ends the run with the
// step's status ("DT", "EX", "SH", "SIC", "PORT", "GRP", "NM", "W1" to "W3")
// and 0. A security that passes gets its header refreshed from its remaining
// names, status "OK" or "O" and the digit of the header's change bits, and 1.
//
// A step returns 0 (kept, possibly cut), 3 (kept whole, nothing cut), -2
// (rejected: the step wiped the security) or -1 (error, reported); a cut
// takes dates out of every loaded array and series (kevr_stk_delrng_all), and
// a cut that shortens the end of the history rewrites the last delisting
// record so that the history closes.

// Date range [bdate, edate]: 0 something is left, -2 nothing (or no overlap
// with the header's dates), -1. The _opt form trims the price series' ends
// by prcflag (1..4) and trims the names at the begin (names_flag 1) or the
// end (2) only.
int kevr_stk_subset_range(KEVR_STK_STRUCT* stk, int bdate, int edate, int names_flag, int share_flag);
int kevr_stk_subset_range_opt(KEVR_STK_STRUCT* stk, int bdate, int edate, int names_flag, int share_flag,
                              int prcflag);
// Index date range: both dates are needed, else the series passes uncut.
int kevr_ind_subset_range(KEVR_IND_STRUCT* ind, KEVR_IND_SUBSET_PARAMS* params);
// Collapses runs of NASDAQ trait records with equal codes whose market-maker
// counts differ by at most pct percent (plus one). 0 or -1.
int kevr_stk_gen_sum_nasdin(KEVR_ARRAY* nasdin, int pct);
// Refreshes the header from the last remaining name; the change bits: 1
// CUSIP, 2 SIC code, 4 exchange code.
int kevr_stk_gen_hdrfromnam(KEVR_STK_STRUCT* stk);

// Exchange (want_exch: bits 1, 2, 4 and 8 for exchange codes 1 to 4; code 3
// is NASDAQ), NASDAQ market tier (nmscode 1..7) and when-issued (code 1..6)
// steps. kevrnum and setid name the open set, from which the exchange and
// NMS steps read the prices when the structure has not loaded them. subflag 0
// cuts the unwanted periods, 1 rejects a security with any, 2 keeps a
// security with any wanted period whole.
int kevr_stk_subset_exch(KEVR_STK_STRUCT* stk, int kevrnum, int setid, int names_flag, int share_flag,
                         int want_exch, int subflag);
int kevr_stk_subset_nmsind(KEVR_STK_STRUCT* stk, int kevrnum, int setid, int nmscode, int share_flag,
                           int subflag);
int kevr_stk_subset_wi(KEVR_STK_STRUCT* stk, int code, int share_flag);

// Share-code, SIC, portfolio and group steps: the periods of the accepted
// codes are kept.
int kevr_stk_subset_shrcd(KEVR_STK_STRUCT* stk, KEVR_SHRCD_MASK* shrcode, int names_flag, int share_flag,
                          int subflag);
int kevr_stk_subset_siccd(KEVR_STK_STRUCT* stk, KEVR_RNGLIST* siclist, int names_flag, int sic_flag,
                          int subflag);
int kevr_stk_subset_port(KEVR_STK_STRUCT* stk, KEVR_RNGLIST* portlist, int porttype, int nameflag, int portflag,
                         int subflag);
int kevr_stk_subset_groups(KEVR_STK_STRUCT* stk, KEVR_RNGLIST* grouplist, int grouptype, int names_flag,
                           int groupflag, int subflag);
