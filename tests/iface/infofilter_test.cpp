// The information filter through its export: records, cost and tooling
// variables, overlays by class and the layers of a layout; and graphics
// added to the temporary output.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "iface/mfgoutput.h"
#include "tests/core/model/designfixture.h"

namespace {

// Small designs and layouts are built in memory, filtered, and searched for the variables,
// sections and items that are left. A filter is an array of 45 bytes in which 1 keeps a kind of
// information and 0 removes it, so the tests start from ones and zero the bytes they are about.
// The last tests leave the filter and copy graphics groups into a temporary output, in the
// document itself or in its sub-documents.
class InfoFilter : public DesignTest {
 protected:
  std::array<uint8_t, 45> keep() {
    std::array<uint8_t, 45> f;
    f.fill(1);
    return f;
  }
  void var(const char* group, const char* name, float v) {
    // A dotted name needs its group first, so DIE. is defined before DIE.XOFF.
    if (!varexists(&doc, group)) definevarbyname(&doc, group);
    setrealvarbyname(&doc, name, v);
    clearmsg();
  }
  void layout() {
    // Mode 3 is handled as a layout; the tests of plain designs set mode 1, and the filter treats
    // the two differently.
    doc.docmode = 3;
    addsection(doc.rootsection, "DIE", 400);
    addsection(doc.rootsection, "STRIP", 500);
    addsection(doc.rootsection, "FSTRIP", 600);
    addsection(doc.rootsection, "RULEPATH", 700);
    zitemtree* l1 = addsection(doc.rootsection, "L1", 800);
    addline(l1, 100, 0, 0, 1, 0);
    var("DIE.", "DIE.XOFF", 12.5f);
    var("DIE.", "DIE.CUSTOM", 3.0f);
    var("MSTRP.", "MSTRP.LASER", 1.0f);
    var("STRIP.", "STRIP.A", 2.0f);
    var("LAY.", "LAY.N1UPS", 2.0f);
    definevarbyname(&doc, "LAY.FIL1.");
    definevarbyname(&doc, "LAY.FIL2.");
    clearmsg();
  }
  // Version 0, the default, converts no rule types, so runs without a version show the bytes
  // alone.
  int run(std::array<uint8_t, 45>& f, int version = 0) { return idoinfofilter(&doc, f.data(), version); }
  float real(const char* name) {
    // Starts at a value that no test expects.
    float v = -1;
    getrealvarbyname(&doc, name, &v);
    clearmsg();
    return v;
  }
};

TEST_F(InfoFilter, AFilterOfAllOnesChangesNothingInALayout) {
  layout();
  definevarbyname(&doc, "STATE.");
  settextvarbyname(&doc, "STATE.OVSON$", "1");
  clearmsg();
  auto f = keep();
  EXPECT_EQ(run(f), 1);
  for (const char* s : {":DIE", ":STRIP", ":FSTRIP", ":RULEPATH", ":L1"}) EXPECT_NE(sec(s), nullptr) << s;
  EXPECT_TRUE(varexists(&doc, "STATE.OVSON$"));
  EXPECT_EQ(real("DIE.CUSTOM"), 3.0f);
  EXPECT_EQ(real("LAY.N1UPS"), 2.0f);
}

TEST_F(InfoFilter, ADesignAlwaysLosesItsShownOverlaysState) {
  doc.docmode = 1;
  definevarbyname(&doc, "STATE.");
  settextvarbyname(&doc, "STATE.OVSON$", "1");
  var("MFG.", "MFG.X", 1.0f);
  clearmsg();
  auto f = keep();
  EXPECT_EQ(run(f), 1);
  // The same filter of ones leaves this variable in a layout, so its loss here comes from the
  // document mode, not from a byte.
  EXPECT_FALSE(varexists(&doc, "STATE.OVSON$"));
  EXPECT_TRUE(varexists(&doc, "MFG."));
  // Byte 10 stands for the tooling data: MFG. in a design, and parts of DIE. and STRIP. in a
  // layout.
  f[10] = 0;
  run(f);
  EXPECT_FALSE(varexists(&doc, "MFG."));
}

TEST_F(InfoFilter, ClearingTheToolingKeepsTheBoardPositions) {
  layout();
  auto f = keep();
  f[10] = 0;
  run(f);
  EXPECT_EQ(real("DIE.XOFF"), 12.5f);
  EXPECT_EQ(real("MSTRP.LASER"), 1.0f);
  // Inside DIE. the filter picks by name, keeping XOFF and dropping CUSTOM, whereas STRIP. goes as
  // a whole group.
  EXPECT_FALSE(varexists(&doc, "DIE.CUSTOM"));
  EXPECT_FALSE(varexists(&doc, "STRIP."));
  EXPECT_FALSE(varexists(&doc, "STRIP.A"));
}

TEST_F(InfoFilter, RecordsAndCostDataGoByTheirBytes) {
  struct Case {
    int byte;
    const char* gone;
  } cases[] = {{2, "DBREC.DSGNR."}, {3, "DBREC.SLSPN."}, {4, "DBREC.CUST."}, {5, "DBREC.OWNER."},
               {7, "DBREC.USRFD."}, {6, "CCEN."}, {1, "STDV."}};
  for (const Case& c : cases) {
    // Defined again on each pass, because the pass before has removed its group.
    definevarbyname(&doc, "DBREC.");
    definevarbyname(&doc, c.gone);
    clearmsg();
    auto f = keep();
    // A run with ones comes first, to show that the zeroed byte and not the run itself removes the
    // group.
    run(f);
    EXPECT_TRUE(varexists(&doc, c.gone)) << c.gone;
    f[c.byte] = 0;
    run(f);
    EXPECT_FALSE(varexists(&doc, c.gone)) << c.gone;
  }
}

TEST_F(InfoFilter, StandardAnswersTakeTheVariablesTheyName) {
  // The answers form a chain: one member M1, with one variable V1, whose VAR$ holds the name
  // LENGTH. The filter follows it and removes LENGTH too, while WIDTH, named nowhere, stays.
  var("STDV.", "STDV.NMEN", 1.0f);
  definevarbyname(&doc, "STDV.M1.");
  definevarbyname(&doc, "STDV.M1.V1.");
  setrealvarbyname(&doc, "STDV.M1.NVAR", 1.0f);
  settextvarbyname(&doc, "STDV.M1.V1.VAR$", "LENGTH");
  setrealvarbyname(&doc, "LENGTH", 100.0f);
  setrealvarbyname(&doc, "WIDTH", 50.0f);
  clearmsg();
  auto f = keep();
  f[1] = 0;
  run(f);
  EXPECT_FALSE(varexists(&doc, "LENGTH"));
  EXPECT_TRUE(varexists(&doc, "WIDTH"));
  EXPECT_FALSE(varexists(&doc, "STDV."));
}

TEST_F(InfoFilter, LayoutLayersGoByTheirBytes) {
  layout();
  auto f = keep();
  f[37] = 0;
  // This byte takes :DIE, as the next test shows with it alone.
  f[38] = 0;
  f[43] = 0;
  run(f);
  zitemtree* l1 = sec(":L1");
  ASSERT_NE(l1, nullptr) << "the one-up layer is emptied, not deleted";
  // No left child means that the layer has lost its line.
  EXPECT_EQ(l1->left, nullptr);
  EXPECT_EQ(real("LAY.N1UPS"), 0.0f);
  EXPECT_FALSE(varexists(&doc, "LAY.FIL1."));
  EXPECT_FALSE(varexists(&doc, "LAY.FIL2."));
  EXPECT_EQ(sec(":DIE"), nullptr);
  EXPECT_EQ(sec(":STRIP"), nullptr);
  EXPECT_EQ(sec(":RULEPATH"), nullptr);
  EXPECT_NE(sec(":FSTRIP"), nullptr);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(InfoFilter, AnOldVersionTakesTheLayoutsSetNameAndSparesItsLayers) {
  layout();
  definevarbyname(&doc, "PSET.");
  settextvarbyname(&doc, "PSET.NAME$", "A");
  clearmsg();
  auto f = keep();
  f[38] = 0;
  run(f, 6);
  EXPECT_TRUE(varexists(&doc, "PSET.NAME$")) << "version 6 converts nothing";
  EXPECT_EQ(sec(":DIE"), nullptr);
  // The first run has deleted this section; without a new one the last check would pass whatever
  // the second run did.
  addsection(doc.rootsection, "DIE", 400);
  run(f, 3);
  EXPECT_FALSE(varexists(&doc, "PSET.NAME$"));
  EXPECT_EQ(sec(":DIE"), nullptr);
}

// A design handed on in an older version takes that version's rule types,
// also when the filter removes nothing.
TEST_F(InfoFilter, AnOldVersionConvertsTheRuleTypes) {
  doc.docmode = 1;
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  zitem* l = line(100, 0, 0, 10, 0, 185);
  additemnode(&doc, l, s, nullptr);
  auto f = keep();
  struct Case {
    int version;
    int16_t type;
  };
  // Version 3 has to come last: it changes the line for good, from type 185 to 95, and a later
  // pass could no longer find 185.
  for (const Case c : {Case{6, 185}, Case{0, 185}, Case{3, 95}}) {
    EXPECT_EQ(run(f, c.version), 1);
    zitemtree* leaf = nullptr;
    // Looked up afresh after each run, so the check does not lean on a leaf found earlier.
    finditembynum(s, 100, &leaf);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(asline(leaf->item)->typecode, c.type) << c.version;
    if (c.type == 95) { EXPECT_EQ(asline(leaf->item)->pointage, 2); }
  }
}

TEST_F(InfoFilter, OverlaysGoByClass) {
  doc.docmode = 1;
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  addline(s, 100, 0, 0, 1, 0);
  zitemtree* o1 = addsection(doc.rootsection, "O1", 200, 3);
  addline(o1, 100, 0, 0, 1, 0);
  addsection(doc.rootsection, "O2", 300, 5);
  addsection(doc.rootsection, "O3", 400, 12);
  // The overlay count, matching O1 to O3; the filter relies on it and lowers it as overlays go.
  setrealvarbyname(&doc, "ZNOL", 3.0f);
  clearmsg();
  auto f = keep();
  // The byte of an overlay class is 11 plus the class, so class 3 has byte 14.
  f[11 + 3] = 0;
  run(f);
  // Overlay 1 went; the later ones moved down.
  EXPECT_EQ(real("ZNOL"), 2.0f);
  zitemtree* first = sec(":O1");
  ASSERT_NE(first, nullptr);
  // Class 5 shows that this is the former O2 under a new name.
  EXPECT_EQ(first->header->classcode, 5);
  f = keep();
  // By the same sum this is the byte of class 8, yet it takes the class 12 overlay as well and
  // leaves one of the two.
  f[19] = 0;
  run(f);
  EXPECT_EQ(real("ZNOL"), 1.0f) << "byte 19 also takes every overlay of class 12";
  EXPECT_NE(sec(":S"), nullptr);
}

TEST_F(InfoFilter, WithoutAnOverlayCountNoOverlayGoes) {
  doc.docmode = 1;
  addsection(doc.rootsection, "S", 100);
  addsection(doc.rootsection, "O1", 200, 3);
  auto f = keep();
  // The same byte removed an overlay of class 3 above; here ZNOL is not set, so O1 stays and no
  // message is raised.
  f[11 + 3] = 0;
  run(f);
  EXPECT_NE(sec(":O1"), nullptr);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(InfoFilter, GraphicsNeedATemporaryOutput) {
  zitemtree* art = addsection(doc.rootsection, "ART", 100);
  addline(art, 100, 0, 0, 1, 0);
  // The export takes pointers to writable characters, which a string literal cannot give.
  char name[] = ":ART";
  char* names[] = {name};
  iaddgraphicstooutput(&doc, &view, 3, 1, names, nullptr, nullptr, nullptr, nullptr);
  // The call does not create a missing output section, and gives up without a message.
  EXPECT_EQ(sec(":TEMPOUTPUT"), nullptr);
  EXPECT_EQ(code()[0], ' ');
  // Layers without graphics add nothing.
  addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  iaddgraphicstooutput(&doc, &view, 3, 1, names, nullptr, nullptr, nullptr, nullptr);
  // The line lies directly in ART and not in a graphics group, so not even an empty GRAPHOUT is
  // made.
  EXPECT_EQ(sec(":TEMPOUTPUT:GRAPHOUT"), nullptr);
  EXPECT_EQ(code()[0], ' ');
}

}  // namespace

namespace {

// Counts the leaves that hold an item by walking both branches; a null node or an empty leaf adds
// 0.
int leaves(const zitemtree* n) {
  if (n == nullptr) return 0;
  if (n->kind == TREE_LEAF) return n->item != nullptr ? 1 : 0;
  return leaves(n->left) + leaves(n->right);
}

TEST_F(InfoFilter, GraphicsOfTheLayersJoinTheOutput) {
  zitemtree* art = addsection(doc.rootsection, "ART", 100);
  // Class 1001 marks the group whose line is copied; the line added straight to ART stays behind,
  // hence one leaf in the output.
  zitemtree* group = addsection(art, "G1", 100, 1001, 1);
  addline(group, 100, 0, 0, 10, 0);
  addline(art, 200, 0, 5, 10, 5);
  addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  char name[] = ":ART";
  char* names[] = {name};
  iaddgraphicstooutput(&doc, &view, 3, 1, names, nullptr, nullptr, nullptr, nullptr);
  zitemtree* g = sec(":TEMPOUTPUT:GRAPHOUT");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->firstnum, 50);
  EXPECT_EQ(leaves(g), 1) << "only the graphics group's items";
  EXPECT_EQ(code()[0], ' ');
}

}  // namespace

namespace {

TEST_F(InfoFilter, EachOutputSubDocumentGetsItsOneUpsGraphics) {
  zdoc_tag* design = addembeddoc(&doc, "DESIGN");
  // An embedded document needs its section tree and environment before items can be added to it.
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  zitemtree* group = addsection(design->rootsection, "G1", 100, 1001, 1);
  additemnode(design, line(100, 0, 0, 10, 0), group, nullptr);
  additemnode(design, line(200, 0, 5, 10, 5), design->rootsection, nullptr);
  // Sub-documents come first in the chain; the walk stops at the design.
  zdoc_tag* sub = addembeddoc(&doc, "SUB");
  sub->loaded = 1;
  sub->rootsection = newnamedtreenode("");
  initenviron(sub, sub->rootsection, &sub->workenv);
  sub->dockind = 5;
  // This link tells which design's graphics the sub-document receives.
  sub->sourcedoc = design;
  doc.docchainnext = sub;
  sub->docchainnext = design;
  design->docchainnext = nullptr;
  addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  // No layers are named, so the one leaf found below comes from the source design's group.
  iaddgraphicstooutput(&doc, &view, 3, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  zitemtree* g = findsubsection(sub->rootsection, "GRAPHOUT");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->firstnum, 50);
  EXPECT_EQ(leaves(g), 1);
  // The design is read as a source and gets no output section of its own.
  EXPECT_EQ(findsubsection(design->rootsection, "GRAPHOUT"), nullptr);
}

}  // namespace
