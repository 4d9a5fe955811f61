// Inside the stock sets: the headers of the layers below that the set routines
// stand on (root table, storage, objects, calendars, roots), and the helpers
// the stock set sources share.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "../kevr_root_table.h"
#include "../storage/kevr_storage.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_msg.h"
#include "../storage/kevr_free.h"
#include "../roots/kevr_scd.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../objects/kevr_cmp.h"
#include "../calendars/kevr_cal.h"

#include "../roots/kevr_rootio.h"

// ---- Helpers shared by the stock set sources ---------------------------------------
struct KEVR_STK_STRUCT;
// The structure's object list of a module bit; null for a bit outside the fifteen.
KEVR_OBJ_ELEM** kevr_stk_list_of(KEVR_STK_STRUCT* stk, int bit);
// Clears the fields that binding the module of `bit` set, and the bit in loaded.
void kevr_stk_unbind_module(KEVR_STK_STRUCT* stk, int bit, int events_key);
// The message name of a module bit ("STK_HEAD" ...); "?" for another bit.
const char* kevr_stk_modname(int bit);
// Fixed-range root-number test of the set layer: 0 when kevrnum lies in 0..49
// and in the root table; otherwise the bad-root report at errnum and -1.
int kevr_stk_root_range(int kevrnum, int errnum, const char* fname);
// True when the root slot holds an open root (after kevr_stk_root_range).
bool kevr_stk_root_open(int kevrnum);
