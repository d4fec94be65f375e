// The appearance of the selected designs read back: common values, the
// mixed markers, colours visited per side, and design names.
#include <gtest/gtest.h>

#include <cstring>

#include "../renderfixture.h"
#include "3d/render/appearance.h"
#include "3d/render/designlinks.h"
#include "3d/scene/selection.h"
#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace {

class Appearance : public RenderDocTest {
 protected:
  zfolddesign* select(zfolddesign* d) {
    toggle3ddesign(doc_, d);
    return d;
  }
  zfolddesign* board() { return tube({20, 10}, 10, 3.14159265f); }
  bool messageblank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }
};

TEST_F(Appearance, NothingSelected) {
  board();
  EXPECT_EQ(iget3DBoardTextureWidth_impl(1), -1);
  EXPECT_EQ(iget3DBoardStretch_impl(), 0);
  z3dcolourpick c{0};
  EXPECT_EQ(iget3ddescolor_impl(0, 0, &c), 0);
  EXPECT_EQ(c.colour, 0xFFFFFFu);
  float cy = 1, m = 1, y = 1, k = 1;
  EXPECT_EQ(iget3dcmykcolor_impl(0, &cy, &m, &y, &k), 0);
  EXPECT_EQ(cy + m + y + k, 0.0f);
  EXPECT_FALSE(iget3dAdvanceColor_impl(0));
  EXPECT_EQ(iget3DBoardTextureOn_impl(1), 0);
  char name[64] = "x";
  iget3DPaper_impl(2, name);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(messageblank());
}

TEST_F(Appearance, TextureHeightsAgreeWithinHalfAHundredth) {
  struct {
    std::vector<float> heights;
    float common;
  } cases[] = {
      {{10.0f, 10.004f}, 10.0f},
      {{10.0f, 10.006f}, 0.0f},
      // Once mixed, a third design compares with 0.
      {{10.0f, 10.006f, 10.004f}, 0.0f},
      {{7.5f}, 7.5f},
  };
  for (const auto& c : cases) {
    freesellist(&state()->designselection);
    for (float h : c.heights) select(board())->board.outimh = h;
    EXPECT_FLOAT_EQ(iget3DBoardTextureHeight_impl(1), c.common) << c.heights.size();
    EXPECT_FLOAT_EQ(iget3DBoardTextureHeight_impl(2), 0.0f);
  }
}

TEST_F(Appearance, WidthsStretchAndTextureSwitches) {
  zfolddesign* a = select(board());
  zfolddesign* b = select(board());
  a->board.onp = b->board.onp = 3;
  a->board.inp = 2;
  b->board.inp = 5;
  a->board.wopt = b->board.wopt = 1;
  EXPECT_EQ(iget3DBoardTextureWidth_impl(1), 3);
  EXPECT_EQ(iget3DBoardTextureWidth_impl(2), -1);
  EXPECT_EQ(iget3DBoardStretch_impl(), 1);
  b->board.wopt = 2;
  EXPECT_EQ(iget3DBoardStretch_impl(), 0);
  // Textures: not yet known, on for both, then differing.
  EXPECT_EQ(iget3DBoardTextureOn_impl(1), 2);
  a->texflags = b->texflags = (1 << 0) | (1 << 4);
  EXPECT_EQ(iget3DBoardTextureOn_impl(1), 1);
  b->texflags = 1 << 4;
  EXPECT_EQ(iget3DBoardTextureOn_impl(1), 2);
  a->texflags = 1 << 4;
  EXPECT_EQ(iget3DBoardTextureOn_impl(1), 0);
  // A placed model is skipped by the board getters.
  zfolddesign* m = select(board());
  m->model = 1;
  m->board.onp = 9;
  EXPECT_EQ(iget3DBoardTextureWidth_impl(1), 3);
}

TEST_F(Appearance, PapersAndFlutes) {
  zfolddesign* a = select(board());
  zfolddesign* b = select(board());
  for (zfolddesign* d : {a, b}) {
    d->board.nliners = 3;
    d->board.nmediums = 2;
    d->board.liners[2].name = "KRAFT 3";
    d->board.mediums[1].name = "MED 2";
    d->board.flutes[1].name = "B";
  }
  b->board.nliners = 4;
  b->board.haslin3b = 1;
  char name[64];
  iget3DPaper_impl(4, name);  // the third liner
  EXPECT_STREQ(name, "KRAFT 3");
  iget3DPaper_impl(3, name);  // the second medium
  EXPECT_STREQ(name, "MED 2");
  // The extra paper: one design lacks it, so nothing is common.
  iget3DPaper_impl(9, name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(iget3DFlute_impl(1, name), 1);
  EXPECT_STREQ(name, "B");
  b->board.flutes[1].name = "C";
  EXPECT_EQ(iget3DFlute_impl(1, name), 0);
  EXPECT_STREQ(name, "");
  int mediums = 0, liners = 0, extra = 0;
  EXPECT_EQ(iget3DNumPapers_impl(&mediums, &liners, &extra), 1);
  EXPECT_EQ(mediums, 2);
  EXPECT_EQ(liners, 4);
  EXPECT_EQ(extra, 1);
}

TEST_F(Appearance, ColoursOfEachSide) {
  zfolddesign* a = select(board());  // outside 0x00A05020
  z3dcolourpick c{0};
  EXPECT_EQ(iget3ddescolor_impl(0, 0, &c), 1);
  EXPECT_EQ(c.colour, 0x00A05020u);
  EXPECT_EQ(static_cast<int>(c.colour), 10506272);
  EXPECT_EQ(iget3ddescolor_impl(1, 0, &c), 1);
  EXPECT_EQ(c.colour, 0x00D8E8F0u);
  EXPECT_EQ(iget3ddescolor_impl(0, 1, &c), 1);  // the second word: the ambient
  EXPECT_EQ(c.colour, a->outside.ambient);
  // A plain colour is not advanced; an emission makes it so.
  EXPECT_FALSE(iget3dAdvanceColor_impl(0));
  a->outside.emission = 0x101010u;
  EXPECT_TRUE(iget3dAdvanceColor_impl(0));
  // Two records that differ only in black agree.
  zfolddesign* b = select(board());
  const float k1[4] = {10, 20, 30, 0}, k2[4] = {10, 20, 30, 60};
  std::memcpy(a->outside.cmyk, k1, sizeof k1);
  std::memcpy(b->outside.cmyk, k2, sizeof k2);
  float cy, m, y, k;
  EXPECT_EQ(iget3dcmykcolor_impl(0, &cy, &m, &y, &k), 1);
  EXPECT_FLOAT_EQ(y, 30.0f);
  EXPECT_FLOAT_EQ(k, 0.0f);
  b->outside.cmyk[1] = 21;
  EXPECT_EQ(iget3dcmykcolor_impl(0, &cy, &m, &y, &k), 0);
  setmaterialfromcolour(&b->outside, 0x000000FFu, 0.0f);
  EXPECT_EQ(iget3ddescolor_impl(0, 0, &c), 0);
  EXPECT_EQ(c.colour, 0x00A05020u);  // the first visited
}

TEST_F(Appearance, BoardPropertiesAgreeOrNot) {
  zfolddesign* a = select(board());
  zfolddesign* b = select(board());
  a->thickness = 0.5f;
  b->thickness = 0.504f;
  a->transparency = 10;
  b->transparency = 30;
  std::strcpy(a->flutecode, "E");
  std::strcpy(b->flutecode, "E");
  zboardrec r;
  iget3dBoardProperties_impl(&r);
  EXPECT_EQ(r.apply[kBoardCaliper], 1);
  EXPECT_FLOAT_EQ(r.caliper, 0.5f);
  EXPECT_EQ(r.apply[kBoardTransparency], 0);
  EXPECT_EQ(r.apply[kBoardFluteName], 1);
  EXPECT_STREQ(r.flutename, "E");
  EXPECT_EQ(r.apply[kBoardVisible], 1);
  EXPECT_EQ(r.visible, 1);
  EXPECT_EQ(r.gluekind, 0);  // no placed model among them
  // Board designs may have an edge band; a tear-point size is only
  // offered for a torn-off piece whose folds hold tear points.
  EXPECT_EQ(r.apply[6], 0);
  EXPECT_EQ(r.apply[kBoardTearSize], 0);
  EXPECT_EQ(r.apply[7], 1);
  ASSERT_NE(a->foldlist, nullptr);
  zlineitem* tear = newlinexy(20, 0, 20, 10);
  tear->typecode = 105;
  appenditem(&a->foldlist->items, tear);
  iget3dBoardProperties_impl(&r);
  EXPECT_EQ(r.apply[6], 0) << "a whole design shows no tear-point size";
  a->tearpart = 1;
  iget3dBoardProperties_impl(&r);
  EXPECT_EQ(r.apply[6], 1);
  EXPECT_EQ(r.apply[kBoardTearSize], 1);
  b->model = 1;
  iget3dBoardProperties_impl(&r);
  EXPECT_EQ(r.gluekind, 1);
  a->model = 1;
  iget3dBoardProperties_impl(&r);
  EXPECT_EQ(r.gluekind, 2);
  EXPECT_EQ(r.apply[6], 0) << "models have no board edges";
  EXPECT_EQ(r.apply[7], 0);
  EXPECT_EQ(r.apply[kBoardTearSize], 0);
}

TEST_F(Appearance, RenamesAMasterAndItsCopiesCaseBlind) {
  zfolddesign* master = board();
  zfolddesign* copy = board();
  zfolddesign* other = board();
  copy->masterp = master;
  std::strcpy(master->designname, "Tray");
  std::strcpy(copy->designname, "Tray");
  std::strcpy(other->designname, "Lid");
  EXPECT_EQ(iUpdate3dEmbedName_impl(doc_, "C:\\designs\\TRAY", "Box"), 1);
  EXPECT_STREQ(master->designname, "Box");
  EXPECT_STREQ(copy->designname, "Box");
  EXPECT_STREQ(other->designname, "Lid");
  EXPECT_EQ(iUpdate3dEmbedName_impl(doc_, "nothing", "X"), 0);
  // A placed model takes the name alone.
  other->model = 1;
  zfolddesign* twin = board();
  twin->masterp = other;
  std::strcpy(twin->designname, "Lid");
  EXPECT_EQ(iUpdate3dEmbedName_impl(doc_, "lid", "Cap"), 1);
  EXPECT_STREQ(other->designname, "Cap");
  EXPECT_STREQ(twin->designname, "Lid");
  // Unique names are built on the base and shared by a master's copies.
  zfolddesign* fresh = board();
  std::strcpy(fresh->designname, "Box");
  uniquedesignname(doc_, fresh->designname, fresh);
  EXPECT_STREQ(fresh->designname, "Box1");
  zfolddesign* unnamed = board();
  uniquedesignname(doc_, "Design", unnamed);
  EXPECT_STREQ(unnamed->designname, "Design");
  EXPECT_EQ(masterdesignnamed(doc_, "box"), master);
  // Double-byte names: a trail byte is no letter to fold nor a folder
  // separator ("\x81\x5C" is one character).
  std::strcpy(master->designname, "\x81\x41");
  EXPECT_EQ(masterdesignnamed(doc_, "\x81\x61"), nullptr);
  EXPECT_EQ(masterdesignnamed(doc_, "x\\\x81\x41"), master);
  std::strcpy(master->designname, "\x81\x5C\x41");
  EXPECT_EQ(masterdesignnamed(doc_, "\x81\x5C\x41"), master);
  EXPECT_EQ(masterdesignnamed(doc_, "A"), nullptr);
  // A new name longer than the field is cut at a whole character.
  std::string longname(258, 'n');
  longname += "\x81\x41";
  EXPECT_EQ(iUpdate3dEmbedName_impl(doc_, "\x81\x5C\x41", longname.c_str()), 1);
  EXPECT_EQ(std::strlen(master->designname), 258u);
}

TEST_F(Appearance, EmbeddedBoardOfAMasterByName) {
  zfolddesign* master = board();
  zfolddesign* copy = board();
  copy->masterp = master;
  std::strcpy(master->designname, "C:\\designs\\Tray");
  std::strcpy(copy->designname, "Tray");
  master->reals3[1] = 1.25f;
  master->fluteflag = 1;
  std::strcpy(master->flutecode, "B");
  std::strcpy(master->boarddesc, "Kraft 200");
  int caliper = 0;
  char flute[32] = "x", desc[80] = "x";
  EXPECT_EQ(igetEmbedBoard_impl("tray", &caliper, flute, desc), 1);
  float c = 0;
  std::memcpy(&c, &caliper, sizeof c);
  EXPECT_FLOAT_EQ(c, 1.25f);
  EXPECT_STREQ(flute, "B");
  EXPECT_STREQ(desc, "Kraft 200");
  // No master of that name: nothing written.
  caliper = 7;
  EXPECT_EQ(igetEmbedBoard_impl("Lid", &caliper, flute, desc), 0);
  EXPECT_EQ(caliper, 7);
  EXPECT_EQ(igetEmbedBoard_impl(nullptr, &caliper, flute, desc), 0);
  EXPECT_TRUE(messageblank());
}

TEST_F(Appearance, ViewSettingsAreStored) {
  iSetImageFilter_impl(1);
  iSetSmoothEdges_impl(2);
  EXPECT_EQ(state()->imagefilter, 1);
  EXPECT_EQ(state()->smoothedges, 2);
}

TEST_F(Appearance, BackgroundPictureName) {
  char name[260] = "x";
  EXPECT_EQ(iGet3DBackGroundImage_impl(doc_, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(messageblank());
}

}  // namespace
