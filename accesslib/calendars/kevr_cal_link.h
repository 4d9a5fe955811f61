// Calendar links and maps: the map of a calendar's periods onto a base
// calendar, the process-wide cache of linked calendars, and the calendar tools
// that derive date ranges, group keys and subsets.
#pragma once

#include "../kevr_types.h"

// One period of a linked calendar: the first and last base-calendar period
// that belong to it. {0, 0}: none (outside the base, or a repeated date).
// Otherwise each field is what the calendar search gave (-2 none, -1 error).
struct KEVR_CAL_MAP {
  int first;
  int last;
};
static_assert(sizeof(KEVR_CAL_MAP) == 8);

// One entry of the link cache: a copy of a target calendar linked to a source.
struct KEVR_CAL_LINK_ENTRY {
  int srcid;      // calendar id of the source (base)
  int trgid;      // calendar id of the target
  int dirflag;    // direction the map was built with
  int srcndays;   // period count of the source
  int trgndays;   // period count of the target
  KEVR_CAL* cal;  // the cache's own linked copy of the target; null: free
};
static_assert(sizeof(KEVR_CAL_LINK_ENTRY) == 32);

inline constexpr int KEVR_CAL_LINK_MAX = 64;
// The link cache; filled from entry 0 upward and kept for the process.
extern KEVR_CAL_LINK_ENTRY cal_maps[KEVR_CAL_LINK_MAX];
// Releases every cached copy and empties the cache; kevr_deinit calls it, so
// that a module image unloaded after its termination leaves no copy behind.
void kevr_cal_link_release(void);
// The same, for tests between cases.
void kevr_cal_link_reset_for_tests(void);

int kevr_cal_link(KEVR_CAL* base, KEVR_CAL* cal, int flags, int dirflag);
KEVR_CAL* kevr_cal_link_search(KEVR_CAL* source, KEVR_CAL* target, int dirflag);
// The cache hits by ids and period counts, so a calendar whose dates change
// under one id (the item layer's private fiscal calendars, rebuilt for every
// company) would be given the map of its earlier dates. This makes sure the
// cached copy for the pair holds the target's present dates, rebuilding the
// entry in place when they differ: 0 / -1.
int kevr_cal_link_renew(KEVR_CAL* source, KEVR_CAL* target, int dirflag);
int kevr_cal_map(KEVR_CAL* cal, int srcflag, int dstflag, int* begdt, int rangepos);
int kevr_cal_group(KEVR_CAL* cal, int flags, int grouptype, int rangepos);
int kevr_cal_subset(KEVR_CAL* cal, KEVR_CAL* out, int flags, int grouptype, int rangepos, int lag,
                    int* begdt, int* enddt);
