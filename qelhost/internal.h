// Pieces shared by the stand-in's own sources.
#pragma once

#include <string>
#include <vector>

#include "program.h"
#include "qel_services.h"

// The LIBNAME token stream (opaque to modules).
struct QEL_TOKSTREAM {
  std::vector<QEL_TOKEN> toks;   // the last one is the statement's end ";"
  size_t pos = 0;
};

namespace qelhost {

QEL_SERVICES* services_vector();

// Each group of services fills its slots of the vector.
void add_text_services(QEL_SERVICES& s);      // svc_text.cpp
void add_date_services(QEL_SERVICES& s);      // svc_dates.cpp
void add_dataset_services(QEL_SERVICES& s);   // datasets.cpp
void add_catalog_services(QEL_SERVICES& s);   // catalog.cpp
void add_file_services(QEL_SERVICES& s);      // textfiles.cpp

// Builds a token stream from the option tokens of a LIBNAME statement.
// `texts` keeps the token texts alive while the stream is used.
void build_tokstream(QEL_TOKSTREAM& s, const std::vector<ProgToken>& options, std::vector<std::string>& texts);
inline void tokstream_seek(QEL_TOKSTREAM& s, size_t pos) { s.pos = pos < s.toks.size() ? pos : s.toks.size() - 1; }
inline size_t tokstream_left(const QEL_TOKSTREAM& s) { return s.toks.size() - 1 - s.pos; }

}  // namespace qelhost
