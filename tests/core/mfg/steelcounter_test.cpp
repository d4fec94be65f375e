// Steel counter channels: widths, end profiles, the error of widths that
// allow no channel, channels written for a design, and the counter layer of
// a manufacturing document.
#include "core/mfg/steelcounter.h"

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/geom/primitives.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/creaseends.h"
#include "core/mfg/creaseendmarks.h"
#include "core/mfg/laserreport.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/lang/message.h"
#include "tests/core/cmds/ruledesignfile.h"
#include "tests/core/model/designfixture.h"

namespace {

class SteelCounter : public DesignTest {
 protected:
  zcounterparams params() {
    zcounterparams p{};
    p.pntw = p.pntx = 2;
    p.chwwg = 1.0f;
    p.chwxg = 1.2f;
    p.cespwm = 0.5f;
    p.cespwf = 0.2f;
    p.cemcl = 0.5f;
    p.cbdl = 0.5f;
    p.cbwf = 0.2f;
    p.cbtspt = 2;
    p.wgal = 15;
    return p;
  }
  zlineitem* rule(zitemtree* s, int n, float x1, float y1, float x2, float y2, int16_t type, int16_t pointage = 2) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = static_cast<uint16_t>(n);
    l->typecode = type;
    l->pointage = pointage;
    additemnode(&doc, l, s, nullptr);
    return l;
  }
};

TEST_F(SteelCounter, WidthsByPointageAndEndProfiles) {
  const zcounterparams p = params();
  zlineitem* three = newlinexy(0, 0, 10, 0);
  three->pointage = 3;
  EXPECT_NEAR(steelchannelwidth(&p, three, false), 1.0f + 0.3556f, 1e-5f);
  three->pointage = 2;
  EXPECT_NEAR(steelchannelwidth(&p, three, true), 1.2f, 1e-5f);
  zitem* i = three;
  ideleteitem_impl(&i);
  // Square ends without a radius are three straight sides with sharp corners.
  zitem* square = channelendprofile(true, 0, 2);
  int lines = 0;
  for (zitem* s = square; s != nullptr; s = s->next) lines += asline(s)->geom.radius < 0 ? 1 : 0;
  EXPECT_EQ(lines, 3);
  idelitemlist_impl(&square);
  zitem* round = channelendprofile(true, 0.3f, 2);
  int arcs = 0;
  for (zitem* s = round; s != nullptr; s = s->next) arcs += asline(s)->geom.radius > 0 ? 1 : 0;
  EXPECT_EQ(arcs, 2);
  idelitemlist_impl(&round);
  // A corner radius just short of half the width leaves no slivers of side.
  zitem* nearly = channelendprofile(true, 0.99f, 2);
  for (zitem* s = nearly; s != nullptr; s = s->next) EXPECT_GE(asline(s)->geom.length, 0.03f);
  idelitemlist_impl(&nearly);
  zitem* half = channelendprofile(false, 0, 2);
  ASSERT_NE(half, nullptr);
  EXPECT_NEAR(asline(half)->geom.radius, 1.0f, 1e-5f);
  idelitemlist_impl(&half);
}

TEST_F(SteelCounter, WidthsThatAllowNoChannel) {
  zcounterparams p = params();
  p.chwxg = 0;
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  zitemtree* channels = nullptr;
  EXPECT_EQ(makesteelchannels(&doc, &p, 0, 0, &errors, &channels), 0);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 42);
  freelaserprocesserrors(&errors);
}

TEST_F(SteelCounter, ChannelsAndEndGapsOfADesign) {
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  zitemtree* u = addsection(s, "U", 100);
  rule(u, 100, 0, 0, 40, 0, 1);
  rule(u, 200, 40, 0, 40, 30, 1);
  rule(u, 300, 40, 30, 0, 30, 1);
  rule(u, 400, 0, 30, 0, 0, 1);
  zlineitem* crease = rule(u, 500, 20, 0, 20, 30, 2);
  const zcounterparams p = params();
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  zitemtree* channels = nullptr;
  imakesteelcounter_impl(&doc, &p, 0, 0, &errors);
  EXPECT_EQ(laserreportcount(&errors), 0);
  ASSERT_NE(sec(":S:U:U1:CHANNELS"), nullptr);
  EXPECT_NE(sec(":S:U:U1:CHANNELS:C1"), nullptr);
  EXPECT_EQ(sec(":S:U:U1:CHANNELS:C2"), nullptr) << "one crease, one channel";
  (void)channels;
  const zgaplists ends = readgaplists(crease);
  EXPECT_EQ(ends.nicks.size(), 2u) << "end gaps at both ends of the crease";
  freelaserprocesserrors(&errors);
  // The call is one closed undo step: undone, the channels go again.
  EXPECT_EQ(doc.undo.stepopen, 0);
  undosteps(&doc, false);
  clearmsg();
  EXPECT_EQ(sec(":S:U:U1:CHANNELS:C1"), nullptr);
}

TEST_F(SteelCounter, CrossingChannelsUnitedInJoiningModeZero) {
  for (const int mode : {4, 0}) {
    zitemtree* s = addsection(doc.rootsection, "S", 30000);
    zitemtree* u = addsection(s, "U", 100);
    rule(u, 100, 0, 0, 40, 0, 1);
    rule(u, 200, 40, 0, 40, 40, 1);
    rule(u, 300, 40, 40, 0, 40, 1);
    rule(u, 400, 0, 40, 0, 0, 1);
    rule(u, 500, 20, 0, 20, 40, 2);
    rule(u, 600, 0, 20, 40, 20, 2);
    zcounterparams p = params();
    p.cepsat = mode;
    view.itemstep = 10;
    zitemtree* channels = nullptr;
    EXPECT_GT(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 0);
    if (mode == 0) {
      EXPECT_NE(sec(":S:U:U1:CHANNELS:C1"), nullptr);
      EXPECT_EQ(sec(":S:U:U1:CHANNELS:C2"), nullptr) << "the crossing channels are one";
    } else {
      EXPECT_NE(sec(":S:U:U1:CHANNELS:C2"), nullptr) << "each channel stays as it is";
    }
    // Numbered from 100 by the view's step.
    std::vector<int> numbers;
    foreachsectionentry(channels, [&](zitemtree* e) { numbers.push_back(e->firstnum); });
    for (size_t k = 0; k < numbers.size(); ++k) EXPECT_EQ(numbers[k], 100 + 10 * static_cast<int>(k)) << mode;
    deleteitembynum(doc.rootsection, 30000);
  }
}

// Channel ends meeting at a corner are pulled back off each other; a short
// channel between two such corners loses all of its length and goes.
TEST_F(SteelCounter, ChannelEndsThatMeetAreTrimmed) {
  struct Case {
    int mode;
    float middle;  // length of the crease between the two others
    int corner;    // the first channel still reaches the corner (1), is pulled back (0), either (-1)
    int made;
  };
  for (const Case c : {Case{4, 1.8f, 1, 3}, Case{2, 1.8f, 0, 2}, Case{1, 1.8f, -1, 2},
                       Case{2, 12.0f, 0, 3}, Case{1, 12.0f, 0, 3}}) {
    SCOPED_TRACE(c.mode);
    zitemtree* s = addsection(doc.rootsection, "S", 30000);
    zitemtree* u = addsection(s, "U", 100);
    rule(u, 100, 0, 0, 60, 0, 1);
    rule(u, 200, 60, 0, 60, 60, 1);
    rule(u, 300, 60, 60, 0, 60, 1);
    rule(u, 400, 0, 60, 0, 0, 1);
    const float y = 10 + c.middle;
    rule(u, 500, 10, 10, 30, 10, 2);
    rule(u, 600, 30, 10, 30, y, 2);
    rule(u, 700, 30, y, 50, y, 2);
    zcounterparams p = params();
    p.cepsat = c.mode;
    p.cesrwf = 1.0f;
    zitemtree* channels = nullptr;
    EXPECT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), c.made);
    // The channel round the first crease.
    zsize_tag first{1e9f, -1e9f, 1e9f, -1e9f};
    for (int k = 1; k <= c.made; ++k) {
      const std::string path = ":S:U:U1:CHANNELS:C" + std::to_string(k);
      const zsize_tag& e = sec(path.c_str())->extent;
      if (e.xmin < 20) first = e;
    }
    if (c.corner == 1) {
      EXPECT_GT(first.xmax, 30.0f);
    }
    if (c.corner == 0) {
      EXPECT_LT(first.xmax, 29.6f);
    }
    deleteitembynum(doc.rootsection, 30000);
  }
}

TEST_F(SteelCounter, TheDeepestOverlapJoinsItsEndsFirst) {
  // The end of the first crease meets both ends of a short crease beside
  // it. The bottom end overlaps it more and makes the junction; the top
  // end, of the same channel, stays out of it and keeps its length.
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  zitemtree* u = addsection(s, "U", 100);
  rule(u, 100, 0, 0, 60, 0, 1);
  rule(u, 200, 60, 0, 60, 60, 1);
  rule(u, 300, 60, 60, 0, 60, 1);
  rule(u, 400, 0, 60, 0, 0, 1);
  rule(u, 500, 10, 10, 30, 10, 2);
  rule(u, 600, 31, 12.2f, 31, 9.6f, 2);
  zcounterparams p = params();
  p.cepsat = 2;
  p.cesrwf = 1.0f;
  zitemtree* channels = nullptr;
  ASSERT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 2);
  zsize_tag shortone{};
  for (int k = 1; k <= 2; ++k) {
    const std::string path = ":S:U:U1:CHANNELS:C" + std::to_string(k);
    const zsize_tag& e = sec(path.c_str())->extent;
    if (e.xmin > 29.9f) shortone = e;
  }
  EXPECT_GT(shortone.ymin, 9.6f - 0.4f) << "the bottom end is pulled back";
  EXPECT_GT(shortone.ymax, 12.2f + 0.4f) << "the top end is not";
}

TEST_F(SteelCounter, TheCreaseEndToolFindsTheCapOfAMadeChannel) {
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  zitemtree* u = addsection(s, "U", 100);
  rule(u, 100, 0, 0, 60, 0, 1);
  rule(u, 200, 60, 0, 60, 60, 1);
  rule(u, 300, 60, 60, 0, 60, 1);
  rule(u, 400, 0, 60, 0, 0, 1);
  rule(u, 500, 10, 30, 50, 30, 2);
  zcounterparams p = params();
  zitemtree* channels = nullptr;
  ASSERT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 1);
  const zsize_tag before = sec(":S:U:U1:CHANNELS:C1")->extent;
  zcreaseend rec{};
  ASSERT_EQ(selectcreaseend(&doc, &view, {48, 30.2f}, &rec), 1);
  ASSERT_EQ(rec.end, 1);
  ASSERT_NE(rec.channelenv.node, nullptr);
  ASSERT_NE(rec.endcap, nullptr) << "the channel's round end is its cap";
  EXPECT_EQ(locatechannelend(&rec), 1);
  EXPECT_NEAR(rec.capposition, 50.0f - before.xmax, 1e-3f) << "the cap's middle is its apex";
  // Moved 5 in, the cap keeps its shape and the channel stays closed.
  zitem* moved = movechannelend(&rec, {45, 30}, true);
  ASSERT_NE(moved, nullptr);
  zsize_tag e{};
  itemlistextent(moved, &e);
  EXPECT_NEAR(e.xmax, 45.0f, 0.05f) << "its middle at the point";
  EXPECT_NEAR(e.ymax - e.ymin, before.ymax - before.ymin, 1e-3f);
  idelitemlist_impl(&moved);
  releasecreaseend(&rec);
}

TEST_F(SteelCounter, ReverseCreasesGetTheirOwnChannels) {
  // Insert 3 stands for the geometry mode with a rule design that cannot be
  // read: no channel, and no failure either.
  for (const int insert : {0, 2, 3}) {
    SCOPED_TRACE(insert);
    zitemtree* s = addsection(doc.rootsection, "S", 30000);
    zitemtree* u = addsection(s, "U", 100);
    rule(u, 100, 0, 0, 40, 0, 1);
    rule(u, 200, 40, 0, 40, 40, 1);
    rule(u, 300, 40, 40, 0, 40, 1);
    rule(u, 400, 0, 40, 0, 0, 1);
    rule(u, 500, 10, 10, 10, 30, 8);
    zcounterparams p = params();
    p.rsins = insert == 3 ? 0 : insert;
    if (insert == 3) {
      p.rsgeo = 1;
      std::snprintf(p.rsgws, sizeof p.rsgws, "%s", "NOSUCHPROFILE.QRD");
    }
    p.rscwid = 1.0f;
    p.rswid = 1.0f;
    p.rssetb = 0.5f;
    zitemtree* channels = nullptr;
    const int made = makesteelchannels(&doc, &p, 0, 0, nullptr, &channels);
    if (insert >= 2) {
      EXPECT_EQ(made, 0) << "a reverse crease set in, or without its profile, gets no channel";
      EXPECT_TRUE(msgok());
    } else {
      ASSERT_EQ(made, 1);
      const zsize_tag& e = sec(":S:U:U1:CHANNELS:C1")->extent;
      EXPECT_NEAR((e.ymin + e.ymax) / 2, 20.0f, 0.5f) << "centred on the rule";
      EXPECT_NEAR((e.xmin + e.xmax) / 2, 10.0f, 0.5f);
    }
    deleteitembynum(doc.rootsection, 30000);
  }
}

// A channel is as deep as the last subtype entry of its crease's subtype;
// a crease without one, or with a subtype the table lacks, takes the
// crease channel depth. Shallow channels come first, the reverse channels
// after all of them.
TEST_F(SteelCounter, ChannelsInOrderOfDepthThenTheReverseOnes) {
  zcounterparams p = params();
  p.crechd = 1.0f;
  p.subtype[0] = 5;
  p.subdepth[0] = 2.0f;
  p.subtype[3] = 5;
  p.subdepth[3] = 3.0f;
  p.subtype[4] = 7;
  p.subdepth[4] = 0.5f;
  struct Case {
    int subtype;
    float depth;
  };
  for (const Case c : {Case{5, 3.0f}, Case{7, 0.5f}, Case{0, 1.0f}, Case{9, 1.0f}})
    EXPECT_FLOAT_EQ(channeldepth(&p, c.subtype), c.depth) << c.subtype;
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  zitemtree* u = addsection(s, "U", 100);
  rule(u, 100, 0, 0, 40, 0, 1);
  rule(u, 200, 40, 0, 40, 40, 1);
  rule(u, 300, 40, 40, 0, 40, 1);
  rule(u, 400, 0, 40, 0, 0, 1);
  rule(u, 500, 5, 10, 30, 10, 2)->bridgeset = 5;
  rule(u, 600, 5, 25, 30, 25, 2);
  rule(u, 700, 35, 5, 35, 35, 8);
  p.rscwid = 1.0f;
  p.rswid = 0.5f;
  p.rssetb = 0.5f;
  p.cepsat = 4;
  zitemtree* channels = nullptr;
  ASSERT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 3);
  auto middle = [&](const char* path) {
    const zsize_tag& e = sec(path)->extent;
    return zcoord_tag{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  };
  EXPECT_NEAR(middle(":S:U:U1:CHANNELS:C1").y, 25.0f, 0.5f) << "the default depth first";
  EXPECT_NEAR(middle(":S:U:U1:CHANNELS:C2").y, 10.0f, 0.5f) << "the deeper subtype after it";
  EXPECT_NEAR(middle(":S:U:U1:CHANNELS:C3").x, 35.0f, 0.5f) << "the reverse channel last";
}

// A reverse crease drawn in pieces is one run and gets one channel over its
// whole length; a counter made again keeps its "CHANNELS" where it was.
TEST_F(SteelCounter, AReverseCreaseInPiecesIsOneChannel) {
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  zitemtree* u = addsection(s, "U", 100);
  rule(u, 100, 0, 0, 40, 0, 1);
  rule(u, 200, 40, 0, 40, 40, 1);
  rule(u, 300, 40, 40, 0, 40, 1);
  rule(u, 400, 0, 40, 0, 0, 1);
  rule(u, 500, 10, 10, 10, 20, 8);
  rule(u, 600, 10, 30, 10, 20, 8);
  zcounterparams p = params();
  p.rscwid = 1.0f;
  p.rswid = 0.5f;
  p.rssetb = 0.5f;
  zitemtree* channels = nullptr;
  ASSERT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 1);
  const zsize_tag e = sec(":S:U:U1:CHANNELS:C1")->extent;
  EXPECT_NEAR(e.ymin, 10.5f, 1e-3f);
  EXPECT_NEAR(e.ymax, 29.5f, 1e-3f);
  EXPECT_NEAR((e.xmin + e.xmax) / 2, 10.0f, 1e-3f);
  const int number = sec(":S:U:U1:CHANNELS")->firstnum;
  ASSERT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 1);
  EXPECT_EQ(sec(":S:U:U1:CHANNELS")->firstnum, number);
  EXPECT_NE(sec(":S:U:U1:CHANNELS:C1"), nullptr);
  EXPECT_EQ(sec(":S:U:U1:CHANNELS:C2"), nullptr) << "the old channels went";
}

// Made again, the counter's channels are one undo step: undone, the
// channels of the first counter come back in the same section.
TEST_F(SteelCounter, ChannelsMadeAgainAreUndoneToTheFirstOnes) {
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  zitemtree* u = addsection(s, "U", 100);
  rule(u, 100, 0, 0, 40, 0, 1);
  rule(u, 200, 40, 0, 40, 40, 1);
  rule(u, 300, 40, 40, 0, 40, 1);
  rule(u, 400, 0, 40, 0, 0, 1);
  rule(u, 500, 10, 10, 10, 30, 8);
  zcounterparams p = params();
  p.rscwid = 1.0f;
  p.rswid = 0.5f;
  p.rssetb = 0.5f;
  imakesteelcounter_impl(&doc, &p, 0, 0, nullptr);
  ASSERT_NE(sec(":S:U:U1:CHANNELS:C1"), nullptr);
  const int number = sec(":S:U:U1:CHANNELS")->firstnum;
  rule(u, 600, 30, 10, 30, 30, 8);
  imakesteelcounter_impl(&doc, &p, 0, 0, nullptr);
  ASSERT_NE(sec(":S:U:U1:CHANNELS:C2"), nullptr);
  undosteps(&doc, false);
  clearmsg();
  ASSERT_NE(sec(":S:U:U1:CHANNELS"), nullptr);
  EXPECT_EQ(sec(":S:U:U1:CHANNELS")->firstnum, number);
  ASSERT_NE(sec(":S:U:U1:CHANNELS:C1"), nullptr);
  EXPECT_EQ(sec(":S:U:U1:CHANNELS:C2"), nullptr);
  const zsize_tag& e = sec(":S:U:U1:CHANNELS:C1")->extent;
  EXPECT_NEAR((e.xmin + e.xmax) / 2, 10.0f, 1e-3f) << "the first counter's channel";
}

// In geometry mode a reverse crease's channel is its rule design built for
// the crease less its two set-backs, turned along the crease and centred on
// it; the design's lines of rule type 0 stay out.
TEST_F(SteelCounter, ReverseChannelsFromTheirRuleDesign) {
  const std::string dir = ::testing::TempDir() + "revprofile_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/REVPROF.QRD";
  writeruledesign(file, {"FROM 0,-0.4 TO L,-0.4 TYPE 110", "FROM L,-0.4 TO L,0.4 TYPE 110",
                         "FROM L,0.4 TO 0,0.4 TYPE 110", "FROM 0,0.4 TO 0,-0.4 TYPE 110",
                         "FROM 0,0 TO L,0 TYPE 0"});
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  zitemtree* u = addsection(s, "U", 100);
  rule(u, 100, 0, 0, 60, 0, 1);
  rule(u, 200, 60, 0, 60, 40, 1);
  rule(u, 300, 60, 40, 0, 40, 1);
  rule(u, 400, 0, 40, 0, 0, 1);
  rule(u, 500, 10, 10, 10, 30, 8);
  rule(u, 600, 20, 20, 30, 20, 8);
  zcounterparams p = params();
  p.rsgeo = 1;
  std::snprintf(p.rsgws, sizeof p.rsgws, "%s", file.c_str());
  p.rssetb = 0.5f;
  zitemtree* channels = nullptr;
  ASSERT_EQ(makesteelchannels(&doc, &p, 0, 0, nullptr, &channels), 2);
  EXPECT_TRUE(msgok());
  struct {
    const char* path;
    float xmin, xmax, ymin, ymax;
  } expect[] = {{":S:U:U1:CHANNELS:C1", 9.6f, 10.4f, 10.5f, 29.5f}, {":S:U:U1:CHANNELS:C2", 20.5f, 29.5f, 19.6f, 20.4f}};
  for (const auto& c : expect) {
    SCOPED_TRACE(c.path);
    zitemtree* channel = sec(c.path);
    ASSERT_NE(channel, nullptr);
    const zsize_tag& e = channel->extent;
    EXPECT_NEAR(e.xmin, c.xmin, 1e-3f);
    EXPECT_NEAR(e.xmax, c.xmax, 1e-3f);
    EXPECT_NEAR(e.ymin, c.ymin, 1e-3f);
    EXPECT_NEAR(e.ymax, c.ymax, 1e-3f);
    zitem* items = copysectionitems(channel);
    int count = 0, untyped = 0;
    for (zitem* i = items; i != nullptr; i = i->next) {
      ++count;
      untyped += asline(i)->typecode == 0 ? 1 : 0;
    }
    idelitemlist_impl(&items);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(untyped, 0);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(SteelCounter, CounterLayerMadeOnce) {
  zitemtree* first = addmfgcounterlayer(&doc);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(addmfgcounterlayer(&doc), first);
  int counters = 0;
  foreachsectionentry(doc.rootsection, [&](zitemtree* n) { counters += n->header != nullptr ? 1 : 0; });
  EXPECT_EQ(counters, 1);
  int geoms = 0;
  foreachsectionentry(sec(":COUNTER"), [&](zitemtree* n) { geoms += n->header != nullptr ? 1 : 0; });
  EXPECT_EQ(geoms, 1);
}

}  // namespace
