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

// Security header (type 50). Its fields from hdr_text2 on repeat, in order and
// width, those of the name record from nm_text1 on, without shrcls.
struct KEVR_STK_HEADER {
  int32_t permno;
  int32_t hdr_num1;
  int32_t hdr_num2;
  int32_t hdr_num3;
  int32_t hdr_exchcd;
  int32_t hdr_shrcd;
  int32_t hdr_num4;
  int32_t hdr_siccd;
  int32_t begdt;
  int32_t enddt;
  int32_t hdr_dlstcd;
  char hdr_cusip[16];
  char hdr_text1[8];
  char hdr_text2[8];
  char hdr_comnam[36];
  char hdr_text3[12];
  char hdr_text4[4];
  char hdr_codes[12];
  char hdr_text5[24];
  float hdr_real1;
  int32_t hdr_num5;
};
static_assert(sizeof(KEVR_STK_HEADER) == KEVR_STK_HEADER_SIZE);
static_assert(offsetof(KEVR_STK_HEADER, hdr_dlstcd) == 40 && offsetof(KEVR_STK_HEADER, hdr_cusip) == 44 &&
              offsetof(KEVR_STK_HEADER, hdr_text1) == 60 && offsetof(KEVR_STK_HEADER, hdr_text2) == 68 &&
              offsetof(KEVR_STK_HEADER, hdr_comnam) == 76 && offsetof(KEVR_STK_HEADER, hdr_text3) == 112 &&
              offsetof(KEVR_STK_HEADER, hdr_text4) == 124 && offsetof(KEVR_STK_HEADER, hdr_codes) == 128 &&
              offsetof(KEVR_STK_HEADER, hdr_text5) == 140 && offsetof(KEVR_STK_HEADER, hdr_real1) == 164 &&
              offsetof(KEVR_STK_HEADER, hdr_num5) == 168);

// Name period (type 51), one per period in date order.
struct KEVR_STK_NAME {
  int32_t nm_num1;
  int32_t namedt;
  int32_t nameenddt;
  int32_t shrcd;
  int32_t nm_num2;
  int32_t exchcd;
  int32_t siccd;
  char ncusip[16];
  char ticker[8];
  char nm_text1[8];
  char comnam[36];
  char nm_text2[12];
  char nm_text3[4];
  char nm_codes[12];
  char shrcls[4];
  char nm_text4[24];
  float nm_real1;
  int32_t nm_num3;
};
static_assert(sizeof(KEVR_STK_NAME) == KEVR_STK_NAME_SIZE);
static_assert(offsetof(KEVR_STK_NAME, siccd) == 24 && offsetof(KEVR_STK_NAME, ncusip) == 28 &&
              offsetof(KEVR_STK_NAME, ticker) == 44 && offsetof(KEVR_STK_NAME, nm_text1) == 52 &&
              offsetof(KEVR_STK_NAME, comnam) == 60 && offsetof(KEVR_STK_NAME, nm_text2) == 96 &&
              offsetof(KEVR_STK_NAME, nm_text3) == 108 && offsetof(KEVR_STK_NAME, nm_codes) == 112 &&
              offsetof(KEVR_STK_NAME, shrcls) == 124 && offsetof(KEVR_STK_NAME, nm_text4) == 128 &&
              offsetof(KEVR_STK_NAME, nm_real1) == 152 && offsetof(KEVR_STK_NAME, nm_num3) == 156);

// NASDAQ trait period (type 55); nsd_enddt 99999999 is an open end.
struct KEVR_STK_NASDIN {
  int32_t nsd_num1;
  int32_t nsd_begdt;
  int32_t nsd_enddt;
  int32_t nsd_num2;
  int32_t nsd_num3;
  int32_t nsd_num4;
};
static_assert(sizeof(KEVR_STK_NASDIN) == KEVR_STK_NASDIN_SIZE);

// Element of a portfolio series (type 56), one per calendar period.
struct KEVR_STK_PORT {
  int32_t port_assign;
  int32_t port_num2;
  double port_stat;
};
static_assert(sizeof(KEVR_STK_PORT) == KEVR_STK_PORT_SIZE && offsetof(KEVR_STK_PORT, port_stat) == 8);

// Group period (type 57).
struct KEVR_STK_GROUP {
  int32_t grp_begdt;
  int32_t grp_enddt;
  int32_t grp_num1;
  int32_t grp_num2;
};
static_assert(sizeof(KEVR_STK_GROUP) == KEVR_STK_GROUP_SIZE);
