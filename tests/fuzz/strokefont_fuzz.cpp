// Loads arbitrary bytes as a stroke font file through a document's font
// table: whatever the file holds, the font either loads or is marked as
// failed, and no message code is left behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/strokefont_fuzz_" + std::to_string(::getpid()) + ".QRD";
  if (gwork == nullptr) {
    initcore();
    latedefaults();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zdoc_tag doc;
  initdoc(&doc);
  doc.loaded = 1;
  clearmsg();
  deftypesrecord(&doc);
  definevarbyname(&doc, "TYPES.F1.");
  settextvarbyname(&doc, "TYPES.F1.WNAME$", path.c_str());
  settextvarbyname(&doc, "TYPES.F1.NAME$", "Fuzz");
  setrealvarbyname(&doc, "TYPES.F1.TCODE", 41.0f);
  clearmsg();
  zfont* font = getfont(&doc, 41);
  if (!msgok()) __builtin_trap();
  const zdocfont* entry = doc.fonttable;
  if (entry == nullptr || entry->loadstate != (font != nullptr ? FONT_LOADED : FONT_FAILED)) __builtin_trap();
  if (font != nullptr && (!(font->kernunit > 0.0f) || !(font->em > 0.0f))) __builtin_trap();
  freedoc(&doc);
  // Each input is a new file under the same name: nothing is kept.
  freeloadedfonts();
  std::remove(path.c_str());
  return 0;
}
