/*
 * Guards the command-text runner against null pointers: no message buffer gives 0, and null text
 * runs as empty.
 */
#include "iface/run.h"

#include "core/lang/execloop.h"
#include "iface/frame.h"

int iexecommands(zdoc_tag* doc, zview_tag* view, const char* text, char* msgtext) {
  return frbracket(doc, view, [&] {
    if (msgtext == nullptr) return 0;
    return iexecommands_impl(text != nullptr ? text : "", msgtext);
  });
}
