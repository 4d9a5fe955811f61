// The access library as the engines and the date modules use it beyond the
// public header kevr.h: the steps the engines take inside the library. The
// security-price engine opens its calendar root and points the library's
// current root at it, reaches that root's calendar table, reads index series
// with its own reader (a set found by SETID, the key index, module records),
// walks secondary indexes for its multi-security keys, copies and clears
// series and arrays into its members' objects and shifts fiscal calendars;
// both engines point the library at an assigned directory, log the library
// version and take the library's gathered text into their own messages.
//
// Everything here is a function or a layout; no library global is reached
// from outside the library. Like kevr.h, it stands above every layer and no
// library source includes it (tools/layercheck).
#pragma once

#include "kevr.h"

// The open root: its mode, its tables made current, its calendar table; a set
// by SETID, a module record by key, a secondary index; the configuration and
// reference of an assigned directory.
#include "roots/kevr_rootread.h"
// The key records of the secondary indexes, as the engine searches them.
#include "records/kevr_rec_keys.h"
// The key index: the entity at a root's position, a key's address record.
#include "storage/kevr_index.h"
// The library's version record.
#include "storage/kevr_version.h"
// Copies of whole series and arrays (kevr_util_copy_ts, kevr_util_copy_arr).
#include "objects/kevr_copy.h"
// Clearing a series (kevr_util_clear_ts).
#include "objects/kevr_stored.h"
// A calendar shifted by a fiscal-period series (kevr_cal_shift).
#include "calendars/kevr_cal_fiscal.h"
