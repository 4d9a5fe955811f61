// Object lists: whether one list fits another (a destination may be larger or
// longer) and copying the data of one list into another.
#include <cstring>

#include "../calendars/kevr_cal.h"
#include "../objects/kevr_copy.h"
#include "../objects/kevr_objects.h"
#include "../objects/kevr_stored.h"
#include "../storage/kevr_report.h"
#include "kevr_rootio.h"

namespace {

// Decides whether the objects of a source list fit, position by position, into a destination list,
// and copies them across. Pairs pass two tests in turn: the list elements first, then the headers
// of the objects they point to. The copy routines share one worker, which runs a comparison before
// it touches any data, then copies fitting pairs and empties destination objects that receive
// nothing. The selective comparison also writes to the destination list, zeroing an objid to mark
// the first element that does not fit.
bool elem_fits(const KEVR_OBJ_ELEM* s, const KEVR_OBJ_ELEM* d) {
  return d != nullptr && s->kind == d->kind && s->calid == d->calid && s->caltype == d->caltype &&
         d->maxarr >= s->maxarr && s->obj != nullptr && d->obj != nullptr;
}

// 0 when the destination header can take the source's data, else the
// location that reports the misfit (4703 for an unknown kind).
int header_fit(const KEVR_OBJ_ELEM* s, const KEVR_OBJ_ELEM* d) {
  switch (s->kind) {
    case KEVR_OBJ_TS: {
      const auto* x = static_cast<const KEVR_TIMESERIES*>(s->obj);
      const auto* y = static_cast<const KEVR_TIMESERIES*>(d->obj);
      // Calendars match by calid, so two separate calendar objects may agree; a calendar on one
      // side only is a misfit.
      const bool cal = (x->cal == nullptr && y->cal == nullptr) ||
                       (x->cal != nullptr && y->cal != nullptr && x->cal->calid == y->cal->calid);
      return x->objtype == y->objtype && x->arrtype == y->arrtype && x->caltype == y->caltype &&
                     x->size == y->size && y->maxarr >= x->maxarr && cal
                 ? 0
                 : 4701;
    }
    case KEVR_OBJ_ARR: {
      const auto* x = static_cast<const KEVR_ARRAY*>(s->obj);
      const auto* y = static_cast<const KEVR_ARRAY*>(d->obj);
      return x->objtype == y->objtype && x->arrtype == y->arrtype && x->size == y->size && y->maxarr >= x->maxarr
                 ? 0
                 : 4700;
    }
    case KEVR_OBJ_ROW: {
      const auto* x = static_cast<const KEVR_ROW*>(s->obj);
      const auto* y = static_cast<const KEVR_ROW*>(d->obj);
      return x->objtype == y->objtype && x->arrtype == y->arrtype && x->size == y->size ? 0 : 4702;
    }
    default:
      return 4703;
  }
}

// Copies one fitted pair; shift != 0 or with_shift places a series' periods
// `shift` later. 0, or -1 after a report.
int copy_pair(KEVR_OBJ_ELEM* d, const KEVR_OBJ_ELEM* s, bool with_shift, int shift, const char* fname) {
  switch (s->kind) {
    case KEVR_OBJ_TS: {
      auto* x = static_cast<KEVR_TIMESERIES*>(s->obj);
      auto* y = static_cast<KEVR_TIMESERIES*>(d->obj);
      y->subtype = x->subtype;
      // The shifting routine receives both whole series, so the plain copying of beg, end and data
      // below is skipped, even for a shift of 0.
      if (with_shift) {
        if (kevr_util_copy_shift_ts(x, y, shift) < 0) {
          kevr_errprintf(9999, 50, 101, 0, fname);
          return -1;
        }
        return 0;
      }
      y->beg = x->beg;
      y->end = x->end;
      // The source's whole capacity is copied, not just beg to end, so positions stay the same.
      // With maxarr 100 and size 4, 400 bytes move; a destination of maxarr 120 keeps its last 20
      // elements unchanged.
      if (x->arr != nullptr && y->arr != nullptr && x->maxarr > 0 && x->size > 0)
        std::memcpy(y->arr, x->arr, size_t(x->maxarr) * size_t(x->size));
      return 0;
    }
    case KEVR_OBJ_ARR: {
      auto* x = static_cast<KEVR_ARRAY*>(s->obj);
      auto* y = static_cast<KEVR_ARRAY*>(d->obj);
      y->num = x->num;
      y->subtype = x->subtype;
      if (x->arr != nullptr && y->arr != nullptr && x->maxarr > 0 && x->size > 0)
        std::memcpy(y->arr, x->arr, size_t(x->maxarr) * size_t(x->size));
      return 0;
    }
    case KEVR_OBJ_ROW: {
      auto* x = static_cast<KEVR_ROW*>(s->obj);
      auto* y = static_cast<KEVR_ROW*>(d->obj);
      y->subtype = x->subtype;
      if (x->arr != nullptr && y->arr != nullptr && x->size > 0) std::memcpy(y->arr, x->arr, size_t(x->size));
      return 0;
    }
    default:
      kevr_errprintf(4705, 303, 101, 0, fname);
      return -1;
  }
}

// Empties one destination object: no periods, no rows, or a row of missing values.
int empty_elem(KEVR_OBJ_ELEM* d, const char* fname) {
  switch (d->kind) {
    case KEVR_OBJ_TS: {
      auto* y = static_cast<KEVR_TIMESERIES*>(d->obj);
      // The data stays in place; beg and end both 0 mark the series as empty.
      y->beg = y->end = 0;
      return 0;
    }
    case KEVR_OBJ_ARR:
      static_cast<KEVR_ARRAY*>(d->obj)->num = 0;
      return 0;
    case KEVR_OBJ_ROW: {
      auto* y = static_cast<KEVR_ROW*>(d->obj);
      // A row has no count or range to reset, so its value itself must be overwritten. Missing
      // storage is an error here, whereas copy_pair passes over it.
      if (y->arr == nullptr || kevr_util_clear_elem(y->arr, y->arrtype, y->subtype) < 0) {
        kevr_errprintf(4707, 50, 101, 0, fname);
        return -1;
      }
      return 0;
    }
    default:
      kevr_errprintf(4708, 303, 101, 0, fname);
      return -1;
  }
}

// The copy behind the three copy routines. mode 0 plain, 1 shifted, 2 selective.
int copy_lists(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source, int mode, int shift, const char* fname) {
  // The comparisons take the source first, the copies the destination first.
  const int fit = mode == 2 ? kevr_objcmp_sub_obj(source, dest) : kevr_objcmp_sub(source, dest);
  if (fit != 0) {
    kevr_errprintf(4704, 50, 101, 0, fname);
    return -1;
  }
  KEVR_OBJ_ELEM* d = dest;
  for (const KEVR_OBJ_ELEM* s = source; s != nullptr && d != nullptr; s = s->next, d = d->next) {
    // In the selective copy the pairs after a marked one were not tested:
    // one that does not fit receives nothing rather than overrun.
    const bool wanted = mode != 2 || (d->objid != 0 && elem_fits(s, d) && header_fit(s, d) == 0);
    // Only series are shifted; arrays and rows in the same list are copied plainly. A failure
    // leaves the pairs before it already changed.
    const int rc = wanted ? copy_pair(d, s, mode == 1 && s->kind == KEVR_OBJ_TS, shift, fname) : empty_elem(d, fname);
    if (rc < 0) return -1;
  }
  // Destination elements beyond the source's end are emptied too, so no data from an earlier use
  // remains in them.
  for (; d != nullptr; d = d->next)
    if (empty_elem(d, fname) < 0) return -1;
  return 0;
}

}  // namespace

int kevr_objcmp_sub(KEVR_OBJ_ELEM* source, KEVR_OBJ_ELEM* dest) {
  static const char* const fname = "kevr_objcmp_sub";
  if (source == nullptr || dest == nullptr) {
    kevr_errprintf(659, 670, 101, 0, fname);
    return -1;
  }
  const KEVR_OBJ_ELEM* d = dest;
  for (const KEVR_OBJ_ELEM* s = source; s != nullptr; s = s->next, d = d->next) {
    // A destination that runs out first gives a null d, which elem_fits rejects; extra destination
    // elements are never looked at.
    if (!elem_fits(s, d)) {
      kevr_errprintf(4699, 670, 101, 0, fname);
      return -1;
    }
    const int bad = header_fit(s, d);
    if (bad != 0) {
      kevr_errprintf(bad, bad == 4703 ? 303 : 670, 101, 0, fname);
      return -1;
    }
  }
  return 0;
}

int kevr_objcmp_sub_obj(KEVR_OBJ_ELEM* source, KEVR_OBJ_ELEM* dest) {
  static const char* const fname = "kevr_objcmp_sub_obj";
  if (source == nullptr || dest == nullptr) {
    kevr_errprintf(659, 670, 101, 0, fname);
    return -1;
  }
  KEVR_OBJ_ELEM* d = dest;
  for (const KEVR_OBJ_ELEM* s = source; s != nullptr; s = s->next, d = d->next) {
    // A shorter destination is accepted here, and the remaining source objects are not copied.
    if (d == nullptr) return 0;
    if (!elem_fits(s, d)) {
      // Testing stops at the first misfit and still returns 0. If the second of three pairs
      // differs in kind, copy_lists copies the first, empties the second and tests the third
      // itself. A header misfit before any such mark fails the whole copy instead.
      d->objid = 0;
      return 0;
    }
    const int bad = header_fit(s, d);
    if (bad != 0) {
      kevr_errprintf(bad, bad == 4703 ? 303 : 670, 101, 0, fname);
      return -1;
    }
  }
  return 0;
}

int kevr_objcopy(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source) {
  return copy_lists(dest, source, 0, 0, "kevr_objcopy");
}

int kevr_objcopy_shift(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source, int shift) {
  return copy_lists(dest, source, 1, shift, "kevr_objcopy_shift");
}

int kevr_objcopy_sub(KEVR_OBJ_ELEM* dest, KEVR_OBJ_ELEM* source) {
  return copy_lists(dest, source, 2, 0, "kevr_objcopy_sub");
}
