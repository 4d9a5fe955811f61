// The layouts other module images and the catalog copy rely on, checked where
// the test program compiles them: the frame's context, the three records of
// the catalog copy, the key-list entry and the cursor, and the prefix of the
// library state that the date modules read.
#include <gtest/gtest.h>

#include "engkevr.h"

static_assert(sizeof(ENG_CONTEXT) == 1224);
static_assert(sizeof(ENGKEVR_USERS) == 1200 && offsetof(ENG_CONTEXT, engine) == 24);
static_assert(sizeof(KEVR_CONTROL) == 336);
static_assert(sizeof(KEVR_KEVR_FIELD) == 152);
static_assert(sizeof(KEVR_QEL_FIELD) == 376);
static_assert(sizeof(ENG_KEYENT) == 40);
static_assert(sizeof(ENGKEVR_CURSOR) == 224);
static_assert(offsetof(ENGKEVR_LIBSTATE_HEAD, cals) == 440 && offsetof(ENGKEVR_LIBSTATE, cals) == 440);
static_assert(offsetof(KEVR_QEL_FIELD, inoffset) == 344 && offsetof(KEVR_KEVR_FIELD, numvars) == 104);

namespace {

// The date modules reach the calendars through the state's prefix: a state
// of the engine seen as that prefix gives the same calendars.
TEST(LayoutTest, DateModulesSeeTheEnginesCalendars) {
  ENGKEVR_LIBSTATE st{};
  st.cals = cal;
  st.setid = 420;
  const auto *head = reinterpret_cast<const ENGKEVR_LIBSTATE_HEAD *>(&st);
  EXPECT_EQ(head->cals, cal);
  EXPECT_EQ(head->setid, 420);
}

}  // namespace
