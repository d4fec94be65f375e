// The item change commands: the request a CHAnge reads, the change of one
// item, the write-back of changed items, the warning line, CHANGETEXt and
// (once the section search answers) CHAnge as a whole.
#include "core/lang/changecmds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commandfixture.h"
#include "core/geom/primitives.h"
#include "core/lang/compilecmd.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"

namespace {

class ChangeCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    doc_.rootsection = newnamedtreenode("");
    initenviron(&doc_, doc_.rootsection, &doc_.workenv);
    iinitview_impl(&view_);
    initenviron(&doc_, doc_.rootsection, &view_.workenv);
    setcurview(&view_);
  }
  void TearDown() override {
    setcurview(nullptr);
    freeview(&view_);
    idelseldata_impl(&commandfilter);
    CommandTest::TearDown();
  }
  // The request of a CHAnge statement, read as the verb reads it.
  std::string request(const std::string& text, zchangerequest* r) {
    clearcmdstate();
    setcmdtext(text);
    nextword();
    lookupverb();
    uint8_t done = 0;
    if (msgok()) compilecmd(kStmtCommand, 0, &done);
    if (msgok()) readchangekeys(r);
    std::string code = msgcode();
    clearmsg();
    return code;
  }
  zitem* addline(int number, int16_t rule) {
    zlineitem* l = newlinexy(0, static_cast<float>(number), 10, static_cast<float>(number));
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = rule;
    additemnode(&doc_, l, doc_.rootsection, nullptr);
    return l;
  }
  zitem* addtext(int number, const char* text) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ashdr(t)->itemnum = static_cast<uint16_t>(number);
    astext(t)->cell.size = 2.5f;
    setlongstr(&astext(t)->text, text, static_cast<int>(std::strlen(text)));
    additemnode(&doc_, t, doc_.rootsection, nullptr);
    return t;
  }
  // A distance dimension from (0, 0) to (20, 0) showing text, its text
  // placed at the given point.
  zitem* adddistance(int number, const char* text, zcoord_tag at) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_DIM1);
    zdimitem* d = asdim(item);
    d->itemnum = static_cast<uint16_t>(number);
    d->typecode = 20;
    d->pts.kind = ITEM_DIM1;
    d->pts.a = {0, 0};
    d->pts.b = {20, 0};
    d->pts.g = {0, -10};
    d->pts.h = {20, -10};
    d->value = 20;
    d->cell.size = 2.0f;
    d->textlen = static_cast<int16_t>(std::strlen(text));
    std::memcpy(d->text, text, static_cast<size_t>(d->textlen));
    setdimtextpos(d, at);
    additemnode(&doc_, item, doc_.rootsection, nullptr);
    return item;
  }
  zitem* itemof(int number) {
    zitemtree* node = nullptr;
    finditembynum(doc_.rootsection, number, &node);
    return node != nullptr && node->kind == TREE_LEAF ? node->item : nullptr;
  }
  static std::string textof(zitem* t) {
    char buffer[64];
    int16_t n = 0;
    igettextstr_impl(astext(t)->text, buffer, &n);
    return std::string(buffer, static_cast<size_t>(n));
  }
  zview_tag view_{};
};

TEST_F(ChangeCommands, RequestFromTheKeywords) {
  zchangerequest r;
  ASSERT_EQ(request("CHAnge TYPe 5 POIntage 3", &r), "      ");
  EXPECT_TRUE(r.typegiven);
  EXPECT_EQ(r.ruletype, 5);
  EXPECT_TRUE(r.pointagegiven);
  EXPECT_EQ(r.pointage, 3);
  EXPECT_TRUE(r.writeneeded);
  for (int k = 1; k < kChangeKinds; ++k) EXPECT_TRUE(r.kinds[k]) << k;
  ASSERT_EQ(request("CHAnge LINes TO BRIdge 253 WIDth 3 KEEp", &r), "      ");
  EXPECT_TRUE(r.countgiven && r.widthgiven && r.keep);
  EXPECT_EQ(r.bridgecount, 253);
  EXPECT_FLOAT_EQ(r.bridgewidth, 3.0f);
  EXPECT_FALSE(r.writeneeded);
  ASSERT_EQ(request("CHAnge BRIINSET 2", &r), "      ");
  EXPECT_TRUE(r.insetgiven);
  ASSERT_EQ(request("CHAnge BNUMDEF", &r), "      ");
  EXPECT_EQ(r.countmode, 1);
  ASSERT_EQ(request("CHAnge BWIDDEF 100,2,200,3", &r), "      ");
  EXPECT_FLOAT_EQ(r.defaults.thresholds[1], 200.0f);
  EXPECT_FLOAT_EQ(r.defaults.widths[1], 3.0f);
  ASSERT_EQ(request("CHAnge SNAme NEW CLAss 12", &r), "      ");
  EXPECT_TRUE(r.rename && r.classgiven && r.changesections);
  EXPECT_EQ(std::string(r.newname, 10), "NEW       ");
}

TEST_F(ChangeCommands, RequestRefusals) {
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {
      {"CHAnge CORner BRIdge 2", "UIKCON"},
      {"CHAnge BLEnd WIDth 3", "UIKCON"},
      {"CHAnge CORner BWIDDEF 100,2", "UIKCON"},
      {"CHAnge BRIINSET 1,2,3", "UIDMIS"},
      {"CHAnge BNUMDEF 1,2,3", "UIDMIS"},
      // Six pairs where the table holds five.
      {"CHAnge BWIDDEF 1,2,3,4,5,6,7,8,9,10,11,12", "UIDSUR"},
  };
  for (const Case& c : cases) {
    zchangerequest r;
    EXPECT_EQ(request(c.text, &r), c.code) << c.text;
  }
}

TEST_F(ChangeCommands, OneLine) {
  struct Case {
    const char* text;
    int16_t rule;  // the line's rule before
    bool changed;
    int16_t after;
  } cases[] = {
      {"CHAnge TYPe 5", 1, true, 5},
      {"CHAnge TYPe 5", 5, false, 5},
      {"CHAnge TYPe 45", 45, true, 45},  // a special rule is expanded anew
      {"CHAnge POIntage 2", 1, true, 1},
  };
  for (const Case& c : cases) {
    zchangerequest r;
    ASSERT_EQ(request(c.text, &r), "      ") << c.text;
    zlineitem* l = newlinexy(0, 0, 10, 0);
    l->typecode = c.rule;
    l->pointage = 1;
    zitem* item = l;
    EXPECT_EQ(changeoneitem(&r, &doc_, &doc_.workenv, item), c.changed) << c.text;
    EXPECT_TRUE(msgok()) << c.text;
    EXPECT_EQ(l->typecode, c.after) << c.text;
    ideleteitem_impl(&item);
  }
}

TEST_F(ChangeCommands, ArrowsMasksBeziersAndFileWindowsTakeTheirOwnKeywords) {
  zchangerequest r;
  ASSERT_EQ(request("CHAnge TYPe 5", &r), "      ");
  for (const int type : {ITEM_ARROW, ITEM_MASK, ITEM_BEZIER, ITEM_FILEWIN}) {
    zitem* item = nullptr;
    allocitem(&item, type);
    EXPECT_TRUE(changeoneitem(&r, &doc_, &doc_.workenv, item)) << type;
    EXPECT_TRUE(msgok()) << type;
    EXPECT_EQ(ashdr(item)->typecode, 5) << type;
    ideleteitem_impl(&item);
  }
  // A mask below the least width fails and is not changed.
  ASSERT_EQ(request("CHAnge WIDth 0.001", &r), "      ");
  zitem* mask = nullptr;
  allocitem(&mask, ITEM_MASK);
  asmask(mask)->width = 2.0f;
  EXPECT_FALSE(changeoneitem(&r, &doc_, &doc_.workenv, mask));
  EXPECT_EQ(msgcode(), "VSMALL");
  clearmsg();
  ideleteitem_impl(&mask);
}

TEST_F(ChangeCommands, ItemsThatCouldNotBeChangedAreWarnedAbout) {
  lines();
  warnnotchanged(250, &doc_.workenv);
  warnnotchanged(1200, &doc_.workenv);
  EXPECT_EQ(textlines(), (std::vector<std::string>{"  Warning: item 2.5 could not be changed",
                                                   "  Warning: item 12 could not be changed"}));
}

std::vector<std::pair<int, const zitemtree*>> written;
bool failwrites = false;

void recordwrite(zitem* item, const zenviron* env) {
  if (failwrites) {
    setmsg("NOTIMP");
    return;
  }
  written.emplace_back(getitemnumber(item), env->node);
  ideleteitem_impl(&item);
}

TEST_F(ChangeCommands, ChangedItemsGoBackWhenTheSearchLeavesTheirSection) {
  zitemtree* a = newnamedtreenode("A");
  zitemtree* b = newnamedtreenode("B");
  zenviron top = doc_.workenv, ina = top, inb = top;
  ina.node = a;
  inb.node = b;
  auto copy = [](int number) {
    zlineitem* l = newlinexy(0, 0, 1, 0);
    l->itemnum = static_cast<uint16_t>(number);
    return static_cast<zitem*>(l);
  };
  written.clear();
  failwrites = false;
  {
    zwriteback w(recordwrite);
    w.add(1, ina, copy(100));
    w.reached(1, a);  // still in A
    EXPECT_TRUE(written.empty());
    w.add(1, ina, copy(200));
    w.reached(1, b);  // a sibling at the same depth: A is done
    EXPECT_EQ(written, (std::vector<std::pair<int, const zitemtree*>>{{100, a}, {200, a}}));
    w.add(1, inb, copy(300));
    w.add(0, top, copy(400));
    w.reached(0, top.node);  // back at the top: B is done, the top waits
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(w.waiting(), 1);
    // The search ends: nothing may stay behind.
    w.flushall();
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(w.waiting(), 0);
  }
  {
    // A write that fails keeps its code; the items are released all the same.
    failwrites = true;
    zwriteback w(recordwrite);
    w.add(1, ina, copy(100));
    w.add(1, ina, copy(200));
    w.flushall();
    EXPECT_EQ(msgcode(), "NOTIMP");
    clearmsg();
    w.add(2, ina, copy(300));  // released by the destructor
  }
  failwrites = false;
  ideletetree_impl(&a);
  ideletetree_impl(&b);
}

TEST_F(ChangeCommands, ChangeTextReplacesExactTextsOnly) {
  addtext(100, "A");
  addtext(200, "AB");
  addtext(300, "A");
  ASSERT_EQ(exec("CHANGETEXt 'A' TEXt 'B'"), "      ");
  EXPECT_EQ(textof(itemof(100)), "B");
  EXPECT_EQ(textof(itemof(200)), "AB");
  EXPECT_EQ(textof(itemof(300)), "B");
}

TEST_F(ChangeCommands, ChangeTextMakesALongDimensionTextSmallerToFitBetweenTheEnds) {
  adddistance(100, "A", {10, 0});   // on the line between the ends
  adddistance(200, "A", {10, 30});  // away from it: left as it is
  adddistance(300, "C", {10, 0});   // a short new text fits as it is
  const char* longtext = "ABCDEFGHIJKL";
  ASSERT_EQ(exec(std::string("CHANGETEXt 'A' TEXt '") + longtext + "'"), "      ");
  ASSERT_EQ(exec("CHANGETEXt 'C' TEXt 'CD'"), "      ");
  zdimitem* shrunk = asdim(itemof(100));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(std::string(shrunk->text, static_cast<size_t>(shrunk->textlen)), longtext);
  // Smaller by whole steps of 4 %, and only as far as it takes to fit.
  const float steps = (2.0f - shrunk->cell.size) / 0.08f;
  EXPECT_GE(steps, 0.5f);
  EXPECT_NEAR(steps, std::round(steps), 1e-3f);
  EXPECT_FLOAT_EQ(shrunk->cell.anchorx, 10.0f);
  EXPECT_EQ(textfitcheck(&doc_, shrunk, 2, zcoord_tag{0, 0}, -1.0f, 0.0f, 0.0f), 0);
  shrunk->cell.size += 0.08f;
  EXPECT_EQ(textfitcheck(&doc_, shrunk, 2, zcoord_tag{0, 0}, -1.0f, 0.0f, 0.0f), 1);
  EXPECT_FLOAT_EQ(asdim(itemof(200))->cell.size, 2.0f);
  EXPECT_FLOAT_EQ(asdim(itemof(300))->cell.size, 2.0f);
}

TEST_F(ChangeCommands, ChangeTypeOfThreeLines) {
  addline(100, 1);
  addline(200, 2);
  addline(300, 3);
  const std::string code = exec("CHAnge TYPe 5");
  ASSERT_EQ(code, "      ");
  EXPECT_EQ(textlines(), (std::vector<std::string>{"  3 items examined.", "  3 items updated."}));
  for (int n : {100, 200, 300}) EXPECT_EQ(ashdr(itemof(n))->typecode, 5) << n;
  EXPECT_EQ(exec("CHAnge TYPes 9 TO TYPe 6"), "WILNON");
}

TEST_F(ChangeCommands, ANewSectionClassIsAChangeThatSucceeds) {
  addsectionnode(newtreenode(), "A", 500, doc_.rootsection);
  const std::string code = exec("CHAnge CLAss 12");
  ASSERT_EQ(code, "      ");
  zitemtree* a = nullptr;
  finditembynum(doc_.rootsection, 500, &a);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->header, nullptr);
  EXPECT_EQ(a->header->classcode, 12);
}

TEST_F(ChangeCommands, BridgeDefaultsOfTheCommandBridgeEveryLine) {
  // Lines of 10, 40 and 100; the document's bridge widths by length apply.
  auto addlong = [&](int number, float length) {
    zlineitem* l = newlinexy(0, static_cast<float>(number), length, static_cast<float>(number));
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 1;
    additemnode(&doc_, l, doc_.rootsection, nullptr);
  };
  struct Case {
    const char* text;
    int16_t kind;
    int counts[3];
    float first;  // the first centre (the inset of kind 2)
  } cases[] = {
      // A five-part inset counts by spacing: end bridges 1 in, at most 1 apart.
      {"CHAnge ALL BRIINSET 1 1 1 1 1 0", 2, {9, 39, 99}, 1.0f},
      // Inset 2, two bridges from an inner length of 5, at most 20 apart.
      {"CHAnge ALL BRIINSET 2 5 20 3 1 0", 2, {2, 3, 6}, 2.0f},
      // Ten limits count by length: one bridge from 5, two from 30, three from 90.
      {"CHAnge ALL BNUMDEF 5 30 90 0 0 0 0 0 0 0 KEEp", 1, {1, 2, 3}, 0.0f},
  };
  for (const Case& c : cases) {
    for (int n = 100; n <= 300; n += 100) deleteitembynum(doc_.rootsection, n);
    addlong(100, 10);
    addlong(200, 40);
    addlong(300, 100);
    const std::string code = exec(c.text);
      ASSERT_EQ(code, "      ") << c.text;
    for (int i = 0; i < 3; ++i) {
      zbridgedata r{};
      igetbridgedata_impl(itemof(100 * (i + 1)), &r);
      EXPECT_EQ(r.kind, c.kind) << c.text << " line " << i;
      EXPECT_EQ(r.count, c.counts[i]) << c.text << " line " << i;
      if (c.kind == 2) {
        EXPECT_FLOAT_EQ(r.centres[0], c.first) << c.text;
      }
      EXPECT_GT(r.width, 0.005f) << c.text;
    }
  }
  // The document's own settings are left as they were.
  EXPECT_EQ(doc_.bridging.method, 1);
  EXPECT_FLOAT_EQ(doc_.bridging.spacing[0], 0.0f);
}

}  // namespace
