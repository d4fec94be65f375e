// The CHOP verb: its parameters, the removal of an earlier result, the
// empty result of a layout without waste, and unfit values stopping it
// before anything changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/chop.h"
#include "core/mfg/wastechop.h"
#include "wastefixture.h"

namespace {

class Chop : public WasteLayout {
 protected:
  zchopparams read(std::initializer_list<std::pair<int, std::vector<float>>> keys) {
    clearcmdstate();
    for (const auto& [key, values] : keys) {
      for (float v : values) pushcmdvalue(v);
      closekeyword(key);
    }
    zchopparams p;
    EXPECT_TRUE(readchopparams(&doc, &p));
    clearcmdstate();
    return p;
  }
  int countsub(zitemtree* section) {
    int n = 0;
    foreachsectionentry(section, [&](zitemtree* e) { n += e->header != nullptr ? 1 : 0; });
    return n;
  }
};

TEST_F(Chop, DefaultsStepAndUnits) {
  doc.unitscale = 1;
  zchopparams p = read({});
  const float want[] = {76.2f, 76.2f, 0, 6.35f, 12.7f, 6.35f, 101.6f, 19.05f, 0.5235987f, 6.35f, 3.175f};
  const float got[] = {p.stepx,  p.stepy,      p.atlength,  p.corneroffset, p.smallradius, p.slant,
                       p.thinlength, p.thinwidth, p.bend,    p.hooklength,   p.hookradius};
  for (size_t k = 0; k < std::size(want); ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << k;
  EXPECT_NEAR(p.standard[3], 76.2, 1e-4);
  p = read({{KEY_STEP, {50}}});
  EXPECT_FLOAT_EQ(p.stepx, 50);
  EXPECT_NEAR(p.stepy, 76.2, 1e-4);
  doc.unitscale = 25.4f;
  p = read({{KEY_STEP, {2, 1}}, {KEY_AT, {0, 0, 1}}});
  EXPECT_NEAR(p.stepx, 50.8, 1e-4);
  EXPECT_NEAR(p.stepy, 25.4, 1e-4);
  EXPECT_NEAR(p.atlength, 25.4, 1e-4);
  EXPECT_NEAR(p.corneroffset, 6.35, 1e-4);  // defaults stay millimetres
}

TEST_F(Chop, FourthStandardLengthFromItsOwnVariable) {
  doc.unitscale = 1;
  for (const char* r : {"STRIP.", "STRIP.GRID."}) definevarbyname(&doc, r);
  setrealvarbyname(&doc, "STRIP.GRID.SLEN3", 60);
  zchopparams p = read({});
  EXPECT_FLOAT_EQ(p.standard[2], 60);
  EXPECT_FLOAT_EQ(p.standard[3], 60);
  setrealvarbyname(&doc, "STRIP.GRID.SLEN4", 90);
  setrealvarbyname(&doc, "STRIP.GRID.USE2", 1);
  p = read({});
  EXPECT_FLOAT_EQ(p.standard[3], 90);
  EXPECT_EQ(p.use[1], 1);
  EXPECT_EQ(p.use[0], 0);
}

TEST_F(Chop, WithoutOneUpLayerAnEmptyResultTwiceTheSame) {
  doc.unitscale = 1;
  strip(0, 0, 10, 0, 96);     // an earlier result's rule
  strip(0, 5, 10, 5, 93);     // a strip line: stays
  zitemtree* geom = addsection(strips, "GEOM", 900);
  additemnode(&doc, line(100, 0, 9, 5, 9, 96), geom, nullptr);
  zitemtree* old = addsection(strips, "OLD", 1000);
  additemnode(&doc, line(100, 0, 7, 5, 7, 96), old, nullptr);
  // A curve of the stripping rule type is not the command's own.
  zitemtree* curve = addsection(strips, "CURVE", 1100);
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  asbezier(b)->typecode = 96;
  asbezier(b)->itemnum = 100;
  asbezier(b)->p[0] = {0, 20};
  asbezier(b)->p[1] = {3, 23};
  asbezier(b)->p[2] = {6, 23};
  asbezier(b)->p[3] = {9, 20};
  additemnode(&doc, b, curve, nullptr);
  EXPECT_EQ(exec("CHOP"), "      ");
  zitemtree* chop = sec(":STRIP:CHOP");
  ASSERT_NE(chop, nullptr);
  EXPECT_TRUE(treenodeempty(chop));
  EXPECT_NE(sec(":STRIP:GEOM"), nullptr);   // kept, though emptied
  EXPECT_EQ(sec(":STRIP:OLD"), nullptr);
  ASSERT_NE(sec(":STRIP:CURVE"), nullptr);
  EXPECT_FALSE(treenodeempty(sec(":STRIP:CURVE")));
  EXPECT_EQ(countsub(sec(":STRIP")), 3);
  const int number = chop->firstnum;
  EXPECT_EQ(exec("CHOP"), "      ");
  ASSERT_NE(sec(":STRIP:CHOP"), nullptr);
  EXPECT_EQ(countsub(sec(":STRIP")), 3);
  EXPECT_EQ(sec(":STRIP:CHOP")->firstnum, number);
}

TEST_F(Chop, UnfitValuesStopWithNothingChanged) {
  doc.unitscale = 1;
  strip(0, 0, 10, 0, 96);
  EXPECT_EQ(exec("CHOP STEp 2000000"), "UILSIZ");
  EXPECT_EQ(sec(":STRIP:CHOP"), nullptr);
  EXPECT_EQ(exec("CHOP OFFset 2000000"), "UILSIZ");
  EXPECT_EQ(exec("CHOP FINish 1000"), "UIDVAL");
  EXPECT_EQ(exec("CHOP AT 0 1000 5"), "UIDVAL") << "the second value of AT is an angle";
  EXPECT_EQ(exec("CHOP AT 0 0 2000000"), "UILSIZ");
  EXPECT_EQ(sec(":STRIP:CHOP"), nullptr);
  int items = 0;
  foreachsectionentry(sec(":STRIP"), [&](zitemtree*) { ++items; });
  EXPECT_EQ(items, 1);
}

TEST_F(Chop, NoStripSectionGetsOne) {
  doc.unitscale = 1;
  deletedocsection(&doc, ":L1");
  l1 = nullptr;
  EXPECT_EQ(exec("CHOP"), "      ");
  EXPECT_NE(sec(":STRIP:CHOP"), nullptr);
  deletedocsection(&doc, ":STRIP");
  sheet(0, 0, 300, 200);
  oneup("U", 100, 80);
  EXPECT_EQ(exec("CHOP"), "      ");
  EXPECT_NE(sec(":STRIP:CHOP:S1"), nullptr);
}

// The stripping rules of a layout: every path a sub-section of class 1000
// numbered in tens, its items rule 96 inside the sheet box, the same
// result from a second run, and the pools back where they were.
TEST_F(Chop, WasteBrokenIntoStrippingRules) {
  doc.unitscale = 1;
  sheet(0, 0, 400, 250);
  oneup("U", 60, 60);
  oneup("U", 200, 60);
  oneup("BOX", 300, 150);
  strip(0, 20, 400, 20);
  const int nodes = livepathnodes(), pieces = livepathpieces();
  EXPECT_EQ(exec("CHOP"), "      ");
  EXPECT_EQ(livepathnodes(), nodes);
  EXPECT_EQ(livepathpieces(), pieces);
  zitemtree* chop = sec(":STRIP:CHOP");
  ASSERT_NE(chop, nullptr);
  std::vector<std::string> first;
  int n = 0;
  foreachsectionentry(chop, [&](zitemtree* e) {
    ASSERT_NE(e->header, nullptr);
    ++n;
    EXPECT_EQ(e->firstnum, 100 + 10 * (n - 1));
    EXPECT_EQ(e->header->classcode, 1000);
    EXPECT_EQ(std::string(e->header->name).substr(0, std::to_string(n).size() + 1), "S" + std::to_string(n));
    std::string text;
    foreachsectionentry(e, [&](zitemtree* leaf) {
      ASSERT_NE(leaf->item, nullptr);
      ASSERT_EQ(leaf->item->type, ITEM_LINE);
      const zlineitem* l = asline(leaf->item);
      EXPECT_EQ(l->typecode, 96);
      EXPECT_EQ(l->pointage, 2);
      for (float v : {l->geom.startx, l->geom.endx}) EXPECT_TRUE(v >= -0.01f && v <= 400.01f) << v;
      for (float v : {l->geom.starty, l->geom.endy}) EXPECT_TRUE(v >= -0.01f && v <= 250.01f) << v;
      char b[96];
      std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f;", l->geom.startx, l->geom.starty, l->geom.endx, l->geom.endy);
      text += b;
    });
    first.push_back(text);
  });
  EXPECT_GT(n, 3);
  EXPECT_EQ(exec("CHOP"), "      ");
  std::vector<std::string> second;
  foreachsectionentry(sec(":STRIP:CHOP"), [&](zitemtree* e) {
    std::string text;
    foreachsectionentry(e, [&](zitemtree* leaf) {
      const zlineitem* l = asline(leaf->item);
      char b[96];
      std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f;", l->geom.startx, l->geom.starty, l->geom.endx, l->geom.endy);
      text += b;
    });
    second.push_back(text);
  });
  EXPECT_EQ(first, second);
  int strips = 0;
  foreachsectionentry(sec(":STRIP"), [&](zitemtree*) { ++strips; });
  EXPECT_EQ(strips, 2);  // the strip line and the one result
}

// Layouts large enough for the chop's shortcuts (candidate cuts kept from
// turn to turn, pieces measured from running sums): the stripping rules
// come out bit for bit as when every candidate is weighed afresh.
TEST_F(Chop, ShortcutsGiveTheRulesOfTheFullWeighing) {
  auto rules = [&](bool shortcuts) {
    setchopshortcuts(shortcuts);
    clearmsg();
    EXPECT_EQ(exec("CHOP"), "      ");
    std::vector<uint32_t> bits;
    zitemtree* chop = sec(":STRIP:CHOP");
    if (chop == nullptr) return bits;
    foreachsectionentry(chop, [&](zitemtree* e) {
      foreachsectionentry(e, [&](zitemtree* leaf) {
        const zgeomline& g = asline(leaf->item)->geom;
        for (float v : {g.startx, g.starty, g.endx, g.endy}) {
          uint32_t b;
          std::memcpy(&b, &v, sizeof b);
          bits.push_back(b);
        }
      });
    });
    return bits;
  };
  std::mt19937 rng(126);
  std::uniform_real_distribution<float> jitter(-3, 3), pos(-20, 520);
  // Rounds 0 and 1 lay rows, 2 to 4 strew the one-ups and strip lines at
  // random, more of them each round.
  for (int round = 0; round < 5; ++round) {
    const bool strewn = round >= 2;
    const int count = strewn ? 12 + 4 * (round - 2) : 12;
    freedoc(&doc);
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    l1 = strips = nullptr;
    oneups = stripnum = 0;
    // Cartons in rows of four, a strip line down from each to the row
    // below or the sheet's edge; the last layout strewn at random.
    sheet(0, 0, 528, 305);
    for (int k = 0; k < count; ++k) {
      const int c = k % 4, r = k / 4;
      const float x = strewn ? pos(rng) : 20 + c * 127 + jitter(rng);
      const float y = strewn ? pos(rng) * 0.55f : 20 + r * 95 + jitter(rng);
      oneup(strewn && k % 3 == 0 ? "U" : "CARTON", x, y);
      if (strewn || (round == 1 && k % 3 == 0)) continue;
      strip(x + 50, y, x + 50, r == 0 ? 0 : y - 20);
      if (r == 2) strip(x + 50, y + 70, x + 50, 305);
    }
    if (strewn)
      for (int k = 0; k < 5 + round; ++k) strip(pos(rng), pos(rng) * 0.55f, pos(rng), pos(rng) * 0.55f);
    const std::vector<uint32_t> quick = rules(true);
    const std::vector<uint32_t> full = rules(false);
    setchopshortcuts(true);
    EXPECT_GT(quick.size(), strewn ? 100u : 300u) << round;
    EXPECT_EQ(quick, full) << round;
  }
  clearmsg();
}

// A fixed-seed layout of 48 cartons in jittered rows with strip lines
// between them and a few strewn across: the stripping rules it gets, held
// to the paths, items and coordinate bits they had when recorded, so that
// a change to how the chopping gets there cannot change where it goes.
TEST_F(Chop, RecordedLayoutKeepsItsRules) {
  std::mt19937 rng(101);
  std::uniform_real_distribution<float> jitter(-4, 4), pos(0, 1);
  const int cols = 8, rows = 6;
  const float w = cols * 120 + 20, h = rows * 90 + 20;
  sheet(0, 0, w, h);
  for (int k = 0; k < cols * rows; ++k) {
    const int c = k % cols, r = k / cols;
    const float x = 20 + c * 120 + jitter(rng), y = 20 + r * 90 + jitter(rng);
    oneup(k % 7 == 3 ? "U" : "CARTON", x, y);
    if (k % 5 == 2) continue;
    strip(x + 50, y, x + 50, r == 0 ? 0 : y - 20);
    if (r == rows - 1) strip(x + 50, y + 70, x + 50, h);
  }
  for (int k = 0; k < 4; ++k) strip(pos(rng) * w, pos(rng) * h, pos(rng) * w, pos(rng) * h);
  clearmsg();
  EXPECT_EQ(exec("CHOP"), "      ");
  zitemtree* chop = sec(":STRIP:CHOP");
  ASSERT_NE(chop, nullptr);
  int paths = 0, items = 0;
  uint32_t bits = 2166136261u;
  foreachsectionentry(chop, [&](zitemtree* e) {
    ++paths;
    foreachsectionentry(e, [&](zitemtree* leaf) {
      ++items;
      const zgeomline& g = asline(leaf->item)->geom;
      for (float v : {g.startx, g.starty, g.endx, g.endy}) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        bits = (bits ^ b) * 16777619u;
      }
    });
  });
  EXPECT_EQ(paths, 240);
  EXPECT_EQ(items, 593);
  EXPECT_EQ(bits, 2081993357u);
  clearmsg();
}

}  // namespace
