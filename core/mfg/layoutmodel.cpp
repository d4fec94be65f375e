/*
 * Builds and reads the sheet and one-up layers of a layout document. The LAY.SHT1. variables are
 * the source of the sheet: setting sizes stores them in document units, and the rebuild reads them
 * back, scales them to world units and replaces what ":SHEET" held. A new layout defines the
 * variables before that rebuild runs. Positions are answered from the finished tree: the sheet's
 * extent and the SIDE variable give the reporting frame, and a design without a sheet finds its
 * side through its one-up in the owning layout.
 */
#include "core/mfg/layoutmodel.h"

#include <cctype>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

// iSetSheetSize_impl pairs these with its values by index, so both lists must keep the same order.
const char* const kSheetVars[6] = {"LAY.SHT1.SIZEX", "LAY.SHT1.SIZEY", "LAY.SHT1.LEFT",
                                   "LAY.SHT1.RIGHT", "LAY.SHT1.TOP",   "LAY.SHT1.BOTTOM"};

// A sheet value in world units; an unreadable one counts 0.
float sheetvalue(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  getrealvarbyname(doc, name, &v);
  return v * layoutunitscale(doc);
}

// Points into path just behind its last separator, so the result lives no longer than path does.
// "C:\jobs\box" gives "box"; a path ending in a separator gives an empty name.
const char* dropfolder(const char* path) {
  const char* base = path;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != '\0'; ++p) {
    // A lead byte right before the terminator is not skipped as a pair, or the walk would step
    // over the end of the string.
    if (*p >= 0x81 && *p <= 0xFE && p[1] != '\0') {
      ++p;  // a trail byte may look like a separator
      continue;
    }
    if (*p == '\\' || *p == '/' || *p == ':') base = reinterpret_cast<const char*>(p + 1);
  }
  return base;
}

// The side seen by the document as a whole number.
int wholeside(zdoc_tag* doc) {
  float side = 0.0f;
  getrealvarbyname(doc, "SIDE", &side);
  return static_cast<int>(side);
}

void addsheetpart(zdoc_tag* doc, zitemtree* sheet, zitem* lines, const char* name, int number) {
  zitemtree* tree = nullptr;
  treeadditems(doc, lines, 0, &tree);
  if (tree == nullptr || !msgok()) return;
  addsectionnode(tree, name, number, sheet);
  setsubsectionparents(tree, sheet);
}

}  // namespace

// A closed rectangle of four lines of the rule type, in the order of the
// sheet's edges: bottom, right, top, left.
zitem* rectanglelines(float x0, float y0, float x1, float y1, int rule) {
  const float corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 4; ++i) {
    zlineitem* line = newlinexy(corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1]);
    line->typecode = static_cast<int16_t>(rule);
    line->next = nullptr;
    if (tail != nullptr) tail->next = line;
    else head = line;
    tail = line;
  }
  return head;
}

float layoutunitscale(const zdoc_tag* doc) {
  return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
}

bool samedesignname(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(dropfolder(a));
  const unsigned char* q = reinterpret_cast<const unsigned char*>(dropfolder(b));
  while (*p != '\0' && *q != '\0') {
    if (*p >= 0x81 && *p <= 0xFE) {
      // A double-byte character matches only itself, byte for byte.
      if (*p != *q || p[1] != q[1]) return false;
      if (p[1] == '\0') return true;
      p += 2;
      q += 2;
      continue;
    }
    if (std::toupper(*p) != std::toupper(*q)) return false;
    ++p;
    ++q;
  }
  // Equal only when both names ended together: "box" against "box2" stops with '2' left over and
  // fails.
  return *p == *q;
}

zitemtree* layoutlayer(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  return findsection(doc, doc->rootsection, path);
}

bool oneuptransform(zdoc_tag* design, ztransform_tag* out) {
  *out = identitytrans;
  zdoc_tag* layout = design != nullptr ? design->docchaintop : nullptr;
  if (layout == nullptr) return false;
  const zplacement* found = nullptr;
  // The station being edited is tried first, but its entry counts only when it places this very
  // design.
  if (design->editstation > 0) {
    zitemtree* l1 = layoutlayer(layout, ":L1");
    zitemtree* entry = nullptr;
    if (l1 != nullptr) finditembynum(l1, design->editstation, &entry);
    if (entry != nullptr && entry->header != nullptr && entry->header->placement != nullptr &&
        entry->header->placement->document == design)
      found = entry->header->placement;
  }
  if (found == nullptr) {
    forl1oneups(layout, [&](zitemtree* n) {
      if (n->header->placement->document != design) return true;
      found = n->header->placement;
      return false;
    });
  }
  clearmsg();
  if (found == nullptr) return false;
  *out = found->transform;
  return true;
}

void newlayoutdoc(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (doc->rootsection != nullptr) ideletetree_impl(&doc->rootsection);
  doc->docmode = 3;
  doc->rootsection = newnamedtreenode("");
  zitemtree* l1 = newnamedtreenode("L1");
  addsectionnode(l1, "L1", kLayoutL1Number, doc->rootsection);
  zitemtree* sheet = newnamedtreenode("SHEET");
  addsectionnode(sheet, "SHEET", kLayoutSheetNumber, doc->rootsection);
  setsubsectionparents(doc->rootsection, nullptr);
  // The working environments were set up for the old tree, so they are pointed at the new root;
  // the current view's only when it works in this document.
  initenviron(doc, doc->rootsection, &doc->workenv);
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.document == doc) initenviron(doc, doc->rootsection, &view->workenv);
  definevarbyname(doc, "LAY.");
  definevarbyname(doc, "LAY.SHT1.");
  setrealvarbyname(doc, "LAY.N1UPS", 0.0f);
  for (const char* name : kSheetVars) setrealvarbyname(doc, name, 0.0f);
  imakesheet_impl(doc);
}

bool sheetextent(zdoc_tag* doc, zsize_tag* extent) {
  clearextent(extent);
  zitemtree* sheet = layoutlayer(doc, ":SHEET");
  if (sheet == nullptr) return false;
  *extent = sheet->extent;
  return true;
}

bool sheetframe(zdoc_tag* doc, ztransform_tag* frame) {
  *frame = kIdentity;
  if (doc == nullptr) return false;
  float minx = 0.0f, maxx = 0.0f;
  zsize_tag sheet;
  const bool found = sheetextent(doc, &sheet);
  // An unset extent has its minimum above its maximum; both edges then stay 0 and the frame has no
  // shift.
  if (found && sheet.xmin <= sheet.xmax && sheet.ymin <= sheet.ymax) {
    minx = sheet.xmin;
    maxx = sheet.xmax;
  }
  int side = wholeside(doc);
  zdoc_tag* owner = doc->docchaintop;
  if (!found && owner != nullptr) {
    // A design no one-up shows keeps its own side.
    forl1oneups(owner, [&](zitemtree* n) {
      const zplacement* p = n->header->placement;
      if (p->document != doc) return true;
      side = wholeside(owner);
      const ztransform_tag& t = p->transform;
      // A mirrored placement shows the design from its other face: layout side 1 becomes -1 for
      // it.
      if (t.m11 * t.m22 - t.m12 * t.m21 < 0.0f) side = -side;
      return false;
    });
  }
  float x0 = minx;
  if (side > 0) {
    frame->m11 = -1.0f;
    x0 = maxx;
  }
  // Sends the chosen edge to 0. With a sheet from 0 to 700 and side 1, m11 is -1 and tx is 700, so
  // x = 100 is reported as 600.
  frame->tx = -(frame->m11 * x0);
  return found;
}

void imakesheet_impl(zdoc_tag* doc) {
  zitemtree* sheet = layoutlayer(doc, ":SHEET");
  if (sheet == nullptr) return;
  freetreenode(sheet);
  updateancestors(sheet);
  const float w = sheetvalue(doc, "LAY.SHT1.SIZEX");
  const float h = sheetvalue(doc, "LAY.SHT1.SIZEY");
  const float l = sheetvalue(doc, "LAY.SHT1.LEFT");
  const float r = sheetvalue(doc, "LAY.SHT1.RIGHT");
  const float t = sheetvalue(doc, "LAY.SHT1.TOP");
  const float b = sheetvalue(doc, "LAY.SHT1.BOTTOM");
  addsheetpart(doc, sheet, rectanglelines(0.0f, 0.0f, w, h, kSheetEdgeRule), "EDGE", 100);
  if (!msgok()) return;
  // The trims are measured inwards from each edge: a 1000 by 700 sheet with left 10, right 20, top
  // 15 and bottom 5 gives a usable area from (10, 5) to (980, 685).
  addsheetpart(doc, sheet, rectanglelines(l, b, w - r, h - t, kSheetUsableRule), "USABLE", 200);
}

void iSetSheetSize_impl(zdoc_tag* doc, float width, float height, float left, float right, float top,
                        float bottom) {
  if (doc == nullptr) return;
  const float scale = layoutunitscale(doc);
  const float values[6] = {width, height, left, right, top, bottom};
  for (int i = 0; i < 6; ++i) {
    // sheetvalue multiplies by the same scale: a width of 254 in an inch document is stored as 10
    // and read back as 254.
    setrealvarbyname(doc, kSheetVars[i], values[i] / scale);
    // The sheet is not rebuilt after a failed store, though the values before it stay stored.
    if (!msgok()) return;
  }
  imakesheet_impl(doc);
}
