// Shared set-up of the command language tests: a started core and helpers
// over the pending command text and the command text buffer.
#pragma once

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/work.h"

void initcore();
void latedefaults();

inline void ensurecore() {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
}

inline void setpending(const std::string& text) {
  std::memcpy(gwork->nextcmdtext, text.data(), text.size());
  gwork->nextcmdlen = static_cast<int16_t>(text.size());
  gwork->scanpos = 0;
}

inline void setcmdtext(const std::string& text) {
  std::memcpy(gwork->cmdtext, text.data(), text.size());
  gwork->cmdtextlen = static_cast<int16_t>(text.size());
}

inline std::string cmdtext() { return std::string(gwork->cmdtext, static_cast<size_t>(gwork->cmdtextlen)); }
// A blank first byte is success whatever follows it.
inline std::string msgcode() {
  return gwork->messagecode[0] == ' ' ? std::string(6, ' ') : std::string(gwork->messagecode, 6);
}
