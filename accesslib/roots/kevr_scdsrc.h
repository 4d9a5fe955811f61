// The secondary indexes of each set kind and the fields their keys come from.
// A secondary index is derived data: the close of a write session that changed
// a module an index draws on builds that index again from what the modules
// then hold (kevr_scd_rebuild), and every other index of the root stays as it
// was. The test-database builder gets its indexes in the same way, from the
// close of the session that wrote its records.
//
// A set kind declares its indexes once, after the descriptions of its records
// (records/kevr_rec_index.h): one row per source of an index, naming the index
// id, the key record type, and the fields of a record type (a row or the
// elements of an array of one of the set's modules) that fill the key
// records; the primary key of every record is the key of the entity (PERMNO,
// GVKEY, TREASNO) it was read under. The kind's descriptor names the rows
// (roots/kevr_setkind.h); the close reads them for every set of a root,
// whatever kinds a program uses, from the table below.
//
// One root may hold sets of several types, and an index id names one index of
// the root. The index is built from the sets of the type that declares it
// first in the root's set table; sets of another type that declare the same
// id (a fundamentals set beside a stock set, both with index 1) read through
// that index and add nothing to it.
#pragma once

#include "../kevr_common.h"
#include "../records/kevr_records.h"
#include "../records/kevr_rec_index.h"

// The rows of every kind, each with the set type of its kind: rows of one set
// type and index id next to each other, in the order their records are made.
// *count receives the number of rows.
const KEVR_SCD_SOURCE* kevr_scd_sources(int* count);

// ---- Write sessions ------------------------------------------------------------
// kevr_openroot calls kevr_scd_track for a root it opens for writing, which
// holds the root's built indexes unsearchable for the session and remembers
// them; the record writers (kevr_insert, kevr_update, kevr_delete) note each
// module they change and the index builders each index they make anew;
// kevr_closeroot calls kevr_scd_rebuild and kevr_scd_settle before it saves the
// key index and the configuration, and kevr_scd_untrack when the root is
// released.
void kevr_scd_track(int kevrnum);
void kevr_scd_note(int kevrnum, int modnum);
void kevr_scd_note_index(int kevrnum, int id);
void kevr_scd_untrack(int kevrnum);
// Builds again every declared index of the root that the session's changes
// reach: one of whose source modules the session changed, or every one when
// the root's sets or their modules changed. An index the session built itself
// (kevr_second_add) stays as the session built it, and so does every index
// that no set of the root declares. The sources are read once per entity.
// 0, or -1 after a report (the caller then rolls the session back).
int kevr_scd_rebuild(int kevrnum);
// The end of the session's indexes: the ones it kept are searchable again; one
// it began to build and did not finish is deleted. 0, or -1 after a report.
int kevr_scd_settle(int kevrnum);
