// File primitives of the access library, the directory globals filled from the
// environment, the process stamp of log-file names, the access-log line; the
// library version record is kevr_version.h.
#pragma once

#include <cstdio>

#include "../kevr_common.h"
#include "kevr_version.h"

inline constexpr int KEVR_DIR_SIZE = 256;      // each directory global, NUL included
inline constexpr int KEVR_STAMP_SIZE = 256;    // text returned by kevr_file_stamp
inline constexpr int KEVR_FILE_MODE = 0660;    // permission bits of created files

extern char ovu_initdir[KEVR_DIR_SIZE];
extern char ovu_emsgdir[KEVR_DIR_SIZE];
extern char ovu_lmsgdir[KEVR_DIR_SIZE];
extern char ovu_rootdir[KEVR_DIR_SIZE];
extern char ovu_pathdir[KEVR_DIR_SIZE];
extern char ovu_elogdir[KEVR_DIR_SIZE];
extern char ovu_ulogdir[KEVR_DIR_SIZE];

// open(2) with O_CLOEXEC added; created files get mode 0660. Only regular files
// open; an open for writing never follows a symbolic link, and no open waits
// on a FIFO. In a write session (kevr_journal.h) what the returned descriptor
// changes is journaled, and a file of the root with more than one hard link
// is not opened for writing. Descriptor or -1.
int kevr_file_open(const char* path, int flags);
int kevr_file_close(int fd);
// Reads exactly count bytes (looping over short reads); count or -1. Fewer bytes
// before the end of the file is a failure.
int kevr_file_read(int fd, void* buf, int count);
// kevr_file_read at file offset `offset`, in positioned reads that leave the
// descriptor's position alone; count or -1.
int kevr_file_pread(int fd, void* buf, int count, int offset);
// kevr_file_pread of count bytes into buf that also reads, in the same system
// call, up to `more` of the bytes that follow into `next`: the number of bytes
// read into next (fewer than `more` at the end of the file), or -1 as
// kevr_file_read when buf is not filled.
int kevr_file_pread_more(int fd, void* buf, int count, void* next, int more, int offset);
// The first `length` bytes of an open file mapped read-only and shared, for
// a reader that reads them where they lie for as long as it keeps the file
// open; null when the file cannot be mapped (the caller reads it instead; no
// message). A length of 0 maps nothing. The mapping outlives the descriptor
// until kevr_file_unmap. Touching a mapped byte past the end of a file that
// shrank meanwhile raises SIGBUS: only files that no writer truncates while
// they are read are mapped.
const void* kevr_file_map(int fd, int length);
void kevr_file_unmap(const void* map, int length);
// Writes exactly count bytes (looping over short writes); count or -1. A count of
// 0 fails.
int kevr_file_write(int fd, const void* data, int count);
// The new offset or -1; offsets beyond 32-bit signed range are refused.
int kevr_file_lseek(int fd, int offset, int whence);
FILE* kevr_file_fopen(const char* path, const char* mode);
// Opens a log or marker file for appending: never through a symbolic link, not
// inherited by child processes, created with mode 0660. Stream or null.
FILE* kevr_file_open_log(const char* path);
// In a write session the original of a file of the root is moved aside rather
// than removed, and the file a rename replaces likewise.
int kevr_file_remove(const char* path);
int kevr_file_rename(const char* oldpath, const char* newpath);
// 0 when the path exists, -1 otherwise; no message.
int kevr_file_search(const char* path);
int kevr_file_append(const char* target, const char* source);
// "%d_%ld" of the process id and the time in seconds, in a new 256-character text
// the caller releases with kevr_free; null on failure.
char* kevr_file_stamp(void);
// Writes a block, byte-reversed by object type for root mode 8; the caller's data
// is left as it was. The count written or -1.
int kevr_file_write_pre(int fd, const void* data, int count, int objtype,
                        int elemsize, int rootmode);
// Fills the empty directory globals from KEVR_LIB, KEVR_ENV_ROOT, KEVR_ENV_ELOG and
// KEVR_ENV_ULOG; 0 or -1.
int kevr_file_getenv(void);
// The access-log line "action|time| |cwd|login\n" into out (2000 characters).
int kevr_get_logging(const char* action, char* out);
// The local time as the 26-character calendar text with its newline (static).
char* kevr_time_now(void);
int kevr_free(void* p);
// A new array with copies of count pointers; released with kevr_free.
void** kevr_conv_pointsize(int count, void** arr);

// Empties the directory globals.
void kevr_files_reset_for_tests(void);
