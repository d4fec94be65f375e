// The EXIt verb: ends the running procedure, plainly, with a message code
// of the user's choosing or with a message text.
#include <cstring>

#include "core/lang/formverbs.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"

void exitcmd() {
  zwork_tag* w = gwork;
  if (keyslot(kFreeValuesKey).textcount <= 0) {
    setmsg("ZZEXIT");
    return;
  }
  // The same reading as a form item's help: six capitals, digits or "-"
  // name a message code, anything else is a text of at most 80 characters.
  zhelptext request{};
  sethelptext(&request);
  if (!msgok()) return;
  if (request.iscode != 0) {
    char code[7] = {};
    std::memcpy(code, request.text, 6);
    setmsg(code);
    return;
  }
  std::memset(w->zmexittext, ' ', sizeof w->zmexittext);
  std::memcpy(w->zmexittext, request.text, static_cast<size_t>(request.length));
  w->zmexitlen = request.length;
  setmsg("ZMEXIT");
}
