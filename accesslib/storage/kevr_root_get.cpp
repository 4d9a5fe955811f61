// From a root number to its open root: the one check of a root number that
// every layer uses, reporting a bad number the way the calling routine's
// failure table asks for.
#include "../kevr_root_table.h"
#include "kevr_report.h"

bool kevr_root_in_table(int kevrnum, int limit) {
  return kevrnum >= 0 && kevrnum < max_num_roots && (limit <= 0 || kevrnum < limit) &&
         config != nullptr;
}

KEVR_CONFIG_ROOT* kevr_root_get(int kevrnum, int loc, int msg, const char* fname, int limit,
                                int args) {
  if (kevr_root_in_table(kevrnum, limit) && config[kevrnum] != nullptr) return config[kevrnum];
  if (msg == KEVR_ROOT_QUIET) return nullptr;
  switch (args) {
    case KEVR_ROOTCHK_NAME: kevr_errprintf(loc, msg, 101, 0, fname); break;
    case KEVR_ROOTCHK_NUM: kevr_errprintf(loc, msg, 101, 0, kevrnum); break;
    default: kevr_errprintf(loc, msg, 101, 0, kevrnum, fname); break;
  }
  return nullptr;
}
