// Dimension settings applied through the item change command.
#include "core/style/dimsettings.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/lang/vocabids.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/fonts.h"
#include "core/ws/tempdocs.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

// Runs dimension settings both through the CHANGE command and by calling the functions beneath it.
// Tests that need a dimension put number 100 into the root section with add, change it, and read
// it back with get. Where a function reads its keywords from the command state, the test clears
// that state, pushes the values and closes the keyword before the call, so nothing from an earlier
// case is picked up.
class DimSettings : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
  }
  // Lengths are multiplied by the document's unit scale while the value stays 40, so the geometry
  // agrees with the shown number in either unit: at 25.4 point b lies at 1016. For kinds other
  // than ITEM_DIM1, h is the origin instead of a second foot. The document holds the item
  // afterwards, so tests do not delete it.
  zdimitem* add(int kind) {
    zitem* item = nullptr;
    allocitem(&item, kind);
    auto* d = static_cast<zdimitem*>(item);
    d->itemnum = 100;
    d->typecode = 20;
    d->pts.kind = static_cast<int16_t>(kind);
    const float u = doc_.unitscale;
    d->pts.a = {0, 0};
    d->pts.b = {40 * u, 0};
    d->pts.g = {0, -10 * u};
    d->pts.h = kind == ITEM_DIM1 ? zcoord_tag{40 * u, -10 * u} : zcoord_tag{0, 0};
    d->value = 40;
    d->cell.size = 2.0f * u;
    setdimtextpos(d, zcoord_tag{20 * u, 1 * u});
    applydimformat(&doc_, 'D', 2, 0, d);
    remeasuredimtext(&doc_, d);
    textfitcheck(&doc_, d, 2, zcoord_tag{0, 0}, -1.0f, 0.0f, 0.0f);
    clearmsg();
    additemnode(&doc_, d, doc_.rootsection, nullptr);
    return d;
  }
  // Looking the item up by number again avoids relying on a pointer taken before a command ran.
  // The result is null when number 100 is gone.
  zdimitem* get() {
    zitemtree* node = nullptr;
    finditemnode(doc_.rootsection, doc_.rootsection, 100, &node);
    return node != nullptr ? static_cast<zdimitem*>(node->item) : nullptr;
  }
};

TEST_F(DimSettings, FormatKeyword) {
  const struct {
    float value;
    char letter;
    int digits;
    const char* code;
  } cases[] = {{32767, 'U', 99, "      "}, {2, 'D', 2, "      "}, {7, 'D', 7, "UIDINV"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    clearcmdstate();
    clearmsg();
    // The value has to be pushed before the keyword is closed, since closing completes the entry
    // that readdimformat then looks for.
    pushcmdvalue(c.value);
    closekeyword(KEY_FORMAT);
    // Neither start value is an expected result, so an output left unwritten shows up. The 7 is
    // refused with a message, yet both outputs are still filled in.
    char letter = '?';
    int digits = -1;
    readdimformat(&letter, &digits);
    EXPECT_EQ((msgok() ? std::string(6, ' ') : std::string(gwork->messagecode, 6)), c.code);
    EXPECT_EQ(letter, c.letter);
    EXPECT_EQ(digits, c.digits);
  }
  clearcmdstate();
  clearmsg();
}

// The default format follows the document's units, its inch letter and its
// trailing-zeros choice (the second letter of each pair).
TEST_F(DimSettings, DefaultFormatLetters) {
  struct zcase {
    float unit;
    char inchletter;
    uint8_t trailz;
    char letter;
    int digits;
  };
  // At scale 1 the inch letter has no effect and the digits come from mmdec, so 'F' gives 'D' with
  // 1 digit. At 25.4 the letter counts and ndec supplies the 4 digits.
  const zcase cases[] = {
      {1.0f, 'F', 0, 'D', 1},  {1.0f, 'F', 1, '.', 1},   {25.4f, 'F', 0, 'F', 4}, {25.4f, 'F', 1, 'f', 4},
      {25.4f, 'Q', 1, 'q', 4}, {25.4f, 'S', 0, '`', 4},  {25.4f, 'S', 1, '\'', 4}, {25.4f, 'D', 1, '.', 4},
  };
  for (const zcase& c : cases) {
    doc_.unitscale = c.unit;
    doc_.propdefaults.dim.format = c.inchletter;
    doc_.propdefaults.dim.trailz = c.trailz;
    doc_.propdefaults.dim.mmdec = 1;
    doc_.propdefaults.dim.ndec = 4;
    char letter = 0;
    int digits = 0, second = -1;
    defaultdimformat(&doc_, &letter, &digits, &second);
    // The cast makes trailz print as a number, because a uint8_t would be streamed as a character.
    EXPECT_EQ(letter, c.letter) << c.unit << ' ' << c.inchletter << ' ' << int(c.trailz);
    EXPECT_EQ(digits, c.digits);
    EXPECT_EQ(second, 0);
  }
}

TEST_F(DimSettings, RoundingOffGivesThePlainValue) {
  add(ITEM_DIM1);
  // A copy by value, since the command below changes the item in the document. It then serves as
  // the input from which setplainformat works out the expected format.
  zdimitem plain = *get();
  ASSERT_EQ(run("CHANGE (:,1) DIMROUND -1"), "      ");
  zdimitem bare = plain;
  setplainformat(&doc_, &bare);
  EXPECT_EQ(get()->format, bare.format);
}

TEST_F(DimSettings, DetailSectionsScaleTheMeasuredValue) {
  auto subsection = [&](zitemtree* parent, const char* name, int number, int16_t cls) {
    zitem* item = newsectionitem();
    auto* s = static_cast<zsectionitem*>(item);
    // The name is a fixed-width field padded with blanks and has no terminating zero, so the
    // blanks go in before the letters.
    std::memset(s->name, ' ', sizeof s->name);
    std::memcpy(s->name, name, std::strlen(name));
    s->itemnum = static_cast<uint16_t>(number);
    s->typecode = cls;
    zitemtree* node = nullptr;
    additemnode(&doc_, item, parent, &node);
    if (node != nullptr && node->header != nullptr) node->header->classcode = cls;
    return node;
  };
  zitemtree* det = subsection(doc_.rootsection, "DET", 200, kDetailSectionClass);
  ASSERT_NE(det, nullptr);
  subsection(det, "C", 100, 0);
  subsection(det, "D", 200, 0);
  // A horizontal and a vertical line from the origin are enough to give the section an extent of
  // side by side. A failed ASSERT leaves just this lambda, not the whole test.
  auto square = [&](const char* path, float side) {
    zitemtree* s = sec(path);
    ASSERT_NE(s, nullptr);
    for (int k = 0; k < 2; ++k) {
      zitem* line = nullptr;
      allocitem(&line, ITEM_LINE);
      asline(line)->itemnum = static_cast<uint16_t>(100 * (k + 1));
      asline(line)->geom = k == 0 ? zgeomline{side, -1.0f, 0, 0, side, 0, 0, 0, 0}
                                  : zgeomline{side, -1.0f, 0, 0, 0, side, 0, 0, 0};
      additemnode(&doc_, line, s, nullptr);
    }
  };
  square(":DET:C", 20.0f);
  square(":DET:D", 10.0f);
  // The sides of C and D are 20 and 10, which gives 20 / 10 = 2. C takes that scale from its
  // parent DET, while the root section lies in no detail and gets 1.
  EXPECT_FLOAT_EQ(detailscale(&doc_, sec(":DET")), 2.0f);
  EXPECT_FLOAT_EQ(sectiondetailscale(&doc_, sec(":DET:C")), 2.0f);
  EXPECT_FLOAT_EQ(sectiondetailscale(&doc_, doc_.rootsection), 1.0f);
  // A dimension measured again there shows twice its distance.
  zdimitem* d = add(ITEM_DIM1);
  clearcmdstate();
  clearmsg();
  closekeyword(KEY_UPDATE);
  // The dimension itself sits in the root section; the scale comes from the section passed here,
  // so 40 becomes 80.
  applydimsettings(&doc_, d, 1, false, false, false, sec(":DET:C"), nullptr);
  clearcmdstate();
  EXPECT_NEAR(d->value, 80.0f, 1e-3f);
  clearmsg();
}

TEST_F(DimSettings, RadiusShowsItsLineWithTheText) {
  zdimitem* d = add(ITEM_DIM3);
  // Starts from a different setting, so the 1 expected below must come from the SIZE change.
  dimpostype(d) = 2;
  ASSERT_EQ(run("CHANGE (:,1) SIZE 2"), "      ");
  EXPECT_EQ(dimpostype(get()), 1);
}

}  // namespace

// A FONt text that is only a style name switches the dimension to that style
// of its own face; with a face given the face is taken as written.
TEST_F(DimSettings, StyleAloneKeepsTheFace) {
  zdocfont* regular = nullptr;
  findfont(&doc_, "TTF R", "Arial", &regular);
  ASSERT_NE(regular, nullptr);
  const struct {
    const char* keyword;
    const char* name;
    const char* face;
  } cases[] = {{"FONT 'TTF B'", "TTF B", "Arial"}, {"FONT 'TTF I' 'DejaVu Serif'", "TTF I", "DejaVu Serif"}};
  add(ITEM_DIM1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    get()->typecode = regular->number;
    // The typecode of a dimension is its font number, set back to the regular font for each case
    // so that the second does not start from the bold one. The first case must keep Arial, and the
    // second must replace both style and face.
    ASSERT_EQ(run(std::string("CHANGE (:,1) ") + c.keyword), "      ");
    const zfont* font = getfont(&doc_, get()->typecode);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->name, c.name);
    EXPECT_STREQ(font->face, c.face);
  }
}
