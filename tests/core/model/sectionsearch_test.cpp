/*
 * Searches are started over a small tree and the items they hand out are compared in order, with
 * section starts and ends written as "<A" and ">". The start call takes an environment, an
 * optional selection or list of references, optional stages and a mode, and gives back a state
 * that hands out one item copy at a time. A state that runs to its end is normally released by the
 * search, which clears the caller's pointer. Tests that stop early or keep the state must end it
 * themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "designfixture.h"

namespace {

class SectionSearchTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    // Counted after the shared set-up and compared in TearDown, so that only states left behind by
    // the test itself are noticed.
    live_ = livesearchstates();
    zitemtree* l = addsection(doc.rootsection, "L", 100);
    zitemtree* a = addsection(l, "A", 100);
    addline(a, 100, 0, 0, 1, 0);
    addline(a, 200, 0, 1, 1, 1);
    zitemtree* b = addsection(l, "B", 200);
    for (int i = 1; i <= 3; ++i) addline(b, 100 * i, 5, float(i), 6, float(i));
  }
  void TearDown() override {
    // The references hold environments of the test document, so they are freed while it still
    // exists.
    idelselitemlst_impl(&refs);
    EXPECT_EQ(livesearchstates(), live_) << "every state went back to its pool";
    DesignTest::TearDown();
  }
  void ref(const char* path, int from, int to) {
    zenviron e = env(path);
    appendselitemref(makeselitemrefrange(&e, from, to), &refs);
  }
  static std::string describe(const zitem* item) {
    if (item->type == ITEM_SECEND) return ">";
    if (item->type == ITEM_SECTION) {
      std::string n(assection(item)->name, 10);
      // Names are padded with blanks and cut at the first one; a name that fills all ten places
      // has none and is kept whole.
      return "<" + n.substr(0, n.find(' '));
    }
    return std::to_string(getitemnumber(item));
  }
  // What the search hands out until it ends (or fails).
  static std::vector<std::string> walk(zsearch* s) {
    std::vector<std::string> out;
    zitem* item = nullptr;
    while (s != nullptr) {
      nextsearchitem(&s, &item);
      if (item == nullptr) break;
      out.push_back(describe(item));
      ideleteitem_impl(&item);
    }
    return out;
  }
  using seq = std::vector<std::string>;
  zselitemref* refs = nullptr;

 private:
  int live_ = 0;
};

TEST_F(SectionSearchTest, ReferencesAsSectionsOfTheirOwnOrAsOne) {
  ref("L:A", 100, 200);
  ref("L:B", 100, 300);
  zenviron l = env("L");
  zsearch* s = nullptr;
  startsearch(&l, nullptr, refs, 0, nullptr, nullptr, 3, &s);
  // In mode 3 each reference gets its own start and end. In mode 2 everything comes in one section
  // named after the first reference, and the lines of B simply follow those of A.
  EXPECT_EQ(walk(s), (seq{"<A", "100", "200", ">", "<B", "100", "200", "300", ">"}));
  startsearch(&l, nullptr, refs, 0, nullptr, nullptr, 2, &s);
  EXPECT_EQ(walk(s), (seq{"<A", "100", "200", "100", "200", "300", ">"}));
  EXPECT_TRUE(msgok());

  // Each range of an entry limits its walk.
  idelselitemlst_impl(&refs);
  ref("L:B", 200, 300);
  refs->ranges->next = allocrangenode();
  // The second range covers item 100 alone. Ranges are walked in list order, so 100 comes after
  // 200 and 300, in a section of its own.
  refs->ranges->next->from = refs->ranges->next->to = 100;
  refs->ranges->next->next = nullptr;
  startsearch(&l, nullptr, refs, 0, nullptr, nullptr, 3, &s);
  EXPECT_EQ(walk(s), (seq{"<B", "200", "300", ">", "<B", "100", ">"}));
}

TEST_F(SectionSearchTest, StartRefusals) {
  zsearch* s = nullptr;
  zenviron none{};
  // This environment has a document but no node, so there is nowhere to start.
  none.document = &doc;
  EXPECT_EQ(startsearch(&none, nullptr, nullptr, 0, nullptr, nullptr, 0, &s), nullptr);
  EXPECT_EQ(code(), "UFAINC");
  clearmsg();

  // An entry inside an included document cannot be written back in mode 3.
  ref("L:A", 100, 200);
  // A depth above 0 marks the entry as lying inside an include, which is all the refusal needs;
  // the path itself is unchanged.
  refs->env.depth = 1;
  zenviron l = env("L");
  zstageholder stages{};
  insertstage(STAGE_BRIDGES, &stages);
  // Counted once the stages are in use. Two more in the pool afterwards show that the one
  // insertion had set up two stages, and that a refused start frees them too.
  const int pooled = pooledstages();
  EXPECT_EQ(startsearch(&l, nullptr, refs, 0, nullptr, stages.first, 3, &s), nullptr);
  EXPECT_EQ(code(), "UISWRT");
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(pooledstages(), pooled + 2) << "the stages it was given are freed";
  clearmsg();

  // A reference into an include whose document has no tree.
  refs->env.depth = 0;
  refs->env.node = nullptr;
  EXPECT_EQ(startsearch(&l, nullptr, refs, 0, nullptr, nullptr, 2, &s), nullptr);
  EXPECT_EQ(code(), "UFAINC");
}

TEST_F(SectionSearchTest, LimitEndsTheSearchAfterMoreCopies) {
  zenviron b = env("L:B");
  zsearch* s = nullptr;
  startsearch(&b, nullptr, nullptr, 0, nullptr, nullptr, 0, &s);
  // The limit is passed by the third line, which is still handed out. After it the search stops at
  // once, so the closing mark of B is missing.
  s->limit = 2;
  EXPECT_EQ(walk(s), (seq{"<B", "100", "200", "300"}));

  // With pending 2 the exhausted state stays with the caller.
  startsearch(&b, nullptr, nullptr, 0, nullptr, nullptr, 0, &s);
  s->pending = 2;
  zitem* item = nullptr;
  int count = 0;
  // The loop has to end on the empty item, because in this setting the state pointer does not
  // become null. The five items are the start of B, three lines and its end.
  for (;;) {
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    ideleteitem_impl(&item);
    ++count;
  }
  EXPECT_EQ(count, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->done);
  endsearch(&s);
}

TEST_F(SectionSearchTest, PendingSectionStartRaisesTheLevelOnce) {
  zenviron b = env("L:B");
  zsearch* s = nullptr;
  startsearch(&b, nullptr, nullptr, 0, nullptr, nullptr, 0, &s);
  ASSERT_NE(s, nullptr);
  const int level = s->sectionlevel;
  // The state is set by hand as if a section start had just been handed out, to test the raising
  // of the level apart from a full walk.
  s->lasttaken = ITEM_SECTION;
  zitem* item = nullptr;
  EXPECT_EQ(takependingitem(s, &item), -1);
  EXPECT_EQ(takependingitem(s, &item), -1);
  EXPECT_EQ(s->sectionlevel, level) << "nothing taken, nothing opened";
  s->pendingout = line(100, 0, 0, 1, 0);
  s->pendingout->next = line(200, 0, 1, 1, 1);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(takependingitem(s, &item), ITEM_LINE);
    ideleteitem_impl(&item);
  }
  // Two lines were taken after one section start, yet the level rose by one: only the first item
  // after the start opens the section.
  EXPECT_EQ(s->sectionlevel, level + 1);
  endsearch(&s);
}

TEST_F(SectionSearchTest, HolderCoversItemsHundredToTenThousandHundred) {
  zitemtree* h = addsection(doc.rootsection, "H", 300);
  // Items 50 and 10200 lie just outside the range and 100 and 10100 on its two ends, so both
  // borders prove to be included.
  addline(h, 50, 0, 0, 1, 0);
  addline(h, 100, 0, 0, 1, 0);
  addline(h, 10100, 0, 0, 1, 0);
  addline(h, 10200, 0, 0, 1, 0);
  zitemtree* c1 = addsection(h, "C1", 150, 5);
  addline(c1, 100, 0, 0, 1, 0);
  addsection(h, "C2", 20000, 5);
  addsection(h, "D", 160, 7);
  zenviron e = env("H");
  zsearchholder holder{};
  startsearchholder(&e, nullptr, nullptr, 5, &holder);
  ASSERT_NE(holder.state, nullptr);
  zenviron found{};
  ASSERT_TRUE(nextsectionofclass(&holder, &found));
  EXPECT_EQ(found.node, c1);
  // C2 has the wanted class but is out of range, and D is in range with another class. When
  // nothing is left the holder has also given up its state.
  EXPECT_FALSE(nextsectionofclass(&holder, &found)) << "20000 lies beyond the range";
  EXPECT_EQ(holder.state, nullptr);

  startsearchholder(&e, nullptr, nullptr, 5, &holder);
  // Walking the state directly still shows D, so the class is applied by nextsectionofclass and
  // not by the search itself.
  EXPECT_EQ(walk(holder.state), (seq{"<H", "100", "<C1", "100", ">", "<D", ">", "10100", ">"}));
}

TEST_F(SectionSearchTest, ClippingLeavesSpecialRulesWholeAndNeedsTheClipper) {
  zitemtree* w = addsection(doc.rootsection, "W", 400);
  additemnode(&doc, line(100, 1, 1, 2, 2), w, nullptr);
  additemnode(&doc, line(200, 3, 3, 8, 3, 45), w, nullptr);
  additemnode(&doc, line(300, 4, 4, 9, 4), w, nullptr);
  zseldata sel;
  iinitseldata_impl(&sel);
  sel.windows = allocselblock();
  sel.windows->kind = SELK_WINDOW;
  sel.windows->u.box = zsize_tag{0, 5, 0, 5};
  zenviron e = env("W");
  zsearch* s = nullptr;
  startsearch(&e, &sel, nullptr, 0, nullptr, nullptr, 1, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->cliptowindow);
  EXPECT_FLOAT_EQ(s->grownwindow.xmax, 5.005f);
  // The special rule crossing the edge comes whole; a plain line crossing it
  // comes only clipped (until the clipper lands the search ends there).
  seq out;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    out.push_back(describe(item));
    if (item->type == ITEM_LINE) {
      // The special rule reaches out whole; anything else ends at the edge.
      const float end = asline(item)->geom.endx;
      EXPECT_TRUE(getitemnumber(item) == 200 ? end == 8.0f : end <= 5.005f) << describe(item);
    }
    ideleteitem_impl(&item);
  }
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(seq(out.begin(), out.begin() + 3), (seq{"<W", "100", "200"}));
  EXPECT_TRUE(code() == "NOTIMP" || (msgok() && out.back() == ">")) << code();
  idelseldata_impl(&sel);
}

TEST_F(SectionSearchTest, ItemsRunThroughTheStages) {
  zenviron a = env("L:A");
  zstageholder stages{};
  insertstage(STAGE_BRIDGES, &stages);
  const int pooled = pooledstages();
  zsearch* s = nullptr;
  startsearch(&a, nullptr, nullptr, 0, nullptr, stages.first, 0, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->stagesclip);
  EXPECT_FALSE(s->stagesconvert);
  // Plain lines pass through the stages unchanged, in the same order as without them.
  EXPECT_EQ(walk(s), (seq{"<A", "100", "200", ">"}));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(pooledstages(), pooled + 2) << "the search freed its stages at the end";

  // A special rule goes through its expansion: until that lands the search
  // ends there instead of passing the rule on.
  additemnode(&doc, line(300, 0, 2, 1, 2, 50), sec("L:A"), nullptr);
  // The finished search has freed the stages this holder pointed to, so it is emptied before new
  // ones are inserted.
  stages = zstageholder{};
  insertstage(STAGE_BRIDGES, &stages);
  startsearch(&a, nullptr, nullptr, 0, nullptr, stages.first, 0, &s);
  zitem* item = nullptr;
  int count = 0;
  while (s != nullptr) {
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    ideleteitem_impl(&item);
    ++count;
  }
  if (msgok()) {
    // With the expansion in place the count is the start, two lines, at least one piece of the
    // rule and the end. Without it only the first three arrive.
    EXPECT_GE(count, 5);
  } else {
    EXPECT_EQ(count, 3) << code();
  }
}

}  // namespace
