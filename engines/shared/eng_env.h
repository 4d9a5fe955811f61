// The environment the access library takes its directories from, checked by
// both data engines before they first start the library, so that a missing
// variable or a library directory without its files is one ERROR line in
// QEL's log that names it, and the library's own start never fails on it.
//
// KEVR_LIB is the library directory (kevr_error_msg.dat, and kevrdb_init.dat
// for the security-price engine); KEVR_ENV_ELOG and KEVR_ENV_ULOG the
// directories of the error and usage logs, written only when the init file
// sets errlogflag; KEVR_ENV_ROOT the default database root, which the
// security-price engine needs and the merged-database engine does not read
// (it names the assigned directory to the library first).
#pragma once

// Checks, in this order, KEVR_LIB (and that its directory holds the files
// `libfiles` names, a null-terminated list), then KEVR_ENV_ROOT when
// `need_root`, KEVR_ENV_ELOG and KEVR_ENV_ULOG. True when all are right;
// otherwise false after one QEL message naming the first that is not:
// 705/185 with the variable's name for one that is not set, a free ERROR
// line with the directory and the missing file for KEVR_LIB.
bool eng_env_ready(bool need_root, const char *const *libfiles);
