// The colour types a design's print colour sections use, as the display
// palette gathers them.
#include <algorithm>
#include <vector>

#include "../core/model/designfixture.h"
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

}  // namespace
