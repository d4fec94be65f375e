// Counter channels: steel thickness, the channel outline of a crease and
// its gaps, widths by subtype, depths and the measuring of outlines.
#include "core/mfg/counterchannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "tests/core/model/designfixture.h"

namespace {

// Creases and channels are built as plain item lists owned by the test, so each list is freed by
// hand unless its items were handed to the document or to a tree.
class CounterChannels : public DesignTest {
 protected:
  // The default pointage of 2 makes a rule 0.7112 thick, which the outline areas below count on.
  static zitem* rule(float x0, float y0, float x1, float y1, int16_t code, int16_t pointage = 2) {
    zitem* l = line(0, x0, y0, x1, y1, code);
    asline(l)->pointage = pointage;
    return l;
  }
  // Each item's end must meet the next one's start within 0.01 in x and in y, and the chain's last
  // end must meet its first start. Checking only the two outer ends would let a break in the
  // middle through.
  static bool closedloop(const zitem* l) {
    zcoord_tag s{}, e{};
    chainends(l, &s, &e);
    for (const zitem* i = l; i != nullptr && i->next != nullptr; i = i->next)
      if (std::fabs(asline(i)->geom.endx - asline(i->next)->geom.startx) > 0.01f ||
          std::fabs(asline(i)->geom.endy - asline(i->next)->geom.starty) > 0.01f)
        return false;
    return std::fabs(s.x - e.x) < 0.01f && std::fabs(s.y - e.y) < 0.01f;
  }
};

TEST_F(CounterChannels, SteelThickness) {
  // Pointages 2 and 3 come to 0.3556 a unit: 2 x 0.3556 = 0.7112 and 3 x 0.3556 = 1.0668. The
  // value 255 is a special code that counts as one and a half units, 0.5334, and 0 has no
  // thickness.
  const struct {
    int16_t pointage;
    float want;
  } cases[] = {{255, 0.5334f}, {2, 0.7112f}, {3, 1.0668f}, {0, 0}};
  for (const auto& c : cases) {
    zitem* l = rule(0, 0, 1, 0, 2, c.pointage);
    EXPECT_NEAR(rulethickness(l), c.want, 1e-5) << c.pointage;
    ideleteitem_impl(&l);
  }
}

TEST_F(CounterChannels, OutlineOfACreaseRunsRoundIt) {
  zitem* crease = rule(0, 0, 20, 0, 2);
  zitem* cap = makehalfcircle(1);
  zchanneloutline o = buildchanneloutline(crease, cap, 0, 0, 100, 3);
  zitem* loop = freechanneloutline(&o);
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(closedloop(loop));
  // The sides lie 1 either side of a crease of 20, which gives 20 x 2 = 40, and the two half
  // circles of radius 1 beyond its ends add pi.
  EXPECT_NEAR(calcchainarea(loop), 40 + 3.14159265f, 0.05f);
  for (zitem* i = loop; i != nullptr; i = i->next) {
    EXPECT_EQ(asline(i)->typecode, 100);
    EXPECT_EQ(asline(i)->bridgeset, 3);
  }
  float mainw = 0, second = -1;
  zitem* centres = nullptr;
  EXPECT_TRUE(measurechannel(loop, &mainw, &second, &centres));
  EXPECT_NEAR(mainw, 2, 1e-3);
  EXPECT_EQ(second, 0);
  ASSERT_NE(centres, nullptr);
  EXPECT_NEAR(std::fabs(asline(centres)->geom.starty), 0, 1e-3) << "the centre line runs along the crease";
  idelitemlist_impl(&centres);

  // Gaps at both ends shorten it.
  o = buildchanneloutline(crease, cap, 2, 3, 101, 0);
  zitem* shorter = freechanneloutline(&o);
  // The gaps of 2 and 3 leave 20 - 5 = 15 of straight side, so 15 x 2 = 30. The caps keep their
  // full size.
  EXPECT_NEAR(calcchainarea(shorter), 30 + 3.14159265f, 0.05f);
  for (zitem** l : {&crease, &cap, &loop, &shorter}) idelitemlist_impl(l);
}

TEST_F(CounterChannels, ChannelAroundPoints) {
  zitemtree* channels = addsection(doc.rootsection, "CHANNELS", 100);
  zitem* cap = makehalfcircle(1);
  for (int k = 0; k < 2; ++k) {
    zitem* crease = rule(0, 10.0f * k, 20, 10.0f * k, 2);
    zchanneloutline o = buildchanneloutline(crease, cap, 0, 0, 100, 0);
    zitem* loop = freechanneloutline(&o);
    zitemtree* c = addsection(channels, k == 0 ? "C1" : "C2", 100 * (k + 1));
    int number = 100;
    // The following item is read before the link is cut, since the rest of the loop would be lost
    // otherwise. Each item goes into the section singly, numbered from 100, and the document holds
    // it from then on, so the loop is not freed here.
    while (loop != nullptr) {
      zitem* i = loop;
      loop = i->next;
      i->next = nullptr;
      asline(i)->itemnum = static_cast<uint16_t>(number++);
      additemnode(&doc, i, c, nullptr);
    }
    idelitemlist_impl(&crease);
  }
  idelitemlist_impl(&cap);
  // With the flag false both points have to lie in the same channel; with true the first one is
  // enough, so the far point (500, 500) does no harm. The channels cover y from -1 to 1 and from 9
  // to 11, so y = 5 falls between them.
  EXPECT_EQ(findchannelfor(channels, false, {5, 0.2f}, {15, 0}), sec(":CHANNELS:C1"));
  EXPECT_EQ(findchannelfor(channels, true, {5, 10}, {500, 500}), sec(":CHANNELS:C2"));
  EXPECT_EQ(findchannelfor(channels, false, {5, 10}, {500, 500}), nullptr);
  EXPECT_EQ(findchannelfor(channels, false, {5, 5}, {6, 5}), nullptr);
  float w = 0, w2 = 0, depth = -1;
  setrealvarbyname(&doc, "CRECHD", 0.7f);
  clearmsg();
  EXPECT_TRUE(channelproperties(&doc, sec(":CHANNELS:C2"), &w, &w2, &depth));
  EXPECT_NEAR(w, 2, 1e-3);
  EXPECT_NEAR(depth, 0.7f, 1e-6);

  // Crease ends measured against their own channel.
  zitem* inside = rule(0, 0, 20, 0, 2);
  EXPECT_NEAR(creaseendclearance(channels, inside, 0, 1, 0, nullptr), 0, 0.01f) << "the channel reaches past it";
  zitem* lost = rule(100, 100, 120, 100, 2);
  // Without a channel round the crease the answer is the window, cut to the crease's length: 50
  // gives 20, and 0 gives 0.
  EXPECT_EQ(creaseendclearance(channels, lost, 0, 1, 50, nullptr), 20) << "no channel, a window past its length";
  EXPECT_EQ(creaseendclearance(channels, lost, 0, 1, 0, nullptr), 0);
  // The channel section round a crease near a point.
  zenviron env;
  zitem* upper = rule(0, 10, 20, 10, 2);
  findchannelsection(&doc, upper, {3, 10}, true, &env);
  EXPECT_EQ(env.node, sec(":CHANNELS:C2"));
  // The same environment is used again on purpose: it still holds C2, so a search that finds
  // nothing has to clear the node.
  findchannelsection(&doc, lost, {105, 100}, false, &env);
  EXPECT_EQ(env.node, nullptr);
  idelitemlist_impl(&upper);
  idelitemlist_impl(&inside);
  idelitemlist_impl(&lost);
}

TEST_F(CounterChannels, SteelOutlinesWindowsAndUsedDepths) {
  zitem* l = rule(0, 0, 10, 0, 1, 2);
  rulestripoutlines(&doc, &l);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(closedloop(l));
  EXPECT_NEAR(std::fabs(calcchainarea(l)), 10 * 0.7112f, 1e-3);
  idelitemlist_impl(&l);

  zitem* across = rule(-10, 0, 10, 0, 1);
  // The window reaches 2 to each side of the origin, so 4 of the line's 20 remain.
  clipsquarewindow({0, 0}, {1, 0}, 2, &across);
  EXPECT_NEAR(listlength(across), 4, 1e-3);
  idelitemlist_impl(&across);

  zcounterparams s{};
  s.type = 1;
  s.crechd = 0.6f;
  s.subtype[0] = 7;
  s.subdepth[0] = 0.9f;
  s.subtype[1] = 8;
  s.subdepth[1] = 1.1f;
  isavecounterparams_impl(&doc, &s);
  zitem* channel = rule(0, 0, 5, 0, 100);
  asline(channel)->bridgeset = 8;
  asline(channel)->itemnum = 100;
  additemnode(&doc, channel, doc.rootsection, nullptr);
  std::vector<int> st;
  std::vector<float> dep;
  // Subtypes 7 and 8 both have a depth in the parameters, but only 8 occurs on a channel item in
  // the document, so just one depth is reported.
  ASSERT_EQ(useddepths(&doc, &st, &dep), 1);
  EXPECT_EQ(st[0], 8);
  EXPECT_NEAR(dep[0], 1.1f, 1e-6);
}

TEST_F(CounterChannels, OutlinesThatDoNotMeasure) {
  zitem* crease = rule(0, 0, 20, 0, 2);
  zitem* cap = makehalfcircle(1);
  zchanneloutline o = buildchanneloutline(crease, cap, 0, 0, 100, 0);
  zitem* loop = freechanneloutline(&o);
  float w = 7;
  asline(loop->next)->typecode = 2;
  EXPECT_FALSE(measurechannel(loop, &w, nullptr, nullptr)) << "a crease item in it";
  // The code is put back first, so that the open end alone makes the next measurement fail.
  asline(loop->next)->typecode = 100;
  asline(loop)->geom.startx += 0.5f;
  EXPECT_FALSE(measurechannel(loop, &w, nullptr, nullptr)) << "an open end";
  // A failed measurement leaves the caller's width as it was.
  EXPECT_EQ(w, 7);
  for (zitem** l : {&crease, &cap, &loop}) idelitemlist_impl(l);
}

TEST_F(CounterChannels, UnevenSidesPairTheirEndsTheOtherWay) {
  // A channel of width 1 with a long bottom side and a short top side: the
  // ends paired against each other put the centre line on a slanted end
  // (8, 0.5 lies on it), so start pairs with start and end with end.
  zitem* loop = nullptr;
  appenditem(&loop, rule(0, 0, 10, 0, 100));
  appenditem(&loop, rule(10, 0, 6, 1, 100));
  appenditem(&loop, rule(6, 1, 3.5f, 1, 100));
  appenditem(&loop, rule(3.5f, 1, 0, 0, 100));
  float w = 0, second = 0;
  zitem* centres = nullptr;
  ASSERT_TRUE(measurechannel(loop, &w, &second, &centres));
  EXPECT_NEAR(w, 1, 1e-4);
  ASSERT_EQ(countlist(centres), 2) << "one from each of the two sides";
  for (const zitem* c = centres; c != nullptr; c = c->next) {
    const zgeomline& g = asline(c)->geom;
    // Start with start gives the middle of (0, 0) and (6, 1), which is (3, 0.5); end with end
    // gives the middle of (10, 0) and (3.5, 1), which is (6.75, 0.5). The smaller and larger x are
    // compared because a centre line may run either way.
    EXPECT_NEAR(std::min(g.startx, g.endx), 3, 1e-3);
    EXPECT_NEAR(std::max(g.startx, g.endx), 6.75f, 1e-3);
    EXPECT_NEAR(g.starty, 0.5f, 1e-3);
    EXPECT_NEAR(g.endy, 0.5f, 1e-3);
  }
  idelitemlist_impl(&centres);
  idelitemlist_impl(&loop);
}

TEST_F(CounterChannels, ManyWidthsStillMeasure) {
  // A stepped channel with 120 different widths.
  zitem* loop = nullptr;
  const int n = 120;
  for (int k = 0; k < n; ++k) appenditem(&loop, rule(k, 0, k + 1, 0, 100));
  auto width = [](int k) { return 1.0f + 0.05f * k; };
  appenditem(&loop, rule(n, 0, n, width(n - 1), 99));
  for (int k = n - 1; k >= 0; --k) {
    // The top runs back from right to left so that the items chain into one loop. Piece k lies
    // above bottom piece k, and the upright after it drops to the width of piece k - 1. Piece 0
    // has no such step; the last upright closes the loop there.
    appenditem(&loop, rule(k + 1, width(k), k, width(k), 100));
    if (k > 0) appenditem(&loop, rule(k, width(k), k, width(k - 1), 99));
  }
  appenditem(&loop, rule(0, width(0), 0, 0, 99));
  float w = 0, second = 0;
  EXPECT_TRUE(measurechannel(loop, &w, &second, nullptr));
  // Widths run from 1 to 6.95, each over a length of 1, and the narrowest is the one reported.
  EXPECT_NEAR(w, 1.0f, 1e-4);
  idelitemlist_impl(&loop);
}

TEST_F(CounterChannels, GapsKeepTheCapClearOfCuts) {
  zitem* crease = rule(0, 0, 4, 0, 2);
  // Cuts across both ends, nearer at the start.
  zitem* cuts = rule(-0.3f, -5, -0.3f, 5, 1);
  appenditem(&cuts, rule(4.8f, -5, 4.8f, 5, 1));
  zitemtree* tree = nullptr;
  // The cuts belong to the tree from here on and are freed with it.
  treeadditems(&doc, cuts, 0, &tree);
  float g = -1, h = -1;
  zchanneloutline o = makecreasechannel(tree, crease, nullptr, 1, 100, 0, &g, &h);
  // Each gap is what the cap of 1 lacks in room: 1 - 0.3 = 0.7 at the start and 1 - 0.8 = 0.2 at
  // the end.
  EXPECT_NEAR(g, 0.7f, 0.01f) << "the cap of 1 stays clear of the cut 0.3 beyond the start";
  EXPECT_NEAR(h, 0.2f, 0.01f);
  zitem* loop = freechanneloutline(&o);
  // Far from every cut: no gap.
  zitem* far = rule(100, 100, 110, 100, 2);
  EXPECT_EQ(creaseendclearance(tree, far, 1, 1, 14, nullptr), 0.0f);
  EXPECT_EQ(creaseendclearance(nullptr, crease, 1, 1, 14, nullptr), 0.0f) << "no obstacles";
  ideletetree_impl(&tree);
  for (zitem** l : {&crease, &loop, &far}) idelitemlist_impl(l);
}

TEST_F(CounterChannels, WidthsAndDepthsBySubtype) {
  zcounterparams p{};
  p.subtype[0] = 4;
  p.subwwg[0] = 1.5f;
  p.subtype[3] = 4;  // listed again: this one counts
  p.subwwg[3] = 2.5f;
  p.subwxg[3] = 0.001f;
  zitem* l = rule(0, 0, 1, 0, 2);
  float w = 1;
  // The unused slots of the table also hold subtype 0, yet they must not count as an entry for a
  // rule without a subtype.
  EXPECT_FALSE(channelwidthforsubtype(&p, l, false, &w)) << "subtype 0 has no entry";
  EXPECT_EQ(w, 1);
  asline(l)->bridgeset = 4;
  EXPECT_TRUE(channelwidthforsubtype(&p, l, false, &w));
  EXPECT_EQ(w, 2.5f);
  w = 1;
  // The flag selects the other width table, where the entry holds 0.001. The entry is still found,
  // so the result is true although the width stays untouched.
  EXPECT_TRUE(channelwidthforsubtype(&p, l, true, &w));
  EXPECT_EQ(w, 1) << "a width below 0.005 keeps the default";
  ideleteitem_impl(&l);

  zcounterparams s{};
  s.type = 1;
  s.crechd = 0.6f;
  s.subtype[0] = 7;
  s.subdepth[0] = 0.9f;
  isavecounterparams_impl(&doc, &s);
  EXPECT_NEAR(channeldepthfor(&doc, 7), 0.9f, 1e-6);
  EXPECT_NEAR(channeldepthfor(&doc, 8), 0.6f, 1e-6) << "the default depth";
  // Falling back to the default depth is an ordinary case and leaves no error message behind.
  EXPECT_TRUE(msgok());
}

}  // namespace
