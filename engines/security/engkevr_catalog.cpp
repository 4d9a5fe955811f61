// The catalog copy of the member definitions: one control record, then per
// member its member record and its variable records, each stored as its byte
// image (with the text pointers zero) in an entry of type FILEFMT.
#include <cstring>

#include "engkevr_defs.h"
#include "engkevr_text.h"

using namespace engkevr;

namespace {

// Reads the next record, which must have exactly size bytes.
bool read_record(ENGKEVR_LIBSTATE *state, void *buf, int size) {
  // Cleared first so that a short read leaves zeros, not bytes of an earlier record. The caller
  // still gets false then, because len must equal size.
  std::memset(buf, 0, static_cast<size_t>(size));
  int len = 0;
  return xlmread(state->catmemhndl, buf, size, &len) == 0 && len == size;
}

}  // namespace

int engkevr_catalog_open(ENGKEVR_LIBSTATE *state, const char *path, int pathlen, KEVR_CONTROL *control) {
  // Taken before the control is touched, since a read replaces the whole record, ftid included.
  const bool reading = control->ftid == KEVR_DEF_FROM_CATALOG;
  char catname[33], entry[33];
  unpad(catname, state->catname, 32);
  unpad(entry, state->catentry, 32);
  // The control is stored as its byte image, so each text field is zeroed to keep the tail of an
  // earlier, longer text out of the catalog.
  std::memset(control->catname, 0, sizeof control->catname);
  std::memset(control->entryname, 0, sizeof control->entryname);
  std::memset(control->description, 0, sizeof control->description);
  std::memcpy(control->catname, catname, std::strlen(catname));
  std::memcpy(control->entryname, entry, std::strlen(entry));
  copy_cut(control->description, path, sizeof control->description - 1);

  // Both handles start null so that the close on the failure path skips whatever was never opened.
  state->cathndl = nullptr;
  state->catmemhndl = nullptr;
  int rc = xlopen(state->catlib, catname, static_cast<int>(std::strlen(catname)),
                  reading ? QEL_CAT_READ : QEL_CAT_UPDATE, &state->cathndl);
  if (rc == 0)
    rc = xlmopen(state->cathndl, entry, static_cast<int>(std::strlen(entry)), "FILEFMT",
                 reading ? QEL_CATM_READ : QEL_CATM_WRITE, 1024, path, pathlen, 257, &state->catmemhndl);
  if (rc == 0 && reading) {
    KEVR_CONTROL stored;
    if (!read_record(state, &stored, sizeof stored)) {
      rc = -1;
    } else {
      // Texts of a stored record end within their fields, whatever the writer left.
      stored.catname[sizeof stored.catname - 1] = '\0';
      stored.entryname[sizeof stored.entryname - 1] = '\0';
      stored.description[sizeof stored.description - 1] = '\0';
      *control = stored;
    }
  }
  // The cause is logged before the close, which may add its own message; a record of the wrong
  // size arrives here as -1.
  if (rc != 0) {
    xprrlog(0, rc);
    engkevr_catalog_close(state);
    ypmlog(705, 132);
    return -1;
  }
  return 0;
}

// The entry is closed before the catalog that holds it. Both are tried even if the first fails,
// and the handles become null, so a second call does nothing and returns 0.
int engkevr_catalog_close(ENGKEVR_LIBSTATE *state) {
  int rc = 0;
  if (state->catmemhndl != nullptr && xlmclos(state->catmemhndl) != 0) rc = -1;
  state->catmemhndl = nullptr;
  if (state->cathndl != nullptr && xlclose(state->cathndl) != 0) rc = -1;
  state->cathndl = nullptr;
  if (rc != 0) ypmlog(705, 132);
  return rc;
}

int updatm2c(ENGKEVR_LIBSTATE *state, const char *path, int pathlen, KEVR_CONTROL *control) {
  return engkevr_catalog_open(state, path, pathlen, control);
}

// Needs the entry open just past its control record and nummems already set from it. A failure
// leaves the table partly filled; the caller empties it and closes the entry.
int loadc2m(ENGKEVR_LIBSTATE *state) {
  const bool print = state->catprint == 1;
  const char *source = state->controls[state->deftype].description;
  for (int i = 0; i < state->nummems; ++i) {
    ENGKEVR_MEMSLOT &slot = state->members[i];
    if (!read_record(state, &slot.member, sizeof slot.member)) {
      ypmlog(705, 132);
      return -1;
    }
    // The label ends within its field (the rest of a label is blank).
    if (std::memchr(slot.member.label, '\0', sizeof slot.member.label) == nullptr)
      slot.member.label[sizeof slot.member.label - 1] = '\0';
    const int n = slot.member.numvars;
    // Listed before numvars is checked, so a member refused for its count still shows in the
    // listing.
    if (print) engkevr_list_member(&slot.member, i);
    if (n < 0 || n >= KEVR_MAX_VARS) {
      ypmlog(705, 132);
      return -1;
    }
    if (!engkevr_slot_room(state, i, n)) return -1;
    for (int j = 0; j < n; ++j) {
      KEVR_QEL_FIELD *f = &slot.fields[j];
      if (!read_record(state, f, sizeof *f)) {
        ypmlog(705, 132);
        return -1;
      }
      // The write stored null text pointers; they must point into this slot's own buffers again.
      engkevr_field_links(f);
      if (print) engkevr_list_field(f, j);
    }
    if (!engkevr_member_sound(slot, source)) return -1;
  }
  // Only the value 1 lists members, so a later load prints none unless the option is set again.
  state->catprint = -1;
  return 0;
}

// The count goes into the control first, because the reader learns from it how many members
// follow. Two members with 3 and 1 variables give 1 + 2 + 4 = 7 records.
int engkevr_catalog_write(ENGKEVR_LIBSTATE *state, KEVR_CONTROL *control) {
  control->imemcnt = state->nummems;
  int rc = xlmwrit(state->catmemhndl, control, sizeof *control, KEVR_CATREC_CONTROL);
  for (int i = 0; rc == 0 && i < state->nummems; ++i) {
    const ENGKEVR_MEMSLOT &slot = state->members[i];
    rc = xlmwrit(state->catmemhndl, &slot.member, sizeof slot.member, KEVR_CATREC_MEMBER);
    for (int j = 0; rc == 0 && j < slot.member.numvars; ++j) {
      // Works on a copy: the table in memory keeps its live pointers, while the stored image holds
      // no addresses.
      KEVR_QEL_FIELD f = slot.fields[j];
      f.rsvptr = nullptr;
      f.nname = f.nlabel = f.nform = f.niform = nullptr;
      rc = xlmwrit(state->catmemhndl, &f, sizeof f, KEVR_CATREC_FIELD);
    }
  }
  if (rc != 0) {
    xprrlog(0, rc);
    ypmlog(705, 132);
    return -1;
  }
  return 0;
}
