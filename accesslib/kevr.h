// The KEVR access library as programs outside it use it: engines, date
// modules, the database builder, benchmarks and end-to-end tests. Everything
// else (the root table and its globals, storage, stored forms, comparators,
// test resets) is inside the library, in the internal headers of each folder;
// no library source includes this header.
#pragma once

// Results, key codes, flags, message classes and destinations.
#include "kevr_common.h"
// Reporting: kevr_errprintf and kevr_errline.
#include "storage/kevr_report.h"
// Layouts every subsystem shares: file windows, key entries, calendar objects and slots.
#include "kevr_types.h"
// Big-endian numbers of the database files, converted on any host.
#include "storage/kevr_endian.h"
// Objects: time series, arrays, rows, object lists, their checks and text helpers.
#include "objects/kevr_objects.h"
// Calendars: calendar objects, a root's calendars, date arithmetic and search.
#include "calendars/kevr_cal.h"
// Roots: kevr_init, library directories, opening, creating and closing roots, root information.
#include "roots/kevr_roots.h"
// Stock sets: the security structure, opening, reading by every key, writing.
#include "stocksets/kevr_stk.h"
// Index sets and the company reads of stock sets.
#include "stocksets/kevr_ind.h"
// Merged (ZMB) sets: the company structure, its open and close, allocation,
// reference files, data-item lookups, overlays and write side.
#include "merged/kevr_zmb.h"
// Treasury sets: the issue structure, opening and reading by every key, the
// global series, writing and set administration, data-item lookups.
#include "treasury/kevr_trs.h"
// Derived data: returns, delisting returns, shares and adjustment factors.
#include "derived/kevr_ret.h"
#include "derived/kevr_adj.h"
// Translations of series between calendars.
#include "derived/kevr_trans.h"
// The item layer: item handles over the reference data of a database, the
// generic set dispatch, item indexes, binding and release.
#include "items/kevr_itm.h"
// Loading a handle's items: item lists, entries from the reference data,
// keyset elements and their header items, filled and ordered group lists.
#include "items/kevr_itm_load.h"
// Opening a loaded handle, reading it entity after entity by key or in
// sequence, its key items and item values.
#include "items/kevr_itm_open.h"
// Fundamentals (QTN) sets: the company structure, reading, writing, fiscal
// ranges, used links, date-range deletion, overlays and item-name lists.
#include "fundamentals/kevr_qtn.h"
// Subsets: subset parameters and the drivers the readers call, validity
// tests, name histories, date-range deletion and the frequency subset.
#include "subsets/kevr_subset.h"
// Options of the stock print tool: parsing, applying, converters and help.
#include "subsets/kevr_stkopt.h"
