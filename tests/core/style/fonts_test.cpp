/*
 * Checks how a document's font table, the loaded font records and the text measuring work
 * together. A lookup by name and face yields a numbered table entry, the number leads to a font
 * record, and the record supplies the widths that advances and item widths are computed from.
 * Stroke fonts are first written to files as numeric variables and then loaded, while TrueType
 * cases rely on an installed face that answers to Arial.
 */
#include <cstring>
#include <string>

#include "core/lang/longstr.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/style/fonts.h"
#include "stylefixture.h"
#include "strokefontfile.h"

namespace {

class Fonts : public StyleTest {};

// The result of findfont says whether the entry already existed, not whether the call succeeded.
// The first request adds number 41, returns false and still hands the entry back; the same pair
// then returns true, and another style gets 42.
TEST_F(Fonts, AddingAFontWritesItsVariables) {
  EXPECT_EQ(getfont(&doc, 41), nullptr);
  zdocfont* e = nullptr;
  EXPECT_FALSE(findfont(&doc, "TTF R", "Arial", &e));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->number, 41);
  EXPECT_EQ(var("TYPES.F1.TCODE"), 41.0f);
  EXPECT_EQ(text("TYPES.F1.NAME$"), "Arial");
  EXPECT_EQ(text("TYPES.F1.WNAME$"), "TTF R");
  // Arial is answered by its metric alias, so the face counts as installed.
  EXPECT_EQ(e->loadstate, FONT_LOADED);
  ASSERT_NE(e->font, nullptr);
  EXPECT_TRUE(e->font->truetype);
  EXPECT_TRUE(findfont(&doc, "TTF R", "Arial", &e));
  EXPECT_EQ(e->number, 41);
  EXPECT_FALSE(findfont(&doc, "TTF B", "Arial", &e));
  EXPECT_EQ(e->number, 42);
  // An empty font name matches the first font of the face.
  EXPECT_TRUE(findfont(&doc, "", "Arial", &e));
  EXPECT_EQ(e->number, 41);
  EXPECT_FALSE(findfont(&doc, "NONE", "Arial", &e));
  EXPECT_EQ(e, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(Fonts, TheCommandsFontKeywordNamesAFontType) {
  zdocfont* e = nullptr;
  findfont(&doc, "TTF R", "Arial", &e);
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* font;  // none: no FONt keyword
    const char* face;
    int16_t type;
  };
  for (const Case& c : {Case{"TTF R", "Arial", 41}, Case{"NONE", "Arial", kFallbackFontNumber},
                        Case{nullptr, nullptr, 0}}) {
    clearcmdstate();
    if (c.font != nullptr) {
      pushcmdtext(c.font, static_cast<int>(std::strlen(c.font)));
      pushcmdtext(c.face, static_cast<int>(std::strlen(c.face)));
      closekeyword(KEY_FONT);
    }
    // Starting from -1 shows that getcmdfont writes the result itself, including the 0 for a
    // command without the keyword.
    int16_t type = -1;
    getcmdfont(&doc, &type);
    EXPECT_EQ(type, c.type) << (c.font != nullptr ? c.font : "none");
  }
  clearcmdstate();
  EXPECT_TRUE(msgok());
}

// A kerning key packs two character codes as first × 256 + second: K8272 is 32 × 256 + 80, a blank
// before P, and K20000 is 78 × 256 + 32, N before a blank. The width and offset tables start at
// character 32, so W65 lands in slot 33.
TEST_F(Fonts, StrokeFontMetricsFromTheFileVariables) {
  const std::string file = writestrokefont(
      "KERNS", {{"FSIZE", 36}, {"K8272", 3}, {"K20000", 5}, {"K100", 9}, {"W65", 30}, {"X66", 2}, {"W300", 4}});
  zfont* f = loadfontrecord(file.c_str(), "Kerns");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->truetype);
  EXPECT_FLOAT_EQ(f->em, 40.0f);  // no "EM": the default
  EXPECT_FLOAT_EQ(f->widths['A' - 32], 30.0f);
  EXPECT_FLOAT_EQ(f->xoffsets['B' - 32], 2.0f);
  int found = 0;
  for (int i = 0; i < kKernPairs; ++i) {
    if (f->kernpairs[i][0] == 32 && f->kernpairs[i][1] == 80) {
      EXPECT_EQ(f->kernvalues[i], 3);
    }
    if (f->kernpairs[i][0] == 78 && f->kernpairs[i][1] == 32) {
      EXPECT_EQ(f->kernvalues[i], 5);
    }
    // A first character of 0 marks an empty slot, so a pair starting with character 0 could not be
    // told from an unused one.
    if (f->kernpairs[i][0] != 0) ++found;
  }
  EXPECT_EQ(found, 2);  // K100 names the character 0
  // Loaded once: the record is shared by every document.
  EXPECT_EQ(loadfontrecord(file.c_str(), "Other face"), f);
  // A kerning pair changes the advance by kern × em / 200 × size / unit.
  f->widths[' ' - 32] = 18.0f;
  // FSIZE 36 is the unit, so this is (0.6 + 18) × 2 / 36, about 1.033.
  EXPECT_NEAR(charadvance(f, ' ', 2.0f, 'P'), (3.0f * 40.0f / 200.0f + 18.0f) * 2.0f / 36.0f, 1e-5f);
  EXPECT_NEAR(substringwidth(f, "A", 0, 1, 5.0f, 2.0f), 30.0f * 2.0f / 36.0f, 1e-5f);
  EXPECT_EQ(substringwidth(f, "A", 1, 1, 0.0f, 2.0f), 0.0f);
  // A last character whose table width is 0 adds nothing; only a code
  // outside the table takes the blank's width.
  f->widths['B' - 32] = 0.0f;
  EXPECT_NEAR(substringwidth(f, "AB", 0, 2, 0.0f, 2.0f), charadvance(f, 'A', 2.0f, 'B'), 1e-5f);
}

// Three ways to fail: a stroke font whose EM is 0, a name starting with a blank, and a TrueType
// face that is not installed. The entries stay in the table, marked as failed.
TEST_F(Fonts, BadFontsFailWithoutAMessage) {
  const std::string noem = writestrokefont("NOEM", {{"EM", 0}});
  fontentry(1, noem, "", 41);
  fontentry(2, " BLANK", "", 42);
  fontentry(3, "TTF R", "No Such Face Here", 43);
  for (int number : {41, 42, 43}) {
    EXPECT_EQ(getfont(&doc, number), nullptr) << number;
    EXPECT_TRUE(msgok()) << number;
  }
  int states = 0;
  for (const zdocfont* e = doc.fonttable; e != nullptr; e = e->next) {
    EXPECT_EQ(e->loadstate, FONT_FAILED) << e->number;
    ++states;
  }
  EXPECT_EQ(states, 3);
}

TEST_F(Fonts, BoundedTables) {
  std::vector<std::pair<std::string, float>> vars;
  // The keys run from 40 × 256 + 32 to 42 × 256 + 41. These are 210 different pairs whose first
  // character is never 0, so a filled last slot means the table was used to its end.
  for (int i = 0; i < 210; ++i) vars.push_back({"K" + std::to_string((40 + i / 100) * 256 + 32 + i % 100), 1.0f});
  zfont* f = loadfontrecord(writestrokefont("MANY", vars).c_str(), "");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->kernpairs[kKernPairs - 1][0], 0);
  // Texts longer than their fields are cut.
  const std::string face(70, 'F'), name(300, 'N');
  fontentry(1, name, face, 41);
  zdocfont* e = loadfontlist(&doc);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::strlen(e->face), 50u);
  EXPECT_EQ(std::strlen(e->name), 260u);
}

TEST(TrueType, StyleCodesAndNames) {
  struct zcase {
    const char* name;
    const char* face;
    int code;
  } cases[] = {{"TTF R", "Arial", 1},  {"TTF I", "Arial", 2}, {"TTF B", "Arial", 3}, {"TTF BI", "Arial", 4},
               {"TTF X", "Arial", 0},  {"TT B", "Arial", 0},  {"TTF R", "No Such Face Here", 0}};
  for (const zcase& c : cases) EXPECT_EQ(ttfstylecode(c.name, c.face), c.code) << c.name << " " << c.face;
  zfont record{};
  std::strcpy(record.name, "TTF BI Arial");
  std::strcpy(record.face, "Arial");
  record.truetype = 1;
  char face[64], style[16];
  getfontstylename(&record, face, sizeof face, style, sizeof style);
  EXPECT_STREQ(style, "TTF BI");
  getfontstylename(nullptr, face, sizeof face, style, sizeof style);
  EXPECT_STREQ(face, "Korvid");
  EXPECT_STREQ(style, "");
}

TEST(TrueType, MeasuringRuns) {
  const float a = ttftextwidth("Arial", 1, 0.0f, 10.0f, "AB", 2);
  EXPECT_GT(a, 5.0f);
  EXPECT_LT(a, 30.0f);
  EXPECT_GT(ttftextwidth("Arial", 1, 0.5f, 10.0f, "AB", 2), a);  // extra spacing
  EXPECT_GT(ttftextwidth("Arial", 3, 0.0f, 10.0f, "AB", 2), a);  // bold is wider
  EXPECT_EQ(ttftextwidth("No Such Face Here", 1, 0.0f, 10.0f, "AB", 2), 0.0f);
  // For a face that is not installed the pair advance falls back to the size passed in, whereas
  // the run width is 0.
  EXPECT_EQ(ttfpairadvance("No Such Face Here", 1, 7.0f, "A", "B"), 7.0f);
  EXPECT_NEAR(ttfpairadvance("Arial", 1, 10.0f, "A", "B") + ttftextwidth("Arial", 1, 0.0f, 10.0f, "B", 1), a, 0.02f);
  // A run beyond 4,095 bytes is measured up to its limit.
  const std::string many(5000, 'i');
  EXPECT_FLOAT_EQ(ttftextwidth("Arial", 1, 0.0f, 10.0f, many.c_str(), 5000),
                  ttftextwidth("Arial", 1, 0.0f, 10.0f, many.c_str(), 4095));
}

TEST_F(Fonts, MeasuringTextItemsWithTheWidthScale) {
  const std::string file = writestrokefont("WIDE", {{"FSIZE", 10}, {"W65", 10}});
  zfont* f = loadfontrecord(file.c_str(), "");
  ASSERT_NE(f, nullptr);
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  makelongstr("AAAAAAAAAA", 10, &t->text);
  t->cell.size = 2.0f;
  t->widthscale = 1.0f;
  measuretextitem(f, t);
  // Ten characters of width 10 in a unit of 10 at size 2 give 20, plus a fixed 0.53 × 2 = 1.06, so
  // 21.06. The width scale applies to the 20 alone: at 0.5 the result is 10 + 1.06 = 11.06.
  const float line = (10.0f + 0.53f) * 2.0f;
  EXPECT_NEAR(t->cell.width, line, 1e-4f);
  t->widthscale = 0.5f;
  measuretextitem(f, t);
  EXPECT_NEAR(t->cell.width, (line - 0.53f * 2.0f) * 0.5f + 0.53f * 2.0f, 1e-4f);
  ideleteitem_impl(&item);
}

}  // namespace
