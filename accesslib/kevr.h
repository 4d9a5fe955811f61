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
#if __has_include("roots/kevr_rootio.h")
#include "roots/kevr_rootio.h"
#endif
#if __has_include("storage/kevr_scd.h")
#include "storage/kevr_scd.h"
#endif
#if __has_include("objects/kevr_copy.h")
#include "objects/kevr_copy.h"
#endif
#if __has_include("calendars/kevr_cal_link.h")
#include "calendars/kevr_cal_link.h"
#endif
#if __has_include("derived/kevr_ret.h")
#include "derived/kevr_ret.h"
#endif
#if __has_include("derived/kevr_adj.h")
#include "derived/kevr_adj.h"
#endif
#if __has_include("derived/kevr_trans.h")
#include "derived/kevr_trans.h"
#endif
#if __has_include("objects/kevr_edit.h")
#include "objects/kevr_edit.h"
#endif
#if __has_include("calendars/kevr_cal_fiscal.h")
#include "calendars/kevr_cal_fiscal.h"
#endif
#if __has_include("calendars/kevr_cal_text.h")
#include "calendars/kevr_cal_text.h"
#endif
#if __has_include("stocksets/kevr_stk.h")
#include "stocksets/kevr_stk.h"
#endif
#if __has_include("stocksets/kevr_ind.h")
#include "stocksets/kevr_ind.h"
#endif
