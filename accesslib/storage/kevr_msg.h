// Numbered error and trace messages of the access library, the message files
// they are read from, and the small text and integer helpers they rest on.
#pragma once

#include <cstddef>
#include <cstdio>

#include "kevr_report.h"

// ---- Bounds -----------------------------------------------------------------
inline constexpr int KEVR_MSG_MAX_FILES = 10;     // message files in all
inline constexpr int KEVR_MSG_PATH_SIZE = 256;    // path text, NUL included
inline constexpr int KEVR_MSG_LINE_SIZE = 500;    // one message-file line, NUL included
inline constexpr int KEVR_MSG_QUE_SIZE = 1000;    // cache entries
inline constexpr int KEVR_MSG_COMPOSE_SIZE = 2000;  // one composed line
inline constexpr int KEVR_TRACE_SIZE = 100;       // saved KEVR_TRACE value, NUL included
inline constexpr int KEVR_MSG_NOT_SCANNED = -99999999;  // last number of a rewound file

// One message file, in search order.
struct KEVR_MSG_FILE {
  int low;       // number on the first line
  int high;      // largest number in the file
  int last;      // number of the message last found here
  FILE* fp;      // open input stream
  char path[KEVR_MSG_PATH_SIZE];
  int nlines;    // number of lines
};

// One cached message. The three texts lie in one allocation owned by the entry;
// msgnum comes first so the cache sorts and searches with kevr_cmp_int.
struct KEVR_MSG_QUE {
  int msgnum;
  int count;     // use count
  char* numtext;
  char* name;
  char* format;
};
static_assert(offsetof(KEVR_MSG_QUE, msgnum) == 0);

extern KEVR_MSG_FILE msg_file[KEVR_MSG_MAX_FILES];
extern int msg_file_count;
extern KEVR_MSG_QUE msg_que[KEVR_MSG_QUE_SIZE];
extern int msg_que_count;
extern char err_msg[KEVR_ERR_MSG_SIZE];
extern char str_error[KEVR_ERR_MSG_SIZE];

// kevr_errprintf itself (the variadic front end) is in kevr_report.h.

// Finds a message by number (cache, then files). On 0 the three texts are set and
// stay valid until the next lookup; -1 the cache entry could not be allocated;
// -2 not found.
int kevr_errprintf_read(int msgnum, int errnum, char** numtext, char** name,
                        char** format);
// The file whose number range holds msgnum: 0 with *entry set, -2 none, 100 the
// message files cannot be opened.
int kevr_errprintf_file_locate(int msgnum, int errnum, KEVR_MSG_FILE** entry);
// Opens the message files (KEVR_MSGFILE, then the library's own); 0 or 100.
int kevr_errprintf_file_open(int msgnum, int errnum);
// Scans one opened file for its bounds and line count and rewinds it; 0.
int kevr_errprintf_msg_file_info(KEVR_MSG_FILE* entry);

// Applies a printf-style format to typed arguments, writing at most outsize - 1
// characters and a NUL. Conversions: d i u x X o ld lu lx lld f F g G e E s c p %%
// with flags, width and precision (also '*'). An argument of another kind than
// its conversion is written in its own form, a conversion without an argument
// gives nothing, and an unknown conversion (%n among them) stays as text.
// Returns the length written.
int kevr_msg_format(char* out, size_t outsize, const char* fmt,
                    const KEVR_MSG_ARG* args, int nargs);

// Closes the message files and empties the message cache; the next report
// opens the files again.
void kevr_msg_release(void);

// Fresh message state: closes the message files, empties the cache, err_msg,
// str_error and the trace state.
void kevr_msg_reset_for_tests(void);

// ---- Text and integer helpers --------------------------------------------------
// Trims the text and turns every inner run of white space into one blank, in place.
void kevr_util_squeeze(char* text);
// Order of records that begin with a 32-bit int: the first int minus the second.
int kevr_cmp_int(const void* a, const void* b);
