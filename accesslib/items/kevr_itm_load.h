// Loading a handle's items. An application names what it wants as an item
// list: a text "[GLOBAL:]ELEMENT;ELEMENT...", each element NAME[.SUBNO][(PARAMS)]
// naming a group, a group of elements or a single item, SUBNO a keyset range
// list or "*", PARAMS the positional parameter values of a derived item, and
// the global options p(PARAMS), k[.]KEYSETS, f (footnotes) and d (data codes).
// The list is resolved against the handle's reference: groups expand into
// their items, every (item, keyset) pair becomes one KEVR_ITM entry on its
// group's item list, made from the item's reference rows (stored or derived
// data item, structure membership, sources and parameters of derived items).
// Afterwards each group gets one keyset element per keyset with the header
// items of the handle's keyset mode, and, when the handle fills its lists,
// every item of a group in every keyset of the group, in keyset-major order.
//
// Every routine returns 0 or -1 (-2 where said). A fault the layer finds
// itself is one line "Error - ..." of its own (kevr_errline: on the standard
// error stream unless the program holds such lines) or a numbered report;
// every caller up the chain adds report 50 with its own name.
// Entries loaded before a failure stay on the handle.
#pragma once

#include "kevr_itm.h"

// Longest item-list text, item-list file source and item-list file word.
#define KEVR_ITM_LIST_MAX 255

// Match flags of item loading: what an item without a data item (or derived
// data item) in the requested keyset does.
#define KEVR_ITM_MATCH_EXACT 0    // it is an error
#define KEVR_ITM_MATCH_DEFAULT 1  // the entry is kept unbound when the item's default keyset has it
#define KEVR_ITM_MATCH_SKIP 2     // it is skipped without a message

// ---- Item lists ---------------------------------------------------------------------
// Loads every element of an item list (at most KEVR_ITM_LIST_MAX characters;
// the caller's text is not changed).
int kevr_itm_load(KEVR_ITM_HNDL* h, const char* itmlist, int match_flag);
// Loads every word of an item-list file; source is PATH or GLOBAL "<" PATH.
// Each word is an element whose parameter text is everything after its first
// "(" but the last character, so the global "p" option never applies.
int kevr_itm_load_file(KEVR_ITM_HNDL* h, const char* source, int match_flag);
// Loads the group that a print option (NAME or NAME "." SUBNO, cut at the "."
// in place) selects.
int kevr_itm_load_printopt(KEVR_ITM_HNDL* h, char* printopt, const char* param, int match_flag);
// The group number and flag of a print option of the handle's application:
// 0, or -2 when the application has no such option. Trims the reference
// rows' option names in place.
int kevr_itm_find_printopt_grpnum(KEVR_ITM_HNDL* h, const char* printopt, int* grpnum, char* flag);
// One element: a group of elements (kinds 'R' and 'I', expanded member by
// member; a group that contains itself is refused), a group, or a single item.
int kevr_itm_expand_elem(KEVR_ITM_HNDL* h, const char* name, const char* subno, const char* gbl, const char* param,
                         int match_flag);
// The items of one group; grpnum is the group's 1-based place in the handle.
int kevr_itm_expand_grp(KEVR_ITM_HNDL* h, const char* grpname, const char* subno, const char* gbl,
                        const char* param, int match_flag, int grpnum);
// One item with the global options applied; grpnum -1: the item's own group.
int kevr_itm_expand_gbl(KEVR_ITM_HNDL* h, const char* itm_name, const char* subno, const char* gbl,
                        const char* param, int match_flag, int grpnum);
// One item in each of its keysets: those of subno, of the "k" option
// (keyset_arg, "" when none) or the default keyset of parent.
int kevr_itm_expand_keyset(KEVR_ITM_HNDL* h, const char* itm_name, const char* parent, const char* subno,
                           const char* param, const char* keyset_arg, int related, int match_flag, int grpnum);
// The group of a single item: the first group offering it whose kind is
// neither 'D' nor 'T', else the first group offering it.
int kevr_itm_find_grpseqnum(KEVR_ITM_HNDL* h, const char* itm_name, int* grpnum);

// ---- Items from the reference data ----------------------------------------------------
// Adds the entry of (item, keyset) at the end of *list unless it is there.
// grpnum > 0: the item's group, whose keyset base raises a lower keyset.
int kevr_itm_load_itm(KEVR_ITM_HNDL* h, KEVR_ITM** list, const char* itm_name, int keyset, const char* param,
                      int grpnum, int match_flag);
// One entry on a private copy of the item's reference row (owned by the
// entry), with the item's variant `subno` applied; appended to the group's
// list and stored in *out (null when skipped).
int kevr_itm_load_tsitm(KEVR_ITM_HNDL* h, KEVR_ITM** out, const char* itm_name, int keyset, int subno,
                        int grpnum, int match_flag);
// The source items of a derived entry, shared on the handle's source list.
int kevr_itm_load_srclist(KEVR_ITM_HNDL* h, KEVR_ITM* itm);
// The parameter values of a derived entry from its parameter text ("," between
// values, "." for a default) or the defaults.
int kevr_itm_load_paramlist(KEVR_ITM_HNDL* h, KEVR_ITM* itm, const char* param);
// Appends one value (an int, a double or a text, by the parameter's value
// type) unless the parameter has one.
int kevr_itm_load_itmparam(KEVR_ITM_HNDL* h, KEVR_ITM_PARAM_LIST** list, KEVR_ITM_PARAM* param, const void* value);
// Loads the item and binds a row holding the value, given as an int
// (value_type 2) or a text (5).
int kevr_itm_load_constant_itm(KEVR_ITM_HNDL* h, KEVR_ITM** list, const char* itm_name, const void* value,
                               int value_type, int keyset, int grpnum, int match_flag);

// ---- Keyset elements and header items ------------------------------------------------
// Keyset modes of a handle.
#define KEVR_ITM_KEYSET_NUM "NUM"  // header item KEYSET: the keyset number
#define KEVR_ITM_KEYSET_TAG "TAG"  // header item KEYSET_TAG: the keyset's tag
#define KEVR_ITM_KEYSET_EXP "EXP"  // one header item per field of the keyset
int kevr_itm_load_keysetlist(KEVR_ITM_HNDL* h);
int kevr_itm_load_keyset(KEVR_ITM** list, KEVR_ITM* itm);
int kevr_itm_load_keyset_elem_list(KEVR_ITM_HNDL* h, KEVR_ITM* elem, const char* name);
int kevr_itm_find_uniq_keyset_elem(KEVR_ITM_HNDL* h);
int kevr_itm_fill_keysetlist(KEVR_ITM_HNDL* h);
int kevr_itm_sort_keysetlist(KEVR_ITM_HNDL* h);

// ---- Filling and ordering the groups' item lists ---------------------------------------
int kevr_itm_find_uniqitm(KEVR_ITM_HNDL* h);
int kevr_itm_fill_itmlist(KEVR_ITM_HNDL* h);
int kevr_itm_sort_itmlist(KEVR_ITM_HNDL* h);
