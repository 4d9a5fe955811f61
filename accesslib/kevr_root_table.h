// The root table of this module image: the process globals that hold its
// structures (kevr_root_types.h), the first initialisation that fills
// them, and kevr_root_get, the one way from a root number to its open root.
// Every layer uses these, so they sit at the bottom: the globals are defined
// here (kevr_root_table.cpp); the routines that fill them are in roots/ and
// kevr_root_get is in storage/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "kevr_common.h"
#include "kevr_ref_layout.h"
#include "kevr_root_types.h"
#include "kevr_types.h"

// ---- Process globals of this module image -----------------------------------------
extern int root_init_flag;
extern int max_num_roots;
extern KEVR_CONFIG_ROOT** config;  // max_num_roots slots; null is free
extern int* fd_log;                // max_num_roots lock descriptors, -1 none
extern int size_ofs[KEVR_SIZE_OFS_COUNT];
extern KEVR_INIT_CONFIG conf_init;
extern KEVR_CA_REF ca_ref_init;
extern char ref_file_spec[256];
extern char ovu_altinitdir[256];
extern char ovu_altinitfile[256];
// Tables of the root being worked on.
extern KEVR_MODULE** module;
extern KEVR_SET** set;
extern KEVR_CONFIG_CAL** calarr;  // also the slot array of the latest calendar store operation
extern KEVR_SCD** scdarr;
extern KEVR_SETMOD** setmod;  // member table of the set being worked on
// The nine tables of conf_init, also reachable here.
extern KEVR_SETTYPE* settp_in;
extern KEVR_MODTYPE* modtp_in;
extern KEVR_OBJTYPE* objtp_in;
extern KEVR_CALTYPE* caltp_in;
extern KEVR_SCDTYPE* scdtp_in;
extern KEVR_SETIDS* setid_in;
extern KEVR_MODIDS* modid_in;
extern KEVR_CALIDS* calid_in;
extern KEVR_SCDIDS* scdid_in;

// ---- First initialisation ---------------------------------------------------------
// The library initialises itself at the first call that needs it: a report,
// a lock, a calendar copy. That is kevr_init, of roots/, above the layers that
// ask for it, so they ask through a hook that roots sets when the library is
// loaded (roots/kevr_roots_hooks.cpp).
using KEVR_INIT_HOOK = int (*)(void);
void kevr_set_init_hook(KEVR_INIT_HOOK hook);
// kevr_init through the hook: 0 when the library is (now) initialised, -1 when
// the initialisation failed or no hook is set.
int kevr_init_first(void);

// ---- Root numbers -------------------------------------------------------------------
// Argument styles of a bad-root report (class 101, destination 0): the root
// number and the routine's name, the name alone, or the number alone.
inline constexpr int KEVR_ROOTCHK_NUM_NAME = 0;
inline constexpr int KEVR_ROOTCHK_NAME = 1;
inline constexpr int KEVR_ROOTCHK_NUM = 2;
// The message number that asks kevr_root_get for no report at all (most
// routines report message 95).
inline constexpr int KEVR_ROOT_QUIET = 0;

// The open root of number kevrnum: 0 <= kevrnum < the size of the root table
// (and kevrnum < limit when limit > 0, for routines with a fixed bound such as
// 50) and config[kevrnum] holds a root. Otherwise reports location loc,
// message msg (class 101, destination 0) with the arguments `args` selects and
// returns null; msg KEVR_ROOT_QUIET returns null without a report.
KEVR_CONFIG_ROOT* kevr_root_get(int kevrnum, int loc, int msg, const char* fname, int limit = 0,
                                int args = KEVR_ROOTCHK_NUM_NAME);
// True when kevrnum names a slot of the root table (open or free), below limit
// when limit > 0. Never reports.
bool kevr_root_in_table(int kevrnum, int limit = 0);
