// Finding a member definition by name, and the member table's slots.
#include <cstring>

#include "engkevr_defs.h"
#include "engkevr_text.h"

// Length of a text in a field of n bytes: the scan stops at the first NUL or after n characters,
// so a field filled to its end without a NUL is not read past. An n of 0 or less gives 0.
int myzstrlen(const char *text, int n) {
  int k = 0;
  while (k < n && text[k] != '\0') ++k;
  return k;
}

// Only members of settype 3 depend on the set: memtype 1 goes with SETIDs 420 and 460, memtype 2
// with 400 and 440, memtype 3 with each of them.
bool engkevr_member_fits(const ENGKEVR_LIBSTATE *state, const KEVR_KEVR_FIELD &m) {
  if (m.settype != 3) return true;
  // Index series and index groups may define members of the same name.
  const int s = state->setid;
  switch (m.memtype) {
    case 1: return s == 420 || s == 460;
    case 2: return s == 400 || s == 440;
    case 3: return true;
    default: return false;
  }
}

// Returns the slot index, or -1. Names compare byte by byte, so case counts. A slot whose name
// matches but whose member does not fit the set is passed over, and the search goes on to a later
// slot of the same name.
int my_kevr_member_find(ENGKEVR_LIBSTATE *state, const char *name, int namelen) {
  if (state == nullptr || name == nullptr || namelen < 0) return -1;
  // Member names have at most 8 significant characters; a longer request
  // matches nothing.
  if (namelen > 32) return -1;
  char want[33];
  std::memcpy(want, name, static_cast<size_t>(namelen));
  want[namelen] = '\0';
  engkevr::rtrim(want);
  const int wantlen = static_cast<int>(std::strlen(want));
  for (int i = 0; i < state->nummems && i < KEVR_MAX_MEMBERS; ++i) {
    const KEVR_KEVR_FIELD &m = state->members[i].member;
    if (m.namelen <= 0 || m.namelen > 8) continue;
    if (namelen != m.namelen || wantlen > m.namelen || std::memcmp(m.name, want, static_cast<size_t>(m.namelen)) != 0)
      continue;
    if (engkevr_member_fits(state, m)) return i;
  }
  return -1;
}

// Gives slot i a new block for n records. The old block is released first, so its records are lost
// even when the allocation fails; the slot is then empty, with room 0. An n of 0 or less just
// empties it.
bool engkevr_slot_room(ENGKEVR_LIBSTATE *state, int i, int n) {
  ENGKEVR_MEMSLOT &slot = state->members[i];
  if (slot.fields != nullptr) {
    vmfree_handler(xymheap(), slot.fields, 0, QEL_MEM_NOSIZE);
    slot.fields = nullptr;
    slot.room = 0;
  }
  if (n <= 0) return true;
  slot.fields = static_cast<KEVR_QEL_FIELD *>(
      vmalcp_handler(xymheap(), int64_t{n} * int64_t{sizeof(KEVR_QEL_FIELD)}, ENGKEVR_MEM_BLOCK));
  if (slot.fields == nullptr) {
    ypmlog(705, 10);
    return false;
  }
  slot.room = n;
  return true;
}

// Walks the whole table rather than the first nummems slots, so a block held beyond the count is
// released too.
void engkevr_free_members(ENGKEVR_LIBSTATE *state) {
  for (ENGKEVR_MEMSLOT &slot : state->members) {
    if (slot.fields != nullptr) vmfree_handler(xymheap(), slot.fields, 0, QEL_MEM_NOSIZE);
    slot.fields = nullptr;
    slot.room = 0;
  }
  state->nummems = 0;
}

// The pointers lead into the record itself, so a record copied elsewhere needs this call again.
void engkevr_field_links(KEVR_QEL_FIELD *f) {
  f->nametext[sizeof f->nametext - 1] = '\0';
  f->labeltext[sizeof f->labeltext - 1] = '\0';
  f->formtext[sizeof f->formtext - 1] = '\0';
  f->iformtext[sizeof f->iformtext - 1] = '\0';
  f->rsvptr = nullptr;
  f->nname = f->nametext;
  f->nlabel = f->labeltext;
  f->nform = f->formtext;
  f->niform = f->iformtext;
}

bool engkevr_member_sound(const ENGKEVR_MEMSLOT &slot, const char *source) {
  const KEVR_KEVR_FIELD &m = slot.member;
  const char *what = nullptr;
  int var = -1;
  if (m.namelen < 1 || m.namelen > 8) what = "its name length is not 1 to 8";
  else if (m.labeln < 0 || m.labeln > 79) what = "its label length is not 0 to 79";
  else if (m.numvars < 0 || m.numvars > KEVR_MAX_VARS) what = "its number of variables is not 0 to 512";
  // Variables must lie end to end from 0: lengths 8, 8 and 12 need positions 0, 8 and 16.
  int64_t pos = 0;
  for (int j = 0; what == nullptr && j < m.numvars; ++j) {
    const KEVR_QEL_FIELD &f = slot.fields[j];
    var = j;
    const bool text = f.intype == 5 || f.intype == 105;
    if (f.nnamelen < 1 || f.nnamelen > 8) what = "its name length is not 1 to 8";
    else if (f.nlablen < 0 || f.nlablen > 79) what = "its label length is not 0 to 79";
    else if (f.nformlen < 0 || f.nformlen > 8 || f.niformlen < 0 || f.niformlen > 8) what = "a format name is longer than 8";
    else if (text ? (f.nlng < 1 || f.nlng > 32767) : f.nlng != 8) what = "its length does not fit its type";
    else if (f.npos != pos) what = "it does not follow the variable before it";
    pos += f.nlng;
  }
  if (what == nullptr) return true;
  char name[9];
  engkevr::copy_cut(name, m.name, 8);
  // A var still at -1 means the member's own values failed, before a variable was looked at.
  if (var < 0) {
    xpslog("Member %s of %s: %s %n", name, source, what);
  } else {
    xpslog("Member %s of %s, variable %d: %s %n", name, source, var + 1, what);
  }
  ypmlog(705, 132);
  return false;
}
