// Double knives of a layout: the edge kept in the design, kept knives with
// merged bridges and nicks in knife sections, the failures that change
// nothing, the variable and inquiry modes, and the knife overlap ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/geom/transform.h"
#include "core/mfg/doubleknives.h"
#include "core/mfg/knifeoverlap.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/nickbridgecmds.h"
#include "core/model/work.h"
#include "core/ws/changeddesignsave.h"
#include "core/lang/varstore.h"
#include "core/style/plotstyles.h"
#include "core/style/ruletypes.h"
#include "wastefixture.h"

namespace {

class Knives : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    l1 = nullptr;
    strips = nullptr;
    oneups = 0;
  }
  // The design of the one-up numbered n (placing more may move the nodes).
  zitemtree* geom(int n) {
    zitemtree* node = nullptr;
    foreachsectionentry(sec(":L1"), [&](zitemtree* e) {
      if (e->firstnum == n) node = e;
    });
    zdoc_tag* d = node->header->placement->document;
    return findsection(d, d->rootsection, "GEOM");
  }
  static zitem* at(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    if (section != nullptr) finditembynum(section, number, &n);
    return n != nullptr && n->kind == TREE_LEAF ? n->item : nullptr;
  }
  static void setgaps(zitem* item, int bridges, float width, std::vector<float> nicks = {}, float nickwidth = 1) {
    auto r = std::make_unique<zbridgedata>();
    igetbridgedata_impl(item, r.get());
    r->kind = static_cast<int16_t>(bridges > 0 ? 1 : 0);
    r->count = static_cast<int16_t>(bridges);
    r->width = width;
    r->nickcount = static_cast<int16_t>(nicks.size());
    r->nickwidth = nickwidth;
    for (size_t i = 0; i < nicks.size(); ++i) r->nickcentres[i] = nicks[i];
    setitembridges(r.get(), item);
  }
  // Items of a knife section's region, in layout coordinates.
  std::vector<zitem*> region(const char* path) {
    std::vector<zitem*> out;
    zitemtree* s = sec(path);
    if (s == nullptr) return out;
    for (int n : numbers(s)) out.push_back(at(s, n));
    return out;
  }
};

TEST_F(Knives, EdgeToEdgeKeepsOneEdgeInTheDesign) {
  zitemtree* first = oneup("BOX", 0, 0);
  const int an = first->firstnum;
  zdoc_tag* design = first->header->placement->document;
  oneup("BOX", 10, 0);
  // A fixed item of the design shares the removed copies' rule type.
  additemnode(design, line(500, 2, 2, 4, 2, 32767), geom(an), nullptr);
  EXPECT_EQ(exec("KNIfe"), "      ");
  zitemtree* g = geom(an);
  EXPECT_NE(at(g, 110), nullptr);  // the right edge cuts the shared edge
  EXPECT_EQ(at(g, 130), nullptr);  // the left edge is gone from the design
  EXPECT_NE(at(g, 500), nullptr) << "the design's fixed item stays";
  // The first one-up's own left edge comes back from its knife section.
  zitemtree* knife = sec(":L1:KNIFE1");
  ASSERT_NE(knife, nullptr);
  EXPECT_EQ(knife->firstnum, an + 1);
  int regions = 0;
  zitem* back = nullptr;
  foreachsectionentry(knife, [&](zitemtree* r) {
    ++regions;
    foreachsectionentry(r, [&](zitemtree* l) { back = l->item; });
  });
  EXPECT_EQ(regions, 1);
  ASSERT_NE(back, nullptr);
  const zgeomline& b = asline(back)->geom;
  EXPECT_NEAR(b.startx, 0, 1e-4);
  EXPECT_NEAR(b.endx, 0, 1e-4);
  EXPECT_NEAR(b.length, 10, 1e-4);
}

// A special rule of the design keeps its meaning in the knife section:
// the copy there carries the layout's code for the same rule type.
TEST_F(Knives, KnifeCopyTakesTheLayoutsCodeForASpecialRule) {
  const int an = oneup("BOX", 0, 0)->firstnum;
  oneup("BOX", 10, 0);
  zdoc_tag* design = nullptr;
  foreachsectionentry(sec(":L1"), [&](zitemtree* e) {
    if (e->firstnum == an) design = e->header->placement->document;
  });
  ASSERT_NE(design, nullptr);
  auto perf = [](zdoc_tag* d, int code) {
    deftypesrecord(d);
    definevarbyname(d, "TYPES.TP1.");
    setrealvarbyname(d, "TYPES.TP1.TCODE", static_cast<float>(code));
    setrealvarbyname(d, "TYPES.TP1.GENTP", 1);
    setrealvarbyname(d, "TYPES.TP1.CUT", 1);
    setrealvarbyname(d, "TYPES.TP1.GAP", 1);
    setrealvarbyname(d, "TYPES.TP1.LAND", 0);
    settextvarbyname(d, "TYPES.TP1.NAME$", "Perf");
    setrealvarbyname(d, "TYPES.NTYPE", 1);
    clearmsg();
  };
  perf(design, 41);
  perf(&doc, 45);
  asline(at(geom(an), 130))->typecode = 41;
  EXPECT_EQ(exec("KNIfe"), "      ");
  zitemtree* knife = sec(":L1:KNIFE1");
  ASSERT_NE(knife, nullptr);
  zitem* back = nullptr;
  foreachsectionentry(knife, [&](zitemtree* r) { foreachsectionentry(r, [&](zitemtree* l) { back = l->item; }); });
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ashdr(back)->typecode, 45);
}

TEST_F(Knives, KeepLeavesTheRemovedEdgeWithItsRuleType) {
  const int an = oneup("BOX", 0, 0)->firstnum;
  oneup("BOX", 10, 0);
  EXPECT_EQ(exec("KNIfe KEEp 5"), "      ");
  ASSERT_NE(at(geom(an), 130), nullptr);
  EXPECT_EQ(ashdr(at(geom(an), 130))->typecode, 5);
  EXPECT_EQ(ashdr(at(geom(an), 110))->typecode, 1);
  EXPECT_EQ(exec("KNIfe KEEp 100"), "UIDVAL");
}

TEST_F(Knives, FailuresChangeNothing) {
  struct zcase {
    std::vector<float> dx;
    const char* code;
  };
  const zcase cases[] = {{{0}, "WILONE"}, {{0, 40}, "WILUPD"}, {{0, 0}, "INCDUP"}, {{0, 10.5f}, "LNCLOS"}};
  // A shown document also has the findings pointed out on its view.
  for (const uint8_t shown : {0, 1})
    for (const zcase& c : cases) {
      TearDown();
      SetUp();
      doc.displayed = shown;
      int first = 0;
      for (float dx : c.dx) {
        const int n = oneup("BOX", dx, 0)->firstnum;
        if (first == 0) first = n;
      }
      EXPECT_EQ(exec("KNIfe"), c.code) << c.code;
      EXPECT_EQ(sec(":L1:KNIFE1"), nullptr) << c.code;
      EXPECT_EQ(ashdr(at(geom(first), 130))->typecode, 1) << c.code;
    }
}

TEST_F(Knives, VariableModeOnlyAnswers) {
  const int an = oneup("BOX", 0, 0)->firstnum;
  oneup("BOX", 10, 0);
  EXPECT_EQ(exec("KNIfe VARiable X"), "      ");
  EXPECT_FLOAT_EQ(var("X"), 1);
  EXPECT_NE(at(geom(an), 130), nullptr);
  EXPECT_EQ(sec(":L1:KNIFE1"), nullptr);
  TearDown();
  SetUp();
  oneup("BOX", 0, 0);
  oneup("BOX", 40, 0);
  EXPECT_EQ(exec("KNIfe VARiable X"), "      ");
  EXPECT_FLOAT_EQ(var("X"), 0);
}

TEST_F(Knives, MergedBridgesAndNicksOnTheKeptKnife) {
  // A box between two larger designs: both knives have two bridged
  // stretches, so each gets kept pieces in the box's knife section.
  for (float width : {0.5f, 3.0f}) {
    TearDown();
    SetUp();
    const int an = oneup("BOX", 0, 0)->firstnum;
    const int un = oneup("U", 10, 0)->firstnum;
    oneup("U", -30, 0);
    setgaps(at(geom(an), 110), 3, width, {4.5f});
    setgaps(at(geom(un), 170), 2, width, {24.5f});
    setgaps(at(geom(un), 110), 2, width);
    EXPECT_EQ(exec("KNIfe"), "      ");
    EXPECT_EQ(at(geom(an), 110), nullptr);
    EXPECT_EQ(at(geom(un), 170), nullptr);
    zitemtree* k1 = nullptr;
    foreachsectionentry(sec(":L1"), [&](zitemtree* n) {
      if (n->firstnum == an + 1) k1 = n;
    });
    ASSERT_NE(k1, nullptr);
    int regions = 0;
    zitem* piece = nullptr;
    foreachsectionentry(k1, [&](zitemtree* r) {
      ++regions;
      foreachsectionentry(r, [&](zitemtree* l) {
        const zgeomline& g = asline(l->item)->geom;
        if (std::fabs(g.startx - 10) < 1e-3 && std::fmax(g.starty, g.endy) < 10.01f) piece = l->item;
      });
    });
    EXPECT_EQ(regions, 2);
    ASSERT_NE(piece, nullptr);
    EXPECT_NEAR(asline(piece)->geom.length, 10, 1e-3);
    auto r = std::make_unique<zbridgedata>();
    igetbridgedata_impl(piece, r.get());
    EXPECT_EQ(r->count, width < 1 ? 3 : 2) << width;
    EXPECT_FLOAT_EQ(r->width, width);
    ASSERT_EQ(r->nickcount, 1);
    EXPECT_NEAR(r->nickcentres[0], 5, 1e-3);
  }
}

// The copy with more bridges on a stretch gives the kept piece its width;
// a wider copy with fewer bridges does not.
TEST_F(Knives, TheCopyWithMoreBridgesSetsTheWidth) {
  const int an = oneup("BOX", 0, 0)->firstnum;
  const int un = oneup("U", 10, 0)->firstnum;
  oneup("U", -30, 0);
  setgaps(at(geom(an), 110), 1, 2.0f);
  setgaps(at(geom(un), 170), 6, 0.5f);
  setgaps(at(geom(un), 110), 2, 0.5f);
  EXPECT_EQ(exec("KNIfe"), "      ");
  zitemtree* k1 = nullptr;
  foreachsectionentry(sec(":L1"), [&](zitemtree* n) {
    if (n->firstnum == an + 1) k1 = n;
  });
  ASSERT_NE(k1, nullptr);
  zitem* piece = nullptr;
  foreachsectionentry(k1, [&](zitemtree* r) {
    foreachsectionentry(r, [&](zitemtree* l) {
      const zgeomline& g = asline(l->item)->geom;
      if (std::fabs(g.startx - 10) < 1e-3 && std::fmax(g.starty, g.endy) < 10.01f) piece = l->item;
    });
  });
  ASSERT_NE(piece, nullptr);
  auto r = std::make_unique<zbridgedata>();
  igetbridgedata_impl(piece, r.get());
  EXPECT_GE(r->count, 2);
  EXPECT_FLOAT_EQ(r->width, 0.5f);
}

TEST_F(Knives, NicksOfAMergedLastSegmentStayOnTheKnife) {
  // The box reaches 1.5 below the U: the knife's last cut points lie 1.5
  // apart, closer than the bridge width 3, so the last stretch merges into
  // the one before it, and the nick on it stays on the kept piece.
  const int an = oneup("BOX", 0, -1.5f)->firstnum;
  const int un = oneup("U", 10, 0)->firstnum;
  setgaps(at(geom(un), 170), 2, 3);
  setgaps(at(geom(an), 110), 0, 0, {0.7f});
  EXPECT_EQ(exec("KNIfe"), "      ");
  zitem* piece = nullptr;
  std::function<void(zitemtree*)> walk = [&](zitemtree* n) {
    foreachsectionentry(n, [&](zitemtree* e) {
      if (e->kind == TREE_INCLUDE || (e->header != nullptr && e->header->placement != nullptr)) return;
      if (e->kind != TREE_LEAF) {
        walk(e);
        return;
      }
      if (e->item == nullptr || e->item->type != ITEM_LINE) return;
      const zgeomline& g = asline(e->item)->geom;
      if (std::fabs(g.startx - 10) < 1e-3f && std::fabs(g.endx - 10) < 1e-3f && std::fmin(g.starty, g.endy) < -1.4f)
        piece = e->item;
    });
  };
  walk(sec(":L1"));
  ASSERT_NE(piece, nullptr);
  const zgeomline& g = asline(piece)->geom;
  EXPECT_NEAR(std::fmax(g.starty, g.endy), 8.5f, 1e-3f);
  auto r = std::make_unique<zbridgedata>();
  igetbridgedata_impl(piece, r.get());
  ASSERT_EQ(r->nickcount, 1);
  EXPECT_FLOAT_EQ(r->nickwidth, 1) << "the moved nick keeps its width";
  // The nick lies 0.7 above the box's foot, whichever way the piece runs.
  const float fromfoot = g.starty < g.endy ? r->nickcentres[0] : g.length - r->nickcentres[0];
  EXPECT_NEAR(fromfoot, 0.7f, 1e-3f);
}

TEST_F(Knives, PaintedGraphicsCarryNoKnives) {
  // The shared edge lies in a graphics section: filled or stroked, its
  // lines are no cutting rules.
  for (const int16_t stroke : {0, 1}) {
    TearDown();
    SetUp();
    const int an = oneup("BOX", 0, 0)->firstnum;
    oneup("BOX", 10, 0);
    zitemtree* g = geom(an);
    g->header->classcode = 1000;
    g->header->stroke = stroke;
    EXPECT_EQ(exec("KNIfe VARiable X"), "      ") << stroke;
    EXPECT_FLOAT_EQ(var("X"), stroke > 0 ? 0.0f : 1.0f) << stroke;
  }
}

TEST_F(Knives, InquirySavesTheDoubledLengthAndChangesNothing) {
  const int an = oneup("BOX", 0, 0)->firstnum;
  oneup("BOX", 10, 0);
  const float saved = knifeinquiry();
  EXPECT_NEAR(saved, 10 * 2 - 10, 1e-3);  // the removed edge in both one-ups, one given back
  EXPECT_EQ(ashdr(at(geom(an), 130))->typecode, 1);
  EXPECT_EQ(code(), "      ");
}

TEST_F(Knives, CoincidenceNeedsACommonStretch) {
  auto g = [](float x0, float y0, float x1, float y1) {
    zgeomline l{};
    l.radius = -1;
    l.startx = x0;
    l.starty = y0;
    l.endx = x1;
    l.endy = y1;
    l.length = std::hypot(x1 - x0, y1 - y0);
    return l;
  };
  float d = 0;
  EXPECT_TRUE(rulescoincide(g(0, 0, 10, 0), g(10, 0.01f, 4, 0.01f), 0.0254f, &d));
  EXPECT_FALSE(rulescoincide(g(0, 0, 10, 0), g(10, 0, 20, 0), 0.0254f, &d));  // meet at a point
  EXPECT_FALSE(rulescoincide(g(0, 0, 10, 0), g(5, 0, 5, 10), 0.0254f, &d));   // across
  EXPECT_FALSE(rulescoincide(g(0, 0, 10, 0), g(0, 0.5f, 10, 0.5f), 0.0254f, &d));
  EXPECT_NEAR(d, 0.5, 1e-4);
  EXPECT_TRUE(rulescoincide(g(0, 0, 10, 0), g(0, 0.5f, 10, 0.5f), 1.016f, &d));
}

TEST_F(Knives, CloseLinesGoToTheErrorListWhileTheFrontEndDrives) {
  iclearknifeerrlines_impl();
  iclearknifeerrlines_impl();  // an empty list clears harmlessly
  EXPECT_EQ(igetknifeerrlines_impl(), nullptr);
  oneup("BOX", 0, 0);
  oneup("BOX", 10.5f, 0);
  const int before = getguirunning();
  isetguirunning_impl(1);
  EXPECT_EQ(exec("KNIfe"), "LNCLOS");
  isetguirunning_impl(before);
  int n = 0;
  for (const zitem* i = igetknifeerrlines_impl(); i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 2);
  iclearknifeerrlines_impl();
  EXPECT_EQ(igetknifeerrlines_impl(), nullptr);
}

TEST_F(Knives, OverlapCommandUsesTheKnifeGap) {
  additemnode(&doc, line(100, 0, 0, 10, 0), doc.rootsection, nullptr);
  additemnode(&doc, line(200, 5, 0.05f, 15, 0.05f), doc.rootsection, nullptr);  // along the first
  EXPECT_EQ(exec("OKNIFE GAP 2000000"), "UILSIZ");
  EXPECT_EQ(exec("OKNIFE VARiable V GAP 0.1"), "      ");
  EXPECT_GT(var("V"), 0);
  EXPECT_NEAR(knifesettings().coincidence, 0.1, 1e-6);
  EXPECT_NEAR(knifesettings().nearby, 0.105, 1e-6);
  // The overview and old-style runs are the same test.
  const float plain = var("V");
  EXPECT_EQ(exec("OKNIFE OVERview OLD VARiable V GAP 0.1"), "      ");
  EXPECT_EQ(var("V"), plain);
  EXPECT_EQ(exec("OKNIFE KEEp 120"), "UIDVAL");
  // The command's item filter holds for both rules of a pair: the cut lines
  // pass a filter of rule type 1 and none of rule type 2.
  EXPECT_EQ(exec("OKNIFE TYPes 1 1 VARiable V GAP 0.1"), "      ");
  EXPECT_EQ(var("V"), plain);
  EXPECT_EQ(exec("OKNIFE TYPes 2 2 VARiable V GAP 0.1"), "      ");
  EXPECT_EQ(var("V"), 0);
  // With SN a named section is still the one tested; LAYERs tests the
  // working section whatever is named, and a layer that is not there is
  // left out without a message.
  zitemtree* lone = newnamedtreenode("LONE");
  lone->firstnum = lone->lastnum = 900;
  ijointree_impl(lone, doc.rootsection);
  additemnode(&doc, line(100, 0, 40, 10, 40), findsection(&doc, doc.rootsection, "LONE"), nullptr);
  EXPECT_EQ(exec("OKNIFE SN SECtion :LONE VARiable V GAP 0.1"), "      ");
  EXPECT_EQ(var("V"), 0);
  EXPECT_EQ(exec("OKNIFE SN VARiable V GAP 0.1"), "      ");
  EXPECT_GT(var("V"), 0);
  EXPECT_EQ(exec("OKNIFE LAYERs NOSUCH VARiable V GAP 0.1"), "      ");
  // With SN a section is named from the document's working section, not
  // from the view's.
  zitemtree* inner = newnamedtreenode("INNER");
  inner->firstnum = inner->lastnum = 100;
  ijointree_impl(inner, findsection(&doc, doc.rootsection, "LONE"));
  zitemtree* held = findsection(&doc, doc.rootsection, "LONE:INNER");
  ASSERT_NE(held, nullptr);
  additemnode(&doc, line(100, 0, 50, 10, 50), held, nullptr);
  additemnode(&doc, line(200, 5, 50.05f, 15, 50.05f), held, nullptr);
  const zenviron keepview = view.workenv, keepdoc = doc.workenv;
  initenviron(&doc, findsection(&doc, doc.rootsection, "LONE"), &doc.workenv);
  EXPECT_EQ(exec("OKNIFE SECtion INNER VARiable V GAP 0.1"), "USNNOT") << "the view works at the top";
  clearmsg();
  EXPECT_EQ(exec("OKNIFE SN SECtion INNER VARiable V GAP 0.1"), "      ");
  EXPECT_GT(var("V"), 0);
  view.workenv = keepview;
  doc.workenv = keepdoc;
}

TEST_F(Knives, OverlapStyleIsLookedUpOnAShownDocument) {
  additemnode(&doc, line(100, 0, 0, 10, 0), doc.rootsection, nullptr);
  additemnode(&doc, line(200, 5, 0.05f, 15, 0.05f), doc.rootsection, nullptr);
  // Not shown: the style has nothing to draw on and is not looked for.
  EXPECT_EQ(exec("OKNIFE STYle NOSUCH VARiable V GAP 0.1"), "      ");
  const uint8_t shown = doc.displayed;
  doc.displayed = 1;
  EXPECT_EQ(exec("OKNIFE STYle NOSUCH VARiable V GAP 0.1"), "UIDSTY");
  zplotstyle* style = nullptr;
  inewplotstyle_impl("Knives", &style);
  imergeuserplotstyle_impl(style);
  EXPECT_EQ(exec("OKNIFE STYle knives VARiable V GAP 0.1"), "      ");
  EXPECT_GT(var("V"), 0);
  doc.displayed = shown;
  while (gwork->plotstylelist != nullptr) {
    zplotstyle* s = gwork->plotstylelist;
    ideleteuserplotstyle_impl(&s);
  }
}

TEST_F(Knives, ChangedDesignsAndSectionNames) {
  clearchangeddesigns();
  zdoc_tag* box = oneup("BOX", 0, 0)->header->placement->document;
  zenviron e{};
  initenviron(box, findsection(box, box->rootsection, "GEOM"), &e);
  const int gui = getguirunning();
  notechangeddesign(&e, 0);  // the window front end keeps its own list
  EXPECT_EQ(changeddesigncount(), gui != 0 ? 0 : 1);
  isetguirunning_impl(0);
  notechangeddesign(&e, 3);
  notechangeddesign(&e, 3);
  isetguirunning_impl(gui);
  ASSERT_EQ(changeddesigncount(), 1);
  // Looked up again by the design's serial and the section's number.
  zenviron found{};
  int flag = -1;
  ASSERT_TRUE(changeddesignat(0, &found, &flag));
  EXPECT_EQ(found.document, box);
  EXPECT_EQ(found.node, e.node);
  EXPECT_EQ(flag, gui != 0 ? 3 : 0);
  EXPECT_FALSE(changeddesignat(1, &found, &flag));
  // A design no longer open is not found; nothing points into it.
  zdoc_tag** link = &doc.docchainnext;
  while (*link != nullptr && *link != box) link = &(*link)->docchainnext;
  ASSERT_EQ(*link, box);
  *link = box->docchainnext;
  EXPECT_FALSE(changeddesignat(0, &found, &flag));
  *link = box;
  clearchangeddesigns();
  EXPECT_EQ(changeddesigncount(), 0);
  EXPECT_FALSE(changeddesignat(0, &found, &flag));
  // KNIfe lists the design of its one-ups once.
  oneup("BOX", 10, 0);
  EXPECT_EQ(exec("KNIfe"), "      ");
  if (gui == 0) {
    ASSERT_EQ(changeddesigncount(), 1);
    ASSERT_TRUE(changeddesignat(0, &found, &flag));
    EXPECT_EQ(found.document, box);
    EXPECT_EQ(found.node, box->rootsection);
  }
  clearchangeddesigns();
  char name[11] = {};
  appendnumbertoname("REGION    ", 12, name);
  EXPECT_EQ(std::string(name, 10), "REGION12  ");
  appendnumbertoname("KNIFEABCDE", 3, name);
  EXPECT_EQ(std::string(name, 10), "KNIFEABCDE");
}

// Two designs edge to edge: one keeps the shared edge, the other loses its
// copy and has no knife to carry; both are listed for saving.
TEST_F(Knives, EveryOneUpsDesignIsListedAsChanged) {
  const int gui = getguirunning();
  isetguirunning_impl(0);
  clearchangeddesigns();
  zdoc_tag* a = oneup("BOX", 0, 0)->header->placement->document;
  zdoc_tag* b = oneup("BOXB", 10, 0)->header->placement->document;
  ASSERT_NE(a, b);
  EXPECT_EQ(exec("KNIfe"), "      ");
  std::vector<zdoc_tag*> listed;
  for (int i = 0; i < changeddesigncount(); ++i) {
    zenviron found{};
    int flag = 0;
    if (changeddesignat(i, &found, &flag)) listed.push_back(found.document);
  }
  EXPECT_EQ(listed.size(), 2u);
  EXPECT_NE(std::find(listed.begin(), listed.end(), a), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), b), listed.end());
  clearchangeddesigns();
  isetguirunning_impl(gui);
}

TEST_F(Knives, OverlapItemRanges) {
  clearcmdstate();
  for (float v : {1.0f, 400.0f, 2.0f, 3.0f, 1.5f, 2.07f}) pushcmdvalue(v);
  closekeyword(KEY_ITEMS);
  std::vector<int16_t> low, high;
  readknifeitemranges(&low, &high);
  ASSERT_EQ(low.size(), 3u);
  EXPECT_EQ(low[0], 100);
  EXPECT_EQ(high[0], 30001);
  EXPECT_EQ(high[1], 300);
  EXPECT_EQ(low[2], 150);
  EXPECT_EQ(high[2], 207);
  clearcmdstate();
}

}  // namespace

namespace {

// Straight cut lines as stretches on their carriers: "h" at y or "v" at x.
struct zstretches {
  std::vector<std::pair<std::pair<char, long>, std::pair<float, float>>> all;
  void add(const zgeomline& g) {
    const bool h = std::fabs(g.starty - g.endy) < 1e-3f;
    const long at = std::lround((h ? g.starty : g.startx) * 100);
    const float a = h ? g.startx : g.starty, b = h ? g.endx : g.endy;
    all.push_back({{h ? 'h' : 'v', at}, {std::fmin(a, b), std::fmax(a, b)}});
  }
  // Per carrier: the length cut and the length covered at least once.
  std::map<std::pair<char, long>, std::pair<float, float>> totals() const {
    auto sorted = all;
    std::sort(sorted.begin(), sorted.end());
    std::map<std::pair<char, long>, std::pair<float, float>> out;
    float reach = -1e30f;
    std::pair<char, long> last{0, 0};
    for (const auto& [carrier, s] : sorted) {
      if (carrier != last) reach = -1e30f;
      last = carrier;
      auto& t = out[carrier];
      t.first += s.second - s.first;
      t.second += std::fmax(0.0f, s.second - std::fmax(s.first, reach));
      reach = std::fmax(reach, s.second);
    }
    return out;
  }
};

}  // namespace

TEST_F(Knives, StaggeredNeighboursCutEachStretchOnce) {
  // Edges meeting two neighbours, and a neighbour reaching past the edge it
  // meets: after the fix every stretch of the layout is still cut, and once.
  const std::vector<std::vector<std::pair<float, float>>> layouts = {
      {{0, 0}, {10, 0}, {5, 10}},
      {{10, 0}, {15, 10}},
      {{0, 0}, {10, 0}, {20, 0}, {5, 10}, {15, 10}},
      {{0, 0}, {10, 0}, {20, 0}, {5, 10}, {15, 10}, {0, 20}, {10, 20}, {20, 20}},
  };
  for (size_t c = 0; c < layouts.size(); ++c) {
    TearDown();
    SetUp();
    zstretches before;
    for (auto [x, y] : layouts[c]) {
      oneup("BOX", x, y);
      const float ring[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
      for (int k = 0; k < 4; ++k) {
        zgeomline g{};
        g.startx = ring[k][0] + x;
        g.starty = ring[k][1] + y;
        g.endx = ring[k + 1][0] + x;
        g.endy = ring[k + 1][1] + y;
        before.add(g);
      }
    }
    EXPECT_EQ(exec("KNIfe"), "      ") << c;
    zstretches after;
    foreachsectionentry(sec(":L1"), [&](zitemtree* n) {
      if (n->header != nullptr && n->header->placement != nullptr && n->header->placement->document != nullptr) {
        zdoc_tag* d = n->header->placement->document;
        zitemtree* g = findsection(d, d->rootsection, "GEOM");
        for (int num : numbers(g)) {
          if (num >= 140) continue;  // the hole
          zgeomline l = asline(at(g, num))->geom;
          transgeomline(&n->header->placement->transform, &l);
          after.add(l);
        }
        return;
      }
      foreachsectionentry(n, [&](zitemtree* r) {
        foreachsectionentry(r, [&](zitemtree* l) { after.add(asline(l->item)->geom); });
      });
    });
    const auto want = before.totals();
    const auto got = after.totals();
    for (const auto& [carrier, t] : want) {
      ASSERT_TRUE(got.count(carrier)) << c << ' ' << carrier.first << carrier.second;
      EXPECT_NEAR(got.at(carrier).second, t.second, 1e-3) << c << ' ' << carrier.first << carrier.second;
      EXPECT_NEAR(got.at(carrier).first, t.second, 1e-3) << c << ' ' << carrier.first << carrier.second;
    }
    EXPECT_EQ(got.size(), want.size()) << c;
  }
}

TEST_F(Knives, FacingDesignsShareOneKnife) {
  // The top edge in two pieces, the second one-up turned half round onto
  // the first one's top: each piece lies on the other piece of the other
  // one-up, one knife seen from both sides, so one piece cuts the whole edge.
  const int an = oneup("BOX", 0, 0)->firstnum;
  zitemtree* g = geom(an);
  zgeomline& top = asline(at(g, 120))->geom;
  top.endx = 5;
  calcgeomlength(&top);
  zitemtree* b = oneup("BOX", 0, 0);
  b->header->placement->transform = ztransform_tag{10, 20, -1, 0, 0, -1};
  additemnode(b->header->placement->document, line(125, 5, 10, 0, 10), geom(an), nullptr);
  EXPECT_EQ(exec("KNIfe"), "      ");
  ASSERT_NE(at(geom(an), 125), nullptr);
  EXPECT_EQ(ashdr(at(geom(an), 125))->typecode, 1);
  EXPECT_EQ(at(geom(an), 120), nullptr);
  EXPECT_EQ(sec(":L1:KNIFE1"), nullptr);
}

TEST_F(Knives, UndoGivesTheDesignsBackTheirRules) {
  for (const char* cmd : {"KNIfe", "KNIfe KEEp 5"}) {
    TearDown();
    SetUp();
    const int an = oneup("BOX", 0, 0)->firstnum;
    oneup("BOX", 10, 0);
    EXPECT_EQ(exec(cmd), "      ") << cmd;
    EXPECT_NE(sec(":L1:KNIFE1"), nullptr) << cmd;
    EXPECT_EQ(exec("UNDO"), "      ") << cmd;
    EXPECT_EQ(sec(":L1:KNIFE1"), nullptr) << cmd;
    ASSERT_NE(at(geom(an), 130), nullptr) << cmd;
    EXPECT_EQ(ashdr(at(geom(an), 130))->typecode, 1) << cmd;
    EXPECT_EQ(numbers(geom(an)).size(), 8u) << cmd;
  }
}

namespace {

TEST_F(Knives, ChangedDesignsAreSavedToTheirOwnFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qb_changed_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const int gui = getguirunning();
  isetguirunning_impl(0);
  clearchangeddesigns();
  zdoc_tag* box = oneup("BOX", 0, 0)->header->placement->document;
  zenviron e{};
  initenviron(box, box->rootsection, &e);
  auto record = [&](const std::string& full) {
    for (const char* f : {"LAY.", "LAY.N1UPS", "LAY.FIL1.", "LAY.FIL1.NAME$", "LAY.FIL1.ONAME$"})
      definevarbyname(&doc, f);
    setrealvarbyname(&doc, "LAY.N1UPS", 1);
    settextvarbyname(&doc, "LAY.FIL1.NAME$", "box");  // the layout's record, any case
    settextvarbyname(&doc, "LAY.FIL1.ONAME$", full.c_str());
    clearmsg();
    clearchangeddesigns();
    notechangeddesign(&e, 0);
  };
  // Without a file record the design's bare name says nothing of its folder.
  notechangeddesign(&e, 0);
  ASSERT_EQ(changeddesigncount(), 1);
  EXPECT_STREQ(changeddesignpath(0), "");
  EXPECT_EQ(savechangeddesigns(), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UFANEX");
  clearmsg();
  // A folder that is not there: the code, no file, the entry kept.
  const std::string missing = (dir / "gone" / "BOX.WSP").string();
  record(missing);
  EXPECT_EQ(std::string(changeddesignpath(0)), missing);
  EXPECT_EQ(savechangeddesigns(), 0);
  EXPECT_NE(gwork->messagecode[0], ' ');
  clearmsg();
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_EQ(changeddesigncount(), 1);
  // Saved to the full path; the design keeps its own name for the layout.
  const std::string target = (dir / "BOX.WSP").string();
  record(target);
  EXPECT_EQ(savechangeddesigns(), 1);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "      ");
  EXPECT_STREQ(box->docfilename, "BOX");
  EXPECT_EQ(getcurdoc(), &doc);
  ASSERT_TRUE(fs::exists(target));
  EXPECT_GT(fs::file_size(target), 0u);
  EXPECT_EQ(changeddesigncount(), 0);
  size_t files = 0;
  for (const auto& f : fs::directory_iterator(dir)) files += f.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "no temporary file stays behind";
  // A design that closed meanwhile is passed over and stays listed.
  fs::remove(target);
  record(target);
  zdoc_tag** link = &doc.docchainnext;
  while (*link != nullptr && *link != box) link = &(*link)->docchainnext;
  ASSERT_EQ(*link, box);
  *link = box->docchainnext;
  EXPECT_EQ(savechangeddesigns(), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "      ");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(changeddesigncount(), 1);
  *link = box;
  // KNIfe lists the design; saving the layout saves it too.
  clearchangeddesigns();
  oneup("BOX", 10, 0);
  EXPECT_EQ(exec("KNIfe"), "      ");
  ASSERT_EQ(changeddesigncount(), 1);
  EXPECT_EQ(std::string(changeddesignpath(0)), target);
  const std::string layout = (dir / "LAYOUT.QRD").string();
  // A part of the layout is not saved while the designs it changed wait.
  EXPECT_EQ(exec("SAVE '" + layout + "' SECtion :L1"), "UIKCON");
  EXPECT_FALSE(fs::exists(layout));
  EXPECT_EQ(changeddesigncount(), 1);
  // With its one-ups in its own file the layout carries the changes there:
  // the designs' files are left alone and the designs stay listed.
  const std::string whole = (dir / "WHOLE.QRD").string();
  EXPECT_EQ(exec("SAVE '" + whole + "' LAYOUT"), "      ");
  EXPECT_TRUE(fs::exists(whole));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(changeddesigncount(), 1);
  EXPECT_EQ(exec("SAVE '" + layout + "'"), "      ");
  EXPECT_TRUE(fs::exists(layout));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(changeddesigncount(), 0);
  clearchangeddesigns();
  isetguirunning_impl(gui);
  fs::remove_all(dir);
}

// A design placed from a layout that has a side takes, when its entry asks
// for it, the layout's side turned by its placement: a mirrored one-up lies
// the other way up.
TEST_F(Knives, ChangedDesignsTakeTheLayoutsSideByTheirPlacement) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qb_side_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const int gui = getguirunning();
  isetguirunning_impl(0);
  zdoc_tag* box = oneup("BOX", 0, 0)->header->placement->document;
  zitemtree* flipped = oneup("SHELF", 50, 0);
  flipped->header->placement->transform.m11 = -1;
  zdoc_tag* shelf = flipped->header->placement->document;
  box->loaded = shelf->loaded = 1;  // as one-ups read from their files are
  zdoc_tag* loose = addembeddoc(&doc, "LOOSE");
  EXPECT_EQ(placementside(&doc, box), 1);
  EXPECT_EQ(placementside(&doc, shelf), -1);
  EXPECT_EQ(placementside(&doc, loose), 0);

  clearmsg();
  definevarbyname(&doc, "SIDE");
  setrealvarbyname(&doc, "SIDE", -1);
  for (const char* f : {"LAY.", "LAY.N1UPS", "LAY.FIL1.", "LAY.FIL1.NAME$", "LAY.FIL1.ONAME$", "LAY.FIL2.",
                        "LAY.FIL2.NAME$", "LAY.FIL2.ONAME$"})
    definevarbyname(&doc, f);
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "BOX");
  settextvarbyname(&doc, "LAY.FIL1.ONAME$", (dir / "BOX.WSP").string().c_str());
  settextvarbyname(&doc, "LAY.FIL2.NAME$", "SHELF");
  settextvarbyname(&doc, "LAY.FIL2.ONAME$", (dir / "SHELF.WSP").string().c_str());
  clearmsg();
  clearchangeddesigns();
  zenviron e{};
  initenviron(box, box->rootsection, &e);
  notechangeddesign(&e, 0);
  initenviron(shelf, shelf->rootsection, &e);
  notechangeddesign(&e, 1);
  ASSERT_EQ(changeddesigncount(), 2);
  EXPECT_EQ(savechangeddesigns(), 2);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "      ");
  float side = 0;
  EXPECT_EQ(getrealvarbyname(box, "SIDE", &side), 0) << "its entry did not ask for the side";
  clearmsg();
  ASSERT_NE(getrealvarbyname(shelf, "SIDE", &side), 0);
  EXPECT_EQ(side, 1.0f);
  clearchangeddesigns();
  isetguirunning_impl(gui);
  fs::remove_all(dir);
}

}  // namespace
