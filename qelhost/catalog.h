// QEL's catalogs as the stand-in keeps them: files under a catalog
// directory (the `qel` runner's -c, by default the build's catalog
// directory). Catalog CAT of libref LIB is the directory LIB/CAT (lower
// case) below it; entry NAME of type TYPE is the file NAME.TYPE in it. The
// catalogs of libref WORK live in a directory of the session that is removed
// when the session ends, as QEL's WORK library is.
//
// Entry file, numbers big-endian:
//   "QELCATE1"                      8 bytes
//   description length, text        u32, bytes
//   record count                    u32
//   per record: type, length, bytes u32, u32, bytes
// A written entry is stored whole when it is closed (written to a temporary
// file beside it, then renamed over it), so a reader sees the old entry or
// the new one, never a part. Only QEL names reach a path: they cannot name
// anything outside the catalog directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qel_services.h"

namespace qelhost {

class CatalogStore {
 public:
  struct Record {
    int32_t type = 0;
    std::vector<unsigned char> bytes;
  };
  struct Entry {
    std::string desc;
    std::vector<Record> records;
  };

  CatalogStore();
  ~CatalogStore();
  CatalogStore(const CatalogStore&) = delete;
  CatalogStore& operator=(const CatalogStore&) = delete;

  void set_root(const std::string& dir) { root_ = dir; }
  const std::string& root() const { return root_; }
  // QEL's own catalogs (the default catalog of the member definitions among
  // them): a catalog that the catalog directory does not hold is read from
  // here; one that is written is made in the catalog directory.
  void set_system_root(const std::string& dir) { system_root_ = dir; }

  // Whole entries, for tools and tests: 0 or a QEL_RC_* code with `detail`.
  int32_t read_entry(const std::string& libref, const std::string& catalog, const std::string& entry,
                     const std::string& type, Entry& out, std::string& detail);
  int32_t write_entry(const std::string& libref, const std::string& catalog, const std::string& entry,
                      const std::string& type, const Entry& e, std::string& detail);

  // The directory of a catalog, created when `create`; empty with `detail`
  // (and `code`) when the names are not valid or the directory is missing.
  std::string catalog_dir(const std::string& libref, const std::string& catalog, bool create, int32_t& code,
                          std::string& detail);
  static std::string entry_file(const std::string& dir, const std::string& entry, const std::string& type);
  static int32_t load(const std::string& path, Entry& out, std::string& detail);
  static int32_t store(const std::string& path, const Entry& e, std::string& detail);

  // ---- Handles of the services ----
  struct Cat;
  struct Memb;
  Cat* cat(QEL_CATALOG* h);
  Memb* memb(QEL_CATMEMB* h);
  QEL_CATALOG* add_cat(std::unique_ptr<Cat> c);
  QEL_CATMEMB* add_memb(std::unique_ptr<Memb> m);
  int32_t close_memb(Memb* m);
  int32_t close_cat(Cat* c);
  size_t open_handles() const { return cats_.size() + membs_.size(); }

 private:
  std::string work_dir(int32_t& code, std::string& detail);
  std::string root_;
  std::string system_root_;
  std::string work_;
  std::unordered_map<QEL_CATALOG*, std::unique_ptr<Cat>> cats_;
  std::unordered_map<QEL_CATMEMB*, std::unique_ptr<Memb>> membs_;
};

void add_catalog_services(QEL_SERVICES& s);

}  // namespace qelhost
