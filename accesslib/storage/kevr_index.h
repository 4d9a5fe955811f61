// The key index of a root (kevr_indfl.bin): the sorted keys of each module and
// set with their address records, found, walked, changed, loaded and saved.
#pragma once

#include "../kevr_types.h"

// ---- Key index ----------------------------------------------------------------------
// Selectors: module 0..55, KEVR_ANY_MODULE (-91, finds only), 56 + s for set s.
inline constexpr int KEVR_SET_SELECTOR = 56;
inline constexpr int KEVR_MAX_MODULES = 56;
inline constexpr int KEVR_MAX_SETS = 8;
inline constexpr int KEVR_KEY_TYPE = 17;   // object type of a KEVR_KEY
inline constexpr int KEVR_KEY_STORED_SIZE = 16;

int kevr_index_find(int kevrnum, int module, int key, int* addr);
int kevr_index_mod(int kevrnum, int module, int i);
int kevr_index_insert(int kevrnum, int module, int key, int addr);
int kevr_index_delete(int kevrnum, int module, int key);
int kevr_index_load(int kevrnum, int maxkeys);
// The entries a stored key index may hold, in host order: keys strictly
// ascending, none of them a position or refused code (-99 to -1; no insert
// takes those). The index of the first entry that breaks this (with the
// reason in *why), or -1. Every reader of kevr_indfl.bin runs it before the
// root opens.
int kevr_index_check(const KEVR_KEY* list, int n, const char** why);
int kevr_index_save(int kevrnum);
int kevr_index_update(int kevrnum, int newaddr, int oldaddr);
// The key at the root cursor; -1 after a message when the cursor is off the list.
int kevr_index_curr(int kevrnum);
