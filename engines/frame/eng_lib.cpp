// Library entries, LIBNAME options and library assignment.
#include <cstring>

#include "eng.h"
#include "eng_internal.h"

using namespace engframe;

namespace {

// Keeps the list of library entries of a frame and runs LIBNAME assignment on it. For an option,
// yhelpar finds or adds the entry and appends one name=value node; yhelasg then stores a path copy
// in the entry and passes path and options to the engine's ENGASG. yheldas calls ENGDAS and
// deletes the entry. Entries, their options and the frame's path copies come from the frame's
// pool, and delete_entry is the one place that unlinks an entry.
ENG_LIBENTRY *search(ENG_FRAME *f, const char *libref, void *ctx) {
  // The libref is compared as 8 raw bytes, so it must be blank-padded to that width. The same
  // libref under another ctx is a different library.
  for (ENG_LIBENTRY *e = f->libhead; e != nullptr; e = e->next)
    if (std::memcmp(e->librec.libref, libref, 8) == 0 && e->librec.ctx == ctx) return e;
  return nullptr;
}

// The text flag tells which member of value is in use: in the numeric list it holds a number,
// which must not be released as a pointer.
void free_options(void *pool, ENG_OPTNODE *head, bool text) {
  while (head != nullptr) {
    // Read before the node is released, because the link lives inside it.
    ENG_OPTNODE *next = head->next;
    if (head->name != nullptr) release(pool, head->name, 0);
    if (text && head->value.text != nullptr) release(pool, head->value.text, 0);
    release(pool, head, sizeof(ENG_OPTNODE));
    head = next;
  }
}

// Unlinks the entry and returns it, its path (when the frame owns it) and its
// options to the frame's pool.
void delete_entry(ENG_FRAME *f, ENG_LIBENTRY *victim) {
  ENG_LIBENTRY **link = &f->libhead;
  while (*link != nullptr && *link != victim) link = &(*link)->next;
  // An entry that is not on this frame's list is left untouched.
  if (*link == nullptr) return;
  drop_walk(victim);
  *link = victim->next;
  // When the last entry goes, libtail points into the block about to be released. It moves back to
  // the link that led to the victim, which is &libhead if the list becomes empty.
  if (f->libtail == &victim->next) f->libtail = link;
  void *pool = f->pool;
  if (victim->pathowned != 0 && victim->path != nullptr) release(pool, victim->path, 0);
  free_options(pool, victim->numhead, false);
  free_options(pool, victim->charhead, true);
  release(pool, victim, sizeof(ENG_LIBENTRY));
}

void delete_by_key(ENG_FRAME *f, const QEL_LIBREC *lib) {
  if (ENG_LIBENTRY *e = search(f, lib->libref, lib->ctx)) delete_entry(f, e);
}

// Copies len bytes into a new NUL-terminated block of the pool.
char *copy_text(void *pool, const char *text, int64_t len) {
  // A length of 0 still gives a block holding an empty string, so NULL tells the callers that the
  // allocation failed.
  auto *p = static_cast<char *>(zalloc(pool, len + 1));
  if (p == nullptr) return nullptr;
  if (len > 0) std::memcpy(p, text, static_cast<size_t>(len));
  p[len] = '\0';
  return p;
}

// Chooses the list an option goes to: these token types are converted by xtoknum, all others are
// kept as text.
bool numeric_token(int type) {
  switch (type) {
    case 4: case 5: case 8: case 9: case 10: case 11:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ADD returns an existing entry instead of making a second one for the same key. DELETE returns
// null whether or not an entry was there.
ENG_LIBENTRY *libsrch(ENG_FRAME *frame, int op, const char *libref, void *ctx) {
  if (frame == nullptr || libref == nullptr) return nullptr;
  ENG_LIBENTRY *e = search(frame, libref, ctx);
  switch (op) {
    case ENG_LIB_ADD: {
      if (e != nullptr) return e;
      e = static_cast<ENG_LIBENTRY *>(zalloc(frame->pool, sizeof(ENG_LIBENTRY)));
      if (e == nullptr) return nullptr;
      // The tails start at the heads, so the first append fills the head without a special case.
      e->numtail = &e->numhead;
      e->chartail = &e->charhead;
      std::memcpy(e->librec.libref, libref, 8);
      e->librec.ctx = ctx;
      *frame->libtail = e;
      frame->libtail = &e->next;
      return e;
    }
    case ENG_LIB_FIND: {
      if (e != nullptr) return e;
      // Not found under the caller's ctx: QEL may know the libref under another one, so the list
      // is searched again with the ctx of QEL's own record.
      QEL_LIBHANDLE *h = yylfind(ctx, libref, 1);
      if (h == nullptr) return nullptr;
      return search(frame, libref, h->rec.ctx);
    }
    case ENG_LIB_DELETE:
      if (e != nullptr) delete_entry(frame, e);
      return nullptr;
    default:
      return nullptr;
  }
}

// Handles one name=value option per call. Without tokens or without an ENGASG to receive options
// it returns 0 and leaves *consumed alone.
int32_t yhelpar(ENG_FRAME *frame, QEL_LIBREC *lib, QEL_TOKSTREAM *tokens, int32_t *consumed,
                ENG_LIBENTRY **entryp) {
  if (tokens == nullptr || frame->routines.ENGASG == nullptr) return 0;

  ENG_LIBENTRY *e = libsrch(frame, ENG_LIB_FIND, lib->libref, lib->ctx);
  if (e == nullptr) e = libsrch(frame, ENG_LIB_ADD, lib->libref, lib->ctx);
  if (e == nullptr) return ENG_RC_NOMEM;
  if (entryp != nullptr) *entryp = e;

  QEL_TOKEN *name = yttkcur(tokens);
  if (name == nullptr) return 0;
  // The equals sign and the value are only peeked at; the caller learns from *consumed how many
  // tokens were used.
  QEL_TOKEN *eq = yttkpk(tokens, name, 0);
  QEL_TOKEN *val = eq != nullptr ? yttkpk(tokens, eq, 0) : nullptr;
  const int namelen = name->len;
  const char *nametext = name->text != nullptr ? name->text : "";

  if (eq == nullptr || val == nullptr || eq->type != QEL_TOK_EQUALS || eq->len != 1 ||
      eq->text == nullptr || eq->text[0] != '=') {
    char text[512];
    int n = ypsstr(text, sizeof text,
                   "%1zThe '=' character was expected in the LIBNAME statement after '%*s' but "
                   "was not found. Execution cannot proceed.",
                   namelen, nametext);
    // The result is forced into 0 to 511, so the terminator stays inside text whatever ypsstr
    // returned.
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof text) - 1) n = sizeof text - 1;
    text[n] = '\0';
    wrmksub(1, text, n + 1);
    ypmlog(705, 7, namelen, nametext);
    // A malformed option drops the whole entry, including options collected by earlier calls. The
    // caller's pointer is cleared because it would refer to released memory.
    delete_entry(frame, e);
    if (entryp != nullptr) *entryp = nullptr;
    return ENG_RC_BADOPT;
  }

  // The value: a quoted string as QEL unquotes it, otherwise the token's text.
  char strbuf[512];
  const char *valtext = val->text != nullptr ? val->text : "";
  int64_t vallen = val->len;
  if (val->type == QEL_TOK_STRING) {
    int n = ytokstr(val, strbuf, sizeof strbuf);
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof strbuf) - 1) n = sizeof strbuf - 1;
    valtext = strbuf;
    vallen = n;
  }

  void *pool = frame->pool;
  auto *node = static_cast<ENG_OPTNODE *>(zalloc(pool, sizeof(ENG_OPTNODE)));
  if (node == nullptr) return ENG_RC_NOMEM;

  // A node is linked and counted only once its name and value are in place:
  // after a failed allocation the entry keeps no option without a name,
  // which ENGASG would receive as a null name.
  auto drop_node = [&] {
    // The kind must be set before this runs, since only a text node holds a pointer in value.
    // Parts not yet allocated are still null and release skips them.
    release(pool, node->name, 0);
    if (node->kind == ENG_OPT_CHAR) release(pool, node->value.text, 0);
    release(pool, node, sizeof(ENG_OPTNODE));
  };
  if (numeric_token(val->type)) {
    node->kind = ENG_OPT_NUM;
    xtoknum(val, &node->value.num);
  } else {
    node->kind = ENG_OPT_CHAR;
    // The limit applies to text values only, and exceeding it deletes the entry with its earlier
    // options.
    if (vallen > ENG_OPTVAL_MAX) {
      drop_node();
      ypmlog(939, 8, namelen, nametext);
      delete_entry(frame, e);
      if (entryp != nullptr) *entryp = nullptr;
      return ENG_RC_BADOPT;
    }
    node->value.text = copy_text(pool, valtext, vallen);
    if (node->value.text == nullptr) {
      drop_node();
      return ENG_RC_NOMEM;
    }
  }
  node->name = copy_text(pool, nametext, namelen);
  if (node->name == nullptr) {
    drop_node();
    return ENG_RC_NOMEM;
  }
  // Appending at the tail keeps the order of the statement. The counters must match the list
  // lengths, because yhelasg sizes its argument arrays from them.
  if (node->kind == ENG_OPT_NUM) {
    *e->numtail = node;
    e->numtail = &node->next;
    e->nnum++;
  } else {
    *e->chartail = node;
    e->chartail = &node->next;
    e->nchar++;
  }

  // Name, equals sign and value, for example three tokens for X=5.
  if (consumed != nullptr) *consumed = 3;
  return 0;
}

// The entry normally comes from yhelpar with its options attached; with a null entry one is found
// or added here. On success the caller's path and length are replaced by those of the entry.
int32_t yhelasg(ENG_FRAME *frame, QEL_LIBREC *lib, void * /*unused*/, char **pathp,
                int32_t *pathlenp, ENG_LIBENTRY *entry, int32_t *flags) {
  const int32_t pathlen = pathlenp != nullptr ? *pathlenp : 0;
  const char *path = pathp != nullptr ? *pathp : nullptr;
  // Without a path the entry is dropped together with its options, unless keepentry asks to keep
  // it.
  if (pathlen <= 0 || path == nullptr) {
    if (frame->keepentry == 0) delete_by_key(frame, lib);
    return ENG_RC_EMPTYPATH;
  }
  // Taken before the addition below, so the later test sees the flags as the caller passed them.
  const int32_t inflags = flags != nullptr ? *flags : 0;
  if (flags != nullptr) *flags += frame->notes != 0 ? 32 : 16;

  if (lib->libref[0] == '#') {
    ypmlog(705, 5, "#");
    delete_by_key(frame, lib);
    return ENG_RC_ASGREF;
  }

  ENG_LIBENTRY *e = entry != nullptr ? entry : libsrch(frame, ENG_LIB_ADD, lib->libref, lib->ctx);
  if (e == nullptr) return ENG_RC_NOMEM;
  // This also replaces the libref and ctx that search compares, so the entry is found under lib's
  // key from here on.
  e->librec = *lib;

  // A libref in place of the path: take that library's path.
  const char *src = path;
  int64_t srclen = pathlen;
  if ((inflags & QEL_ASG_PATH_IS_LIBREF) != 0) {
    char ref[8];
    std::memset(ref, ' ', sizeof ref);
    // A libref ABC with pathlen 3 becomes ABC and five blanks, the form search needs; anything
    // past 8 characters is cut.
    std::memcpy(ref, path, static_cast<size_t>(pathlen < 8 ? pathlen : 8));
    ENG_LIBENTRY *other = libsrch(frame, ENG_LIB_FIND, ref, lib->ctx);
    if (other == nullptr || other->path == nullptr) return ENG_RC_NOREFLIB;
    src = other->path;
    srclen = other->pathlen;
  }

  void *pool = frame->pool;
  auto *copy = static_cast<char *>(zalloc(pool, srclen + 2));
  if (copy == nullptr) {
    delete_entry(frame, e);
    return ENG_RC_NOMEM;
  }
  // The copy is made before the earlier path is released: if the libref names this same library,
  // src points at that earlier path.
  std::memcpy(copy, src, static_cast<size_t>(srclen));
  copy[srclen] = '\0';
  copy[srclen + 1] = '\0';
  // A re-assign of a kept entry: its earlier copy goes back to the pool.
  if (e->pathowned != 0 && e->path != nullptr) release(pool, e->path, 0);
  e->path = copy;
  e->pathlen = static_cast<int32_t>(srclen);
  e->pathowned = 1;

  if (ENG_ASG_FN asg = frame->routines.ENGASG) {
    // One block for the argument arrays: character names, character values,
    // numeric names, numeric value addresses, each in list order.
    const int64_t nopt = static_cast<int64_t>(e->nnum) + e->nchar;
    char **block = nullptr;
    if (nopt > 0) {
      block = static_cast<char **>(zalloc(pool, 16 * nopt));
      if (block == nullptr) {
        delete_entry(frame, e);
        return ENG_RC_NOMEM;
      }
    }
    // With two character options and one numeric, nopt is 3 and the block has six pointers (48
    // bytes): names at 0 and 1, values at 2 and 3, the numeric name at 4 and its value address at
    // 5.
    char **charnames = e->nchar > 0 ? block : nullptr;
    char **charvals = e->nchar > 0 ? block + e->nchar : nullptr;
    char **numnames = e->nnum > 0 ? block + 2 * e->nchar : nullptr;
    double **numvals =
        e->nnum > 0 ? reinterpret_cast<double **>(block + 2 * e->nchar + e->nnum) : nullptr;
    int i = 0;
    for (ENG_OPTNODE *n = e->charhead; n != nullptr && i < e->nchar; n = n->next, ++i) {
      charnames[i] = n->name;
      charvals[i] = n->value.text;
    }
    i = 0;
    for (ENG_OPTNODE *n = e->numhead; n != nullptr && i < e->nnum; n = n->next, ++i) {
      numnames[i] = n->name;
      numvals[i] = &n->value.num;
    }

    // The engine gets the addresses of path and length and may put its own in their place.
    int rc = asg(frame->context, &e->libstate, e->librec.libref, &e->path, &e->pathlen,
                 e->nnum, numnames, numvals, e->nchar, charnames, charvals);
    // A path the engine supplied is not the frame's to release, so delete_entry must skip it.
    if (e->path != copy) e->pathowned = 0;
    release(pool, block, 16 * nopt);
    if (rc != 0) {
      // The frame's copy goes back exactly once: with the entry while the
      // entry still owns it, on its own once the engine replaced it.
      if (e->pathowned == 0) release(pool, copy, srclen + 2);
      delete_entry(frame, e);
      return ENG_RC_ASGREF;
    }
  }

  if (pathp != nullptr) *pathp = e->path;
  if (pathlenp != nullptr) *pathlenp = e->pathlen;
  return 0;
}

int32_t yheldas(ENG_FRAME *frame, QEL_LIBREC *lib) {
  ENG_LIBENTRY *e = libsrch(frame, ENG_LIB_FIND, lib->libref, lib->ctx);
  if (e == nullptr) return ENG_RC_ASGREF;
  // A walk still open on the library ends while the engine's library state
  // is still there.
  drop_walk(e);
  // The engine is called first because its libstate is read from the entry, which is gone after
  // the next step.
  if (frame->routines.ENGDAS != nullptr) frame->routines.ENGDAS(frame->context, e->libstate);
  delete_entry(frame, e);
  return 0;
}
