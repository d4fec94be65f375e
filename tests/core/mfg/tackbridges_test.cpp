// Tack bridges between the current form and the form of older workspace
// versions: settings, tacked rule types, and unique rule type names.
#include "core/mfg/tackbridges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../model/designfixture.h"
#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/style/ruletypes.h"
#include "core/style/typetables.h"
#include "core/style/typevars.h"

namespace {

// Fixture with shorthand for building rule types, rules and bridge records in the test design and
// for reading them back. The helpers go through the design's named variables, so a test can
// compare stored settings directly.
class TackBridges : public DesignTest {
 protected:
  // Defines each dotted parent before the variable itself: for "TYPES.TP2.TCODE" it defines
  // "TYPES.", then "TYPES.TP2.", then the full name. Messages from these definitions are cleared
  // before the value is set.
  void set(const std::string& name, float v) {
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
      definevarbyname(&doc, name.substr(0, dot + 1).c_str());
    definevarbyname(&doc, name.c_str());
    clearmsg();
    setrealvarbyname(&doc, name.c_str(), v);
  }
  float get(const std::string& name) {
    // A read that writes nothing shows up as -999, a value none of the tests stores. type() relies
    // on this too, as -999 is below any entry number.
    float v = -999;
    getrealvarbyname(&doc, name.c_str(), &v);
    clearmsg();
    return v;
  }
  std::string text(const std::string& name) {
    // Zero-filled with room for a terminator, so a read that writes nothing gives an empty string.
    char buf[kVarTextSize + 1] = {};
    gettextvarbyname(&doc, name.c_str(), buf);
    clearmsg();
    return buf;
  }
  // Builds rule type entry TPn from the given members and its name. Members not listed are not set
  // here.
  void type(int n, const char* name, std::initializer_list<std::pair<const char*, float>> members) {
    deftypesrecord(&doc);
    definetypessubrecord(&doc, ("TP" + std::to_string(n) + ".").c_str());
    for (auto& [m, v] : members) set("TYPES.TP" + std::to_string(n) + "." + m, v);
    const std::string nm = "TYPES.TP" + std::to_string(n) + ".NAME$";
    definevarbyname(&doc, nm.c_str());
    settextvarbyname(&doc, nm.c_str(), name);
    // The count is only ever raised, so entries can be defined in any order: after entries 1, 2
    // and 3 it is 3, and redefining entry 1 leaves it at 3.
    if (get("TYPES.NTYPE") < n) set("TYPES.NTYPE", static_cast<float>(n));
    clearmsg();
  }
  // Adds a horizontal rule from x = 0 to x = 50 at the height given by its number. Rules 100 and
  // 200 therefore never touch, and bridge centres can be chosen between 0 and 50.
  zlineitem* rule(int number, int16_t code, int16_t pointage) {
    zitem* l = line(number, 0, static_cast<float>(number), 50, static_cast<float>(number), code);
    asline(l)->pointage = pointage;
    additemnode(&doc, l, doc.rootsection, nullptr);
    return asline(l);
  }
  std::unique_ptr<zbridgedata> bridges(const zitem* item) {
    auto rec = std::make_unique<zbridgedata>();
    // Cleared first so that fields the call leaves alone read as zero; a count of 0 is taken below
    // to mean a rule without bridges.
    std::memset(rec.get(), 0, sizeof(zbridgedata));
    igetbridgedata_impl(item, rec.get());
    return rec;
  }
};

TEST_F(TackBridges, ShapesAndBottomWidths) {
  // Compare half the widening, (b - t) / 2, with r. In the first row (2.778125 - 1.190625) / 2 =
  // 0.79375 equals r, which gives type 3; in the third 0.5 against 1 gives type 2; in the fourth
  // 0.05 against 1 gives type 1. Only the second row has equal offsets on both sides, and only it
  // expects side 1.
  struct zcase {
    float t, b, r, l;
    int type, side;
  } cases[] = {{1.190625f, 2.778125f, 0.79375f, 0, 3, 0},
               {1, 2, 0.5f, 0.5f, 3, 1},
               {1, 2, 1, 0.5f, 2, 0},
               {1, 1.1f, 1, 0, 1, 0},
               {1, 3, 0.001f, 0, 0, 0}};
  for (const zcase& c : cases) {
    int type = -1, side = -1;
    tackshape(c.t, c.b, c.r, c.l, &type, &side);
    EXPECT_EQ(type, c.type) << c.b << " " << c.r << " " << c.l;
    EXPECT_EQ(side, c.side) << c.b << " " << c.r << " " << c.l;
  }
  EXPECT_FLOAT_EQ(tackbottomwidth(0, 2), 2);
  EXPECT_FLOAT_EQ(tackbottomwidth(4, 2), 2 * 1.8229166f);
  // Type 3 widens by the top width times tan 45 on each side: 2 + 2 * 2 * 1 = 6. Type 2 below does
  // the same with tan 30, about 0.57735.
  EXPECT_NEAR(tackbottomwidth(3, 2), 6, 1e-5f);
  EXPECT_NEAR(tackbottomwidth(2, 1), 1 + 2 * 0.57735f, 1e-4f);
}

TEST_F(TackBridges, OldSettingsRestored) {
  set("UNI$", 0);
  deletevarbyname(&doc, "UNI$");
  definevarbyname(&doc, "UNI$");
  settextvarbyname(&doc, "UNI$", "MM");
  set("DIE.TAK.TWID", 1.190625f);
  set("DIE.TAK.BWID", 2.778125f);
  set("DIE.TAK.ROFF", 0.79375f);
  set("DIE.TAK.LOFF", 0);
  set("DIE.TKDIS", 200);
  restoretacksettings(&doc);
  EXPECT_FLOAT_EQ(get("TACK.DIE.TWID"), 1.190625f);
  EXPECT_EQ(get("TACK.DIE.TYPE"), 3);
  EXPECT_EQ(get("TACK.DIE.SIDE"), 0);
  EXPECT_EQ(get("TACK.DIE.TKDIS"), 200);
  EXPECT_FLOAT_EQ(get("TACK.STRIP.INTR.TKDIS"), 101.6f) << "the default";
  EXPECT_FALSE(varexists(&doc, "DIE.TAK.")) << "old settings gone";
  clearmsg();
  // Already converted: untouched.
  set("TACK.DIE.TWID", 5);
  set("DIE.TAK.TWID", 1);
  // The two widths differ on purpose: had the old value been converted again, TWID would now read
  // 1 instead of 5.
  restoretacksettings(&doc);
  EXPECT_EQ(get("TACK.DIE.TWID"), 5);
  // And back for an old save.
  savetacksettings(&doc);
  EXPECT_EQ(get("DIE.TAK.TWID"), 5);
  // The bottom width is not stored but follows from the type 3 kept from the first conversion: 5 +
  // 2 * 5 = 15. The old value of 2.778125 must not survive.
  EXPECT_NEAR(get("DIE.TAK.BWID"), 15, 1e-4f);
  EXPECT_EQ(get("DIE.TAK.LOFF"), 0);
  EXPECT_EQ(get("FSTR.TACK.IND"), 101.6f);
  deleteoldtacksettings(&doc);
  EXPECT_FALSE(varexists(&doc, "DIE.TKDIS"));
  clearmsg();
}

TEST_F(TackBridges, TackRuleTypesBothWays) {
  type(1, "Perf", {{"TCODE", 41}, {"GENTP", 1}});
  freeruletypes(&doc);
  for (const int style : {21, 11, 3}) {
    // The same record goes to both calls for this style, and a fresh one is used for the next
    // style.
    ztacksave save;
    zlineitem* a = rule(100, 1, 2);
    zlineitem* b = rule(200, 1, 2);
    auto rec = std::make_unique<zbridgedata>();
    std::memset(rec.get(), 0, sizeof(zbridgedata));
    rec->kind = 1;
    rec->count = 1;
    rec->style = static_cast<int16_t>(style);
    rec->width = 1.0f;
    tackruletype(&doc, rec.get(), &save, a);
    tackruletype(&doc, rec.get(), &save, b);
    // The added type is entry 2, and its code is the one after the 41 of "Perf".
    EXPECT_EQ(a->typecode, 42) << style;
    EXPECT_EQ(b->typecode, 42) << "equal tacks share one type";
    EXPECT_EQ(get("TYPES.NTYPE"), 2);
    EXPECT_EQ(text("TYPES.TP2.NAME$"), "Tack bridge 2");
    if (style == 21) {
      EXPECT_EQ(get("TYPES.TP2.TACKL"), 0);
      EXPECT_EQ(get("TYPES.TP2.TACKR"), 1);
    }
    // With a tack on the left only, the side is carried by the sign of the width: 1.0 is stored as
    // -1.
    if (style == 11) {
      EXPECT_EQ(get("TYPES.TP2.WIDTH"), -1) << "left only swaps";
    }
    // Read back: the item gets its tack as a bridge of that style again.
    EXPECT_EQ(restoretackrules(&doc), 1);
    EXPECT_EQ(a->typecode, 1);
    auto back = bridges(a);
    EXPECT_EQ(back->style, style);
    // Reading back takes the pointage's share off the width: 1.0 - 2 * 0.3556 = 0.2888. The lower
    // limit of 0.1 does not come into play here.
    EXPECT_NEAR(back->width, std::max(1.0f - 0.3556f * 2, 0.1f), 1e-5f);
    EXPECT_EQ(get("TYPES.NTYPE"), 1) << "the tack type is gone again";
    EXPECT_EQ(text("TYPES.TP1.NAME$"), "Perf");
    // Clears the way for the next style, which adds rules 100 and 200 again. The tack settings go
    // as well, because converting rules back creates them and existing settings are not converted
    // anew.
    deleteitembynum(doc.rootsection, 100);
    deleteitembynum(doc.rootsection, 200);
    deletevarbyname(&doc, "TACK.");
    clearmsg();
  }
  // Types added for a save are taken back after it.
  ztacksave save;
  zlineitem* a = rule(100, 1, 2);
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  rec->style = 3;
  rec->width = 1.0f;
  tackruletype(&doc, rec.get(), &save, a);
  EXPECT_EQ(get("TYPES.NTYPE"), 2);
  droptackruletypes(&doc, &save);
  EXPECT_EQ(get("TYPES.NTYPE"), 1);
  EXPECT_FALSE(varexists(&doc, "TYPES.TP2."));
  clearmsg();
}

TEST_F(TackBridges, RestoreKeepsOtherEntriesAndTackWidths) {
  type(1, "Tacked", {{"TCODE", 41}, {"GENTP", 1}, {"WIDTH", 1}, {"TACKBR", 3}, {"TACKL", 1}, {"TACKR", 1}});
  type(2, "Odd", {{"TCODE", 120}, {"GENTP", 1}});
  type(3, "Perf", {{"TCODE", 43}, {"GENTP", 1}});
  zlineitem* a = rule(100, 41, 2);
  zlineitem* p = rule(200, 43, 2);
  zlineitem* thick = rule(150, 41, 255);  // the 1.5-point rule
  EXPECT_EQ(restoretackrules(&doc), 1);
  // Pointage 255 counts as 1.5 points, not as 255: 1.0 - 1.5 * 0.3556 = 0.4666.
  EXPECT_NEAR(bridges(thick)->width, 1.0f - 1.5f * 0.3556f, 1e-4f);
  EXPECT_EQ(get("TYPES.NTYPE"), 2);
  // Removing the tacked entry moves the later ones down, so "Odd" is now entry 1 and "Perf" entry
  // 2.
  EXPECT_EQ(get("TYPES.TP1.TCODE"), 120) << "an entry of another code keeps its code";
  EXPECT_EQ(text("TYPES.TP2.NAME$"), "Perf");
  // "Perf" takes over the freed code 41 in place of 43, and the rule that used 43 has to follow it
  // or it would lose its type.
  EXPECT_EQ(get("TYPES.TP2.TCODE"), 41);
  EXPECT_EQ(p->typecode, 41);
  EXPECT_EQ(a->typecode, 1);
  auto rec = bridges(a);
  EXPECT_EQ(rec->count, 1);
  EXPECT_NEAR(rec->width, 0.2888f, 1e-4f);
  EXPECT_EQ(rec->style, 3) << "45 degrees, equal offsets: both sides";
  EXPECT_TRUE(varexists(&doc, "TACK.DIE.TWID"));
  clearmsg();
  // Nothing to convert: nothing changes.
  EXPECT_EQ(restoretackrules(&doc), 0);
}

TEST_F(TackBridges, RepeatedNamesMadeUnique) {
  for (int n : {1, 2, 3}) type(n, "Perf", {{"TCODE", static_cast<float>(40 + n)}, {"GENTP", 1}});
  uniqueruletypenames(&doc);
  // The last entry of a name keeps it, and copies are numbered backwards from there: entry 2
  // becomes the first copy and entry 1 the second.
  EXPECT_EQ(text("TYPES.TP1.NAME$"), "Copy2 of Perf");
  EXPECT_EQ(text("TYPES.TP2.NAME$"), "Copy1 of Perf");
  EXPECT_EQ(text("TYPES.TP3.NAME$"), "Perf");
}

}  // namespace

#include <unistd.h>

#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"

namespace {

// An older-version save writes each tacked rule under a tack rule type
// (a rule with one bridge as one item, more bridges as a section of pieces);
// reading it back gives the pieces their tack bridges again, with the style.
TEST_F(TackBridges, OldVersionSaveAndRestore) {
  struct zcase {
    int16_t style;
    std::vector<float> centres;
  };
  const zcase cases[] = {{21, {25.0f}}, {11, {25.0f}}, {21, {15.0f, 35.0f}}, {3, {10.0f, 25.0f, 40.0f}}};
  for (const zcase& k : cases) {
    SCOPED_TRACE(testing::Message() << "style " << k.style << ", bridges " << k.centres.size());
    // Each case needs an empty design, so the fixture is restarted inside the test. The extra pair
    // keeps the calls balanced with those the test framework makes around the body.
    DesignTest::TearDown();
    DesignTest::SetUp();
    type(1, "Perf", {{"TCODE", 41}, {"GENTP", 1}});
    freeruletypes(&doc);
    zlineitem* a = rule(100, 1, 2);
    auto rec = std::make_unique<zbridgedata>();
    std::memset(rec.get(), 0, sizeof(zbridgedata));
    rec->kind = 3;
    // The count has to match the number of centres filled in below.
    rec->count = static_cast<int16_t>(k.centres.size());
    for (size_t c = 0; c < k.centres.size(); ++c) rec->centres[c] = k.centres[c];
    rec->style = k.style;
    rec->width = 1.0f;
    setitembridges(rec.get(), a);
    // The process number keeps test runs in parallel from writing to the same file.
    const std::string path = ::testing::TempDir() + "tacks_" + std::to_string(::getpid()) + ".QRD";
    // The last argument 1 asks for the older form; the test of unique names passes 0.
    ASSERT_EQ(savedesignfile(&doc, path.c_str(), 1), 1) << code();
    EXPECT_EQ(a->typecode, 1) << "the design keeps its code";
    EXPECT_EQ(get("TYPES.NTYPE"), 1) << "the added tack type is gone after the save";
    EXPECT_EQ(bridges(a)->style, k.style);
    // The structure is allocated here, so freedoc is followed by a separate free of the structure
    // itself.
    zdoc_tag* back = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(back);
    EXPECT_EQ(restoredesignfile(back, path.c_str()), 1) << code();
    clearmsg();
    int lines = 0, tacked = 0;
    // Walks the sections with a stack of its own, since a rule with several bridges comes back as
    // pieces inside a section.
    std::vector<zitemtree*> stack{back->rootsection};
    while (!stack.empty()) {
      zitemtree* s = stack.back();
      stack.pop_back();
      foreachsectionentry(s, [&](zitemtree* n) {
        // An entry with a header is a section: it is queued, and the return leaves only this
        // callback, not the walk.
        if (n->header != nullptr) {
          stack.push_back(n);
          return;
        }
        if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
        EXPECT_EQ(asline(n->item)->typecode, 1) << "no tack rule type left";
        ++lines;
        auto b = bridges(n->item);
        // Pieces without a tack are allowed; they count as lines but not as tacked.
        if (b->count == 0) return;
        ++tacked;
        EXPECT_EQ(b->style, k.style);
        // The tack width less the pointage's share.
        EXPECT_NEAR(b->width, 1.0f - 0.3556f * 2, 1e-4f);
      });
    }
    EXPECT_GE(lines, 1);
    EXPECT_EQ(tacked, static_cast<int>(k.centres.size())) << "every tack comes back on its piece";
    EXPECT_EQ(get("TYPES.NTYPE"), 1);
    freedoc(back);
    std::free(back);
    ::unlink(path.c_str());
  }
}

// Rule types of one name written to a file come back with the earlier ones
// renamed.
TEST_F(TackBridges, RestoredRuleTypesHaveUniqueNames) {
  for (int n : {1, 2}) type(n, "Perf", {{"TCODE", static_cast<float>(40 + n)}, {"GENTP", 1}});
  rule(100, 1, 2);
  const std::string path = ::testing::TempDir() + "names_" + std::to_string(::getpid()) + ".QRD";
  ASSERT_EQ(savedesignfile(&doc, path.c_str(), 0), 1) << code();
  EXPECT_EQ(text("TYPES.TP1.NAME$"), "Perf") << "the saved design keeps its names";
  zdoc_tag* back = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(back);
  EXPECT_EQ(restoredesignfile(back, path.c_str()), 1) << code();
  clearmsg();
  // Read straight from the restored design, because text() looks only at the fixture's own.
  char first[kVarTextSize + 1] = {}, second[kVarTextSize + 1] = {};
  gettextvarbyname(back, "TYPES.TP1.NAME$", first);
  gettextvarbyname(back, "TYPES.TP2.NAME$", second);
  clearmsg();
  EXPECT_STREQ(first, "Copy1 of Perf");
  EXPECT_STREQ(second, "Perf");
  freedoc(back);
  std::free(back);
  ::unlink(path.c_str());
}

}  // namespace
