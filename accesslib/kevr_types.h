// Structures shared across subsystems of the access library. Each is declared
// once here or in its own subsystem header; this file holds the small ones that
// several headers embed, and forward declarations of the rest.
#pragma once

#include <cstddef>
#include <cstdint>

// A window over one open file (storage/). The first nine ints are the stored
// form kept in the root configuration file.
struct KEVR_BUF {
  unsigned int kind;   // 4 data file, 6 address file
  int fd;              // the open file
  int state;           // 1 after kevr_buf_init
  int fileend;         // file length, raised by writes
  int size;            // window capacity in bytes
  int winbeg, winend;  // bytes held in the window, [winbeg, winend)
  int dirtybeg, dirtyend;  // changed bytes not yet written back
  char* window;        // size bytes, owned from kevr_buf_init to kevr_buf_close
};
static_assert(offsetof(KEVR_BUF, dirtyend) == 32);
static_assert(offsetof(KEVR_BUF, window) == 40);
inline constexpr int KEVR_BUF_STORED_SIZE = 36;

// One entry of a root's key index (object type 17); the same 16 bytes in memory
// and, big-endian, in kevr_indfl.bin.
struct KEVR_KEY {
  int32_t key;
  int32_t addr;
  uint32_t modbits0;
  uint32_t modbits1;
};
static_assert(sizeof(KEVR_KEY) == 16);

struct KEVR_TIMESERIES;
struct KEVR_ARRAY;
struct KEVR_ROW;
struct KEVR_CAL;
struct KEVR_CONFIG_CAL;
struct KEVR_CAL_MAP;
struct KEVR_SCD;
struct KEVR_FREE_ELEM;
struct KEVR_TABLE_DESC;
struct KEVR_CONFIG_ROOT;
struct KEVR_MODULE;
struct KEVR_SET;
struct KEVR_SETMOD;
struct KEVR_OBJ_ELEM;
struct KEVR_INIT_CONFIG;
struct KEVR_CA_REF;
