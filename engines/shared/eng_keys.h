// What the two data engines share besides the frame: the copy of the ENGASG
// arguments, the key-list entry, and the small routines around them (the key
// as text for messages, the member's message text, the pending-key list, the
// note and the termination routine). eng_keys.cpp is compiled into each
// engine module; the few things in which the engines differ (their key
// kinds, the text for a kind they do not know, where their cursor keeps the
// current key, what they release at termination) come from the engine as
// one ENG_ENGINE record that each module defines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "eng_image.h"

struct ENG_MEMBER;

// The engine's copy of the arguments of one ENGASG call. The argument arrays
// are the frame's and live only during the call; libref, path and its length
// belong to the library entry and live as long as the library.
struct ENG_ASGARGS {
  char *libref;        // 8 characters, blank-padded
  char **path;         // the library's directory text
  int32_t *pathlen;
  int32_t nnum;
  char **numnames;
  double **numvals;
  int32_t nchar;
  char **charnames;
  char **charvals;     // NUL-terminated, at most 256 characters
};
static_assert(std::is_standard_layout_v<ENG_ASGARGS>);

// One key-list entry, 40 bytes: kind, the key's own date range (-1 none), the
// fiscal flag of that range, the numeric key and the key text (at most 19
// characters and a NUL, upper case; empty for keys given as numbers).
#define ENG_KEYTEXT_SIZE 20
struct ENG_KEYENT {
  int32_t keytype;
  int32_t begdt;
  int32_t enddt;
  int32_t fiscal;
  int32_t numkey;
  char keytext[ENG_KEYTEXT_SIZE];
};
static_assert(sizeof(ENG_KEYENT) == 40);
static_assert(offsetof(ENG_KEYENT, numkey) == 16 && offsetof(ENG_KEYENT, keytext) == 20);

// The current key of a read cursor as both engines keep it, 32 bytes: the
// kind as one byte, the key text, the numeric key and the row. The note of an
// observation is exactly these bytes.
struct ENG_CURKEY {
  uint8_t keykind;
  char keytext[ENG_KEYTEXT_SIZE];
  uint8_t rsv[3];
  int32_t numkey;
  int32_t row;
};
static_assert(sizeof(ENG_CURKEY) == 32);
static_assert(offsetof(ENG_CURKEY, numkey) == 24);

// One node of a cursor's pending-key list: a key and the next node. The head
// of the list is a node the cursor holds itself.
struct ENG_KEYNODE {
  int32_t key;
  int32_t rsv;
  ENG_KEYNODE *next;
};
static_assert(sizeof(ENG_KEYNODE) == 16);

// What an engine tells the shared routines: key kinds 1 to `maxkind` exist;
// `textkinds` has bit k set for each kind k given as text; `badkind` is the
// text for a kind outside the range; `curkey` is where the engine's cursor
// holds its ENG_CURKEY; `terminate`, when not null, releases what the module
// image still holds when QEL terminates the engine.
struct ENG_ENGINE {
  int32_t maxkind;
  uint32_t textkinds;
  const char *badkind;
  size_t curkey;
  void (*terminate)(void);
};

// Defined once by each engine module.
extern const ENG_ENGINE eng_engine;

// Numeric key value of an option or data-set value: the value truncated when
// 0 <= value <= 2147483647, else 0 (missing values and NaNs included).
int32_t eng_key_value(double v);

// The key as text into buf (room for ENG_KEYTEXT_SIZE + 1 bytes): text kinds
// as their 20 characters, blank-padded; kind 0 its text when not empty, else
// its number; the other known kinds their number; any other kind the
// engine's `badkind` text.
void getKey(const ENG_CURKEY *cur, char *buf);

// Copies text into the member's message buffer (at most 999 characters and a
// NUL) and sets the message length to the copied length + 1.
void set_errmsg(const char *text, ENG_MEMBER *m);

// Frees every node after the head into the pool and leaves the head's link
// null; returns the pool.
void *freeLinkedList(void *pool, ENG_KEYNODE *head);

// ENGNOT: the 32 bytes of the cursor's current key into the note.
int engnot(ENG_MEMBER *m, void *note);

// ENGTRM: the engine's own release (the frame deletes its pool after it).
int engtrm(void);
