// The drawing importer's exports: elements placed through them, the pair
// made current only for the bracketed ones, and rule types defined and read
// back through the rule-type manager's exports.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/style/ruledefs.h"
#include "core/ws/loglayers.h"
#include "iface/drawingimport.h"
#include "iface/frame.h"
#include "iface/plotstyles.h"
#include "iface/ruletypes.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceDrawingImport : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    setdefaultdocview(nullptr, nullptr);
  }
  zitemtree* layer(const char* path) {
    char code[8] = {};
    zitemtree* n = findlayer(&doc, path, code);
    clearmsg();
    return n;
  }
};

TEST_F(IfaceDrawingImport, ElementsPlacedAndBracketedCallsClearThePair) {
  const float perf[2] = {6.35f, 6.35f};
  EXPECT_EQ(idwb_getlinetype(&doc, 5, 0, 1, "PERF", perf), 41);
  EXPECT_EQ(idwb_makeline(&doc, {0, 0}, {10, 0}, nullptr, nullptr, 0, 41, 2, 0, 0.0f), 1);
  EXPECT_EQ(idwb_makeline(nullptr, {0, 0}, {10, 0}, nullptr, nullptr, 0, 1, 2, 0, 0.0f), 0);
  EXPECT_NE(layer(":S:U"), nullptr);
  // Lines leave the caller's pair alone; the others work on their document
  // and clear the pair afterwards.
  EXPECT_EQ(getcurdoc(), &doc);

  ASSERT_EQ(idwb_maketext(&doc, "", "", 2.5f, 0.0f, {1, 2}, 6, "AB"), 1);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_NE(layer(":O5"), nullptr);
  EXPECT_EQ(idwb_makecenmark(&doc, {10, 10}, 2.0f, 0), 1);
  EXPECT_EQ(getcurdoc(), nullptr);
  zitemtree* group = nullptr;
  float w = 0, h = 0;
  EXPECT_EQ(idwb_makecumesum(&doc, "", "", 2.5f, {0, 5}, {0, 0}, {10, 0}, "12", 6, nullptr, &group, &w, &h), 100);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(idwb_adjustcumesum(&doc, group, 100, {3, 6}, {0, 0}, {3, 0}), 1);
  const float pts[8] = {0, 0, 20, 0, 0, 5, 20, 5};
  EXPECT_EQ(idwb_makedim(&doc, ITEM_DIM1, "", "", 20.0f, 'D', 1, 1, 2.5f, 0.0f, {10, 6}, 0, 0, pts, 1, 1, "{V}", 2,
                         1.0f),
            1);
  EXPECT_NE(layer(":O3"), nullptr);
  EXPECT_EQ(getcurdoc(), nullptr);

  // Missing documents and texts are refused without touching anything.
  EXPECT_EQ(idwb_maketext(nullptr, "", "", 2.5f, 0.0f, {1, 2}, 6, "AB"), 0);
  EXPECT_EQ(idwb_maketext(&doc, "", "", 2.5f, 0.0f, {1, 2}, 6, nullptr), 0);
  EXPECT_EQ(idwb_makedim(&doc, ITEM_DIM1, "", "", 1, 'D', 1, 1, 1, 0, {0, 0}, 0, 0, nullptr, 1, 1, "", 2, 1), 0);
  EXPECT_EQ(iputdesignline(nullptr, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0), 0);
}

TEST_F(IfaceDrawingImport, RuleTypesDefinedAndReadBackByName) {
  const int code = idefnewltype(&doc, "CREASE X", "help", 2, "", "0.5 0.7", "23.8", "", "");
  EXPECT_EQ(code, 41);
  EXPECT_EQ(getcurdoc(), nullptr);
  // The same name redefines its entry instead of adding one.
  EXPECT_EQ(idefnewltype(&doc, "CREASE X", "other", 2, "", "0.5 0.7", "23.8", "", ""), 41);
  EXPECT_EQ(idefnewltype(&doc, "CUT Y", "", 1, "", "", "", "", ""), 42);
  EXPECT_EQ(idefnewltype(nullptr, "Z", "", 1, "", "", "", "", ""), 0);

  zruletexts back;
  back.name = "CREASE X";
  EXPECT_EQ(igetruledata(&doc, &view, 0, &back), 1);
  EXPECT_EQ(back.help, "other");
  EXPECT_EQ(back.kind, 2);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(back.common, 1)), 23.8f);
  EXPECT_EQ(igetruledata(&doc, &view, 0, nullptr), 0);
  // Detail sections are found from the view's working section.
  zitemtree* detail = addsection(doc.rootsection, "DET", 200, 905);
  addsection(detail, "A", 100);
  zitemtree* got = nullptr;
  EXPECT_EQ(ifinddetsec(&doc, &view, ":DET:A", &got), 1);
  EXPECT_EQ(got, detail);
  EXPECT_EQ(ifinddetsec(&doc, &view, ":NONE", &got), 0);
  EXPECT_EQ(got, nullptr);
  EXPECT_TRUE(msgok());
  int found = 0;
  EXPECT_EQ(ifindtcode(&doc, "CUT Y", &found), 1);
  EXPECT_EQ(found, 42);
  clearmsg();
}

TEST_F(IfaceDrawingImport, ColourConversionsFetchTheirMessage) {
  float c = -1, m = -1, y = -1, k = -1;
  iconvrgbcmyk(255, 0, 0, &c, &m, &y, &k);
  EXPECT_NEAR(c, 0.0f, 0.5f);
  EXPECT_NEAR(m, 100.0f, 0.5f);
  EXPECT_NEAR(y, 100.0f, 0.5f);
  EXPECT_NEAR(k, 0.0f, 0.5f);
  EXPECT_EQ(igetlasterror()[0], ' ');
  // CMYK to RGB percentages through the ink table: white, full cyan,
  // and any colour under full black.
  struct Case {
    float c, m, y, k, r, g, b;
  } cases[] = {
      {0, 0, 0, 0, 100, 100, 100},
      {100, 0, 0, 0, 0, 62.75f, 77.65f},
      {0, 0, 0, 100, 0, 0, 0},
      {30, 60, 10, 100, 0, 0, 0},
  };
  for (const Case& t : cases) {
    float r = -1, g = -1, b = -1;
    iconvcmyk(t.c, t.m, t.y, t.k, &r, &g, &b);
    EXPECT_EQ(igetlasterror()[0], ' ') << t.c << " " << t.k;
    EXPECT_NEAR(r, t.r, 0.5f) << t.c << " " << t.k;
    EXPECT_NEAR(g, t.g, 0.5f) << t.c << " " << t.k;
    EXPECT_NEAR(b, t.b, 0.5f) << t.c << " " << t.k;
  }
  EXPECT_TRUE(msgok());
  iconvcmyk(0, 0, 0, 0, nullptr, nullptr, nullptr);
  isetlasterror(" ");
}

}  // namespace
