// Print area panels, dynamic art and channels of a selection for the selection sheet:
// what the selected sections share, a flag each, and what they do not carry.
#include <gtest/gtest.h>

#include <string>

#include "core/func/docvars.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/mfg/loops.h"
#include "core/model/sectiontree.h"
#include "core/style/placeholders.h"
#include "core/ws/loglayers.h"
#include "iface/selectionrecords.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Six blanks, returned by run when a command reports no error.
constexpr const char* kOk = "      ";

// Builds panels with the PANEL command and reads the shared values of those a test names.
class SelectedPanels : public CmdTest {
 protected:
  void TearDown() override {
    idelselitemlst_impl(&refs_);
    CmdTest::TearDown();
  }
  // Defines the two parent levels, PDEF. and PDEF.PAREA., before the variable that stands under
  // them. Messages are cleared after each step so that nothing these calls report is still there
  // when the next command runs.
  void settext(const char* name, const char* v) {
    for (const char* part : {"PDEF.", "PDEF.PAREA."}) {
      definevarbyname(&doc_, part);
      clearmsg();
    }
    definevarbyname(&doc_, name);
    clearmsg();
    settextvarbyname(&doc_, name, v);
    clearmsg();
  }
  // Two square panels made by PANEL over a selection; their set at 900.
  void twopanels() {
    // Two closed squares of side 10 with a gap of 10 between them. The eight lines become items
    // 100 to 800, which is why the panel set made from them is 900.
    for (const char* l : {"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 10,10 TO 0,10", "FROM 0,10 TO 0,0",
                          "FROM 20,0 TO 30,0", "FROM 30,0 TO 30,10", "FROM 30,10 TO 20,10", "FROM 20,10 TO 20,0"})
      ASSERT_EQ(run(l), kOk) << l;
    // Must be set before PANEL runs, as the panels take their text from it; the test reads OTHER
    // back as text1.
    settext("PDEF.PAREA.OTH$", "OTHER");
    ASSERT_EQ(run("PANEL SELECTION 1 2 3 4 5 6 7 8"), kOk);
    // Stops here if the set is absent, since read builds its environment from this node.
    ASSERT_NE(node(900), nullptr);
  }
  // Replaces the selection on each call, so results do not depend on earlier reads. The panels are
  // numbered inside the set, so 100 and 200 are looked up there and not in the working section.
  zitemproperties read(std::initializer_list<int> panels) {
    idelselitemlst_impl(&refs_);
    zenviron set;
    initenviron(&doc_, node(900), &set);
    for (int n : panels) appendselitemref(makeselitemref(&set, n), &refs_);
    zitemproperties props{};
    igetallproperties(&doc_, &view_, refs_, &props);
    return props;
  }
  zselitemref* refs_ = nullptr;
};

TEST_F(SelectedPanels, SharedValuesAndDifferences) {
  twopanels();
  zitemproperties p = read({100, 200});
  EXPECT_EQ(p.printareacount, 2);
  EXPECT_EQ(p.count, 0) << "panels are no items of their own";
  const zselprintareaprops& a = p.printarea;
  // The index into same picks the value: 7 is the text and 19 the side, as the update below shows.
  for (int f : {0, 2, 4, 6, 7, 8, 11, 19}) EXPECT_EQ(a.same[f], 1) << f;
  EXPECT_STREQ(a.text1, "OTHER");
  EXPECT_EQ(a.side, 6);
  EXPECT_EQ(a.line2, 0);
  // Not kept in a panel: never claimed as shared.
  for (int f : {9, 16, 17, 18}) EXPECT_EQ(a.same[f], 0) << f;

  // Changes the first panel of the set only, so flags 7 and 19 must drop while 0 and 4 stay.
  ASSERT_EQ(run("PANELUPD (:PA9,1) TEXT 'HELLO' WSIDE 7"), kOk);
  p = read({100, 200});
  EXPECT_EQ(p.printarea.same[7], 0) << "texts differ";
  EXPECT_EQ(p.printarea.same[19], 0) << "sides differ";
  EXPECT_EQ(p.printarea.same[0], 1);
  EXPECT_EQ(p.printarea.same[4], 1);
  // One panel alone: all its values shared.
  p = read({100});
  EXPECT_EQ(p.printareacount, 1);
  EXPECT_STREQ(p.printarea.text1, "HELLO");
  EXPECT_EQ(p.printarea.side, 7);
  EXPECT_EQ(p.printarea.same[7], 1);
}

// A panel's offsets are measured from the die lines that still surround
// its print area.
TEST_F(SelectedPanels, OffsetsMeasuredFromTheDieLines) {
  // A die outline of 100 by 60, drawn as items 100 to 400, so the panel set that follows is 500.
  for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,60", "FROM 100,60 TO 0,60", "FROM 0,60 TO 0,0"})
    ASSERT_EQ(run(l), kOk) << l;
  // The point 50,30 is the middle of the outline, so there are lines on every side to measure
  // from.
  ASSERT_EQ(run("PANEL 50,30 OFFSET 3 1 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5"), kOk);
  ASSERT_NE(node(500), nullptr);
  idelselitemlst_impl(&refs_);
  zenviron set;
  initenviron(&doc_, node(500), &set);
  appendselitemref(makeselitemref(&set, 100), &refs_);
  zitemproperties p{};
  igetallproperties(&doc_, &view_, refs_, &p);
  ASSERT_EQ(p.printareacount, 1);
  EXPECT_EQ(p.printarea.same[16], 1);
  EXPECT_EQ(p.printarea.same[17], 1);
  // Cuts all round: the one measured distance stands for both.
  EXPECT_NEAR(p.printarea.offset, 3.0f, 0.01f);
  // The command gave 1 as its second offset, yet 3 is read back, because the value is measured and
  // not stored.
  EXPECT_NEAR(p.printarea.offset2, 3.0f, 0.01f);
}

TEST_F(SelectedPanels, OtherSelectionsHaveNoPanelBlock) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  appendselitemref(makeselitemref(&view_.workenv, 100), &refs_);
  zitemproperties p{};
  igetallproperties(&doc_, &view_, refs_, &p);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(p.printareacount, 0);
  EXPECT_EQ(p.dynartcount, 0);
  for (uint8_t f : p.printarea.same) EXPECT_EQ(f, 0);
}

// Places placeholders straight into the document and reads the dynamic art block of those
// selected; the channel tests build on its selection handling.
class SelectedDynamicArt : public CmdTest {
 protected:
  void TearDown() override {
    idelselitemlst_impl(&refs_);
    CmdTest::TearDown();
  }
  // Makes a placeholder with a 40 by 20 outline starting at x, in a section of its own with the
  // given number. Only position, label and outline number vary; text and sizes are the same for
  // each call, so the tests know which flags must stay set.
  void make(int number, float x, const char* desc, int outline) {
    zitemtree* node = addlayersection(doc_.workenv.node, "P", number, 0);
    zplacedef def;
    def.desc = desc;
    def.content = "Hello";
    def.contentflag = true;
    def.size1 = 2.0f;
    def.size2 = 3.0f;
    def.outlinenum = outline;
    def.contentnum = 5;
    def.exprnum = 6;
    makeplaceholder(&doc_, node, makerectitems(x, 0, x + 40, 20, 1), def);
  }
  // The sections are selected by number in the working environment, after the previous selection
  // is dropped.
  zitemproperties read(std::initializer_list<int> numbers) {
    idelselitemlst_impl(&refs_);
    for (int n : numbers) appendselitemref(makeselitemref(&view_.workenv, n), &refs_);
    zitemproperties props{};
    igetallproperties(&doc_, &view_, refs_, &props);
    return props;
  }
  zselitemref* refs_ = nullptr;
};

TEST_F(SelectedDynamicArt, SharedValuesAndDifferences) {
  make(100, 0, "Front", 4);
  // Starts at x = 100, clear of the first outline, which ends at 40.
  make(200, 100, "Back", 4);
  zitemproperties p = read({100});
  ASSERT_EQ(p.dynartcount, 1);
  const zseldynartprops& a = p.dynart;
  EXPECT_STREQ(a.labeltext, "Front");
  EXPECT_STREQ(a.text, "Hello");
  // Sizes are reported in document units, so multiplying by unitscale gives back the 2.0 passed to
  // the placeholder.
  EXPECT_NEAR(a.labelsize * doc_.unitscale, 2.0f, 1e-3f);
  EXPECT_NEAR(a.textsize * doc_.unitscale, 3.0f, 1e-3f);
  // The outline number passed to make comes back as the instance count.
  EXPECT_EQ(a.instances, 4);
  EXPECT_EQ(a.orient, 0);
  for (int f : {0, 4, 5, 7, 8, 9, 14}) EXPECT_EQ(a.same[f], 1) << f;
  // Colours are classes, not percentages: never claimed as shared.
  EXPECT_EQ(a.same[10], 0);
  EXPECT_EQ(a.same[11], 0);

  // Turns placeholder 1, section 100, and leaves 200 as it was, so the orientation flag 7 drops
  // along with the label flag 8.
  ASSERT_EQ(run("PLACEUPD 1 ORIENT 1"), kOk);
  p = read({100, 200});
  EXPECT_EQ(p.dynartcount, 2);
  EXPECT_EQ(p.printareacount, 0);
  EXPECT_EQ(p.dynart.same[8], 0) << "labels differ";
  EXPECT_EQ(p.dynart.same[7], 0) << "one turned";
  EXPECT_EQ(p.dynart.same[9], 1);
  EXPECT_EQ(p.dynart.same[14], 1);
  EXPECT_EQ(read({100}).dynart.orient, 1);
}

// Adds sections filled with hand-made outlines, which are selected and read in the same way as the
// placeholders.
class SelectedChannels : public SelectedDynamicArt {
 protected:
  // A closed outline of channel rule in a section of the channel class.
  void channel(int number, float y, float width, int classcode = 1000) {
    zitemtree* section = addlayersection(doc_.workenv.node, "C", number, classcode);
    zitem* outline = makerectitems(0, y, 50, y + width, 100);
    fill(section, outline);
  }
  // The items of the list into the section, numbered 100, 200, ...
  void fill(zitemtree* section, zitem* list) {
    for (int n = 100; list != nullptr; n += 100) {
      zitem* i = list;
      list = i->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(n);
      additemnode(&doc_, i, section, nullptr);
    }
  }
};

TEST_F(SelectedChannels, WidthOfTheFirstAndOnlyMeasuringSections) {
  channel(100, 0, 2.54f);
  channel(200, 10, 3.0f);
  channel(300, 20, 2.0f, 1001);  // a colour group, no channel
  zitemproperties p = read({100, 200});
  EXPECT_EQ(p.channelcount, 2);
  // The widths 2.54 and 3.0 differ, and the first selected section supplies the value.
  EXPECT_NEAR(p.channel.width, 2.54f, 1e-3f);
  p = read({300});
  EXPECT_EQ(p.channelcount, 0);
  // A graphic section of the class whose outline is no channel.
  zitemtree* g = addlayersection(doc_.workenv.node, "G", 400, 1000);
  fill(g, makerectitems(0, 40, 5, 45, 1));
  EXPECT_EQ(read({400}).channelcount, 0);
}

}  // namespace
