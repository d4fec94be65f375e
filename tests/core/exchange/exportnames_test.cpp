// Font classes and weights of the SVG writers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/exchange/exportnames.h"
#include "core/lang/message.h"
#include "core/model/item.h"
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

TEST(PsStringBody, EscapesOctalCodesAndTwoByteCharacters) {
  struct bodycase {
    std::string in, out;
  };
  const bodycase cases[] = {
      {"Box (1) a\\b", "Box \\(1\\) a\\\\b"},
      {"two\r\nlines", "twolines"},
      {std::string("\x01\x7f~ ", 4), "\\001\\177~ "},
      // A GBK character: both bytes as codes, even a second byte that is
      // plain ASCII.
      {"\xb0\xa1" "A\xb0" "(", "\\260\\241A\\260\\050"},
      {"end\xc8", "end\\310"},
  };
  for (const bodycase& c : cases) EXPECT_EQ(psstringbody(c.in), c.out) << c.in;
}

TEST(DdesTextConvert, LinesCodesAndTheLimit) {
  int lines = 0, kept = 0;
  EXPECT_EQ(ddestextconvert("ab{nl}{nl}", &lines, &kept), "ab");
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(ddestextconvert("ab  {nl}cd", &lines, &kept), "ab\\\ncd");
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(kept, 2);
  struct convcase {
    std::string in, out;
    bool diameter;
  };
  const convcase cases[] = {
      {"{o}{R}{x}", "{O}{R}\\{x}", false},
      {"{1+3/4}", "{1+3/4}", false},
      {"a\\b", "a\\\\b", false},
      {"end\\", "end\\\\", false},
      {"25 DIA", "25{D}", true},
      {"25 DIA", "25 DIA", false},
      {"25 DIAM", "25 DIAM", true},
  };
  for (const convcase& c : cases) EXPECT_EQ(ddestextconvert(c.in, nullptr, nullptr, c.diameter), c.out) << c.in;
  const std::string cut = ddestextconvert(std::string(300, 'x'));
  EXPECT_EQ(cut, std::string(252, 'x') + "***");
  // The limit counts the bytes the reader counts: an escaped brace takes
  // two, a double-byte character two, and neither is cut in half; line
  // breaks are free.
  std::string braces;
  for (int k = 0; k < 127; ++k) braces += "\\{";
  EXPECT_EQ(ddestextconvert(std::string(200, '{')), braces.substr(0, 248) + "***");
  std::string wide;
  for (int k = 0; k < 200; ++k) wide += "\xd6\xd0";
  std::string widecut;
  for (int k = 0; k < 124; ++k) widecut += "\xd6\xd0";
  EXPECT_EQ(ddestextconvert("a" + wide), "a" + widecut + "***");
  const std::string broken = ddestextconvert(std::string(250, 'x') + "{nl}{nl}" + std::string(10, 'y'), &lines, &kept);
  EXPECT_EQ(broken, std::string(250, 'x') + "\\\n\\\n" + "yy***");
  // Cut right after line breaks: they go, as at the end of any text.
  EXPECT_EQ(ddestextconvert(std::string(255, 'x') + "{nl}" + "yy", &lines, &kept), std::string(252, 'x') + "***");
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(kept, 1);
}

TEST(ReplaceBlanks, WholeCharacters) {
  std::string s = "my box \xb0\xa1 x";
  replaceblanks(&s);
  EXPECT_EQ(s, "my_box_\xb0\xa1_x");
}

// The DDES code of each justification with the anchor moved to its corner,
// and the further move of one line of a block.
TEST(TextAnchor, CodesCornersAndTheLineOfABlock) {
  ztextitem t{};
  t.cell.size = 10;
  t.cell.angle = 0;
  t.cell.anchorx = 100;
  t.cell.anchory = 50;
  t.cell.height = 30;
  const double w = 4, h = 3.8;
  struct anchorcase {
    int justify, code;
    double dx, dy;
  };
  for (const anchorcase& c : {anchorcase{1, 6, 0, -h}, {2, 9, -w, -h}, {3, 2, w, 0}, {4, 5, 0, 0}, {5, 8, -w, 0},
                              {6, 1, w, h}, {7, 4, 0, h}, {8, 7, -w, h}, {0, 3, w, -h}}) {
    t.justify = static_cast<int16_t>(c.justify);
    double x = 0, y = 0;
    EXPECT_EQ(textanchor(&t, 3, 3, &x, &y), c.code) << c.justify;
    EXPECT_NEAR(x, 100 + c.dx, 1e-4) << c.justify;
    EXPECT_NEAR(y, 50 + c.dy, 1e-4) << c.justify;
  }
  // Line 1 of 3 (f = 2/3) of an upright text: down by 0.16 H less f L.
  t.justify = 4;
  double x = 0, y = 0;
  textanchor(&t, 3, 1, &x, &y);
  EXPECT_NEAR(x, 100, 1e-4);
  EXPECT_NEAR(y, 50 - (1.6 - 20), 1e-4);
  // Turned a quarter: the move runs along x.
  t.cell.angle = static_cast<float>(M_PI / 2);
  textanchor(&t, 3, 1, &x, &y);
  EXPECT_NEAR(x, 100 + 1.6 - 20, 1e-3);
  EXPECT_NEAR(y, 50, 1e-3);
}
