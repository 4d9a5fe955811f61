// The merged-database engine's routines driven in-process against the QEL
// stand-in: a Host per test as QEL, library states built from LIBNAME
// options as the frame hands them over, member handles as the frame makes
// them, and small item handles made by hand for the member routines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "eng_testing.h"
#include "engxzmb.h"
#include "host.h"
#include "items/kevr_itm.h"
#include "objects/kevr_objects.h"

namespace zmbtest {

using engtest::Opt;

// The arguments of one ENGASG call, of libref Z.
struct AsgArgs : engtest::AsgArgs {
  explicit AsgArgs(const std::vector<Opt> &opts, const std::string &dir = "/nonexistent/")
      : engtest::AsgArgs(opts, dir, "Z") {}
};

// A library state as engasg starts it, freed with its key list.
struct StateFree {
  void operator()(ENGXZMB_LIBSTATE *st) const;
};
using StatePtr = std::unique_ptr<ENGXZMB_LIBSTATE, StateFree>;
StatePtr new_state(AsgArgs &a);

// A member handle as the frame makes one, on a pool of the Host.
struct Member : engtest::Member {
  using engtest::Member::Member;
  ENGXZMB_CURSOR *cursor() const { return static_cast<ENGXZMB_CURSOR *>(m.cursor); }
};

// An item handle made by hand: groups of items with reference rows of their
// own, enough for the member routines. Everything is owned by the fixture.
class FakeHandle {
 public:
  explicit FakeHandle(int settype = KEVR_SETTYPE_STK);
  ~FakeHandle();
  // A group and its items; each item is (name, data type, width, display type).
  struct ItemDef {
    std::string name;
    int type = 4;
    int len = 8;
    int disptype = 0;
    int keyset = 1;
    std::string label = "";
  };
  KEVR_ITM_GRP &add_group(const std::string &name, const std::string &label, const std::vector<ItemDef> &items);
  // An item for a group's outkey_list, header chain or calendar list.
  KEVR_ITM *item(const ItemDef &d);
  KEVR_ITM_HNDL *get() { return &h_; }

 private:
  KEVR_ITM_HNDL h_{};
  KEVR_ITM_SET set_{};
  KEVR_ARRAY grparr_{};
  std::vector<KEVR_ITM_GRP> groups_;
  std::vector<std::unique_ptr<KEVR_GRP_INFO>> grpinfos_;
  std::vector<std::unique_ptr<KEVR_ITM>> items_;
  std::vector<std::unique_ptr<KEVR_ITM_INFO>> infos_;
};

class EngineTest : public engtest::HostTest {
 protected:
  void SetUp() override;
  // Parses the options into a new state; the parser's result.
  int parse(const std::vector<Opt> &opts, StatePtr *out);
  int count(int set, int n) const { return host->messages().count(set, n); }
  // The numbers of set 939 and 705 messages logged, in order, as "set/n".
  std::vector<std::string> logged() const;
  std::string log_text() const;

  std::vector<std::unique_ptr<AsgArgs>> args;
  ENG_CONTEXT ctx{};
};

}  // namespace zmbtest
