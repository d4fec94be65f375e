// Font classes and weights of the SVG writers.
#include <gtest/gtest.h>

#include <string>

#include "core/exchange/exportnames.h"
#include "core/lang/message.h"
#include "core/style/fonts.h"

TEST(SvgFontStyle, ClassFromTheGlyphsAndWeightFromTheStyle) {
  struct fontcase {
    const char* type;
    const char* face;
    const char* family;
    const char* weight;
    const char* style;
  };
  const fontcase cases[] = {
      {"TTF R", "DejaVu Serif", "serif", "normal", "normal"},
      {"TTF B", "DejaVu Sans", "sans-serif", "bold", "normal"},
      {"TTF I", "DejaVu Sans Mono", "monospace", "normal", "italic"},
      {"TTF BI", "Liberation Serif", "serif", "bold", "italic"},
  };
  for (const fontcase& c : cases) {
    clearmsg();
    zfont* font = loadfontrecord(c.type, c.face);
    clearmsg();
    if (font == nullptr || std::string(font->face).find(c.face) == std::string::npos) {
      ADD_FAILURE() << "face not installed: " << c.face;
      continue;
    }
    std::string family, weight, style;
    svgfontstyle(font, &family, &weight, &style);
    EXPECT_EQ(family, c.family) << c.face;
    EXPECT_EQ(weight, c.weight) << c.face;
    EXPECT_EQ(style, c.style) << c.face;
    // Asked again, the remembered class answers.
    std::string again, w2, s2;
    svgfontstyle(font, &again, &w2, &s2);
    EXPECT_EQ(again, family);
  }
  std::string family, weight, style;
  svgfontstyle(nullptr, &family, &weight, &style);
  EXPECT_EQ(family + weight + style, "monospacenormalnormal");
}
