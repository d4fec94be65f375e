#include "core/style/strokeoutlines.h"

#include <cmath>
#include <cstring>

#include "core/model/item.h"
#include "core/style/fonts.h"

namespace {
constexpr const char* kSample = "Standard text 012345";
}

int builtinfonttext(zdoc_tag* doc, ztextitem* text) {
  if (text == nullptr) return 0;
  zfont* font = getfont(doc, text->typecode);
  if (font == nullptr) return 0;
  zfont* builtin = getfont(doc, 0);
  text->typecode = 0;
  const int n = static_cast<int>(std::strlen(kSample));
  const float w = substringwidth(font, kSample, 0, n, 0.0f, 1.0f);
  const float wb = substringwidth(builtin, kSample, 0, n, 0.0f, 1.0f);
  if (wb > 0.005f) {
    const float e = w / wb;
    text->cell.size *= e;
    const float m = 0.98f * (1.0f - e) * text->cell.size;
    text->cell.anchorx -= std::sin(text->cell.angle) * m;
    text->cell.anchory += std::cos(text->cell.angle) * m;
    measuretextitem(builtin, text);
  }
  return 1;
}
