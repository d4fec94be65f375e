#include "iface/drawingimport.h"

#include "core/style/importitems.h"
#include "iface/frame.h"

int idwb_getlinetype(zdoc_tag* doc, int kind, int unused, int mode, const char* name, const float* params) {
  return frlocked([&] { return idwb_getlinetype_impl(doc, kind, unused, mode, name != nullptr ? name : "", params); });
}

int idwb_makeline(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre, const float* radius,
                  int direction, int ruletype, int pointage, int bridgecount, float bridgewidth) {
  return frlocked([&] {
    if (doc == nullptr) return 0;
    return idwb_makeline_impl(doc, start, end, centre, radius, direction, ruletype, pointage, bridgecount,
                              bridgewidth);
  });
}

int idwb_maketext(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag position, int justification, const char* text) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      if (doc == nullptr || text == nullptr) return 0;
      return idwb_maketext_impl(doc, fontname != nullptr ? fontname : "", fontstyle != nullptr ? fontstyle : "",
                                size, angledeg, position, justification, text);
    });
  });
}

int idwb_makedim(zdoc_tag* doc, int kind, const char* fontname, const char* fontstyle, float value, char letter,
                 int digits, int digits2, float textsize, float textangle, zcoord_tag textpos, float textwidth,
                 float textheight, const float* points, float ext1, float ext2, const char* text, int postype,
                 float unitscale) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      if (doc == nullptr || points == nullptr) return 0;
      return idwb_makedim_impl(doc, kind, fontname != nullptr ? fontname : "", fontstyle != nullptr ? fontstyle : "",
                               value, letter, digits, digits2, textsize, textangle, textpos, textwidth, textheight,
                               points, ext1, ext2, text != nullptr ? text : "", postype, unitscale);
    });
  });
}

int idwb_makecenmark(zdoc_tag* doc, zcoord_tag centre, float size, int flag) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] { return doc != nullptr ? idwb_makecenmark_impl(doc, centre, size, flag) : 0; });
  });
}

int idwb_makecumesum(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, zcoord_tag textpos,
                     zcoord_tag start, zcoord_tag end, const char* text, int justification, zitemtree* groupin,
                     zitemtree** groupout, float* outwidth, float* outheight) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      if (doc == nullptr || text == nullptr) return 0;
      return idwb_makecumesum_impl(doc, fontname != nullptr ? fontname : "", fontstyle != nullptr ? fontstyle : "",
                                   size, textpos, start, end, text, justification, groupin, groupout, outwidth,
                                   outheight);
    });
  });
}

int idwb_adjustcumesum(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                       zcoord_tag end) {
  return frlocked([&] {
    return frbracket(doc, nullptr, [&] {
      return idwb_adjustcumesum_impl(doc, group, textnum, textpos, start, end);
    });
  });
}

int iputdesignline(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1, float a2,
                   float a3, float a4) {
  return frforward([&] {
    return doc != nullptr ? iputdesignline_impl(doc, kind, ruletype, x1, y1, x2, y2, a1, a2, a3, a4) : 0;
  });
}
