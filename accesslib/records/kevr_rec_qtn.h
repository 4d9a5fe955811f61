// QTN records (types 100 to 119) in their stored layout.
#pragma once

#include <cstddef>
#include <cstdint>

// Link between a QTN company and a security (type 106).
struct KEVR_QTN_LINK {
  int32_t linkdt;     // first day of the link, YYYYMMDD
  int32_t linkenddt;  // last day, 99999999 when open
  int32_t permno;
  int32_t permco;
  char linktype[4];
  char linkprim[4];
};
static_assert(sizeof(KEVR_QTN_LINK) == 24);
static_assert(offsetof(KEVR_QTN_LINK, linktype) == 16);

// Used-link work record of the composite read (type 119).
struct KEVR_QTN_LINKUSED {
  int32_t gvkey;
  int32_t flag;         // 1 used, 0 covered, -1 excluded
  int32_t permno;
  int32_t permco;
  int32_t linkdt;
  int32_t linkenddt;
  int32_t afylinkdt;
  int32_t afylinkenddt;
  int32_t qfylinkdt;
  int32_t qfylinkenddt;
  int32_t gvkeyenddt;
  int32_t fymmdd;
  char linktype[4];
  char linkprim[4];
};
static_assert(sizeof(KEVR_QTN_LINKUSED) == 56);
static_assert(offsetof(KEVR_QTN_LINKUSED, linkdt) == 16);
static_assert(offsetof(KEVR_QTN_LINKUSED, gvkeyenddt) == 40);
