// Returns from prices and distributions, delisting returns, alternate
// calendars of a security's series, and shares outstanding.
#pragma once

#include <cstdio>

#include "../kevr_types.h"

struct KEVR_STK_STRUCT;
struct KEVR_STK_SHARE;

// Subtypes set here.
inline constexpr int KEVR_RETURN_NUM = 2;
inline constexpr int KEVR_SHARES_RAW_NUM = 20;
inline constexpr int KEVR_DATE_NUM = 26;

// Missing codes of derived float series.
inline constexpr float KEVR_RET_MISSING = -99.0f;
inline constexpr float KEVR_RET_NODLRET = -88.0f;
inline constexpr float KEVR_RET_OFFEXCH = -77.0f;
inline constexpr float KEVR_RET_NOBASE = -66.0f;
inline constexpr float KEVR_RET_NODLCALC = -55.0f;

// ---- Returns ----------------------------------------------------------------

// Class of a distribution: 0 other cash, 1 ordinary cash dividend, 2 price factor.
int kevr_ret_ordinary(int distcd, float facpr);
// Accumulates the distributions from index `first` whose exdt is not after
// `date`; returns the index of the first one not consumed, or -1.
int kevr_ret_payments(double* factor, double* ordamt, double* othamt, KEVR_ARRAY* dists, int first,
                      int date);
int kevr_ret_calc(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* prc, KEVR_TIMESERIES* prc2,
                  KEVR_TIMESERIES* ret, KEVR_TIMESERIES* retx, int beg, int end, int maxgap,
                  int exchmask);
int kevr_ret_calc_itm(KEVR_ARRAY* dists, KEVR_ARRAY* names, KEVR_TIMESERIES* prc,
                      KEVR_TIMESERIES* prc2, KEVR_TIMESERIES* ret, KEVR_TIMESERIES* retx, int beg,
                      int end, int maxgap, int exchmask);
// The total return between two dated prices; the return without ordinary
// dividends through retx. -1.0 on failure, which is also a genuine total loss.
float kevr_ret_calc_one(KEVR_ARRAY* dists, float prevprc, float curprc, float* retx, int prevdt,
                        int curdt);
// As kevr_ret_calc_one; *status (when not null) is 0 on success and -1 on
// failure, so that a total loss and a failure can be told apart.
float kevr_ret_calc_one_st(KEVR_ARRAY* dists, float prevprc, float curprc, float* retx, int prevdt,
                           int curdt, int* status);
int kevr_ret_off_exch(KEVR_ARRAY* names, KEVR_TIMESERIES* ret, KEVR_TIMESERIES* retx, int beg,
                      int end, int exchmask);
int kevr_ret_map_payments(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* fp, KEVR_TIMESERIES* odiv,
                          KEVR_TIMESERIES* ndiv);
int kevr_ret_map_payments_itm(KEVR_ARRAY* dists, KEVR_ARRAY* delist, KEVR_TIMESERIES* fp,
                              KEVR_TIMESERIES* odiv, KEVR_TIMESERIES* ndiv);

// ---- Delisting returns and alternate calendars --------------------------------

// One record of a delisting-return parameter file, allocated with malloc; the
// caller frees every node.
struct KEVR_DLRET_PARAM {
  int dlstcd_lo;   // delisting codes the record applies to
  int dlstcd_hi;
  int exchcd_lo;   // header exchange codes it applies to
  int exchcd_hi;
  float ret;       // value for the total return
  float retx;      // value for the return without dividends
  KEVR_DLRET_PARAM* next;
};

int kevr_ret_calc_del(KEVR_STK_STRUCT* stk, float* dlret, float* dlretx, float* dlamt, int* nextdt,
                      int* dlpdt, float* dlprc, int maxgap, int kevrnum, int setid, FILE* out);
int kevr_stk_ret_append_ts(KEVR_TIMESERIES* ret, float value, int date);
int kevr_stk_ret_append_dlret(KEVR_STK_STRUCT* stk, KEVR_DLRET_PARAM* params);
int kevr_stk_dlret_params(KEVR_DLRET_PARAM** head, const char* path);
int kevr_stk_altcal_load(KEVR_STK_STRUCT* stk, int mask, int modbit);
int kevr_stk_altcal_reset(KEVR_STK_STRUCT* stk, int modbit);

// ---- Shares outstanding ---------------------------------------------------------

// The record kevr_shr_num gives when no record applies: all fields 0.
extern const KEVR_STK_SHARE nullshare;

int kevr_shr_imp(KEVR_STK_STRUCT* stk, KEVR_ARRAY* out, int keepdup, int subtype, int hdrstart);
int kevr_shr_imp_itm(KEVR_ARRAY* shares, KEVR_ARRAY* dists, KEVR_ARRAY* names, KEVR_ARRAY* delist,
                     KEVR_ROW* header, KEVR_TIMESERIES* prc, KEVR_ARRAY* out, int keepdup,
                     int subtype, int hdrstart);
int kevr_shr_raw(KEVR_ARRAY* shares);
int kevr_shr_raw_all(KEVR_ARRAY* shares);
int kevr_shr_num(KEVR_STK_STRUCT* stk, int date, int subtype, KEVR_STK_SHARE* rec);
int kevr_shr_map(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* ts, int beg, int end, int subtype);
int kevr_shr_map_itm(KEVR_ARRAY* shares, KEVR_ARRAY* dists, KEVR_ARRAY* names, KEVR_ARRAY* delist,
                     KEVR_ROW* header, KEVR_TIMESERIES* prc, KEVR_TIMESERIES* ts, int beg, int end,
                     int subtype);
int kevr_shr_reimp(KEVR_STK_STRUCT* stk, int subtype);
