// The item filter test: kind flags, attribute blocks, the section tests,
// filters for placed sections, the item-number range table and the window
// tests.
#include "core/model/itemfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"

namespace {

// Radians per degree. The angle ranges and item angles in these tests are stored in radians, so a
// case written as 350.0f * kDeg stays readable in degrees.
constexpr float kDeg = 0.01745329f;

// Holds one allocated item and deletes it on scope exit. Helpers take it by reference: a copy
// would hold the same pointer, and both destructors would delete the one item.
struct ItemPtr {
  zitem* p = nullptr;
  explicit ItemPtr(int32_t type) { allocitem(&p, type); }
  ~ItemPtr() { ideleteitem_impl(&p); }
  zitem* get() const { return p; }
};

// Builds selection data for one case. Blocks added by the helpers are handed to f.blocks and freed
// nowhere else in the tests, so the destructor's idelseldata_impl call is their one release.
struct Filter {
  zseldata f{};
  Filter() { iinitseldata_impl(&f); }
  ~Filter() { idelseldata_impl(&f); }
  zseldata* get() { return &f; }
  // Clears the flags before setting the listed ones, so a second call replaces the first choice
  // instead of adding to it.
  void only(std::initializer_list<int> flags) {
    clearselflags(&f);
    for (int i : flags) f.kindflags[i] = 1;
  }
  // Makes one block whose ranges are alternatives linked through nextrange, then pushes it on the
  // front of f.blocks. Only the first range carries nextblock. The list must hold at least one
  // range, as head is dereferenced after the loop, and the bounds must fit 16 bits. Because of the
  // push, the block added last comes first in the chain.
  void ints(int kind, std::initializer_list<std::pair<int, int>> rs) {
    zselblock* head = nullptr;
    zselblock** slot = &head;
    for (auto [a, b] : rs) {
      zselblock* r = allocselblock();
      r->kind = kind;
      r->u.i.rangefrom = static_cast<int16_t>(a);
      r->u.i.rangeto = static_cast<int16_t>(b);
      *slot = r;
      // slot moves on to the link field of the new range, so ranges keep the order in which they
      // were written.
      slot = &r->nextrange;
    }
    head->nextblock = f.blocks;
    f.blocks = head;
  }
  // Adds a block with a single range and stores the bounds unchanged, so angles must already be in
  // radians.
  void reals(int kind, float a, float b) {
    zselblock* r = allocselblock();
    r->kind = kind;
    r->u.r.rangefrom = a;
    r->u.r.rangeto = b;
    r->nextblock = f.blocks;
    f.blocks = r;
  }
  void text(int kind, const char* t) {
    zselblock* r = allocselblock();
    r->kind = kind;
    // The buffer is zeroed and the copy stops one byte short of its end, so the text stays
    // terminated even when a long pattern is cut.
    std::memset(r->u.text, 0, sizeof r->u.text);
    std::strncpy(r->u.text, t, sizeof r->u.text - 1);
    r->nextblock = f.blocks;
    f.blocks = r;
  }
};

// The caller owns the returned holder; the tests put it in a unique_ptr. A negative radius gives a
// straight line from (0,0) to (10,0). Otherwise the arc runs from (radius,0) to (0,radius): radius
// 5 gives a length of 5 * 1.5708 = 7.854.
ItemPtr* makeline(float radius, int16_t code = 1, uint8_t subtype = 0, int16_t pointage = 2) {
  auto* i = new ItemPtr(ITEM_LINE);
  zlineitem* l = asline(i->get());
  l->typecode = code;
  l->bridgeset = subtype;
  l->pointage = pointage;
  if (radius < 0.0f) {
    // The radius field of -1 is what marks the geometry as straight; the first field is the
    // length, 10.
    l->geom = {10.0f, -1.0f, 0, 0, 10, 0, 0, 0, 0};
  } else {
    // A quarter arc about the origin (a zero radius keeps the point arc).
    l->geom = {radius * 1.5707964f, radius, radius, 0, 0, radius, 0, 0, 1.5707964f};
  }
  return i;
}

// Without a document the filter has no rule type records to consult, which changes the outcome of
// the generic type and rotary blocks below.
bool passes(Filter& f, const ItemPtr& item, zdoc_tag* doc = nullptr) {
  return itempassesselfilter(doc, f.f, item.get());
}

TEST(ItemFilter, KindFlags) {
  std::unique_ptr<ItemPtr> straight(makeline(-1.0f));
  std::unique_ptr<ItemPtr> arc(makeline(5.0f));
  std::unique_ptr<ItemPtr> point(makeline(0.0f));
  ItemPtr text(ITEM_TEXT), dim(ITEM_DIM3), con(ITEM_CONLINE), filewin(ITEM_FILEWIN),
      section(ITEM_SECTION), end(ITEM_SECEND);
  // No flag is set yet, which stands for all kinds, but a section end marker still fails.
  Filter f;
  EXPECT_TRUE(passes(f, *straight));
  EXPECT_FALSE(passes(f, end));
  f.only({SELF_STRAIGHT});
  EXPECT_TRUE(passes(f, *straight));
  EXPECT_FALSE(passes(f, *arc));
  // A point has radius 0, which is not negative, so it is refused as a straight line and accepted
  // as an arc further down.
  EXPECT_FALSE(passes(f, *point));
  // The section item passes although just straight lines are flagged: the kind flags do not hold
  // it back.
  EXPECT_TRUE(passes(f, section));
  f.only({SELF_ARC, SELF_DIMENSION});
  EXPECT_TRUE(passes(f, *arc));
  EXPECT_TRUE(passes(f, *point));
  EXPECT_TRUE(passes(f, dim));
  EXPECT_FALSE(passes(f, text));
  EXPECT_FALSE(passes(f, con));
  // The file window flag alone does not let a file window through; with the text flag beside it
  // the same item passes.
  f.only({SELF_FILEWIN});
  EXPECT_FALSE(passes(f, filewin));
  f.only({SELF_FILEWIN, SELF_TEXT});
  EXPECT_TRUE(passes(f, filewin));
}

// A block may test a value that an item does not have. Whether such an item then fails depends on
// whether kind flags were given, so the same block is tried both ways.
TEST(ItemFilter, BlocksThatDoNotApply) {
  std::unique_ptr<ItemPtr> line3(makeline(-1.0f, 1, 3));
  std::unique_ptr<ItemPtr> line4(makeline(-1.0f, 1, 4));
  ItemPtr text(ITEM_TEXT);
  Filter f;
  f.ints(SELK_SUBTYPES, {{3, 3}});
  // All kinds: a text has no subtype and fails.
  EXPECT_TRUE(passes(f, *line3));
  EXPECT_FALSE(passes(f, *line4));
  EXPECT_FALSE(passes(f, text));
  // Kind keywords given: the block is ignored for texts.
  f.only({SELF_STRAIGHT, SELF_ARC, SELF_TEXT});
  EXPECT_TRUE(passes(f, text));
  EXPECT_TRUE(passes(f, *line3));
  EXPECT_FALSE(passes(f, *line4));

  // Classes and the 35..44 kinds never fail an item they do not apply to.
  Filter g;
  g.ints(SELK_CLASSES, {{5, 5}});
  g.ints(SELK_FONTTYPE, {{9, 9}});
  EXPECT_TRUE(passes(g, *line3));
}

// The end angles are worked out only for a rotation block, wherever it
// lies in the chain of blocks.
TEST(ItemFilter, RotationBlockAmongOthers) {
  std::unique_ptr<ItemPtr> straight(makeline(-1.0f, 1, 3));
  // Replaces the default horizontal line by one from (0,0) to (10,10), of length sqrt(200) and at
  // 45 degrees. It lies within 40..50 and outside -5..5.
  asline(straight->get())->geom = {14.142136f, -1.0f, 0, 0, 10, 10, 0, 0, 0};
  struct Case {
    float from, to;
    bool passes;
  } cases[] = {{40.0f, 50.0f, true}, {-5.0f, 5.0f, false}};
  for (const Case& c : cases) {
    Filter f;
    f.reals(SELK_LINROT, c.from * kDeg, c.to * kDeg);
    // Pushed after the rotation block, this one stands before it in the chain. The line has
    // subtype 3 and passes it, so the result hangs on the rotation block in second place.
    f.ints(SELK_SUBTYPES, {{3, 3}});
    EXPECT_EQ(passes(f, *straight), c.passes) << c.from;
  }
}

TEST(ItemFilter, GraphicsModeOneKeepsOnlySections) {
  std::unique_ptr<ItemPtr> line(makeline(-1.0f));
  ItemPtr section(ITEM_SECTION);
  Filter f;
  // No flags or blocks are set, so it is the mode alone that refuses the line.
  f.f.graphicsmode = 1;
  EXPECT_FALSE(passes(f, *line));
  EXPECT_TRUE(passes(f, section));
}

TEST(ItemFilter, ValueRanges) {
  std::unique_ptr<ItemPtr> point(makeline(0.0f));
  std::unique_ptr<ItemPtr> straight(makeline(-1.0f));
  std::unique_ptr<ItemPtr> p15(makeline(-1.0f, 1, 0, 255));
  {
    Filter f;
    // The point's radius 0 is on the lower bound and passes. The straight line, with its stored
    // -1, does not count as a small radius.
    f.reals(SELK_RADIUSS, 0.0f, 1.0f);
    EXPECT_TRUE(passes(f, *point));
    EXPECT_FALSE(passes(f, *straight));
  }
  {
    Filter f;
    // A stored pointage of 255 stands for 1.5, so it matches 1.5 and, in the next filter, not 255.
    // The straight line has the default 2 and fails.
    f.reals(SELK_POINTAGES, 1.5f, 1.5f);
    EXPECT_TRUE(passes(f, *p15));
    EXPECT_FALSE(passes(f, *straight));
    Filter g;
    g.reals(SELK_POINTAGES, 255.0f, 255.0f);
    EXPECT_FALSE(passes(g, *p15));
  }
  {
    // The line is 10 long, yet a range starting at 10.004 accepts it and one starting at 10.006
    // does not. The bounds are therefore compared with a tolerance between those two margins.
    Filter f;
    f.reals(SELK_LENGTHS, 10.004f, 11.0f);
    EXPECT_TRUE(passes(f, *straight));
    Filter g;
    g.reals(SELK_LENGTHS, 10.006f, 11.0f);
    EXPECT_FALSE(passes(g, *straight));
  }
  {
    ItemPtr text(ITEM_TEXT);
    Filter f;
    // The lower bound is greater than the upper, so the range runs through zero: 350 up to 360,
    // then 0 to 10. Both 355 and 5 lie in it, the bound 350 counts, and 345 and 20 are outside.
    f.reals(SELK_ORIENTS, 350.0f * kDeg, 10.0f * kDeg);
    for (float deg : {5.0f, 355.0f, 350.0f, 0.0f}) {
      astext(text.get())->cell.angle = deg * kDeg;
      EXPECT_TRUE(passes(f, text)) << deg;
    }
    for (float deg : {20.0f, 180.0f, 345.0f}) {
      astext(text.get())->cell.angle = deg * kDeg;
      EXPECT_FALSE(passes(f, text)) << deg;
    }
  }
  {
    zbridgedata* bridge = allocbridgedata(1, 2, 0, 0);
    // Equal to both ends of the WIDTHS range below, which is a range of one value.
    bridge->width = 3.0f;
    asline(straight->get())->bridge = bridge;
    Filter f;
    f.ints(SELK_BRIDGES, {{2, 2}});
    f.reals(SELK_WIDTHS, 3.0f, 3.0f);
    EXPECT_TRUE(passes(f, *straight));
    Filter g;
    g.ints(SELK_BRINUM, {{0, 1}});
    EXPECT_FALSE(passes(g, *straight));
  }
}

TEST(ItemFilter, GenericTypesOfSpecialRules) {
  // With no document to look in, type code 45 counts as generic type 20, while code 3 falls within
  // 1..19.
  std::unique_ptr<ItemPtr> special(makeline(-1.0f, 45));
  std::unique_ptr<ItemPtr> plain(makeline(-1.0f, 3));
  Filter twenty;
  twenty.ints(SELK_GENTYPES, {{20, 20}});
  Filter low;
  low.ints(SELK_GENTYPES, {{1, 19}});
  EXPECT_TRUE(passes(twenty, *special));
  EXPECT_FALSE(passes(low, *special));
  EXPECT_TRUE(passes(low, *plain));

  // With a document the rule type record decides.
  auto doc = std::make_unique<zdoc_tag>();
  zruletype wave{};
  wave.code = 45;
  wave.gentype = 7;
  wave.kind = RKIND_WAVE;
  wave.rotary = 1;
  // The document now points at a local record, which has to be unhooked before the test ends.
  doc->ruletypes = &wave;
  Filter seven;
  seven.ints(SELK_GENTYPES, {{7, 7}});
  EXPECT_TRUE(passes(seven, *special, doc.get()));
  Filter one;
  one.ints(SELK_GENTYPES, {{1, 1}});
  EXPECT_TRUE(passes(one, *special, doc.get()));  // a plain wave counts as type 1
  // With this half set the wave no longer counts as type 1, though its record is otherwise
  // unchanged.
  wave.param5.half[0] = 1;                         // partial cut
  EXPECT_FALSE(passes(one, *special, doc.get()));
  Filter rotary;
  // The range 0..0 does not matter here: the record has rotary = 1 and still passes. The record's
  // flag decides, so the flat block refuses the same item.
  rotary.ints(SELK_ROTARY, {{0, 0}});
  Filter flat;
  flat.ints(SELK_FLAT, {{0, 0}});
  EXPECT_TRUE(passes(rotary, *special, doc.get()));
  EXPECT_FALSE(passes(flat, *special, doc.get()));
  // Without a document no record says that the type is rotary, so the item fails, and the lookup
  // leaves no message behind.
  EXPECT_FALSE(passes(rotary, *special));
  EXPECT_TRUE(msgok());
  // wave is declared after doc and so is destroyed first; unhooking it keeps the document's
  // destructor from meeting a dead record.
  doc->ruletypes = nullptr;
}

TEST(ItemFilter, SectionsByClassAndName) {
  ItemPtr sec(ITEM_SECTION);
  zsectionitem* s = assection(sec.get());
  // The name field is ten characters padded with blanks and has no terminator, hence memcpy with
  // the full length.
  std::memcpy(s->name, "PANEL1    ", 10);
  s->typecode = 7;
  {
    Filter f;
    f.ints(SELK_CLASSES, {{0, 2}});
    EXPECT_FALSE(passes(f, sec));
    f.ints(SELK_TYPES, {{1, 1}});  // ignored for sections
    f.ints(SELK_CLASSES, {{7, 7}});
    EXPECT_FALSE(passes(f, sec));  // every block must pass
  }
  // Patterns ignore case. A blank separates alternative names, ? stands for one character and =
  // for any rest. PANEL fails because the whole name must match, =2 because the name ends in 1,
  // and an empty pattern matches nothing.
  const struct {
    const char* pattern;
    bool want;
  } cases[] = {{"PANEL1", true}, {"pan=", true}, {"X Y P?NEL1", true}, {"PANEL", false},
               {"=2", false}, {"", false}, {"=", true}};
  for (const auto& c : cases) {
    Filter f;
    f.text(SELK_SNAMES, c.pattern);
    EXPECT_EQ(passes(f, sec), c.want) << c.pattern;
  }
  // A name that starts with a blank is not held to the name block, so even a pattern that does not
  // fit lets it pass.
  std::memcpy(s->name, " HIDDEN   ", 10);
  Filter g;
  g.text(SELK_SNAMES, "NOTHING");
  EXPECT_TRUE(passes(g, sec));

  // An include passes any class block and is matched by its file name.
  s->include = 1;
  std::strcpy(s->u.filename, "box12.dsn");
  Filter inc;
  // The class is still 7, outside 0..2, so the pass shows that the include flag overrides the
  // class block. BOX= then matches box12.dsn regardless of case.
  inc.ints(SELK_CLASSES, {{0, 2}});
  inc.text(SELK_INCLUDE, "BOX=");
  EXPECT_TRUE(passes(inc, sec));
}

// The nodes form a chain of parents: deep lies in sub and sub in layer, which has no parent. They
// are plain locals, so nothing here is freed.
TEST(ItemFilter, SectionNodeTests) {
  zsechead layerhead{}, subhead{}, deephead{};
  zitemtree layer{}, sub{}, deep{};
  layer.header = &layerhead;
  sub.header = &subhead;
  deep.header = &deephead;
  subhead.parentnode = &layer;
  deephead.parentnode = &sub;
  subhead.classcode = 12;
  sub.firstnum = 300;
  Filter f;
  EXPECT_TRUE(sectionclasspasses(f.get(), &sub));
  f.ints(SELK_CLASSES, {{12, 12}});
  // Each call pushes to the front, so the 12..12 block added first is the last in the chain. Class
  // 12 therefore passes, and class 1 fails although this block covers it.
  f.ints(SELK_CLASSES, {{0, 2}});  // the last CLASSES block counts
  EXPECT_TRUE(sectionclasspasses(f.get(), &sub));
  subhead.classcode = 1;
  EXPECT_FALSE(sectionclasspasses(f.get(), &sub));
  zplacement placement{};
  // A placed section passes whatever its class: the code is still 1, which failed just before.
  subhead.placement = &placement;
  EXPECT_TRUE(sectionclasspasses(f.get(), &sub));

  // The list is compared with firstnum, here 300, and the count limits how much of it is read:
  // with 1 only 100 is seen. The top node and the node two levels down pass even an empty list, so
  // it restricts just the direct children of the top.
  const uint16_t list[] = {100, 300};
  EXPECT_TRUE(layerinlist(&sub, list, 2));
  EXPECT_FALSE(layerinlist(&sub, list, 1));
  EXPECT_TRUE(layerinlist(&layer, list, 0));
  EXPECT_TRUE(layerinlist(&deep, list, 0));
}

TEST(ItemFilter, ItemRangeTableRefusesMoreThan800) {
  for (int n : {800, 801}) {
    Filter f;
    std::vector<std::pair<int, int>> rs;
    zselblock* head = nullptr;
    zselblock** slot = &head;
    for (int i = 0; i < n; ++i) {
      zselblock* r = allocselblock();
      r->kind = SELK_ITEMS;
      // Gives separate ranges 1..5, 11..15 and so on. The last of 800 is 7991..7995, and all
      // bounds fit 16 bits.
      r->u.i.rangefrom = static_cast<int16_t>(i * 10 + 1);
      r->u.i.rangeto = static_cast<int16_t>(i * 10 + 5);
      *slot = r;
      slot = &r->nextrange;
    }
    f.f.blocks = head;
    auto search = std::make_unique<zsearch>();
    // A leftover count, so that the checks show it being overwritten or reset.
    search->refcount = 7;
    clearmsg();
    getselblockitems(search.get(), 1, f.get());
    if (n == 800) {
      EXPECT_TRUE(msgok());
      EXPECT_EQ(search->refcount, 800);
      EXPECT_EQ(search->reffrom[799], 7991);
      EXPECT_EQ(search->refto[799], 7995);
    } else {
      // One range too many refuses the whole table; it is not cut to the first 800.
      EXPECT_TRUE(msgis("UIRNGS"));
      EXPECT_EQ(search->refcount, 0);
    }
    clearmsg();
    // With 0 as the second argument no ranges are taken, whatever the filter holds.
    getselblockitems(search.get(), 0, f.get());
    EXPECT_EQ(search->refcount, 0);
  }
}

TEST(ItemFilter, TransformedFilter) {
  Filter f;
  f.reals(SELK_LENGTHS, 1.0f, 2.0f);
  f.reals(SELK_ORIENTS, 10.0f * kDeg, 30.0f * kDeg);
  f.ints(SELK_TYPES, {{4, 4}});
  zselblock* w = allocselblock();
  w->kind = SELK_WINDOW;
  w->u.box = {0, 1, 0, 1};
  // Windows hang on a list of their own, apart from the value blocks.
  f.f.windows = w;
  f.f.level = 3;
  // Scale by 2 and turn a quarter turn.
  const ztransform_tag t = {0.0f, 0.0f, 0.0f, -2.0f, 2.0f, 0.0f};
  zseldata out{};
  transformseldata(f.f, &t, &out);
  const zselblock* len = findselblock(&out, SELK_LENGTHS);
  ASSERT_NE(len, nullptr);
  EXPECT_FLOAT_EQ(len->u.r.rangefrom, 2.0f);
  EXPECT_FLOAT_EQ(len->u.r.rangeto, 4.0f);
  const zselblock* ori = findselblock(&out, SELK_ORIENTS);
  ASSERT_NE(ori, nullptr);
  EXPECT_NEAR(ori->u.r.rangefrom, 100.0f * kDeg, 1e-5);
  EXPECT_NEAR(ori->u.r.rangeto, 120.0f * kDeg, 1e-5);
  EXPECT_EQ(findselblock(&out, SELK_TYPES)->u.i.rangefrom, 4);
  // The window is not carried through a turning transform, but the identity below keeps it with
  // its box.
  EXPECT_EQ(out.windows, nullptr);
  EXPECT_EQ(out.level, 3);
  // out is emptied before it is filled again, since the second call writes a new result into it.
  idelseldata_impl(&out);
  const ztransform_tag id = {0, 0, 1, 0, 0, 1};
  transformseldata(f.f, &id, &out);
  ASSERT_NE(out.windows, nullptr);
  EXPECT_EQ(out.windows->u.box.xmax, 1.0f);
  idelseldata_impl(&out);
}

TEST(ItemFilter, WindowTests) {
  // The first field chooses the test: 1 asks for the whole item to lie inside, 0 is content with a
  // crossing. Both windows cover 0..10 in x and y.
  zselwindow inside{1, 0, {0, 10, 0, 10}, nullptr, nullptr};
  zselwindow crossing{0, 0, {0, 10, 0, 10}, nullptr, nullptr};
  const zgeomline in = {5, -1, 1, 1, 6, 1, 0, 0, 0};
  const zgeomline across = {10, -1, 5, 5, 15, 5, 0, 0, 0};
  const zgeomline outside = {10, -1, 20, 5, 30, 5, 0, 0, 0};
  // Its extent overlaps the window's corner, the line itself passes by.
  const zgeomline diagonal = {4, -1, 8, 13, 13, 8, 0, 0, 0};
  EXPECT_TRUE(segmentinwindow(&inside, &in));
  EXPECT_FALSE(segmentinwindow(&inside, &across));
  EXPECT_TRUE(segmentinwindow(&crossing, &across));
  EXPECT_FALSE(segmentinwindow(&crossing, &outside));
  EXPECT_FALSE(segmentinwindow(&crossing, &diagonal));

  // The end points lie on the window's own corners, so the border counts as inside.
  EXPECT_TRUE(edgeinwindow(&inside, {0, 0}, {10, 10}));
  EXPECT_FALSE(edgeinwindow(&inside, {5, 5}, {15, 5}));
  EXPECT_TRUE(edgeinwindow(&crossing, {5, 5}, {15, 5}));
  EXPECT_FALSE(edgeinwindow(&crossing, {8, 13}, {13, 8}));

  ItemPtr image(ITEM_IMAGE);
  zimageitem* im = asimage(image.get());
  // A square from 8 to 12 straddles the corner (10,10), enough for crossing but not for inside.
  // Shifted by 6 it spans 2 to 6 and lies wholly within.
  im->corners[0] = {8, 8};
  im->corners[1] = {12, 8};
  im->corners[2] = {8, 12};
  im->corners[3] = {12, 12};
  EXPECT_TRUE(cornersinwindow(&crossing, im));
  EXPECT_FALSE(cornersinwindow(&inside, im));
  for (zcoord_tag& c : im->corners) c = {c.x - 6, c.y - 6};
  EXPECT_TRUE(cornersinwindow(&inside, im));

  ItemPtr con(ITEM_CONLINE);
  zconitem* c = ascon(con.get());
  c->kind = 0;
  c->point = {5, 5};
  // The construction line is horizontal through (5,5) and has no ends, so it crosses the window
  // but cannot lie inside it. At y = 50 it misses altogether.
  c->vector = {1, 0};
  EXPECT_TRUE(conlineinwindow(&crossing, c));
  EXPECT_FALSE(conlineinwindow(&inside, c));
  c->point = {5, 50};
  EXPECT_FALSE(conlineinwindow(&crossing, c));
}

}  // namespace
