// The read through a secondary index that the set kinds share; see
// kevr_setread.h.
#include "kevr_setread.h"

#include <cstring>

#include "../storage/kevr_report.h"
#include "kevr_scd.h"
#include "kevr_setkind.h"

namespace {

bool is_positional(int keyflag) { return keyflag <= KEVR_KEY_FIRST && keyflag >= KEVR_KEY_NEXT; }

// Reads the entity an index entry names; 0 or -1. An entry naming an entity
// the set cannot deliver is a fault of the index.
template <class K>
int read_named(const KEVR_SET_KIND* k, const KEVR_SETR_INDEX& r, int kevrnum, int setid, int entity, K key,
               void* structure, int wanted) {
  int e = entity;
  const int rc = k->read(kevrnum, setid, &e, 0, structure, wanted);
  if (rc == -1) {
    kevr_errprintf(r.loc_read, r.msg_read, 103, 0, entity, key, kevrnum, setid, wanted, r.name);
    return -1;
  }
  if (rc != 0) {
    kevr_errprintf(r.loc_missing, r.msg_missing, 101, 0, entity, kevrnum, setid, r.name);
    return -1;
  }
  return 0;
}

}  // namespace

int kevr_setr_int(const KEVR_SET_KIND* k, const KEVR_SETR_INDEX& r, int kevrnum, int setid, int* key, int keyflag,
                  void* structure, int wanted) {
  const bool positional = is_positional(keyflag);
  if (!positional && key == nullptr) {
    kevr_errprintf(r.loc_find, 1332, 101, 0, "key", r.name);
    return -1;
  }
  KEVR_SCD_KEY_INT rec{positional ? 0 : *key, 0};
  KEVR_SCD_KEY_INT hit{0, 0};
  const int entity = kevr_second_find(kevrnum, r.index, positional ? nullptr : &rec, &hit, keyflag);
  if (entity == -2 || entity == -4) return entity;
  const int shown = positional ? keyflag : *key;
  if (entity < 0) {
    if (r.find_key_ptr)
      kevr_errprintf(r.loc_find, r.msg_find, 103, 0, kevrnum, setid, static_cast<const void*>(key), r.name);
    else
      kevr_errprintf(r.loc_find, r.msg_find, 103, 0, kevrnum, setid, shown, r.name);
    return -1;
  }
  if (read_named(k, r, kevrnum, setid, entity, shown, structure, wanted) != 0) return -1;
  if (key != nullptr) *key = hit.key;
  return 0;
}

int kevr_setr_text(const KEVR_SET_KIND* k, const KEVR_SETR_INDEX& r, int kevrnum, int setid, char* key, int keyflag,
                   void* structure, int wanted) {
  const bool positional = is_positional(keyflag);
  if (!positional && key == nullptr) {
    kevr_errprintf(r.loc_find, 1332, 101, 0, "key", r.name);
    return -1;
  }
  KEVR_SCD_KEY_CUS rec{};
  KEVR_SCD_KEY_CUS hit{};
  if (!positional) {
    const size_t n = strnlen(key, sizeof rec.key);
    // A key longer than the field (15 characters and the NUL) is refused
    // rather than cut, which could find another key; or cut to the field.
    if (r.refuse_long && n >= sizeof rec.key) {
      kevr_errprintf(r.loc_find, 2055, 101, 0, int(strnlen(key, 4096)), int(sizeof rec.key) - 1, r.name);
      return -1;
    }
    std::memcpy(rec.key, key, n);
  }
  char shown[sizeof rec.key + 1] = {};
  std::memcpy(shown, rec.key, sizeof rec.key);
  const int entity = kevr_second_find(kevrnum, r.index, positional ? nullptr : &rec, &hit, keyflag);
  if (entity == -2 || entity == -4) return entity;
  if (entity < 0) {
    if (r.keyname != nullptr)
      kevr_errprintf(r.loc_find, r.msg_find, 103, 0, r.keyname, kevrnum, setid, static_cast<const char*>(shown),
                     r.name);
    else
      kevr_errprintf(r.loc_find, r.msg_find, 103, 0, kevrnum, setid, static_cast<const char*>(shown), r.name);
    return -1;
  }
  if (read_named(k, r, kevrnum, setid, entity, static_cast<const char*>(shown), structure, wanted) != 0) return -1;
  if (key != nullptr) {
    // A kind that refuses long keys gives back the key found and its NUL, no
    // more; the other the field's bytes and a NUL.
    const size_t n = r.refuse_long ? strnlen(hit.key, sizeof hit.key - 1) : sizeof hit.key;
    std::memcpy(key, hit.key, n);
    key[n] = '\0';
  }
  return 0;
}
