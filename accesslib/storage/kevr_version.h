// The version record of the library (kevr_version.cpp): the release numbers,
// its date and the texts the engines and tools print.
#pragma once

// ---- Library version record ------------------------------------------------------
struct KEVR_LIB_VERSION {
  int major;
  int minor;
  int patch;
  int date;            // YYYYMMDD
  const char* tag;
  const char* version;
};

KEVR_LIB_VERSION kevr_lib_version(void);
