// The secondary indexes a set kind's records feed: for each index, the
// fields of a record type (a row or the elements of an array of one of the
// kind's modules) that fill its key records. Each family of records that
// feeds indexes lists its rows after its records (kevr_rec_stock.h,
// kevr_rec_qtn.h, kevr_rec_zmb.h, kevr_rec_trs.h); its set kind's descriptor
// names them, and the write session's close builds the indexes from them
// (roots/kevr_scdsrc.h).
#pragma once

#include "kevr_rec_desc.h"
#include "kevr_rec_keys.h"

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
  int settype = 0;  // KEVR_SET.settype of the sets that feed the index (set by kevr_scd_sources)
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

