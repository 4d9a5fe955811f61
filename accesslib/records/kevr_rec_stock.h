// Stock records (types 50 to 59) in their stored layout.
#pragma once

#include <cstddef>
#include <cstdint>

// Record sizes of the stock records.
inline constexpr int KEVR_STK_HEADER_SIZE = 172;  // type 50
inline constexpr int KEVR_STK_NAME_SIZE = 160;    // type 51
inline constexpr int KEVR_STK_NASDIN_SIZE = 24;   // type 55
inline constexpr int KEVR_STK_PORT_SIZE = 16;     // type 56
inline constexpr int KEVR_STK_GROUP_SIZE = 16;    // type 57

// Distribution event (type 52).
struct KEVR_STK_DIST {
  int32_t distcd;
  float divamt;
  float facpr;
  float facshr;
  int32_t dclrdt;
  int32_t exdt;
  int32_t rcrddt;
  int32_t paydt;
  int32_t acperm;
  int32_t accomp;
};
static_assert(sizeof(KEVR_STK_DIST) == 40);
static_assert(offsetof(KEVR_STK_DIST, exdt) == 20);
static_assert(offsetof(KEVR_STK_DIST, acperm) == 32);

// Shares outstanding (type 53).
struct KEVR_STK_SHARE {
  int32_t shrout;
  int32_t shrsdt;
  int32_t shrsenddt;
  int32_t shrflg;
};
static_assert(sizeof(KEVR_STK_SHARE) == 16);

// Delisting (type 54).
struct KEVR_STK_DELIST {
  int32_t dlstdt;
  int32_t dlstcd;
  int32_t nwperm;
  int32_t nwcomp;
  int32_t nextdt;
  float dlamt;
  float dlretx;
  float dlprc;
  int32_t dlpdt;
  float dlret;
};
static_assert(sizeof(KEVR_STK_DELIST) == 40);
static_assert(offsetof(KEVR_STK_DELIST, dlamt) == 20);
static_assert(offsetof(KEVR_STK_DELIST, dlret) == 36);
