#include "iface/undo.h"

#include "iface/frame.h"
#include "core/lang/message.h"
#include "core/model/structuredump.h"
#include "core/model/undoexec.h"

bool iexredogui(zdoc_tag* doc, zview_tag* view, bool single, zplothints* hints) {
  return frbracket(doc, view, [&] {
    return iexredogui_impl(doc, view, single, hints);
  });
}

int isavefortesting(zdoc_tag* doc, zview_tag* view, const char* path) {
  return frbracket(doc, view, [&] {
    clearmsg();
    const int written = isavefortesting_impl(doc, view, path);
    clearmsg();
    return written;
  });
}
