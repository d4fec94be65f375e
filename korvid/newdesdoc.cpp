/*
 * Runs the new-design command file in a document under a temporary view, then puts the caller's
 * current document and view back; separately it looks up and loads a document's default font.
 */
#include "korvid/newdesdoc.h"

#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {
constexpr int16_t kFallbackFont = 20;
}

int inewdesdoc_impl(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  zview_tag view{};
  setcurdoc(doc);
  iinitview_impl(&view);
  // The start file works on the new design as a view of it would.
  bindviewtodoc(doc, &view);
  setfactorypropdefaults(&doc->propdefaults);
  char code[7] = "      ";
  const int ok = iruncommand_impl(doc, &view, nullptr, "EXE NEWDESDOC", code);
  // The view is a local of this call, so it must stop being current before it is freed.
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  setcurdoc(saveddoc);
  setcurview(savedview);
  return ok;
}

bool loaddefaultfont(zdoc_tag* doc, const char* fontname, const char* fontfile) {
  if (doc == nullptr) return false;
  int16_t number = kFallbackFont;
  // A failed search resets number, whatever the call left in it.
  if (findfontnumber(doc, fontfile, fontname, &number) == nullptr) number = kFallbackFont;
  doc->drawdefaults.fonttype = number;
  return getfont(doc, number) != nullptr;
}
