// What the tests share with the function-library probe module: the call
// block of its routines (pointers to the argument values) is QEL's.
#pragma once

#include "qel_fmtlib.h"

using FMTPROBE_ARGS = QEL_FUNC_ARGS;
using FMTPROBE_FN = QEL_FUNC_FN;
