// QEL's in-memory data sets of library WORK and the data-set reading
// services that INSET= uses (xoopen .. xoclose). A data set has numeric
// variables (8-byte doubles, which may hold QEL's missing values) and
// character variables (blank-padded, of a fixed length), laid out one
// observation after another as QEL keeps them. Every handle a module gets is
// registered here and checked on each call, so a stale or foreign handle is
// refused instead of followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qel_services.h"

namespace qelhost {

struct DsColumn {
  std::string name;     // upper case
  int type = 1;         // 1 numeric, 2 character
  int32_t length = 8;   // 8 for numeric
  int64_t offset = 0;   // in the observation
};

// One value of a row handed to DataSet::add_row.
struct DsCell {
  bool is_text = false;
  double num = 0;
  std::string text;
  static DsCell of(double v) { DsCell c; c.num = v; return c; }
  static DsCell of(std::string t) { DsCell c; c.is_text = true; c.text = std::move(t); return c; }
};

struct DataSet {
  std::string libref = "WORK";
  std::string name;                   // upper case
  std::vector<DsColumn> cols;
  int64_t reclen = 0;
  std::vector<unsigned char> rows;    // nobs() observations of reclen bytes

  // Adds a variable after the last one; false for a name that is not a QEL
  // name, a name given twice, or a character length outside 1 to 32767.
  bool add_column(const std::string& name, int type, int32_t length = 8);
  // Appends an observation: one cell per variable; a text cell of a numeric
  // variable or a number of a character variable is converted.
  bool add_row(const std::vector<DsCell>& cells);
  int64_t nobs() const { return reclen > 0 ? int64_t(rows.size()) / reclen : 0; }
  int find(const std::string& name) const;  // -1 when absent
  double num(int64_t row, int col) const;
  std::string text(int64_t row, int col) const;  // without trailing blanks
};

class DataSetStore {
 public:
  DataSetStore();
  ~DataSetStore();
  DataSetStore(const DataSetStore&) = delete;
  DataSetStore& operator=(const DataSetStore&) = delete;

  // Stores a data set under its libref and name, replacing one of the same
  // name; readers that have the old one open keep reading it.
  void put(std::shared_ptr<const DataSet> ds);
  std::shared_ptr<const DataSet> find(const std::string& libref, const std::string& name) const;
  bool remove(const std::string& libref, const std::string& name);
  std::vector<std::string> names(const std::string& libref) const;

  // Whether the variable information handed out carries a fetch routine
  // (QEL_VARINFO::fetch); without one a module reads with xyvget.
  void set_offer_fetch(bool on) { offer_fetch_ = on; }
  bool offer_fetch() const { return offer_fetch_; }

  // Handles open now (for leak checks in tests).
  size_t open_datasets() const { return open_.size(); }
  size_t open_varinfos() const { return infos_.size(); }

  // ---- The services, for the current Host's store ----
  struct Open;
  struct Info;
  Open* open(QEL_DATASET* h);
  Info* info(QEL_VARINFO* h);
  QEL_DATASET* add_open(std::unique_ptr<Open> o);
  QEL_VARINFO* add_info(std::unique_ptr<Info> i);
  void close(Open* o);
  void drop(Info* i);

 private:
  std::unordered_map<std::string, std::shared_ptr<const DataSet>> sets_;  // "LIBREF.NAME"
  std::unordered_map<QEL_DATASET*, std::unique_ptr<Open>> open_;
  std::unordered_map<QEL_VARINFO*, std::unique_ptr<Info>> infos_;
  bool offer_fetch_ = false;
};

// A QEL name: a letter or "_", then letters, digits or "_", at most maxlen.
bool qel_name(const std::string& s, size_t maxlen);

void add_dataset_services(QEL_SERVICES& s);

}  // namespace qelhost
