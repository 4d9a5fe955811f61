// The stock set kind (set type 1): its modules, indexes, routines and the
// report locations of its write side.
#include <iterator>

#include "../roots/kevr_setkind.h"
#include "kevr_stk.h"
#include "kevr_stk_lower.h"

namespace {

// Describes stock sets to the generic set code as one constant table, so that shared drivers can
// open, read, write and close them without naming a stock type. The table joins the module bits
// and names, the index list, the routines and the report locations. Routines that take a typed
// structure go in through kevr_set_kind_fn or a small wrapper, the others directly. The stock
// readers use the same table in the other direction, handing its location groups to the shared
// search and close helpers.
constexpr KEVR_SET_KIND_MODULE kModules[] = {
    {STK_HEAD, "STK_HEAD"},       {STK_EVENTS, "STK_EVENTS"},   {STK_LOWS, "STK_LOWS"},
    {STK_HIGHS, "STK_HIGHS"},     {STK_PRICES, "STK_PRICES"},   {STK_RETURNS, "STK_RETURNS"},
    {STK_VOLUMES, "STK_VOLUMES"}, {STK_PORTS, "STK_PORTS"},     {STK_BIDS, "STK_BIDS"},
    {STK_ASKS, "STK_ASKS"},       {STK_RETXS, "STK_RETXS"},     {STK_SPREADS, "STK_SPREADS"},
    {STK_TRADES, "STK_TRADES"},   {STK_ALTPRCS, "STK_ALTPRCS"}, {STK_GROUPS, "STK_GROUPS"},
};

// The table's init entry takes no argument, so the layer is initialised without a structure.
int init_layer() { return kevr_stk_init(nullptr); }

// Adapts the argument order and the untyped structure pointer to the stock routine. The caller
// must pass a KEVR_STK_STRUCT as s, since the cast is unchecked.
int lookup(KEVR_CA_REF* ref, const char* item, int keyset, void* s, int* index) {
  return kevr_stk_data_itm_lookup(item, keyset, static_cast<KEVR_STK_STRUCT*>(s), ref, index);
}

// A free root slot is a root not open for writing; the structure's report is message 1110.
constexpr KEVR_SETW_RULES kWrite = {.free_slot = KEVR_SETW_FREE_FIRST, .nostruct_msg = 1110};

}  // namespace

// Designated initializers must follow the order in which the fields are declared, so a new entry
// goes at its declared place. The counts come from std::size and follow their arrays when these
// grow. The numbers in the location groups mark where a failure was reported and interlock with
// those in the routines: kevr_stk_read itself reports at 819 to 821 and 829 to 831, and read_locs
// fills 822 to 828 for the helpers it calls. A null routine, as for delset, means that stock sets
// offer none.
const KEVR_SET_KIND kevr_stk_kind = {
    .settype = KEVR_SETTYPE_STOCK,
    .name = "STK",
    .modules = kModules,
    .nmodules = int(std::size(kModules)),
    .list_of = kevr_set_kind_fn<&kevr_stk_list_of>,
    .indexes = kevr_stk_indexes,
    .nindexes = int(std::size(kevr_stk_indexes)),
    .struct_size = sizeof(KEVR_STK_STRUCT),
    .init_struct = kevr_set_kind_fn<&kevr_stk_init_struct>,
    .null = kevr_set_kind_fn<&kevr_stk_null>,
    .clear = kevr_set_kind_fn<&kevr_stk_clear>,
    .free = kevr_set_kind_fn<&kevr_stk_free_stk>,
    .open = kevr_set_kind_fn<&kevr_stk_open>,
    .open_noinit = kevr_set_kind_fn<&kevr_stk_open_noinit>,
    .read = kevr_set_kind_fn<&kevr_stk_read>,
    .read_subset = kevr_set_kind_fn<&kevr_stk_read_subset>,
    .close = kevr_set_kind_fn<&kevr_stk_close>,
    .data_itm_lookup = lookup,
    .insert = kevr_set_kind_fn<&kevr_stk_insert>,
    .update = kevr_set_kind_fn<&kevr_stk_update>,
    .del = kevr_stk_delete,
    .newset = kevr_stk_newset,
    .add_toset = kevr_stk_add_toset,
    .del_fromset = kevr_stk_del_fromset,
    .delset = nullptr,
    .datasearch = kevr_stk_datasearch,
    .modload = kevr_stk_modload,
    .init = init_layer,
    .locs = {.init = 3152, .open = 3152, .read = 3155, .read_subset = 3155, .close = 3165, .null = 3164,
             .clear = 5209, .insert = 5196, .update = 5201, .del = 5205, .lookup = 9999},
    .read_locs = {.search = 822, .missing = 823, .state = 824, .wanted = 825, .find = 826, .absent = 827, .gone = 828,
                  .key_class = 1, .gone_by_pos = false},
    .close_locs = {.search = 753, .missing = 754, .closed = 755, .closemod = 756, .release = 757, .closeroot = 758,
                   .shared_modules = false, .clear_openmask = false},
    .insert_locs = {.name = "kevr_stk_insert", .rules = kWrite, .root = 777, .nostruct = 778, .mode = 779,
                    .search = 780, .absent = 781, .closed = 783, .state = 784, .wanted = 785, .maxsets = 780,
                    .find = 4306, .nolist = 788, .datasearch = 4307, .write = 789, .refind = 790, .index = 791},
    .update_locs = {.name = "kevr_stk_update", .rules = kWrite, .root = 832, .nostruct = 833, .mode = 834,
                    .search = 835, .absent = 836, .state = 837, .wanted = 838, .maxsets = 835, .find = 839,
                    .absent_key = 840, .nolist = 842, .holds = 4343, .datasearch = 4344, .write = 843,
                    .insert = 843, .remove = 4345},
    .delete_locs = {.name = "kevr_stk_delete", .rules = {.free_slot = KEVR_SETW_FREE_165}, .root = 759,
                    .readonly = 760, .mode4 = true, .search = 761, .absent = 762, .mode = 763, .state = 764,
                    .find = 765, .holds = 766, .remove = 767, .none = 768},
    .admin = {.newset = {.name = "kevr_stk_newset", .init = 4308, .newroot = 800, .session = 801, .search = 802,
                         .exists = 803, .full = 855, .maxsets_msg = 1158, .alloc = 804, .settype = 805,
                         .table = 806, .member = 807, .load = 808, .insmod = 809, .close = 810},
              .add = {"kevr_stk_add_toset", 4296, 4297, 4298, 4300, 4301, 4302, 4303, 4304, 4305},
              .del = {"kevr_stk_del_fromset", 769, 770, 771, 772, 773, 774},
              .delset = {},
              .exists = KEVR_SETW_EXISTS_CLOSE,
              .whole_bits = true,
              .release_deleted = true,
              .before_members = nullptr,
              .after_members = nullptr},
};
