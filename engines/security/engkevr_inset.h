// Keys from a QEL data set named by INSET=: the data set opened and its
// variables bound (engkevr_inset_open), then its rows turned into key-list
// entries (engkevr_inset_rows), which also closes it.
#pragma once

#include <cstdint>

#include "engkevr.h"

struct ENGKEVR_INSET {
  QEL_VARINFO *vi = nullptr;
  int kind = 0;              // key kind of the key variable; 0: no INSET keys
  int keyvar = -1;           // variable numbers, -1 unbound
  int begvar = -1;
  int endvar = -1;
  int typevar = -1;
  bool keyastext = false;    // the key variable is read as a text
  int64_t nobs = 0;          // rows that give keys
  char dsname[42] = {};      // LIBREF.MEMBER, for the messages
};

// Opens the data set of an INSET= value and binds its variables; the handle
// goes to state->insetds. 0, or ENG_RC_FAIL after the host message (the data
// set is closed again then; a key variable the data set lacks fails after
// QEL's text, an unknown key type after 705/36). A value without a data-set
// part fails without a message.
int engkevr_inset_open(ENGKEVR_LIBSTATE *state, const char *value, ENGKEVR_INSET *in);

// Reads at most in->nobs rows into entries from state->keylist[*filled] on,
// each checked by the key rule, then closes the data set. 0, or ENG_RC_FAIL
// when the key kind is rejected or a row's key is none the engine can read
// (705/244; the data set is closed as well).
int engkevr_inset_rows(ENGKEVR_LIBSTATE *state, ENGKEVR_INSET *in, int linkflag, int *filled,
                       bool *permkey);

// Closes what engkevr_inset_open left open.
void engkevr_inset_close(ENGKEVR_LIBSTATE *state, ENGKEVR_INSET *in);
