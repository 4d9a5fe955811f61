// Structures shared across subsystems of the access library. Each is declared
// once here or in its own subsystem header; this file holds the small ones that
// several headers embed, the calendar object that module images share (with a
// root's calendar slot around it), and forward declarations of the rest.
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
  int asideend;        // where the last read ended when it was one aside, else -1; never stored
  char* window;        // size bytes, owned from kevr_buf_init to kevr_buf_close
  const char* map;     // the file's first maplen bytes mapped for reading (kevr_buf_map), or null; never stored
  int maplen;
};
static_assert(offsetof(KEVR_BUF, dirtyend) == 32);
static_assert(offsetof(KEVR_BUF, asideend) == 36);
static_assert(offsetof(KEVR_BUF, window) == 40 && offsetof(KEVR_BUF, map) == 48 && sizeof(KEVR_BUF) == 64);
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

struct KEVR_CAL_MAP;  // a calendar's map against its base calendar (calendars/)

// A calendar object (calendars/): periods 1..ndays, each array 1-based with
// element 0 all zeros. It is read across module images (the date modules read
// the engine's calendars), so its layout is fixed and checked here.
struct KEVR_CAL {
  int objtype;          // 1
  int calid;            // calendar id; negative for calendars made by a caller
  int maxarr;           // elements of every array (element 0 included)
  int caltype;          // KEVR_CAL_ARR_* bits of the arrays held
  int typeinfo1;        // from the calendar-type row the calendar was made from
  int typeinfo2;
  unsigned int reserved;
  int begdate;          // first date as set by the calendar import, else 0
  int enddate;          // last date, set with begdate
  int ndays;            // periods in use
  char name[80];        // NUL-terminated
  int* callist;         // bit 1: one int per period
  int* caldt;           // bit 2: period-end date YYYYMMDD
  int (*daterange)[2];  // bit 4: begin date, end date
  int (*timerange)[4];  // bit 16: two (date, time of day) pairs
  int (*time)[2];       // bit 8: date, time of day HHMMSSmmm
  KEVR_CAL_MAP* calmap; // map against basecal; owned
  KEVR_CAL* basecal;    // base calendar of the map; not owned
};
static_assert(offsetof(KEVR_CAL, ndays) == 36);
static_assert(offsetof(KEVR_CAL, name) == 40);
static_assert(offsetof(KEVR_CAL, callist) == 120);
static_assert(offsetof(KEVR_CAL, caldt) == 128);
static_assert(offsetof(KEVR_CAL, daterange) == 136);
static_assert(offsetof(KEVR_CAL, timerange) == 144);
static_assert(offsetof(KEVR_CAL, time) == 152);
static_assert(offsetof(KEVR_CAL, calmap) == 160);
static_assert(offsetof(KEVR_CAL, basecal) == 168);
static_assert(sizeof(KEVR_CAL) == 176);

// One calendar slot of a root's calendar table.
struct KEVR_CONFIG_CAL {
  int state;      // 1 when made by kevr_cal_create
  int calid;      // key of the slot within its root
  int typeid_;    // calendar type id ("typeid" is a C++ keyword)
  int stored;     // KEVR_CAL_ARR_* bits of the arrays the calendar file holds
  int loadcnt;    // loads that read the calendar file
  int status;     // 2 created, 1 loaded, 6 free (KEVR_STATUS_DELETED)
  double spare;   // 0.0 when made; kept in the root configuration file
  KEVR_CAL calobj;
};
static_assert(offsetof(KEVR_CONFIG_CAL, spare) == 24);
static_assert(offsetof(KEVR_CONFIG_CAL, calobj) == 32);
static_assert(sizeof(KEVR_CONFIG_CAL) == 208);
// Bytes of a slot kept in the root configuration file (the six ints, spare and
// the calendar's objtype).
inline constexpr int KEVR_CONFIG_CAL_STORED_SIZE = 36;

struct KEVR_TIMESERIES;
struct KEVR_ARRAY;
struct KEVR_ROW;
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
