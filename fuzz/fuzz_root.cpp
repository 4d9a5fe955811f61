// A whole database made by the test-database builder, one file of it
// replaced or patched from the input, opened read-only through the stock set
// layer (root configuration file, modules, key index, address file,
// secondary indexes, calendars, module records) and read through.
// Input: byte 0 picks the file (in name order), byte 1 the way: below 128 the
// rest of the input replaces the file; else the next two bytes give an offset
// (times 4) at which the rest of the input overwrites the file's bytes.
// KEVR_FUZZ_ROOT_FILES (a name prefix) narrows the files that can be picked.
#include <algorithm>
#include <string>
#include <vector>

#include "builder_db.h"

namespace {

std::string g_root;
std::vector<std::string> g_names;
std::vector<builderdb::Bytes> g_files;

void remove_dir(void) {
  std::error_code ec;
  if (!g_root.empty()) std::filesystem::remove_all(std::filesystem::path(g_root).parent_path().parent_path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/kevr_fuzzroot_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::abort();
  if (!builderdb::make(std::string(tmpl) + "/", KEVR_FUZZ_LIBDIR "kevr_error_msg.dat", &g_root)) std::abort();
  std::atexit(remove_dir);
  // KEVR_FUZZ_ROOT_FILES=kevr_ keeps to the files whose names begin so (the
  // storage files, not the module data files), to go on past a known finding.
  const char* only = std::getenv("KEVR_FUZZ_ROOT_FILES");
  for (const auto& [name, st] : builderdb::snapshot(g_root)) {
    if (only != nullptr && name.rfind(only, 0) != 0) continue;
    g_names.push_back(name);
    g_files.push_back(st.bytes);
  }
  if (g_names.empty() || !builderdb::read_all(g_root).ok) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t which = data[0] % g_names.size();
  const std::string path = g_root + g_names[which];
  builderdb::Bytes b;
  if (data[1] < 128) {
    b.assign(data + 2, data + size);
  } else {
    if (size < 4) return 0;
    b = g_files[which];
    const size_t off = (size_t(data[2]) << 8 | data[3]) * 4;
    for (size_t i = 4; i < size; ++i)
      if (off + i - 4 < b.size()) b[off + i - 4] = data[i];
  }
  builderdb::write_file(path, b);
  const builderdb::Outcome o = builderdb::read_all(g_root);
  builderdb::write_file(path, g_files[which]);
  if (!o.ok && !o.reported) {
    std::fprintf(stderr, "finding: reading the root failed without a message (%s)\n", g_names[which].c_str());
    std::abort();
  }
  return 0;
}
