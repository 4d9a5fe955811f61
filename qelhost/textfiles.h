// QEL's filerefs and text files for reading: xxrasgn names a file of
// device DISK with a fileref (given, or made up by QEL as "#LN00001" and so
// on), yxropen opens it, the opened file's `read` gives one record (line) at
// a time, yxclose closes it. Lines end at "\n" (a "\r" before it is dropped);
// a record is read whole however long it is, but no more of it is kept than
// the caller's buffer and the stand-in's limit of one megabyte hold.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "qel_services.h"

namespace qelhost {

class FileRefs {
 public:
  FileRefs();
  ~FileRefs();
  FileRefs(const FileRefs&) = delete;
  FileRefs& operator=(const FileRefs&) = delete;

  // Assigns `fileref` (upper case; empty: a new name) to `path`, which must
  // name a readable regular file. 0 with the name in `fileref`, or a code
  // with `detail`.
  int32_t assign(std::string& fileref, const std::string& path, std::string& detail);
  const std::string* path_of(const std::string& fileref) const;

  struct File;
  File* file(QEL_FILEREF* h);
  QEL_FILEREF* open(const std::string& path, int32_t& code, std::string& detail);
  void close(File* f);
  size_t open_files() const { return open_.size(); }

 private:
  std::map<std::string, std::string> refs_;
  std::unordered_map<QEL_FILEREF*, std::unique_ptr<File>> open_;
  int next_ = 1;
};

void add_file_services(QEL_SERVICES& s);

}  // namespace qelhost
