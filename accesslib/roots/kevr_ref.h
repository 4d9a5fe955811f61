// The reference structure of a database: loading it from the reference file,
// saving, copying, merging and freeing it, and its alternate indexes. The
// layouts of the structure and its rows are in kevr_ref_layout.h.
#pragma once

#include "../kevr_ref_layout.h"
#include "../kevr_types.h"

#define KEVR_REF_FILENAME "kevr_ca_ref_2.bin"

// Loads the reference file at `path` into an empty structure; 0 or -1.
int kevr_caref_load(const char* path, KEVR_CA_REF* ref);
// Writes all 46 arrays to `path`; mode 8 writes little-endian, any other
// value big-endian; 0 or -1.
int kevr_caref_save(const char* path, KEVR_CA_REF* ref, int mode);
// Deep copy of a loaded reference into an empty (or matching) structure; 0 or -1.
int kevr_caref_copy(KEVR_CA_REF* dst, KEVR_CA_REF* src);
// Copies one array object (allocating *dst when null); 0 or -1.
int kevr_caref_copy_arr(KEVR_ARRAY** dst, KEVR_ARRAY** src);
// Frees every array and alternate index and clears `loaded`; 0 or -1.
int kevr_freeref(KEVR_CA_REF* ref);
// The reference inside open root `kevrnum`, or null.
KEVR_CA_REF* kevr_getref(int kevrnum);
// Merges `source` into *target array by array by sort key; 0 or -1.
int kevr_caref_merge(KEVR_CA_REF** target, KEVR_CA_REF* source);
// Builds the seven alternate indexes of a loaded reference; 0 or -1.
int kevr_caref_load_altindex(KEVR_CA_REF* ref);
// The item-module row of module id `modid` in `ca_ref`: 0 and *row; -2 and
// null when absent; -1 and null (after a report) for a null ca_ref. The
// merged sets allocate their security part through it, the item layer binds
// items with it.
int kevr_ref_itmmod_lookup(KEVR_CA_REF* ca_ref, int modid, KEVR_CA_ITM_MOD** row);
