// The security-price engine's own part of the frame's ENG_CONTEXT: the number
// of users of each root, by root number. It lies in ENG_CONTEXT.engine, so the
// context keeps its fixed 1224 bytes whichever engine fills it.
#pragma once

#include <cstdint>

#include "eng_image.h"

struct ENGKEVR_USERS {
  int32_t stkusers[100];  // librefs per stock root
  int32_t qtnusers[100];  // users per QTN root (a libref reading through links counts twice)
  int32_t indusers[100];  // librefs per index root
};
static_assert(sizeof(ENGKEVR_USERS) == sizeof(ENG_CONTEXT::engine));

inline ENGKEVR_USERS *engkevr_users(ENG_CONTEXT *ctx) {
  return reinterpret_cast<ENGKEVR_USERS *>(ctx->engine);
}
