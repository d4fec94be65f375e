/*
 * Puts a four-line rectangle in a temporary section below the sheet, takes it out again, and
 * rebuilds the sheet's outlines when its size changes. Each removal keeps one order: find the
 * section, save its parent, unlink it, update the ancestors, free the tree. Creating starts with
 * the delete, so an earlier rectangle is replaced, and a failed lookup ends with the message code
 * cleared.
 */
#include "core/mfg/sheettemp.h"

#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"
#include "korvid/context.h"

namespace {

// The section of the path from the document's working section, or none
// (the lookup's code cleared).
zitemtree* sheetsection(zdoc_tag* doc, const char* path, int length) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron env;
  findsectionbyname(path, length, &doc->workenv, &env);
  if (!msgok() || env.node == nullptr || env.node->header == nullptr) {
    clearmsg();
    return nullptr;
  }
  return env.node;
}

}  // namespace

int ideleteKOVASection_impl(zdoc_tag* doc) {
  int result = 0;
  zitemtree* temp = sheetsection(doc, "SHEET:KOVATEMP", 14);
  if (temp != nullptr) {
    zitemtree* parent = temp->header->parentnode;
    unlinktreenode(temp);
    if (parent != nullptr) updateancestors(parent);
    ideletetree_impl(&temp);
    result = 1;
  }
  // The sheet is rebuilt even when no temporary section was found; the result reports the removal
  // alone.
  if (doc != nullptr) imakesheet_impl(doc);
  return result;
}

void ichangesheetsize_impl() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || sheetsection(doc, ":SHEET", 6) == nullptr) {
    clearmsg();
    return;
  }
  for (const char* part : {":SHEET:EDGE", ":SHEET:USABLE"}) {
    // The two outlines are looked up separately, so a missing one does not keep the other from
    // being removed.
    zitemtree* old = sheetsection(doc, part, static_cast<int>(std::strlen(part)));
    if (old == nullptr) continue;
    zitemtree* parent = old->header->parentnode;
    unlinktreenode(old);
    if (parent != nullptr) updateancestors(parent);
    ideletetree_impl(&old);
  }
  imakesheet_impl(doc);
}

int icreateKOVASection_impl(zdoc_tag* doc, zcoord_tag a, zcoord_tag b, int flag) {
  ideleteKOVASection_impl(doc);
  // The rebuild's code stays with the delete, whose frame keeps it quiet.
  clearmsg();
  zitemtree* sheet = sheetsection(doc, ":SHEET", 6);
  if (sheet == nullptr) return 0;
  if (flag != 0) {
    freetreenode(sheet);
    updateancestors(sheet);
  }
  zitemtree* temp = newnamedtreenode("KOVATEMP");
  addsectionnode(temp, "KOVATEMP", kSheetTempNumber, sheet);
  // The first corner is repeated to close the ring: a = (0,0) and b = (10,5) give (0,0), (10,0),
  // (10,5), (0,5), (0,0), drawn as items 100 to 400.
  const zcoord_tag corners[5] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
  for (int i = 0; i < 4; ++i) {
    zlineitem* line = newlinexy(corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y);
    line->itemnum = static_cast<uint16_t>(100 * (i + 1));
    additemnode(doc, line, temp, nullptr);
  }
  float c = 0, m = 0, y = 0, k = 0;
  rgbtocmyk(128.0f, 64.0f, 0.0f, &c, &m, &y, &k);
  const int colour = igetcmykcolor_impl(doc, c, m, y, k);
  clearmsg();
  temp->header->classcode = static_cast<int16_t>(1000 + colour);
  // The stroke is set only for a positive class code, which a colour result of -1000 or below
  // would not give.
  if (temp->header->classcode > 0) temp->header->stroke = 7;
  return 1;
}
