// The read through a secondary index that the set kinds share: the index is
// searched by an integer or a text key (or stepped by a positional key code),
// and the entity the entry names is read by the kind's own read (its
// descriptor's `read`). The report locations and messages are the reader's
// (KEVR_SETR_INDEX), one table per reader beside the kind's routines.
#pragma once

#include "../kevr_common.h"

struct KEVR_SET_KIND;

struct KEVR_SETR_INDEX {
  int index;                     // the secondary index id
  int loc_find, msg_find;        // the index search fails
  int loc_read, msg_read;        // the read of the entity the entry names fails
  int loc_missing, msg_missing;  // the set does not hold that entity
  const char* name;
  bool find_key_ptr = false;      // the search failure's report names the key by its address
  const char* keyname = nullptr;  // text keys: the key's name, first in the search failure's report
  bool refuse_long = false;       // text keys: a key as long as the record's field is refused (else cut to it)
};

// 0 with the entity read into `structure` and *key the index key found
// (text keys with their NUL), -2 no entry has the key, -4 no entry at the
// position, -1 after a report.
int kevr_setr_int(const KEVR_SET_KIND* k, const KEVR_SETR_INDEX& r, int kevrnum, int setid, int* key, int keyflag,
                  void* structure, int wanted);
int kevr_setr_text(const KEVR_SET_KIND* k, const KEVR_SETR_INDEX& r, int kevrnum, int setid, char* key, int keyflag,
                   void* structure, int wanted);
