// Picks near a point and questions about what a selection holds, as the
// front end's selection tools ask them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/itemrefs.h"
#include "core/model/selectionlists.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "iface/geometry.h"
#include "iface/itemmakers.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "core/model/plothints.h"
#include "tests/core/model/designfixture.h"

namespace {

// Checks the selection tools' queries on small designs with known coordinates: picks near a point,
// windows, extents, the kinds a selection holds, highlights, and layer state that is saved and
// read back. The base design has two level lines, 150 at y 0 and 200 at y 5, and tests add what
// else they need. Selections name items by environment and number, and a query looks them up in
// the design when it is asked. Some queries leave no current document behind, so tests end by
// making the fixture's document and view current again where later code may rely on them.
class IfaceSelectionQueries : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    addline(doc.rootsection, 150, 0, 0, 10, 0);
    addline(doc.rootsection, 200, 0, 5, 10, 5);
  }
  // Every item of the root section.
  zselection all() {
    // The reference is a number range, not a list of found items, so an item added later with a
    // number from 1 to 30000 belongs to it too. The caller frees refs.
    zselection s{1, makeselitemrefrange(&view.workenv, 1, 30000)};
    return s;
  }
};

TEST_F(IfaceSelectionQueries, SelectionTypeOfEmptyLinesAndArcs) {
  // Both start at 7, a value neither answer takes here, so an output left unwritten would show.
  int arc = 7, plain = 7;
  zselection none{1, nullptr};
  iselectiontype(&none, &arc, &plain);
  EXPECT_EQ(arc, 0);
  EXPECT_EQ(plain, 1);

  zselection s = all();
  iselectiontype(&s, &arc, &plain);
  EXPECT_EQ(arc, 0);
  EXPECT_EQ(plain, 1);
  const zcoord_tag centre{20, 20};
  zlineitem* circle = newcircle(&centre, 4, 1);
  circle->itemnum = 300;
  additemnode(&doc, circle, doc.rootsection, nullptr);
  // The selection is asked again without being rebuilt: its range 1..30000 now covers the circle's
  // number 300, so arc turns to 1.
  iselectiontype(&s, &arc, &plain);
  EXPECT_EQ(arc, 1);
  EXPECT_EQ(plain, 1);
  idelselitemlst_impl(&s.refs);
}

TEST_F(IfaceSelectionQueries, WindowSelectionTakesItemsWhollyInside) {
  zselection picked{1, nullptr};
  // Round the line at y 0 only; the line at y 5 crosses no corner.
  EXPECT_EQ(iselwindinit(&doc, &view, -1, -1, 11, 1, &picked), 1);
  ASSERT_NE(picked.refs, nullptr);
  EXPECT_EQ(picked.refs->next, nullptr);
  idelselitemlst_impl(&picked.refs);
  // A window that only crosses the lines takes nothing.
  EXPECT_EQ(iselwindinit(&doc, &view, 2, -1, 4, 6, &picked), 0);
  EXPECT_EQ(picked.refs, nullptr);
  // With no selection to fill the answer is 0, and the message code stays six blanks, so no error
  // was raised.
  EXPECT_EQ(iselwindinit(&doc, &view, 0, 0, 1, 1, nullptr), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "      ");
}

TEST_F(IfaceSelectionQueries, NearestLineAndPointNearSelection) {
  setdefaultdocview(nullptr, nullptr);
  char text[kRefBufferSize];
  // The point is 0.1 from the line at y 0, within the tolerance of 0.5. The reference writes item
  // 150 as 1.50, the number divided by 100, behind a section part that is empty for the root.
  EXPECT_TRUE(ilinenearcoord(&doc, &view, zcoord_tag{3, 0.1f}, 0.5f, text));
  EXPECT_STREQ(text, "(,1.50)");
  // At y 2.5 both lines are 2.5 away, so nothing is found and the reference left by the call above
  // is emptied.
  EXPECT_FALSE(ilinenearcoord(&doc, &view, zcoord_tag{3, 2.5f}, 0.5f, text));
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(msgok());

  // Without entries nothing is looked at: the context stays as it was.
  setcurdoc(&doc);
  // A known document and view are set first, so that a call which reset them would be noticed.
  setcurview(&view);
  EXPECT_FALSE(iptnearselection(&doc, &view, nullptr, zcoord_tag{3, 0}, 1.0f));
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_EQ(getcurview(), &view);

  zselitemref* second = makeselitemref(&view.workenv, 200);
  EXPECT_TRUE(iptnearselection(&doc, &view, second, zcoord_tag{3, 4.9f}, 0.5f));
  EXPECT_FALSE(iptnearselection(&doc, &view, second, zcoord_tag{3, 0.1f}, 0.5f)) << "item 150 is not listed";
  idelselitemlst_impl(&second);

  // The prompt's pick of an old point: the nearest line within the aperture.
  const float near[2] = {3, 0.1f};
  igetoldpickuppoint(&doc, &view, nullptr, 1, 0, 0, near, text);
  EXPECT_STRNE(text, "");
  EXPECT_NE(std::strstr(text, "1.5"), nullptr) << text;
  // 2.5 from either line and beyond the aperture, which did take the point 0.1 away; the earlier
  // reference must not remain in text.
  const float far[2] = {3, 2.5f};
  igetoldpickuppoint(&doc, &view, nullptr, 1, 0, 0, far, text);
  EXPECT_STREQ(text, "");

  zpickresult pick;
  // The call returns the record it was given. A tolerance of 0 does not ask for an exact hit: the
  // line at y 5 is 0.2 away and is still picked.
  ASSERT_EQ(iprompt_select(&pick, &doc, &view, nullptr, zcoord_tag{3, 4.8f}, 0.0f, 0, 0, 1, 0), &pick);
  ASSERT_NE(pick.item, nullptr);
  EXPECT_EQ(static_cast<const zitemhdr*>(pick.item)->itemnum, 200);
  clearpickresult(&pick);
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, PromptPickTakesTheCallersToleranceAndSnapWord) {
  setdefaultdocview(nullptr, nullptr);
  // 2 below the line at y 5 and 2 above the one at y 0: only an aperture
  // wider than 2 reaches one of them.
  const zcoord_tag between{3, 2.0f};
  zpickresult pick{};
  iprompt_select(&pick, &doc, &view, nullptr, between, 0.5f, 0x2CFFE, 0, 0, 0);
  EXPECT_EQ(pick.item, nullptr);
  clearpickresult(&pick);
  iprompt_select(&pick, &doc, &view, nullptr, between, 2.5f, 0x2CFFE, 0, 0, 0);
  ASSERT_NE(pick.item, nullptr);
  EXPECT_EQ(static_cast<const zitemhdr*>(pick.item)->itemnum, 150);
  clearpickresult(&pick);

  // Where a line crosses the one at y 0: the move's word (0x700), the idle
  // one and the hover's marking bits take the crossing; a word of neither
  // 0x100 nor 0x800 does not.
  addline(doc.rootsection, 300, 3, -5, 3, 4);
  // 0.1 from each of the two lines that cross at (3, 0), so the crossing lies well within the
  // tolerance of 1.0.
  const zcoord_tag nearcrossing{3.1f, 0.1f};
  // By bits: 0x700 contains 0x100; 0x2CFFE contains both 0x100 and 0x800; 0x600 | 0xC800 is 0xCE00
  // and contains 0x800 only; 0x600 contains neither and still picks an item, but not the crossing.
  for (const int word : {0x700, 0x2CFFE, 0x600 | 0xC800, 0x600}) {
    iprompt_select(&pick, &doc, &view, nullptr, nearcrossing, 1.0f, word, 0, 0, 0);
    ASSERT_NE(pick.item, nullptr) << std::hex << word;
    // Both coordinates have to be compared: the nearest point on the upright line is (3, 0.1) and
    // on the level one (3.1, 0), and each agrees with the crossing in one coordinate.
    const bool crossing = pick.snapped != 0 && std::fabs(pick.point.x - 3.0f) < 1e-4f &&
                          std::fabs(pick.point.y) < 1e-4f;
    EXPECT_EQ(crossing, word != 0x600) << std::hex << word << " " << pick.point.x << "," << pick.point.y;
    clearpickresult(&pick);
  }
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, NearestItemGivesItsReferenceAndLeavesTheFilterAsItWas) {
  // Set to 1 so that the check after the picks can tell whether ifinditem left the view's mode as
  // it found it.
  view.viewfilter.graphicsmode = 1;
  zpickresult found{};
  const char* ref = ifinditem(&doc, &view, 3, 4.9f, 0.5f, 6, 1, 0, &found);
  ASSERT_NE(ref, nullptr);
  EXPECT_NE(std::strstr(ref, "2"), nullptr) << ref;
  ASSERT_NE(found.item, nullptr);
  EXPECT_EQ(static_cast<const zitemhdr*>(found.item)->itemnum, 200);
  clearpickresult(&found);
  // Nothing within 0.5 gives a null reference and no message; a null result record is accepted.
  EXPECT_EQ(ifinditem(&doc, &view, 3, 2.5f, 0.5f, 6, 1, 0, nullptr), nullptr);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(view.viewfilter.graphicsmode, 1);
  view.viewfilter.graphicsmode = 0;
  zcoord_tag point{3, 0.2f};
  char text[kRefBufferSize] = "";
  EXPECT_TRUE(ipointnearcoord(&doc, &view, &point, 0.5f, text));
  EXPECT_NE(std::strstr(text, "1.5"), nullptr) << text;
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, NearestTwoItemsAnswerOnlyWhenTheFlagsAreMet) {
  // Lines 150 at y 0 and 200 at y 5.
  struct Case {
    float y, tolerance;
    int requiretwo, rejectambiguous;
    int nearest, second;  // 0: no answer / no second item
  };
  // From y 1 the lines are 1 and 4 away, so a tolerance of 3 reaches 150 only and 5 reaches both.
  // From y 2.5 both are 2.5 away: without rejectambiguous the tie goes to 150 with 200 second,
  // with it there is no answer.
  const Case cases[] = {
      {1, 3, 0, 0, 150, 0},    // the other line lies beyond the tolerance
      {1, 3, 1, 0, 0, 0},      // ... so two are not found
      {1, 5, 1, 1, 150, 200},  // both found, clearly apart
      {2.5f, 3, 0, 0, 150, 200},
      {2.5f, 3, 0, 1, 0, 0},   // equally near: ambiguous
  };
  for (const Case& c : cases) {
    zpickresult found{};
    const char* ref = ifinditem2(&doc, &view, 3, c.y, c.tolerance, c.requiretwo, c.rejectambiguous, &found);
    SCOPED_TRACE(testing::Message() << c.y << " " << c.tolerance << " " << c.requiretwo << c.rejectambiguous);
    if (c.nearest == 0) {
      EXPECT_EQ(ref, nullptr);
      EXPECT_EQ(found.item, nullptr);
    } else {
      ASSERT_NE(ref, nullptr);
      ASSERT_NE(found.item, nullptr);
      EXPECT_EQ(static_cast<const zitemhdr*>(found.item)->itemnum, c.nearest);
      if (c.second == 0) {
        EXPECT_EQ(found.item2, nullptr);
      } else {
        ASSERT_NE(found.item2, nullptr);
        EXPECT_EQ(static_cast<const zitemhdr*>(found.item2)->itemnum, c.second);
      }
    }
    clearpickresult(&found);
  }
  EXPECT_TRUE(msgok());
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, HighlightedExtentsOfSelectedItemsGo) {
  // Highlighted extents of items 150 and 200; the selection holds 150 only.
  for (int number : {150, 200}) {
    zextendrec* rec = nullptr;
    // The test never links the record itself, yet finds it in view.extlist1 below, so this call
    // also enters it there.
    newextendrec(&rec);
    rec->number = static_cast<int16_t>(number);
    // The highlight carries a line of its own, not the design's item: at y 1.5 for 150 and at y 2
    // for 200. The redraw area checked below has to reach down to that 1.5.
    rec->item = line(number, 0, number / 100.0f, 4, number / 100.0f);
  }
  zselection s{1, makeselitemrefrange(&view.workenv, 150, 150)};
  zplothints hints{};
  iinitplothints_impl(&hints);
  ideleteSelectedExtends(&doc, &view, &s, &hints);
  ASSERT_NE(view.extlist1, nullptr);
  EXPECT_EQ(view.extlist1->number, 200);
  EXPECT_EQ(view.extlist1->next, nullptr);
  ASSERT_NE(hints.extents, nullptr);  // one area: the dropped highlight's
  EXPECT_EQ(hints.extents->next, nullptr);
  EXPECT_LE(hints.extents->box.ymin, 1.5f);
  EXPECT_EQ(getcurdoc(), nullptr);
  // Nothing selected: nothing goes.
  zselection none{1, nullptr};
  // An empty selection leaves the remaining highlight of 200 in place, and no plot hints are
  // needed for it.
  ideleteSelectedExtends(&doc, &view, &none, nullptr);
  EXPECT_NE(view.extlist1, nullptr);
  iclearplothints_impl(&hints);
  idelselitemlst_impl(&s.refs);
  // ideleteSelectedExtends leaves no current document, as checked above, so the fixture's pair is
  // made current again.
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, ImagesFoundAmongTheEntries) {
  zitem* picture = nullptr;
  char text[kRefBufferSize] = "x";
  zselection s = all();
  // No images exist yet: the count is 0 and the "x" in text is replaced by an empty reference.
  EXPECT_EQ(ifindimageinselection(&doc, &view, s.refs, "", &picture, text), 0);
  EXPECT_EQ(picture, nullptr);
  EXPECT_STREQ(text, "");
  for (int number : {250, 300}) {
    zitem* im = nullptr;
    allocitem(&im, ITEM_IMAGE);
    static_cast<zitemhdr*>(im)->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc, im, doc.rootsection, nullptr);
  }
  // s was built before the images, but its range covers their numbers. The result counts both,
  // while picture and text give only the first, number 250.
  EXPECT_EQ(ifindimageinselection(&doc, &view, s.refs, "", &picture, text), 2);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->type, ITEM_IMAGE);
  EXPECT_EQ(getitemnumber(picture), 250);
  EXPECT_STREQ(text, "(,2.50)");
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(ifindimageinselection(nullptr, &view, s.refs, "", &picture, text), 0);
  idelselitemlst_impl(&s.refs);
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, KindsHeldBySelections) {
  zselection s = all();
  int count = 0;
  // The count is written with either answer: 2 for kind 1, then back to 0 for kind 3, which the
  // selection lacks.
  EXPECT_TRUE(icheckitemtypeinselection(&doc, &view, s.refs, 1, &count));
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(icheckitemtypeinselection(&doc, &view, s.refs, 3, &count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(ihaslinesinselection(&doc, &view, s.refs));
  EXPECT_TRUE(islinetypeexistsinsel(&doc, &s, 1));
  EXPECT_FALSE(islinetypeexistsinsel(&doc, &s, 2));
  EXPECT_TRUE(iscutsonlysel(&doc, &s));
  EXPECT_TRUE(iselhasonlygeom(&doc, &view, &s));
  EXPECT_FALSE(iselhasonlyanno(&doc, &view, &s));
  const int types[] = {3, 1};
  // The answer is graded: 1 where the list names a kind the selection lacks (3) beside one it
  // holds (1), and 2 where the only kind listed is held.
  EXPECT_EQ(idoesselectioncontaintype(&doc, &view, &s, types, 2), 1);
  EXPECT_EQ(idoesselectioncontaintype(&doc, &view, &s, types + 1, 1), 2);
  EXPECT_TRUE(iiteminselection(&view.workenv, 150, s.refs));
  // 30001 lies just past the upper end of the range 1..30000.
  EXPECT_FALSE(iiteminselection(&view.workenv, 30001, s.refs));
  zitem* lines = nullptr;
  // The items come back as a list that the caller frees; where none are found the count is 0 and
  // the pointer null.
  EXPECT_EQ(igetitemsfromselection(&doc, &view, s.refs, 1, &lines), 2);
  idelitemlist_impl(&lines);
  EXPECT_EQ(igetitemsfromselection(&doc, &view, s.refs, 3, &lines), 0);
  EXPECT_EQ(lines, nullptr);
  // The one range entry is split into an entry for each item found, 150 and 200. The result is a
  // separate list, freed apart from s.refs.
  zselitemref* singles = igetsingleselitems(&doc, 0, s.refs);
  int entries = 0;
  for (const zselitemref* e = singles; e != nullptr; e = e->next) ++entries;
  EXPECT_EQ(entries, 2) << "one entry per selected item";
  idelselitemlst_impl(&singles);
  zselection none{1, nullptr};
  // An empty selection answers no to both "only" questions, so false from one of them does not
  // imply that the other holds.
  EXPECT_FALSE(iselhasonlyanno(&doc, &view, &none));
  EXPECT_FALSE(iselhasonlygeom(&doc, &view, &none));
  idelselitemlst_impl(&s.refs);
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, GroupsThatActAsUnitsAreNotOpened) {
  // A plain group of lines is looked into; tooling (906, 907) and unit
  // groups (991, 1001..1999) are not, so their lines are no design lines.
  struct {
    int16_t code;
    bool onlygeom, onlyanno;
  } cases[] = {{0, true, false}, {700, true, false}, {906, false, true},
               {907, false, true}, {991, false, true}, {1500, false, true}};
  int number = 300;
  for (const auto& c : cases) {
    // Each group takes the next number from 300 up, so the selection below holds just the newest
    // one although the earlier groups stay in the design.
    zitemtree* group = addsection(doc.rootsection, "G", number, c.code);
    addline(group, 1, 0, 0, 1, 1);
    zselection s{1, makeselitemrefrange(&view.workenv, number, number)};
    // For codes 906, 907, 991 and 1500 the line inside is not seen and the group itself counts as
    // annotation, so the two answers swap.
    EXPECT_EQ(iselhasonlygeom(&doc, &view, &s), c.onlygeom) << c.code;
    EXPECT_EQ(iselhasonlyanno(&doc, &view, &s), c.onlyanno) << c.code;
    idelselitemlst_impl(&s.refs);
    ++number;
  }
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceSelectionQueries, ExtentThreeDFilterAndSavedState) {
  zselection s = all();
  zsize_tag texts{};
  // The two lines join to a box of x 0..10 and y 0..5. Texts are measured into a box of their own,
  // which the caller passes in.
  const zsize_tag e = igetselitemsize(&doc, &view, &s, &texts, nullptr);
  EXPECT_FLOAT_EQ(e.xmax, 10.0f);
  EXPECT_FLOAT_EQ(e.ymax, 5.0f);
  EXPECT_GT(texts.xmin, texts.xmax) << "no texts: the text box stays empty";
  idelselitemlst_impl(&s.refs);

  // A placed design is measured by its placement.
  {
    zitemtree* n = newnamedtreenode("N1");
    n->kind = TREE_INCLUDE;
    // The node covers the single number 900, by which the selection below reaches the placed
    // design.
    n->firstnum = n->lastnum = 900;
    // A shift by (30, 40) with no turn or scaling: the inner line from (0, 0) to (5, 5) comes to
    // lie at x 30..35 and y 40..45.
    const ztransform_tag t{30, 40, 1, 0, 0, 1};
    zplacement* p = makeincludeplacement(n, "SQUARE.QRD", &t, &doc);
    zdoc_tag* placed = p->document;
    // The inner design gets a root section and a line only if the placement did not bring a root
    // of its own.
    if (placed->rootsection == nullptr) {
      placed->rootsection = newnamedtreenode("");
      addline(placed->rootsection, 100, 0, 0, 5, 5);
    }
    zitem* label = imakedeftextitem({1, 1}, 1, 0, 0, "A");
    ASSERT_NE(label, nullptr);
    static_cast<zitemhdr*>(label)->itemnum = 200;
    additemnode(placed, label, placed->rootsection, nullptr);
    includeextent(placed, n, p);
    ijointree_impl(n, doc.rootsection);
    clearmsg();
    zselection one{1, makeselitemrefrange(&view.workenv, 900, 900)};
    zsize_tag labelbox{};
    const zsize_tag box = igetselitemsize(&doc, &view, &one, &labelbox, nullptr);
    EXPECT_FLOAT_EQ(box.xmin, 30.0f);
    EXPECT_FLOAT_EQ(box.ymax, 45.0f);
    // The design's own text reaches the text box, placed.
    ASSERT_LE(labelbox.xmin, labelbox.xmax);
    EXPECT_GT(labelbox.xmin, 30.0f);
    EXPECT_LT(labelbox.xmax, 35.0f);
    idelselitemlst_impl(&one.refs);
  }

  // The call rewrites the view's own filter, so the result is read from view.viewfilter and stays
  // in force for later queries on this view.
  EXPECT_TRUE(iset3dsel(&doc, &view));
  EXPECT_EQ(view.viewfilter.kindflags[0], 1);
  EXPECT_EQ(view.viewfilter.kindflags[4], 0) << "texts are no 3D geometry";

  view.lastpoint = zcoord_tag{4, 2};
  std::strcpy(view.stylename, "Pens");
  EXPECT_EQ(isavecurrstate_impl(&doc, &view), 1);
  EXPECT_FLOAT_EQ(getlengthvarbyname(&doc, "STATE.CURX"), 4.0f);
  char text[32];
  // The limit of 31 leaves the last byte of text[32] for the terminator.
  gettextvarbyname(&doc, "STATE.PSTYL$", text, 31);
  EXPECT_STREQ(text, "Pens");
  // Without a view there is no state to save, and the answer is 0 instead of 1.
  EXPECT_EQ(isavecurrstate_impl(&doc, nullptr), 0);
  clearmsg();
  setcurdoc(&doc);
  setcurview(&view);
}

// The layers a view shows go into the design with its state and come back
// in a new view of it, as a design saved and opened again shows them: a new
// dimension layer does not hide the lines drawn before it, whether they lie
// in the base section or straight in the top section; a layer hidden stays
// hidden, a locked one locked.
TEST_F(IfaceSelectionQueries, ShownAndLockedLayersComeBackInANewView) {
  for (bool base : {false, true}) {
    SCOPED_TRACE(base ? "base section" : "top section");
    // Each pass starts from an empty document and a new view, the view being freed before the
    // document its environment refers to.
    freeview(&view);
    freedoc(&doc);
    initdoc(&doc);
    doc.loaded = 1;
    doc.docmode = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    // Number 100 names section S in one arrangement and the line itself in the other, so the later
    // question about 100 fits both.
    if (base) addline(addsection(doc.rootsection, "S", 100), 100, 0, 0, 10, 0);
    else addline(doc.rootsection, 100, 0, 0, 10, 0);
    addline(doc.rootsection, 300, 0, 5, 10, 5);
    // Read before the layers are made, while the design holds no saved state yet; this has to
    // succeed as well.
    ASSERT_TRUE(igetcurrstate_impl(&doc, &view, false));
    ASSERT_EQ(icreateoverlay_impl(&doc, &view, "DIMS", 3, 1), 1);
    ASSERT_EQ(icreateoverlay_impl(&doc, &view, "NOTES", 5, 1), 2);
    // A static keeps its contents from pass to pass, so it is cleared before each reading.
    static zoverlayuse table;
    table = zoverlayuse{};
    igetoverlaysused_impl(&doc, &view.viewfilter, &table);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(table.shown[0], 1) << "making a layer hides none";
    // Index 0 is the base, 1 is DIMS and 2 is NOTES. Only NOTES is hidden, and
    // isetoverlaysused_impl has to carry that into the view's filter before the state is saved.
    table.shown[2] = 0;
    isetoverlaysused_impl(&doc, &table, &view.viewfilter, 0);
    doc.overlaylocks[1] = 1;
    ASSERT_EQ(isavecurrstate_impl(&doc, &view), 1) << code();

    // The lock lives in the document and not in the view. It is cleared here so that the 1
    // expected below can come only from the saved state.
    doc.overlaylocks[1] = 0;
    zview_tag again{};
    iinitview_impl(&again);
    initenviron(&doc, doc.rootsection, &again.workenv);
    ASSERT_TRUE(igetcurrstate_impl(&doc, &again, false)) << code();
    table = zoverlayuse{};
    igetoverlaysused_impl(&doc, &again.viewfilter, &table);
    EXPECT_EQ(table.shown[0], 1);
    EXPECT_EQ(table.shown[1], 1);
    EXPECT_EQ(table.shown[2], 0);
    EXPECT_TRUE(selitemsallow(&again.viewfilter, 100));
    if (!base) {
      EXPECT_TRUE(selitemsallow(&again.viewfilter, 300)) << "a line straight in the top section";
    }
    // Each layer is tested by the first number of its section: DIMS passes the new view's filter,
    // NOTES does not.
    EXPECT_TRUE(selitemsallow(&again.viewfilter, findoverlaysec(&doc, 1)->firstnum));
    EXPECT_FALSE(selitemsallow(&again.viewfilter, findoverlaysec(&doc, 2)->firstnum));
    EXPECT_EQ(doc.overlaylocks[1], 1);
    EXPECT_EQ(doc.overlaylocks[2], 0);
    // This view is local to the pass and has to be freed here; the fixture's own view and document
    // are left for the next pass or the end of the test.
    freeview(&again);
  }
}

class IfaceDimensionSelections : public DesignTest {
 protected:
  // Adds a dimension between two points to the given section, or to the root without one. The
  // measured points a and b are repeated in g and h, and e2 is set to 2.5, the number the test
  // later finds in values[1].
  void adddim(int number, float x1, float y1, float x2, float y2, zitemtree* section = nullptr) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_DIM1);
    auto* d = static_cast<zdimitem*>(item);
    d->itemnum = static_cast<uint16_t>(number);
    d->typecode = 20;
    d->pts.kind = ITEM_DIM1;
    d->pts.a = {x1, y1};
    d->pts.b = {x2, y2};
    d->pts.g = d->pts.a;
    d->pts.h = d->pts.b;
    d->pts.e1 = 1.5f;
    d->pts.e2 = 2.5f;
    d->value = 10;
    d->cell = ztextcell{2.0f, 0.0f, 0.0f, x1, y1 + 1, 4.0f, 2.0f};
    additemnode(&doc, d, section != nullptr ? section : doc.rootsection, nullptr);
  }
  zselection range(int from, int to) { return zselection{1, makeselitemrefrange(&view.workenv, from, to)}; }
};

TEST_F(IfaceDimensionSelections, OneDimensionAndParallelDimensions) {
  adddim(100, 0, 0, 10, 0);
  adddim(200, 0, 5, 10, 5);
  adddim(300, 0, 0, 0, 10);
  addline(doc.rootsection, 400, 0, 0, 1, 1);

  // The ranges grow from the same start: 100 and 200 are level, 300 is upright, 400 is a line. For
  // parallel, 1 also covers a single dimension, 255 means dimensions in different directions, and
  // 0 means another kind is present.
  struct {
    int from, to;
    bool one;
    int parallel;
  } cases[] = {
      {100, 100, true, 1},   // one dimension
      {100, 200, false, 1},  // two, parallel
      {100, 300, false, 255},
      {100, 400, false, 0},  // a line among them
  };
  for (const auto& c : cases) {
    zselection s = range(c.from, c.to);
    float values[2] = {0, 0};
    // -1 is no possible count, so an output left unwritten would be noticed.
    int dims = -1, texts = -1, specials = -1, sections = -1;
    EXPECT_EQ(iisonedimselected(&doc, &view, &s, values, &dims, &texts, &specials, &sections), c.one) << c.to;
    EXPECT_EQ(iseldimparallel(&doc, &view, &s), c.parallel) << c.to;
    if (c.one) {
      EXPECT_EQ(dims, 1);
      EXPECT_EQ(values[1], 2.5f);
    }
    if (c.to == 400) {
      EXPECT_EQ(dims, 0) << "another kind resets the dimension count";
    }
    idelselitemlst_impl(&s.refs);
  }
  // A group holding one dimension is looked into; a tooling section is a
  // unit of its own, so beside it the dimension is not alone.
  struct {
    int16_t code;
    bool one;
    int sections;
  } groups[] = {{700, true, 0}, {906, false, 1}};
  // The loop leaves group 500 with code 700 and section 501 with code 906; the block after it
  // relies on 501.
  int number = 500;
  for (const auto& g : groups) {
    zitemtree* group = addsection(doc.rootsection, "G", number, g.code);
    // The dimension is number 1 inside its group, and the selection names only the group, so
    // finding it depends on the group being opened.
    adddim(1, 0, 0, 10, 0, group);
    zselection s = range(number, number);
    int dims = -1, sections = -1;
    EXPECT_EQ(iisonedimselected(&doc, &view, &s, nullptr, &dims, nullptr, nullptr, &sections), g.one) << g.code;
    EXPECT_EQ(sections, g.sections) << g.code;
    idelselitemlst_impl(&s.refs);
    ++number;
  }
  // A dimension beside a tooling section: each resets the other's count.
  {
    zselitemref* refs = nullptr;
    zselitemref* last = nullptr;
    // The inner call runs first and adds 100; its result is passed on to the outer call, which
    // adds 501 to the same list. The selection thus holds the dimension first and the tooling
    // section second.
    appendselrange(&view.workenv, 501, &refs, &last, appendselrange(&view.workenv, 100, &refs, &last, nullptr));
    zselection s{1, refs};
    int dims = -1, sections = -1;
    EXPECT_FALSE(iisonedimselected(&doc, &view, &s, nullptr, &dims, nullptr, nullptr, &sections));
    EXPECT_EQ(dims, 0);
    EXPECT_EQ(sections, 0);
    idelselitemlst_impl(&s.refs);
  }
  zselection none{1, nullptr};
  // Each output may be null, and an empty selection is not one dimension; the parallel test
  // answers 0 for it.
  EXPECT_FALSE(iisonedimselected(&doc, &view, &none, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(iseldimparallel(&doc, &view, &none), 0);
  setcurdoc(&doc);
  setcurview(&view);
}

class IfaceOneupSelections : public DesignTest {};

TEST_F(IfaceOneupSelections, EntriesInOneOneup) {
  addsection(doc.rootsection, "L1", 100);
  addsection(sec(":L1"), "N1", 100);
  addsection(sec(":L1"), "N2", 200);
  // G lies inside N1, so its environment is one level deeper but still belongs to the same one-up.
  // N2 stands beside N1 under L1.
  addsection(sec(":L1:N1"), "G", 300);
  addline(sec(":L1:N1"), 100, 0, 0, 1, 0);
  const zenviron n1 = env(":L1:N1");
  const zenviron g = env(":L1:N1:G");
  const zenviron n2 = env(":L1:N2");
  struct {
    const char* what;
    std::vector<zenviron> envs;
    bool same;
  } cases[] = {
      {"one one-up, two sections", {n1, g}, true},
      {"two one-ups", {n1, n2}, false},
      {"outside the one-ups", {n1, view.workenv}, false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    zselection s{1, nullptr};
    // Each entry carries the number 100, whether or not its section holds such an item, so only
    // the environments set the cases apart.
    for (const zenviron& e : c.envs) appendselitemref(makeselitemref(&e, 100), &s.refs);
    EXPECT_EQ(iIsSelInSameOneup(&s), c.same) << c.what;
    idelselitemlst_impl(&s.refs);
  }
}

}  // namespace

namespace {

// A layout saves its locks by layer name and overlay number and reads them
// back the same way: the die and overlay 3 come back locked, nothing else.
TEST_F(IfaceSelectionQueries, ALayoutsLockedLayersComeBackWithItsState) {
  // The saved text depends on the layout's layer scheme: lock 2 is written by its name, DIE, and
  // lock 24 as overlay number 3.
  doc.docmode = 3;
  doc.overlaylocks[2] = 1;   // DIE
  doc.overlaylocks[24] = 1;  // L1O3
  ASSERT_EQ(isavecurrstate_impl(&doc, &view), 1) << code();
  char text[kVarTextSize + 1] = {};
  ASSERT_EQ(gettextvarbyname(&doc, "STATE.OVSLK$", text), 1);
  EXPECT_STREQ(text, "DIE 3");
  // With the locks cleared, the ones found below can come only from the saved text.
  std::memset(doc.overlaylocks, 0, sizeof doc.overlaylocks);
  zview_tag again{};
  iinitview_impl(&again);
  initenviron(&doc, doc.rootsection, &again.workenv);
  igetcurrstate_impl(&doc, &again, false);
  clearmsg();
  std::vector<int> locked;
  // sizeof gives the number of flags only as long as each takes one byte. The whole array is
  // searched, so a lock restored at a wrong index would also fail the test.
  for (int i = 0; i < static_cast<int>(sizeof doc.overlaylocks); ++i)
    if (doc.overlaylocks[i] != 0) locked.push_back(i);
  EXPECT_EQ(locked, (std::vector<int>{2, 24}));
  freeview(&again);
}

}  // namespace
