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

// Forgets the writer markers this process holds (their locks are dropped).
void kevr_lock_reset_for_tests(void);
