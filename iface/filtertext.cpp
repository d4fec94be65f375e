/*
 * Turns item filters into command text and collects a design's texts. The core builds the words in
 * a std::string, and copyout moves them into the caller's fixed buffer; the text list instead
 * needs its document current while it is gathered.
 */
#include "iface/filtertext.h"

#include <cstring>
#include <string>

#include "core/lang/filtertext.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

void copyout(const std::string& from, char* text, size_t at) {
  size_t n = from.size();
  // With no terminator found in the buffer, strnlen gives 4096 as the position and nothing is
  // written.
  if (at >= kFilterTextSize) return;
  // Leaves one byte for the terminator: 10 characters at position 4090 are cut to 5, and the
  // terminator goes to 4095.
  if (at + n > kFilterTextSize - 1) n = kFilterTextSize - 1 - at;
  std::memcpy(text + at, from.data(), n);
  text[at + n] = '\0';
}

}  // namespace

void iappenditemsels(zview_tag* view, int linesonly, char* text) {
  if (view == nullptr || text == nullptr) return;
  std::string words;
  appendfilterkinds(words, linesonly != 0, &view->viewfilter);
  copyout(words, text, strnlen(text, kFilterTextSize));
}

int iappendseldata(zdoc_tag* doc, zview_tag* view, int linesonly, char* text) {
  if (view == nullptr || text == nullptr) return 1;
  std::string all;
  // Without a document the lengths are written with a scale of 1.
  filtertext(all, linesonly != 0, doc != nullptr ? doc->unitscale : 1.0f, &view->viewfilter);
  copyout(all, text, 0);
  return 1;
}

void igettypepoisel(zseldata* filter, float unitscale, char* text) {
  if (text == nullptr) return;
  std::string part;
  igettypepoisel_impl(filter, unitscale, part);
  copyout(part, text, 0);
}

zitem* igettextlist(zdoc_tag* doc, int flag) {
  if (doc == nullptr) return nullptr;
  // The caller's current document is put back after the walk, which starts from the root section.
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  zenviron top;
  initenviron(doc, doc->rootsection, &top);
  zitem* list = igettextlist_impl(&top, flag != 0);
  setcurdoc(saved);
  return list;
}
