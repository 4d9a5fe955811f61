// Write sessions of a root: everything a root opened for writing changes in its
// directory between the open and the close either all lands or none of it
// does. The file primitives (kevr_files.cpp) are the one write path of the
// library; while a root has a session, every change they make to a file of
// its directory is preceded by a record in the root's rollback journal
// kevr_journal.bin:
//   - the original bytes of a page before the first overwrite in place,
//   - the original length of a file before it first grows,
//   - that a file did not exist before it is created,
//   - that a file was moved aside (under a name the session picks) before it is
//     removed, truncated or replaced by a rename.
// The records are made durable before the change they protect. The close
// syncs what changed, appends a commit record and then removes the moved-aside
// files and the journal. A journal without its commit record is hot: the next
// write open of the root rolls it back (moved files back, pages rewritten,
// lengths cut, created files removed); a journal with it is rolled forward (the
// moved-aside files removed). A reader that finds a hot journal rolls it back
// itself when it may write the root and holds it alone, and refuses the root
// otherwise.
//
// The journal is held with an fcntl lock while its session lives, so another
// process tells a live session (lock held) from the leftover of one that died
// (lock free), also in roots that use no lock files.
//
// Journal file, numbers big-endian: a 16-byte header ("KEVRJRN1", the writer's
// process id, 0) and records of a 20-byte head (kind, 3 zero bytes, name
// length, a, b, payload length), the name, the payload and a 32-bit FNV-1a sum
// over head, name and payload. Kinds: 'O' original length a of file name; 'P'
// original bytes at offset a (the payload); 'N' the file did not exist; 'M' the
// file was moved to the name in the payload; 'C' commit. A record that does not
// check ends the journal: nothing it would have protected was done.
#pragma once

#include <cstdint>

inline constexpr const char* KEVR_JOURNAL_FILE = "kevr_journal.bin";

// Begins the write session of root kevrnum in rootdir (ending in "/", or empty
// for the working directory). A journal left by a session that died is rolled
// back (or forward) first; then a new journal is created and locked, which also
// proves that the directory can be written. 0, or -1 after a message with
// nothing of the root changed.
int kevr_journal_begin(int kevrnum, const char* rootdir);

// Ends the session of kevrnum. With commit true the changes stay: everything
// changed is synced, the commit record written and the journal removed; a
// failure before the commit record rolls the session back. With commit false,
// or when a step of the session failed (kevr_journal_failed), the session is
// rolled back. 0 when the session committed, -1 after a message otherwise (the
// journal stays hot when even the rollback failed). No session: 0.
int kevr_journal_end(int kevrnum, bool commit);

// True when kevrnum has a write session.
bool kevr_journal_active(int kevrnum);
// True when a change of kevrnum's session failed or was refused, so that the
// session can only be rolled back.
bool kevr_journal_failed(int kevrnum);

// For a read open: 0 when rootdir holds no journal (or one whose commit
// record is written: only its clearing up is left); 1, without a report,
// when it holds the journal of a session that died unfinished; otherwise -1
// after a message (a live session, a journal that is no regular file).
int kevr_journal_check_read(const char* rootdir);
// What a read open does with a journal kevr_journal_check_read gave 1 for.
// With may_write (the reader holds the root as a writer would: alone, in a
// directory it can write) it rolls the session back as the next write open
// would, and the root reads as before the session: 0. Otherwise, or when the
// rollback fails, -1 after the reader's refusal (the root holds the journal of
// an unfinished session, which the next write open rolls back).
int kevr_journal_read_recover(const char* rootdir, bool may_write);

// ---- Hooks of the file primitives -------------------------------------------
// Each returns 0 to go on, or -1 with errno set when the operation must not be
// made (the caller reports it as its own failure). They do nothing for paths
// outside every session's directory.

// Before open(2) with these flags. May add O_CREAT to *flags when a file that
// is truncated was first moved aside.
int kevr_journal_before_open(const char* path, int* flags);
// After a successful open(2) for writing: -1 with errno EMLINK when the file
// is one of the root's files as the session found it and has more than one
// hard link (the caller closes it and refuses the open).
int kevr_journal_after_open(const char* path, int fd);
// Before count bytes are written at the descriptor's current offset.
int kevr_journal_before_write(int fd, int count);
// After a write that failed or was short.
void kevr_journal_write_failed(int fd);
// Before rename(2); the rename itself is made by the caller.
int kevr_journal_before_rename(const char* from, const char* to);
// In place of remove(3) for a path of a session: *handled is set when the
// journal dealt with the path (it moved the file aside), and the caller then
// removes nothing.
int kevr_journal_remove(const char* path, bool* handled);

// ---- Fault injection for tests ----------------------------------------------
// Every step that changes a file while a session is active (a journal record,
// a data write, a creation, a rename or removal, a sync), the rollback's steps
// included, calls the hook with its number counted from 1 since the hook was
// set. A hook that returns an errno value fails that step with it; 0 lets it
// through. Null removes the hook.
using KEVR_JOURNAL_FAULT_HOOK = int (*)(int step);
void kevr_journal_set_fault_hook(KEVR_JOURNAL_FAULT_HOOK hook);
// Steps counted since the hook was last set (also without a hook).
int kevr_journal_steps(void);

// Forgets every session (their journals stay as they are) for tests.
void kevr_journal_reset_for_tests(void);
