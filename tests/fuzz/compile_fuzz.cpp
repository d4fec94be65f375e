// Compiles and runs arbitrary bytes as one command statement.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/func/handlers.h"
#include "core/lang/compilecmd.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"

// Each input passes through the shared gwork state: its bytes become the command line, the first
// word is looked up as a verb, and compilation runs only if no error message resulted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const int level = gwork->execlevel;
  // Longer input is cut, so the terminator lands at index kInputLineSize at most.
  size_t n = size < static_cast<size_t>(kInputLineSize) ? size : static_cast<size_t>(kInputLineSize);
  clearcmdstate();
  clearmsg();
  gwork->errorcolumn = 4095;
  std::memcpy(gwork->cmdtext, data, n);
  gwork->cmdtext[n] = '\0';
  gwork->cmdtextlen = static_cast<int16_t>(n);
  nextword();
  lookupverb();
  if (msgok()) {
    uint8_t done = 0;
    compilecmd(kStmtCommand, 1, &done);
  }
  while (gwork->execlevel > level) {
    const int before = gwork->execlevel;
    clearmsg();
    endexeclevel(0, 1, 0);
    // A level that endexeclevel did not lower is forced back to the entry level, or this loop
    // would never end.
    if (gwork->execlevel >= before) gwork->execlevel = static_cast<int16_t>(level);
  }
  gwork->listrundepth = 0;
  clearcmdstate();
  clearmsg();
  return 0;
}
