// Overlay layers: GOLAYER, HIDELAYER, SHOWLAYER and their services.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/cmds/layerqueries.h"
#include "core/cmds/layers.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/selitems.h"
#include "core/ws/loglayers.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Six blanks are what run() gives back when a statement succeeds. A refusal gives six letters
// instead, such as UIDMIS.
constexpr const char* kOk = "      ";

// A header name is a ten-character field padded with blanks, so exactly ten characters are copied
// and the text is cut at the first blank: "U1        " gives "U1". With no blank in it, find()
// returns npos and all ten characters stay. A null node or header gives "", so a failed lookup
// shows up as a failed comparison and not as a crash.
std::string nameof(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return "";
  std::string n(node->header->name, 10);
  return n.substr(0, n.find(' '));
}

class OverlayLayers : public CmdTest {
 protected:
  // The code that findlayer writes is dropped here; a test sees just the node, or nullptr when
  // there is no such layer.
  zitemtree* layer(const char* path) {
    char code[6];
    return findlayer(&doc_, path, code);
  }
  std::string text(const char* var) {
    // One byte more than the size handed over, and zeroed, so the text is terminated even when it
    // fills all kVarTextSize characters.
    char buf[kVarTextSize + 1] = {};
    gettextvarbyname(&doc_, var, buf, kVarTextSize);
    return buf;
  }
  float real(const char* var) {
    // Starting at -1 keeps a lookup that writes nothing from passing for a count of 0 or 1.
    float v = -1;
    getrealvarbyname(&doc_, var, &v);
    return v;
  }
};

// Follows one overlay from creation to reuse. ZNOL counts the overlays, O1N$ holds the name of the
// first one, and the working environment ends up in section U1 inside it, where typed items then
// go.
TEST_F(OverlayLayers, NewNameMakesAnOverlayWhoseUserSectionTakesTypedItems) {
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  zitemtree* o1 = layer(":O1");
  ASSERT_NE(o1, nullptr);
  EXPECT_EQ(text("O1N$"), "NOTES");
  EXPECT_EQ(real("ZNOL"), 1.0f);
  EXPECT_EQ(nameof(view_.workenv.node), "U1");
  EXPECT_EQ(view_.workenv.node->firstnum, 15000);
  EXPECT_EQ(view_.workenv.node->header->parentnode, o1);
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  // Item numbers are kept in hundredths, so the first line typed into the section is item 100.
  EXPECT_NE(item(100, view_.workenv.node), nullptr);
  // Back at the main section, the same name finds the same overlay.
  resetdocworksection(&doc_, &view_);
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  EXPECT_EQ(real("ZNOL"), 1.0f);
  // The line took 100, so the next free number is 200. That shows the section was entered again
  // and not made anew.
  EXPECT_EQ(view_.curitem, 200);
  // A second overlay of the same name: the later one is taken.
  ASSERT_EQ(run("GOLAYER 'OTHER'"), kOk);
  // Renaming through the variable is what makes the duplicate, since GOLAYER 'NOTES' would have
  // gone to the overlay that already has that name.
  settextvarbyname(&doc_, "O2N$", "NOTES");
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  EXPECT_EQ(view_.workenv.node->header->parentnode, layer(":O2"));
  // 100 means an empty section: O2 has had nothing drawn in it, while O1 would give 200.
  EXPECT_EQ(view_.curitem, 100);
}

TEST_F(OverlayLayers, FullUserSectionIsFollowedByTheNextOne) {
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  // The section numbered 20000 inside U1 is what makes U1 count as full. The next GOLAYER then
  // goes on to U2, whose number is one step of 100 higher: 15000 + 100 = 15100.
  addlayersection(view_.workenv.node, "X", 20000, 0);
  resetdocworksection(&doc_, &view_);
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  EXPECT_EQ(nameof(view_.workenv.node), "U2");
  EXPECT_EQ(view_.workenv.node->firstnum, 15100);
}

// Each refusal must come before anything is made: ZNOL is still 0 after a missing name and after a
// name of 256 characters.
TEST_F(OverlayLayers, RefusalsLeaveNoOverlay) {
  EXPECT_EQ(run("GOLAYER"), "UIDMIS");
  EXPECT_EQ(run("GOLAYER '" + std::string(256, 'A') + "'"), "UITBUF");
  EXPECT_EQ(real("ZNOL"), 0.0f);
  // Setting the count by hand stands for a hundred existing overlays. One more would be O101,
  // which must not appear.
  setrealvarbyname(&doc_, "ZNOL", 100.0f);
  EXPECT_EQ(run("GOLAYER 'ONEMORE'"), "UIDVAL");
  EXPECT_EQ(layer(":O101"), nullptr);
}

TEST_F(OverlayLayers, EmptyFreesTheLayerItems) {
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  resetdocworksection(&doc_, &view_);
  // With 0, 0 the call neither makes nor empties a layer, it just reports its state: holding
  // items, empty, or not found. The test uses it as a probe before and after EMPTY.
  EXPECT_EQ(findorcreatelayer(&doc_, "NOTES", 0, 0), kLayerHolds);
  ASSERT_EQ(run("GOLAYER 'NOTES' EMPTY"), kOk);
  EXPECT_EQ(findorcreatelayer(&doc_, "NOTES", 0, 0), kLayerDone);
  EXPECT_EQ(findorcreatelayer(&doc_, "NOSUCH", 0, 0), kLayerNotFound);
}

// A design's overlay is locked by its overlay number: GOLAYER never empties
// it.
TEST_F(OverlayLayers, ALockedDesignOverlayIsNotEmptied) {
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  resetdocworksection(&doc_, &view_);
  // In a design the lock index is the overlay number itself, so index 1 locks :O1.
  doc_.overlaylocks[1] = 1;
  EXPECT_EQ(run("GOLAYER 'NOTES' EMPTY"), "LALOCK");
  // The lock is reported ahead of the contents: the layer still holds its line, yet the answer is
  // kLayerLocked. The lock has to be lifted before the probe can tell whether the items survived.
  EXPECT_EQ(findorcreatelayer(&doc_, "NOTES", 0, 0), kLayerLocked);
  doc_.overlaylocks[1] = 0;
  EXPECT_EQ(findorcreatelayer(&doc_, "NOTES", 0, 0), kLayerHolds) << "the lines stayed";
}

TEST_F(OverlayLayers, LayoutDieLayerAndLockedOverlays) {
  // Mode 3 makes the document a layout. It has to be set before the first GOLAYER, because both
  // the layer names (:L1O1 for :O1) and the variables (OLAY.SHT1.N for ZNOL) depend on it.
  doc_.docmode = 3;
  addlayersection(doc_.rootsection, "DIE", 200, 0);
  ASSERT_EQ(run("GOLAYER ':DIE'"), kOk);
  EXPECT_EQ(nameof(view_.workenv.node), "U1");
  zitemtree* geom = view_.workenv.node->header->parentnode;
  // On a fixed layer the user section sits one level deeper, as DIE, GEOM, U1, whereas an overlay
  // is the direct parent of its U1.
  EXPECT_EQ(nameof(geom), "GEOM");
  EXPECT_EQ(geom->header->parentnode, layer(":DIE"));
  EXPECT_EQ(run("GOLAYER ':STRIP'"), "UIDVAL");  // a fixed layer is never made
  ASSERT_EQ(run("GOLAYER 'TOOLS'"), kOk);
  EXPECT_NE(layer(":L1O1"), nullptr);
  EXPECT_EQ(text("OLAY.SHT1.O1.NAME$"), "TOOLS");
  EXPECT_EQ(real("OLAY.SHT1.N"), 1.0f);
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  // A layout's overlay n is locked at layer index n + 21; index 1 is the
  // sheet's.
  doc_.overlaylocks[1] = 1;
  // The overlay is number 1, so its own lock is at 1 + 21 = 22. A lock at index 1 leaves it open,
  // and the probe still sees its line.
  EXPECT_EQ(findorcreatelayer(&doc_, "TOOLS", 0, 0), kLayerHolds);
  doc_.overlaylocks[22] = 1;
  resetdocworksection(&doc_, &view_);
  EXPECT_EQ(run("GOLAYER 'TOOLS' EMPTY"), "LALOCK");
  EXPECT_EQ(findorcreatelayer(&doc_, "TOOLS", 0, 0), kLayerLocked);
  doc_.overlaylocks[22] = 0;
  doc_.overlaylocks[1] = 0;
  EXPECT_EQ(findorcreatelayer(&doc_, "TOOLS", 0, 0), kLayerHolds);  // not emptied
}

TEST_F(OverlayLayers, HideAndShowChangeTheClassAndKeepTheItems) {
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  // Both CUROL and curoneup name overlay 1 as the current one, so that hiding it can be seen to
  // reset the two of them to 0.
  setrealvarbyname(&doc_, "CUROL", 1.0f);
  doc_.curoneup = 1;
  zitemtree* o1 = layer(":O1");
  ASSERT_EQ(run("HIDELAYER ITEM 1"), kOk);
  // Class 99 is the hidden state. The items stay in the tree, which is why SHOWLAYER can bring
  // them back by changing the class alone.
  EXPECT_EQ(o1->header->classcode, 99);
  EXPECT_EQ(real("CUROL"), 0.0f);
  EXPECT_EQ(doc_.curoneup, 0);
  EXPECT_FALSE(treenodeempty(o1));
  ASSERT_EQ(run("SHOWLAYER ITEM 1"), kOk);
  // Without CLASS the layer comes back in class 1; with CLASS it takes the number given.
  EXPECT_EQ(o1->header->classcode, 1);
  ASSERT_EQ(run("SHOWLAYER ITEM 1 CLASS 5"), kOk);
  EXPECT_EQ(o1->header->classcode, 5);
  EXPECT_FALSE(treenodeempty(o1));
  EXPECT_EQ(run("SHOWLAYER CLASS 5"), "UIDMIS");
  EXPECT_EQ(run("HIDELAYER"), "UIDMIS");
  EXPECT_NE(run("HIDELAYER ITEM 7"), kOk);
}

TEST(LayerNames, FixedLayersAndLayerNumbers) {
  struct Case {
    const char* path;
    int index;
  };
  // The index is found from the first part of the path, so ":DIE:GEOM" gives the same 0 as ":DIE".
  // The leading colon and the upper case are both required, and anything else gives -1.
  for (const Case c : {Case{":DIE", 0}, Case{":DIE:GEOM", 0}, Case{":MSTRIP", 2}, Case{":COUNTER", 19},
                       Case{"DIE", -1}, Case{":NOTES", -1}, Case{":die", -1}})
    EXPECT_EQ(mfglayerindex(c.path), c.index) << c.path;
  struct Num {
    const char* name;
    bool ok;
    int number;
  };
  // Names come as blank-padded fields of ten characters, with or without a leading colon. S is
  // layer 0, also when a further part follows as in ":S:U", but "SX" is no layer name. On failure
  // the number is left unchecked.
  for (const Num c : {Num{"O12       ", true, 12}, Num{":O3       ", true, 3}, Num{"S         ", true, 0},
                      Num{":S:U      ", true, 0}, Num{"SX        ", false, 0}, Num{"DIE       ", false, 0}}) {
    int n = -1;
    EXPECT_EQ(layernumfromname(c.name, &n), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(n, c.number) << c.name;
    }
  }
}

// Walks through the three answers: 0 for a missing or empty layer, 2 when it holds just other
// things, and 1 when a colour is found, with its four parts written to c, m, y and k.
TEST_F(OverlayLayers, StockColourOfALayer) {
  int c = -1, m = -1, y = -1, k = -1;
  EXPECT_EQ(icheckstockcolor_impl(&doc_, &view_, 1, &c, &m, &y, &k), 0);  // no such layer
  ASSERT_EQ(run("GOLAYER 'PRINT'"), kOk);
  EXPECT_EQ(icheckstockcolor_impl(&doc_, &view_, 1, &c, &m, &y, &k), 0);  // empty
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  EXPECT_EQ(icheckstockcolor_impl(&doc_, &view_, 1, &c, &m, &y, &k), 2);  // other things only
  // Three more lines bring the path back to 0,0 and close the square, which gives DESCOLOR an
  // outline to work on.
  ASSERT_EQ(run("TO 10,10"), kOk);
  ASSERT_EQ(run("TO 0,10"), kOk);
  ASSERT_EQ(run("TO 0,0"), kOk);
  ASSERT_EQ(run("DESCOLOR CMYK 10 20 30 40 ITEMREF (:O1,50)"), kOk);
  EXPECT_EQ(icheckstockcolor_impl(&doc_, &view_, 1, &c, &m, &y, &k), 1);
  EXPECT_EQ(c, 10);
  EXPECT_EQ(m, 20);
  EXPECT_EQ(y, 30);
  EXPECT_EQ(k, 40);
}

TEST_F(OverlayLayers, SelectionOfOneGroup) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  ASSERT_EQ(run("TO 10,10"), kOk);
  ASSERT_EQ(run("GROUP 1..2 ITEMREF (50) CLASS 900"), kOk);
  ASSERT_EQ(run("FROM 20,0 TO 30,0"), kOk);
  // ITEMREF (50) puts the group at 50 * 100 = 5000, and the line drawn after it takes the next
  // step, 5100.
  ASSERT_NE(node(5000), nullptr);
  ASSERT_NE(item(5100), nullptr);
  struct Case {
    int from, to;
    bool group;
  };
  // True is expected just for the range holding the group and nothing else; adding the line at
  // 5100, or taking that line alone, gives false.
  for (const Case c : {Case{5000, 5000, true}, Case{5000, 5100, false}, Case{5100, 5100, false}}) {
    zselection sel{};
    sel.refs = makeselitemrefrange(&view_.workenv, c.from, c.to);
    EXPECT_EQ(icheckselgroup_impl(&doc_, &view_, &sel), c.group) << c.from << ".." << c.to;
    // The list made for each case belongs to the test and has to be freed before the next pass.
    idelselitemlst_impl(&sel.refs);
  }
}

TEST_F(OverlayLayers, ReferencesLocatedNextInTheLayerAndGroupsEntered) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  ASSERT_EQ(run("TO 10,10"), kOk);
  ASSERT_EQ(run("GROUP 1..2 ITEMREF (50) CLASS 900"), kOk);
  char path[kRefTextSize];
  getenvironpath(&view_.workenv, path, sizeof path);
  zenviron env{};
  zitem* found = ilocateitemref_impl(&doc_, &view_, ("(" + std::string(path) + ",50)").c_str(), &env);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->type, ITEM_SECTION);
  // The located item is handed over to the caller, who has to delete it.
  ideleteitem_impl(&found);
  // An unknown section is an ordinary "not found": nullptr comes back and no message is left
  // behind.
  EXPECT_EQ(ilocateitemref_impl(&doc_, &view_, "(NOWHERE,1)", &env), nullptr);
  EXPECT_TRUE(msgok());

  zselection sel{};
  // The range starts at 100, but items 1 and 2 have moved into the group, so the group at 5000 is
  // the one item selected and extlist1 gets a single entry.
  sel.refs = makeselitemrefrange(&view_.workenv, 100, 5000);
  EXPECT_EQ(ifinishungroup_impl(&doc_, &view_, &sel), 1);
  idelselitemlst_impl(&sel.refs);
  ASSERT_NE(view_.extlist1, nullptr);
  EXPECT_EQ(view_.extlist1->number, 5000);
  ASSERT_NE(view_.extlist1->item, nullptr);
  EXPECT_EQ(view_.extlist1->item->type, ITEM_SECTION);
  EXPECT_EQ(view_.extlist1->envnode, view_.workenv.node);
  EXPECT_EQ(view_.extlist1->next, nullptr);

  // Outside the overlays the main layer ":S" is asked, which this design
  // does not have.
  char main[kRefTextSize] = "x";
  EXPECT_EQ(igetnextincitemref_impl(&doc_, &view_, node(5000), main), 0);
  EXPECT_STREQ(main, "");
  EXPECT_TRUE(msgok());
  ASSERT_EQ(run("GOLAYER 'NOTES'"), kOk);
  ASSERT_EQ(run("FROM 0,0 TO 5,5"), kOk);
  zitemtree* overlay = layer(":O1");
  ASSERT_NE(overlay, nullptr);
  char next[kRefTextSize] = {};
  igetnextincitemref_impl(&doc_, &view_, overlay->left != nullptr ? overlay->left : overlay, next);
  // rfind with position 0 tests for a prefix: the reference has to begin with the overlay's path,
  // whatever item number follows.
  EXPECT_EQ(std::string(next).rfind("(:O1", 0), 0u) << next;
}

TEST_F(OverlayLayers, ReferenceTextsWrittenAndFoundWithinTheirLimits) {
  char out[600];
  struct Case {
    int number;
    const char* text;
  };
  // Numbers are written as hundredths without trailing zeros: 150 gives 1.5, 101 gives 1.01 and
  // 10000 gives 100.
  for (const Case c : {Case{150, "(:A,1.5)"}, Case{101, "(:A,1.01)"}, Case{10000, "(:A,100)"}}) {
    formatitemref(":A", 2, c.number, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
  const std::string longpath(300, 'P');
  formatitemref(longpath.c_str(), 300, 100, out, sizeof out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITLNG");
  // A message stays in gwork until it is cleared, and would otherwise upset the msgok() check
  // further down.
  clearmsg();
  // "(:A,1)" needs six characters and a terminator, seven bytes in all. With five the result is
  // empty, not a shortened reference that might name another item.
  formatitemref(":A", 2, 100, out, 5);  // does not fit
  EXPECT_STREQ(out, "");
  clearmsg();

  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  ASSERT_EQ(run("TO 10,10"), kOk);
  ASSERT_EQ(run("GROUP 1..2 ITEMREF (50)"), kOk);
  ASSERT_EQ(run("FROM 0,0 TO 5,0"), kOk);
  EXPECT_EQ(finditemrefnode(&doc_, "(,51)"), node(5100));
  zitemtree* group = node(5000);
  ASSERT_NE(group, nullptr);
  std::string name = nameof(group);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(finditemrefnode(&doc_, ("(" + name + ",1)").c_str()), node(100, group));  // upper-cased
  EXPECT_EQ(toplayernode(node(100, group)), group);
  EXPECT_EQ(finditemrefnode(&doc_, "(NOWHERE,1)"), nullptr);
  EXPECT_TRUE(msgok());
  // Unlike an unknown name, a path or a number too long to be held is reported as UITLNG, besides
  // returning nullptr.
  EXPECT_EQ(finditemrefnode(&doc_, ("(" + longpath + ",1)").c_str()), nullptr);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITLNG");
  clearmsg();
  EXPECT_EQ(finditemrefnode(&doc_, ("(" + name + "," + std::string(60, '1') + ")").c_str()), nullptr);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITLNG");
  clearmsg();
}

TEST(LayerNames, LayerNumberOfAReference) {
  struct Case {
    const char* ref;
    int layer;
  };
  // The colon before the name is optional and S counts as 0. A name that is no such layer, a
  // reference without its comma and closing bracket, and an empty text all give -1.
  for (const Case c : {Case{"(:O12,1)", 12}, Case{"(O3,2.5)", 3}, Case{"(:S,1)", 0}, Case{"(:S:U,1)", 0},
                       Case{"(DIE,1)", -1}, Case{"(:O12", -1}, Case{"", -1}})
    EXPECT_EQ(igetireflayernum_impl(c.ref), c.layer) << c.ref;
}

}  // namespace
