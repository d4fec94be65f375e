/*
 * Measures the outline of a design and writes lengths as expression text against the result. A
 * request passes through layoutmeasure, which guards the message state, to measure, which picks a
 * design and print item and takes sizes from the outline's box, or areas and apertures from loops
 * formed in a temporary tree. markersize takes the same path except for a document of mode 3
 * outside an estimate. The estimate context in gwork->expr can replace both the design and the
 * scale, so results depend on shared state as well as on the arguments.
 */
#include "core/func/markersize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/environ.h"
#include "core/model/work.h"
#include "core/style/dimchains.h"
#include "core/style/dimsettings.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

// The design and print item a measure is taken of.
struct zmeasured {
  zdoc_tag* design;
  int printitem;
  // While this is false, measure may still replace the print item; once true, a print item of 0 is
  // kept as it is.
  bool bycontext;   // chosen by the estimate of the layout being evaluated
};

// Falls back to the passed document, with bycontext false, when the estimate context is missing or
// its entry index is out of range.
zmeasured choosedesign(zdoc_tag* doc, int code) {
  const zexprstate& x = gwork->expr;
  zmeasured m{doc, 0, false};
  if (x.costcentredoc != nullptr) {
    const zlayestim* c = getestimatecontext(x.costcentredoc);
    if (c == nullptr) return m;
    if (c->kind.kind == 0) {
      // An estimate of no kind has no entry to measure: the document, whole.
      m.bycontext = true;
      return m;
    }
    // Kinds 4 and 5 follow the current entry; other kinds measure the first one. Kind 4 also
    // ignores the entry's print item and uses 0.
    const int entry = c->kind.kind == 4 || c->kind.kind == 5 ? c->kind.curentry : 0;
    if (entry < 0 || entry >= static_cast<int>(c->designs.size())) return m;
    const zestentry& e = c->designs[static_cast<size_t>(entry)];
    m.design = e.design;
    m.printitem = c->kind.kind == 4 ? 0 : e.printitem;
    m.bycontext = true;
    return m;
  }
  // Codes 1 to 4 leave 0 here, which measure turns into the design's current print item; higher
  // codes take the current quantity first.
  m.printitem = code < 5 ? 0 : x.curquantity;
  return m;
}

// The estimate's document decides the units even when the measured design is another one. The
// result is always positive, so callers can divide by it.
float measurescale(zdoc_tag* design) {
  zdoc_tag* d = gwork->expr.costcentredoc != nullptr ? gwork->expr.costcentredoc : design;
  return d != nullptr && d->unitscale > 0.0f ? d->unitscale : 1.0f;
}

// The width or height of the largest box among the hole loops ("H...")
// that the loop forming stored into the tree.
float largesthole(zitemtree* tree, bool width) {
  // Both sides come from one box, the one with the largest area. With holes of 30 by 10 and 15 by
  // 25 the areas are 300 and 375, so the width is 15, not 30. On a tie the first box stays.
  float best = 0.0f, w = 0.0f, h = 0.0f;
  bool found = false;
  forsectionentries(tree, [&](zitemtree* node) {
    if (node->header == nullptr || node->header->name[0] != 'H') return true;
    const zsize_tag& e = node->extent;
    if (e.xmin >= UNSETEXTENT) return true;
    const float area = (e.xmax - e.xmin) * (e.ymax - e.ymin);
    if (!found || area > best) {
      found = true;
      best = area;
      w = e.xmax - e.xmin;
      h = e.ymax - e.ymin;
    }
    return true;
  });
  return width ? w : h;
}

float measure(zdoc_tag* doc, int code) {
  zmeasured m = choosedesign(doc, code);
  zdoc_tag* design = m.design;
  if (!m.bycontext && design != nullptr) {
    if (code == kMeasureMarker) {
      m.printitem = 0;
    } else if (m.printitem == 0) {
      int16_t count = 0;
      getprintitemcount(design, &count);
      // A current print item beyond the design's count falls back to 0.
      m.printitem = design->curprintitem <= count ? design->curprintitem : 0;
    }
  }
  if (design == nullptr || design->rootsection == nullptr) return 0.0f;
  if (design->ruletypes == nullptr) {
    // The load compiles variable names in the command text buffer.
    char saved[kCmdTextSize + 1];
    const int16_t savedlen = gwork->cmdtextlen;
    std::copy(gwork->cmdtext, gwork->cmdtext + kCmdTextSize + 1, saved);
    loadruletypes(design);
    // Restored before the message check, so a failed load also gives the command text back.
    std::copy(saved, saved + kCmdTextSize + 1, gwork->cmdtext);
    gwork->cmdtextlen = savedlen;
    if (!msgok()) return 0.0f;
  }
  zitem* outline = printitemoutline(design, m.printitem);
  if (!msgok() || outline == nullptr) return 0.0f;
  // Starts inverted, so the first real extent replaces it. If no item has an extent, the box stays
  // empty and the measure is 0.
  zsize_tag box{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    zsize_tag e;
    itemextent(design, i, 0, &e);
    if (e.xmin < UNSETEXTENT) unionextent(&e, &box);
  }
  float value = 0.0f;
  const float scale = measurescale(design);
  if (box.xmin < UNSETEXTENT) {
    // With the overall dimensions rounded, the sizes are read from the
    // dimensions that span the outline, so a figure agrees with the drawing.
    float w = box.xmax - box.xmin;
    float h = box.ymax - box.ymin;
    zenviron env{};
    initenviron(design, design->rootsection, &env);
    overallsizes(plotdimformat(), &env, &box, &w, &h);
    const bool grain1 = getgraindir(design) == 1;
    switch (code) {
      case kMeasureWidth: value = w / scale; break;
      case kMeasureHeight: value = h / scale; break;
      case kMeasureGrainAcross: value = (grain1 ? h : w) / scale; break;
      case kMeasureGrainAlong: value = (grain1 ? w : h) / scale; break;
      case kMeasureMarker: value = std::max(w, h) / scale; break;
      // Stored with the design and not divided by the scale, yet still 0 when the design has no
      // outline.
      case kMeasureSize40: value = design->size40; break;
      default: {
        // Areas and apertures are measured on the loops of the outline.
        // The outline's windows go with it, or the areas less holes and the
        // apertures would never see a hole.
        zitem* holes = printitemholes(design, m.printitem, outline);
        zitemtree* tree = newnamedtreenode("OUTLINE");
        int number = 0;
        for (const zitem* part : {static_cast<const zitem*>(outline), static_cast<const zitem*>(holes)})
          for (const zitem* i = part; i != nullptr && number < 30000; i = i->next) {
            // The tree gets copies, since the outline list is still needed and is freed separately
            // at the end. Numbering runs on from the outline into the holes, so item numbers stay
            // unique, and the cap keeps them within 16 bits.
            zitem* c = icopyitem_impl(i);
            ashdr(c)->itemnum = static_cast<uint16_t>(++number);
            additemnode(design, c, tree, nullptr);
          }
        idelitemlist_impl(&holes);
        zitem* gapitems = nullptr;
        float a1 = 0, a2 = 0;
        int32_t openparts = 0;
        const int mode = code <= kMeasureWasteHoles ? 5 : 7;
        buildloops(mode, 0.254f, tree, &gapitems, &a1, &a2, &openparts);
        idelitemlist_impl(&gapitems);
        // Must run before the tree is deleted, because the hole boxes are read from it.
        if (mode == 7 && msgok() && (code == kMeasureApertureX || code == kMeasureApertureY))
          value = largesthole(tree, code == kMeasureApertureX) / scale;
        // Areas use the tree up; other modes store the loops back into it.
        if (mode != 5) ideletetree_impl(&tree);
        if (!msgok()) break;
        // Areas shrink by the square of the scale: at 25.4, an area of 64516 becomes 100.
        if (code == kMeasureArea) value = a1 / (scale * scale);
        if (code == kMeasureAreaHoles) value = a2 / (scale * scale);
        if (code == kMeasureWeightKg || code == kMeasureWeightLbs) {
          float g = 0;
          zdoc_tag* owner = gwork->expr.costcentredoc != nullptr ? gwork->expr.costcentredoc : design;
          getrealvarbyname(owner, "WGHARA", &g);
          const double perarea = scale == 1.0f ? g / 1000.0 : g * 4.882427734375;
          double kg = a2 * perarea * 1e-9;
          if (code == kMeasureWeightLbs) kg /= 0.45359237;
          value = static_cast<float>(kg);
        }
        // A percentage of the bounding box, so no scale is needed: a 200 by 100 box with a loop
        // area of 15000 gives 25.
        if ((code == kMeasureWaste || code == kMeasureWasteHoles) && w > 0.0f && h > 0.0f)
          value = (1.0f - (code == kMeasureWaste ? a1 : a2) / (w * h)) * 100.0f;
        break;
      }
    }
  }
  idelitemlist_impl(&outline);
  return value;
}

}  // namespace

float layoutmeasure(zdoc_tag* doc, int code) {
  // A design without an outline (or whose loops cannot be formed) measures
  // 0: the expression that asked goes on with it.
  const bool wasclear = msgok();
  const float value = measure(doc, code);
  // Only a message raised by the measure itself is cleared. One already pending on entry is left
  // for the caller.
  if (!wasclear || msgok()) return value;
  clearmsg();
  return 0.0f;
}

float markersize(zdoc_tag* doc) {
  if (doc == nullptr) return 0.0f;
  if (gwork->expr.costcentredoc != nullptr || doc->docmode != 3)
    return layoutmeasure(doc, kMeasureMarker);
  zsize_tag e;
  if (igetl1size_impl(doc, &e) == 0) return 0.0f;
  return std::max(e.xmax - e.xmin, e.ymax - e.ymin) / doc->unitscale;
}

float msizefactor(float value) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return 0.0f;
  // Multiplying by the unit scale turns the marker size back into millimetres. A value of 100 is
  // 25.4 mm, so against a 10 inch marker (254 mm) the result is 0.1.
  const float divisor = doc->unitscale * markersize(doc);
  return divisor > 0.0f ? value * 0.254f / divisor : 0.0f;
}

namespace {

int writelength(zdoc_tag* doc, bool relative, float length, bool rounded, char* out, int size) {
  zdoc_tag* cur = getcurdoc();
  const float s = cur != nullptr ? cur->unitscale : 25.4f;
  const float m = markersize(doc);
  int n = 0;
  // An unknown marker size falls through to the absolute forms. For a 254 mm marker, 25.4 mm
  // becomes "0.10000*#MSIZE"; in absolute form it is "25.40*#M" or "1.0000*#I".
  if (relative && m * s > 0.0f) {
    n = std::snprintf(out, static_cast<size_t>(size),
                      rounded ? "ROUNDUP(%7.5f*#MSIZE,0.01*#I)" : "%7.5f*#MSIZE",
                      static_cast<double>(length / (m * s)));
  } else if (cur != nullptr && cur->unitscale == 1.0f) {
    n = std::snprintf(out, static_cast<size_t>(size), "%4.2f*#M", static_cast<double>(length));
  } else {
    n = std::snprintf(out, static_cast<size_t>(size), "%6.4f*#I",
                      static_cast<double>(length / 25.4f));
  }
  // snprintf returns the length the full text would have had, so a cut text is reported as size -
  // 1.
  return n < size ? n : size - 1;
}

}  // namespace

int lengthexprtext(zdoc_tag* doc, bool relative, float length, char* out, int size) {
  return writelength(doc, relative, length, false, out, size);
}

// Rounding affects only the relative form; absolute lengths come out the same as from
// lengthexprtext.
int lengthexprtextrounded(zdoc_tag* doc, bool relative, float length, char* out, int size) {
  return writelength(doc, relative, length, true, out, size);
}
