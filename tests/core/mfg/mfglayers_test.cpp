// Layout layers: locked layers from the lock text, import layer codes and
// their target sections, section paths made on demand, one-up overlay kinds
// of a view, and the current overlay after a class change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"

namespace {

class MfgLayers : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    newlayoutdoc(&doc);
    initenviron(&doc, doc.rootsection, &view.workenv);
  }
  // Folds the three outcomes into one string for the tests: the target path when the call returns
  // 1, "error" when it fails with the flag set, and "none" when it fails without it.
  std::string target(const char* code, const char* layer = "CUTS", int format = 0, bool layout = true) {
    char out[64];
    bool error = false;
    if (importlayertarget(&doc, doc.rootsection, format, layout, code, layer, false, false, out, &error) != 1)
      return error ? "error" : "none";
    return out;
  }
  // The buffer has room for the longest text and its terminator, and starts zeroed so that it
  // reads as empty if nothing is written.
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
  // In a layout DIE has flag 2, its layer index, and overlay n has flag 21 + n, so 3 locks flag
  // 24. The other words name no layer and are passed over.
  EXPECT_EQ(locked, (std::vector<int>{2, 24}));
  // A design reads overlay numbers.
  settextvarbyname(&doc, "STATE.OVSLK$", "0 5 DIE 101");
  applyoverlaylock(&doc, 0);
  locked.clear();
  for (int i = 0; i < static_cast<int>(sizeof doc.overlaylocks); ++i)
    if (doc.overlaylocks[i] != 0) locked.push_back(i);
  // In a design the number is the flag itself, so 5 locks flag 5, not 26. DIE and 101 lock
  // nothing, and the flags of the earlier layout text are gone.
  EXPECT_EQ(locked, (std::vector<int>{0, 5}));
  // The last overlays of a layout have flags of their own, and the text
  // written back names them again.
  settextvarbyname(&doc, "STATE.OVSLK$", "100 90 101");
  applyoverlaylock(&doc, 1);
  locked.clear();
  for (int i = 0; i < static_cast<int>(sizeof doc.overlaylocks); ++i)
    if (doc.overlaylocks[i] != 0) locked.push_back(i);
  // The same sum holds at the top end: 90 gives 111 and 100 gives 121, while 101 is out of range.
  EXPECT_EQ(locked, (std::vector<int>{111, 121}));
  saveoverlaylock(&doc, 1);
  // The text is rebuilt from the flags, so it comes back in ascending order and without the 101
  // that locked nothing.
  EXPECT_EQ(textvar("STATE.OVSLK$"), "90 100");
  // Without the variable nothing may stay locked: applying it has to clear the old flags, not just
  // skip the update.
  deletevarbyname(&doc, "STATE.OVSLK$");
  applyoverlaylock(&doc, 1);
  for (uint8_t f : doc.overlaylocks) EXPECT_EQ(f, 0);
  EXPECT_EQ(code()[0], ' ');
}

// The calls build on each other, since new overlays are numbered as they are made: code 5 takes
// L1O1, D4 takes L1O2 and the layer named Glue L1O3. The refused DX in between uses up no number.
// Moving or removing a call shifts the numbers expected after it.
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
  // A path code too long for the target is refused, not cut to another
  // section's path.
  const std::string longpath = ":USER1:" + std::string(60, 'A');
  // The prefix has 7 characters, so 60 more make 67, beyond the 63 that a 64 byte target can hold.
  // The next path has 57 and, with :U1 added, 60, which still fits.
  EXPECT_EQ(target(longpath.c_str()), "error");
  EXPECT_EQ(target((":USER1:" + std::string(50, 'B')).c_str()), ":USER1:" + std::string(50, 'B') + ":U1");
}

// Unlike a layout, a design takes the unknown code XY and makes an overlay for it. The sign of a
// code is dropped for the kind: -3 creates O1 with class 3, and a later 3 finds the same overlay.
// As above, the order of the calls fixes the overlay numbers.
TEST_F(MfgLayers, ImportCodesOfADesign) {
  doc.docmode = 1;
  EXPECT_EQ(target("0", "A", 0, false), "S:U:U1");
  EXPECT_EQ(target("-3", "Dims", 0, false), "O1:U1");
  EXPECT_EQ(sec(":O1")->header->classcode, 3);
  EXPECT_EQ(textvar("O1N$"), "Dims");
  EXPECT_EQ(target("3", "X", 0, false), "O1:U1");
  EXPECT_EQ(target("XY", "Y", 0, false), "O2:U1");
  EXPECT_EQ(textvar("O2N$"), "1");
  // An overlay is found by name past one that has no name variable; a new
  // layer of a negative code without a layer name stays without a name.
  deletevarbyname(&doc, "O1N$");
  EXPECT_EQ(target("NL", "", 0, false), "O2:U1");  // no name: found by its kind 1
  EXPECT_EQ(target("-4", "", 0, false), "O3:U1");
  EXPECT_EQ(textvar("O3N$"), "");
  EXPECT_EQ(target("-5", "Glue", 0, false), "O4:U1");
  EXPECT_EQ(target("NL", "Glue", 0, false), "O4:U1");
  EXPECT_EQ(code()[0], ' ');
}

// A new section is numbered at the next hundred after its siblings, so DIE gets 300 in the root
// while GEOM, alone in DIE, gets 100. The path means the same with or without its leading colon,
// and a second call finds the existing node. A number passed in, such as 700, is used as it is.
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
  // The flags count from 0 and the kinds from 1, so index 7 stands for kind 8.
  flags[7] = 1;  // kind 8
  isetoneupoverlays_impl(&filter, flags, 25);
  std::vector<std::pair<int, int>> ranges;
  for (const zselblock* r = findselblock(&filter, SELK_CLASSES); r != nullptr; r = r->nextrange)
    ranges.push_back({r->u.i.rangefrom, r->u.i.rangeto});
  // One flag gives four ranges: besides 8 itself, class 0, everything from 100 up, and 12.
  // Comparing the whole vector fixes their order too.
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 0}, {100, 32767}, {8, 8}, {12, 12}}));
  idelseldata_impl(&filter);
}

TEST_F(MfgLayers, ManufacturingLayerDescriptionsNameLayoutSections) {
  // Every listed sub-layer lies on a layer of the layout table, so that its
  // lock and visibility follow that layer.
  for (const zmfglayerdesc& d : kMfgLayerDescs) {
    zenviron env;
    makesectionpath(&doc, doc.rootsection, d.path, false, 0, 0, &env);
    ASSERT_NE(env.node, nullptr) << d.path;
    // Greater than 0 rules out both -1, for a section outside the table, and 0, the index of L1.
    EXPECT_GT(getlayerindex(&doc, env.node), 0) << d.path;
    EXPECT_NE(d.description[0], '\0');
  }
  EXPECT_STREQ(kMfgLayerDescs[0].path, ":DIE:FIXED");
  EXPECT_STREQ(kMfgLayerDescs[7].description, "Chase registration");
  EXPECT_STREQ(kSingleKnifeDesc.path, "SINGLE KNIFE");
}

// The index comes from the top section of a path, so SHEET:EDGE counts as SHEET. Overlay sections
// follow the fixed layers at 21 + n, which puts L1O4 at 25; a section the table does not know
// gives -1.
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

// Section O1 still exists; its class 99 alone makes it count as deleted. The current overlay is
// kept both in the document and in the variable CUROL, and the two have to go back to 0 together.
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

// The tests below rely on these numbers: the base S starts at 1000 and overlays O1 to O3 at 1100,
// 1200 and 1300, with classes 11, 5 and 13. ZNOL holds the overlay count and must match the
// sections made here.
class DesignLayers : public MfgLayers {
 protected:
  void SetUp() override {
    MfgLayers::SetUp();
    doc.docmode = 1;
    addsection(doc.rootsection, "S", 1000, 0);
    addsection(sec(":S"), "U", 100, 0);
    addsection(doc.rootsection, "O1", 1100, 11);
    addsection(sec(":O1"), "PART", 100, 0);
    addsection(doc.rootsection, "O2", 1200, 5);
    addsection(doc.rootsection, "O3", 1300, 13);
    setrealvarbyname(&doc, "ZNOL", 3);
  }
  // Further ranges hang off the first block through nextrange; a filter without an item block
  // gives an empty vector.
  std::vector<std::pair<int, int>> itemranges(const zseldata* filter) {
    std::vector<std::pair<int, int>> out;
    for (const zselblock* r = findselblock(filter, SELK_ITEMS); r != nullptr; r = r->nextrange)
      out.push_back({r->u.i.rangefrom, r->u.i.rangeto});
    return out;
  }
};

TEST_F(DesignLayers, ClassOfTheTopSectionAboveANode) {
  // PART itself has class 0, so the 11 can only come from O1 above it.
  EXPECT_EQ(topsectionclass(sec(":O1:PART")), 11);
  EXPECT_EQ(topsectionclass(sec(":O2")), 5);
  EXPECT_EQ(topsectionclass(sec(":S:U")), 0);
  EXPECT_EQ(topsectionclass(doc.rootsection), 0);
  EXPECT_EQ(topsectionclass(nullptr), 0);
}

TEST_F(DesignLayers, SectionWorkedOnIsMadeVisible) {
  zseldata filter;
  iinitseldata_impl(&filter);
  // No block: everything is shown and nothing is added.
  showsectionoverlay(&doc, &filter, sec(":O1:PART"));
  EXPECT_EQ(findselblock(&filter, SELK_ITEMS), nullptr);
  setseltypevalue(&filter, SELK_ITEMS, 1000);
  showsectionoverlay(&doc, &filter, sec(":S:U"));  // already shown
  showsectionoverlay(&doc, &filter, sec(":O1:PART"));
  showsectionoverlay(&doc, &filter, sec(":O1"));  // now shown
  // The range added is the first number of the top section: 1100 for O1, not the 100 of PART
  // inside it. Asking again for O1 adds no second range.
  EXPECT_EQ(itemranges(&filter), (std::vector<std::pair<int, int>>{{1000, 1000}, {1100, 1100}}));
  idelseldata_impl(&filter);
}

TEST_F(DesignLayers, ShownOverlaysAreListedTwice) {
  zoverlayuse table{};
  // count leaves out the base, which sits in slot 0, so a count of 3 fills slots 0 to 3.
  table.count = 3;
  const int kinds[4] = {0, 11, 5, 13};
  for (int i = 0; i < 4; ++i) {
    table.kinds[i] = kinds[i];
    table.shown[i] = 1;
  }
  table.shown[2] = 0;
  auto list = std::make_unique<zshownoverlays>();
  listshownoverlays(&doc, &table, 0, list.get());
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(list->numbers[0], 1000);
  EXPECT_EQ(list->numbers[kShownHalf], 1000);
  list->count = 0;
  listshownoverlays(&doc, &table, 1, list.get());
  // With the last argument 1 the overlays join the base. O2 is hidden, so O3 moves up to place 2,
  // and its copy stands at the same place in the second half.
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ((std::vector<int>{list->numbers[0], list->numbers[1], list->numbers[2]}),
            (std::vector<int>{1000, 1100, 1300}));
  EXPECT_EQ(list->numbers[kShownHalf + 2], 1300);
  // The walk stops at the first missing section.
  table.count = 5;
  table.shown[4] = table.shown[5] = 1;
  // O4 does not exist, so the walk ends there and O5 is never reached although it exists and is
  // marked as shown; the count stays at 3.
  addsection(doc.rootsection, "O5", 1500, 0);
  list->count = 0;
  listshownoverlays(&doc, &table, 1, list.get());
  EXPECT_EQ(list->count, 3);
}

TEST_F(DesignLayers, SelectionOnOneOverlay) {
  addsection(doc.rootsection, "MISC", 2000, 0);
  auto refs = [&](std::vector<const char*> paths) {
    // The vector gets its full size at once because the elements point at each other; growing it
    // later would move them and leave next dangling. Returning it hands over the same storage, so
    // the links stay valid.
    std::vector<zselitemref> out(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      out[i] = zselitemref{};
      out[i].env.node = sec(paths[i]);
      out[i].next = i + 1 < paths.size() ? &out[i + 1] : nullptr;
    }
    return out;
  };
  // The base counts as an overlay of its own, so S and O2 together are two. MISC belongs to no
  // overlay and never spoils the answer, and a selection without any overlay, even a null one,
  // still gives 1.
  const struct {
    std::vector<const char*> paths;
    int one;
  } cases[] = {
      {{":S:U", ":S"}, 1},
      {{":O1:PART", ":O1", ":MISC"}, 1},
      {{":S:U", ":MISC", ":O2"}, 0},
      {{":MISC"}, 1},
  };
  for (const auto& c : cases) {
    auto list = refs(c.paths);
    EXPECT_EQ(seloneoverlay(list.data()), c.one) << c.paths.size();
  }
  EXPECT_EQ(seloneoverlay(nullptr), 1);
}


// A design that never had an overlay keeps no overlay count: its first
// imported overlay is number 1 all the same.
class MfgLayersOfADesign : public DesignTest {};

TEST_F(MfgLayersOfADesign, AFirstOverlayIsMadeWithoutAnOverlayCount) {
  // This fixture skips the layout setup and sets no count, and the check makes sure of it; with
  // ZNOL present the test would prove nothing. The import has to create the variable and leave it
  // at 1.
  ASSERT_FALSE(varexists(&doc, "ZNOL"));
  char out[64];
  bool error = false;
  EXPECT_EQ(importlayertarget(&doc, doc.rootsection, 0, false, "-3", "Dims", false, false, out, &error), 1);
  EXPECT_FALSE(error);
  EXPECT_STREQ(out, "O1:U1");
  float count = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "ZNOL", &count), 1);
  EXPECT_EQ(count, 1.0f);
  EXPECT_EQ(code()[0], ' ');
}

}  // namespace
