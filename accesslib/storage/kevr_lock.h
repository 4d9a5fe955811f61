// Inter-process root locks: kevr_log.dat and the writer marker kevr_write.dat.
#pragma once

// ---- Root locks ----------------------------------------------------------------------
// mode "rw" (one writer) or "r" (shared readers); rootdir ends in "/".
int kevr_lock_log(int kevrnum, const char* rootdir, const char* mode);
int kevr_unlock(int kevrnum, const char* rootdir, const char* mode);

// Forgets which writer markers this process created.
void kevr_lock_reset_for_tests(void);
