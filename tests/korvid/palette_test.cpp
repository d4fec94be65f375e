// The colour types a design's print colour sections use, as the display
// palette gathers them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../core/model/designfixture.h"
#include "core/lang/varstore.h"
#include "korvid/palette.h"

namespace {

class PaletteTypes : public DesignTest {};

TEST_F(PaletteTypes, ColourSectionsOfTheFlaggedHundreds) {
  zitemtree* red = addsection(doc.rootsection, "RED", 100, 1003, 10);
  addsection(red, "INNER", 100, 1007, 10);
  addline(red, 200, 0, 0, 1, 0);
  addsection(doc.rootsection, "BLUE", 200, 1005, 10);
  addsection(doc.rootsection, "PLAIN", 300, 0, 0);
  std::vector<int> types;
  std::vector<zdoc_tag*> referenced;
  doccolourtypes(&doc, nullptr, nullptr, &types, &referenced);
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{1003, 1005, 1007}));
  EXPECT_TRUE(referenced.empty());

  zpaletteslot slot{};
  slot.doc = &doc;
  slot.hundreds = 3;
  slot.hundredflags[1] = 1;
  doccolourtypes(&doc, &slot, nullptr, &types, &referenced);
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{1003, 1007}));
  // Through an environment every item of it counts.
  zenviron blue;
  initenviron(&doc, doc.rootsection, &blue);
  doccolourtypes(&doc, &slot, &blue, &types, &referenced);
  EXPECT_EQ(types.size(), 3u);
  EXPECT_TRUE(msgok());
}

// Colour k of a document: cyan k / 2 percent, so that no two are equal.
void definecolours(zdoc_tag* doc, int count) {
  char name[40];
  definevarbyname(doc, "TYPES.");
  for (int k = 1; k <= count; ++k) {
    std::snprintf(name, sizeof name, "TYPES.C%d.", k);
    definevarbyname(doc, name);
    for (const char* ink : {"CYAN", "MAGNTA", "YELLOW", "BLACK"}) {
      std::snprintf(name, sizeof name, "TYPES.C%d.%s", k, ink);
      setrealvarbyname(doc, name, ink[0] == 'C' ? 0.5f * static_cast<float>(k) : 0.0f);
    }
  }
}

class PaletteBuild : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    savedcolours_ = gdisplaycolours;
    gdisplaycolours = 256;
    gpalettemode = 0;
    freescreenpalette();
    ensurescreenpalette();
  }
  void TearDown() override {
    freescreenpalette();
    gdisplaycolours = savedcolours_;
    gpalettemode = 0;
    DesignTest::TearDown();
  }
  int savedcolours_ = 0;
};

// A palette display holds 235 colours: the design that needs more stops
// collecting at the last free entry and loses its map, and the build reports
// the new colours as the current document's.
TEST_F(PaletteBuild, TheDocumentThatOverflowsStopsCollectingAndLosesItsMap) {
  definecolours(&doc, 120);
  zitemtree* art = addsection(doc.rootsection, "ART", 100, 0, 0);
  for (int k = 1; k <= 120; ++k) addsection(art, "INK", 100 + k, static_cast<int16_t>(1000 + k), 10);
  zpalettebuild record;
  newpalettestart(0, nullptr, &record);
  ASSERT_EQ(addpalettedoc(&doc, nullptr, &record), 0);
  int changed = -1;
  zpalette* pal = buildpalette(&record, &changed);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(record.colourcount, kPaletteMaxColours);
  EXPECT_EQ(record.slots[0].active, 0);
  EXPECT_EQ(pal->size, kPaletteMaxColours);
  zdoccolourmap* map = doccolourmap(&doc);
  EXPECT_EQ(map->hasmap, 0);
  int mapped = 0;
  for (int k = 1; k <= 120; ++k) mapped += map->index[k] != 255 ? 1 : 0;
  EXPECT_EQ(mapped, kPaletteMaxColours - 125);
  EXPECT_TRUE(msgok());
}

// The new colours are the current document's whatever its place in the
// build; those of any other registered document are reported apart.
TEST_F(PaletteBuild, NewColoursAreTheCurrentDocumentsOrAnothers) {
  definecolours(&doc, 2);
  addsection(doc.rootsection, "INK", 100, 1002, 10);
  zdoc_tag other;
  std::memset(&other, 0, sizeof other);
  initdoc(&other);
  for (const bool currentfirst : {false, true}) {
    freescreenpalette();
    ensurescreenpalette();
    zpalettebuild record;
    newpalettestart(0, nullptr, &record);
    addpalettedoc(currentfirst ? &doc : &other, nullptr, &record);
    addpalettedoc(currentfirst ? &other : &doc, nullptr, &record);
    int changed = -1;
    zpalette* pal = buildpalette(&record, &changed);
    EXPECT_EQ(changed, 1) << currentfirst;
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->size, 126);
    EXPECT_EQ(doccolourmap(&doc)->index[2], 125);
    EXPECT_EQ(doccolourmap(&doc)->hasmap, 1);
  }
  // Made current elsewhere, the same document's colours count as another's.
  freescreenpalette();
  ensurescreenpalette();
  setcurdoc(&other);
  zpalettebuild record;
  newpalettestart(0, nullptr, &record);
  addpalettedoc(&doc, nullptr, &record);
  int changed = -1;
  buildpalette(&record, &changed);
  EXPECT_EQ(changed, 2);
  setcurdoc(&doc);
  forgetdoccolourmap(&other);
  freedoc(&other);
}

}  // namespace
