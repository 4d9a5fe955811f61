// The message file and KEVR_TRACE: the input holds the trace letters (up to
// the first newline) and the message file. Messages of many numbers are
// composed with arguments of every kind, into every destination.
#include "fuzz_support.h"
#include "storage/kevr_files.h"
#include "storage/kevr_msg.h"

namespace {
FILE* devnull() {
  static FILE* f = std::fopen("/dev/null", "w");
  return f;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup_once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size < 200 ? size : 200));
  std::string trace;
  if (nl != nullptr) {
    trace.assign(reinterpret_cast<const char*>(data), size_t(nl - data));
    for (char& c : trace)
      if (c == '\0') c = ' ';
    size -= size_t(nl - data) + 1;
    data = nl + 1;
  } else {
    trace = "em";
  }
  fz::write_file("kevr_error_msg.dat", data, size);
  kevr_msg_reset_for_tests();
  std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", fz::dir().c_str());
  setenv("KEVR_TRACE", trace.c_str(), 1);
  unsetenv("KEVR_MSGFILE");

  // Numbers of the file's own lines, and some around them.
  int nums[8] = {50, 0, -1, 999, 9999, 2147483647, 1, 100};
  int k = 1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i + 1 < size && k < 8; ++i)
    if (i == 0 || text[i - 1] == '\n') nums[k++] = std::atoi(text.c_str() + i);

  char out[64];
  for (int n : nums) {
    kevr_errprintf(1, n, 101, 0, "text", 42, 3.5, 'c', -7L, 9u);
    kevr_errprintf(2, n, 102, 0);
    kevr_errprintf(3, n, 11, KEVR_DEST_BUFFER, out, int(sizeof out), "x", nullptr);
    kevr_errprintf(4, n, 103, KEVR_DEST_BUFFER, out, 1, 1, 2, 3, 4, 5, 6, 7, 8);
    kevr_errprintf(5, n, 14, KEVR_DEST_STREAM, devnull(), n, "y");
    char* numtext = nullptr;
    char* name = nullptr;
    char* format = nullptr;
    if (kevr_errprintf_read(n, 6, &numtext, &name, &format) == 0) {
      if (!numtext || !name || !format) std::abort();
      fz::sink = std::strlen(numtext) + std::strlen(name) + std::strlen(format);
    }
  }
  err_msg[0] = '\0';
  kevr_msg_reset_for_tests();
  std::snprintf(ovu_emsgdir, sizeof ovu_emsgdir, "%s", KEVR_FUZZ_LIBDIR);
  setenv("KEVR_TRACE", "em", 1);
  return 0;
}
