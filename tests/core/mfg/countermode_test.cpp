// Counter mode of the loop offset end to end: the outline of a creasing
// counter plate around the creases of a carton outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "../geom/chainitems.h"
#include "core/lang/message.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using chaintest::line;

zitem* chainof(std::initializer_list<zitem*> items) {
  zitem* list = nullptr;
  for (zitem* it : items) appenditem(&list, it);
  return list;
}

void settings() {
  zcountertune& t = countertune();
  // The lists have to be freed while the struct still points to them; the assignment after this
  // would lose them.
  clearcounterlists(&t);
  t = zcountertune{};
  t.cutoffset = 2;
  t.creaseoffset = 1.5f;
  t.chwwg = 1.0f;
  t.pgap = 0.1f;
  t.comfac = 1;
  t.addoffset = 0.5f;
  // Must come last, as it works out further settings from those above. Fields that a test changes
  // after settings() go in without this step.
  derivecountertune(&t);
}

// The result's channel items first, then closed loops of plain outline
// pieces; counts of the loops.
struct zshape {
  int channel = 0;
  int loops = 0;
  // The flags start true and shapeof only ever takes them back, so an empty list passes them all;
  // a test that expects an outline must also ask for loops or for the list itself.
  bool channelfirst = true;
  bool finite = true;
  bool closed = true;
  bool plainonly = true;
};

// Loops are found by position alone: the start of the first plain piece is kept, and the piece
// whose end comes back to it within 0.01 ends the loop. Until then each piece must begin where the
// one before it ended.
zshape shapeof(const zitem* list) {
  zshape s;
  bool seenplain = false;
  const zitem* loopstart = nullptr;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    for (float v : {g.startx, g.starty, g.endx, g.endy, g.length})
      if (!std::isfinite(v)) s.finite = false;
    if (asline(it)->typecode == 102) {
      ++s.channel;
      if (seenplain) s.channelfirst = false;
      continue;
    }
    seenplain = true;
    if (asline(it)->typecode != 103 || asline(it)->pointage != 4) s.plainonly = false;
    if (loopstart == nullptr) loopstart = it;
    const bool closes = std::fabs(g.endx - asline(loopstart)->geom.startx) < 0.01f &&
                        std::fabs(g.endy - asline(loopstart)->geom.starty) < 0.01f;
    if (closes) {
      ++s.loops;
      loopstart = nullptr;
    } else if (it->next != nullptr) {
      // Looked at only within a loop: the piece after a closing one may start anywhere.
      const zgeomline& n = asline(it->next)->geom;
      if (std::fabs(g.endx - n.startx) > 0.01f || std::fabs(g.endy - n.starty) > 0.01f) s.closed = false;
    }
  }
  // A loop still open at the end of the list never came back to its start.
  if (loopstart != nullptr) s.closed = false;
  return s;
}

zitem* carton(float w, float h) {
  return chainof({line(0, 0, w, 0), line(w, 0, w, h), line(w, h, 0, h), line(0, h, 0, 0)});
}

TEST(CounterMode, CartonWithCreases) {
  settings();
  zitem* items = carton(100, 60);
  appenditem(&items, line(0, 30, 100, 30, 2));
  appenditem(&items, line(50, 0, 50, 30, 2));
  zitem* out = nullptr;
  offsetloops(1, 0, -1, items, &out);
  EXPECT_TRUE(msgok());
  const zshape s = shapeof(out);
  EXPECT_GT(s.channel, 0);
  EXPECT_TRUE(s.channelfirst);
  // The two creases meet at (50, 30), and a single loop is expected around both.
  EXPECT_EQ(s.loops, 1);
  EXPECT_TRUE(s.closed);
  EXPECT_TRUE(s.finite);
  EXPECT_TRUE(s.plainonly);
  EXPECT_EQ(pooledoffsetpoints(), 0);
  EXPECT_EQ(pooledcounterruns(), 0);
  // The result holds items of its own: freeing it leaves the four cuts and two creases of the
  // input in place.
  idelitemlist_impl(&out);
  // The caller's items stay as they were.
  EXPECT_EQ(countlist(items), 6);
  // Crease ends not used: plain loops only, no channel links.
  countertune().nocreaseends = 1;
  offsetloops(1, 0, -1, items, &out);
  const zshape p = shapeof(out);
  EXPECT_EQ(p.channel, 0);
  EXPECT_GE(p.loops, 1);
  EXPECT_TRUE(p.closed);
  EXPECT_TRUE(p.plainonly);
  idelitemlist_impl(&out);
  idelitemlist_impl(&items);
}

TEST(CounterMode, LoopsAroundNoCreaseAreDropped) {
  settings();
  zitem* items = carton(40, 30);
  zitem* out = nullptr;
  // Cuts alone give nothing, and no message either: a null result is not by itself a sign of
  // failure.
  offsetloops(1, 0, -1, items, &out);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(msgok());
  idelitemlist_impl(&items);
}

TEST(CounterMode, BadInputGivesStatusOrNothing) {
  settings();
  zitem* out = nullptr;
  offsetloops(1, 0, -1, nullptr, &out);
  EXPECT_EQ(out, nullptr);
  // Settings of no size or no number: nothing.
  countertune().cutoffset = std::nanf("");
  zitem* items = carton(40, 30);
  appenditem(&items, line(0, 15, 40, 15, 2));
  offsetloops(1, 0, -1, items, &out);
  EXPECT_EQ(out, nullptr);
  // A zero-length crease, a crease outside every loop and a huge one.
  settings();
  appenditem(&items, line(10, 10, 10, 10, 2));
  appenditem(&items, line(500, 500, 520, 500, 2));
  // The square of this length, 4e60, is beyond the range of float, about 3.4e38. Such a crease may
  // cost the outline but must not leave an infinite piece in it, which is why shapeof looks at the
  // lengths as well as the points.
  appenditem(&items, line(-1e30f, 0, 1e30f, 0, 2));
  offsetloops(1, 0, -1, items, &out);
  const zshape s = shapeof(out);
  EXPECT_TRUE(s.finite);
  EXPECT_TRUE(s.closed);
  clearmsg();
  idelitemlist_impl(&out);
  idelitemlist_impl(&items);
  EXPECT_EQ(pooledoffsetpoints(), 0);
  EXPECT_EQ(pooledcounterruns(), 0);
}

TEST(CounterMode, RandomCartons) {
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> u(0, 1);
  int made = 0, withcreases = 0;
  for (int round = 0; round < 40; ++round) {
    settings();
    const float w = 20 + 80 * u(rng), h = 20 + 60 * u(rng);
    // A carton-like outline: a rectangle with a tab on its top side.
    const float a = w * (0.2f + 0.2f * u(rng)), b = w * (0.6f + 0.2f * u(rng)), th = 5 + 10 * u(rng);
    // The foot of the tab is b - a wide, at least 0.2 w, and its top is 4 narrower. At the
    // smallest w of 20 the limits meet: a 8 and b 12 give a top from 10 to 10, never one that runs
    // backwards.
    zitem* items = chainof({line(0, 0, w, 0), line(w, 0, w, h), line(w, h, b, h), line(b, h, b - 2, h + th),
                            line(b - 2, h + th, a + 2, h + th), line(a + 2, h + th, a, h), line(a, h, 0, h),
                            line(0, h, 0, 0)});
    // The cast cuts off the fraction, giving 0 to 3 creases. A round without any may rightly come
    // out empty, so the rounds with creases are counted apart.
    const int creases = static_cast<int>(u(rng) * 4);
    for (int k = 0; k < creases; ++k) {
      if (u(rng) < 0.5f) {
        const float y = h * (0.1f + 0.8f * u(rng));
        appenditem(&items, line(0, y, w * (0.5f + 0.5f * u(rng)), y, 2));
      } else {
        const float x = w * (0.1f + 0.8f * u(rng));
        appenditem(&items, line(x, h * 0.2f * u(rng), x, h, 2));
      }
    }
    countertune().nocreaseends = u(rng) < 0.3f ? 1 : 0;
    if (u(rng) < 0.3f) {
      const float y = h * (0.05f + 0.9f * u(rng)), x = w * 0.5f * u(rng);
      // Handed over to the settings: the run or the next settings() clears it, not this test.
      appenditem(&countertune().extraoutline, line(x, y, x + w * 0.4f * u(rng) + 1, y, 1));
    }
    zitem* out = nullptr;
    offsetloops(1, 0, -1, items, &out);
    const zshape s = shapeof(out);
    if (creases > 0) ++withcreases;
    if (out != nullptr) ++made;
    EXPECT_TRUE(s.finite) << round;
    EXPECT_TRUE(s.closed) << round;
    EXPECT_TRUE(s.channelfirst) << round;
    clearmsg();
    idelitemlist_impl(&out);
    idelitemlist_impl(&items);
    EXPECT_EQ(pooledoffsetpoints(), 0);
    EXPECT_EQ(pooledcounterruns(), 0);
  }
  // Most cartons with creases come out with an outline.
  EXPECT_GT(made, withcreases / 2);
}

}  // namespace

namespace {

TEST(CounterMode, LongCreaseEndGetsTabs) {
  settings();
  countertune().btminc = 1;
  countertune().btcoff = 2;
  // A crease drawn forth and back over a crease of the settings.
  zitem* items = carton(100, 60);
  appenditem(&items, line(30, 30, 40, 30, 2));
  appenditem(&items, line(40, 30, 30, 30, 2));
  appenditem(&countertune().extracreases, line(20, 30, 90, 30, 2));
  zitem* out = nullptr;
  offsetloops(1, 0, -1, items, &out);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  const zshape s = shapeof(out);
  EXPECT_TRUE(s.finite);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(countertune().longends, nullptr);
  // The tab pieces lie over the crease end.
  int near = 0;
  // Counts the pieces that start between x 29 and 41 and between y 27 and 33, round the middle of
  // the drawn crease at (35, 30).
  for (const zitem* it = out; it != nullptr; it = it->next)
    if (std::fabs(asline(it)->geom.startx - 35) < 6 && std::fabs(asline(it)->geom.starty - 30) < 3) ++near;
  EXPECT_GE(near, 4);
  EXPECT_EQ(pooledoffsetpoints(), 0);
  EXPECT_EQ(pooledcounterruns(), 0);
  idelitemlist_impl(&out);
  idelitemlist_impl(&items);
}

}  // namespace

namespace {

TEST(CounterMode, ExtraOutlineItemsAreKeptClear) {
  settings();
  zitem* items = carton(100, 60);
  appenditem(&items, line(0, 30, 100, 30, 2));
  // A cut inside a panel, away from the crease, near the outline.
  appenditem(&countertune().extraoutline, line(20, 4, 60, 4, 1));
  zitem* out = nullptr;
  offsetloops(1, 0, -1, items, &out);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  const zshape s = shapeof(out);
  EXPECT_TRUE(s.finite);
  EXPECT_TRUE(s.channelfirst);
  EXPECT_NE(out, nullptr);
  // The run empties the lists it was given in the settings, so a second run would not see the cut
  // unless it were added again.
  EXPECT_EQ(countertune().extraoutline, nullptr);
  EXPECT_EQ(countertune().guardloops, nullptr);
  EXPECT_EQ(pooledoffsetpoints(), 0);
  EXPECT_EQ(pooledcounterruns(), 0);
  // No outline piece runs over the extra item.
  for (const zitem* it = out; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    // A piece counts as crossing when its ends lie on either side of y 4 and its x range reaches
    // into 20.5 to 59.5. This is stricter than a true crossing: a slope from (18.8, 3) to (20.8,
    // 5) passes y 4 at x 19.8, off the cut, and still counts. A piece lying level on y 4 does not.
    const bool across = std::fmin(g.starty, g.endy) < 4 && std::fmax(g.starty, g.endy) > 4 &&
                        std::fmax(g.startx, g.endx) > 20.5f && std::fmin(g.startx, g.endx) < 59.5f;
    EXPECT_FALSE(across) << g.startx << "," << g.starty << " " << g.endx << "," << g.endy;
  }
  idelitemlist_impl(&out);
  idelitemlist_impl(&items);
}

}  // namespace
