#include "iface/itemmakers.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/ws/loglayers.h"
#include "core/style/plotstyles.h"
#include "iface/docvars.h"
#include "iface/frame.h"
#include "korvid/context.h"

namespace {

// The last line, arc or Bezier of a section in item order, sections
// searched into, included designs not.
const zitem* lastcurve(const zitemtree* node) {
  if (node == nullptr || node->kind == TREE_INCLUDE) return nullptr;
  if (node->kind == TREE_LEAF) {
    const zitem* i = node->item;
    return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER) ? i : nullptr;
  }
  if (const zitem* r = lastcurve(node->right)) return r;
  return lastcurve(node->left);
}

// The direction of travel at the item's end as a vector.
zcoord_tag enddirection(const zitem* item) {
  if (item->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(item)->p;
    for (int k = 2; k >= 0; --k)
      if (p[k].x != p[3].x || p[k].y != p[3].y) return zcoord_tag{p[3].x - p[k].x, p[3].y - p[k].y};
    return zcoord_tag{0, 0};
  }
  const zgeomline& g = asline(item)->geom;
  if (g.radius < 0) return zcoord_tag{g.endx - g.startx, g.endy - g.starty};
  const float rx = g.endx - g.centrex, ry = g.endy - g.centrey;
  return g.sweep > 0 ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
}

}  // namespace

float igetcurrentangle(zdoc_tag* doc) {
  return frinline([&] {
    if (doc == nullptr) return 0.0f;
    char code[8] = {};
    const zitemtree* section = findlayer(doc, layerpath(docintvar(doc, "CUROL")), code);
    const zitem* last = lastcurve(section);
    if (last == nullptr) return 0.0f;
    const zcoord_tag d = enddirection(last);
    if (d.x == 0.0f && d.y == 0.0f) return 0.0f;
    float length = 0.0f, angle = 0.0f;
    igetdistangle_impl(d.x, d.y, &length, &angle);
    return angle;
  });
}

void imaketwolines(zcoord_tag a, zcoord_tag b, zcoord_tag c, zitem** out) {
  frinline([&] {
    if (out == nullptr) return;
    zlineitem* first = newplainline(&a, &b);
    zlineitem* second = newplainline(&b, &c);
    first->next = second;
    second->next = nullptr;
    *out = first;
  });
}

int igetBezierInflectC(const zitem* bezier, zcoord_tag* out) {
  return frforward([&] {
    if (bezier == nullptr || out == nullptr || bezier->type != ITEM_BEZIER) return 0;
    return igetBezierInflectC_impl(asbezier(bezier)->p, out);
  });
}

int32_t igettextcolor(zview_tag* view) {
  return frinline([&] { return view != nullptr ? igettextcolor_impl(view) : 0; });
}

zdoc_tag* iLAYGetEmbDocData(zdoc_tag* layout, int n) {
  return frinline([&]() -> zdoc_tag* {
    if (layout == nullptr) return nullptr;
    char var[40];
    std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", n);
    std::vector<char> name(kVarTextSize + 1);
    if (igetitextvar(layout, var, name.data()) == 0 || name[0] == '\0') return nullptr;
    return igetdocdata1_impl(layout, name.data());
  });
}

zitem* imakedeftextitem(zcoord_tag point, float size, float angle, int16_t justify, const char* text) {
  return frinline([&]() -> zitem* {
    if (text == nullptr) return nullptr;
    constexpr int16_t kDefaultTextType = 20;
    zdoc_tag* doc = getcurdoc();
    char keep[6];
    std::memcpy(keep, gwork->messagecode, sizeof keep);
    zfont* font = doc != nullptr ? getfont(doc, kDefaultTextType) : nullptr;
    std::memcpy(gwork->messagecode, keep, sizeof keep);
    zitem* out = nullptr;
    newtextitem(font, 0.0f, 1.0f, text, static_cast<int>(std::strlen(text)), point, ztextsas{size, angle, 0.0f},
                kDefaultTextType, &out);
    if (out != nullptr && justify >= 0 && justify <= 8) astext(out)->justify = justify;
    return out;
  });
}
