// Inter-process root locks: kevr_log.dat and the writer marker kevr_write.dat.
#pragma once

// ---- Root locks ----------------------------------------------------------------------
// mode "rw" (one writer) or "r" (shared readers); rootdir ends in "/". A
// writer's marker carries its process id and stays locked until the unlock;
// a marker nobody holds locked is reported as stale and removed.
int kevr_lock_log(int kevrnum, const char* rootdir, const char* mode);
int kevr_unlock(int kevrnum, const char* rootdir, const char* mode);

// A reader of root kevrnum (locked "r") takes the writer's exclusive lock on
// the root's anchor, without waiting, to change the root as a writer would:
// 0 when it holds it (also when the root has no anchor, which no process
// locks then), -1 when another process holds a lock (no report). Whatever the
// result, the lock becomes a reader's again with kevr_lock_downgrade (0, or
// -1 after a report) and goes with kevr_unlock.
int kevr_lock_upgrade(int kevrnum, const char* rootdir);
int kevr_lock_downgrade(int kevrnum, const char* rootdir);

// For a program that replaces or extends a root's directory from outside the
// library's write sessions (the test-database builder): the writer's lock of
// the root in rootdir (ending in "/"), the exclusive lock on kevr_log.dat
// (made when missing: *made) taken without waiting, so that no reader or
// writer that locks the root opens it until the release. Refused, after a
// report, while any process holds a lock on the root or a write session of
// another process is live. A handle (>= 0), or -1. The release drops the lock
// and, with `remove`, the kevr_log.dat it made. While it holds the lock the
// process must not open the root itself: its own lock on the file would
// replace this one.
int kevr_lock_root_exclusive(const char* rootdir, bool* made);
void kevr_lock_root_release(int handle, const char* rootdir, bool remove);

// Forgets the writer markers this process holds (their locks are dropped).
void kevr_lock_reset_for_tests(void);
