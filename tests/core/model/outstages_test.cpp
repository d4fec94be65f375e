#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/mfg/outputslot.h"
#include "core/mfg/outputrecords.h"
#include "core/geom/autodim.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/outstages.h"
#include "designfixture.h"

namespace {

class OutStagesTest : public DesignTest {
 protected:
  void TearDown() override {
    freestages(&doc, &holder.first);
    DesignTest::TearDown();
  }
  static void words(int key, std::initializer_list<const char*> list) {
    for (const char* w : list) pushcmdtext(w, static_cast<int>(std::strlen(w)));
    closekeyword(key);
  }
  static void values(int key, std::initializer_list<float> list) {
    for (float v : list) pushcmdvalue(v);
    closekeyword(key);
  }
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (const zoutstage* st = holder.first; st != nullptr; st = st->next) out.push_back(st->kind);
    return out;
  }
  zstageholder holder{};
};

TEST_F(OutStagesTest, WordsBuildStagesInReverseOrderBeforeTheInputEnd) {
  words(KEY_PIPE, {"BRI", "m"});
  buildstages(&doc, &holder);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(kinds(), (std::vector<int>{STAGE_M, STAGE_BRIDGES, STAGE_INPUT}));
  EXPECT_EQ(holder.last->kind, STAGE_INPUT);

  // "M" names only M, "MO" only MO; the capitals must be typed.
  freestages(&doc, &holder.first);
  clearcmdstate();
  words(KEY_PROCESS, {"MO", "pbridges", "BP"});
  buildstages(&doc, &holder);
  EXPECT_EQ(kinds(), (std::vector<int>{STAGE_BP, STAGE_PBRIDGES, STAGE_MO, STAGE_INPUT}));
}

TEST_F(OutStagesTest, PipeAndProcessTogetherAreRefused) {
  const int pooled = pooledstages();
  words(KEY_PIPE, {"BRI"});
  words(KEY_PROCESS, {"M"});
  buildstages(&doc, &holder);
  EXPECT_EQ(code(), "UIKDUP");
  EXPECT_EQ(holder.first, nullptr);
  EXPECT_EQ(pooledstages(), pooled);
}

TEST_F(OutStagesTest, StretchSizeRotationAndStep) {
  values(KEY_STRETCH, {100, -50});
  values(KEY_ROTATE, {90});
  buildstages(&doc, &holder);
  ASSERT_TRUE(msgok()) << code();
  ASSERT_EQ(kinds(), (std::vector<int>{STAGE_STRETCH, STAGE_INPUT}));
  EXPECT_FLOAT_EQ(holder.first->width, 50.0f);
  EXPECT_FLOAT_EQ(holder.first->height, 100.0f);
  EXPECT_FLOAT_EQ(holder.first->step, 0.0254f);

  struct Case {
    float angle;
    float width;
    const char* code;
  };
  for (const Case& c : {Case{45, 10, "UIDINV"}, Case{-270, 10, "      "}, Case{180, 0.004f, "UIDINV"}}) {
    freestages(&doc, &holder.first);
    clearcmdstate();
    clearmsg();
    const int pooled = pooledstages();
    values(KEY_STRETCH, {c.width, 20});
    values(KEY_ROTATE, {c.angle});
    buildstages(&doc, &holder);
    if (c.code[0] != ' ') {
      EXPECT_EQ(code(), c.code) << c.angle;
      EXPECT_EQ(holder.first, nullptr) << c.angle;
      EXPECT_EQ(pooledstages(), pooled) << "a failed chain goes back to the pool";
    } else {
      ASSERT_TRUE(msgok()) << c.angle;
      EXPECT_FLOAT_EQ(holder.first->width, 20.0f);
    }
  }

  // Plotting steps by 0.2 unless the keyword without a name is given.
  freestages(&doc, &holder.first);
  clearcmdstate();
  clearmsg();
  gwork->parsedcmd.cmdcode = VERB_PLOT;
  values(KEY_STRETCH, {10, 10});
  buildstages(&doc, &holder);
  EXPECT_FLOAT_EQ(holder.first->step, 0.2f);
  gwork->parsedcmd.cmdcode = kNoCommand;
}

TEST_F(OutStagesTest, AStretchTakesThePlottedSectionToTheSizeAsked) {
  // A 10 x 10 section from (2, 4) holding a line corner to corner and a half
  // circle round its middle, then a section end.
  auto feed = [&](float width, float height) {
    freestages(&doc, &holder.first);
    zoutstage* st = insertstage(STAGE_STRETCH, &holder);
    st->width = width, st->height = height, st->step = 0.0254f;
    initstages(&holder.first);
    zitem* marker = newsectionitem();
    assection(marker)->extent = {2, 12, 4, 14};
    stageappend(holder.first, marker);
    stageappend(holder.first, line(100, 2, 4, 12, 14));
    zlineitem* arc = asline(line(200, 12, 9, 2, 9));
    arc->geom.centrex = 7, arc->geom.centrey = 9, arc->geom.radius = 5, arc->geom.sweep = 3.14159265f;
    stageappend(holder.first, arc);
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    stageappend(holder.first, end);
    std::vector<zitem*> out;
    for (zitem* item = nullptr;;) {
      runstage(nullptr, nullptr, holder.first, &item);
      if (item == nullptr) break;
      out.push_back(icopyitem_impl(item));
    }
    EXPECT_TRUE(msgok()) << code();
    return out;
  };

  // Twice as wide as high: the box keeps its corner and the arc becomes
  // circular pieces of the half ellipse, each within the step of it.
  std::vector<zitem*> out = feed(100, 50);
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out.front()->type, ITEM_SECTION);
  const zsize_tag e = assection(out.front())->extent;
  EXPECT_FLOAT_EQ(e.xmin, 2);
  EXPECT_FLOAT_EQ(e.xmax, 102);
  EXPECT_FLOAT_EQ(e.ymin, 4);
  EXPECT_FLOAT_EQ(e.ymax, 54);
  const zgeomline& diagonal = asline(out[1])->geom;
  EXPECT_NEAR(diagonal.endx, 102, 1e-3);
  EXPECT_NEAR(diagonal.endy, 54, 1e-3);
  EXPECT_EQ(out.back()->type, ITEM_SECEND);
  int pieces = 0;
  for (size_t k = 2; k + 1 < out.size(); ++k) {
    ASSERT_EQ(out[k]->type, ITEM_LINE);
    const zgeomline& g = asline(out[k])->geom;
    EXPECT_GT(g.radius, 0.0f);
    EXPECT_EQ(ashdr(out[k])->itemnum, 200);
    // Ends and middle on the ellipse about (52, 29) with half axes 50 and
    // 25, within the step.
    auto onellipse = [](double x, double y) { return std::hypot((x - 52) / 50, (y - 29) / 25); };
    EXPECT_NEAR(onellipse(g.startx, g.starty), 1.0, 1e-4);
    EXPECT_NEAR(onellipse(g.endx, g.endy), 1.0, 1e-4);
    const double a = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex) + g.sweep / 2.0;
    EXPECT_NEAR(onellipse(g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)), 1.0,
                0.0254 / 25);
    if (k > 2) {
      EXPECT_NEAR(g.startx, asline(out[k - 1])->geom.endx, 1e-3);
      EXPECT_NEAR(g.starty, asline(out[k - 1])->geom.endy, 1e-3);
    }
    ++pieces;
  }
  EXPECT_GT(pieces, 5);
  EXPECT_NEAR(asline(out[2])->geom.startx, 102, 1e-3);
  EXPECT_NEAR(asline(out[out.size() - 2])->geom.endx, 2, 1e-3);
  for (zitem*& i : out) idelitemlist_impl(&i);

  // The same size both ways keeps the arc an arc, twice as large.
  out = feed(20, 20);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NEAR(asline(out[2])->geom.radius, 10, 1e-3);
  EXPECT_NEAR(asline(out[2])->geom.centrex, 12, 1e-3);
  for (zitem*& i : out) idelitemlist_impl(&i);
}

// While an output runs with a tool table, an arc whose rule type its point
// tools cut comes through a stretch as the tool's point mark, even when the
// stretch keeps circles round; with no output running it stays an arc.
TEST_F(OutStagesTest, AStretchedArcOfAPointToolBecomesItsMark) {
  auto feed = [&]() {
    freestages(&doc, &holder.first);
    zoutstage* st = insertstage(STAGE_STRETCH, &holder);
    st->width = 20, st->height = 20, st->step = 0.0254f;
    initstages(&holder.first);
    zitem* marker = newsectionitem();
    assection(marker)->extent = {2, 12, 4, 14};
    stageappend(holder.first, marker);
    zlineitem* arc = asline(line(200, 12, 9, 2, 9));
    arc->typecode = 151;
    arc->geom.centrex = 7, arc->geom.centrey = 9, arc->geom.radius = 5, arc->geom.sweep = 3.14159265f;
    stageappend(holder.first, arc);
    zitem* item = nullptr;
    runstage(nullptr, nullptr, holder.first, &item);
    runstage(nullptr, nullptr, holder.first, &item);
    EXPECT_TRUE(msgok()) << code();
    return item != nullptr ? asline(item)->geom : zgeomline{};
  };
  zoutputtooling tooling{};
  tooling.tools[11].kind = 2;
  setoutputtoolingslot(&tooling);
  const zgeomline mark = feed();
  setoutputtoolingslot(nullptr);
  EXPECT_FLOAT_EQ(mark.radius, 0.0f);
  EXPECT_NEAR(mark.startx, 22, 1e-3);  // the start, at twice the size from (2, 4)
  EXPECT_NEAR(mark.starty, 14 - 10, 1e-3);  // below the centre by the radius
  EXPECT_NEAR(mark.endx, mark.startx, 1e-6);
  EXPECT_NEAR(feed().radius, 10, 1e-3);
  freestages(&doc, &holder.first);
}

TEST_F(OutStagesTest, StretchAndGeometryStagesStayInFront) {
  insertstage(STAGE_BRIDGES, &holder);
  insertstage(STAGE_STRETCH, &holder);
  insertstage(STAGE_GEOMETRY, &holder);
  insertstage(STAGE_M, &holder);
  EXPECT_EQ(kinds(), (std::vector<int>{STAGE_STRETCH, STAGE_GEOMETRY, STAGE_M, STAGE_BRIDGES, STAGE_INPUT}));
}

TEST_F(OutStagesTest, OnlyDimensionStagesDoNotConvertCoordinates) {
  insertstage(STAGE_AUTODIM, &holder)->state = 2;
  insertstage(STAGE_BP, &holder)->state = 1;
  EXPECT_FALSE(hasconvertingstages(holder.first));
  insertstage(STAGE_M, &holder)->state = 2;
  EXPECT_TRUE(hasconvertingstages(holder.first));
}

TEST_F(OutStagesTest, ADimensionStageStartsWithTheDocumentsDimensionSettings) {
  doc.unitscale = 1.0f;
  doc.propdefaults.dim.msize = 3.5f;
  doc.propdefaults.dim.mmdec = 2;
  zoutstage* st = insertstage(STAGE_AUTODIM, &holder);
  initstages(&holder.first);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(st->state, 2);
  const zautodim* ad = static_cast<const zautodim*>(st->data);
  ASSERT_NE(ad, nullptr);
  EXPECT_FLOAT_EQ(ad->textheight, 3.5f);
  EXPECT_EQ(ad->decimals, 2);
  EXPECT_EQ(ad->xlist, nullptr);
  freestages(&doc, &holder.first);
  EXPECT_EQ(holder.first, nullptr);
}

TEST_F(OutStagesTest, ADimensionStageHandsOutTheDimensionsOfAClosedOutline) {
  doc.unitscale = 1.0f;
  doc.propdefaults.dim.msize = 2.5f;
  insertstage(STAGE_AUTODIM, &holder);
  initstages(&holder.first);
  ASSERT_TRUE(msgok()) << code();
  auto outline = [&](float w, float h) {
    stageappend(holder.first, newsectionitem());
    stageappend(holder.first, line(100, 0, 0, w, 0));
    stageappend(holder.first, line(101, w, 0, w, h));
    stageappend(holder.first, line(102, w, h, 0, h));
    stageappend(holder.first, line(103, 0, h, 0, 0));
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    stageappend(holder.first, end);
  };
  auto pulled = [&] {
    std::vector<float> values;
    zitem* out = nullptr;
    for (;;) {
      runstage(nullptr, nullptr, holder.first, &out);
      if (out == nullptr) break;
      EXPECT_EQ(out->type, ITEM_DIM1);
      if (out->type == ITEM_DIM1) values.push_back(asdim(out)->value);
    }
    std::sort(values.begin(), values.end());
    return values;
  };
  // The outline's own lines are measured, not handed on: what comes out is
  // its width and its height, once its section has ended.
  outline(100, 50);
  EXPECT_EQ(pulled(), (std::vector<float>{50, 100}));
  ASSERT_TRUE(msgok()) << code();
  EXPECT_TRUE(stageidle(holder.first));
  // A second outline of the same search is dimensioned on its own.
  outline(30, 20);
  EXPECT_EQ(pulled(), (std::vector<float>{20, 30}));
  EXPECT_TRUE(msgok()) << code();
  freestages(&doc, &holder.first);
}

TEST_F(OutStagesTest, PullingHandsOutConvertedItemsOneByOne) {
  insertstage(STAGE_BRIDGES, &holder);
  initstages(&holder.first);
  ASSERT_TRUE(msgok()) << code();
  zitem* out = nullptr;
  // Nothing fed in: nothing out, and the stage stays idle.
  runstage(nullptr, nullptr, holder.first, &out);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(stageidle(holder.first));

  stageappend(holder.first, line(100, 0, 0, 1, 0));
  stageappend(holder.first, line(200, 0, 1, 1, 1));
  std::vector<int> numbers;
  for (;;) {
    runstage(nullptr, nullptr, holder.first, &out);
    if (out == nullptr) break;
    numbers.push_back(ashdr(out)->itemnum);
  }
  EXPECT_EQ(numbers, (std::vector<int>{100, 200}));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(stageinputend(holder.first)->first, nullptr) << "the input end consumed what it handed out";

  // A special rule goes through the expansion of its rule type: until that
  // lands the pull stops with its message instead of passing the rule on.
  stageappend(holder.first, line(300, 0, 2, 1, 2, 45));
  runstage(nullptr, nullptr, holder.first, &out);
  if (!msgok()) {
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(code(), "NOTIMP");
  }
}

}  // namespace
