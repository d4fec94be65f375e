#include "iface/undo.h"

#include "core/lang/message.h"
#include "core/model/structuredump.h"
#include "core/model/undoexec.h"
#include "korvid/context.h"

namespace {
struct zdocviewbracket {
  zdocviewbracket(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~zdocviewbracket() { isetcurrdocview(nullptr, nullptr); }
  zdocviewbracket(const zdocviewbracket&) = delete;
  zdocviewbracket& operator=(const zdocviewbracket&) = delete;
};
}  // namespace

bool iexredogui(zdoc_tag* doc, zview_tag* view, bool single, zplothints* hints) {
  zdocviewbracket b(doc, view);
  return iexredogui_impl(doc, view, single, hints);
}

int isavefortesting(zdoc_tag* doc, zview_tag* view, const char* path) {
  zdocviewbracket b(doc, view);
  clearmsg();
  const int written = isavefortesting_impl(doc, view, path);
  clearmsg();
  return written;
}
