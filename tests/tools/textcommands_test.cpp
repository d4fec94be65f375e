// The text page's command parts, the design text's line breaks and the
// colour list's rows.
#include <gtest/gtest.h>

#include "tools/textcommands.h"

namespace {

TEST(TextCommands, LineBreaksBothWaysAndTheLengthLimit) {
  EXPECT_EQ(TextWithNl("one\r\ntwo\r\nthree"), "one{nl}two{nl}three");
  // A closing line break is an empty last line, kept both ways.
  EXPECT_EQ(TextWithNl("one\ntwo\n"), "one{nl}two{nl}");
  // Going through TextFromNl first puts real CR LF pairs in, so this checks the two conversions as
  // inverses, with the empty last line surviving.
  EXPECT_EQ(TextWithNl(TextFromNl("x{nl}")), "x{nl}");
  EXPECT_EQ(TextWithNl(""), "");
  EXPECT_EQ(TextFromNl("a{nl}{nl}b"), "a\r\n\r\nb");
  EXPECT_EQ(TextFromNl("plain"), "plain");
  EXPECT_EQ(TextWithNl(TextFromNl("x{nl}y")), "x{nl}y");
  // 2,999 characters in two lines count 3,001.
  const std::string two = std::string(1499, 'a') + "\n" + std::string(1499, 'b');
  // The 2,998 letters count one each, so the single line break makes up the other three.
  EXPECT_EQ(CountedTextLength(two), 3001);
  EXPECT_FALSE(TextLengthFits(two, 3000));
  // The limit itself still fits, while the empty text below is refused although it is under the
  // limit.
  EXPECT_TRUE(TextLengthFits(std::string(3000, 'a'), 3000));
  EXPECT_FALSE(TextLengthFits("", 3000));
  // Characters, not bytes.
  EXPECT_EQ(CountedTextLength("文本"), 2);
}

TEST(TextCommands, FieldRangesAndParts) {
  struct row {
    TextField field;
    float value;
    bool ok;
    uint32_t message;
  } rows[] = {
      {TextField::kSize, 800.0f, true, 0},        {TextField::kSize, 800.01f, false, 21711},
      {TextField::kSize, 0.0f, false, 21711},     {TextField::kRotation, 360.0f, true, 0},
      {TextField::kRotation, -360.0f, false, 21710}, {TextField::kSpacing, 1.0f, true, 0},
      {TextField::kSpacing, -1.0f, false, 21869}, {TextField::kWidthScale, 0.0f, false, 21871},
      {TextField::kWidthScale, 0.5f, true, 0},
  };
  for (const row& r : rows) {
    TextRefusal refusal;
    EXPECT_EQ(CheckTextFieldValue(r.field, r.value, &refusal), r.ok) << r.value;
    // The message is compared for refused rows only; the 0 in the accepted rows is a filler.
    if (!r.ok) {
      EXPECT_EQ(refusal.message, r.message) << r.value;
    }
  }
  TextRefusal size;
  // The result is ignored here because the loop has already checked it; only the caption left in
  // the refusal matters.
  CheckTextFieldValue(TextField::kSize, 0.0f, &size);
  EXPECT_EQ(size.caption, 21712u);
  // "10+10" hundredths of an inch in a millimetre design.
  EXPECT_EQ(TextSizePart(20.0f, 1.0f), " size 5.080");
  // 20 hundredths of an inch are 5.08 mm; the second argument divides that, so 5.08 / 25.4 gives
  // 0.200, written with three decimals.
  EXPECT_EQ(TextSizePart(20.0f, 25.4f), " size 0.200");
  // The value goes into the command as typed: 2*45 is not worked out to 90.
  EXPECT_EQ(TextFieldPart(TextField::kRotation, "2*45"), " orient 2*45");
  EXPECT_EQ(TextFieldPart(TextField::kSpacing, "0.1"), " expand 0.1");
  EXPECT_EQ(TextFieldPart(TextField::kWidthScale, "2"), " wscale 2");
  EXPECT_EQ(TrueTypeFontPart("Arial", true, false), " font `TTF B` `Arial`");
  EXPECT_EQ(TrueTypeFontPart("Arial", true, true), " font `TTF BI` `Arial`");
  EXPECT_EQ(TrueTypeStyle(false, false), "TTF R");
  EXPECT_EQ(TableFontPart("Helvetica", "HELVET.FT"), " font `HELVET.FT` `Helvetica`");
  // With no file name the first quoted part is dropped, not sent empty.
  EXPECT_EQ(TableFontPart("Helvetica", ""), " font `Helvetica`");
  EXPECT_EQ(JustificationPart(4), " CENTER");
  EXPECT_EQ(JustificationPart(0), " TOP LEFT");
  EXPECT_EQ(JustificationPart(9), "");
  // With the flag set the four 5s are ignored, and zeros with the name "-" go instead.
  EXPECT_EQ(ColourPart(true, 5, 5, 5, 5), " cmyk 0 0 0 0 \"-\"");
  EXPECT_EQ(ColourPart(false, 100, 38, 0, 47), " cmyk 100 38 0 47");
}

TEST(TextCommands, ColourRowsWithAndWithoutTheDefaultRow) {
  int index = -1;
  EXPECT_EQ(ClassifyColourRow(0, true, &index), ColourRow::kDefault);
  // The default row shifts the table by one, so row 1 is table index 0 and row 40 is index 39.
  EXPECT_EQ(ClassifyColourRow(1, true, &index), ColourRow::kTable);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ClassifyColourRow(40, true, &index), ColourRow::kTable);
  EXPECT_EQ(index, 39);
  EXPECT_EQ(ClassifyColourRow(41, true, &index), ColourRow::kCustom);
  // Without a default row, row 40 opens the colour dialog.
  EXPECT_EQ(ClassifyColourRow(40, false, &index), ColourRow::kCustom);
  EXPECT_EQ(ClassifyColourRow(0, false, &index), ColourRow::kTable);
  EXPECT_EQ(index, 0);
  // A row of -1, or one past the custom row, is no choice at all.
  EXPECT_EQ(ClassifyColourRow(-1, false, &index), ColourRow::kNone);
  EXPECT_EQ(ClassifyColourRow(42, true, &index), ColourRow::kNone);
}

}  // namespace
