// What the tests share with the function-library probe module: the call
// block of its routines (pointers to the argument values).
#pragma once

struct FMTPROBE_ARGS {
  const double* arg[2];
};
typedef int (*FMTPROBE_FN)(const FMTPROBE_ARGS* args, double* result);
