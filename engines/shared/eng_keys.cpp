// The routines both data engines share: key values and key texts, the
// member's message text, the pending-key list, the note and termination.
#include "eng_keys.h"

#include <cstdio>
#include <cstring>

#include "eng.h"
#include "qel_calls.h"

int32_t eng_key_value(double v) {
  // NaN fails both comparisons; the cast is reached only for values it holds.
  if (!(v >= 0.0 && v <= 2147483647.0)) return 0;
  return static_cast<int32_t>(v);
}

void getKey(const ENG_CURKEY *cur, char *buf) {
  const ENG_ENGINE &k = eng_engine;
  const int kind = cur->keykind;
  const bool textkind = kind >= 1 && kind <= k.maxkind && kind < 32 && ((k.textkinds >> kind) & 1u) != 0;
  const size_t textlen = strnlen(cur->keytext, ENG_KEYTEXT_SIZE);
  if (textkind || (kind == 0 && textlen > 0)) {
    std::memset(buf, ' ', ENG_KEYTEXT_SIZE);
    std::memcpy(buf, cur->keytext, textlen);
    buf[ENG_KEYTEXT_SIZE] = '\0';
    return;
  }
  if (kind >= 0 && kind <= k.maxkind) {
    std::snprintf(buf, ENG_KEYTEXT_SIZE + 1, "%d", static_cast<int>(cur->numkey));
    return;
  }
  std::snprintf(buf, ENG_KEYTEXT_SIZE + 1, "%s", k.badkind);
}

void set_errmsg(const char *text, ENG_MEMBER *m) {
  if (m == nullptr || m->msg == nullptr) return;
  size_t n = text != nullptr ? strnlen(text, ENG_MSG_SIZE - 1) : 0;
  if (n > 0) std::memcpy(m->msg, text, n);
  m->msg[n] = '\0';
  m->msglen = static_cast<int16_t>(n + 1);
}

void *freeLinkedList(void *pool, ENG_KEYNODE *head) {
  if (head == nullptr) return pool;
  while (ENG_KEYNODE *n = head->next) {
    head->next = n->next;
    vmfree_handler(pool, n, sizeof(ENG_KEYNODE), 0);
  }
  return pool;
}

int engnot(ENG_MEMBER *m, void *note) {
  if (m == nullptr || m->cursor == nullptr || note == nullptr) return 0;
  std::memcpy(note, static_cast<const char *>(m->cursor) + eng_engine.curkey, sizeof(ENG_CURKEY));
  return 0;
}

int engtrm(void) {
  if (eng_engine.terminate != nullptr) eng_engine.terminate();
  return 0;
}
