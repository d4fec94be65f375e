// Bytes as the head of a previewed file (its workspace type from the first
// 1,500 bytes) and as the text of a symbol file window (read back into its
// form, and the form written again).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/filetype.h"
#include "core/model/work.h"
#include "iface/documents.h"
#include "ui/common/files/symbolfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zdoc_tag* doc = [] {
    initcore();
    latedefaults();
    auto* d = new zdoc_tag{};
    iinitdoc(d);
    return d;
  }();
  char head[1501] = {};
  std::memcpy(head, data, size < 1500 ? size : 1500);
  igetwsptype_impl(head);
  clearmsg();

  const std::string text(reinterpret_cast<const char*>(data), size < 4000 ? size : 4000);
  const SymbolText t = ParseSymbolText(doc, text);
  std::string expr;
  switch (t.mode) {
    case kSymbolSingle: SymbolSingleForm(t.single, &expr); break;
    case kSymbolLibrary: SymbolLibraryForm(t.library, &expr); break;
    case kSymbolConditional: SymbolConditionalForm(t.rows, &expr); break;
    default: break;
  }
  clearmsg();
  return 0;
}
