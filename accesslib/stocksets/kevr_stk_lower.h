// The root, module and record routines the stock sets stand on. Their owner's
// header is used when it is there; otherwise the routines are declared here
// with their documented signatures.
#pragma once

#include "../kevr_common.h"
#include "../kevr_types.h"
#include "../roots/kevr_roots.h"
#include "../storage/kevr_storage.h"
#include "../storage/kevr_files.h"
#include "../storage/kevr_scd.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../objects/kevr_cmp.h"
#include "../calendars/kevr_cal.h"

#if __has_include("../roots/kevr_rootio.h")
#include "../roots/kevr_rootio.h"
#else
int kevr_openroot(const char* root, const char* mode);
int kevr_closeroot(int kevrnum);
int kevr_newroot(const char* root);
int kevr_openmod(int kevrnum, int modnum, int bufmult);
int kevr_closemod(int kevrnum, int modnum);
int kevr_allocmod(int kevrnum, int modnum, KEVR_OBJ_ELEM** list);
int kevr_freemod(int kevrnum, int modnum, KEVR_OBJ_ELEM* list);
int kevr_set_search(int kevrnum, int setid);
int kevr_insmod(int kevrnum, KEVR_MODULE* mod);
int kevr_delmod(int kevrnum, int modnum);
int kevr_read(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list);
int kevr_insert(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list);
int kevr_update(int kevrnum, int modnum, int key, KEVR_OBJ_ELEM* list);
int kevr_delete(int kevrnum, int modnum, int key);
int kevr_objcopy(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source);
#endif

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
// The set at position pos of open root kevrnum; points the globals set,
// module and setmod at the root's and the set's tables.
KEVR_SET* kevr_stk_current_set(int kevrnum, int pos);
