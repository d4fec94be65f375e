// Layout layers: locked layers from the lock text, import layer codes and
// their target sections, section paths made on demand, one-up overlay kinds
// of a view, and the current overlay after a class change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/model/selfilter.h"

namespace {

class MfgLayers : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    newlayoutdoc(&doc);
    initenviron(&doc, doc.rootsection, &view.workenv);
  }
  std::string target(const char* code, const char* layer = "CUTS", int format = 0, bool layout = true) {
    char out[64];
    bool error = false;
    if (importlayertarget(&doc, doc.rootsection, format, layout, code, layer, false, false, out, &error) != 1)
      return error ? "error" : "none";
    return out;
  }
  std::string textvar(const char* name) {
    char text[kVarTextSize + 1] = {};
    gettextvarbyname(&doc, name, text);
    return text;
  }
};

TEST_F(MfgLayers, LockTextLocksLayoutLayersAndOverlays) {
  definevarbyname(&doc, "STATE.");
  settextvarbyname(&doc, "STATE.OVSLK$", "DIE 3 L1O ABCDEFGHIJKLM 1234567890123");
  applyoverlaylock(&doc, 1);
  std::vector<int> locked;
  for (int i = 0; i < static_cast<int>(sizeof doc.overlaylocks); ++i)
    if (doc.overlaylocks[i] != 0) locked.push_back(i);
  EXPECT_EQ(locked, (std::vector<int>{2, 24}));
  // A design reads overlay numbers.
  settextvarbyname(&doc, "STATE.OVSLK$", "0 5 DIE 101");
  applyoverlaylock(&doc, 0);
  locked.clear();
  for (int i = 0; i < static_cast<int>(sizeof doc.overlaylocks); ++i)
    if (doc.overlaylocks[i] != 0) locked.push_back(i);
  EXPECT_EQ(locked, (std::vector<int>{0, 5}));
  deletevarbyname(&doc, "STATE.OVSLK$");
  applyoverlaylock(&doc, 1);
  for (uint8_t f : doc.overlaylocks) EXPECT_EQ(f, 0);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(MfgLayers, ImportCodesOfALayout) {
  EXPECT_EQ(target("DE"), "DIE:GEOM:U1");
  EXPECT_EQ(target("RP"), "RULEPATH:RULE");
  EXPECT_EQ(target("7"), "DIE:GEOM:U1");
  EXPECT_EQ(target(":USER1:X"), ":USER1:X:U1");
  EXPECT_EQ(target("XY"), "none");
  EXPECT_EQ(target(""), "none");
  EXPECT_EQ(target("5"), "L1O1:U1");
  EXPECT_EQ(textvar("OLAY.SHT1.O1.NAME$"), "5");
  EXPECT_EQ(target("5"), "L1O1:U1");  // found again by its kind
  EXPECT_EQ(target("D4", "X", 11), "L1O2:U1");
  EXPECT_EQ(textvar("OLAY.SHT1.O2.NAME$"), "DDES3 400-499");
  EXPECT_EQ(target("DX", "X", 11), "none");
  EXPECT_EQ(target("NL", "Glue"), "L1O3:U1");
  EXPECT_EQ(target("NM", "Glue"), "L1O3:U1");
}

TEST_F(MfgLayers, ImportCodesOfADesign) {
  doc.docmode = 1;
  EXPECT_EQ(target("0", "A", 0, false), "S:U:U1");
  EXPECT_EQ(target("-3", "Dims", 0, false), "O1:U1");
  EXPECT_EQ(sec(":O1")->header->classcode, 3);
  EXPECT_EQ(textvar("O1N$"), "Dims");
  EXPECT_EQ(target("3", "X", 0, false), "O1:U1");
  EXPECT_EQ(target("XY", "Y", 0, false), "O2:U1");
  EXPECT_EQ(textvar("O2N$"), "1");
}

TEST_F(MfgLayers, SectionPathsAreMadeOnDemand) {
  zenviron env;
  makesectionpath(&doc, doc.rootsection, "DIE:GEOM:U1", false, 0, 0, &env);
  ASSERT_NE(env.node, nullptr);
  EXPECT_EQ(env.node->firstnum, 15000);
  EXPECT_EQ(sec(":DIE")->firstnum, 300);  // past L1 100 and SHEET 200
  EXPECT_EQ(sec(":DIE:GEOM")->firstnum, 100);
  zenviron again;
  makesectionpath(&doc, doc.rootsection, ":DIE:GEOM:U1", false, 0, 0, &again);
  EXPECT_EQ(again.node, sec(":DIE:GEOM:U1"));
  makesectionpath(&doc, doc.rootsection, "L1:KNIFE7", true, 700, 0, &env);
  EXPECT_EQ(sec(":L1:KNIFE7")->firstnum, 700);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(MfgLayers, OneUpOverlayKindsOfAView) {
  zseldata filter;
  iinitseldata_impl(&filter);
  int flags[25] = {};
  flags[7] = 1;  // kind 8
  isetoneupoverlays_impl(&filter, flags, 25);
  std::vector<std::pair<int, int>> ranges;
  for (const zselblock* r = findselblock(&filter, SELK_CLASSES); r != nullptr; r = r->nextrange)
    ranges.push_back({r->u.i.rangefrom, r->u.i.rangeto});
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 0}, {100, 32767}, {8, 8}, {12, 12}}));
  idelseldata_impl(&filter);
}

TEST_F(MfgLayers, LayerIndexOfSections) {
  addsection(doc.rootsection, "DIE", 300);
  addsection(doc.rootsection, "L1O4", 400);
  addsection(doc.rootsection, "MISC", 500);
  EXPECT_EQ(getlayerindex(&doc, sec(":L1")), 0);
  EXPECT_EQ(getlayerindex(&doc, sec(":SHEET:EDGE")), 1);
  EXPECT_EQ(getlayerindex(&doc, sec(":DIE")), 2);
  EXPECT_EQ(getlayerindex(&doc, sec(":L1O4")), 25);
  EXPECT_EQ(getlayerindex(&doc, sec(":MISC")), -1);
}

TEST_F(MfgLayers, DeletedCurrentOverlayGivesWayToTheBase) {
  doc.docmode = 1;
  addsection(doc.rootsection, "O1", 300, 99);
  setrealvarbyname(&doc, "ZNOL", 1);
  setrealvarbyname(&doc, "CUROL", 1);
  doc.curoneup = 1;
  refreshmfglayers(&doc);
  EXPECT_EQ(doc.curoneup, 0);
  float v = -1;
  getrealvarbyname(&doc, "CUROL", &v);
  EXPECT_EQ(v, 0.0f);
}

}  // namespace
