// The item-name lists of the fundamentals database, read from the text file
// "kevr_qtn_itemnames.dat" of the library's init directory.
//
// One item a line, fields separated by "|":
//   1 list id (one of the 23 lists of the built-in table)
//   2 item number within the list, from 1 (0 or text: the line is ignored)
//   3 .. 9 seven integer attributes
//   10, 11, 12 three short texts (9 characters kept)
//   13 a long text up to the end of the line (trailing blanks removed,
//      80 characters kept)
// Numbers are read from their leading characters. Lines of one list come
// together; item numbers need not be in order.
//
// The file is read twice: the first pass sizes every list (its highest item
// number), the second fills the records, so that the records of all lists
// live in one block, list after list in ascending list id, and each list is
// one array over its part of the block. Lines are read whole, however long;
// a line of fewer than thirteen fields is skipped with a warning.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../storage/kevr_files.h"
#include "../storage/kevr_report.h"
#include "kevr_qtn.h"

namespace {

constexpr const char* kFn = "kevr_qtn_loaditems";
constexpr int kFields = 13;
// Items a list may hold: a higher item number is refused rather than sized for.
constexpr int kMaxItems = 1000000;

// The built-in list table: slot, list id, item count (filled by the loader's
// first pass in a working copy); slots 23 to 26 are empty.
constexpr KEVR_QTN_ITEMLIST_ENTRY kLists[KEVR_QTN_ITEMLIST_SLOTS] = {
    {0, 5001, 0},  {1, 5002, 0},  {2, 5003, 0},  {3, 1001, 0},  {4, 1002, 0},  {5, 2001, 0},  {6, 2002, 0},
    {7, 4001, 0},  {8, 4002, 0},  {9, 8001, 0},  {10, 7001, 0}, {11, 7005, 0}, {12, 7008, 0}, {13, 7003, 0},
    {14, 7004, 0}, {15, 7007, 0}, {16, 7006, 0}, {17, 7002, 0}, {18, 7009, 0}, {19, 6001, 0}, {20, 6002, 0},
    {21, 3001, 0}, {22, 3002, 0}, {23, 0, 0},    {24, 0, 0},    {25, 0, 0},    {26, 0, 0},
};

// The leading number of a field: blanks, an optional sign, digits; 0 when
// the field does not start so. Values beyond an int are held at its bounds.
int leading_int(const std::string& s) {
  errno = 0;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (errno == ERANGE || v > INT_MAX) return v < 0 ? INT_MIN : INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

// Reads one whole line without its line end; false at the end of the file.
bool read_line(FILE* f, std::string* line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back(char(c));
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t bar = line.find('|', at);
    out.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return out;
}

// Copies at most width - 1 characters and a NUL.
void put_text(char* dst, size_t width, const std::string& s) {
  const size_t n = std::min(s.size(), width - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

int read_failed(FILE* f, const std::string& path) {
  std::fclose(f);
  kevr_errprintf(4217, 999, 101, 0, path.c_str());
  return -1;
}

}  // namespace

int local_itemlist_sort_cmp(const void* a, const void* b) {
  const int x = static_cast<const KEVR_QTN_ITEMLIST_ENTRY*>(a)->listid;
  const int y = static_cast<const KEVR_QTN_ITEMLIST_ENTRY*>(b)->listid;
  return (x > y) - (x < y);
}

int kevr_qtn_loaditems(KEVR_QTN_ITEMLIST* lists) {
  if (lists == nullptr) {
    kevr_errprintf(4832, 1332, 101, 0, "item lists", kFn);
    return -1;
  }
  KEVR_QTN_ITEMLIST_ENTRY table[KEVR_QTN_ITEMLIST_SLOTS];
  std::copy(std::begin(kLists), std::end(kLists), table);
  std::qsort(table, KEVR_QTN_ITEMLIST_SLOTS, sizeof table[0], local_itemlist_sort_cmp);

  const std::string path = std::string(ovu_initdir) + KEVR_QTN_ITEMNAMES_FILE;
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    kevr_errprintf(4216, 140, 101, 0, path.c_str(), kFn);
    return -1;
  }
  // First pass: the highest item number of every list.
  std::string line, prev;
  KEVR_QTN_ITEMLIST_ENTRY* cur = nullptr;
  bool first = true;
  while (read_line(f, &line)) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string id = line.substr(0, bar);
    if (first || id != prev) {
      const int listid = leading_int(id);
      if (cur == nullptr || cur->listid != listid) {
        const KEVR_QTN_ITEMLIST_ENTRY key{0, listid, 0};
        cur = listid == 0 ? nullptr
                          : static_cast<KEVR_QTN_ITEMLIST_ENTRY*>(std::bsearch(
                                &key, table, KEVR_QTN_ITEMLIST_SLOTS, sizeof table[0], local_itemlist_sort_cmp));
      }
      prev = id;
      first = false;
    }
    if (cur == nullptr) continue;
    const size_t bar2 = line.find('|', bar + 1);
    const int n = leading_int(line.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1));
    if (n > kMaxItems) {
      kevr_errprintf(4849, 2061, 11, 0, "item number", n, kFn);
      continue;
    }
    cur->count = std::max(cur->count, n);
  }
  if (std::ferror(f)) return read_failed(f, path);
  std::fclose(f);
  f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    kevr_errprintf(4848, 140, 101, 0, path.c_str(), kFn);
    return -1;
  }

  lists->nslots = KEVR_QTN_ITEMLIST_SLOTS;
  lists->itemdata_arr = static_cast<KEVR_ARRAY**>(std::calloc(KEVR_QTN_ITEMLIST_SLOTS, sizeof(KEVR_ARRAY*)));
  if (lists->itemdata_arr == nullptr) {
    std::fclose(f);
    kevr_errprintf(4832, 70, 102, 0, "itemdata_arr", kFn);
    return -1;
  }
  lists->itemdata =
      static_cast<KEVR_QTN_ITEMNAME**>(std::calloc(KEVR_QTN_ITEMLIST_SLOTS, sizeof(KEVR_QTN_ITEMNAME*)));
  if (lists->itemdata == nullptr) {
    std::fclose(f);
    kevr_errprintf(4833, 70, 102, 0, "itemdata", kFn);
    return -1;
  }
  size_t total = 0;
  for (const KEVR_QTN_ITEMLIST_ENTRY& e : table) total += size_t(e.count);
  auto* records = static_cast<KEVR_QTN_ITEMNAME*>(std::calloc(total > 0 ? total : 1, sizeof(KEVR_QTN_ITEMNAME)));
  if (records == nullptr) {
    std::fclose(f);
    kevr_errprintf(4834, 70, 102, 0, "all_lists", kFn);
    return -1;
  }
  auto* arrays = static_cast<KEVR_ARRAY*>(std::calloc(KEVR_QTN_ITEMLIST_SLOTS, sizeof(KEVR_ARRAY)));
  if (arrays == nullptr) {
    std::free(records);
    std::fclose(f);
    kevr_errprintf(4835, 70, 102, 0, "arr_ptr", kFn);
    return -1;
  }
  // Each list over its part of the block, in ascending list id.
  size_t at = 0;
  for (const KEVR_QTN_ITEMLIST_ENTRY& e : table) {
    if (e.listid == 0) continue;
    KEVR_ARRAY* a = &arrays[e.slot];
    *a = KEVR_ARRAY{0, KEVR_QTN_ITEMNAME_NUM, e.listid, int(sizeof(KEVR_QTN_ITEMNAME)), e.count, e.count, 0, records + at};
    lists->itemdata_arr[e.slot] = a;
    lists->itemdata[e.slot] = records + at;
    at += size_t(e.count);
  }

  // Second pass: the records.
  int slot = -1;
  int lineno = 0;
  first = true;
  while (read_line(f, &line)) {
    ++lineno;
    if (line.find('|') == std::string::npos) continue;
    std::vector<std::string> fld = split(line);
    if (first || fld[0] != prev) {
      const int listid = leading_int(fld[0]);
      if (slot < 0 || lists->itemdata_arr[slot]->subtype != listid) slot = kevr_qtn_locate_itemlist(lists, listid);
      prev = fld[0];
      first = false;
    }
    if (slot < 0) continue;
    const int n = leading_int(fld[1]);
    if (n == 0 || n > kMaxItems) continue;
    const int count = lists->itemdata_arr[slot]->num;
    if (n < 1 || n > count) {
      char what[96];
      std::snprintf(what, sizeof what, "item number %d of a list of %d items (%s)", n, count, kFn);
      std::fclose(f);
      kevr_errprintf(4832, 999, 101, 0, static_cast<const char*>(what));
      return -1;
    }
    if (int(fld.size()) < kFields) {
      kevr_errprintf(4849, 1241, 11, 0, lineno, path.c_str(), int(fld.size()), kFn);
      continue;
    }
    std::string& text = fld[kFields - 1];
    // The long text runs to the end of the line, "|" included.
    for (size_t i = kFields; i < fld.size(); ++i) text += "|" + fld[i];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    KEVR_QTN_ITEMNAME* r = lists->itemdata[slot] + (n - 1);
    *r = KEVR_QTN_ITEMNAME{};
    r->index = n - 1;
    for (int i = 0; i < 7; ++i) r->attr[i] = leading_int(fld[size_t(2 + i)]);
    put_text(r->text1, sizeof r->text1, fld[9]);
    put_text(r->text2, sizeof r->text2, fld[10]);
    put_text(r->text3, sizeof r->text3, fld[11]);
    put_text(r->longtext, sizeof r->longtext, text);
  }
  if (std::ferror(f)) return read_failed(f, path);
  std::fclose(f);
  return 0;
}

int kevr_qtn_locate_itemlist(KEVR_QTN_ITEMLIST* lists, int listid) {
  if (lists == nullptr || lists->itemdata_arr == nullptr) return -2;
  for (int s = 0; s < lists->nslots && s < KEVR_QTN_ITEMLIST_SLOTS; ++s) {
    const KEVR_ARRAY* a = lists->itemdata_arr[s];
    if (a != nullptr && a->subtype == listid) return s;
  }
  return -2;
}

KEVR_QTN_ITEMNAME* kevr_qtn_locate_itemdata(KEVR_QTN_ITEMLIST* lists, int listid, int itemnum) {
  const int slot = kevr_qtn_locate_itemlist(lists, listid);
  if (slot < 0 || lists->itemdata == nullptr) return nullptr;
  const KEVR_ARRAY* a = lists->itemdata_arr[slot];
  if (itemnum < 1 || itemnum > a->num) return nullptr;
  return lists->itemdata[slot] + (itemnum - 1);
}

void kevr_qtn_free_items(KEVR_QTN_ITEMLIST* lists) {
  if (lists == nullptr) return;
  // Both blocks begin at their lowest pointer: the arrays in slot order, the
  // records in list order.
  KEVR_ARRAY* arrays = nullptr;
  KEVR_QTN_ITEMNAME* records = nullptr;
  for (int s = 0; s < KEVR_QTN_ITEMLIST_SLOTS; ++s) {
    if (lists->itemdata_arr != nullptr && lists->itemdata_arr[s] != nullptr &&
        (arrays == nullptr || lists->itemdata_arr[s] < arrays))
      arrays = lists->itemdata_arr[s];
    if (lists->itemdata != nullptr && lists->itemdata[s] != nullptr &&
        (records == nullptr || lists->itemdata[s] < records))
      records = lists->itemdata[s];
  }
  std::free(arrays);
  std::free(records);
  std::free(lists->itemdata_arr);
  std::free(lists->itemdata);
  *lists = KEVR_QTN_ITEMLIST{};
}
