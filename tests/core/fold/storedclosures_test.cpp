// Stored closure texts read back into panels, and fold order snapshots.
#include "core/fold/storedclosures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/core/fold/foldfixture.h"

namespace {

std::vector<zclosuregroup> groups(const std::string& t) { return readclosuregroups(t.data(), t.size()); }

TEST(StoredClosureText, GroupsOfNumbers) {
  const auto g = groups("12 3 4: 13 5: 14: 15 7");
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].numbers, (std::vector<int32_t>{12, 3, 4}));
  EXPECT_EQ(g[2].numbers, (std::vector<int32_t>{14}));
  EXPECT_EQ(g[3].numbers, (std::vector<int32_t>{15, 7}));
  // Non-numbers and numbers below 1 are ignored; a colon after a blank
  // closes nothing.
  const auto h = groups("x 0 -3 8 :9");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].numbers, (std::vector<int32_t>{8, 9}));
  // A token of 20 characters is skipped; eleven numbers make the group unusable.
  const auto l = groups("12345678901234567890 5: 1 2 3 4 5 6 7 8 9 10 11");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].numbers, (std::vector<int32_t>{5}));
  EXPECT_FALSE(l[1].usable);
  EXPECT_TRUE(groups("").empty());
  EXPECT_TRUE(readclosuregroups(nullptr, 5).empty());
}

class StoredClosures : public FoldDocTest {
 protected:
  // A centre face with four panels round it, folds numbered 1 to 4.
  zfolddesign* cross() {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10), foldtest::square(10, 0, 10),
                             foldtest::square(0, -10, 10), foldtest::square(-10, 0, 10)});
    zfoldface* c = d->facelist;
    int n = 0;
    for (zfoldface* p = c->next; p != nullptr; p = p->next) fold(d, c, p, 0, 0, 1, 0, 3.0f)->number = ++n;
    return d;
  }
  zclosurereq r_[kClosurePanels + 1];
};

TEST_F(StoredClosures, PanelsFoundByTheirFolds) {
  zfolddesign* d = cross();
  const std::string t = "1: 2: 3: 4";
  ASSERT_EQ(findclosurepanels(d, t.data(), t.size(), r_), 4);
  // The last face bordering a single fold is its panel, not the centre;
  // the centre borders two folds at once.
  EXPECT_EQ(r_[0].face, d->facelist->next);
  EXPECT_EQ(r_[0].hinge->number, 1);
  struct textcase {
    const char* text;
    int count;
  };
  for (const textcase& c : {textcase{"1: 2: 9: 4", 2}, textcase{"1: 2: 3: 4: 1", 5}, textcase{"1 2: 3", 2},
                            textcase{"\xff\xfe:::", 0}})
    EXPECT_EQ(findclosurepanels(d, c.text, std::strlen(c.text), r_), c.count) << c.text;
}

TEST_F(StoredClosures, TextConsumedEvenWhenNothingApplies) {
  zfolddesign* d = cross();
  d->closure = strdup("1: 2: 3: 4: 1");
  applystoredclosures(doc_);
  EXPECT_EQ(d->closure, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(StoredClosures, OrdersRestoredAfterRenumbering) {
  zfolddesign* d = cross();
  int32_t* snap = savefoldorders(d);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->number = 99;
  // A fold added since is left as it is.
  fold(d, d->facelist, d->facelist->next, 0, 0, 1, 0, 3.0f)->number = 50;
  restorefoldorders(d, snap);
  int n = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_EQ(f->number, ++n <= 4 ? n : 50);
}

}  // namespace
