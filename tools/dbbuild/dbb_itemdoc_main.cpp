// kevr_itemdoc: writes the reference page of the merged-database engine's
// applications, groups and items (docs/items.md) to standard output, from
// the catalog of a database with every set type the item layer reads.
#include <cstdio>

#include "dbb_catalog.h"

int main(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s > docs/items.md\n", argv[0]);
    return 2;
  }
  std::fputs(kevr_dbb::items_reference(kevr_dbb::catalog_for(kevr_dbb::reference_options())).c_str(), stdout);
  return 0;
}
