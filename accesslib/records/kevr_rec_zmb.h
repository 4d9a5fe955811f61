// ZMB records (types 300 to 356) in their stored layout.
#pragma once

#include <cstddef>
#include <cstdint>

// Link of a ZMB company (type 305).
struct KEVR_ZMB_LINK {
  int32_t linkdt;
  int32_t linkenddt;  // 99999999 while open
  int32_t lpermno;
  int32_t lpermco;
  char liid[4];
  char linktype[4];
  char linkprim[4];
  char unused[4];
};
static_assert(sizeof(KEVR_ZMB_LINK) == 32);
static_assert(offsetof(KEVR_ZMB_LINK, liid) == 16);

// Used link of one composite read (type 306).
struct KEVR_ZMB_LINKUSED {
  int32_t linkdt;
  int32_t linkenddt;
  int32_t linkseq;
  int32_t gvkey;
  int32_t lpermno;
  int32_t lpermco;
  int32_t usedflag;   // 1 used, -1 not used
  int32_t reserved;
  char linkprim[4];
  char linktype[4];
  char liid[4];
  char unused[4];
};
static_assert(sizeof(KEVR_ZMB_LINKUSED) == 48);
static_assert(offsetof(KEVR_ZMB_LINKUSED, linkprim) == 32);
static_assert(offsetof(KEVR_ZMB_LINKUSED, linktype) == 36);
static_assert(offsetof(KEVR_ZMB_LINKUSED, liid) == 40);

// Link range of a used link (type 307).
struct KEVR_ZMB_LINKRNG {
  int32_t linkseq;
  int32_t keyset;
  int32_t calid;
  int32_t begidx;
  int32_t endidx;
  int32_t previdx;
  int32_t begdt;
  int32_t enddt;
  int32_t prevdt;
  int32_t reserved[3];
};
static_assert(sizeof(KEVR_ZMB_LINKRNG) == 48);
