// The crease-end tool: picking an end, dragging it and its preview.
#include "core/mfg/creaseends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/geom/arcs.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/creaseendgaps.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "tests/core/model/designfixture.h"

namespace {

// Builds small designs along the x axis so expected gaps can be worked out by hand. Lines go into
// sections of the fixture's document, and the helpers return the pointers, so a test can check
// which crease was picked. Previews and records are separate and are released by the tests that
// obtain them.
class CreaseEndTool : public DesignTest {
 protected:
  // Each crease gets number 100, which the reference text shows as 1.00. A test that puts a second
  // crease in the same section gives that one another number afterwards.
  zlineitem* crease(zitemtree* s, float x1, float y1, float x2, float y2) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = 100;
    l->typecode = 2;
    l->pointage = 2;
    additemnode(&doc, l, s, nullptr);
    return l;
  }
  // A channel of half width 1 round the crease (0,0)-(100,0), 1 beyond its
  // far end, counter-clockwise; rounded: a half circle there instead of a
  // square end.
  zitemtree* channel(bool rounded) {
    zitemtree* ch = addsection(doc.rootsection, "CH", 300);
    auto add = [&](zlineitem* l) {
      // Numbers follow the order of adding: 100, 200, 300, 400. The counter belongs to the
      // fixture, so a second channel in the same test would continue at 500.
      l->itemnum = static_cast<uint16_t>(100 * (++count_));
      l->typecode = 100;
      additemnode(&doc, l, ch, nullptr);
    };
    // Both shapes reach x = 101. The rounded one stops its straight sides at 100, because the half
    // circle of radius 1 adds the last unit.
    const float x = rounded ? 100.0f : 101.0f;
    // Each side starts where the one before it ends, so the outline closes and keeps a single
    // direction. Turning one side round would break both.
    add(newlinexy(-1, -1, x, -1));
    if (rounded) {
      zlineitem* arc = newlinexy(100, -1, 100, 1);
      // The middle point decides which way the arc bulges: through (101,0) it has its centre at
      // (100,0) and radius 1, curving away from the crease.
      const zcoord_tag a{100, -1}, m{101, 0}, b{100, 1};
      arc3points(&a, &m, &b, &arc->geom);
      add(arc);
    } else {
      add(newlinexy(101, -1, 101, 1));
    }
    add(newlinexy(x, 1, -1, 1));
    add(newlinexy(-1, 1, -1, -1));
    return ch;
  }
  zlineitem* cut(float x1, float y1, float x2, float y2) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = 200;
    l->typecode = 1;
    l->pointage = 2;
    additemnode(&doc, l, doc.rootsection, nullptr);
    return l;
  }
  // Rightmost x of a list that must hold only line items. For an arc it takes centre plus radius
  // without checking that the arc passes there, which suits caps bulging to the right. An empty
  // list gives -1e30.
  static float xmax(const zitem* list) {
    float m = -1e30f;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      m = std::max({m, g.startx, g.endx, g.radius > 0 ? g.centrex + g.radius : -1e30f});
    }
    return m;
  }
  int count_ = 0;
};

TEST_F(CreaseEndTool, PickDragAndPreview) {
  zlineitem* c = crease(doc.rootsection, 0, 0, 100, 0);
  zgaplists ends;
  // A nick is stored as its middle and width: 99.5 and 1 cover 99 to 100, so it touches the far
  // end only. That is why the pick at the start reads a gap of 0 and the one at the far end reads
  // 1.
  ends.nicks = {{99.5f, 1.0f}};
  storegaplists(c, ends);
  zcreaseend rec{};
  rec.editmode = 1;
  EXPECT_EQ(selectcreaseend(&doc, &view, {3, 0.5f}, &rec), 1);
  EXPECT_EQ(rec.end, 0);
  EXPECT_EQ(rec.crease, c);
  EXPECT_FLOAT_EQ(rec.nickgap, 0.0f);
  EXPECT_EQ(rec.editmode, 1) << "kept by the pick";
  EXPECT_EQ(std::string(rec.creasetext), "(:,1.00)");
  EXPECT_EQ(selectcreaseend(&doc, &view, {97, -0.5f}, &rec), 1);
  EXPECT_EQ(rec.end, 1);
  EXPECT_FLOAT_EQ(rec.nickgap, 1.0f);
  // Drags: the distance from the edited end, at most 0.6 of the length.
  EXPECT_FLOAT_EQ(dragcreaseend1(&doc, &view, {90, 3}, &rec), 10.0f);
  // The point lies 95 back from the far end, so the limit applies: 0.6 of 100 is 60.
  EXPECT_FLOAT_EQ(dragcreaseend1(&doc, &view, {5, 3}, &rec), 60.0f);
  zitem* preview = dragcreaseend2(&doc, 1, 4.0f, &rec);
  ASSERT_NE(preview, nullptr);
  EXPECT_NEAR(asline(preview)->geom.endx, 96.0f, 1e-4f);
  EXPECT_NEAR(asline(preview)->geom.startx, 0.0f, 1e-4f);
  idelitemlist_impl(&preview);
  EXPECT_EQ(dragcreaseend2(&doc, 0, 4.0f, &rec), nullptr) << "no preview without the flag";
  // Both preview calls pass 4, so this holds whether or not the call without the flag stores its
  // gap.
  EXPECT_FLOAT_EQ(rec.lastgap, 4.0f);
  // Nothing near: no pick, the record as it was.
  EXPECT_EQ(selectcreaseend(&doc, &view, {50, 40}, &rec), 0);
  EXPECT_EQ(rec.end, 1);
}

TEST_F(CreaseEndTool, AChannelThatStopsShortOfTheEnd) {
  crease(doc.rootsection, 0, 0, 100, 0);
  zitemtree* ch = addsection(doc.rootsection, "CH", 300);
  // Corners of a closed rectangle from x = 30 to 95. It misses the start of the crease by 30 but
  // the far end by only 5, so one channel gives an end that can't be edited and one that can.
  const float p[4][2] = {{30, -1}, {95, -1}, {95, 1}, {30, 1}};
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[(i + 1) % 4][0], p[(i + 1) % 4][1]);
    l->itemnum = static_cast<uint16_t>(100 * (i + 1));
    l->typecode = 100;
    additemnode(&doc, l, ch, nullptr);
  }
  zcreaseend rec{};
  ASSERT_EQ(selectcreaseend(&doc, &view, {20, 0.5f}, &rec), 1);
  if (rec.channelenv.node != nullptr) {
    EXPECT_EQ(rec.end, 0);
    EXPECT_EQ(rec.editable, 0) << "the channel stops 30 short of this end";
    EXPECT_EQ(std::string(rec.channeltext), "(:,3.00)");
    ASSERT_EQ(selectcreaseend(&doc, &view, {97, 0.5f}, &rec), 1);
    EXPECT_EQ(rec.end, 1);
    EXPECT_EQ(rec.editable, 1);
    zitem* dragged = dragcreaseend2(&doc, 1, 2, &rec);
    EXPECT_NE(dragged, nullptr);
    idelitemlist_impl(&dragged);
  } else {
    ADD_FAILURE() << "the channel round the crease was not found";
  }
  releasecreaseend(&rec);
}

TEST_F(CreaseEndTool, AReferenceTooLongForTheRecordIsRefused) {
  // Fifteen levels of ten-character names fit; thirty do not.
  zitemtree* s = doc.rootsection;
  // Counting from 10 keeps the suffix at two digits, so each name has ten characters: 150 in all,
  // and the separators take the reference past 160.
  for (int i = 0; i < 15; ++i) s = addsection(s, ("DEEPNAME" + std::to_string(10 + i)).c_str(), 100);
  crease(s, 0, 0, 100, 0);
  zcreaseend fits{};
  EXPECT_EQ(selectcreaseend(&doc, &view, {3, 0}, &fits), 1);
  EXPECT_GT(std::strlen(fits.creasetext), 160u);
  zitemtree* deep = doc.rootsection;
  for (int i = 0; i < 30; ++i) deep = addsection(deep, ("LONGERNAME" + std::to_string(i % 10)).c_str(), 200);
  // Lies 50 away from the first crease, so the pick at (3,50) can't fall back on that one and
  // succeed.
  crease(deep, 0, 50, 100, 50);
  zcreaseend rec{};
  // Picks give end 0 or 1, so a 7 that survives shows that the refused pick wrote nothing here.
  rec.end = 7;
  EXPECT_EQ(selectcreaseend(&doc, &view, {3, 50}, &rec), 0);
  EXPECT_EQ(rec.end, 7) << "the record is left as it was";
  EXPECT_EQ(rec.crease, nullptr);
}

TEST_F(CreaseEndTool, APickMeasuresToThePartOfTheCreaseThatShows) {
  zlineitem* nicked = crease(doc.rootsection, 0, 0, 100, 0);
  zgaplists ends;
  // Covers 94 to 100. From (98,0.3) the visible part is about 4 away, while the other crease,
  // ending at (97,1.5), is about 1.6 away and wins. Measured to the full line, the nicked crease
  // would win at 0.3.
  ends.nicks = {{97.0f, 6.0f}};
  storegaplists(nicked, ends);
  zlineitem* other = crease(doc.rootsection, 0, 1.5f, 97, 1.5f);
  other->itemnum = 200;
  zcreaseend rec{};
  ASSERT_EQ(selectcreaseend(&doc, &view, {98, 0.3f}, &rec), 1);
  EXPECT_EQ(rec.crease, other) << "the nicked end shows only up to 94";
  ASSERT_EQ(selectcreaseend(&doc, &view, {90, 0.3f}, &rec), 1);
  EXPECT_EQ(rec.crease, nicked);
  releasecreaseend(&rec);
}

// Only sections of the drawing and tooling classes are picked from.
TEST_F(CreaseEndTool, APickPassesOverSectionsOfOtherClasses) {
  zlineitem* drawn = crease(doc.rootsection, 0, 0, 100, 0);
  zitemtree* other = addsection(doc.rootsection, "NOTES", 400, 5);
  // Only 0.05 from the picked point, against 0.45 for the drawn crease, so it would win if its
  // section's class were not passed over.
  crease(other, 0, 0.5f, 100, 0.5f);
  zcreaseend rec{};
  ASSERT_EQ(selectcreaseend(&doc, &view, {90, 0.45f}, &rec), 1);
  EXPECT_EQ(rec.crease, drawn);
  releasecreaseend(&rec);
}

TEST_F(CreaseEndTool, ChannelsWithoutACapAreLeftAlone) {
  // An empty channel, one of a single side, and a crease of no length.
  zlineitem* c = crease(doc.rootsection, 0, 0, 100, 0);
  zlineitem* zero = crease(doc.rootsection, 50, 5, 50, 5);
  zitemtree* empty = addsection(doc.rootsection, "E", 400);
  zitemtree* open = addsection(doc.rootsection, "O", 500);
  zlineitem* side = newlinexy(-1, 1, 101, 1);
  side->itemnum = 100;
  side->typecode = 100;
  additemnode(&doc, side, open, nullptr);
  const struct {
    zlineitem* crease;
    zitemtree* channel;
  } cases[] = {{c, empty}, {c, open}, {zero, open}};
  for (const auto& k : cases) {
    zcreaseend rec{};
    // The record is filled by hand instead of by a pick, so the channel functions meet these cases
    // directly, with a crease and a channel but no cap.
    rec.crease = k.crease;
    rec.end = 1;
    initenviron(&doc, k.channel, &rec.channelenv);
    EXPECT_EQ(locatechannelend(&rec), -1);
    EXPECT_EQ(rec.endcap, nullptr);
    EXPECT_EQ(movechannelend(&rec, {90, 0}, true), nullptr);
    rec.dragkind = 1;
    EXPECT_GE(dragcreaseend1(&doc, &view, {90, 0}, &rec), 0.0f);
    zitem* preview = dragcreaseend2(&doc, 1, 2.0f, &rec);
    idelitemlist_impl(&preview);
  }
  zenviron env{};
  initenviron(&doc, doc.rootsection, &env);
  zenviron ch{};
  initenviron(&doc, open, &ch);
  // The channel and the crease's section are passed as separate environments. With no length there
  // is no direction to measure a gap along, so the call must leave the crease without nicks and
  // raise no message.
  setcreaseend(&doc, nullptr, 0, 1, 1.0f, 1.0f, {50, 5}, &ch, &env, zero);
  EXPECT_TRUE(readgaplists(zero).nicks.empty()) << "a crease of no length gets no gap";
  EXPECT_TRUE(msgok());
}

TEST_F(CreaseEndTool, TheCapOfTheChannelIsFoundAndMovedWithTheEnd) {
  crease(doc.rootsection, 0, 0, 100, 0);
  channel(false);
  zcreaseend rec{};
  rec.editmode = 0;
  ASSERT_EQ(selectcreaseend(&doc, &view, {97, 0.3f}, &rec), 1);
  ASSERT_EQ(rec.end, 1);
  ASSERT_NE(rec.endcap, nullptr) << "the square end is the cap";
  ASSERT_NE(rec.leftside, nullptr);
  ASSERT_NE(rec.rightside, nullptr);
  EXPECT_EQ(std::string(rec.channeltext), "(:,3.00)");
  // Positions count back from the crease end into the crease, so a cap at 101 on a crease ending
  // at 100 stands at -1.
  EXPECT_NEAR(rec.capposition, -1.0f, 1e-4f);
  EXPECT_NEAR(rec.capoffset, 1.0f, 1e-4f) << "no nick: the cap lies 1 beyond the end";
  // From the far end one looks towards smaller x, which puts the side at y = -1 on the left.
  EXPECT_NEAR(asline(rec.leftside)->geom.starty, -1.0f, 1e-4f) << "left when looking into the crease";
  EXPECT_EQ(locatechannelend(&rec), 1) << "a square cap is simple";
  // The drag may go back as far as half the cap's chord.
  EXPECT_NEAR(dragcreaseend1(&doc, &view, {103, 0}, &rec), -1.0f, 1e-4f);
  // Preview at 5: the crease stops at 94, the cap stands at 95 between the
  // two shortened sides.
  zitem* preview = dragcreaseend2(&doc, 1, 5.0f, &rec);
  ASSERT_NE(preview, nullptr);
  // With a cap, the gap places the cap: 100 - 5 = 95. The crease then ends capoffset, here 1,
  // further back at 94.
  EXPECT_NEAR(asline(preview)->geom.endx, 94.0f, 1e-3f);
  int n = 0;
  for (zitem* i = preview->next; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 3) << "left side, cap, right side";
  EXPECT_NEAR(xmax(preview->next), 95.0f, 1e-3f);
  EXPECT_NEAR(asline(preview->next)->geom.endx, 95.0f, 1e-3f);
  idelitemlist_impl(&preview);
  releasecreaseend(&rec);
  EXPECT_EQ(rec.endcap, nullptr);
}

TEST_F(CreaseEndTool, ARoundedCapKeepsItsShapeAndItsMiddleComesToThePoint) {
  crease(doc.rootsection, 0, 0, 100, 0);
  channel(true);
  zcreaseend rec{};
  ASSERT_EQ(selectcreaseend(&doc, &view, {97, 0.3f}, &rec), 1);
  ASSERT_NE(rec.endcap, nullptr);
  EXPECT_NEAR(rec.capposition, -1.0f, 1e-3f);
  // Only the distance along the crease counts: the 0.5 sideways is dropped, and the arc still
  // starts at y = -1. Its middle comes to x = 90, so with radius 1 the centre and the start are at
  // 89.
  zitem* moved = movechannelend(&rec, {90, 0.5f}, false);
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(xmax(moved), 90.0f, 1e-3f);
  EXPECT_NEAR(asline(moved)->geom.radius, 1.0f, 1e-3f) << "turned and shifted, never scaled";
  EXPECT_NEAR(asline(moved)->geom.startx, 89.0f, 1e-3f);
  EXPECT_NEAR(asline(moved)->geom.starty, -1.0f, 1e-3f);
  idelitemlist_impl(&moved);
  releasecreaseend(&rec);
}

TEST_F(CreaseEndTool, APickOnTheChannelTakesTheCreaseInIt) {
  zlineitem* c = crease(doc.rootsection, 0, 0, 100, 0);
  crease(doc.rootsection, 0, 6, 100, 6)->itemnum = 200;
  channel(false);
  zcreaseend rec{};
  // This point is on the channel's upper side, 1 from the crease inside it and 5 from the crease
  // at y = 6.
  ASSERT_EQ(selectcreaseend(&doc, &view, {98, 1.0f}, &rec), 1);
  EXPECT_EQ(rec.crease, c);
  EXPECT_EQ(rec.end, 1);
  EXPECT_NE(rec.channelenv.node, nullptr);
  EXPECT_NE(rec.endcap, nullptr);
  releasecreaseend(&rec);
}

TEST_F(CreaseEndTool, SnappingMeasuresTheClearanceFromTheNearestCut) {
  crease(doc.rootsection, 0, 0, 100, 0);
  cut(103, -5, 103, 5);
  zcreaseend rec{};
  rec.editmode = 1;
  rec.dragkind = 1;
  ASSERT_EQ(selectcreaseend(&doc, &view, {97, 0.3f}, &rec), 1);
  // The probe runs from the point back to the end and on to the cut.
  EXPECT_NEAR(creaseendtarget(&doc, nullptr, &rec, {95, 0.5f}), 8.0f, 1e-3f);
  EXPECT_NEAR(rec.cutdistance, 8.0f, 1e-3f);
  EXPECT_NEAR(rec.dragposition, 5.0f, 1e-3f);
  // A clearance of 5 from the cut is the crease end 2 back.
  zitem* preview = dragcreaseend2(&doc, 1, 5.0f, &rec);
  ASSERT_NE(preview, nullptr);
  EXPECT_NEAR(asline(preview)->geom.endx, 98.0f, 1e-3f);
  idelitemlist_impl(&preview);
  // Nothing within reach: the position itself, no clearance.
  EXPECT_NEAR(creaseendtarget(&doc, nullptr, &rec, {50, 0}), 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(rec.cutclearance, 0.0f);
  // An item-number block that leaves the cut out.
  zseldata only;
  iinitseldata_impl(&only);
  // The cut has number 200, outside this range, so the probe finds nothing and the result is the
  // plain position, 100 - 95 = 5.
  appendselrange(&only, SELK_ITEMS, 5000, 5000);
  EXPECT_NEAR(creaseendtarget(&doc, &only, &rec, {95, 0.5f}), 5.0f, 1e-3f);
  idelseldata_impl(&only);
  releasecreaseend(&rec);
}

TEST_F(CreaseEndTool, TheMovedCapSlidesOntoTheCut) {
  crease(doc.rootsection, 0, 0, 100, 0);
  channel(true);
  cut(103, -5, 103, 5);
  zcreaseend rec{};
  rec.editmode = 0;
  rec.dragkind = 1;
  ASSERT_EQ(selectcreaseend(&doc, &view, {97, 0.3f}, &rec), 1);
  ASSERT_NE(rec.endcap, nullptr);
  // The middle of the cap meets the cut at x = 103, which is 8 from the dragged point at 95.
  EXPECT_NEAR(creaseendtarget(&doc, nullptr, &rec, {95, 0}), 8.0f, 0.02f);
  releasecreaseend(&rec);
}

TEST_F(CreaseEndTool, SettingAnEndFromTheChannelMovesTheCap) {
  zlineitem* c = crease(doc.rootsection, 0, 0, 100, 0);
  zitemtree* ch = channel(true);
  zenviron env{};
  initenviron(&doc, doc.rootsection, &env);
  zenviron chenv{};
  initenviron(&doc, ch, &chenv);
  // A gap of 2 from the channel end: the cap keeps its 1 beyond the crease.
  setcreaseend(&doc, nullptr, 0, 0, 2.0f, 2.0f, {98, 0.2f}, &chenv, &env, c);
  const zgaplists lists = readgaplists(c);
  ASSERT_EQ(lists.nicks.size(), 1u);
  EXPECT_NEAR(lists.nicks[0].width, 2.0f, 1e-3f);
  EXPECT_NEAR(lists.nicks[0].position, 99.0f, 1e-3f);
  zitem* items = copysectionitems(ch);
  EXPECT_NEAR(xmax(items), 99.0f, 1e-3f);
  int n = 0;
  for (zitem* i = items; i != nullptr; i = i->next) ++n;
  // Still four sides: the cap and its neighbours are changed in place of the old ones, with none
  // added or lost.
  EXPECT_EQ(n, 4);
  idelitemlist_impl(&items);
}

TEST_F(CreaseEndTool, SettingASnappedNickKeepsTheClearanceFromTheCut) {
  zlineitem* c = crease(doc.rootsection, 0, 0, 100, 0);
  cut(103, -5, 103, 5);
  zenviron env{};
  initenviron(&doc, doc.rootsection, &env);
  // Here the gap counts from the cut: 103 - 5 = 98, which leaves a nick of 2 at the end at 100.
  // Without a channel there is no cap to move.
  setcreaseend(&doc, nullptr, 1, 1, 5.0f, 5.0f, {98, 0.2f}, nullptr, &env, c);
  const zgaplists lists = readgaplists(c);
  ASSERT_EQ(lists.nicks.size(), 1u);
  EXPECT_NEAR(lists.nicks[0].width, 2.0f, 1e-3f) << "5 from the cut is 2 back from the end";
}

}  // namespace
