#include "iface/drawingimport.h"

#include "iface/frame.h"

// Every element is made under the core lock; all but the rule type and line
// calls also make the importing document current for the call.

int idwb_getlinetype(zdoc_tag* doc, int kind, int unused, int mode, const char* name, const float* params) {
  return frlocked([&] { return idwb_getlinetype_impl(doc, kind, unused, mode, name, params); });
}

int idwb_makeline(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre, const float* radius,
                  int direction, int ruletype, int pointage, int bridgecount, float bridgewidth) {
  return frlocked([&] {
    return idwb_makeline_impl(doc, start, end, centre, radius, direction, ruletype, pointage, bridgecount,
                              bridgewidth);
  });
}

int idwb_makedim(zdoc_tag* doc, const zdwbdim& dim) {
  return frlocked([&] { return frbracket(doc, nullptr, [&] { return idwb_makedim_impl(doc, dim); }); });
}

int idwb_maketext(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag pos, int justify, const char* text) {
  return frlocked([&] {
    return frbracket(doc, nullptr,
                     [&] { return idwb_maketext_impl(doc, fontname, fontstyle, size, angledeg, pos, justify, text); });
  });
}

int idwb_makecenmark(zdoc_tag* doc, zcoord_tag centre, float size, int flag) {
  return frlocked(
      [&] { return frbracket(doc, nullptr, [&] { return idwb_makecenmark_impl(doc, centre, size, flag); }); });
}

int idwb_makecumesum(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, zcoord_tag textpos,
                     zcoord_tag start, zcoord_tag end, const char* text, int justify, zitemtree** group,
                     float* width, float* height) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      return idwb_makecumesum_impl(doc, fontname, fontstyle, size, textpos, start, end, text, justify, group,
                                   width, height);
    });
  });
}

int idwb_adjustcumesum(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                       zcoord_tag end) {
  return frlocked([&] {
    return frbracket(doc, nullptr,
                     [&] { return idwb_adjustcumesum_impl(doc, group, textnum, textpos, start, end); });
  });
}

int iputdesignline(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1,
                   float a2, float a3, float a4) {
  return frforward([&] { return iputdesignline_impl(doc, kind, ruletype, x1, y1, x2, y2, a1, a2, a3, a4); });
}
