// The treasury set kind (set type 5): its seven modules, its indexes, its
// routines and the report locations of its write side. Its set
// administration checks everything a change needs before it changes anything.
#include <array>
#include <iterator>

#include "../roots/kevr_setkind.h"
#include "kevr_trs_internal.h"

using namespace kevr_trs;

namespace {

// Gathers everything the treasury set has to offer into one constant table, kevr_trs_kind, so that
// code holding the table can reach the treasury routines through its pointers. Nothing runs here
// until one of those pointers is called: most lead straight to a kevr_trs routine or through the
// kevr_set_kind_fn wrapper, and three lead to the small adapters below. The module list is derived
// from kModules, which the lookups by bit and by module id also walk, so both views agree. The
// table itself holds no state of any open set.
constexpr std::array<KEVR_SET_KIND_MODULE, kNumModules> kKindModules = [] {
  std::array<KEVR_SET_KIND_MODULE, kNumModules> a{};
  // Order is kept, so entry 0 is TRS_DESCRIP and entry 6 is TRS_INDEX_MTH. Just the bit and its
  // name are copied; module ids and member pointers stay in kModules.
  for (int i = 0; i < kNumModules; ++i) a[size_t(i)] = {kModules[i].bit, kModules[i].bitname};
  return a;
}();

int init_layer() { return kevr_trs_init(nullptr); }

// The reference argument is dropped because kevr_trs_data_itm_lookup takes its rows from the
// structure's own ca_ref. The cast is unchecked, so s must point at a KEVR_TRS. A name that is not
// among the rows gives -2 and leaves *index as it was.
int lookup(KEVR_CA_REF*, const char* item, int keyset, void* s, int* index) {
  return kevr_trs_data_itm_lookup(item, keyset, static_cast<KEVR_TRS*>(s), index);
}

// A new set's modules take their type rows from the alternate init directory.
int need_altinitdir(int) {
  // An empty string is what counts as no directory; the path itself is not opened here. The -1 is
  // the hook's failure result, handed to whoever calls before_members.
  if (ovu_altinitdir[0] != '\0') return 0;
  kevr_errprintf(9999, 0, 101, 0, "kevr_trs_newset: no alternative init directory");
  return -1;
}

// A free root slot is a root not open for writing, after the structure; "WX"
// is not written.
constexpr KEVR_SETW_RULES kWrite = {.free_slot = KEVR_SETW_FREE_MODE, .wx = false};

}  // namespace

// The named fields must stay in the order the structure declares them, or the table does not
// compile. The lists in add, del and delset have no names and are matched by position, so swapping
// two numbers there compiles and changes which location is reported. Insert and update share
// kWrite, while delete carries its own free-slot rule.
const KEVR_SET_KIND kevr_trs_kind = {
    .settype = KEVR_TRS_SETTYPE,
    .name = "TRS",
    .modules = kKindModules.data(),
    .nmodules = kNumModules,
    .list_of = kevr_set_kind_fn<&kevr_trs::list_of>,
    .indexes = kevr_trs_indexes,
    .nindexes = int(std::size(kevr_trs_indexes)),
    .struct_size = sizeof(KEVR_TRS),
    .init_struct = kevr_set_kind_fn<&kevr_trs_init_struct>,
    .null = kevr_set_kind_fn<&kevr_trs_null>,
    .clear = kevr_set_kind_fn<&kevr_trs_clear>,
    .free = kevr_set_kind_fn<&kevr_trs_free_trs>,
    .open = kevr_set_kind_fn<&kevr_trs_open>,
    .open_noinit = kevr_set_kind_fn<&kevr_trs_open_noinit>,
    .read = kevr_set_kind_fn<&kevr_trs_read>,
    .read_subset = nullptr,
    .close = kevr_set_kind_fn<&kevr_trs_close>,
    .data_itm_lookup = lookup,
    .insert = kevr_set_kind_fn<&kevr_trs_insert>,
    .update = kevr_set_kind_fn<&kevr_trs_update>,
    .del = kevr_trs_delete,
    .newset = kevr_trs_newset,
    .add_toset = kevr_trs_add_toset,
    .del_fromset = kevr_trs_del_fromset,
    .delset = kevr_trs_delset,
    .datasearch = kevr_trs_datasearch,
    .modload = kevr_trs_modload,
    .init = init_layer,
    .locs = {.init = 5188, .open = 5188, .read = 3159, .read_subset = 5189, .close = 3167, .null = 5194,
             .clear = 5212, .insert = 5215, .update = 5216, .del = 5217, .lookup = 5212},
    .read_locs = {.range = 1549, .nostruct = 1550, .mode = 1551, .search = 1552, .missing = 1553, .state = 1554,
                  .wanted = 1555, .find = 1556, .absent = 1557, .gone = 1558, .key_class = 1, .gone_by_pos = true},
    .close_locs = {.search = 1465, .missing = 1466, .closed = 1467, .closemod = 1468, .release = 1469,
                   .closeroot = 1470, .shared_modules = true, .clear_openmask = false},
    .insert_locs = {.name = "kevr_trs_insert", .rules = kWrite, .root = 1505, .nostruct = 1506, .mode = 1507,
                    .search = 1508, .absent = 1509, .closed = 1511, .state = 1512, .wanted = 1513, .find = 4134,
                    .strict = true, .nolist = 1516, .datasearch = 4135, .write = 789, .refind = 1518,
                    .index = 1519},
    .update_locs = {.name = "kevr_trs_update", .rules = kWrite, .root = 1562, .nostruct = 1563, .mode = 1564,
                    .search = 1565, .absent = 1566, .state = 1567, .wanted = 1568, .find = 1569, .strict = true,
                    .absent_key = 1570, .nodata = 1571, .nodata_pos = true, .nolist = 1572, .holds = 4213,
                    .datasearch = 4214, .write = 1573, .rewrite_other = 1574, .insert = 843, .remove = 4215},
    .delete_locs = {.name = "kevr_trs_delete", .rules = {.free_slot = KEVR_SETW_FREE_165, .wx = false},
                    .root = 1471, .readonly = 1472, .mode4 = false, .search = 1473, .absent = 1474, .mode = 1475,
                    .state = 1476, .find = 1477, .holds = 1478, .remove = 1479, .none = 1480},
    .admin = {.newset = {.name = "kevr_trs_newset", .init = 4136, .newroot = 1527, .session = 1528, .search = 1529,
                         .exists = 1530, .full = 1531, .maxsets_msg = 1118, .alloc = 1532, .settype = 1533,
                         .table = 1534, .member = 1535, .load = 1536, .insmod = 1537, .close = 1538},
              .add = {"kevr_trs_add_toset", 4220, 4221, 4222, 4224, 4225, 4226, 4227, 4228, 4229},
              .del = {"kevr_trs_del_fromset", 769, 770, 771, 772, 773, 774},
              .delset = {"kevr_trs_delset", 1481, 1482, 1483, 1484, 1485, 1486},
              .exists = KEVR_SETW_EXISTS_DISCARD,
              .whole_bits = true,
              .grow = false,
              .precheck = true,
              .release_deleted = true,
              .before_members = need_altinitdir,
              .after_members = nullptr},
};
