// The committed reference page of the merged-database engine's items is the
// one the builder's catalog writes: an item, group or key type added to the
// catalog without regenerating docs/items.md fails here.
#include "dbb_catalog.h"
#include "kevr_testing.h"

namespace {

TEST(ItemReference, TheCommittedPageIsCurrent) {
  const std::string page = kevr_dbb::items_reference(kevr_dbb::catalog_for(kevr_dbb::reference_options()));
  EXPECT_TRUE(page == kevr_testing::read_text(KEVR_SOURCE_DIR "/docs/items.md"))
      << "docs/items.md is not current: build/main/tools/dbbuild/kevr_itemdoc > docs/items.md";
  // Every application the engine serves, and the derived items with what they are made of.
  for (const char* part : {"## SETID 10:", "## SETID 20:", "## SETID 100:", "## SETID 250:", "## SETID 400:",
                           "## SETID 460:", "| DSHROUT | integer | 11. |", "derived (51001) from TDYLD",
                           "parameters basedate (required), baseamt (default 100)"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
}

}  // namespace
