#include "engine_fixture.h"

QEL_SERVICES *qel_svc = nullptr;
QEL_CONTROL *qel_ctl = nullptr;

namespace sectest {

AsgArgs::AsgArgs(const std::vector<Opt> &opts, const std::string &dir, const char *ref) {
  std::memset(libref, ' ', 8);
  std::memcpy(libref, ref, std::min<size_t>(std::strlen(ref), 8));
  libref[8] = '\0';
  pathtext = dir;
  for (const Opt &o : opts) {
    if (o.numeric) {
      numnames.push_back(o.name);
      nums.push_back(o.num);
    } else {
      charnames.push_back(o.name);
      charvals.push_back(o.text);
    }
  }
  for (auto &n : numnames) numnamep.push_back(n.data());
  for (auto &v : nums) numvalp.push_back(&v);
  for (auto &n : charnames) charnamep.push_back(n.data());
  for (auto &v : charvals) charvalp.push_back(v.data());
  path = pathtext.data();
  pathlen = static_cast<int32_t>(pathtext.size());
  args = ENG_ASGARGS{libref, &path, &pathlen, static_cast<int32_t>(nums.size()), numnamep.data(), numvalp.data(),
                     static_cast<int32_t>(charvals.size()), charnamep.data(), charvalp.data()};
}

void StateFree::operator()(ENGKEVR_LIBSTATE *st) const {
  if (st == nullptr) return;
  engkevr_free_members(st);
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

void EngineTest::SetUp() {
  host = std::make_unique<qelhost::Host>(&out);
  qel_svc = host->services();
  qel_ctl = host->control();
}

void EngineTest::TearDown() {
  host.reset();
  qel_svc = nullptr;
  qel_ctl = nullptr;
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
