// The merged set kind (set type 4): its 29 modules, indexes, routines and the
// report locations of its write side. A new set takes a copy of the ZMB code
// and data-group reference of the library's alternate init directory.
#include <array>
#include <iterator>
#include <string>

#include "../kevr_root_table.h"
#include "../roots/kevr_setkind.h"
#include "kevr_zmb_internal.h"
#include "kevr_zmb_refparts.h"

namespace {

// kevr_zmb::kModules, which is constant-initialised, by bit and name.
const std::array<KEVR_SET_KIND_MODULE, kevr_zmb::kNumModules> kKindModules = [] {
  // Entry i describes the same module as kevr_zmb::kModules[i], so both tables keep one order.
  // This copy may be made at program start, when the order between source files is not fixed. It
  // can rely on kModules only because that table needs no run-time initialisation of its own.
  std::array<KEVR_SET_KIND_MODULE, kevr_zmb::kNumModules> a{};
  for (int i = 0; i < kevr_zmb::kNumModules; ++i) a[size_t(i)] = {kevr_zmb::kModules[i].bit, kevr_zmb::kModules[i].bitname};
  return a;
}();

// Gives the kind table an init routine without arguments by fixing the one argument of
// kevr_zmb_init to null.
int init_layer() { return kevr_zmb_init(nullptr); }

// The kind's slot passes a reference that the ZMB lookup has no use for, so it is dropped here.
// The cast checks nothing: s must point to a KEVR_ZMB.
int lookup(KEVR_CA_REF*, const char* item, int keyset, void* s, int* index) {
  return kevr_data_itm_lookup(item, keyset, static_cast<KEVR_ZMB*>(s), index);
}

// The new root's "kevr_zmb_ca_ref.bin": the one of the library's alternate
// init directory, loaded and written again.
int copy_caref(int /*kevrnum*/, const char* rootdir) {
  static const char* const fn = "kevr_zmb_newset";
  // This test also guards the call of back() below, which is undefined on an empty string.
  if (ovu_altinitdir[0] == '\0') {
    kevr_errprintf(9999, 0, 101, 0, "kevr_zmb_newset: no alternate init directory holds the ZMB reference");
    return -1;
  }
  std::string from = ovu_altinitdir;
  // The directory is passed on with exactly one slash added if it has none: "/a/init" becomes
  // "/a/init/", while "/a/init/" stays as it is.
  if (from.back() != '/') from += '/';
  KEVR_ZMB_ZMB_CA_REF part{};
  // The load comes first, so a reference that cannot be read ends the step before anything is
  // written under rootdir.
  if (kevr_zmb_load_caref(from.c_str(), &part) != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  // The result is kept rather than tested at once, so that the loaded part is freed whether or not
  // the save worked.
  const int r = kevr_zmb_save_caref(rootdir, &part, 4);
  kevr_zmb::free_caref_part(&part);
  if (r != 0) {
    kevr_errprintf(9999, 50, 103, 0, fn);
    return -1;
  }
  return 0;
}

// Inserts hold the wanted modules against the set's members, updates against
// its open modules, with "WX" not written and message 1110 for a null structure.
constexpr KEVR_SETW_RULES kInsert = {.openmask = false};
// Both rule sets name only some fields; the others keep the defaults of KEVR_SETW_RULES, which the
// delete rules below take unchanged through an empty list.
constexpr KEVR_SETW_RULES kUpdate = {.wx = false, .nostruct_msg = 1110};

}  // namespace

// The kind is reached through this table alone: typed ZMB functions go in through the
// kevr_set_kind_fn adapter, and those that already fit a slot go in directly. The modules pointer
// refers to kKindModules, which lives as long as the program. The index count comes from the array
// itself, so it follows when an index is added. A null read_subset means that the kind has no such
// routine, and copy_caref is reached only through admin.after_members.
const KEVR_SET_KIND kevr_zmb_kind = {
    .settype = KEVR_SETTYPE_ZMB,
    .name = "ZMB",
    .modules = kKindModules.data(),
    .nmodules = kevr_zmb::kNumModules,
    .list_of = kevr_set_kind_fn<&kevr_zmb::list_of>,
    .indexes = kevr_zmb_indexes,
    .nindexes = int(std::size(kevr_zmb_indexes)),
    .struct_size = sizeof(KEVR_ZMB),
    .init_struct = kevr_set_kind_fn<&kevr_zmb_init_struct>,
    .null = kevr_set_kind_fn<&kevr_zmb_null>,
    .clear = kevr_set_kind_fn<&kevr_zmb_clear>,
    .free = kevr_set_kind_fn<&kevr_zmb_free_zmb>,
    .open = kevr_set_kind_fn<&kevr_zmb_open>,
    .open_noinit = kevr_set_kind_fn<&kevr_zmb_open_noinit>,
    .read = kevr_set_kind_fn<&kevr_zmb_read>,
    .read_subset = nullptr,
    .close = kevr_set_kind_fn<&kevr_zmb_close>,
    .data_itm_lookup = lookup,
    .insert = kevr_set_kind_fn<&kevr_zmb_insert>,
    .update = kevr_set_kind_fn<&kevr_zmb_update>,
    .del = kevr_zmb_delete,
    .newset = kevr_zmb_newset,
    .add_toset = kevr_zmb_add_toset,
    .del_fromset = kevr_zmb_del_fromset,
    .delset = kevr_zmb_delset,
    .datasearch = kevr_zmb_datasearch,
    .modload = kevr_zmb_modload,
    .init = init_layer,
    .locs = {.init = 5188, .open = 5188, .read = 3159, .read_subset = 5189, .close = 3167, .null = 5194,
             .clear = 5212, .insert = 5215, .update = 5216, .del = 5217, .lookup = 5212},
    .read_locs = {.search = 1552, .missing = 1553, .state = 1554, .wanted = 1555, .find = 1556, .absent = 1557,
                  .gone = 1558, .key_class = 1, .gone_by_pos = false},
    .close_locs = {.search = 1465, .missing = 1466, .closed = 1467, .closemod = 1468, .release = 1469,
                   .closeroot = 1470, .shared_modules = false, .clear_openmask = false},
    .insert_locs = {.name = "kevr_zmb_insert", .rules = kInsert, .root = 1505, .nostruct = 1506, .mode = 1507,
                    .search = 1508, .absent = 1509, .closed = 1511, .state = 1512, .wanted = 1513,
                    .maxsets = 1509, .find = 4134, .nolist = 1516, .datasearch = 4135, .write = 789,
                    .refind = 1518, .index = 1519},
    .update_locs = {.name = "kevr_zmb_update", .rules = kUpdate, .root = 1562, .nostruct = 1563, .mode = 1564,
                    .search = 1565, .absent = 1566, .state = 1567, .wanted = 1568, .find = 1569, .strict = true,
                    .absent_key = 1570, .nodata = 1571, .nolist = 1572, .holds = 4213, .datasearch = 4214,
                    .write = 1573, .rewrite_other = 1574, .insert = 843, .remove = 4215},
    .delete_locs = {.name = "kevr_zmb_delete", .rules = {}, .root = 1471, .readonly = 1472, .mode4 = true,
                    .search = 1473, .absent = 1474, .mode = 1475, .state = 1476, .find = 1477, .holds = 1478,
                    .remove = 1479, .none = 1480},
    .admin = {.newset = {.name = "kevr_zmb_newset", .init = 4136, .newroot = 1527, .session = 1528, .search = 1529,
                         .exists = 1530, .full = 1531, .maxsets_msg = 1158, .alloc = 1532, .settype = 1533,
                         .table = 1534, .member = 1535, .load = 1536, .insmod = 1537, .close = 1538},
              .add = {"kevr_zmb_add_toset", 4220, 4221, 4222, 4224, 4225, 4226, 4227, 4228, 4229},
              .del = {"kevr_zmb_del_fromset", 769, 770, 771, 772, 773, 774},
              .delset = {"kevr_zmb_delset", 1481, 1482, 1483, 1484, 1485, 1486},
              .before_members = nullptr,
              .after_members = copy_caref},
};
