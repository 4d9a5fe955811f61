// Runs a parsed `qel` program against a Host, printing notes, messages and
// listings to one stream in the order they happen.
#pragma once

#include <ostream>
#include <string>

#include "host.h"

namespace qelhost {

// Runs every statement; a failed statement is reported and the next one
// runs. Returns 0 when every statement succeeded, 1 otherwise. The host's
// libraries stay assigned; call host.terminate() to end the session.
int run_program(Host& host, const std::string& text, std::ostream& out);

// The text of `qel --help`.
const char* qel_help();

}  // namespace qelhost
