#include "iface/annotations.h"

#include <cstring>

#include "core/model/item.h"
#include "core/model/selltlabelprops.h"
#include "core/model/textitems.h"
#include "core/model/work.h"
#include "core/style/dimpreviews.h"
#include "core/style/fonts.h"
#include "core/style/plotconvert.h"
#include "iface/frame.h"

// The previews and drags make their pair current and restore the default
// one themselves; the rest work on what they are given.

zsize_tag igetdimlines(zsize_tag* extent, zdoc_tag* doc, zview_tag* view, zcoord_tag p1, zcoord_tag p2,
                       zcoord_tag q1, zcoord_tag q2, float anchorx, float anchory, int kind, int variant, bool flag,
                       float size, zitem** out) {
  return frmessage([&] {
    return frbracket(doc, view, [&] {
      return igetdimlines_impl(extent, doc, view, p1, p2, q1, q2, anchorx, anchory, kind, variant, flag, size, out);
    });
  });
}

int igetupddimdrag(zdoc_tag* doc, zview_tag* view, zitemtree* node, zcoord_tag point, int mode, zitem** out,
                   float* angle) {
  return frbracket(doc, view, [&] { return igetupddimdrag_impl(doc, view, node, point, mode, out, angle); });
}

bool iupddimvalue(zdoc_tag* doc, zview_tag* view, zitemtree* node, zboxnode** dirty) {
  return frbracket(doc, view, [&] { return iupddimvalue_impl(doc, view, node, dirty); });
}

int ifindLTLabels(zdoc_tag* doc, zselitemref** out) {
  return frforward([&] { return ifindLTLabels_impl(doc, out); });
}

int ifindnearestlabel(const zitem* line, float tolerance, const zselitemref* labels, zselitemref** out) {
  return frforward([&] { return ifindnearestlabel_impl(line, tolerance, labels, out); });
}

void igetlabeltext(const zselitemref* label, char* reftext, char* text, int* length, int capacity) {
  frforward([&] { igetlabeltext_impl(label, reftext, text, length, capacity); });
}

bool igetltlabelselprops(zdoc_tag* doc, zview_tag* view, const zselitemref* refs, zselltlabelprops* out) {
  if (out == nullptr) return false;
  *out = zselltlabelprops{};
  if (doc == nullptr) return false;
  return frbracket(doc, view, [&] { return igetltlabelselprops_impl(doc, refs, out); });
}

void igetLinetypeLabelDrag(zdoc_tag* doc, zview_tag* view, zcoord_tag to, zcoord_tag cursor,
                           const zlabeldefaults* defaults, const char* text, bool full, zitem** out) {
  frbracket(doc, view, [&] { igetLinetypeLabelDrag_impl(doc, view, to, cursor, defaults, text, full, out); });
}

int igetupdlabeldrag(zdoc_tag* doc, zview_tag* view, const zselitemref* refs, zcoord_tag pick, zcoord_tag cursor,
                     float tolerance, zitem** out, zcoord_tag* textpos) {
  return frbracket(doc, view,
                   [&] { return igetupdlabeldrag_impl(doc, view, refs, pick, cursor, tolerance, out, textpos); });
}

void igetplottextitem(zdoc_tag* doc, zview_tag* view, const zplottextvalues* values, int flag, zplottext* out) {
  frbracket(doc, view, [&] {
    if (out == nullptr) return;
    *out = zplottext{};
    if (values == nullptr || values->text == nullptr) return;
    char keep[6];
    std::memcpy(keep, gwork->messagecode, sizeof keep);
    zfont* font = doc != nullptr ? getfont(doc, values->font) : nullptr;
    std::memcpy(gwork->messagecode, keep, sizeof keep);
    const float scale = values->widthscale > 0.0f ? values->widthscale : 1.0f;
    newtextitem(font, values->expand, scale, values->text, static_cast<int>(std::strlen(values->text)), values->anchor,
                ztextsas{values->size, values->angle, values->slant}, values->font, &out->item);
    if (out->item == nullptr) return;
    if (values->justify >= 0 && values->justify <= 8) astext(out->item)->justify = values->justify;
    if (flag != 0) igetplottextitem_impl(doc, view, out->item, &out->lines);
  });
}

int16_t igettextfontnumber(zdoc_tag* doc, const char* workspace, const char* fontname) {
  return frbracket(doc, nullptr, [&]() -> int16_t {
    int16_t number = 20;
    if (doc == nullptr || fontname == nullptr || fontname[0] == '\0') return number;
    // A font that cannot be loaded is no failure of the caller's.
    char keep[6];
    std::memcpy(keep, gwork->messagecode, sizeof keep);
    findfontnumber(doc, workspace != nullptr ? workspace : "", fontname, &number);
    std::memcpy(gwork->messagecode, keep, sizeof keep);
    return number;
  });
}
