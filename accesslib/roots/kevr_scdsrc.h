// The secondary indexes of each set type and the fields their keys come from.
// A secondary index is derived data: the close of a write session that changed
// a module an index draws on builds that index again from what the modules
// then hold (kevr_scd_rebuild), and every other index of the root stays as it
// was. The test-database builder gets its indexes in the same way, from the
// close of the session that wrote its records.
//
// A set type declares its indexes once, in the table of kevr_scdsrc.cpp: one
// row per source of an index, naming the set type, the index id, the key
// record type, and the fields of a record type (a row or the elements of an
// array of one of the set's modules) that fill the key records; the primary
// key of every record is the key of the entity (PERMNO, GVKEY, TREASNO) it
// was read under.
//
// One root may hold sets of several types, and an index id names one index of
// the root. The index is built from the sets of the type that declares it
// first in the root's set table; sets of another type that declare the same
// id (a fundamentals set beside a stock set, both with index 1) read through
// that index and add nothing to it.
#pragma once

#include "../kevr_common.h"
#include "../records/kevr_records.h"

// One field of a record type: the number at `offset`, or the text of `width`
// bytes there. rectype 0: no field.
struct KEVR_SCD_FIELD {
  int rectype = 0;
  int offset = 0;
  int width = 0;
  bool text = false;
};

// The field `name` of the record struct `Record` (refused when compiled if it
// has none).
template <class Record>
constexpr KEVR_SCD_FIELD kevr_scd_field(const char* name) {
  constexpr int type = kevr_rec_struct<Record>::type;
  const KEVR_REC_FIELD& f = kevr_rec_field(kevr_rec_type<type>::desc, name);
  return {type, f.offset, f.width, f.kind == KEVR_FK_TEXT};
}

// Which elements of the source give a key record. A text key that is empty
// never gives one.
enum KEVR_SCD_TAKE : int {
  KEVR_SCD_EVERY,    // every element
  KEVR_SCD_NONZERO,  // the elements whose key number is not 0
  KEVR_SCD_PRIMARY,  // link elements whose primacy text (`test`) is "P" or "C"
};

// What makes two records of one entity the same, so that it is listed once.
enum KEVR_SCD_DISTINCT : int {
  KEVR_SCD_BY_KEY,     // the key (the issue code and number of a 234 record aside)
  KEVR_SCD_BY_RECORD,  // the whole record
};

struct KEVR_SCD_SOURCE {
  int settype;  // KEVR_SET.settype of the sets that feed the index
  int scdid;    // the index id
  int keytype;  // key record type: 230 int key, 231 text key, 234 int key, issue code, number
  KEVR_SCD_FIELD key;
  KEVR_SCD_FIELD iid = {};   // 234: the issue code (a text of 4 bytes)
  KEVR_SCD_FIELD ival = {};  // 234: the number; none: 0
  int take = KEVR_SCD_EVERY;
  KEVR_SCD_FIELD test = {};  // the field KEVR_SCD_PRIMARY tests
  bool fallback = false;     // only for an entity that the rows before it gave no record
  int distinct = KEVR_SCD_BY_KEY;
};

// The table: rows of one set type and index id next to each other, in the
// order their records are made. *count receives the number of rows.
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
