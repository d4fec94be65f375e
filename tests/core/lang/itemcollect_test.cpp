// Items named by positional references collected as copies.
#include "core/lang/itemcollect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/lang/varstore.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"
#include "langtestutil.h"

namespace {

// Tells whether the function under the probe is implemented: NOTIMP alone counts as no, and
// another failure still counts as ready. The message is cleared, so the probe does not disturb the
// msgok() checks that follow.
bool answers(void (*probe)()) {
  probe();
  const bool ready = !msgis("NOTIMP");
  clearmsg();
  return ready;
}

void probenumbers() {
  int n = 0;
  // The null list and the number returned do not matter; the message left behind is what answers()
  // looks at.
  nextitemnum(nullptr, 1, &n);
}

void probestep() {
  int n = 0;
  itemnumberstep(100, 400, 2, 0, &n);
}

class ItemCollect : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    doc_ = inewtemporarydesign_impl();
    doc_->undo.undoon = 0;
    setcurdoc(doc_);
    setcurview(nullptr);
    clearcmdstate();
    clearmsg();
    zenviron env;
    char code[6];
    lookupsection(4, ":S:D", &doc_->workenv, &env, code);
    // Three lines run from the origin to x = 300, 400 and 500, the same as their item numbers, so
    // a coordinate also tells which line a copy came from.
    for (int n : {300, 400, 500}) {
      zitem* line = newlinexy(0, 0, static_cast<float>(n), 0);
      ashdr(line)->itemnum = static_cast<uint16_t>(n);
      additemnode(doc_, line, env.node, nullptr);
    }
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    // The current document is switched back before the temporary one is closed, so the global
    // pointer is not left on a closed design.
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    iclosetemporarydesign_impl(doc_);
  }
  // Pushes a reference as two numbers and a path. They belong to no keyword until the caller
  // closes kFreeValuesKey, which has to come before the collecting call. Item numbers are given in
  // hundreds, so 3 means item 300.
  static void reference(const char* path, float from, float to) {
    pushcmdvalue(from);
    pushcmdvalue(to);
    pushcmdtext(path, static_cast<int>(std::strlen(path)));
  }
  static std::vector<int> numbers(const zitem* list) {
    std::vector<int> out;
    // An end marker is shown as -1, so the expected lists also check where sections end.
    for (const zitem* i = list; i != nullptr; i = i->next) out.push_back(i->type == ITEM_SECEND ? -1 : getitemnumber(i));
    return out;
  }
  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
};

TEST_F(ItemCollect, RangesOfReferences) {
  uint16_t first = 1, last = 1;
  // Index 0 stands for no reference and gives the whole range, 0 to 30000. Both variables start at
  // 1, so the 0 must have been written by the call.
  getrefrange(0, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 30000);
  reference("S:D", 3, 4);
  // 2.5 becomes 250. 1e10 times 100 would not fit 16 bits and is held at 30000.
  reference("S:D", 2.5f, 1e10f);
  closekeyword(kFreeValuesKey);
  getrefrange(1, &first, &last);
  EXPECT_EQ(first, 300);
  EXPECT_EQ(last, 400);
  getrefrange(2, &first, &last);
  EXPECT_EQ(first, 250);
  EXPECT_EQ(last, 30000);
}

TEST_F(ItemCollect, NearTheRangeOfEachReference) {
  reference("S:D", 3, 4);
  reference("S:D", 5, 5);
  closekeyword(kFreeValuesKey);
  zcollectentry entries[4];
  int count = 0;
  collectcmditems(3, nullptr, &count, entries, 4);
  ASSERT_TRUE(msgok()) << msgcode();
  ASSERT_EQ(count, 2);
  EXPECT_EQ(numbers(entries[0].items), (std::vector<int>{300, 400}));
  EXPECT_EQ(numbers(entries[1].items), (std::vector<int>{500}));
  // The lists are copies that belong to the caller, one for each reference, and have to be freed
  // here.
  for (int i = 0; i < count; ++i) idelitemlist_impl(&entries[i].items);
}

TEST_F(ItemCollect, ListModeGivesEachItemWithAnEndMarker) {
  ASSERT_TRUE(answers(probenumbers)) << "item numbering fails";
  // 3.5 becomes 350, which leaves out item 300; the upper end is held at 30000 and takes in the
  // rest.
  reference("S:D", 3.5f, 1e10f);
  closekeyword(kFreeValuesKey);
  zcollectentry entries[1];
  int count = 0;
  collectcmditems(2, nullptr, &count, entries, 1);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(numbers(entries[0].items), (std::vector<int>{400, -1, 500, -1}));
  idelitemlist_impl(&entries[0].items);
}

TEST_F(ItemCollect, ItemsWithoutRoomAreKeptTogetherInASection) {
  ASSERT_TRUE(answers(probestep)) << "item numbering fails";
  reference("S:D", 3, 5);
  closekeyword(kFreeValuesKey);
  zcollectentry entries[1];
  int count = 0;
  zcollectnumbering numbering;
  numbering.on = true;
  // The three items find no room between 700 and 702. They are kept in a section S100 and numbered
  // afresh from 100 in steps of 100, so the list reads section 100, items 100, 200 and 300, then
  // the end marker.
  numbering.low = 700;
  numbering.high = 702;
  collectcmditems(3, nullptr, &count, entries, 1, &numbering);
  ASSERT_TRUE(msgok()) << msgcode();
  const zitem* list = entries[0].items;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(list)->name, 10), "S100      ");
  EXPECT_EQ(numbers(list), (std::vector<int>{100, 100, 200, 300, -1}));
  idelitemlist_impl(&entries[0].items);
}

TEST_F(ItemCollect, AFailureFreesEveryList) {
  reference("S:D", 3, 4);
  // The good reference comes first, so there is already something to collect when the unknown
  // section fails. A count of 0 leaves the caller no list to free.
  reference("NONE", 1, 2);
  closekeyword(kFreeValuesKey);
  zcollectentry entries[2];
  int count = 0;
  collectcmditems(3, nullptr, &count, entries, 2);
  EXPECT_EQ(msgcode(), "USNNOT");
  EXPECT_EQ(count, 0);
}

// In a mirrored copy a notch cut to one hand is turned round; a notch of the
// other hand and a plain rule keep their direction.
TEST_F(ItemCollect, AMirrorTurnsRoundANotchOfOneHand) {
  deftypesrecord(doc_);
  // Type 41 gets a notch at -45 degrees and type 42 one at 45 degrees; NTYPE then gives the number
  // of entries. Type 1, used for the third line, has no entry here and stands for the plain rule.
  const float angles[] = {-45.0f, 45.0f};
  for (int e = 1; e <= 2; ++e) {
    const std::string rec = "TYPES.TP" + std::to_string(e) + ".";
    definevarbyname(doc_, rec.c_str());
    setrealvarbyname(doc_, (rec + "TCODE").c_str(), static_cast<float>(40 + e));
    setrealvarbyname(doc_, (rec + "VNOTCH").c_str(), 1.0f);
    setrealvarbyname(doc_, (rec + "VANGLE").c_str(), angles[e - 1]);
  }
  setrealvarbyname(doc_, "TYPES.NTYPE", 2.0f);
  clearmsg();
  zenviron env;
  char code[6];
  lookupsection(4, ":S:D", &doc_->workenv, &env, code);
  const int16_t types[] = {41, 42, 1};
  for (int i = 0; i < 3; ++i) {
    zitemtree* node = nullptr;
    finditembynum(env.node, 300 + 100 * i, &node);
    ASSERT_NE(node, nullptr);
    ashdr(node->item)->typecode = types[i];
  }
  reference("S:D", 3, 5);
  closekeyword(kFreeValuesKey);
  // The four last numbers are the images of the x and y axes, (-1, 0) and (0, 1), so x changes
  // sign and y stays.
  const ztransform_tag mirror{0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f};
  zcollectentry entries[1];
  int count = 0;
  collectcmditems(3, &mirror, &count, entries, 1);
  ASSERT_TRUE(msgok()) << msgcode();
  std::vector<float> starts;
  for (const zitem* i = entries[0].items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) starts.push_back(std::fabs(asline(i)->geom.startx));
  // The line of type 41 now starts at its far end, x = -300, or 300 without the sign. The other
  // two still start at the origin.
  EXPECT_EQ(starts, (std::vector<float>{300.0f, 0.0f, 0.0f}));
  idelitemlist_impl(&entries[0].items);
}

// STROKE copies a stroked graphics section as the outline it paints, not as
// its centre line.
TEST_F(ItemCollect, StrokeTakesTheOutlineOfStrokedGraphics) {
  zenviron env;
  char code[6];
  lookupsection(2, ":S", &doc_->workenv, &env, code);
  zitemtree* g = newtreenode();
  addsectionnode(g, "G", 900, env.node);
  lookupsection(4, ":S:G", &doc_->workenv, &env, code);
  ASSERT_EQ(code[0], ' ');
  env.node->header->classcode = 1001;
  env.node->header->stroke = 1;
  env.node->header->strokewidth = 2.0f;
  zitem* line = newlinexy(0, 0, 50, 0);
  ashdr(line)->itemnum = 100;
  additemnode(doc_, line, env.node, nullptr);
  reference("S:G", 1, 1);
  closekeyword(kFreeValuesKey);
  // The free values are closed first, so the reference stays in the free slot and STROKE is
  // present without values of its own. In the other order the numbers and the path would go to
  // STROKE.
  closekeyword(KEY_STROKE);
  zcollectentry entries[1];
  int count = 0;
  collectcmditems(1, &identitytrans, &count, entries, 1);
  ASSERT_TRUE(msgok()) << msgcode();
  float low = 0.0f, high = 0.0f;
  for (const zitem* i = entries[0].items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    low = std::fmin(low, std::fmin(asline(i)->geom.starty, asline(i)->geom.endy));
    high = std::fmax(high, std::fmax(asline(i)->geom.starty, asline(i)->geom.endy));
  }
  // The centre line lies on y = 0 and the stroke is 2 wide, so the outline reaches from -1 to 1. A
  // copy of the centre line would leave both limits at 0.
  EXPECT_NEAR(low, -1.0f, 1e-3f);
  EXPECT_NEAR(high, 1.0f, 1e-3f);
  idelitemlist_impl(&entries[0].items);
}

}  // namespace
