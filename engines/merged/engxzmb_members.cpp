// Members of a QELEXZMB library: one per item group the item list loaded,
// with one variable per item an observation carries, in the order the read
// loop writes them: the group's output keys, the header items of its first
// keyset element, the calendar items of that element's display calendar, and
// the items of the group's first keyset.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engxzmb.h"
#include "kevr.h"

namespace {

constexpr int kFail = ENG_RC_FAIL;

// Stamps of member tables, never reused in the process: a library state freed
// and another made at its address never carries the stamp a cursor kept.
std::atomic<uint64_t> g_memstamps{0};

// Display type of a YYYYMMDD date.
constexpr int kDispDate = 26;

// Copies at most max characters of a fixed-width text (up to its NUL) into
// dst and terminates it; the length copied.
int copy_text(char *dst, const char *src, size_t width, size_t max) {
  // The source may fill its whole width with no NUL, so the scan is bounded. The destination needs
  // max + 1 bytes for the terminator.
  size_t n = strnlen(src, width);
  if (n > max) n = max;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return static_cast<int>(n);
}

// The four lists of a group whose items become variables.
struct VarLists {
  KEVR_ITM *outkeys = nullptr;
  KEVR_ITM *headers = nullptr;
  KEVR_ITM *calitems = nullptr;
  KEVR_ITM *items = nullptr;
  int nitems = 0;  // leading items of `items` with its first item's keyset
};

VarLists lists_of(const KEVR_ITM_GRP &g) {
  VarLists l;
  l.outkeys = g.outkey_list;
  if (g.keyset_elem != nullptr) {
    // The headers start at the element after the keyset element itself, which gets no variable.
    l.headers = g.keyset_elem->mbr_next;
    if (g.keyset_elem->disp_cal != nullptr) l.calitems = g.keyset_elem->disp_cal->cal_list;
  }
  l.items = g.itm_list;
  l.nitems = g.itm_list != nullptr ? countfields(g.itm_list) : 0;
  return l;
}

}  // namespace

int llcount(const KEVR_ITM *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// Counting stops at the first change of keyset, even if the first keyset comes back later: items
// with keysets 1, 1, 2, 1 count as 2.
int countfields(const KEVR_ITM *list) {
  if (list == nullptr) return 0;
  int n = 0;
  for (const KEVR_ITM *i = list; i != nullptr && i->keyset == list->keyset; i = i->next) ++n;
  return n;
}

// Describes one item as the variable at the given index and moves the running offset past it. An
// item without information, of an unlisted type or with a bad text length is refused before the
// descriptor or the offset is changed.
int itm_load_metadata_field(KEVR_ITM *itm, ENGXZMB_VARDESC *v, int index, int64_t *offset) {
  const KEVR_ITM_INFO *info = itm != nullptr ? itm->itm_info : nullptr;
  if (info == nullptr) return kFail;
  int32_t length = 0;
  uint8_t kind = 0;
  switch (info->type) {
    case 1: case 2: case 3: case 4:
      // A number takes 8 bytes whatever the item's own length, because map_field_to_qel_mem writes
      // it as a double.
      length = 8;
      kind = 1;
      break;
    case 5: case 6: case 330: case 331: case 555:
      length = info->len;
      kind = 2;
      break;
    default:
      return kFail;
  }
  // A text must hold at least one byte and no more than an item value can.
  if (kind == 2 && (length < 1 || length > 2000)) return kFail;

  *v = ENGXZMB_VARDESC{};
  v->namelen = static_cast<int16_t>(copy_text(v->namebuf, itm->itm_name, sizeof itm->itm_name, ENGXZMB_NAME_MAX));
  v->lablen = static_cast<int16_t>(copy_text(v->labelbuf, info->desc, sizeof info->desc, ENGXZMB_LABEL_MAX));
  // These pointers lead into the descriptor's own buffers, so a descriptor copied by value would
  // still point at the buffers of the one it came from.
  v->name = v->namebuf;
  v->label = v->labelbuf;
  const bool date = info->disptype == kDispDate;
  if (date) {
    std::strcpy(v->fmtbuf, "YYMMDDN");
    std::strcpy(v->infmtbuf, "YYMMDD");
  }
  v->fmtlen = static_cast<int16_t>(std::strlen(v->fmtbuf));
  v->infmtlen = static_cast<int16_t>(std::strlen(v->infmtbuf));
  v->format = v->fmtbuf;
  v->informat = v->infmtbuf;
  v->fmtw = v->infmtw = static_cast<int16_t>(info->fmtlen);
  v->fmtd = v->infmtd = static_cast<int16_t>(info->fmtdec);
  v->just = static_cast<uint8_t>(info->*KEVR_ITM_INFO_FMTJUST & 0xff);
  v->kind = kind;
  v->length = length;
  // Values are packed without alignment: a number, a 10-byte text and a number get offsets 0, 8
  // and 18, and the running offset ends at 26. The row code therefore writes them with memcpy.
  v->offset = *offset;
  *offset += length;
  v->varnum = index + 1;
  // The mapping converts a number to a QEL date when dateflag is 1 and dateform is 3, so the two
  // must be set together.
  v->dateflag = date ? 1 : 0;
  v->dateform = date ? 3 : 0;
  v->datatype = info->type;
  v->missval = 0;
  return 0;
}

int itm_load_metadata(ENGXZMB_LIBSTATE *st) {
  KEVR_ITM_HNDL *h = st->hndl;
  if (h == nullptr || h->itm_grp_arr == nullptr) return kFail;
  const int settype = h->itm_set != nullptr ? h->itm_set->settype : 0;
  // The new stamp is taken before the table changes, so lookups and row plans kept by cursors stop
  // matching even if this load fails halfway.
  st->memstamp = ++g_memstamps;
  st->nummems = 0;
  for (int gi = 0; gi < h->itm_grp_arr->num; ++gi) {
    const KEVR_ITM_GRP &g = h->itm_grp[gi];
    // A skipped group gets no member, so member and group numbers can differ: if group 0 is
    // skipped, group 1 becomes member 0. That is why a kept lookup stores both.
    if (g.itm_list == nullptr || g.grp_info == nullptr) continue;
    if (st->nummems >= ENGXZMB_MAX_MEMBERS) {
      xpslog("The item list loads more than %d groups; a library holds at most %d members %n", ENGXZMB_MAX_MEMBERS,
             ENGXZMB_MAX_MEMBERS);
      return kFail;
    }
    ENGXZMB_MEMBER &mb = st->members[st->nummems];
    mb.namelen = copy_text(mb.name, g.grp_info->grp_name, sizeof g.grp_info->grp_name, ENGXZMB_NAME_MAX);
    mb.lablen = copy_text(mb.label, g.grp_info->desc, sizeof g.grp_info->desc, ENGXZMB_LABEL_MAX);

    const VarLists l = lists_of(g);
    // Counting before anything is described lets the limit check below keep the writes to mb.vars
    // within the array.
    const int64_t nvars = int64_t{llcount(l.outkeys)} + llcount(l.headers) + llcount(l.calitems) + l.nitems;
    if (settype != KEVR_SETTYPE_STK && settype != KEVR_SETTYPE_IND && settype != KEVR_SETTYPE_ZMB &&
        settype != KEVR_SETTYPE_TRS) {
      ypmlog(939, 120);
      return kFail;
    }
    if (nvars > ENGXZMB_MAX_VARS) {
      ypmlog(939, 192, mb.name, static_cast<int>(nvars), ENGXZMB_MAX_VARS);
      return kFail;
    }

    int64_t offset = 0;
    int index = 0;
    const KEVR_ITM *refused = nullptr;
    // The bound is a variable index, not a number of items: with 5 variables described and nitems
    // 3, the last list stops at index 8. A negative bound takes the whole list.
    auto describe = [&](KEVR_ITM *list, int max) {
      for (KEVR_ITM *i = list; i != nullptr && (max < 0 || index < max); i = i->next) {
        if (itm_load_metadata_field(i, &mb.vars[index], index, &offset) != 0) {
          refused = i;
          return false;
        }
        ++index;
      }
      return true;
    };
    const bool keys_ok = describe(l.outkeys, -1);
    // Taken right after the output keys, this marks where the key variables end; the row mapping
    // fills those by name and the later ones by position.
    mb.nkeyvars = index;
    // The lists must stay in this order, which the row mapping follows. Evaluation from left to
    // right also means index already covers the first three lists when the last bound is computed,
    // and that refused names the item that stopped the load.
    if (!keys_ok || !describe(l.headers, -1) || !describe(l.calitems, -1) ||
        !describe(l.items, index + l.nitems)) {
      char item[sizeof refused->itm_name + 1] = "";
      if (refused != nullptr)
        std::snprintf(item, sizeof item, "%.*s", int(sizeof refused->itm_name), refused->itm_name);
      ypmlog(939, 191, mb.name, item, mb.name);
      return kFail;
    }
    mb.nvars = index;
    // The member is counted once it is fully described, so a refused group stays outside nummems
    // while the members before it remain.
    ++st->nummems;
  }
  return 0;
}

int my_kevr_member_find(ENGXZMB_LIBSTATE *st, const char *name) {
  if (st == nullptr || name == nullptr) return -1;
  // The scan reads one character past the longest member name, so a longer name gets a length that
  // no member has and is not mistaken for its own prefix.
  const size_t n = strnlen(name, ENGXZMB_NAME_MAX + 1);
  for (int i = 0; i < st->nummems && i < ENGXZMB_MAX_MEMBERS; ++i) {
    const ENGXZMB_MEMBER &mb = st->members[i];
    if (mb.namelen > 0 && static_cast<size_t>(mb.namelen) == n && std::memcmp(mb.name, name, n) == 0) return i;
  }
  return -1;
}

char *getmemname(ENG_MEMBER *m, char *buf, int size) {
  if (buf == nullptr || size <= 0) return buf;
  buf[0] = '\0';
  if (m == nullptr) return buf;
  const char *src = m->namebuf.text;
  // The text is fixed-width and may lack a NUL, so it is trimmed from the end: trailing blanks and
  // NULs go, blanks inside the name stay. A result too long for the buffer is cut to size - 1.
  size_t n = sizeof m->namebuf.text;
  while (n > 0 && (src[n - 1] == ' ' || src[n - 1] == '\0')) --n;
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buf, src, n);
  buf[n] = '\0';
  return buf;
}

// Searches the loaded groups by exact name. The result points into the handle's own group array,
// so it is valid no longer than that array.
KEVR_ITM_GRP *getcurrgrp(ENG_MEMBER *m) {
  ENGXZMB_LIBSTATE *st = gethandle(m);
  if (st == nullptr || st->hndl == nullptr || st->hndl->itm_grp_arr == nullptr) return nullptr;
  char name[ENGXZMB_NAME_MAX + 1];
  getmemname(m, name, sizeof name);
  const size_t n = std::strlen(name);
  KEVR_ITM_HNDL *h = st->hndl;
  for (int gi = 0; gi < h->itm_grp_arr->num; ++gi) {
    KEVR_ITM_GRP &g = h->itm_grp[gi];
    if (g.grp_info == nullptr) continue;
    const char *gn = g.grp_info->grp_name;
    if (strnlen(gn, sizeof g.grp_info->grp_name) == n && std::memcmp(gn, name, n) == 0) return &g;
  }
  return nullptr;
}

bool engxzmb_lookup_holds(const ENGXZMB_LOOKUP *lk, const ENG_MEMBER *m) {
  const ENGXZMB_LIBSTATE *st = m != nullptr ? static_cast<const ENGXZMB_LIBSTATE *>(m->libstate) : nullptr;
  if (lk == nullptr || st == nullptr || lk->st != st || lk->memstamp != st->memstamp) return false;
  // The raw bytes are compared, padding included, which spares trimming the name for every row.
  if (std::memcmp(lk->name, m->namebuf.text, sizeof lk->name) != 0) return false;
  const KEVR_ITM_HNDL *h = st->hndl;
  if (h == nullptr || h != lk->hndl || h->itm_grp_arr == nullptr || h->itm_grp != lk->grps) return false;
  // The kept group is dereferenced only after its address is found to be that of an element in the
  // current array.
  return lk->grpidx >= 0 && lk->grpidx < h->itm_grp_arr->num && &h->itm_grp[lk->grpidx] == lk->grp &&
         lk->grp->grp_info == lk->grpinfo;
}

void engxzmb_lookup_keep(ENGXZMB_LOOKUP *lk, const ENG_MEMBER *m, int idx, KEVR_ITM_GRP *grp) {
  *lk = ENGXZMB_LOOKUP{};
  const ENGXZMB_LIBSTATE *st = m != nullptr ? static_cast<const ENGXZMB_LIBSTATE *>(m->libstate) : nullptr;
  if (st == nullptr || st->hndl == nullptr || grp == nullptr || idx < 0) return;
  const KEVR_ITM_HNDL *h = st->hndl;
  if (h->itm_grp == nullptr || h->itm_grp_arr == nullptr) return;
  int gi = 0;
  while (gi < h->itm_grp_arr->num && &h->itm_grp[gi] != grp) ++gi;
  // A group that is not an element of this handle's array is not kept.
  if (gi >= h->itm_grp_arr->num) return;
  lk->st = st;
  lk->memstamp = st->memstamp;
  lk->hndl = h;
  lk->grps = h->itm_grp;
  lk->grp = grp;
  lk->grpidx = gi;
  lk->grpinfo = grp->grp_info;
  lk->idx = idx;
  std::memcpy(lk->name, m->namebuf.text, sizeof lk->name);
}
