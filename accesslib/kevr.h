// Public header of the KEVR access library: everything a module or a tool uses.
#pragma once

#include "kevr_common.h"
#include "kevr_types.h"
#include "storage/kevr_endian.h"

// Subsystem headers; each joins as its subsystem arrives.
#if __has_include("storage/kevr_files.h")
#include "storage/kevr_files.h"
#endif
#if __has_include("storage/kevr_msg.h")
#include "storage/kevr_msg.h"
#endif
#if __has_include("storage/kevr_storage.h")
#include "storage/kevr_storage.h"
#endif
#if __has_include("objects/kevr_objects.h")
#include "objects/kevr_objects.h"
#endif
#if __has_include("calendars/kevr_cal.h")
#include "calendars/kevr_cal.h"
#endif
#if __has_include("objects/kevr_stored.h")
#include "objects/kevr_stored.h"
#endif
#if __has_include("objects/kevr_cmp.h")
#include "objects/kevr_cmp.h"
#endif
#if __has_include("roots/kevr_roots.h")
#include "roots/kevr_roots.h"
#endif
#if __has_include("storage/kevr_scd.h")
#include "storage/kevr_scd.h"
#endif
