/*
 * Builds small documents in memory, starts searches over their section trees and compares what
 * comes out with short tokens such as "S:L1", "L100" and "E". A search starts with startnearsearch
 * and may then be narrowed with setsearchwindow. After that, nextnearitem hands out one item per
 * call until it gives a null item. The fixture supplies layer L1 with sub-section SUB and checks
 * after each test that no search state is left alive. Who frees an item depends on the search:
 * copies and section or end markers belong to the caller, while plain items of a search without
 * copies stay in the tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Makes a straight line as an item that is not yet in a tree. The length is stored beside the end
// points, so a test that changes the points must update it too.
zitem* makeline(int number, float x0, float y0, float x1, float y1) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->geom.radius = -1.0f;
  l->geom.startx = x0;
  l->geom.starty = y0;
  l->geom.endx = x1;
  l->geom.endy = y1;
  l->geom.length = std::hypot(x1 - x0, y1 - y0);
  return item;
}

// A horizontal construction line through (0, y), given by a point and a direction instead of two
// ends. That is why extent pruning cannot drop it in the point search test.
zitem* makeconline(int number, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_CONLINE);
  zconitem* c = ascon(item);
  c->itemnum = static_cast<uint16_t>(number);
  c->kind = 0;
  c->point = {0.0f, y};
  c->vector = {1.0f, 0.0f};
  return item;
}

zitem* makearrow(int number, float x, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_ARROW);
  zarrowitem* a = asarrow(item);
  a->itemnum = static_cast<uint16_t>(number);
  a->start = {x, y};
  a->end = {x + 1.0f, y};
  a->headsize = 0.5f;
  return item;
}

// Copies the name without its terminating zero, so the rest of the field keeps what newsectionitem
// put there; token() strips trailing blanks from it. The name must fit the field, which token()
// reads as 10 characters.
zitem* makesection(int number, const char* name) {
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  s->itemnum = static_cast<uint16_t>(number);
  std::memcpy(s->name, name, std::strlen(name));
  return item;
}

// What a walk handed out, one token per item: "S:name" for a section
// reference, "E" for an end marker, "L100" for a line numbered 100 and so on.
std::string token(const zitem* item) {
  switch (item->type) {
    case ITEM_SECEND:
      return "E";
    case ITEM_SECTION: {
      std::string name(assection(item)->name, 10);
      name.erase(name.find_last_not_of(' ') + 1);
      return "S:" + name;
    }
    case ITEM_LINE:
      return "L" + std::to_string(getitemnumber(item));
    case ITEM_CONLINE:
      return "C" + std::to_string(getitemnumber(item));
    case ITEM_ARROW:
      return "A" + std::to_string(getitemnumber(item));
    default:
      return "?" + std::to_string(item->type);
  }
}

// Owns one document with an unnamed root section. The destructor frees the contents through
// freedoc before the unique_ptr releases the record itself, so pointers to its nodes must not be
// used after that.
struct Doc {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  Doc(const char* filename) {
    initdoc(doc.get());
    std::strncpy(doc->docfilename, filename, sizeof doc->docfilename - 1);
    doc->rootsection = newnamedtreenode("");
  }
  ~Doc() { freedoc(doc.get()); }
  // Trees that place other documents go first, while those documents live.
  void droptree() { ideletetree_impl(&doc->rootsection); }
  // Returns the new tree node so that a section just added can serve as the parent of later calls.
  // The item is not freed here, whereas addinclude deletes its own after making the node.
  zitemtree* add(zitemtree* section, zitem* item) {
    zitemtree* n = nullptr;
    additemnode(doc.get(), item, section, &n);
    return n;
  }
  // Puts a reference to another document into a section, with its placement. The node is made from
  // the live document passed in, not by loading a file, so that document has to outlive this tree;
  // droptree() exists for this.
  zitemtree* addinclude(zitemtree* section, int number, const char* name, zdoc_tag* placed,
                        const ztransform_tag& t) {
    zitem* item = makesection(number, name);
    zsectionitem* s = assection(item);
    s->include = 1;
    std::strncpy(s->u.filename, placed->docfilename, sizeof s->u.filename - 1);
    s->placement = t;
    zitemtree* n = addincludenode(item, placed, section);
    ideleteitem_impl(&item);
    return n;
  }
};

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    gwork->stopflag = 0;
    // The count of live searches is shared by all tests in the process, so TearDown compares it
    // with the value at the start instead of with zero.
    livebefore = livesearchstates();
    // Layer L1 holds lines 100 and 200 and the sub-section SUB (300) with
    // lines 100 and 200 of its own.
    layer = a.add(a.doc->rootsection, makesection(100, "L1"));
    a.add(layer, makeline(100, 0, 0, 10, 0));
    a.add(layer, makeline(200, 0, 10, 10, 10));
    sub = a.add(layer, makesection(300, "SUB"));
    a.add(sub, makeline(100, 20, 0, 30, 0));
    a.add(sub, makeline(200, 20, 10, 30, 10));
    // The environment starts at the layer, not at the root, so walks over it begin with "S:L1" and
    // finish with the "E" that closes L1.
    initenviron(a.doc.get(), layer, &env);
  }
  // Clears the stop flag and the message as well, because both live outside the fixture and would
  // otherwise carry over into the next test.
  void TearDown() override {
    gwork->stopflag = 0;
    clearmsg();
    EXPECT_EQ(livesearchstates(), livebefore) << "a search state was not given back";
  }

  // Runs a started search to its end; items that belong to the caller are freed.
  std::vector<std::string> drain(zsearch* s, int limit = 100) {
    std::vector<std::string> out;
    zitem* item = nullptr;
    while (s != nullptr && limit-- > 0) {
      // Has to be read before the call: nextnearitem may end the search and set s to null, and
      // then copyitems can no longer be looked up.
      const bool owned = s->copyitems != 0;
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      out.push_back(token(item));
      // Section and end markers belong to the caller even when copies are off. Freeing a plain
      // item of such a search would destroy an item that the tree still holds.
      if (owned || item->type == ITEM_SECEND || item->type == ITEM_SECTION) ideleteitem_impl(&item);
    }
    // Reached with a live search when the limit runs out first. Ending it here keeps a runaway
    // walk from also showing up as a leaked search state.
    if (s != nullptr) endsearch(&s);
    return out;
  }

  Doc a{"A.DES"};
  zitemtree* layer = nullptr;
  zitemtree* sub = nullptr;
  zenviron env{};
  int livebefore = 0;
};

using Tokens = std::vector<std::string>;

TEST_F(SearchTest, WindowSearchHandsOutSectionsWithMarkers) {
  zsearch* s = nullptr;
  // With no pick item this is a search over the section. The 0 after the selection is passed as 1
  // where item ranges are to apply, and the 0 after the transform asks for the tree's own items
  // instead of copies.
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, SEARCH_SECTION);
  EXPECT_EQ(drain(s), (Tokens{"S:L1", "L100", "L200", "S:SUB", "L100", "L200", "E", "E"}));

  // A window over everything gives the same walk; one over the sub-section's
  // lower line only keeps the sections that reach it.
  const zsize_tag all{-1, 31, -1, 11};
  zitem* mask = windowitemfromextent(&all);
  startnearsearch(&env, mask, 0.0f, nullptr, 0, &identitytrans, 0, &s);
  EXPECT_EQ(s->kind, SEARCH_WINDOW);
  EXPECT_EQ(drain(s), (Tokens{"S:L1", "L100", "L200", "S:SUB", "L100", "L200", "E", "E"}));
  ideleteitem_impl(&mask);

  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
  const zsize_tag low{19, 31, -1, 1};
  setsearchwindow(&low, s);
  EXPECT_EQ(drain(s), (Tokens{"S:L1", "S:SUB", "L100", "E", "E"}));
  EXPECT_TRUE(msgok());
}

TEST_F(SearchTest, WindowTestsLinesExactly) {
  // A diagonal whose box overlaps the window but which passes beside it.
  a.add(layer, makeline(400, 40, 0, 50, 10));
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
  // The diagonal follows y = x - 40. From x 48 on it is at y 8 or higher, above this window's top
  // of 2, although the boxes overlap between x 48 and 50.
  const zsize_tag corner{48, 60, -5, 2};
  setsearchwindow(&corner, s);
  EXPECT_EQ(drain(s), (Tokens{"S:L1", "E"}));
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
  // At x 44 the diagonal is at y 4, below the top of 5, so it enters this window and must be
  // found.
  const zsize_tag crossing{44, 60, -5, 5};
  setsearchwindow(&crossing, s);
  EXPECT_EQ(drain(s), (Tokens{"S:L1", "L400", "E"}));
}

TEST_F(SearchTest, PointSearchKeepsOnlyGeometryWithoutMarkers) {
  a.add(layer, makearrow(500, 1, 1));
  a.add(layer, makeconline(600, 5));
  a.add(sub, makearrow(300, 21, 1));
  zitem* point = makeline(0, 5, 5, 5, 5);
  asline(point)->geom.length = 0.0f;
  zsearch* s = nullptr;
  startnearsearch(&env, point, 100.0f, nullptr, 0, &identitytrans, 0, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, SEARCH_POINT);
  // Arrows 500 and 300 are dropped and no markers appear, which leaves two pairs of lines that
  // look alike: first L1's, then SUB's. The construction line comes last because 600 follows 300
  // in number order.
  EXPECT_EQ(drain(s), (Tokens{"L100", "L200", "L100", "L200", "C600"}));

  // A small tolerance prunes by extent; the construction line has none and stays.
  startnearsearch(&env, point, 0.5f, nullptr, 0, &identitytrans, 0, &s);
  EXPECT_EQ(drain(s), (Tokens{"C600"}));
  ideleteitem_impl(&point);
}

TEST_F(SearchTest, LevelOneHandsOutSubSectionsAsMarkersOnly) {
  zseldata sel;
  iinitseldata_impl(&sel);
  sel.level = 1;
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &sel, 0, &identitytrans, 0, &s);
  // SUB's reference is followed at once by its end marker, so a reader that counts nesting stays
  // balanced although the contents are withheld.
  EXPECT_EQ(drain(s), (Tokens{"S:L1", "L100", "L200", "S:SUB", "E", "E"}));
  idelseldata_impl(&sel);
}

TEST_F(SearchTest, SkipAfterReferenceGivesItsEndMarker) {
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
  Tokens seen;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    seen.push_back(token(item));
    const bool marker = item->type == ITEM_SECTION || item->type == ITEM_SECEND;
    // The skip concerns the reference handed out last, so it must come before the next
    // nextnearitem call. SUB's two lines are passed over, but its "E" still arrives.
    if (seen.back() == "S:SUB") skipsearchnode(s);
    if (marker) ideleteitem_impl(&item);
  }
  EXPECT_EQ(seen, (Tokens{"S:L1", "L100", "L200", "S:SUB", "E", "E"}));
  EXPECT_EQ(s, nullptr);
}

TEST_F(SearchTest, StopFlagEndsTheWalkWithoutItem) {
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
  zitem* item = nullptr;
  nextnearitem(&s, &item);
  ASSERT_NE(item, nullptr);
  ideleteitem_impl(&item);
  nextnearitem(&s, &item);  // L100, owned by the tree
  ASSERT_NE(item, nullptr);
  gwork->stopflag = 1;
  // Being stopped looks like a normal end to the loop: null item, null search. The message ZZSTOP
  // is what tells the two apart. The search state is also released, which TearDown checks.
  EXPECT_EQ(nextnearitem(&s, &item), nullptr);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(s, nullptr);
  EXPECT_TRUE(msgis("ZZSTOP"));
}

TEST_F(SearchTest, ItemRangesLimitTheFirstLevelAndAreBounded) {
  zseldata sel;
  iinitseldata_impl(&sel);
  sel.blocks = parserangetext("150..250", SELK_ITEMS);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &sel, 1, &identitytrans, 0, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->refcount, 1);
  EXPECT_EQ(drain(s), (Tokens{"S:L1", "L200", "E"}));
  idelseldata_impl(&sel);

  // One range more than the table holds is refused, not written past it.
  std::string text;
  // The loop runs from 0 through kSearchRefRanges inclusive, which gives one single-number range
  // more than that constant.
  for (int i = 0; i <= kSearchRefRanges; ++i) text += std::to_string(i + 1) + ",";
  sel.blocks = parserangetext(text.c_str(), SELK_ITEMS);
  // A pointer that is not null and must never be followed. It shows that a refused start sets the
  // caller's variable to null itself instead of leaving it untouched.
  s = reinterpret_cast<zsearch*>(1);
  EXPECT_EQ(startnearsearch(&env, nullptr, 0.005f, &sel, 1, &identitytrans, 0, &s), nullptr);
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(msgok());
  clearmsg();
  idelseldata_impl(&sel);
}

TEST_F(SearchTest, RotatedIncludeCopiesComeOutPlaced) {
  Doc b{"B.DES"};
  zitemtree* blayer = b.add(b.doc->rootsection, makesection(100, "BL"));
  b.add(blayer, makeline(100, 1, 0, 2, 0));
  ztransform_tag quarter;
  // The turn takes (x, y) to (-y, x) and tx then adds 100. The line from (1, 0) to (2, 0)
  // therefore lands on (100, 1) to (100, 2).
  rottransdeg(90.0f, &quarter);
  quarter.tx = 100.0f;
  a.addinclude(layer, 400, "INC", b.doc.get(), quarter);

  for (int copy = 0; copy <= 1; ++copy) {
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, copy, &s);
    zitem* item = nullptr;
    Tokens seen;
    zcoord_tag start{}, end{};
    while (s != nullptr) {
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      seen.push_back(token(item));
      if (item->type == ITEM_LINE && s->environment.depth == 1) {
        start = {asline(item)->geom.startx, asline(item)->geom.starty};
        end = {asline(item)->geom.endx, asline(item)->geom.endy};
      }
      if (copy || item->type == ITEM_SECTION || item->type == ITEM_SECEND) ideleteitem_impl(&item);
    }
    EXPECT_EQ(seen, (Tokens{"S:L1", "L100", "L200", "S:SUB", "L100", "L200", "E", "S:INC", "S:BL",
                            "L100", "E", "E", "E"}))
        << copy;
    // Without copies the item is the one stored in B, so its coordinates are still unplaced. A
    // reader in that mode has to apply the placement itself.
    if (copy == 0) {
      EXPECT_FLOAT_EQ(start.x, 1.0f);
      EXPECT_FLOAT_EQ(end.x, 2.0f);
    } else {
      EXPECT_NEAR(start.x, 100.0f, 1e-5);
      EXPECT_NEAR(start.y, 1.0f, 1e-5);
      EXPECT_NEAR(end.y, 2.0f, 1e-5);
    }
    EXPECT_TRUE(msgok());
  }
  // b is a local and is destroyed before the fixture's document a, whose tree refers to it. The
  // tree must therefore go while b is still alive.
  a.droptree();
}

TEST_F(SearchTest, IncludeLoopStopsWithRecinc) {
  Doc b{"B.DES"};
  zitemtree* blayer = b.add(b.doc->rootsection, makesection(100, "BL"));
  b.add(blayer, makeline(100, 1, 0, 2, 0));
  a.addinclude(layer, 400, "INCB", b.doc.get(), identitytrans);
  // Closes the circle: L1 in A places B, and BL in B places A again.
  b.addinclude(blayer, 200, "INCA", a.doc.get(), identitytrans);

  zenviron top;
  initenviron(a.doc.get(), a.doc->rootsection, &top);
  for (int window = 0; window <= 1; ++window) {
    zitem* point = makeline(0, 1, 0, 1, 0);
    asline(point)->geom.length = 0.0f;
    zsearch* s = nullptr;
    startnearsearch(&top, window ? nullptr : point, 1000.0f, nullptr, 0, &identitytrans, 0, &s);
    // The limit of 1000 is far above the 100 tokens allowed below, so a short result proves that
    // the search stopped by itself and was not cut off by drain.
    const Tokens seen = drain(s, 1000);
    EXPECT_LT(seen.size(), 100u);
    EXPECT_TRUE(msgis("RECINC")) << window;
    clearmsg();
    ideleteitem_impl(&point);
  }
  // The two documents place each other, so both trees are dropped before either document is freed.
  a.droptree();
  b.droptree();
}

TEST_F(SearchTest, SearchExtentCountsSubSectionsAsBoxes) {
  zsize_tag e;
  // L1's lines span x 0 to 10 and SUB's x 20 to 30, so xmax 30 comes from the sub-section.
  EXPECT_EQ(searchextent(&env, nullptr, &e), 1);
  EXPECT_FLOAT_EQ(e.xmin, 0.0f);
  EXPECT_FLOAT_EQ(e.xmax, 30.0f);
  EXPECT_FLOAT_EQ(e.ymax, 10.0f);

  zitemtree* empty = a.add(a.doc->rootsection, makesection(200, "EMPTY"));
  zenviron there;
  initenviron(a.doc.get(), empty, &there);
  // With nothing to measure the result is 0, but the extent is still filled in, with a box around
  // the origin, so a caller can tell emptiness only by the return value.
  EXPECT_EQ(searchextent(&there, nullptr, &e), 0);
  EXPECT_FLOAT_EQ(e.xmin, -1.0f);
  EXPECT_FLOAT_EQ(e.ymax, 1.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(SearchTest, GraphicsSectionsFollowTheGraphicsMode) {
  zitem* g = makesection(500, "G");
  assection(g)->typecode = 1001;       // graphics object 1
  assection(g)->u.sub.strokecode = 10;  // filled
  zitemtree* group = a.add(layer, g);
  a.add(group, makeline(100, 40, 0, 41, 0));
  struct Case {
    int mode;
    bool fills;
    Tokens expect;
  };
  // Mode 0 hands out everything. Mode 2 keeps the markers of G but withholds its line. Mode 1
  // turns this round: the plain lines disappear, while SUB still shows up as an empty pair of
  // markers.
  const Case cases[] = {
      {0, true, {"S:L1", "L100", "L200", "S:SUB", "L100", "L200", "E", "S:G", "L100", "E", "E"}},
      {2, true, {"S:L1", "L100", "L200", "S:SUB", "L100", "L200", "E", "S:G", "E", "E"}},
      {1, true, {"S:L1", "S:SUB", "E", "S:G", "L100", "E", "E"}},
      // Without the fills flag the filter no longer selects all kinds, so
      // plain items pass again; the filled section is left out.
      {1, false, {"S:L1", "L100", "L200", "S:SUB", "L100", "L200", "E", "E"}},
  };
  for (const Case& c : cases) {
    zseldata sel;
    iinitseldata_impl(&sel);
    sel.graphicsmode = static_cast<int16_t>(c.mode);
    sel.kindflags[SELF_FILL] = c.fills ? 1 : 0;
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, &sel, 0, &identitytrans, 0, &s);
    EXPECT_EQ(drain(s), c.expect) << c.mode << " " << c.fills;
    EXPECT_TRUE(msgok());
    idelseldata_impl(&sel);
  }
}

TEST(SearchTransforms, ClassifiesPlacements) {
  struct Case {
    ztransform_tag t;
    int kind;
    float scale;
  };
  // Each transform lists the shift first and then the four matrix terms. Kind 0 is no change, 1 a
  // shift, 2 scaling or mirroring along the axes, 3 a quarter turn and 4 anything else. The
  // expected scale equals the square root of the determinant's absolute value: for 2 and 8 that is
  // sqrt(16) = 4, and a mirror gives 1.
  const Case cases[] = {
      {{0, 0, 1, 0, 0, 1}, 0, 1.0f},   {{5, 0, 1, 0, 0, 1}, 1, 1.0f},
      {{0, 0, 2, 0, 0, 8}, 2, 4.0f},   {{0, 0, -1, 0, 0, 1}, 2, 1.0f},
      {{0, 0, 0, -3, 3, 0}, 3, 3.0f},  {{0, 0, 0.6f, -0.8f, 0.8f, 0.6f}, 4, 1.0f},
      {{0, 0, 1, 0.5f, 0, 1}, 4, 1.0f},  // a shear is placed as a general transform
  };
  for (const Case& c : cases) {
    float scale = 0.0f;
    EXPECT_EQ(classifytransform(&c.t, &scale), c.kind);
    EXPECT_NEAR(scale, c.scale, 1e-6);
  }
  zseldata sel;
  iinitseldata_impl(&sel);
  EXPECT_EQ(selectionkindflags(&sel), 0);
  sel.blocks = parserangetext("1..2", SELK_LENGTHS);
  // The flags are bits collected over the chain of blocks: a length range sets 1, and the
  // orientation range chained behind it adds 2, which makes 3.
  EXPECT_EQ(selectionkindflags(&sel), 1);
  sel.blocks->nextblock = parserangetext("1", SELK_ORIENTS);
  EXPECT_EQ(selectionkindflags(&sel), 3);
  idelseldata_impl(&sel);
}

TEST_F(SearchTest, CountIncludesDoesNotEnterThem) {
  Doc b{"B.DES"};
  zitemtree* blayer = b.add(b.doc->rootsection, makesection(100, "BL"));
  Doc c{"C.DES"};
  b.addinclude(blayer, 100, "INCC", c.doc.get(), identitytrans);
  a.addinclude(layer, 400, "INCB", b.doc.get(), identitytrans);
  a.addinclude(sub, 300, "INCB2", b.doc.get(), identitytrans);
  // INCB in L1 and INCB2 in SUB make 2. B itself places C, so entering the includes would count C
  // once per placement and give 4.
  EXPECT_EQ(countincludes(a.doc.get(), layer), 2);
  EXPECT_EQ(countincludes(a.doc.get(), a.doc->rootsection), 2);
  EXPECT_EQ(countincludes(a.doc.get(), sub), 1);
  // a places b and b places c, while the locals are destroyed in the order c, b. Both trees are
  // dropped first so that none refers to a freed document.
  a.droptree();
  b.droptree();
}

}  // namespace

// Reading ahead only fetches early: every walk hands out what it would
// without it, and along a plain run of leaves the ring names the leaf the
// walk takes next.
TEST_F(SearchTest, ReadAheadFollowsTheWalkWithoutChangingIt) {
  // Adds 36 lines numbered 400 to 3900 at y 20, line i * 100 running from x i to i + 1. They
  // follow SUB without any section between them, which is the plain run the ring is measured on.
  for (int i = 4; i < 40; ++i) a.add(layer, makeline(i * 100, static_cast<float>(i), 20, i + 1.0f, 20));
  zseldata ranges;
  iinitseldata_impl(&ranges);
  ranges.blocks = parserangetext("150..250,700..1200,3000..3500", SELK_ITEMS);
  const zsize_tag box{9.5f, 25.5f, 15, 25};
  struct Case {
    const char* name;
    bool window;
    bool limited;
  };
  for (const Case c : {Case{"plain", false, false}, Case{"window", true, false}, Case{"ranges", false, true}}) {
    Tokens seen[2];
    int foretold = 0;
    for (int ahead = 0; ahead <= 1; ++ahead) {
      zsearch* s = nullptr;
      startnearsearch(&env, nullptr, 0.005f, c.limited ? &ranges : nullptr, c.limited ? 1 : 0, &identitytrans, 1,
                      &s);
      ASSERT_NE(s, nullptr) << c.name;
      if (c.window) setsearchwindow(&box, s);
      // Set before the first item is fetched, so the whole walk runs in one mode and the two token
      // lists can be compared in full.
      s->readahead = static_cast<uint8_t>(ahead);
      zitem* item = nullptr;
      while (s != nullptr) {
        // The prediction has to be taken before nextnearitem, because that call moves the walk on
        // and can also set s to null.
        const zitemtree* next = ahead && s->aheadcount > 0 ? s->ahead[s->aheadfirst] : nullptr;
        nextnearitem(&s, &item);
        if (item == nullptr) break;
        seen[ahead].push_back(token(item));
        // This search gives out copies, so the item is never the node's own record; numbers are
        // compared instead of pointers.
        if (next != nullptr && item->type == ITEM_LINE && getitemnumber(item) == getitemnumber(next->item))
          ++foretold;
        ideleteitem_impl(&item);
      }
    }
    EXPECT_EQ(seen[1], seen[0]) << c.name;
    if (!c.window && !c.limited) {
      EXPECT_GE(foretold, 34) << "the ring lost the walk";
    }
  }
  idelseldata_impl(&ranges);
  EXPECT_TRUE(msgok());
}

namespace {

// A reader that gives every copy back gets the same items as one that frees
// them: a plain line's record is written over for the next line (here the
// bridged one, whose use must be counted), while a line holding a bridge
// record, markers and sections are freed as usual.
TEST_F(SearchTest, GivenBackCopiesComeOutAsFreshOnes) {
  zbridgedata* bridge = allocbridgedata(1, 1, 0, 0);
  // The bridge is attached before the line enters the tree, so the tree's line accounts for the
  // one use that is left at the end of the test.
  a.add(layer, [&] {
    zitem* l = makeline(250, 0, 20, 10, 20);
    asline(l)->bridge = bridge;
    asline(l)->bridgekind = 1;
    return l;
  }());
  zsearch* plain = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &plain);
  // The reference run: drain frees every copy, so its tokens show what a reader that gives nothing
  // back receives.
  const Tokens expected = drain(plain);

  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &s);
  Tokens seen;
  std::vector<float> starty;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    seen.push_back(token(item));
    if (item->type == ITEM_LINE) {
      starty.push_back(asline(item)->geom.starty);
      EXPECT_EQ(item->next, nullptr);
      if (getitemnumber(item) == 250) {
        // One use belongs to the line in the tree and one to the copy just handed out. Giving the
        // copy back must bring the count down to 1 again.
        EXPECT_EQ(bridge->refcount, 2);
      }
    }
    givebacksearchitem(s, &item);
    EXPECT_EQ(item, nullptr);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(seen, (Tokens{"S:L1", "L100", "L200", "L250", "S:SUB", "L100", "L200", "E", "E"}));
  // Comparing start heights and not just numbers shows that a record written over for the next
  // line carries that line's geometry, not what the previous one left behind.
  EXPECT_EQ(starty, (std::vector<float>{0, 10, 20, 0, 10}));
  EXPECT_EQ(bridge->refcount, 1) << "the bridged copy's use was not released";
  EXPECT_TRUE(msgok());
}

}  // namespace

// A big section grown in scattered order, thinned out and holding
// sub-sections (one empty, one nested) has a lopsided tree: the walk still
// hands out every entry once, in number order, whatever the shape of the
// nodes it fetches ahead of itself.
TEST_F(SearchTest, WalkOfAnIrregularBigSectionKeepsNumberOrder) {
  // Keyed by item number, so going through the map later gives the tokens in the number order the
  // walk must keep, however the entries were inserted.
  std::map<int, Tokens> expected;
  // A fixed seed with a small generator of its own gives the same tree shape on every run and
  // platform. Unsigned arithmetic wraps by definition, and the shift by 8 drops the low bits,
  // which repeat quickly in this kind of generator.
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  std::vector<int> numbers;
  for (int n = 1000; n < 29000; n += 7) numbers.push_back(n);
  // Shuffles the 4000 numbers from 1000 to 28993 by swapping each place with a random one at or
  // before it, so that the tree does not grow in sorted order.
  for (size_t i = numbers.size() - 1; i > 0; --i) std::swap(numbers[i], numbers[static_cast<size_t>(next(static_cast<int>(i) + 1))]);
  for (int n : numbers) {
    a.add(layer, makeline(n, static_cast<float>(n), 0, static_cast<float>(n) + 1, 0));
    expected[n] = {"L" + std::to_string(n)};
  }
  for (int n : numbers) {
    if (next(3) != 0) continue;
    zitemtree* node = nullptr;
    finditembynum(layer, n, &node);
    ASSERT_NE(node, nullptr);
    // About one line in three is removed. The node is taken out of the section before it is
    // deleted, so the tree keeps no pointer to freed memory.
    unlinktreenode(node);
    ideletetree_impl(&node);
    expected.erase(n);
  }
  zitemtree* full = a.add(layer, makesection(29001, "FULL"));
  for (int n = 1; n <= 40; ++n) a.add(full, makeline(n, 0, static_cast<float>(n), 1, static_cast<float>(n)));
  zitemtree* inner = a.add(full, makesection(41, "INNER"));
  a.add(inner, makeline(5, 0, 0, 1, 1));
  Tokens fulltokens{"S:FULL"};
  for (int n = 1; n <= 40; ++n) fulltokens.push_back("L" + std::to_string(n));
  // INNER has number 41 and so comes after FULL's 40 lines. The two end markers close INNER and
  // then FULL.
  for (const char* t : {"S:INNER", "L5", "E", "E"}) fulltokens.push_back(t);
  expected[29001] = fulltokens;
  a.add(layer, makesection(29002, "EMPTY"));
  expected[29002] = {"S:EMPTY", "E"};

  // L1's original entries have numbers up to 300, below the first added number 1000, so they lead
  // the walk.
  Tokens want{"S:L1", "L100", "L200", "S:SUB", "L100", "L200", "E"};
  for (const auto& entry : expected) want.insert(want.end(), entry.second.begin(), entry.second.end());
  want.push_back("E");
  for (int copies = 0; copies <= 1; ++copies) {
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, copies, &s);
    // The walk yields well over two thousand tokens, so drain's default limit of 100 would cut it
    // short.
    EXPECT_EQ(drain(s, 100000), want) << "copies " << copies;
  }
  EXPECT_TRUE(msgok());
}
