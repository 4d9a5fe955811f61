// Module-side calls of QEL's services under QEL's own names. Each goes through
// the service vector that this module image received in mcn_main (qel_svc).
// Only modules include this header; QEL's side (the stand-in) does not.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qel_module.h"

// ---- Typed argument capture for the message services ---------------------------
template <class T>
inline QEL_ARG qel_arg(T v) {
  // The braces zero the record first, so whatever the chosen branch below leaves unset is not
  // indeterminate when QEL reads it.
  QEL_ARG a{};
  using U = std::decay_t<T>;
  // The branch is picked at compile time from the decayed type, so a call costs no run-time test.
  // Characters and bools count as integral: qel_arg('A') is sent as the number 65, not as a text.
  // An unsigned 64-bit value above the int64_t range turns negative here.
  if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    a.kind = QEL_ARG_INT;
    a.i = static_cast<int64_t>(v);
  } else if constexpr (std::is_floating_point_v<U>) {
    // A float is widened to double, so QEL has one floating-point kind to handle.
    a.kind = QEL_ARG_DOUBLE;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<U, const char *> || std::is_same_v<U, char *>) {
    // Only the address is stored, so the characters must stay alive until the service returns. A
    // null char pointer still gets the text kind. Pointers to unsigned or signed char do not match
    // here and go on as plain pointers.
    a.kind = QEL_ARG_TEXT;
    a.s = v;
  } else {
    // The condition depends on U, so it fires only when the template is instantiated with an
    // unsupported type. Passing a std::string or a bare nullptr therefore stops the build instead
    // of handing QEL a record it cannot read.
    static_assert(std::is_pointer_v<U>, "QEL message arguments are numbers, texts or pointers");
    a.kind = QEL_ARG_PTR;
    a.p = static_cast<const void *>(v);
  }
  return a;
}

// Arguments are taken by value so that arrays decay: a string literal arrives as const char * and
// is captured as a text.
template <class... A>
inline int ypmlog(int set, int number, A... args) {
  // An empty pack needs its own branch because an array of zero elements is not valid C++. The
  // service then gets count 0 and a null array. The service vector is used without a null test, so
  // mcn_main must have stored it before a call.
  if constexpr (sizeof...(A) == 0) {
    return qel_svc->ypmlog(set, number, 0, nullptr);
  } else {
    // Element order follows argument order: ypmlog(set, number, "abc", 5) builds a[0] as a text
    // and a[1] as the integer 5, and passes count 2. The array is on this stack frame, so it is
    // valid only until the service returns.
    const QEL_ARG a[] = {qel_arg(args)...};
    return qel_svc->ypmlog(set, number, static_cast<int>(sizeof...(A)), a);
  }
}

// The format goes through as it is. Each argument carries its own kind, but nothing on this side
// compares those kinds with the format, so a mismatch still compiles.
template <class... A>
inline int xpslog(const char *format, A... args) {
  if constexpr (sizeof...(A) == 0) {
    return qel_svc->xpslog(format, 0, nullptr);
  } else {
    const QEL_ARG a[] = {qel_arg(args)...};
    return qel_svc->xpslog(format, static_cast<int>(sizeof...(A)), a);
  }
}

// The caller owns buf and states its capacity in size. Neither is examined here, so size must not
// exceed the real buffer.
template <class... A>
inline int ypsstr(char *buf, int size, const char *format, A... args) {
  if constexpr (sizeof...(A) == 0) {
    return qel_svc->ypsstr(buf, size, format, 0, nullptr);
  } else {
    const QEL_ARG a[] = {qel_arg(args)...};
    return qel_svc->ypsstr(buf, size, format, static_cast<int>(sizeof...(A)), a);
  }
}

template <class... A>
inline int ypsout(const char *format, A... args) {
  if constexpr (sizeof...(A) == 0) {
    return qel_svc->ypsout(format, 0, nullptr);
  } else {
    const QEL_ARG a[] = {qel_arg(args)...};
    return qel_svc->ypsout(format, static_cast<int>(sizeof...(A)), a);
  }
}

// The second text is optional: leaving it out sends a null pointer with length 0. Both texts
// travel with explicit lengths, which must be kept in step with the pointers.
inline int wrmksub(int kind, const char *text, int len, const char *text2 = nullptr,
                   int len2 = 0) {
  return qel_svc->wrmksub(kind, text, len, text2, len2);
}

// ---- Plain services ----------------------------------------------------------------
inline void *ympoolc(int kind, int blocksize, int flags) { return qel_svc->ympoolc(kind, blocksize, flags); }
inline int ympoold(void *pool) { return qel_svc->ympoold(pool); }
inline void *vmalcp_handler(void *pool, int64_t size, int flags) { return qel_svc->vmalcp_handler(pool, size, flags); }
inline int vmfree_handler(void *pool, void *block, int64_t size, int flags) { return qel_svc->vmfree_handler(pool, block, size, flags); }
inline void *xymheap() { return qel_svc->xymheap(); }
inline int xprrlog(int kind, int32_t code) { return qel_svc->xprrlog(kind, code); }
inline int ypselec(int dest, int which) { return qel_svc->ypselec(dest, which); }
inline int ypoflsh(int dest) { return qel_svc->ypoflsh(dest); }

inline QEL_TOKEN *yttkcur(QEL_TOKSTREAM *s) { return qel_svc->yttkcur(s); }
inline QEL_TOKEN *yttkpk(QEL_TOKSTREAM *s, QEL_TOKEN *t, int flags) { return qel_svc->yttkpk(s, t, flags); }
inline int xtoknum(QEL_TOKEN *t, double *v) { return qel_svc->xtoknum(t, v); }
inline int ytokstr(QEL_TOKEN *t, char *buf, int bufsize) { return qel_svc->ytokstr(t, buf, bufsize); }

// A libref or engine argument with the suffix 8 is a fixed field of eight characters, blank-padded
// as in QEL_LIBREC. A shorter C string has to be padded first.
inline QEL_LIBHANDLE *yylfind(void *ctx, const char *libref8, int flags) { return qel_svc->yylfind(ctx, libref8, flags); }
inline QEL_LIBHANDLE *yyhlfnd(const char *engine8, void *libctx) { return qel_svc->yyhlfnd(engine8, libctx); }
inline int yhlasn2(void *asgctx, const char *libref8, const char *engine8, const char *path, int pathlen, int flags) {
  return qel_svc->yhlasn2(asgctx, libref8, engine8, path, pathlen, flags);
}
// The result arrives in the caller's QEL_PATHREF as a pointer with a length, so read the path by
// its len.
inline int yxrinfo(int kind, const char *libref8, void *ctx, int a, int b, QEL_PATHREF *out) {
  return qel_svc->yxrinfo(kind, libref8, ctx, a, b, out);
}

// No length is passed, so the end has to be found from the text itself, unlike in the neighbours
// that take a len.
inline int wzstlen(const char *t) { return qel_svc->wzstlen(t); }
// Source comes first here, while wzstcat below takes its destination first. Both orders compile if
// the lengths and a writable source are swapped by mistake.
inline int wzstmov(const char *s, int sl, char *d, int dl) { return qel_svc->wzstmov(s, sl, d, dl); }
inline int wzstcom(const char *a, int al, const char *b, int bl) { return qel_svc->wzstcom(a, al, b, bl); }
inline int wzstrip(const char *t, int len) { return qel_svc->wzstrip(t, len); }
inline int wzstcat(char *d, int ds, const char *s, int sl) { return qel_svc->wzstcat(d, ds, s, sl); }
inline int wzstjls(char *f, int w, int j, int a, int b) { return qel_svc->wzstjls(f, w, j, a, b); }
inline int wzstrns(char *t, int len, char from, char to) { return qel_svc->wzstrns(t, len, from, to); }
inline int wzstrup(char *t, int len) { return qel_svc->wzstrup(t, len); }
inline int wzstopt(const char *t, int len, const char *set, const char *dflt) { return qel_svc->wzstopt(t, len, set, dflt); }
inline int wzbcup(char *t, int len) { return qel_svc->wzbcup(t, len); }
inline int wzcichr(const char *a, const char *b, int len) { return qel_svc->wzcichr(a, b, len); }
inline int wzrlchr(const char *t, int len, int mode, double *dv, int32_t *iv, int flags) { return qel_svc->wzrlchr(t, len, mode, dv, iv, flags); }
inline int wzclchr(int32_t v, char *f, int w) { return qel_svc->wzclchr(v, f, w); }
inline void vzmp(const void *src, int len, void *field, int width) { qel_svc->vzmp(src, len, field, width); }
inline int vzatl(int byte, const void *data, int n) { return qel_svc->vzatl(byte, data, n); }
// These are plain int functions, not templates. Floating-point arguments are converted before the
// call, so max(2.7, 1.2) compares 2 with 1, and 64-bit values are narrowed. A macro named max or
// min defined earlier would break the declarations.
inline int max(int a, int b) { return qel_svc->max(a, b); }
inline int min(int a, int b) { return qel_svc->min(a, b); }
inline int wztxxlt(int mode, const char *src, char *dst, int len) { return qel_svc->wztxxlt(mode, src, dst, len); }
// As a parameter, parts is a pointer to rows of 32 characters. The compiler enforces the row width
// but not the four rows, so the caller must provide them.
inline int znamdiv(const char *t, int len, char parts[4][32], int *n) { return qel_svc->znamdiv(t, len, parts, n); }

inline double zdattim() { return qel_svc->zdattim(); }
inline double zjulymd(double y, double m, double d) { return qel_svc->zjulymd(y, m, d); }
inline double zdatjul(double dn) { return qel_svc->zdatjul(dn); }
inline double zjuldat(double qd) { return qel_svc->zjuldat(qd); }
// The three output pointers come before the single input, dn, which is passed by value.
inline int zymdjul(double *y, double *m, double *d, double dn) { return qel_svc->zymdjul(y, m, d, dn); }
inline int wzmis(double v) { return qel_svc->wzmis(v); }
inline int xoptigt(const char *name, int32_t *value) { return qel_svc->xoptigt(name, value); }
// QEL's missing value of a character: '.' (or any other) the standard
// value, 'A' to 'Z' the special values .A to .Z, '_' the value ._.
inline double qel_missing_value(char c) { return qel_svc->missing[qel_missing_index(c)]; }

// Unlike in yxropen, fileref8 is not const, so the service may write to it. Pass a writable
// eight-character buffer, not a literal.
inline int xxrasgn(void *ctx, char *fileref8, const char *device8, const char *path, int pathlen) {
  return qel_svc->xxrasgn(ctx, fileref8, device8, path, pathlen);
}
inline int yxropen(const char *fileref8, int mode, int maxrec, QEL_FILEREF **file) { return qel_svc->yxropen(fileref8, mode, maxrec, file); }
inline int yxclose(QEL_FILEREF *file) { return qel_svc->yxclose(file); }

// The catalog handle stored through cat is what xlmopen needs. The member handle that xlmopen
// stores in turn feeds xlmread, xlmwrit and xlmclos, so the calls nest: catalog, member, records.
inline int xlopen(const char *libref8, const char *name, int namelen, int mode, QEL_CATALOG **cat) {
  return qel_svc->xlopen(libref8, name, namelen, mode, cat);
}
inline int xlmopen(QEL_CATALOG *cat, const char *entry, int entrylen, const char *type, int mode, int size,
                   const char *desc, int desclen, int flags, QEL_CATMEMB **memb) {
  return qel_svc->xlmopen(cat, entry, entrylen, type, mode, size, desc, desclen, flags, memb);
}
// Here size is the capacity of buf and the record's length comes back through len, whereas xlmwrit
// takes its length by value.
inline int xlmread(QEL_CATMEMB *memb, void *buf, int size, int *len) { return qel_svc->xlmread(memb, buf, size, len); }
inline int xlmwrit(QEL_CATMEMB *memb, const void *buf, int len, int rectype) { return qel_svc->xlmwrit(memb, buf, len, rectype); }
inline int xlmclos(QEL_CATMEMB *memb) { return qel_svc->xlmclos(memb); }
inline int xlclose(QEL_CATALOG *cat) { return qel_svc->xlclose(cat); }

// The dataset handle leads to everything below: xvgeti derives the variable information from it,
// xvfind turns a name into the varnum that xvgetd, xvsele and xyvget take, and xoget supplies the
// observation that xyvget reads a value from.
inline int xoopen(const QEL_DSREQ *req, QEL_DATASET **ds) { return qel_svc->xoopen(req, ds); }
inline int xoinfo(QEL_DATASET *ds, int code, int64_t *value) { return qel_svc->xoinfo(ds, code, value); }
inline int xvgeti(QEL_DATASET *ds, QEL_VARINFO **vi) { return qel_svc->xvgeti(ds, vi); }
inline int xvfind(QEL_VARINFO *vi, const char *name, int namelen, int *varnum) { return qel_svc->xvfind(vi, name, namelen, varnum); }
inline int xvgetd(QEL_VARINFO *vi, int varnum, int bindtype, int length) { return qel_svc->xvgetd(vi, varnum, bindtype, length); }
inline int xvsele(QEL_VARINFO *vi, int varnum) { return qel_svc->xvsele(vi, varnum); }
inline int xvgete(QEL_VARINFO *vi) { return qel_svc->xvgete(vi); }
// The service stores an address in *obs instead of filling a buffer of the caller's.
inline int xoget(QEL_DATASET *ds, void **obs) { return qel_svc->xoget(ds, obs); }
// The destination is untyped, so the compiler cannot check that value points to enough room for
// the variable.
inline int xyvget(QEL_VARINFO *vi, int varnum, const void *obs, void *value) { return qel_svc->xyvget(vi, varnum, obs, value); }
inline int xvgett(QEL_VARINFO *vi) { return qel_svc->xvgett(vi); }
inline int xoclose(QEL_DATASET *ds) { return qel_svc->xoclose(ds); }

// This and xfmfent have identical signatures, so exchanging them compiles silently.
inline void *xfmuent(int kind, int count, const void *table, void *const *routines) { return qel_svc->xfmuent(kind, count, table, routines); }
inline void *xfmfent(int kind, int count, const void *table, void *const *routines) { return qel_svc->xfmfent(kind, count, table, routines); }

// QEL's context handle from the control block (word 3 of the context record).
inline void *qel_context_handle() {
  // Both levels are tested because the control block and its context record can each be absent. A
  // null result can also mean that the word itself is null, so callers cannot tell these cases
  // apart.
  if (qel_ctl == nullptr || qel_ctl->ptr[QEL_CTL_CTXREC] == nullptr) return nullptr;
  return static_cast<QEL_CTXREC *>(qel_ctl->ptr[QEL_CTL_CTXREC])->word[QEL_CTX_HANDLE];
}

// QEL's current library context (for yyhlfnd) and assignment context (for
// yhlasn2 and a NULL context of an informat call), words 4 and 5.
inline void *qel_library_context() {
  // The words are read afresh on each call and not cached, so a change QEL makes to the record is
  // seen by the next call.
  if (qel_ctl == nullptr || qel_ctl->ptr[QEL_CTL_CTXREC] == nullptr) return nullptr;
  return static_cast<QEL_CTXREC *>(qel_ctl->ptr[QEL_CTL_CTXREC])->word[QEL_CTX_LIBCTX];
}
inline void *qel_assign_context() {
  // The same guard applies, so a null result can reach yhlasn2 if the caller passes it on
  // untested.
  if (qel_ctl == nullptr || qel_ctl->ptr[QEL_CTL_CTXREC] == nullptr) return nullptr;
  return static_cast<QEL_CTXREC *>(qel_ctl->ptr[QEL_CTL_CTXREC])->word[QEL_CTX_ASGCTX];
}
