// Bytes as a formula read into the expression tree and written back: no
// crash, and the written text reads and writes again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/documents.h"
#include "iface/evaluation.h"
#include "ui/param/exprtree.h"

namespace {
zdoc_tag* gdoc = nullptr;
zview_tag* gview = nullptr;
}  // namespace

// The target has no application: its one design stands in.
zdoc_tag* ExprTreeDocument(zdoc_tag* doc) { return doc != nullptr ? doc : gdoc; }
float ExprTreeEvalLimit(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed) {
  float v = 0;
  const bool ok = ievalreal(doc, view, text.c_str(), &v) != 0;
  if (failed != nullptr) *failed = ok ? 0 : 1;
  clearmsg();
  return ok ? v : 0.0f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    initcore();
    latedefaults();
    gdoc = new zdoc_tag{};
    gview = new zview_tag{};
    iinitdoc(gdoc);
    iinitdocview(gdoc, gview);
    icreatenewdes(gdoc, gview);
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size < 3000 ? size : 3000);
  CExprTreeEditor first(gdoc, gview);
  first.Load(text);
  std::string once;
  if (first.Write(&once) != 0) std::abort();
  // A few commands on the root, as the editor's buttons make them.
  {
    CExprTreeEditor e(gdoc, gview);
    e.Load(once);
    const ExprItem root = e.Tree().Root();
    if (root != kNoItem && !e.Tree().Children(root).empty()) {
      uint32_t message = 0;
      e.Delete(e.Tree().Child(root, 0), &message);
      std::string w;
      e.Write(&w);
    }
  }
  CExprTreeEditor second(gdoc, gview);
  second.Load(once);
  std::string twice;
  if (second.Write(&twice) != 0) std::abort();
  if (twice != once) std::abort();
  clearmsg();
  return 0;
}
