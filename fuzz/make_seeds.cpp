// Writes the seed corpora of the fuzz targets: a small root made through the
// library's own writers, each file given the input prefix its target expects,
// and (with the test-database builder) every file of a builder-made database
// for the whole-root target.
#include "small_root.h"

#ifdef KEVR_SEEDS_WITH_BUILDER
#include "builder_db.h"
#include "roots/kevr_config.h"

namespace {

// Seeds of fuzz_root: each file whole (way 0), and each file patched at its
// start with its own first bytes (way 128).
int write_root_seeds(const std::string& corpus) {
  char tmpl[] = "/tmp/kevr_rootseeds_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  std::string root;
  const bool built = builderdb::make(std::string(tmpl) + "/", KEVR_FUZZ_LIBDIR "kevr_error_msg.dat", &root);
  int i = 0;
  for (const auto& [name, st] : builderdb::snapshot(built ? root : std::string(tmpl))) {
    if (!built) break;
    smallroot::Bytes whole{uint8_t(i), 0};
    whole.insert(whole.end(), st.bytes.begin(), st.bytes.end());
    smallroot::seed(corpus, "fuzz_root", (name + ".whole").c_str(), whole);
    smallroot::Bytes patch{uint8_t(i), 128, 0, 0};
    patch.insert(patch.end(), st.bytes.begin(), st.bytes.begin() + long(std::min<size_t>(st.bytes.size(), 16)));
    smallroot::seed(corpus, "fuzz_root", (name + ".patch").c_str(), patch);
    ++i;
  }
  kevr_reset_for_tests();
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  return built ? 0 : 1;
}

}  // namespace
#endif

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (smallroot::write_seeds(argv[1], KEVR_FUZZ_LIBDIR) != 0) return 1;
#ifdef KEVR_SEEDS_WITH_BUILDER
  // The small root's harness state is replaced by the builder's library.
  smallroot::teardown_library();
  if (write_root_seeds(argv[1]) != 0) return 1;
#endif
  return 0;
}
