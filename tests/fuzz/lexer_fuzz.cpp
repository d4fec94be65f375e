// Feeds arbitrary bytes to the command reader as pending text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/model/work.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  // Clipped to the pending text buffer; longer input loses its tail.
  size_t n = size < static_cast<size_t>(kPendingTextSize) ? size : static_cast<size_t>(kPendingTextSize);
  std::memcpy(gwork->nextcmdtext, data, n);
  gwork->nextcmdlen = static_cast<int16_t>(n);
  gwork->scanpos = 0;
  // Ends once the scan position reaches the text's length; the count of 5000 bounds the run even
  // if a call leaves the position where it was.
  for (int guard = 0; guard < 5000 && gwork->scanpos < gwork->nextcmdlen; ++guard) {
    clearmsg();
    readcommand(0);
  }
  clearmsg();
  return 0;
}
