// Sections and overlays of a design asked about through the exports, and
// the crease test of rule type codes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/searchlist.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/mfg/loops.h"
#include "core/model/view.h"
#include "iface/docvars.h"
#include "iface/overlays.h"
#include "korvid/context.h"

namespace {

// Builds a small design in memory, calls the overlay exports on it and reads back the section
// tree, the variables, the view filter and the lock bytes. Sections are hung under an unnamed root
// that the document and the view both use as working section. The fixture leaves no document or
// view current, so tests that end on a null getcurdoc() prove that an export put the former pair
// back. Message state lives outside the document, which is why tests call clearmsg() after their
// set-up and before relying on msgok().
class IfaceOverlays : public ::testing::Test {
 protected:
  // The root section must exist before either environment is initialised, because both start at
  // it. The view gets its own environment, so moving the view's working section leaves the
  // document's alone.
  void SetUp() override {
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    setdefaultdocview(nullptr, nullptr);
  }
  void TearDown() override {
    freeview(&view);
    freedoc(&doc);
    clearmsg();
  }
  // Number and class code are set before the node is joined, so the tree receives it complete. The
  // number is narrowed to int16_t and must therefore stay at or below 32767.
  zitemtree* section(const char* name, int number, int16_t code) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    n->header->classcode = code;
    ijointree_impl(n, doc.rootsection);
    return n;
  }
  zdoc_tag doc{};
  zview_tag view{};
};

TEST_F(IfaceOverlays, SectionsAndOverlaysOfTheWorkingSection) {
  zitemtree* o2 = section("O2", 200, 17);
  zlineitem* l = newlinexy(1, 2, 5, 7);
  l->itemnum = 100;
  additemnode(&doc, l, o2, nullptr);
  // Nonsense values go in first, so the extents checked below can only come from the call.
  zsize_tag box{9, 9, 9, 9};
  isecextent(&doc, &view, "O2", &box);
  EXPECT_EQ(box.xmin, 1.0f);
  EXPECT_EQ(box.ymax, 7.0f);
  // An unknown section zeroes the box; it still held the extent of O2, so leaving it untouched
  // would show.
  isecextent(&doc, &view, "NOPE", &box);
  EXPECT_EQ(box.xmin, 0.0f);
  EXPECT_EQ(box.xmax, 0.0f);
  EXPECT_EQ(box.ymin, 0.0f);
  EXPECT_EQ(box.ymax, 0.0f);

  EXPECT_EQ(igetoverlayclass(&doc, 2), 17);
  EXPECT_EQ(igetoverlayclass(&doc, 5), 0);  // no section: nothing read
  EXPECT_TRUE(msgok());
  EXPECT_FALSE(ilayerempty(&doc, &view, 2));
  irenameoverlay(&doc, 2, "TOP");
  char name[4097];
  // The overlay name is kept as a text variable of the document, O2N$ for overlay 2, and renaming
  // creates it.
  EXPECT_EQ(igetitextvar(&doc, "O2N$", name), 1);
  EXPECT_STREQ(name, "TOP");
  // Overlay 5 has no section and counts as empty rather than as an error.
  EXPECT_TRUE(ilayerempty(&doc, &view, 5));
  EXPECT_EQ(getcurdoc(), nullptr);
}

TEST_F(IfaceOverlays, NewDescriptionsKeepAnExistingRuleTypeTable) {
  EXPECT_EQ(icreatenewdesc(&doc), 1);
  EXPECT_EQ(icheckvarexists(&doc, "TYPES.NTYPE"), 1);
  // The value is changed between the two calls: if the second call built the table afresh, 4 would
  // be lost.
  EXPECT_EQ(isetirealvar(&doc, "TYPES.NTYPE", 4.0f), 1);
  EXPECT_EQ(icreatenewdesc(&doc), 1);
  float n = 0;
  EXPECT_EQ(igetirealvar(&doc, "TYPES.NTYPE", &n), 1);
  EXPECT_EQ(n, 4.0f);
}

TEST_F(IfaceOverlays, CreaseCodesAndSpecialRulesByTheirItem) {
  zlineitem* l = newlinexy(0, 0, 1, 0);
  l->typecode = 15;
  // The answer for code 45 depends on the item's own type code: 15 makes it a crease, 1 does not.
  // Code 255 is a crease even without an item.
  EXPECT_EQ(iisCreaseType(l, 45), 1);
  EXPECT_EQ(iisCreaseType(l, 1), 0);
  EXPECT_EQ(iisCreaseType(nullptr, 255), 1);
  l->typecode = 1;
  EXPECT_EQ(iisCreaseType(l, 45), 0);
  // The line was never added to a tree, so the test frees it, through a base pointer because the
  // call takes the address of one.
  zitem* i = l;
  ideleteitem_impl(&i);
}

TEST_F(IfaceOverlays, SheetAndManufacturingSizes) {
  zsize_tag box{};
  EXPECT_FALSE(igetsheetsize(&doc, &box));
  zitemtree* sheet = section("SHEET", 100, 0);
  zlineitem* edge = newlinexy(0, 0, 100, 70);
  edge->itemnum = 100;
  additemnode(&doc, edge, sheet, nullptr);
  zitemtree* o1 = section("O1", 200, 0);
  zlineitem* l = newlinexy(10, 10, 20, 30);
  l->itemnum = 100;
  additemnode(&doc, l, o1, nullptr);
  EXPECT_TRUE(igetsheetsize(&doc, &box));
  EXPECT_EQ(box.xmax, 100.0f);
  // The sheet edge runs from 0,0 to 100,70, so a minimum of 10 and a maximum of 30 show that only
  // the line in O1 was measured.
  EXPECT_TRUE(igetmfgsizeexsheet(&doc, &view, &box));
  EXPECT_EQ(box.xmin, 10.0f);
  EXPECT_EQ(box.ymax, 30.0f);
  zitemtree* found = nullptr;
  ilocateovsec(&doc, &view, 1, &found);
  EXPECT_EQ(found, o1);
  zitem* lines = nullptr;
  EXPECT_EQ(iaddhighlightline(l, &lines), 1);
  // The same line may be added twice; the list then has two entries, which the check on the second
  // next pointer confirms after the unknown item was refused.
  EXPECT_EQ(iaddhighlightline(l, &lines), 1);
  zitem unknown{};
  unknown.type = 9999;
  EXPECT_EQ(iaddhighlightline(&unknown, &lines), 0) << "an item of no known kind is not copied";
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->next->next, nullptr);
  isizeitems(&doc, &view, lines, &box);
  EXPECT_EQ(box.xmax, 20.0f);
  idelitemlist_impl(&lines);
}

TEST_F(IfaceOverlays, FirstItemsOfSectionsAndViewEnvironments) {
  zitemtree* g = section("G", 300, 0);
  zlineitem* l = newlinexy(0, 0, 2, 0);
  l->itemnum = 100;
  additemnode(&doc, l, g, nullptr);
  zenviron out{};
  // The caller gets an item it must delete, and the environment it was found in comes back in out.
  zitem* first = iGetFirstItem(&doc.workenv, 300, &out);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, ITEM_LINE);
  EXPECT_EQ(out.node, g);
  ideleteitem_impl(&first);
  EXPECT_EQ(iGetFirstItem(&doc.workenv, 999, &out), nullptr);
  // Only the view's environment moves to the given section; iinitcurrenv then brings it back to
  // the document's working section, the root.
  EXPECT_EQ(iinitplotenv(&view, &g), 1);
  EXPECT_EQ(view.workenv.node, g);
  EXPECT_EQ(iinitcurrenv(&doc, &view), 1);
  EXPECT_EQ(view.workenv.node, doc.rootsection);
  section("FOLDED", 400, 0);
  EXPECT_EQ(icancel3DPrinting(&doc, &view), 0);  // not a 3D document
  doc.docmode = 2;
  // With document mode 2 the call succeeds and section 400 is gone: the lookup below finds nothing
  // and leaves the environment's node null.
  EXPECT_EQ(icancel3DPrinting(&doc, &view), 1);
  zenviron gone{};
  EXPECT_EQ(iGetFirstItem(&doc.workenv, 400, &gone), nullptr);
  EXPECT_EQ(gone.node, nullptr);
}

TEST_F(IfaceOverlays, ALibraryThatCannotBeOpenedLeavesNoMessage) {
  iaddsearchlib("/nonexistent-qb-folder/LIBRARY.WSP");
  // Failing to open a library is silent, and the name does not stay in the search list either.
  EXPECT_TRUE(msgok());
  EXPECT_FALSE(ifindinsearchlist_impl("/nonexistent-qb-folder/LIBRARY.WSP", 3));
}

TEST_F(IfaceOverlays, OverlaysSwappedAndFilledFromATree) {
  zitemtree* o1 = section("O1", 10100, 3);
  zitemtree* o2 = section("O2", 10200, 7);
  zlineitem* l = newlinexy(0, 0, 5, 0);
  l->itemnum = 100;
  zitemtree* leaf = nullptr;
  additemnode(&doc, l, o1, &leaf);
  settextvarbyname(&doc, "O1N$", "CUT");
  settextvarbyname(&doc, "O2N$", "PRINT");
  clearmsg();

  // The section nodes keep their places while contents, class codes and names change sides. O2 was
  // empty, so O1 ends with no children and O2 takes over the line with its extent of 5.
  EXPECT_EQ(iswapoverlays(&doc, &view, 1, 2), 1);
  EXPECT_EQ(o1->left, nullptr);
  ASSERT_NE(o2->left, nullptr);
  EXPECT_FLOAT_EQ(o2->extent.xmax, 5.0f);
  EXPECT_EQ(o1->header->classcode, 7);
  EXPECT_EQ(o2->header->classcode, 3);
  char name[16];
  gettextvarbyname(&doc, "O1N$", name, 15);
  EXPECT_STREQ(name, "PRINT");
  gettextvarbyname(&doc, "O2N$", name, 15);
  EXPECT_STREQ(name, "CUT");
  // There is no overlay 9, so the swap is refused with 0.
  EXPECT_EQ(iswapoverlays(&doc, &view, 1, 9), 0);
  EXPECT_EQ(getcurdoc(), nullptr);

  // A tree replaces what the overlay held, as its block "U1".
  zitemtree* tree = newtreenode();
  zlineitem* m = newlinexy(1, 1, 2, 2);
  m->itemnum = 100;
  zitemtree* r = nullptr;
  additemnode(&doc, m, tree, &r);
  iaddtreetonewoverlay(&doc, &view, 2, &tree);
  // The export takes the tree over and nulls the caller's pointer, so the test has nothing left to
  // free.
  EXPECT_EQ(tree, nullptr);
  zitemtree* u1 = nullptr;
  finditembynum(o2, 15000, &u1);
  ASSERT_NE(u1, nullptr);
  ASSERT_NE(u1->header, nullptr);
  // Comparing three characters includes the blank after the name, so a longer name such as U10
  // would not pass.
  EXPECT_EQ(std::strncmp(u1->header->name, "U1 ", 3), 0);
  // The extent shrinks from 5 to 2, which shows that the old line is gone and the extent was
  // worked out again.
  EXPECT_FLOAT_EQ(o2->extent.xmax, 2.0f);
  // An empty tree only empties the overlay.
  zitemtree* none = nullptr;
  iaddtreetonewoverlay(&doc, &view, 2, &none);
  EXPECT_EQ(o2->left, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceOverlays, OverlaysShownClassesFixedAndLockBytes) {
  section("S", 100, 0);
  section("O1", 10100, 0);
  section("O2", 10200, 7);
  // Joining reshapes the tree: the sections are found again by number.
  auto at = [&](int n) {
    zitemtree* found = nullptr;
    finditembynum(doc.rootsection, n, &found);
    return found;
  };
  setrealvarbyname(&doc, "ZNOL", 2);
  clearmsg();
  // igetoverlayson takes no document argument and works on the current one; with none current it
  // returns 0 and an empty text, as checked further down.
  setcurdoc(&doc);
  char text[64];
  EXPECT_EQ(igetoverlayson(nullptr, text, sizeof text), 3);
  EXPECT_STREQ(text, "0,1,2");
  zseldata filter;
  iinitseldata_impl(&filter);
  // The filter admits only number 10200, the section of overlay 2, so the base and overlay 1 drop
  // out.
  filter.blocks = parserangetext("10200", SELK_ITEMS);
  EXPECT_EQ(igetoverlayson(&filter, text, sizeof text), 1);
  EXPECT_STREQ(text, "2");
  idelseldata_impl(&filter);
  // Three bytes hold "0" and its terminator, but "0,1" needs four. The list is cut at a whole
  // entry and the count covers only what was written.
  EXPECT_EQ(igetoverlayson(nullptr, text, 3), 1);  // the second entry does not fit
  EXPECT_STREQ(text, "0");
  setcurdoc(nullptr);
  EXPECT_EQ(igetoverlayson(nullptr, text, sizeof text), 0);
  EXPECT_STREQ(text, "");

  // Class code 0 becomes 1 while the 7 already set is kept. The result tells whether anything
  // changed, so a second run returns 0.
  EXPECT_EQ(ifixlayerclass(&doc), 1);
  EXPECT_EQ(at(10100)->header->classcode, 1);
  EXPECT_EQ(at(10200)->header->classcode, 7);
  EXPECT_EQ(ifixlayerclass(&doc), 0);

  // Lock bytes 0..ZNOL, never past the document's slots.
  doc.overlaylocks[2] = 1;
  uint8_t bytes[102];
  // The fill value marks bytes the call must not touch: with ZNOL at 2 it writes bytes 0 to 2 and
  // byte 3 keeps 0xEE.
  std::memset(bytes, 0xEE, sizeof bytes);
  EXPECT_EQ(igetlockedlayers(&doc, bytes), 2);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[3], 0xEE);
  // With no overlays the base still has its lock byte, so byte 0 is written and the highest index
  // returned is 0.
  setrealvarbyname(&doc, "ZNOL", 0);
  std::memset(bytes, 0xEE, sizeof bytes);
  EXPECT_EQ(igetlockedlayers(&doc, bytes), 0);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0xEE);
  // A ZNOL far beyond the slots is capped: the highest index used is 100, not 5000.
  setrealvarbyname(&doc, "ZNOL", 5000);
  std::memset(bytes, 1, sizeof bytes);
  bytes[101] = 0xEE;
  EXPECT_EQ(isetlockedlayers(&doc, bytes), 100);
  EXPECT_EQ(doc.overlaylocks[100], 1);
  EXPECT_EQ(igetlockedlayers(nullptr, bytes), -1);
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceOverlays, OneUpBeziersTemporarySectionsAndCounterRules) {
  EXPECT_FALSE(iEmbedOneupsHaveBeziers(&doc));
  zitemtree* l1 = section("L1", 100, 0);
  // The Bezier lies in the design a one-up places, not in the layer itself.
  zdoc_tag* part = addembeddoc(&doc, "PART.DES");
  part->loaded = 1;
  part->rootsection = newnamedtreenode("");
  initenviron(part, part->rootsection, &part->workenv);
  zlineitem* cut = newlinexy(0, 0, 4, 0);
  cut->itemnum = 100;
  additemnode(part, cut, part->rootsection, nullptr);
  zitem* inc = newsectionitem();
  // The name field is ten characters, padded with blanks, and memcpy fills it without adding a
  // terminator.
  std::memcpy(assection(inc)->name, "N1        ", 10);
  assection(inc)->itemnum = 100;
  assection(inc)->include = 1;
  assection(inc)->placement = ztransform_tag{50, 20, 1, 0, 0, 1};
  addincludenode(inc, part, l1);
  // The test still deletes its own item after addincludenode, and the design placed in L1 is found
  // all the same.
  ideleteitem_impl(&inc);
  EXPECT_FALSE(iEmbedOneupsHaveBeziers(&doc)) << "the placed design holds only a line";
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  // Only the number is set, no geometry: the kind of the item is what the search looks for.
  static_cast<zbezieritem*>(b)->itemnum = 200;
  additemnode(part, b, part->rootsection, nullptr);
  EXPECT_TRUE(iEmbedOneupsHaveBeziers(&doc));

  zenviron env{};
  // Without a FHTMP section the call returns false and raises no message.
  EXPECT_FALSE(ideletefhtmp(&doc, &view, &env));
  EXPECT_TRUE(msgok());
  section("FHTMP", 200, 0);
  ASSERT_TRUE(ideletefhtmp(&doc, &view, &env));
  // On success the environment handed back is that of the root, not of the section just removed.
  EXPECT_EQ(env.node, doc.rootsection);
  zitemtree* gone = nullptr;
  finditembynum(doc.rootsection, 200, &gone);
  EXPECT_EQ(gone, nullptr);

  EXPECT_FALSE(icheckcountersubtypeused(&doc, &view));
  zlineitem* counter = newlinexy(0, 0, 5, 0);
  counter->itemnum = 300;
  // Type code 100 is what turns the answer from false to true; the design is otherwise unchanged.
  counter->typecode = 100;
  additemnode(&doc, counter, doc.rootsection, nullptr);
  EXPECT_TRUE(icheckcountersubtypeused(&doc, &view));
  EXPECT_EQ(igetdoublelines(&doc, &view, nullptr, 1.0f, 0), nullptr);  // no rules lie on one another
  EXPECT_TRUE(msgok());
  zlineitem* twice = newlinexy(0, 10, 5, 10);
  twice->itemnum = 400;
  twice->typecode = 1;
  additemnode(&doc, twice, doc.rootsection, nullptr);
  // This line runs the other way and lies 0.5 off the first, inside the tolerance of 1. They share
  // x from 1 to 5, hence the length of 4 expected below.
  zlineitem* again = newlinexy(5, 10.5f, 1, 10.5f);
  again->itemnum = 500;
  again->typecode = 1;
  additemnode(&doc, again, doc.rootsection, nullptr);
  zitem* found = igetdoublelines(&doc, &view, nullptr, 1.0f, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_NEAR(asline(found)->geom.length, 4, 1e-3);
  idelitemlist_impl(&found);
}

TEST_F(IfaceOverlays, AnOverlayDeletedTheOnesAboveMoveDown) {
  section("O1", 10100, 0);
  section("O2", 10200, 0);
  section("O3", 10300, 5);
  setrealvarbyname(&doc, "ZNOL", 3);
  settextvarbyname(&doc, "O1N$", "ONE");
  settextvarbyname(&doc, "O2N$", "TWO");
  settextvarbyname(&doc, "O3N$", "THREE");
  clearmsg();
  // Slot 3 is locked so that the lock can be followed as overlay 3 becomes overlay 2; slot 3 must
  // read 0 afterwards.
  doc.overlaylocks[3] = 1;
  view.viewfilter.blocks = parserangetext("10..20,10300", SELK_ITEMS);
  // Overlay 4 lies above ZNOL, so nothing is deleted and the counts below start from an unchanged
  // design.
  EXPECT_EQ(ideleteoverlay(&doc, &view, 4), 0);
  EXPECT_EQ(ideleteoverlay(&doc, &view, 2), 1);
  float znol = 0;
  getrealvarbyname(&doc, "ZNOL", &znol);
  EXPECT_EQ(znol, 2.0f);
  char name[16] = {};
  gettextvarbyname(&doc, "O2N$", name, 15);
  EXPECT_STREQ(name, "THREE");
  zenviron found{};
  char code[6];
  lookupsection(2, "O2", &doc.workenv, &found, code);
  ASSERT_NE(found.node, nullptr);
  EXPECT_EQ(found.node->header->classcode, 5);
  lookupsection(2, "O3", &doc.workenv, &found, code);
  // A code that does not begin with a blank means the lookup failed: O3 no longer exists after the
  // move.
  EXPECT_NE(code[0], ' ');
  EXPECT_EQ(doc.overlaylocks[2], 1);
  EXPECT_EQ(doc.overlaylocks[3], 0);
  // The view still shows the overlay it showed, under its new number.
  lookupsection(2, "O2", &doc.workenv, &found, code);
  bool shown = false, base = false;
  for (const zselblock* r = findselblock(&view.viewfilter, SELK_ITEMS); r != nullptr; r = r->nextrange) {
    // The section counts as shown if its new first number falls inside a range of the filter,
    // while the untouched range 10..20 must survive exactly.
    shown = shown || (r->u.i.rangefrom <= found.node->firstnum && found.node->firstnum <= r->u.i.rangeto);
    base = base || (r->u.i.rangefrom == 10 && r->u.i.rangeto == 20);
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(base);
  EXPECT_EQ(getcurdoc(), nullptr);
  idelseldata_impl(&view.viewfilter);
  clearmsg();
}

TEST_F(IfaceOverlays, ExportsKeepTheViewShowingItsOverlays) {
  section("S", 100, 0);
  section("O1", 200, 0);
  section("O2", 300, 0);
  section("O3", 400, 6);
  setrealvarbyname(&doc, "ZNOL", 3);
  clearmsg();
  // The view shows the base and overlay 3 only.
  view.viewfilter.blocks = parserangetext("10..20,100,400", SELK_ITEMS);
  static zoverlayuse table;
  table = zoverlayuse{};
  igetoverlaysused(&doc, &view, &table);
  // The count follows ZNOL, leaving out the base, although shown[0] describes the base.
  EXPECT_EQ(table.count, 3);
  EXPECT_EQ(table.shown[0], 1);
  EXPECT_EQ(table.shown[1], 0);
  EXPECT_EQ(table.shown[3], 1);
  table = zoverlayuse{};
  igetoverlaysused(&doc, nullptr, &table);
  EXPECT_EQ(table.shown[3], 0);  // no view: nothing counts as shown

  // Moved to the front, overlay 3 takes 100 and the base 200: the view
  // still shows those two under their new numbers.
  isetfirstoverlay(&doc, &view, 3);
  int16_t numbers[kOverlaySlots] = {};
  // The array is indexed by overlay, with the base at 0.
  igetovitemnums(&doc, &view, numbers);
  EXPECT_EQ(numbers[3], 100);
  EXPECT_EQ(numbers[0], 200);
  std::vector<int> shown;
  for (const zselblock* r = findselblock(&view.viewfilter, SELK_ITEMS); r != nullptr; r = r->nextrange)
    shown.push_back(r->u.i.rangefrom == r->u.i.rangeto ? r->u.i.rangefrom : -r->u.i.rangefrom);
  EXPECT_EQ(shown, (std::vector<int>{-10, 200, 100}));

  // A new overlay through the export (500). Deleting overlay 1 (300)
  // leaves no overlay areas, and the print items lose its slot while the
  // layers above it move down one slot.
  EXPECT_EQ(icreateoverlay(&doc, &view, "NEW", 2, 1), 4);
  EXPECT_EQ(getcurdoc(), nullptr);
  // The records are defined from the outside in, before the members that lie in them are set.
  definevarbyname(&doc, "TYPES.");
  definevarbyname(&doc, "TYPES.I1.");
  setrealvarbyname(&doc, "TYPES.NITEMS", 1);
  settextvarbyname(&doc, "TYPES.I1.OV$", "1 3 4 5");
  ASSERT_TRUE(msgok());
  view.overlayareas = allocboxnode();
  view.overlayareas->next = nullptr;
  EXPECT_EQ(ideleteoverlay(&doc, &view, 1), 1);
  EXPECT_EQ(view.overlayareas, nullptr);
  char list[64] = {};
  gettextvarbyname(&doc, "TYPES.I1.OV$", list, 63);
  // One entry goes and the rest close up, so no number above 4 is left.
  EXPECT_STREQ(list, "1 3 4");
  // One left behind goes with the view.
  view.overlayareas = allocboxnode();
  view.overlayareas->next = nullptr;
  idelseldata_impl(&view.viewfilter);
  clearmsg();
}


TEST_F(IfaceOverlays, OverlayCountAndNamesForEveryDocumentKind) {
  char name[kOverlayNameBuffer];
  for (int kind : {0, 1, 3, 6}) {
    doc.docmode = kind;
    EXPECT_EQ(icountoverlays(&doc, 0), 0) << "no ZNOL yet";
    setrealvarbyname(&doc, "ZNOL", 2.0f);
    settextvarbyname(&doc, "O1N$", "上光");
    // The name is longer than the buffer, so the copy must stop one byte short of its end to leave
    // room for the terminator.
    settextvarbyname(&doc, "O2N$", std::string(300, 'x').c_str());
    clearmsg();
    EXPECT_EQ(icountoverlays(&doc, 0), 2) << kind;
    igetoverlayname(&doc, 0, 1, name);
    EXPECT_STREQ(name, "上光") << kind;
    igetoverlayname(&doc, 0, 2, name);
    EXPECT_EQ(std::strlen(name), static_cast<size_t>(kOverlayNameBuffer - 1)) << "a long name is cut";
    // Valid overlays here are 1 and 2. For other numbers the old text must be replaced by an empty
    // one, not left standing.
    for (int missing : {0, 3, -1}) {
      std::strcpy(name, "old");
      igetoverlayname(&doc, 0, missing, name);
      EXPECT_STREQ(name, "") << missing;
    }
    EXPECT_TRUE(msgok()) << "no code left behind";
    // The variables are removed so that the next document kind again starts without ZNOL.
    deletevarbyname(&doc, "ZNOL");
    deletevarbyname(&doc, "O1N$");
    deletevarbyname(&doc, "O2N$");
    clearmsg();
  }
  EXPECT_EQ(icountoverlays(nullptr, 0), 0);
  igetoverlayname(nullptr, 0, 1, name);
  EXPECT_STREQ(name, "");
}

}  // namespace
