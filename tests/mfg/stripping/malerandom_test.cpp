// The male board built on random layouts with female holes, with a fixed
// seed and random settings (zero, negative and huge ones among them): every
// result is one of the board's codes, and every element section holds
// closed outlines that lie inside the board.
#include <random>
#include <set>

#include "core/geom/itemends.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "mfg/stripping/maleboard.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Builds 25 random layouts one after another, runs MakeUpperBoard on each and checks its return
// code, the message code and the geometry it made. The geometry checks copy line items out of the
// section tree with collect, then test the copies with closed and by their extents, so the
// document itself is only read. One generator feeds each draw in turn, so adding, removing or
// reordering a draw changes the layouts that follow it.
class MaleRandom : public StripTest {
 protected:
  // Walks down through nested sections and appends copies of their line items to out; other item
  // types are left out. The caller owns the copies and must free the list.
  static void collect(zitemtree* s, zitem** out) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr) {
        collect(n, out);
      } else if (n->kind == TREE_LEAF && n->item->type == ITEM_LINE) {
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        appenditem(out, c);
      }
    });
  }
  // Every item's start meets another item's end (within 0.01).
  static bool closed(const zitem* list) {
    // An empty list counts as closed. For a square of four lines each start finds an end; take one
    // line away and the line that followed it fails.
    for (const zitem* a = list; a != nullptr; a = a->next) {
      zcoord_tag s{};
      itemstartpt(a, &s);
      bool met = false;
      for (const zitem* b = list; b != nullptr && !met; b = b->next) {
        zcoord_tag e{};
        itemendpt(b, &e);
        met = std::hypot(s.x - e.x, s.y - e.y) < 0.01f;
      }
      if (!met) return false;
    }
    return true;
  }
};

TEST_F(MaleRandom, BoardsOnRandomLayouts) {
  std::mt19937 rng(122);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // Shared pool of edge values for the settings drawn with pick(5) below.
  const float odd[] = {0, -1, 1e9f, 1, 5};
  const std::set<int> codes{1, -3, -4};
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    // The framework has already run SetUp once and will run TearDown after the last round, so each
    // round tears down first to keep the pairs matched.
    TearDown();
    SetUp();
    zitemtree* l1 = make(":L1");
    const int nx = 1 + pick(3);
    const float w = uni(40, 90), h = uni(40, 90);
    for (int i = 0; i < nx; ++i) {
      // Boxes stand 10 apart: with w = 50 they start at 0, 60 and 120.
      const float x = i * (w + 10);
      box(l1, x, 0, x + w, h);
      box(l1, x + w * 0.25f, h * 0.25f, x + w * 0.75f, h * 0.75f);
    }
    // A sheet round the layout, and strip lines out to it, on some rounds.
    if (pick(2) != 0) {
      // The right edge lies 30 beyond the last box, like the other margins: for nx = 2 and w = 50
      // the box ends at 110, the sheet at 140.
      box(make(":SHEET"), -30, -30, nx * (w + 10) + 20, h + 30, 14);
      zitemtree* strip = make(":STRIP");
      additemnode(&doc, line(100, -30, h * 0.5f, 0, h * 0.5f, 93), strip, nullptr);
      additemnode(&doc, line(200, nx * (w + 10) - 10, h * 0.5f, nx * (w + 10) + 20, h * 0.5f, 93), strip, nullptr);
      real("MSTRP.AUTO.EXT.ETYP", static_cast<float>(pick(4)));
    }
    for (const char* s : {":FSTRIP:STRIPOUT:DIE:FIXED", ":FSTRIP:STRIPIN", ":FSTRIP:CARRY", ":MSTRIP:STRIPIN",
                          ":MSTRIP:STRIPOUT:GUL", ":MSTRIP:STRIPOUT:DIE"})
      if (pick(10) != 0) make(s);
    // The section is missing in about one round in ten, hence the null test.
    if (zitemtree* holes = sec(":FSTRIP:STRIPIN"))
      for (int i = 0; i < nx; ++i)
        if (pick(4) != 0) {
          const float x = i * (w + 10);
          zitemtree* hole = addsection(holes, ("H" + std::to_string(i + 1)).c_str(), 100 + 10 * i);
          // Some holes lost their outline.
          if (pick(6) != 0) box(hole, x + w * 0.25f, h * 0.25f, x + w * 0.75f, h * 0.75f, 176);
        }
    real("MSTRP.SUGG", static_cast<float>(pick(4)));
    real("MSTRP.X1", uni(0, 20));
    real("MSTRP.X2", uni(0, 20));
    // Left unset in about one round in eight.
    if (pick(8) != 0) real("MSTRP.Y2", uni(0, 20));
    // Board sizes that cover the layout.
    real("MSTRP.XD", 2 * nx * (w + 10) + uni(0, 100));
    real("MSTRP.YD", h + uni(0, 100));
    real("MSTRP.AUTO.USEB", static_cast<float>(pick(2)));
    real("MSTRP.AUTO.USEP", static_cast<float>(pick(2)));
    real("MSTRP.AUTO.USER", static_cast<float>(pick(2)));
    real("MSTRP.AUTO.BLK.OFF", odd[pick(5)]);
    real("MSTRP.AUTO.BLK.MINA", odd[pick(5)] * 0.001f);
    real("MSTRP.AUTO.KNOFF", odd[pick(5)]);
    real("MSTRP.AUTO.PINS.DIST", odd[pick(5)]);
    real("MSTRP.AUTO.PINS.NUM", 1);
    real("MSTRP.AUTO.PINS.PIN1.USE", 1);
    real("MSTRP.AUTO.PINS.PIN1.SIZE", 3);
    real("MSTRP.AUTO.PINS.PIN1.CLRN", uni(2, 30));
    real("MSTRP.AUTO.BPIN.DIST", uni(5, 50));
    real("MSTRP.AUTO.BPIN.PNUM", 1);
    real("MSTRP.AUTO.BPIN.PIN1.SIZE", 3);
    real("MSTRP.AUTO.BPIN.PIN1.CLRN", 5);
    real("MSTRP.AUTO.RULE.OFF", odd[pick(5)]);
    real("MSTRP.AUTO.RULE.MIN", uni(5, 30));
    real("MSTRP.AUTO.RULE.POI", 2);
    real("MSTRP.AUTO.RULE.ROFF", odd[pick(5)]);
    real("MSTRP.AUTO.RULE.SPC", odd[pick(5)]);
    real("MSTRP.AUTO.XRULE.MAX", odd[pick(5)]);

    const int built = MakeUpperBoard(&doc, &view, nullptr, 1, pick(2));
    endundostep(&doc);
    EXPECT_TRUE(codes.count(built)) << built;
    // Checked before the early continue, so rounds that return -3 or -4 must leave no message
    // either.
    EXPECT_EQ(gwork->messagecode[0], ' ');
    if (built != 1) continue;
    zitem* edge = nullptr;
    collect(sec(":MSTRIP:STRIPOUT:DIE:FIXED"), &edge);
    zsize_tag board{};
    itemlistextent(edge, &board);
    EXPECT_TRUE(closed(edge));
    idelitemlist_impl(&edge);
    foreachsectionentry(sec(":MSTRIP:STRIPIN"), [&](zitemtree* element) {
      // Items lying directly in the section have no header; just the element sections are
      // examined.
      if (element->header == nullptr) return;
      zitem* items = nullptr;
      collect(element, &items);
      // Items of rules 184 and 190 are taken out of the copies and joined into one list; what
      // remains in items goes unchecked but still has to be freed.
      zitem* outlines = extractitemsbyrule(184, &items);
      iappitemlist_impl(extractitemsbyrule(190, &items), &outlines);
      if (outlines != nullptr) {
        EXPECT_TRUE(closed(outlines)) << name(element);
      }
      zsize_tag e{};
      itemlistextent(outlines, &e);
      // Without a board outline of some width there is nothing to compare against.
      if (outlines != nullptr && board.xmax > board.xmin) {
        EXPECT_GE(e.xmin, board.xmin - 0.01f);
        EXPECT_LE(e.xmax, board.xmax + 0.01f);
        EXPECT_GE(e.ymin, board.ymin - 0.01f);
        EXPECT_LE(e.ymax, board.ymax + 0.01f);
      }
      idelitemlist_impl(&outlines);
      idelitemlist_impl(&items);
    });
  }
}

}  // namespace
