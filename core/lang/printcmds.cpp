// The PRInt and PUT verbs: a text on the console or as one line of a
// numbered output file.
#include "core/lang/printtext.h"

#include "core/lang/consoleline.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/filechannels.h"
#include "core/model/work.h"
#include "korvid/cmdwindowstate.h"
#include "korvid/textwindow.h"

namespace {

// The positional text, or none; false when it does not fit.
bool positionaltext(char* text, int16_t* length) {
  *length = 0;
  if (keyslot(kFreeValuesKey).textcount <= 0) return true;
  getkeylongtext(kFreeValuesKey, text, length);
  return msgok();
}

}  // namespace

void printtext(const char* text, int length) {
  int p = 0;
  while (p < length) {
    const auto c = static_cast<uint8_t>(text[p]);
    if (c == 137 || c == 138 || c == kConClearAll || c == kConFlush) {
      outchar(c);
      flushoutline();
      ++p;
    } else if (c == kConCursor && p + 2 < length) {
      outbytes(text + p, 3);
      flushoutline();
      p += 3;
    } else {
      break;
    }
  }
  if (commandwindowstate() <= 1) newline();
  if (p < length) outbytes(text + p, length - p);
  flushoutline();
  flushtextrun();
}

void printcmd() {
  static char text[kInputLineSize + 1];
  int16_t length = 0;
  if (!positionaltext(text, &length)) return;
  if (length > 0) {
    if (gconsole.linecounter <= 1) newline();
    textmodeon();
    printtext(text, length);
  }
  newline();
}

void putcmd() {
  if (haskey(KEY_FILE)) {
    const zkeyslot& k = keyslot(KEY_FILE);
    if (k.valuecount > 0 && cmdvalue(k.firstvalue) == 0.0f) return;
  }
  static char text[kInputLineSize + 1];
  int16_t length = 0;
  if (!positionaltext(text, &length)) return;
  writeoutputline(text, length);
}
