// Cumulative adjustment factors of a security and their application to time
// series, event arrays and whole stock set structures.
#pragma once

#include <cstddef>

#include "../kevr_types.h"
#include "../records/kevr_rec_stock.h"

struct KEVR_STK_STRUCT;

// Record type of an adjustment-factor array.
inline constexpr int KEVR_ADJ_FACTOR_TYPE = 240;

// Subtypes that mark adjusted objects; an object carrying one is not adjusted
// again.
inline constexpr int KEVR_PRICE_ADJ_NUM = 17;
inline constexpr int KEVR_VOLUME_ADJ_NUM = 16;
inline constexpr int KEVR_SHARES_ADJ_NUM = 15;
inline constexpr int KEVR_DISTS_ADJ_NUM = 23;
inline constexpr int KEVR_DILIST_ADJ_NUM = 24;

// Flags of a factor record besides the 1-based distribution index.
inline constexpr int KEVR_ADJ_FLAG_GAP = -1;       // a non-trading gap
inline constexpr int KEVR_ADJ_FLAG_AFTERGAP = -2;  // the remainder after a gap
inline constexpr int KEVR_ADJ_FLAG_TRAIL = -3;     // after the security's last date

// Builds the factor array of the security held by stk. kind 0 splits only,
// 1 all price factors; gaprule != 0 zeroes the factors across a non-trading
// gap from the reference date. An array too small for the records needed is
// enlarged. 0 or -1.
int kevr_adj_load(KEVR_STK_STRUCT* stk, KEVR_ARRAY* factors, int refdate, int kind, int gaprule,
                  int unused);
// The same from item-layer objects; altprc may be null.
int kevr_adj_load_itm(KEVR_ROW* header, KEVR_ARRAY* dists, KEVR_TIMESERIES* prc, KEVR_ARRAY* names,
                      KEVR_TIMESERIES* altprc, KEVR_ARRAY* factors, int refdate, int kind,
                      int gaprule, int unused);
// Writes 1 / factor into every period of the float series target.
int kevr_adj_load_map(KEVR_STK_STRUCT* stk, KEVR_TIMESERIES* target, int kind, int gaprule,
                      int unused);
// Adjusts periods first..last of src into trg: mode 1 multiplies, -1 divides.
// trailing 1 makes values after the security's last date missing.
int kevr_adj_map_ts(KEVR_TIMESERIES* src, KEVR_TIMESERIES* trg, KEVR_ARRAY* factors, int first,
                    int last, int trailing, int mode);
// Copies and adjusts share, distribution or delisting records. 0, -6 (done, but
// firstdt lies before the first factor record) or -1.
int kevr_adj_map_arr(KEVR_ARRAY* src, KEVR_ARRAY* trg, KEVR_ARRAY* factors, int firstdt,
                     int lastdt, int trailing, int mode);
// Adjusts every present series and event array of src into trg.
int kevr_adj_stk(KEVR_STK_STRUCT* src, KEVR_STK_STRUCT* trg, int refdate, int kind, int gaprule,
                 int trailing, int unused);
