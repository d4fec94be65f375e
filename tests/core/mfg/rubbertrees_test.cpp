// Output trees and labels of the rubber layers, and which rubber layers an
// output selection takes in.
#include "core/mfg/rubbertrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/rubbercolours.h"
#include "core/mfg/rubbersections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

using pts = std::vector<std::pair<float, float>>;

// Draws pieces on the rubber, sheet layout and cover layers and checks the output trees, labels
// and layer selection made from them. buildrubberoutput takes the layer as its last argument, 1, 2
// or 3 in that order, and gives each piece an R node whose O, P and F nodes lead down to the path
// items; the lookup helpers walk that nesting one level at a time. The tree being checked sits in
// a shared field so that it is released even when an ASSERT ends a test early, which means a test
// must delete one tree before it builds the next.
class RubberTrees : public DesignTest {
 protected:
  // The record of checked names is not tied to one document, so it is dropped here; otherwise the
  // next test's fresh document could be taken as already numbered. The base class comes last
  // because it takes down the document itself.
  void TearDown() override {
    ideletetree_impl(&tree);
    forgetrubbernumbers();
    DesignTest::TearDown();
  }
  // Groups are defined from the outside in, "RUBT." and then the given group, before the variable
  // that lives in them.
  void setvar(const char* group, const char* n, float v) {
    definevarbyname(&doc, "RUBT.");
    definevarbyname(&doc, group);
    ASSERT_NE(definevarbyname(&doc, n), 0) << n;
    ASSERT_EQ(setrealvarbyname(&doc, n, v), 1) << n;
  }
  // The closed outline through the points, of rule type 220.
  zitemtree* piece(zitemtree* type, const char* name, int number, const pts& p) {
    zitemtree* s = addsection(type, name, number);
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& a = p[k];
      // The modulo brings the last side back to the first point: with four points, side 3 runs
      // from point 3 to point 0.
      const auto& b = p[(k + 1) % p.size()];
      additemnode(&doc, line(100 * static_cast<int>(k + 1), a.first, a.second, b.first, b.second, 220), s, nullptr);
    }
    return s;
  }
  static pts box(float x, float y, float w, float h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }
  // Gives null when no entry has the name, and the last one when several do.
  static zitemtree* child(zitemtree* parent, const char* name) {
    zitemtree* found = nullptr;
    foreachsectionentry(parent, [&](zitemtree* n) {
      if (n->header != nullptr && nameof(n) == name) found = n;
    });
    return found;
  }
  static std::string nameof(const zitemtree* n) {
    // Header names are ten characters wide and padded with blanks, without a terminator to rely
    // on. For an all-blank name the search gives npos, and npos + 1 is 0, so the result is an
    // empty string.
    std::string s(n->header->name, 10);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static std::vector<zitem*> items(zitemtree* n) {
    std::vector<zitem*> out;
    foreachsectionentry(n, [&](zitemtree* e) {
      if (e->kind == TREE_LEAF && e->item != nullptr) out.push_back(e->item);
    });
    return out;
  }
  // Counts direct entries only: a tree of two pieces gives 2 however many nodes lie below them.
  static int entries(zitemtree* n) {
    int k = 0;
    foreachsectionentry(n, [&](zitemtree*) { ++k; });
    return k;
  }
  zitemtree* tree = nullptr;
};

TEST_F(RubberTrees, PiecesBecomeNumberedPathsInTheirTypeColourWithTheirOpenOuts) {
  setvar("RUBT.R1.", "RUBT.R1.COLOR", 4242);
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  zitemtree* a = piece(rt, "R1N1", 10, box(0, 0, 40, 10));
  // An open-out: a cut in and back out again.
  additemnode(&doc, line(500, 20, 0, 20, 5, 221), a, nullptr);
  additemnode(&doc, line(510, 20, 5, 20, 0, 221), a, nullptr);
  piece(rt, "R2N1", 20, box(0, 50, 20, 20));
  // The first two numbers are the shift, so x grows by 5 and y stays.
  const ztransform_tag shift{5, 0, 1, 0, 0, 1};
  tree = buildrubberoutput(&doc, &shift, nullptr, 1);
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(msgok());
  ASSERT_EQ(entries(tree), 2);
  zitemtree* r1 = child(tree, "R1");
  zitemtree* r2 = child(tree, "R2");
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r1->firstnum, 10);
  EXPECT_EQ(r2->firstnum, 20);
  zitemtree* p1 = child(child(r1, "O"), "P1");
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->firstnum, 100);
  zitemtree* f1 = child(p1, "F1");
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->header->classcode, rubbercolourcode(&doc, 4242));
  EXPECT_GT(f1->header->classcode, 1000);
  EXPECT_EQ(f1->header->stroke, 10);
  const std::vector<zitem*> outline = items(f1);
  EXPECT_EQ(outline.size(), 4u);
  // The box starts at x 0, so after the shift no item may start left of 5.
  for (zitem* it : outline) EXPECT_GE(asline(it)->geom.startx, 5.0f);  // transformed
  zitemtree* cut = child(p1, "OPENOUT");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->firstnum, 110);
  const std::vector<zitem*> openouts = items(cut);
  // The cut in and the way back out come out as a single item, at x 20 + 5 = 25.
  ASSERT_EQ(openouts.size(), 1u);
  EXPECT_FLOAT_EQ(asline(openouts[0])->geom.startx, 25.0f);
  // The second piece has no open-outs.
  EXPECT_EQ(child(child(child(r2, "O"), "P1"), "OPENOUT"), nullptr);
}

TEST_F(RubberTrees, PaletteColoursByElementAndOpenPiecesAsLoopsOfRuleTypeFourteen) {
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  piece(rt, "R1N1", 10, box(0, 0, 40, 10));
  // Open: the outline's items do not follow each other end to start, and
  // a hole lies inside; the hole is joined into the loop around it.
  zitemtree* open = addsection(rt, "R2N2", 20);
  additemnode(&doc, line(100, 0, 50, 30, 50, 220), open, nullptr);
  // This side is drawn from its far end back to (30, 50), where the side before it also ends, so
  // the items cannot simply be followed from end to start.
  additemnode(&doc, line(110, 30, 80, 30, 50, 220), open, nullptr);
  additemnode(&doc, line(120, 30, 80, 0, 80, 220), open, nullptr);
  additemnode(&doc, line(130, 0, 80, 0, 50, 220), open, nullptr);
  additemnode(&doc, line(140, 10, 60, 10, 70, 2), open, nullptr);
  additemnode(&doc, line(150, 10, 70, 20, 70, 2), open, nullptr);
  additemnode(&doc, line(160, 20, 70, 20, 60, 2), open, nullptr);
  additemnode(&doc, line(170, 20, 60, 10, 60, 2), open, nullptr);
  additemnode(&doc, line(180, 5, 55, 6, 56, 99), open, nullptr);
  // The leading 1 asks for colours by element number instead of by type.
  const zrubberoutputoptions palette{1, 0, 10};
  const ztransform_tag none = identitytrans;
  tree = buildrubberoutput(&doc, &none, &palette, 1);
  ASSERT_NE(tree, nullptr);
  std::vector<int> codes;
  for (const char* r : {"R1", "R2"}) {
    zitemtree* node = child(tree, r);
    ASSERT_NE(node, nullptr) << r;
    zitemtree* f1 = child(child(child(node, "O"), "P1"), "F1");
    ASSERT_NE(f1, nullptr) << r;
    codes.push_back(f1->header->classcode);
    if (std::string(r) == "R2") {
      // A second P node would mean that the hole had become a loop of its own.
      EXPECT_EQ(child(child(node, "O"), "P2"), nullptr);  // one loop, its hole inside
      int n = 0;
      for (const char* f : {"F1", "F2", "F3"})
        if (zitemtree* path = child(child(child(node, "O"), "P1"), f))
          for (zitem* it : items(path)) {
            // The loop former joins the hole by a doubled line of its own.
            const int code = static_cast<zitemhdr*>(it)->typecode;
            EXPECT_TRUE(code == 14 || code == 99) << code;
            n += code == 14;
          }
      // Four outline sides and four hole sides must all come through as code 14; the joining lines
      // may add more.
      EXPECT_GE(n, 8);
    }
  }
  // The elements were numbered afresh; each takes its palette colour.
  int e1 = 0, e2 = 0, k = 0;
  zitemtree* p1 = nullptr;
  zitemtree* p2 = nullptr;
  foreachsectionentry(rt, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    (n->firstnum == 10 ? p1 : p2) = n;
  });
  // The element number is read back from the new name, since the build may renumber the pieces and
  // N1 and N2 need not stay as drawn.
  ASSERT_EQ(std::sscanf(nameof(p1).c_str(), "R%dN%d", &k, &e1), 2);
  ASSERT_EQ(std::sscanf(nameof(p2).c_str(), "R%dN%d", &k, &e2), 2);
  EXPECT_EQ(codes[0], rubbercolourcode(&doc, rubberpalettecolour(e1)));
  EXPECT_EQ(codes[1], rubbercolourcode(&doc, rubberpalettecolour(e2)));
  EXPECT_NE(codes[0], codes[1]);
}

TEST_F(RubberTrees, SheetOutlinesAndCoverPieces) {
  // A rubber sheet of type 1 with its outline and one nested piece.
  zitemtree* sheet = addsection(addsection(doc.rootsection, "RLAYOUT", 200), "S1RT1", 100);
  piece(addsection(sheet, "SHEET", 10), "X", 10, box(0, 0, 200, 100));
  piece(sheet, "R1N0", 20, box(10, 10, 40, 10));
  tree = buildrubberoutput(&doc, &identitytrans, nullptr, 2);
  ASSERT_NE(tree, nullptr);
  // The SHEET section and the nested piece each take a number, so the outline is R1 and the piece
  // named R1N0 becomes R2.
  ASSERT_EQ(entries(tree), 2);
  zitemtree* outline = child(tree, "R1");
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(child(outline, "O"), nullptr);  // the sheet's items as they are
  EXPECT_EQ(items(outline).size(), 4u);
  zitemtree* f1 = child(child(child(child(tree, "R2"), "O"), "P1"), "F1");
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->header->classcode, rubbercolourcode(&doc, 192));  // no colour for the type
  // The field must be emptied before the cover tree goes into it, or the first tree would be lost
  // undeleted.
  ideletetree_impl(&tree);
  // The cover is drawn in its own colour.
  zitemtree* cover = addsection(addsection(doc.rootsection, "RCOVER", 300), "COVER", 100);
  piece(cover, "R1N1", 10, box(0, 0, 30, 30));
  tree = buildrubberoutput(&doc, &identitytrans, nullptr, 3);
  ASSERT_NE(tree, nullptr);
  f1 = child(child(child(child(tree, "R1"), "O"), "P1"), "F1");
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->header->classcode, rubbercolourcode(&doc, rubbercovercolour(&doc)));
  EXPECT_TRUE(msgok());
}

TEST_F(RubberTrees, NoLayerNoPiecesNoTree) {
  EXPECT_EQ(buildrubberoutput(&doc, &identitytrans, nullptr, 1), nullptr);
  addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  EXPECT_EQ(buildrubberoutput(&doc, &identitytrans, nullptr, 1), nullptr);
  // Layer 7 is none of the known layers; it gives no tree and, as checked next, no message.
  EXPECT_EQ(buildrubberoutput(&doc, &identitytrans, nullptr, 7), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(RubberTrees, PathsEndAtSectionEndsAndNumberedNodesRunInTens) {
  zitem* list = nullptr;
  appenditem(&list, line(0, 0, 0, 1, 0));
  appenditem(&list, line(0, 1, 0, 1, 1));
  // The end marker splits the list: the two joined lines before it form F1, the line after it
  // forms F2. The marker itself does not show up in either count.
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  appenditem(&list, end);
  appenditem(&list, line(0, 5, 5, 6, 5));
  zitemtree* paths = rubberpathsnode(&doc, 1003, list, nullptr);
  // The list goes before the paths are read, so the nodes must hold items of their own.
  idelitemlist_impl(&list);
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(items(child(paths, "F1")).size(), 2u);
  EXPECT_EQ(items(child(paths, "F2")).size(), 1u);
  EXPECT_EQ(child(paths, "F2")->firstnum, 110);
  EXPECT_EQ(child(paths, "F2")->header->classcode, 1003);
  EXPECT_EQ(child(paths, "OPENOUT"), nullptr);
  tree = newnamedtreenode("");
  // Once added, the node belongs to the tree and is deleted with it in TearDown.
  ASSERT_TRUE(addnumberednode(paths, tree));
  EXPECT_EQ(child(tree, "R1")->firstnum, 10);
  ASSERT_TRUE(addnumberednode(newnamedtreenode(""), tree));
  EXPECT_EQ(child(tree, "R2")->firstnum, 20);
  zitemtree* last = newnamedtreenode("");
  // A node numbered 30000 leaves no room for the next number. The refused node stays with the
  // caller, which is why it is deleted separately below.
  addsectionnode(last, "X", 30000, tree);
  zitemtree* extra = newnamedtreenode("");
  EXPECT_FALSE(addnumberednode(extra, tree));  // numbers used up
  ideletetree_impl(&extra);
}

TEST_F(RubberTrees, SelectionAnswersAndTheAddedRubberLayer) {
  zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 300);
  zitemtree* rlayout = addsection(doc.rootsection, "RLAYOUT", 400);
  addsection(doc.rootsection, "DIE", 500);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> ranges;
    bool active;
    int bits, drawrubber, drawlayout;
  };
  // In bits, 1 stands for the rubber layer and 2 for the layout, so the range 300..400 gives 3.
  // The draw flags are separate answers: selecting the die gives bits 0 yet draws the rubber, and
  // an inactive selection keeps bits 3 but draws neither.
  const Case cases[] = {
      {"only the layout", {{400, 400}}, true, 2, 0, 1},
      {"rubber and layout", {{300, 400}}, true, 3, 1, 1},
      {"the die draws the rubber", {{500, 500}}, true, 0, 1, 0},
      {"inactive", {{300, 400}}, false, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zseldata filter{};
    iinitseldata_impl(&filter);
    for (const auto& r : c.ranges) appendselrange(&filter, SELK_ITEMS, r.first, r.second);
    // Starting from -1, which is no valid answer, shows that both flags are written in each case.
    int dr = -1, dl = -1;
    EXPECT_EQ(rubberoutputselect(&doc, true, c.active, &filter, &dr, &dl), c.bits);
    EXPECT_EQ(dr, c.drawrubber);
    EXPECT_EQ(dl, c.drawlayout);
    // With the add flag a rubber layer passing through a range is named on
    // its own.
    int singles = 0;
    for (const zselblock* b = findselblock(&filter, SELK_ITEMS); b != nullptr; b = b->nextrange)
      singles += b->u.i.rangefrom == rubber->firstnum && b->u.i.rangeto == rubber->firstnum;
    // The range 300..400 must gain one extra range 300..300. With 400 or 500 alone nothing is
    // added, so the count equals the lowest bit.
    EXPECT_EQ(singles, c.bits & 1);
    idelseldata_impl(&filter);
  }
  (void)rlayout;
}

TEST_F(RubberTrees, LabelsSkipProfileTwoOnly) {
  setvar("RUBT.R1.", "RUBT.R1.PROFIL", 2);
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  piece(rt, "R1N1", 10, box(0, 0, 40, 10));
  const zrubberoutputoptions options{0, 0, 10};
  EXPECT_EQ(buildrubberlabels(&doc, &identitytrans, false, &options, 0, 18, 1), nullptr);
  EXPECT_TRUE(msgok());
  // Profile 2 pieces are still output.
  tree = buildrubberoutput(&doc, &identitytrans, &options, 1);
  EXPECT_NE(tree, nullptr);
  // The same piece gets its label as soon as the profile is no longer 2, so the earlier null came
  // from the profile and not from the outline.
  ASSERT_EQ(setrealvarbyname(&doc, "RUBT.R1.PROFIL", 0), 1);
  zitemtree* labels = buildrubberlabels(&doc, &identitytrans, false, &options, 0, 18, 1);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_NE(labels, nullptr);
  ideletetree_impl(&labels);
}

TEST_F(RubberTrees, ElementNumbersLabelTheStripsAlongTheirLength) {
  setvar("RUBT.R1.", "RUBT.R1.WIDTH", 10);
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  // Two shapes: the longer is element 1. The upright one reads up its length.
  piece(rt, "R1N1", 10, box(0, 0, 40, 10));
  piece(rt, "R2N2", 20, box(60, 0, 10, 30));
  const zrubberoutputoptions options{0, 0, 10};
  struct label {
    std::string text;
    float x, y, angle, size;
  };
  // Builds the labels under the given transform, copies text, place, angle and size out of them
  // and deletes the tree, so the results stay valid afterwards.
  auto texts = [&](const ztransform_tag* t) {
    std::vector<label> out;
    zitemtree* labels = buildrubberlabels(&doc, t, false, &options, 0, 18, 1);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    for (zitem* i : items(labels)) {
      EXPECT_EQ(i->type, ITEM_TEXT);
      // EXPECT_EQ does not stop the test, so an item of another type is skipped here before it
      // would be read as text.
      if (i->type != ITEM_TEXT) continue;
      const ztextitem* x = astext(i);
      EXPECT_EQ(x->justify, 4);
      char buffer[32];
      int16_t n = 0;
      igettextstr_impl(x->text, buffer, &n);
      // The text is taken by its returned length, not up to a terminator.
      out.push_back({std::string(buffer, n), x->cell.anchorx, x->cell.anchory, x->cell.angle, x->cell.size});
    }
    ideletetree_impl(&labels);
    return out;
  };
  std::vector<label> plain = texts(&identitytrans);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].text, "1");
  // The label sits in the middle of its piece: 40 / 2 = 20 and 10 / 2 = 5 here, 60 + 10 / 2 = 65
  // and 30 / 2 = 15 for the upright one.
  EXPECT_NEAR(plain[0].x, 20, 1e-3);
  EXPECT_NEAR(plain[0].y, 5, 1e-3);
  EXPECT_NEAR(plain[0].angle, 0, 1e-5);
  EXPECT_NEAR(plain[0].size, 2.54f, 1e-5);
  EXPECT_EQ(plain[1].text, "2");
  EXPECT_NEAR(plain[1].x, 65, 1e-3);
  EXPECT_NEAR(plain[1].y, 15, 1e-3);
  // A quarter turn either way is accepted.
  EXPECT_NEAR(std::fabs(plain[1].angle), 1.5707963f, 1e-5);
  // Twice the scale: the point moves with the transform, the label doubles.
  const ztransform_tag twice{5, 7, 2, 0, 0, 2};
  std::vector<label> scaled = texts(&twice);
  ASSERT_EQ(scaled.size(), 2u);
  // The middle (20, 5) doubles and then shifts by (5, 7): 2 x 20 + 5 = 45 and 2 x 5 + 7 = 17.
  EXPECT_NEAR(scaled[0].x, 45, 1e-3);
  EXPECT_NEAR(scaled[0].y, 17, 1e-3);
  EXPECT_NEAR(scaled[0].size, 5.08f, 1e-5);

  // As geometry of the label rule type: plain strokes without a font.
  for (int conversion : {1, 2}) {
    zitemtree* labels = buildrubberlabels(&doc, &identitytrans, false, &options, conversion, 18, 1);
    EXPECT_TRUE(msgok()) << conversion << " " << std::string(gwork->messagecode, 6);
    int lines = 0;
    for (zitem* i : items(labels)) {
      EXPECT_TRUE(i->type == ITEM_LINE || i->type == ITEM_BEZIER) << conversion;
      EXPECT_EQ(static_cast<zitemhdr*>(i)->typecode, 18) << conversion;
      zcoord_tag s{};
      itemstartpt(i, &s);
      // Every stroke lies about its label point.
      const bool first = s.x < 50;
      EXPECT_LT(std::fabs(s.x - (first ? 20 : 65)), 3.0f) << conversion;
      EXPECT_LT(std::fabs(s.y - (first ? 5 : 15)), 3.0f) << conversion;
      // This is a mask and not a count: the first label sets 1 and the second 2, so 3 means that
      // both produced strokes.
      lines |= first ? 1 : 2;
    }
    EXPECT_EQ(lines, 3) << conversion;
    ideletetree_impl(&labels);
  }
}

TEST_F(RubberTrees, RandomBrokenPiecesGiveATreeOrNothingButNeverFail) {
  // Open and self-crossing outlines with zero-length items, open-out
  // pairs, auxiliary cuts and group sections.
  std::mt19937 rng(20261221u);
  std::uniform_real_distribution<float> coord(0, 40);
  std::uniform_int_distribution<int> count(0, 8), pick(0, 4);
  // Code 220 stands twice, so two picks in five give an outline item.
  const int16_t codes[] = {220, 221, 99, 1, 220};
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  for (int k = 1; k <= 60; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "R%dN%d", k, k % 3);
    zitemtree* p = addsection(rt, name, 10 * k);
    // About one piece in five has its items in a group section "A" below it instead of directly in
    // the piece.
    zitemtree* at = pick(rng) == 0 ? addsection(p, "A", 100) : p;
    float x = coord(rng), y = coord(rng);
    // A count of 0 leaves the piece without items, which the build must also accept.
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
      const bool repeat = pick(rng) == 0;
      // On a repeat the end equals the start, which makes the zero-length item. Otherwise each
      // item begins where the last one ended, and nothing leads the chain back to its start.
      const float nx = repeat ? x : coord(rng), ny = repeat ? y : coord(rng);
      additemnode(&doc, line(100 + 10 * i, x, y, nx, ny, codes[pick(rng)]), at, nullptr);
      x = nx;
      y = ny;
    }
  }
  const zrubberoutputoptions palette{1, 0, 10};
  // A quarter turn with a shift, so that x and y change places on the way to the output.
  const ztransform_tag turn{3, 4, 0, 1, -1, 0};
  tree = buildrubberoutput(&doc, &turn, &palette, 1);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_NE(tree, nullptr);  // most of them hold something to cut
  // A piece gives at most one R node, and those with nothing to cut may give none.
  EXPECT_LE(entries(tree), 60);
  // Labels go only where a closed outline holds one.
  for (int conversion : {0, 1, 2}) {
    zitemtree* labels = buildrubberlabels(&doc, &turn, false, &palette, conversion, 18, 1);
    EXPECT_TRUE(msgok()) << conversion << " " << std::string(gwork->messagecode, 6);
    if (labels != nullptr) {
      EXPECT_LE(entries(labels), 60 * 40);
    }
    ideletetree_impl(&labels);
  }
}

}  // namespace
