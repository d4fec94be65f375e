// Properties of selected rubber elements read and changed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rubberedits.h"
#include "rubberfixture.h"

namespace {

class RubberProperties : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt1 = addsection(rubber, "RT1", 100);
    element(rt1, "R1", 10, box(4, 4));
    element(rt1, "R2", 20, box(3, 3), 10, 0);
    rt2 = addsection(rubber, "RT2", 200);
    element(rt2, "R1", 10, box(5, 5), 0, 20);
    real("RUBT.NTYPES", 2);
    text("RUBT.R1.NAME$", "foam");
    text("RUBT.R2.NAME$", "cork");
    renamerubberelmts(&doc, -1, false);
  }
  // A separator of the style and width on the first item of the element.
  void separator(zitemtree* e, int style, float width) {
    zitemtree* leaf = nullptr;
    foreachsectionentry(e, [&](zitemtree* n) {
      if (leaf == nullptr && n->kind == TREE_LEAF) leaf = n;
    });
    auto r = std::make_unique<zbridgedata>();
    igetbridgedata_impl(leaf->item, r.get());
    r->kind = 1;
    r->count = 1;
    r->style = static_cast<int16_t>(style);
    r->width = width;
    setitembridges(r.get(), leaf->item);
  }
  zitemtree* rubber = nullptr;
  zitemtree* rt1 = nullptr;
  zitemtree* rt2 = nullptr;
};

TEST_F(RubberProperties, ReadingTypesAndSeparators) {
  zrubberproperties p{};
  zselitemref* both = select(rt1, {10});
  appendselitemref(makeselitemref(&select(rt2, {10})->env, 10), &both);
  getRubberProperties(&doc, both, &p);
  EXPECT_EQ(p.sametype, 0);
  EXPECT_STREQ(p.typename_, "");
  EXPECT_EQ(p.samesepwidth, 0);
  EXPECT_EQ(p.samesepkind, 0);
  getRubberProperties(&doc, select(rt1, {10, 20}), &p);
  EXPECT_EQ(p.sametype, 1);
  EXPECT_STREQ(p.typename_, "foam");
  separator(at(rt1, 10), 31, 2);
  separator(at(rt1, 20), 35, 2.004f);
  getRubberProperties(&doc, select(rt1, {10, 20}), &p);
  EXPECT_EQ(p.samesepwidth, 1);
  EXPECT_FLOAT_EQ(p.sepwidth, 2);
  EXPECT_EQ(p.sepkind, 1);
  EXPECT_EQ(p.samesepkind, 0);
  getRubberProperties(&doc, select(rt1, {20}), &p);
  EXPECT_EQ(p.samesepkind, 0);
  EXPECT_EQ(p.sepkind, 0);
}

TEST_F(RubberProperties, ANewTypeTakesTheElements) {
  const std::string before = state();
  zRubberType fresh{};
  std::strcpy(fresh.name, "felt");
  fresh.thick = 3;
  zrubberproperties p{};
  p.sametype = 1;
  zselitemref* sel = select(rt1, {10, 20});
  setRubberProperties(&doc, &view, sel, &p, &fresh, 0);
  EXPECT_EQ(get("RUBT.NTYPES"), 3);
  EXPECT_TRUE(has("RUBT.R3.NAME$"));
  zitemtree* rt3 = sec(":RUBBER:RT3");
  ASSERT_NE(rt3, nullptr);
  EXPECT_EQ(rt3->firstnum, 300);
  std::vector<int> numbers;
  foreachsectionentry(rt3, [&](zitemtree* n) { numbers.push_back(n->firstnum); });
  EXPECT_EQ(numbers, (std::vector<int>{10, 20}));
  EXPECT_TRUE(names(sec(":RUBBER:RT1")).empty());
  EXPECT_EQ(name(sel->env.node), "RT3");
  EXPECT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberProperties, SeparatorsChangeInPlace) {
  separator(at(rt1, 10), 30, 2);
  zrubberproperties p{};
  p.samesepkind = 1;
  p.sepkind = 2;
  p.samesepwidth = 1;
  p.sepwidth = 3;
  setRubberProperties(&doc, &view, select(rt1, {10}), &p, nullptr, 0);
  zrubberproperties q{};
  getRubberProperties(&doc, select(sec(":RUBBER:RT1"), {10}), &q);
  EXPECT_EQ(q.sepkind, 2);
  EXPECT_FLOAT_EQ(q.sepwidth, 3);
}

}  // namespace
