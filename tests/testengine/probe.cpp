/*
 * Counts up from 0 in one file-local variable without a reset.
 */
#include "probe.h"

namespace {
int assigns = 0;
}

int probe_count_assign() { return ++assigns; }
int probe_assigns() { return assigns; }
