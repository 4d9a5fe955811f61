// Reads the price of PERMNO 10001 on its first day from the daily stock set
// of the root it is given, as a program of another project would.
#include <cstdio>

#include "kevr.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (kevr_init() != 0) return 3;
  KEVR_STK_STRUCT stk{};
  const int k = kevr_stk_open(argv[1], 10, &stk, STK_ALL_MODULES, "R", 0);
  int permno = 10001;
  if (k < 0 || kevr_stk_read(k, 10, &permno, 0, &stk, STK_ALL_MODULES) != 0) return 4;
  std::printf("%d %g\n", stk.header->permno, double(stk.prc[stk.prc_ts->beg]));
  kevr_stk_close(k, 10, &stk);
  return 0;
}
