// The init configuration of this module image (kevrdb_init.dat or the global
// reference) and its links, the global reference, and the test reset of all
// process state.
#pragma once

#include "../kevr_root_table.h"
#include "kevr_ref.h"
#include "kevr_rootread.h"

#define KEVR_INIT_FILENAME "kevrdb_init.dat"

// ---- Configuration ----------------------------------------------------------------
int kevr_init_config_from_file(KEVR_INIT_CONFIG* cfg, const char* path);
// Links module-type objects to object types and set-type members to module
// types in conf_init; links that find no match are -1.
int kevr_link_config(KEVR_INIT_CONFIG* cfg);
int kevr_freeconfig(KEVR_INIT_CONFIG* cfg);
// Checked use of the links: the module type of a set-type member, the object
// type of a module-type object, from conf_init; null after a report when the
// link is unset (-1) or outside the table. `caller` names the reporting function.
KEVR_MODTYPE* kevr_config_member_modtype(const KEVR_MODTYPEINFO* member, const char* caller);
KEVR_OBJTYPE* kevr_config_elem_objtype(const KEVR_MODTYPEELEM* elem, const char* caller);
// kevr_init_ref is kevr_rootread.h.
int kevr_init_config_from_ref(KEVR_INIT_CONFIG* cfg, KEVR_CA_REF* ref);
int dataitm_altidx_sortcmp(const void* a, const void* b);
int dataitm_altidx_searchcmp(const void* key, const void* elem);

// Test support: frees and zeroes all process state of this module image
// (configuration, reference, root table, log streams, directories, and the
// state of the other subsystems that offer a reset).
void kevr_reset_for_tests(void);
// A layer above roots whose process-wide state that reset must forget adds
// its own reset when the library is loaded (the layers below are called
// directly when they are linked). At most 8; each is called once per reset.
void kevr_add_reset_for_tests(void (*reset)(void));
