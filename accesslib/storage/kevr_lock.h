// Inter-process root locks: kevr_log.dat and the writer marker kevr_write.dat.
#pragma once

// ---- Root locks ----------------------------------------------------------------------
// mode "rw" (one writer) or "r" (shared readers); rootdir ends in "/". A
// writer's marker carries its process id and stays locked until the unlock;
// a marker nobody holds locked is reported as stale and removed.
int kevr_lock_log(int kevrnum, const char* rootdir, const char* mode);
int kevr_unlock(int kevrnum, const char* rootdir, const char* mode);

// Forgets the writer markers this process holds (their locks are dropped).
void kevr_lock_reset_for_tests(void);
