#include "core/lang/message.h"

#include <cstring>

void setmsg(const char* code) { std::memcpy(gwork->messagecode, code, 6); }

void setmsgat(const char* code, int column) {
  setmsg(code);
  gwork->errorcolumn = static_cast<int16_t>(column);
}

bool msgis(const char* code) { return std::memcmp(gwork->messagecode, code, 6) == 0; }
