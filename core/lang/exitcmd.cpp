// The EXIt verb: ends the running procedure, plainly, with a message code
// of the user's choosing or with a message text.
#include <cstring>

#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"

namespace {

constexpr int kExitTextMax = 80;

// Six upper-case letters, digits or "-": a message code.
bool iscodetext(const char* text, int length) {
  if (length != 6) return false;
  for (int i = 0; i < 6; ++i) {
    const char c = text[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

void exitcmd() {
  zwork_tag* w = gwork;
  if (keyslot(kFreeValuesKey).textcount <= 0) {
    setmsg("ZZEXIT");
    return;
  }
  static char text[kInputLineSize + 1];
  int16_t length = 0;
  getkeylongtext(kFreeValuesKey, text, &length);
  if (!msgok()) return;
  if (iscodetext(text, length)) {
    setmsg(text);
    return;
  }
  const int kept = length < kExitTextMax ? length : kExitTextMax;
  std::memset(w->zmexittext, ' ', sizeof w->zmexittext);
  std::memcpy(w->zmexittext, text, static_cast<size_t>(kept));
  w->zmexitlen = static_cast<int16_t>(kept);
  setmsg("ZMEXIT");
}
