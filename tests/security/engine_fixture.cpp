/*
 * Gives the tests a library state ready for the option parser, whose argument block the fixture
 * keeps because the state points into it, and joins the host's recorded messages into text that
 * can be searched.
 */
#include "engine_fixture.h"

namespace sectest {

void StateFree::operator()(ENGKEVR_LIBSTATE *st) const {
  if (st == nullptr) return;
  engkevr_free_members(st);
  // The key list goes back to the heap that xymheap gives, before the delete, which releases only
  // the struct and would lose the pointer.
  if (st->keylist != nullptr) vmfree_handler(xymheap(), st->keylist, 0, QEL_MEM_NOSIZE);
  delete st;
}

StatePtr new_state(AsgArgs &a) {
  StatePtr st(new ENGKEVR_LIBSTATE);
  std::memset(st.get(), 0, sizeof *st);
  st->asgargs = &a.args;
  st->stkkevrnum = st->indkevrnum = st->qtnkevrnum = -1;
  st->begdt = st->enddt = -1;
  return st;
}

int EngineTest::parse(const std::vector<Opt> &opts, StatePtr *outp, const char *libref) {
  args.push_back(std::make_unique<AsgArgs>(opts, "/nonexistent/", libref));
  *outp = new_state(*args.back());
  return my_kevr_load_qel_set(outp->get());
}

std::string EngineTest::log_text() const {
  std::string s;
  for (const qelhost::MsgRecord &r : host->messages().records())
    if (r.kind == qelhost::MsgRecord::XPSLOG) s += r.text + "\n";
  return s;
}

std::string EngineTest::print_text() const {
  std::string s;
  for (const qelhost::MsgRecord &r : host->messages().records())
    if (r.kind == qelhost::MsgRecord::YPSOUT) s += r.text + "\n";
  return s;
}

}  // namespace sectest
