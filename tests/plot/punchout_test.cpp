// Punch output: tools and flags of rule codes, the origin circles and the
// items a device receives.
#include "plot/punchout.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/textitems.h"
#include "core/style/plotstyles.h"
#include "plotfixture.h"

namespace {

// Checks what a punching device is told, by standing in for the device with callbacks that write
// down what they receive. A test puts items into the design, fills a zpunchops with a context
// pointer and the callbacks it cares about, runs punchsection and compares the notes. Keywords,
// pen map and window reach punchsection through the command state in gwork, which is shared, so a
// test that sets them also takes them back. Later fixtures add embedded designs, whose placements
// are reported as levels and instances ahead of their items.
struct zsent {
  int type, pen;
  bool low, high;
  float radius;
  int tool;
};

// The context has to point at a std::vector<zsent>, since the cast is unchecked; a callback with a
// richer context passes the address of its inner vector. The radius is read from line items and
// stays 0 for other kinds, which have no such geometry.
void record(void* context, const zitem* item, int pen, int tool, bool low, bool high) {
  auto* v = static_cast<std::vector<zsent>*>(context);
  const float r = item->type == ITEM_LINE ? static_cast<const zlineitem*>(item)->geom.radius : 0;
  v->push_back(zsent{static_cast<const zitemhdr*>(item)->typecode, pen, low, high, r, tool});
}

// A rule code carries a rule type plus a prefix in the ten thousands: 10141 and 20001 reduce to
// types 141 and 1. Type and prefix together decide the flags, so the prefix alone does not tell
// them: 10001 is high alone, but 10141 is low alone. With keep set, 141 stays a plain rule with
// tool 0 and both flags.
TEST(PunchTools, RuleCodesChooseToolsAndFlags) {
  struct row {
    int code;
    bool keep;
    int type, tool;
    bool low, high;
  } cases[] = {
      {10141, false, 141, 2, true, false}, {20001, false, 1, 0, true, false}, {140, false, 140, 2, true, true},
      {143, false, 143, 3, true, false},   {144, false, 144, 4, true, true},  {1, false, 1, 0, true, true},
      {10001, false, 1, 0, false, true},   {141, true, 141, 0, true, true},
  };
  for (const row& c : cases) {
    // Called directly, without a design or a device, so a failing row points at the table of codes
    // and not at the walk over the items.
    const zpunchtool t = punchtool(c.code, c.keep);
    EXPECT_EQ(t.ruletype, c.type) << c.code;
    EXPECT_EQ(t.tool, c.tool) << c.code;
    EXPECT_EQ(t.low, c.low) << c.code;
    EXPECT_EQ(t.high, c.high) << c.code;
  }
  // The circle is centred on the transform's offset and starts straight below it, at y = 20 - 2.34
  // = 17.66, then sweeps a full turn of 2 pi.
  const zgeomline g = punchcircle(ztransform_tag{10, 20, 1, 0, 0, 1}, 2.34f);
  EXPECT_FLOAT_EQ(g.centrex, 10);
  EXPECT_FLOAT_EQ(g.starty, 20 - 2.34f);
  EXPECT_FLOAT_EQ(g.sweep, 6.2831855f);
}

class PunchOutTest : public PlotTest {};

// The line of type 215 sits between the other two, so the test also shows that dropping an item
// neither ends the walk nor changes the order of the rest.
TEST_F(PunchOutTest, TheDeviceGetsEveryLineButRuleType215) {
  additemnode(&doc, line(100, 0, 0, 10, 0, 10141), doc.rootsection, nullptr);
  additemnode(&doc, line(101, 10, 0, 10, 10, 215), doc.rootsection, nullptr);
  additemnode(&doc, line(102, 10, 10, 0, 10, 20001), doc.rootsection, nullptr);
  std::vector<zsent> sent;
  zpunchops ops;
  ops.context = &sent;
  ops.send = record;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  punchsection(&ops, &identity, &filter, &doc.workenv);
  ASSERT_TRUE(msgok()) << code();
  // Asserted, not merely expected, because the lines below index into the vector.
  ASSERT_EQ(sent.size(), 2u);
  // The item arrives with its code already reduced to the rule type: 10141 is seen as 141, and the
  // prefix survives in the flags.
  EXPECT_EQ(sent[0].type, 141);
  EXPECT_EQ(sent[0].tool, 2);
  EXPECT_TRUE(sent[0].low && !sent[0].high);
  EXPECT_EQ(sent[1].type, 1);
  EXPECT_EQ(sent[1].tool, 0);
  EXPECT_TRUE(sent[1].low && !sent[1].high);
}

// A device that asks for it gets the design's lower left corner on its
// origin; POSition keeps the design where the command puts it.
TEST_F(PunchOutTest, TheDevicePlacementMovesTheDesignOntoItsOrigin) {
  additemnode(&doc, line(100, 10, 20, 30, 50), doc.rootsection, nullptr);
  struct zfirst {
    bool seen = false;
    float x = 0, y = 0;
  };
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  for (const bool position : {false, true}) {
    // The command state outlives punchsection, so each round starts from a cleared one.
    clearcmdstate();
    if (position) closekeyword(KEY_POSITION);
    zfirst first;
    zpunchops ops;
    ops.context = &first;
    ops.send = [](void* context, const zitem* item, int, int, bool, bool) {
      auto* f = static_cast<zfirst*>(context);
      // Later items are ignored: the single line is enough to tell where the design's corner went.
      if (f->seen || item->type != ITEM_LINE) return;
      f->seen = true;
      // Taking the smaller of both ends gives the lower left corner without relying on the
      // direction in which the line is sent.
      f->x = std::fmin(asline(item)->geom.startx, asline(item)->geom.endx);
      f->y = std::fmin(asline(item)->geom.starty, asline(item)->geom.endy);
    };
    // Returning true asks for the placement. The corner (10, 20) then lands on (100, 50), and
    // since it is the point that is pinned there, the check does not depend on the scale used.
    ops.placement = [](void*, bool* scale, zcoord_tag* origin) {
      *scale = true;
      *origin = zcoord_tag{100, 50};
      return true;
    };
    punchsection(&ops, &identity, &filter, &doc.workenv);
    ASSERT_TRUE(msgok()) << code();
    ASSERT_TRUE(first.seen);
    EXPECT_FLOAT_EQ(first.x, position ? 10.0f : 100.0f);
    EXPECT_FLOAT_EQ(first.y, position ? 20.0f : 50.0f);
  }
  clearcmdstate();
}

// A device that wants the extent of the punched items gets it in device
// coordinates before any item; with no items it is all zero.
TEST_F(PunchOutTest, ADeviceThatAsksGetsTheExtentOfThePunchedItems) {
  struct zreals {
    std::vector<std::pair<int, float>> got;
    size_t sentbefore = 0;
    size_t items = 0;
  };
  // Doubles and shifts x by 5, so the line's box of 10..30 by 20..50 becomes 25..65 by 40..100.
  const ztransform_tag twice{5, 0, 2, 0, 0, 2};
  // The empty round has to come first, because the line added for the second one stays in the
  // design.
  for (const bool empty : {true, false}) {
    if (!empty) additemnode(&doc, line(100, 10, 20, 30, 50), doc.rootsection, nullptr);
    zreals r;
    zpunchops ops;
    ops.context = &r;
    ops.wantsextent = true;
    ops.send = [](void* context, const zitem*, int, int, bool, bool) { ++static_cast<zreals*>(context)->items; };
    ops.setreal = [](void* context, int id, float value) {
      auto* z = static_cast<zreals*>(context);
      // Keeps the number of items received when an extent value arrives; 0 after the run proves
      // that the extent came ahead of the items.
      if (id >= 1501 && id <= 1504) z->sentbefore = z->items;
      z->got.emplace_back(id, value);
    };
    punchsection(&ops, &twice, &filter, &doc.workenv);
    ASSERT_TRUE(msgok()) << code();
    // Exactly four values, in the order xmin, ymin, xmax, ymax under the ids 1501 to 1504; a
    // design without placements brings no further reals.
    ASSERT_EQ(r.got.size(), 4u);
    EXPECT_EQ(r.sentbefore, 0u);
    const float want[4] = {empty ? 0.0f : 25.0f, empty ? 0.0f : 40.0f, empty ? 0.0f : 65.0f, empty ? 0.0f : 100.0f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(r.got[static_cast<size_t>(i)].first, 1501 + i);
      EXPECT_FLOAT_EQ(r.got[static_cast<size_t>(i)].second, want[i]) << (empty ? "empty " : "") << 1501 + i;
    }
  }
}

// Texts have a callback of their own and do not pass through send, so the item count stays 1 in
// both rounds. The codes 10007 and 10003 give the pens 7 and 3, as no pen map is in use.
TEST_F(PunchOutTest, ItemsThatAreNoLinesGoOutWithTheLowToolTextsOnlyWhenPunched) {
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  ashdr(arrow)->typecode = 10007;
  ashdr(arrow)->itemnum = 100;
  additemnode(&doc, arrow, doc.rootsection, nullptr);
  // A text longer than one piece of a long text goes out whole.
  const char words[] = "PUSH HERE TO OPEN";
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, words, sizeof words - 1, {3, 4}, ztextsas{5, 0, 0}, 20, &text);
  ashdr(text)->itemnum = 101;
  ashdr(text)->typecode = 10003;
  additemnode(&doc, text, doc.rootsection, nullptr);
  const ztransform_tag shift{10, 0, 1, 0, 0, 1};
  struct ztexts {
    std::vector<zsent> sent;
    std::vector<std::string> texts;
  };
  for (const bool punchestexts : {false, true}) {
    ztexts got;
    zpunchops ops;
    ops.context = &got;
    ops.send = [](void* context, const zitem* item, int pen, int tool, bool low, bool high) {
      // record expects the bare vector as its context, so the member is passed on and not the
      // whole struct.
      record(&static_cast<ztexts*>(context)->sent, item, pen, tool, low, high);
    };
    // The text comes with its length, and the string is built from that rather than from a
    // terminating null. The position is already transformed: (3, 4) shifted by 10 reads 13,4.
    ops.sendtext = [](void* context, const zitem*, const char* t, int length, zcoord_tag at, int pen) {
      char where[64];
      std::snprintf(where, sizeof where, " at %g,%g pen %d", at.x, at.y, pen);
      static_cast<ztexts*>(context)->texts.push_back(std::string(t, static_cast<size_t>(length)) + where);
    };
    ops.punchestexts = punchestexts;
    punchsection(&ops, &shift, &filter, &doc.workenv);
    ASSERT_TRUE(msgok()) << code();
    ASSERT_EQ(got.sent.size(), 1u);
    EXPECT_EQ(got.sent[0].pen, 7);
    EXPECT_TRUE(got.sent[0].low && !got.sent[0].high);
    EXPECT_EQ(got.texts, punchestexts ? std::vector<std::string>{"PUSH HERE TO OPEN at 13,4 pen 3"}
                                      : std::vector<std::string>{});
  }
}

}  // namespace

#include "core/lang/runsets.h"
#include "core/model/work.h"

namespace {

// The design is empty, so the two items can come from nothing but ORIGIN. Their radii are not 0,
// which shows that the circles go out as line items, the one kind record takes a radius from.
TEST_F(PunchOutTest, OriginSendsTwoCirclesTheLargerFirst) {
  std::vector<zsent> sent;
  zpunchops ops;
  ops.context = &sent;
  ops.send = record;
  addtoset(gwork->parsedcmd.keyset, KEY_ORIGIN);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  punchsection(&ops, &identity, &filter, &doc.workenv);
  // gwork is shared beyond this test, so the keyword must not stay in its set.
  removefromset(gwork->parsedcmd.keyset, KEY_ORIGIN);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FLOAT_EQ(sent[0].radius, 2.34f);
  EXPECT_FLOAT_EQ(sent[1].radius, 1.43f);
}

}  // namespace

#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"

namespace {

// The design holds a line that would go out without the keyword; the failed style lookup therefore
// has to stop the run before the first item.
TEST_F(PunchOutTest, AnUnknownPlotStyleSendsNothing) {
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), doc.rootsection, nullptr);
  std::vector<zsent> sent;
  zpunchops ops;
  ops.context = &sent;
  ops.send = record;
  clearcmdstate();
  const char unknown[] = "NOSUCHSTYLE";
  pushcmdtext(unknown, sizeof unknown - 1);
  closekeyword(KEY_STYLE);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  punchsection(&ops, &identity, &filter, &doc.workenv);
  EXPECT_EQ(code(), "UIDSTY");
  EXPECT_TRUE(sent.empty());
  clearmsg();
  clearcmdstate();
}

// With a pen map the device gets each item's plot code decoded as on an
// output (below 400 the pen digit follows the pen, from 400 it is a run
// style the device does not get); a plot code of pen 0 keeps the item back,
// a line or any other item.
TEST_F(PunchOutTest, APenMapSendsDecodedPensAndKeepsPenZeroBack) {
  zplotstyle* style = nullptr;
  inewplotstyle_impl("Punch pens", &style);
  // 205 splits into 2 and pen 5 and is sent as 5 * 10 + 2 = 52. 1503 is pen 3 with a run style
  // that is left out, sent as 30. 300 is pen 0, so rule type 4 is kept back.
  iaddpensel_impl(style, nullptr, 1, 205, 0, 0, 0);
  iaddpensel_impl(style, nullptr, 2, 1503, 0, 0, 0);
  iaddpensel_impl(style, nullptr, 4, 300, 0, 0, 0);
  imergeuserplotstyle_impl(style);
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), doc.rootsection, nullptr);
  additemnode(&doc, line(101, 10, 0, 10, 10, 2), doc.rootsection, nullptr);
  additemnode(&doc, line(102, 10, 10, 0, 10, 4), doc.rootsection, nullptr);
  // One arrow for a rule that has a pen and one for the rule of pen 0, to show that the map holds
  // for items other than lines.
  for (const auto& [number, rule] : {std::pair{103, 1}, std::pair{104, 4}}) {
    zitem* arrow = nullptr;
    allocitem(&arrow, ITEM_ARROW);
    ashdr(arrow)->typecode = static_cast<int16_t>(rule);
    ashdr(arrow)->itemnum = number;
    additemnode(&doc, arrow, doc.rootsection, nullptr);
  }
  std::vector<zsent> sent;
  zpunchops ops;
  ops.context = &sent;
  ops.send = record;
  clearcmdstate();
  // The style was made as "Punch pens"; the lookup finds it whatever the case of the letters.
  const char name[] = "PUNCH PENS";
  pushcmdtext(name, sizeof name - 1);
  closekeyword(KEY_STYLE);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  punchsection(&ops, &identity, &filter, &doc.workenv);
  EXPECT_TRUE(msgok()) << code();
  clearcmdstate();
  // The style is merged into a shared list, so it is deleted before the assertion below, which
  // could leave the test early.
  ideleteuserplotstyle_impl(&style);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].pen, 52);
  EXPECT_EQ(sent[1].pen, 30);
  EXPECT_EQ(sent[2].pen, 52) << "the arrow of rule code 1";
  // An arrow goes low alone even for rule type 1, a type that gives a line both flags.
  EXPECT_TRUE(sent[2].low && !sent[2].high);
}

}  // namespace

#include "core/lang/runsets.h"
#include "core/lang/varstore.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

// A device that notes the levels it is told of among the items it gets.
struct zlevellog {
  std::vector<std::string> events;
};
// Logs the rule type, not the item number: the line in the design and the one in the placed design
// both carry number 100 and could not be told apart by it.
void logitem(void* c, const zitem* item, int, int, bool, bool) {
  static_cast<zlevellog*>(c)->events.push_back("item " + std::to_string(static_cast<const zitemhdr*>(item)->typecode));
}
void logbegin(void* c, int level) { static_cast<zlevellog*>(c)->events.push_back("begin " + std::to_string(level)); }
void logend(void* c, int level) { static_cast<zlevellog*>(c)->events.push_back("end " + std::to_string(level)); }
void logtext(void* c, int id, const char* text) {
  static_cast<zlevellog*>(c)->events.push_back(std::to_string(id) + " " + text);
}

// The outer design's own items form level 1, and that level is closed before a placed design opens
// level 2, so the levels follow each other and are not nested brackets. A window or a nesting
// limit of 1 leaves the placed design out altogether, without so much as a begin.
TEST_F(PunchOutTest, PlacedDesignsGoOutInALevelOfTheirOwnButNotThroughAWindow) {
  zdoc_tag* design = addembeddoc(&doc, "BOX.QRD");
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  additemnode(design, line(100, 0, 0, 10, 0, 7), design->rootsection, nullptr);
  // The parents are defined before their members, and the members before values are set in them.
  for (const char* v : {"TYPES.", "TYPES.I1.", "TYPES.I1.ID", "TYPES.I1.NAME$"}) definevarbyname(design, v);
  setrealvarbyname(design, "TYPES.I1.ID", 5.0f);
  settextvarbyname(design, "TYPES.I1.NAME$", "LID");
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), doc.rootsection, nullptr);
  const ztransform_tag shift{50, 0, 1, 0, 0, 1};
  zitemtree* oneup = newtreenode();
  oneup->kind = TREE_INCLUDE;
  makeincludeplacement(oneup, "BOX.QRD", &shift, &doc);
  oneup->firstnum = oneup->lastnum = 200;
  // The class code of a placement picks the print item with that ID: 5 matches TYPES.I1.ID, so the
  // level is announced as LID, the name held in NAME$.
  oneup->header->classcode = 5;
  ijointree_impl(oneup, doc.rootsection);
  // Drops a code left over from the setup, so that msgok() below speaks for punchsection alone.
  clearmsg();
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  struct {
    bool window;
    int nesting;
    std::vector<std::string> events;
  } cases[] = {
      {false, kPunchNesting, {"begin 1", "item 1", "end 1", "begin 2", "1511 LID", "1512 BOX.QRD", "item 7", "end 2"}},
      {true, kPunchNesting, {"begin 1", "item 1", "end 1"}},
      {false, 1, {"begin 1", "item 1", "end 1"}},
  };
  for (const auto& c : cases) {
    zlevellog log;
    zpunchops ops;
    ops.context = &log;
    ops.send = logitem;
    ops.beginlevel = logbegin;
    ops.endlevel = logend;
    ops.settext = logtext;
    if (c.window) addtoset(gwork->parsedcmd.keyset, KEY_WINDOW);
    punchsection(&ops, &identity, &filter, &doc.workenv, c.nesting);
    // Done in each round, also when the keyword was not added, so the next case starts without a
    // window.
    removefromset(gwork->parsedcmd.keyset, KEY_WINDOW);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(log.events, c.events) << c.window << " " << c.nesting;
  }
}

}  // namespace

#include "core/model/doc.h"

namespace {

// Where each item lands and which instance each placed design's level
// belongs to.
struct zinstancelog {
  std::vector<std::string> events;
};
// Casts without looking at the kind, so the designs of these tests must hold nothing but lines.
// The %g format keeps six digits: 50.01 is told from 50, while float noise further down vanishes.
void landitem(void* c, const zitem* item, int, int, bool, bool) {
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  char text[64];
  std::snprintf(text, sizeof text, "line %g,%g", g.startx, g.starty);
  static_cast<zinstancelog*>(c)->events.push_back(text);
}
void landbegin(void* c, int level) {
  static_cast<zinstancelog*>(c)->events.push_back("begin " + std::to_string(level));
}
// The ids 1513 to 1515 carry the instance number and the x and y of the instance's centre.
void landreal(void* c, int id, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %g", id, value);
  static_cast<zinstancelog*>(c)->events.push_back(text);
}

// Builds small embedded designs, places them in the document or in one another, and returns what a
// device hears as a list of strings.
class PunchInstanceTest : public PunchOutTest {
 protected:
  // A design of that name with one line from (x, y), 10 long and 4 high
  // with a second line: its items' centre lies at (x + 5, y + 2).
  zdoc_tag* design(const char* name, float x, float y) {
    zdoc_tag* d = addembeddoc(&doc, name);
    d->loaded = 1;
    d->rootsection = newnamedtreenode("");
    initenviron(d, d->rootsection, &d->workenv);
    // Both lines start at (x, y), so a placement of this design logs the same start point twice.
    additemnode(d, line(100, x, y, x + 10, y, 7), d->rootsection, nullptr);
    additemnode(d, line(101, x, y, x, y + 4, 7), d->rootsection, nullptr);
    return d;
  }
  // The node joins the holder's tree, but the placement itself is made against the outer document,
  // also when the holder is an embedded design. A print item of 0 places the whole design.
  void place(zdoc_tag* holder, const char* name, const ztransform_tag& t, int number, int16_t printitem = 0) {
    zitemtree* node = newtreenode();
    node->kind = TREE_INCLUDE;
    makeincludeplacement(node, name, &t, &doc);
    node->firstnum = node->lastnum = static_cast<uint16_t>(number);
    node->header->classcode = printitem;
    ijointree_impl(node, holder->rootsection);
    clearmsg();
  }
  // No endlevel callback is set, so the lists hold no "end" lines. The message code is left as it
  // is for the caller to check.
  std::vector<std::string> punch() {
    zinstancelog log;
    zpunchops ops;
    ops.context = &log;
    ops.send = landitem;
    ops.beginlevel = landbegin;
    ops.setreal = landreal;
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    punchsection(&ops, &identity, &filter, &doc.workenv);
    return log.events;
  }
};

// Sharing an instance means sharing its number; the items are still sent for each placement. A
// scale off by a millionth counts as equal, a shift of 0.01 does not. The box of 10 by 4 has its
// centre at (5, 2), which the offset of 50 moves to (55, 2).
TEST_F(PunchInstanceTest, CongruentPlacementsShareAnInstanceCentredOnItsItems) {
  design("BOX.QRD", 0, 0);
  place(&doc, "BOX.QRD", ztransform_tag{50, 0, 1, 0, 0, 1}, 200);
  place(&doc, "BOX.QRD", ztransform_tag{50, 0, 1.000001f, 0, 0, 1}, 201);
  place(&doc, "BOX.QRD", ztransform_tag{50.01f, 0, 1, 0, 0, 1}, 202);
  const std::vector<std::string> box = {"line 50,0", "line 50,0"};
  const std::vector<std::string> moved = {"line 50.01,0", "line 50.01,0"};
  std::vector<std::string> want = {"begin 1", "begin 2", "1513 1", "1514 55", "1515 2"};
  want.insert(want.end(), box.begin(), box.end());
  for (const char* e : {"begin 2", "1513 1", "1514 55", "1515 2"}) want.push_back(e);
  want.insert(want.end(), box.begin(), box.end());
  for (const char* e : {"begin 2", "1513 2", "1514 55.01", "1515 2"}) want.push_back(e);
  want.insert(want.end(), moved.begin(), moved.end());
  EXPECT_EQ(punch(), want);
  EXPECT_TRUE(msgok()) << code();
}

// The box is instance 3 in both holders although it lands at 13 and at 113: what counts is its
// placement inside the holder, not the final position. The two holders take numbers 1 and 2 first,
// because they are met on the level above.
TEST_F(PunchInstanceTest, ADesignPlacedInEachOfTwoHoldersIsOneInstanceLandingInEach) {
  // The items of the design lie away from its origin: the reference point
  // is their centre, yet they land where the placement puts them.
  design("BOX.QRD", 1, 1);
  zdoc_tag* holder = addembeddoc(&doc, "SHEET.QRD");
  holder->loaded = 1;
  holder->rootsection = newnamedtreenode("");
  initenviron(holder, holder->rootsection, &holder->workenv);
  // Here x = 10 + y and y = -x, so the point (1, 1) goes to (11, -1).
  place(holder, "BOX.QRD", ztransform_tag{10, 0, 0, 1, -1, 0}, 200);
  place(&doc, "SHEET.QRD", ztransform_tag{0, 0, 1, 0, 0, 1}, 300);
  place(&doc, "SHEET.QRD", ztransform_tag{100, 0, 1, 0, 0, 1}, 301);
  // A quarter turn, then 10 along x: (1, 1) lands on (11, -1) and the
  // centre (6, 3) on (13, -6); a holder's items are those of the design it
  // places. Both holders are met before either is walked.
  const std::vector<std::string> want = {
      "begin 1",
      "begin 2", "1513 1", "1514 13", "1515 -6",
      "begin 3", "1513 3", "1514 13", "1515 -6", "line 11,-1", "line 11,-1",
      "begin 2", "1513 2", "1514 113", "1515 -6",
      "begin 3", "1513 3", "1514 113", "1515 -6", "line 111,-1", "line 111,-1",
  };
  EXPECT_EQ(punch(), want);
  EXPECT_TRUE(msgok()) << code();
}

// Layers that are not printed are left out of the centre as well as of the items. L2 alone spans x
// 20 to 30 at y 20 and gives (25, 20); both layers span 0 to 30 by 0 to 20 and give (15, 10).
TEST_F(PunchInstanceTest, APrintItemPunchesTheLayersItPrintsCentredOnThem) {
  zdoc_tag* d = addembeddoc(&doc, "INKS.QRD");
  d->loaded = 1;
  d->rootsection = newnamedtreenode("");
  initenviron(d, d->rootsection, &d->workenv);
  additemnode(d, line(100, 0, 0, 10, 0, 7), addsection(d->rootsection, "L1", 100), nullptr);
  additemnode(d, line(100, 20, 20, 30, 20, 7), addsection(d->rootsection, "L2", 200), nullptr);
  for (const char* v : {"TYPES.", "TYPES.I1.", "TYPES.I1.ID", "TYPES.I1.OV$"}) definevarbyname(d, v);
  setrealvarbyname(d, "TYPES.I1.ID", 5.0f);
  // Names the second section, L2, as the layer that print item 5 prints.
  settextvarbyname(d, "TYPES.I1.OV$", "2");
  // The same placement with and without the print item: two instances.
  place(&doc, "INKS.QRD", ztransform_tag{0, 0, 1, 0, 0, 1}, 200, 5);
  // The transform equals the one above, so the second instance number can come from nothing but
  // the print item.
  place(&doc, "INKS.QRD", ztransform_tag{0, 0, 1, 0, 0, 1}, 201);
  const std::vector<std::string> events = punch();
  EXPECT_TRUE(msgok()) << code();
  const std::vector<std::string> printed = {"begin 2", "1513 1", "1514 25", "1515 20", "line 20,20"};
  const std::vector<std::string> all = {"begin 2", "1513 2", "1514 15", "1515 10", "line 0,0", "line 20,20"};
  std::vector<std::string> want = {"begin 1"};
  want.insert(want.end(), printed.begin(), printed.end());
  want.insert(want.end(), all.begin(), all.end());
  EXPECT_EQ(events, want);
}

TEST_F(PunchInstanceTest, ADamagedPlacementPlacesNothing) {
  design("BOX.QRD", 0, 0);
  // An offset that is no number drops the placement silently: no level, no instance number and no
  // code. The next placement therefore still gets number 1.
  place(&doc, "BOX.QRD", ztransform_tag{NAN, 0, 1, 0, 0, 1}, 200);
  // The centre (5, 2) becomes 5e30 and 2e30, still within float range. The lines start at the
  // origin, which the scale leaves at 0,0.
  place(&doc, "BOX.QRD", ztransform_tag{0, 0, 1e30f, 0, 0, 1e30f}, 201);
  place(&doc, "BOX.QRD", ztransform_tag{0, 0, 1e30f, 0, 0, 1e30f}, 202);
  // Far off yet finite: one instance for the two, its items sent twice.
  const std::vector<std::string> far = {"begin 2", "1513 1", "1514 5e+30", "1515 2e+30", "line 0,0", "line 0,0"};
  std::vector<std::string> want = {"begin 1"};
  want.insert(want.end(), far.begin(), far.end());
  want.insert(want.end(), far.begin(), far.end());
  EXPECT_EQ(punch(), want);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(PunchInstanceTest, ADesignThatPlacesItselfStopsWithACode) {
  zdoc_tag* self = design("SELF.QRD", 0, 0);
  place(self, "SELF.QRD", ztransform_tag{20, 0, 1, 0, 0, 1}, 200);
  place(&doc, "SELF.QRD", ztransform_tag{0, 0, 1, 0, 0, 1}, 200);
  // The events are ignored, because the code alone is checked and not how far the walk gets before
  // it stops.
  punch();
  EXPECT_EQ(code(), "RECINC");
  clearmsg();
}

}  // namespace

#include <cstring>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/selfilter.h"

namespace {

// BRIdge cuts a bridged line the device does not bridge itself; a device
// that punches texts gets them although the selection leaves texts out; the
// walk draws on a device and gives the output mode back.
TEST_F(PunchOutTest, BridgesTextsAndTheOutputModeFollowTheDevice) {
  // Static, so the data outlives both the test body and the fixture's teardown, during which the
  // line still exists.
  static zbridgedata bridge;
  std::memset(&bridge, 0, sizeof bridge);
  bridge.kind = 3;
  bridge.count = 1;
  bridge.centres[0] = 40.0f;
  bridge.width = 2.0f;
  zitem* cut = line(100, 10, 50, 90, 50, 1);
  setitembridges(&bridge, cut);
  // The kind is set on the line too and matches the one in the bridge data.
  asline(cut)->bridgekind = 3;
  additemnode(&doc, cut, doc.rootsection, nullptr);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  struct zseen {
    int lines = 0, texts = 0, outputmode = -1;
  };
  auto count = [](void* context, const zitem*, int, int, bool, bool) {
    auto* s = static_cast<zseen*>(context);
    s->outputmode = gwork->devicekind;
    s->lines += 1;
  };
  auto counttext = [](void* context, const zitem*, const char*, int, zcoord_tag, int) {
    static_cast<zseen*>(context)->texts += 1;
  };
  for (const bool bridges : {false, true}) {
    for (const bool handles : {false, true}) {
      clearcmdstate();
      if (bridges) closekeyword(KEY_BRIDGE);
      zseen seen;
      zpunchops ops;
      ops.context = &seen;
      ops.send = count;
      ops.handlesbridges = handles;
      // Differs from the 0 seen inside the callback, or the check that the mode is given back
      // would prove nothing.
      gwork->devicekind = 1;
      punchsection(&ops, &identity, &filter, &doc.workenv);
      ASSERT_TRUE(msgok()) << code();
      // One bridge cuts the line into two pieces. That takes the keyword and a device that does
      // not handle bridges; the other three combinations send the line whole.
      EXPECT_EQ(seen.lines, bridges && !handles ? 2 : 1) << bridges << handles;
      EXPECT_EQ(seen.outputmode, 0);
      EXPECT_EQ(gwork->devicekind, 1);
    }
  }
  clearcmdstate();
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "A", 1, {0, 0}, ztextsas{5, 0, 0}, 20, &text);
  ashdr(text)->itemnum = 101;
  ashdr(text)->typecode = 3;
  additemnode(&doc, text, doc.rootsection, nullptr);
  // Turns texts off in the caller's selection. The walk has to let them in for a device that
  // punches them and then restore this 0.
  filter.kindflags[4] = 0;
  for (const bool punchestexts : {false, true}) {
    zseen seen;
    zpunchops ops;
    ops.context = &seen;
    ops.send = count;
    ops.sendtext = counttext;
    ops.punchestexts = punchestexts;
    punchsection(&ops, &identity, &filter, &doc.workenv);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(seen.texts, punchestexts ? 1 : 0);
    EXPECT_EQ(filter.kindflags[4], 0) << "the caller's selection is given back";
  }
}

// The extent a device asks for covers the texts it punches, and only then.
TEST_F(PunchOutTest, TheExtentOfADeviceThatPunchesTextsHoldsTheTexts) {
  additemnode(&doc, line(100, 10, 20, 30, 50), doc.rootsection, nullptr);
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "A", 1, {200, 0}, ztextsas{5, 0, 0}, 20, &text);
  ashdr(text)->itemnum = 101;
  ashdr(text)->typecode = 3;
  additemnode(&doc, text, doc.rootsection, nullptr);
  filter.kindflags[4] = 0;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  // The line ends at x = 30 and the text starts at x = 200, so xmax alone tells whether the text
  // was counted.
  for (const bool punchestexts : {false, true}) {
    float xmax = 0;
    zpunchops ops;
    ops.context = &xmax;
    ops.wantsextent = true;
    ops.punchestexts = punchestexts;
    ops.setreal = [](void* context, int id, float value) {
      if (id == 1503) *static_cast<float*>(context) = value;
    };
    punchsection(&ops, &identity, &filter, &doc.workenv);
    ASSERT_TRUE(msgok()) << code();
    // A lower bound, since the width of the letter adds an amount that the test does not fix.
    if (punchestexts) EXPECT_GE(xmax, 200.0f);
    else EXPECT_FLOAT_EQ(xmax, 30.0f);
    EXPECT_EQ(filter.kindflags[4], 0);
  }
}

}  // namespace

#include "core/style/ruletypes.h"

namespace {

// A perforation of a pen map goes out as its cut pieces, run on across the
// joint of its two lines and sent when the section ends, each piece with
// the pen of its own rule type (none of pen 0).
TEST_F(PunchOutTest, SpecialRulesGoOutAsTheirPiecesWithTheirOwnPens) {
  deftypesrecord(&doc);
  const std::pair<const char*, float> perforation[] = {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1},
                                                       {"GAP", 1},    {"LAND", 0},  {"LANEND", 1}};
  definevarbyname(&doc, "TYPES.TP1.");
  // Each member is defined before its value is set, under the TYPES.TP1. record made above.
  for (const auto& [member, value] : perforation) {
    const std::string path = std::string("TYPES.TP1.") + member;
    definevarbyname(&doc, path.c_str());
    setrealvarbyname(&doc, path.c_str(), value);
  }
  definevarbyname(&doc, "TYPES.TP1.NAME$");
  settextvarbyname(&doc, "TYPES.TP1.NAME$", "Perf");
  setrealvarbyname(&doc, "TYPES.NTYPE", 1);
  clearmsg();
  additemnode(&doc, line(100, 0, 0, 5, 0, 41), doc.rootsection, nullptr);
  // Continues where the first line stops. With cuts and gaps of 1, the first line ends with the
  // cut from 4 to 5, so the second has to begin with a gap and cut again at 6; a pattern started
  // afresh at the joint would cut at 5.
  additemnode(&doc, line(101, 5, 0, 10, 0, 41), doc.rootsection, nullptr);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  // 205 decodes to pen 52 for the pieces, 200 to pen 0, with which nothing at all may go out.
  for (const int piececode : {205, 200}) {
    zplotstyle* style = nullptr;
    inewplotstyle_impl("Punch perfs", &style);
    iaddpensel_impl(style, nullptr, 41, 10105, 0, 0, 0);
    // The pieces have rule type 1, the CUT of the perforation, so this entry and not the one for
    // type 41 gives them their pen.
    iaddpensel_impl(style, nullptr, 1, static_cast<int16_t>(piececode), 0, 0, 0);
    imergeuserplotstyle_impl(style);
    zpunchops ops;
    clearcmdstate();
    const char name[] = "PUNCH PERFS";
    pushcmdtext(name, sizeof name - 1);
    closekeyword(KEY_STYLE);
    struct zpieces {
      std::vector<zsent> sent;
      std::vector<float> starts;
    } got;
    ops.context = &got;
    ops.send = [](void* context, const zitem* item, int pen, int tool, bool low, bool high) {
      auto* g = static_cast<zpieces*>(context);
      record(&g->sent, item, pen, tool, low, high);
      // Rounded to thousandths so that the summed piece lengths can be compared with whole
      // numbers.
      g->starts.push_back(std::round(asline(item)->geom.startx * 1000.0f) / 1000.0f);
    };
    punchsection(&ops, &identity, &filter, &doc.workenv);
    EXPECT_TRUE(msgok()) << code();
    clearcmdstate();
    // Deleted ahead of the continue below, and because the next round makes a style of the same
    // name.
    ideleteuserplotstyle_impl(&style);
    if (piececode == 200) {
      EXPECT_TRUE(got.sent.empty());
      continue;
    }
    EXPECT_EQ(got.starts, (std::vector<float>{0, 2, 4, 6, 8}));
    for (const zsent& p : got.sent) {
      EXPECT_EQ(p.type, 1);
      EXPECT_EQ(p.pen, 52);
      EXPECT_TRUE(p.low && p.high);
    }
  }
}

// With WINdow only the items in the window go out.
TEST_F(PunchOutTest, AWindowLimitsTheItems) {
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), doc.rootsection, nullptr);
  additemnode(&doc, line(101, 50, 50, 60, 50, 2), doc.rootsection, nullptr);
  zselblock* box = allocselblock();
  box->kind = SELK_WINDOW;
  // Reaches from -1 to 20 both ways: the first line lies inside with a margin, the second, at 50,
  // well outside.
  box->u.box = {-1, 20, -1, 20};
  box->nextblock = nullptr;
  filter.windows = box;
  std::vector<zsent> sent;
  zpunchops ops;
  ops.context = &sent;
  ops.send = record;
  // The window in the filter goes together with the keyword, so the test sets both and takes the
  // keyword out again after the run.
  addtoset(gwork->parsedcmd.keyset, KEY_WINDOW);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  punchsection(&ops, &identity, &filter, &doc.workenv);
  removefromset(gwork->parsedcmd.keyset, KEY_WINDOW);
  EXPECT_TRUE(msgok()) << code();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, 1);
}

}  // namespace

namespace {

// A Bezier goes out as the lines and arcs it is made of, each with the
// pen, tool and flags of its rule code.
TEST_F(PunchOutTest, ABezierGoesOutAsItsPiecesWithItsTool) {
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  ashdr(curve)->itemnum = 100;
  ashdr(curve)->typecode = 10142;
  const zcoord_tag p[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
  for (int i = 0; i < 4; ++i) static_cast<zbezieritem*>(curve)->p[i] = p[i];
  additemnode(&doc, curve, doc.rootsection, nullptr);
  std::vector<zsent> sent;
  zpunchops ops;
  ops.context = &sent;
  ops.send = [](void* context, const zitem* item, int pen, int tool, bool low, bool high) {
    // Checked in the callback, because record keeps the rule type but not the item kind.
    EXPECT_EQ(item->type, ITEM_LINE);
    record(context, item, pen, tool, low, high);
  };
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  punchsection(&ops, &identity, &filter, &doc.workenv);
  EXPECT_TRUE(msgok()) << code();
  // The number of pieces depends on how the curve is split, so the test asks for no more than a
  // real split.
  ASSERT_GE(sent.size(), 2u);
  for (const zsent& s : sent) {
    // Without a pen map the pen is the rule type, 10142 less its prefix.
    EXPECT_EQ(s.pen, 142);
    EXPECT_EQ(s.tool, 3);
    EXPECT_TRUE(s.low && s.high);
  }
}

}  // namespace
