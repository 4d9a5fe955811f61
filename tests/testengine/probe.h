// A tiny library with process-global state, linked statically into more than
// one module: each module image must keep its own copy of the counter.
#pragma once

int probe_count_assign();   // adds one assign, returns the new count
int probe_assigns();        // assigns counted in this image
