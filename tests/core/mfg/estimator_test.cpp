// The estimator context of a layout: items and designs built from the
// embedded documents, their orders saved to and read back from the LAYP.
// variables, the item groups and the layout frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/geom/transform.h"
#include "core/mfg/estimator.h"
#include "core/mfg/estimatorquantities.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/layoutrepack.h"
#include "core/model/selitems.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/layout.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/mfg/oneupplacement.h"
#include "platform/base/crossthread.h"

namespace {

class Estimator : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    newlayoutdoc(&doc);
  }
  void TearDown() override {
    releaseestimcontext(&doc);
    DesignTest::TearDown();
  }
  // An embedded design with n print items (ids 10 + k), none for n 0.
  zdoc_tag* design(const char* file, int n = 0) {
    zdoc_tag* d = addembeddoc(&doc, file);
    d->docmode = 1;
    d->loaded = 1;
    if (n > 0) {
      definevarbyname(d, "TYPES.");
      setrealvarbyname(d, "TYPES.NITEMS", static_cast<float>(n));
      for (int k = 1; k <= n; ++k) {
        const std::string base = "TYPES.I" + std::to_string(k) + ".";
        definevarbyname(d, base.c_str());
        settextvarbyname(d, (base + "NAME$").c_str(), ("P" + std::to_string(k)).c_str());
        setrealvarbyname(d, (base + "ID").c_str(), static_cast<float>(10 + k));
      }
    }
    return d;
  }
  void sheetlimits() {
    for (const char* r : {"LAYP.", "LAYP.SHT.", "LAYP.DIE."}) definevarbyname(&doc, r);
    setrealvarbyname(&doc, "LAYP.SHT.MAXW", 1000);
    setrealvarbyname(&doc, "LAYP.SHT.MAXH", 700);
    setrealvarbyname(&doc, "LAYP.SHT.MINW", 500);
    setrealvarbyname(&doc, "LAYP.SHT.MINH", 350);
  }
  zlayestim* ctx() { return getestimatecontext(&doc); }
  bool exists(const char* name) { return varexists(&doc, name); }
};

TEST_F(Estimator, ItemsComeFromPrintItemsOrTheFileName) {
  design("CARTON.ARD", 3);
  design("C:\\JOBS\\TRAY.ARD");
  EXPECT_EQ(iILInitStatus(&doc), 0);  // no sheet limits yet
  zlayestim* c = ctx();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->nitems, 4);
  EXPECT_EQ(c->ndesigns, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(c->items[k]->id, 11 + k);
    EXPECT_EQ(std::string(c->items[k]->name), "P" + std::to_string(k + 1));
    EXPECT_EQ(c->items[k]->design, c->designrecs[0]);
  }
  EXPECT_EQ(c->items[3]->id, 0);
  EXPECT_STREQ(c->items[3]->name, "TRAY");
  EXPECT_TRUE(msgok());
}

TEST_F(Estimator, OutputSubDocumentsAreNoDesigns) {
  design("CARTON.ARD", 2);
  zdoc_tag* sub = design("OUT.ARD", 3);
  sub->dockind = 5;  // an output sub-document: its layout mode stays a design's
  iILInitStatus(&doc);
  ASSERT_NE(ctx(), nullptr);
  EXPECT_EQ(ctx()->ndesigns, 1);
  EXPECT_EQ(ctx()->nitems, 2);
}

TEST_F(Estimator, TooManyItemsOrDesigns) {
  design("BIG.ARD", 100);
  EXPECT_NE(iILInitStatus(&doc), 3);
  releaseestimcontext(&doc);
  design("ONE.ARD");
  EXPECT_EQ(iILInitStatus(&doc), 3);
  EXPECT_EQ(ctx()->built, 0);
  releaseestimcontext(&doc);
  for (int d = 0; d < 32; ++d) design(("D" + std::to_string(d) + ".ARD").c_str());
  EXPECT_EQ(iILInitStatus(&doc), 3);  // 33 designs with ONE and BIG
}

TEST_F(Estimator, NamesAreCutAtACharacterBoundary) {
  struct {
    std::string text;
    size_t kept;
  } cases[] = {
      {std::string(70, 'a'), 61},
      {std::string(60, 'a') + "\xB0\xA1" + std::string(8, 'b'), 62},
      {std::string(59, 'a') + "\xB0\xA1" + std::string(8, 'b'), 61},
      {"short", 5},
  };
  for (const auto& t : cases) {
    char out[kEstItemNameSize];
    setitemname(out, t.text.c_str());
    EXPECT_EQ(std::strlen(out), t.kept) << t.text;
    EXPECT_EQ(std::string(out), t.text.substr(0, t.kept));
  }
}

TEST_F(Estimator, CompleteParametersAndTheFrame) {
  design("A.ARD");
  sheetlimits();
  setrealvarbyname(&doc, "LAY.SHT1.LEFT", 10);
  setrealvarbyname(&doc, "LAY.SHT1.RIGHT", 20);
  setrealvarbyname(&doc, "LAY.SHT1.TOP", 30);
  setrealvarbyname(&doc, "LAY.SHT1.BOTTOM", 40);
  setrealvarbyname(&doc, "LAYP.DIE.CMM", 1);
  EXPECT_EQ(iILInitStatus(&doc), 0);  // no square-metre price, no board
  setrealvarbyname(&doc, "LAYP.DIE.CSQM", 2);
  EXPECT_EQ(iILInitStatus(&doc), 0);
  setrealvarbyname(&doc, "LAYP.BRDC", 500);
  EXPECT_EQ(iILInitStatus(&doc), 1);
  struct {
    int align;
    float across, along, low, high, width;
    int right, mode;
  } cases[] = {
      {0, 1000, 700, 10, 20, 970, 0, 1},
      {1, 1000, 700, 10, 20, 970, 1, 1},
      {2, 700, 1000, 30, 40, 630, 0, 3},
      {3, 700, 1000, 30, 40, 630, 1, 3},
  };
  for (const auto& t : cases) {
    setrealvarbyname(&doc, "LAYP.ALIGN", static_cast<float>(t.align));
    EXPECT_EQ(iILInitStatus(&doc), 1);
    const float* u = ctx()->usable;
    EXPECT_FLOAT_EQ(u[USE_MAXACROSS], t.across) << t.align;
    EXPECT_FLOAT_EQ(u[USE_MAXALONG], t.along) << t.align;
    EXPECT_FLOAT_EQ(u[USE_ACROSSLOW], t.low) << t.align;
    EXPECT_FLOAT_EQ(u[USE_ACROSSHIGH], t.high) << t.align;
    EXPECT_FLOAT_EQ(u[USE_WIDTH], t.width) << t.align;
    EXPECT_FLOAT_EQ(u[USE_AREA], 700000) << t.align;
    EXPECT_EQ(ctx()->rightalign, t.right) << t.align;
    EXPECT_EQ(ctx()->layoutmode, t.mode) << t.align;
  }
}

TEST_F(Estimator, InitialiseTakesDefaultsAndSwitches) {
  design("A.ARD", 2);
  iILInitStatus(&doc);
  EXPECT_EQ(iILInitialise(&doc, 1, 0, 0, 10, 5, 3, 4, 0, 2), 1);
  zlayestim* c = ctx();
  EXPECT_FLOAT_EQ(c->defmaxoverrun, 10);  // never below the overrun
  EXPECT_FLOAT_EQ(c->items[0]->maxoverrun, 10);
  EXPECT_FLOAT_EQ(c->items[0]->gutterx[1], 3);
  EXPECT_FLOAT_EQ(c->items[0]->guttery[1], 4);
  // The set was new: it is saved at once and matches on the next reading.
  EXPECT_TRUE(exists("LAYP.ORD.I2.ID"));
  int dm[kEstMaxDesigns], im[kEstMaxItems];
  EXPECT_EQ(matchsavedorder(&doc, dm, im), 0);
  EXPECT_EQ(im[1], 1);
  // Without gutters every pair with a new item has none.
  releaseestimcontext(&doc);
  design("B.ARD");
  setrealvarbyname(&doc, "LAY.USEGUT", 0);
  iILInitStatus(&doc);
  EXPECT_EQ(matchsavedorder(&doc, dm, im), 1);
  iILInitialise(&doc, 1, 0, 0, 10, 5, 3, 4, 0, 2);
  c = ctx();
  ASSERT_EQ(c->nitems, 3);
  EXPECT_FLOAT_EQ(c->items[0]->gutterx[2], 0);
  EXPECT_FLOAT_EQ(c->items[2]->guttery[0], 0);
}

// The saved orders are found by the design's file name without regard to
// case, but a double-byte character whose second byte looks like a letter
// matches only itself.
TEST_F(Estimator, SavedOrdersMatchTheFileNameCaseBlindButCharacterTrue) {
  design("\xB0\x41.ARD", 2);
  iILInitStatus(&doc);
  ASSERT_EQ(iILInitialise(&doc, 1, 0, 0, 10, 5, 3, 4, 0, 2), 1);
  int dm[kEstMaxDesigns], im[kEstMaxItems];
  const struct {
    const char* saved;
    int differs;
  } cases[] = {{"\xB0\x41.ARD", 0}, {"\xB0\x41.ard", 0}, {"\xB0\x61.ARD", 1}};
  for (const auto& k : cases) {
    for (const char* v : {"LAYP.ORD.I1.FN$", "LAYP.ORD.I2.FN$"}) settextvarbyname(&doc, v, k.saved);
    EXPECT_EQ(matchsavedorder(&doc, dm, im), k.differs) << k.saved;
  }
}

TEST_F(Estimator, OrdersSurviveASaveAndAreGrouped) {
  design("A.ARD", 2);
  design("B.ARD");
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 10, 20, 0, 0, 0, 0);
  zlayestim* c = ctx();
  // The two like items of A form one group, B its own.
  ASSERT_EQ(c->ngroups, 2);
  EXPECT_STREQ(c->groups[0]->name, "item0");
  EXPECT_EQ(c->items[1]->group, 0);
  EXPECT_EQ(c->items[2]->group, 1);
  c->items[1]->ordered = 5000;
  c->items[1]->gutterx[2] = 7;
  c->designrecs[1]->allowrotate = 0;
  c->ninks = 5;
  for (int k = 0; k < 5; ++k) std::snprintf(c->inks[k].name, sizeof c->inks[k].name, "INK%d", k);
  iILSaveCostParams(&doc);
  EXPECT_TRUE(exists("LAYP.INK.I5.COST"));
  c->ninks = 3;
  iILSaveCostParams(&doc);
  EXPECT_TRUE(exists("LAYP.INK.I3.NAME$"));
  EXPECT_FALSE(exists("LAYP.INK.I4."));
  EXPECT_FALSE(exists("LAYP.INK.I5."));

  releaseestimcontext(&doc);
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  c = ctx();
  EXPECT_EQ(c->items[1]->ordered, 5000);
  EXPECT_FLOAT_EQ(c->items[1]->target, 5500);
  EXPECT_FLOAT_EQ(c->items[1]->maxoverrun, 20);
  EXPECT_FLOAT_EQ(c->items[1]->gutterx[2], 7);
  EXPECT_EQ(c->designrecs[1]->allowrotate, 0);
  EXPECT_EQ(c->ninks, 3);
  EXPECT_STREQ(c->inks[2].name, "INK2");
  // A different gutter splits A's items.
  EXPECT_EQ(c->ngroups, 3);
}

TEST_F(Estimator, DamagedVariablesCountAsMissing) {
  design("A.ARD", 2);
  definevarbyname(&doc, "LAYP.");
  definevarbyname(&doc, "LAYP.INK.");
  settextvarbyname(&doc, "LAYP.NITEMS$", "x");
  settextvarbyname(&doc, "LAYP.NQUANT$", "many");
  setrealvarbyname(&doc, "LAYP.INK.NINKS", 1e6f);
  setrealvarbyname(&doc, "LAYP.N1UPS", 1e6f);
  iILInitStatus(&doc);
  EXPECT_EQ(iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(ctx()->ninks, kEstMaxInks);
  EXPECT_EQ(ctx()->nquant, 1);
  EXPECT_TRUE(msgok());
}

TEST_F(Estimator, RecordsGoBackToTheirPools) {
  design("A.ARD", 3);
  design("B.ARD");
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  releaseestimcontext(&doc);
  for (int k = 0; k < POOL_COUNT; ++k) {
    const zpoolcount n = estimatorpoolcount(static_cast<zpoolkind>(k));
    EXPECT_EQ(n.made, n.free) << k;
  }
  // A second round takes the same records again.
  const int made = estimatorpoolcount(POOL_ITEM).made;
  iILInitStatus(&doc);
  EXPECT_EQ(estimatorpoolcount(POOL_ITEM).made, made);
}

TEST_F(Estimator, OpenedForOneOperation) {
  design("A.ARD");
  openestimator(&doc);
  ASSERT_NE(ctx(), nullptr);
  EXPECT_EQ(ctx()->opened, 2);
  closeestimator(&doc);
  EXPECT_EQ(ctx(), nullptr);
  iILInitStatus(&doc);
  openestimator(&doc);
  EXPECT_EQ(ctx()->opened, 1);
  closeestimator(&doc);
  ASSERT_NE(ctx(), nullptr);
  EXPECT_EQ(ctx()->opened, 0);
}

}  // namespace

namespace {

TEST_F(Estimator, ManualNestsAreSavedAndReadBack) {
  design("A.ARD");
  design("B.ARD");
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  zlaydesign* a = c->designrecs[0];
  zlaydesign* b = c->designrecs[1];
  struct {
    zlaydesign *d1, *d2;
    int r1, r2;
    float off;
  } nests[] = {{a, b, 0, 1, 12.5f}, {b, b, 1, 0, -3}, {a, a, 0, 0, 4}};
  for (const auto& t : nests) {
    zlaynest* n = newnestrecord();
    n->design1 = t.d1;
    n->design2 = t.d2;
    n->leaderrev = static_cast<uint8_t>(t.r1);
    n->followerrev = static_cast<uint8_t>(t.r2);
    n->across = t.off;
    n->manual = 1;
    n->next = c->mannests;
    c->mannests = n;
  }
  iILSaveCostParams(&doc);
  EXPECT_FLOAT_EQ(getroundvarbyname(&doc, "LAY.NEST.NNESTS"), 3);
  loadmannests(&doc);
  // Reading pushes each nest at the head: the saved order comes back turned.
  int k = 0;
  for (const zlaynest* n = c->mannests; n != nullptr; n = n->next, ++k) {
    ASSERT_LT(k, 3);
    EXPECT_EQ(n->design1, nests[k].d1);
    EXPECT_EQ(n->design2, nests[k].d2);
    EXPECT_EQ(n->leaderrev, nests[k].r1);
    EXPECT_EQ(n->followerrev, nests[k].r2);
    EXPECT_FLOAT_EQ(n->across, nests[k].off);
  }
  EXPECT_EQ(k, 3);
  bool applies = false;
  float offset = 0;
  EXPECT_TRUE(mannestoffset(c, a->document, b->document, 0, 1, &applies, &offset));
  EXPECT_TRUE(applies);
  EXPECT_FLOAT_EQ(offset, 12.5f);
  // A after B, seen from the other side: known, but not fixed that way.
  EXPECT_TRUE(mannestoffset(c, b->document, a->document, 0, 0, &applies, &offset));
  EXPECT_FALSE(applies);
  EXPECT_TRUE(mannestoffset(c, b->document, a->document, 0, 1, &applies, &offset));
  EXPECT_TRUE(applies);
  // B after B turned: the same nest seen from its follower's side.
  EXPECT_TRUE(mannestoffset(c, b->document, b->document, 0, 1, &applies, &offset));
  EXPECT_TRUE(applies);
  EXPECT_FLOAT_EQ(offset, 3);
  // A file no longer in the layout is passed over; a text that is missing
  // ends the reading.
  settextvarbyname(&doc, "LAY.NEST.N1.FILE1$", "GONE.ARD");
  deletevarbyname(&doc, "LAY.NEST.N3.FILE2$");
  loadmannests(&doc);
  EXPECT_TRUE(msgis("UIVTYP"));
  clearmsg();
  k = 0;
  for (const zlaynest* n = c->mannests; n != nullptr; n = n->next) ++k;
  EXPECT_EQ(k, 1);
  c->mannests != nullptr ? releasenestlist(&c->mannests) : void();
  iILSaveCostParams(&doc);
  EXPECT_FALSE(exists("LAY.NEST."));
}

TEST_F(Estimator, ManualNestsSortFirst) {
  zlaynest* list = nullptr;
  const float qualities[] = {5, 1, kManualNestQuality, 3};
  for (float q : qualities) {
    zlaynest* n = newnestrecord();
    n->quality = q;
    n->manual = q == kManualNestQuality ? 1 : 0;
    n->next = list;
    list = n;
  }
  sortnests(&list);
  float last = -1e30f;
  EXPECT_FLOAT_EQ(list->quality, kManualNestQuality);
  for (const zlaynest* n = list; n != nullptr; n = n->next) {
    EXPECT_GE(n->quality, last);
    last = n->quality;
  }
  releasenestlist(&list);
  EXPECT_EQ(nestpoolcount().made, nestpoolcount().free);
}

}  // namespace

namespace {

class CostCentres : public Estimator {
 protected:
  void SetUp() override {
    Estimator::SetUp();
    design("A.ARD");
    design("B.ARD", 2);
    design("C.ARD");
    iILInitStatus(&doc);
    declare();
  }
  // The driving program declares the defaults in every session.
  void declare() {
    iILAddDefCostCenter(&doc, "Press", 2, 1, "INKS", "Number of inks", 4);
    iILSetDefCostCenterParameter(&doc, 7, "5000");
    iILAddDefCostCenter(&doc, "Gluer", 4, 1, "LONGNAM", "ignored", 3);
    iILSetDefCostCenterParameter(&doc, 3, "#RUN/10");
  }
  std::string name(int c) {
    char text[kEstCentreNameSize];
    iILGetCostCenterName(&doc, c, text);
    return text;
  }
  std::string parameter(int c, int n, int p) {
    char text[kVarTextSize + 1];
    iILGetCostCenterItemParameter(&doc, c, n, p, text);
    return text;
  }
};

TEST_F(CostCentres, ALayoutWithoutSavedCentresStartsFromTheDefaults) {
  EXPECT_EQ(iILInitStatus(&doc), 2);
  ASSERT_EQ(iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(iILGetNumOfCostCenters(&doc), 2);
  EXPECT_EQ(name(1), "Gluer");
  EXPECT_EQ(parameter(0, 0, 7), "5000");
  EXPECT_EQ(parameter(1, 2, 3), "#RUN/10");
  zcostcentre* gluer = findcostcentre(ctx(), 1, 0);
  EXPECT_EQ(gluer->entries.size(), 2u);  // one entry per design
  EXPECT_EQ(gluer->expressions[CX_MKRS].layoutdependent, 1);
  EXPECT_EQ(gluer->paramname[0], '\0');  // seven characters are no name
  EXPECT_EQ(iILGetNumberOfPromptedVars(&doc), 1);
  // Parameters 8 and 9 name nothing.
  EXPECT_EQ(iILSetCostCenterItemParameter(&doc, 0, 0, 8, "1"), 0);
  EXPECT_EQ(iILSetCostCenterItemParameter(&doc, 0, 0, 13, "1"), 0);
  EXPECT_EQ(parameter(0, 0, 8), "");
}

TEST_F(CostCentres, AddingMovingAndDeleting) {
  iILInitialise(&doc, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Per-item centres need full estimating.
  EXPECT_EQ(iILAddCostCenter(&doc, 0, "Window", 5, -1), 0);
  EXPECT_EQ(iILGetNumOfCostCenters(&doc), 2);
  ctx()->flags = 1;
  ASSERT_EQ(iILAddCostCenter(&doc, 2, "Folder", 4, 2), 1);
  EXPECT_EQ(name(2), "Folder");
  const int used[] = {0, 0, 1};
  for (int n = 0; n < 3; ++n) EXPECT_EQ(iILGetCostCenterUsed(&doc, 2, n), used[n]) << n;
  EXPECT_EQ(findcostcentre(ctx(), 2, 3), nullptr);
  ASSERT_EQ(ctx()->defcentres.size(), 3u);
  EXPECT_STREQ(ctx()->defcentres[2].name, "Folder");
  iILMoveCostCenterDown(&doc, 0);
  EXPECT_EQ(name(0), "Gluer");
  EXPECT_EQ(name(1), "Press");
  EXPECT_EQ(iILMoveCostCenterDown(&doc, 2), 0);
  iILDeleteCostCenter(&doc, 2);
  EXPECT_EQ(iILGetNumOfCostCenters(&doc), 2);
  char none[kEstCentreNameSize];
  EXPECT_EQ(iILGetCostCenterName(&doc, 5, none), 0);
  EXPECT_STREQ(none, "");
}

TEST_F(CostCentres, PromptedValuesReadBackWhereTheyWereSet) {
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  iILSetCostCenterPVarDes(&doc, 1, "GLUE", "Glue per box");
  EXPECT_EQ(iILGetNumberOfPromptedVars(&doc), 4);
  for (int m = 0; m < 4; ++m) EXPECT_EQ(iILSetCostPromptedVarValue(&doc, m, 10.0f * (m + 1)), 1);
  char who[kEstCentreNameSize], what[kVarTextSize + 1];
  const struct {
    const char* name;
    float value;
  } expected[] = {{"Press", 10}, {"A", 20}, {"B", 30}, {"C", 40}};
  for (int m = 0; m < 4; ++m) {
    EXPECT_FLOAT_EQ(iILGetCostPromptedVarInfo(&doc, m, who, what), expected[m].value) << m;
    EXPECT_STREQ(who, expected[m].name);
  }
  EXPECT_STREQ(what, "Glue per box");
  EXPECT_EQ(iILSetCostPromptedVarValue(&doc, 4, 1), 0);
  // A value set is priced at once, for the current run and layout.
  ctx()->run = 500;
  ASSERT_EQ(iILSetCostPromptedVarValue(&doc, 0, 12), 1);
  EXPECT_EQ(ctx()->costrun, 500);
  EXPECT_EQ(ctx()->costlayout, ctx()->curlayout);
  EXPECT_FLOAT_EQ(iILGetCostPromptedVarInfo(&doc, 4, who, what), 0);
  EXPECT_STREQ(who, "");
  EXPECT_FLOAT_EQ(costcentrevalue(&doc, 2, "GLUE"), 40);
  iILSetCostCenterPVarVal(&doc, 0, -1, "GLUE", 7);
  EXPECT_FLOAT_EQ(costcentrevalue(&doc, 1, "GLUE"), 7);
}

TEST_F(CostCentres, SavedCentresComeBack) {
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  iILSetCostCenterItemParameter(&doc, 1, 1, 4, "0.25");
  iILSetCostCenterUsed(&doc, 1, 2, 0);
  iILSetCostCenterPVarDes(&doc, 1, "GLUE", "Glue per box");
  iILSetCostCenterPVarVal(&doc, 0, 2, "GLUE", 9);
  iILSaveCostParams(&doc);
  EXPECT_TRUE(exists("CCEN.C2.D3.MKRTA$"));
  EXPECT_TRUE(exists("CCEN.D3.GLUE"));
  releaseestimcontext(&doc);
  iILInitStatus(&doc);
  ASSERT_EQ(iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(iILGetNumOfCostCenters(&doc), 2);
  EXPECT_EQ(parameter(1, 1, 4), "0.25");
  EXPECT_EQ(parameter(1, 0, 3), "#RUN/10");
  EXPECT_EQ(iILGetCostCenterUsed(&doc, 1, 2), 0);
  EXPECT_FLOAT_EQ(costcentrevalue(&doc, 2, "GLUE"), 9);
  EXPECT_FLOAT_EQ(findcostcentre(ctx(), 0, 0)->pvalue, 4);
  // Without full estimating the reading stops at the per-design centre.
  releaseestimcontext(&doc);
  iILInitStatus(&doc);
  iILInitialise(&doc, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(iILGetNumOfCostCenters(&doc), 1);
}

TEST_F(CostCentres, DamagedRecordsFallBackToTheDefaults) {
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  iILSaveCostParams(&doc);
  const std::string huge(4096, '9');
  struct {
    const char* what;
    std::function<void()> damage;
    int centres;
  } cases[] = {
      {"kind 0", [&] { setrealvarbyname(&doc, "CCEN.C1.TYPE", 0); }, 2},
      {"kind 9", [&] { setrealvarbyname(&doc, "CCEN.C2.TYPE", 9); }, 2},
      {"text kind", [&] { deletevarbyname(&doc, "CCEN.C1.TYPE"); settextvarbyname(&doc, "CCEN.C1.TYPE$", "2"); }, 2},
      {"many", [&] { setrealvarbyname(&doc, "CCEN.NCEN", 1e6f); }, 2},
      {"missing entry", [&] { deletevarbyname(&doc, "CCEN.C2.D2."); }, 2},
      {"long text", [&] { settextvarbyname(&doc, "CCEN.C1.SPD$", huge.c_str()); }, 2},
      {"text used", [&] { deletevarbyname(&doc, "CCEN.C1.USED"); settextvarbyname(&doc, "CCEN.C1.USED$", "x"); }, 2},
  };
  for (const auto& t : cases) {
    iILSaveCostParams(&doc);
    t.damage();
    releaseestimcontext(&doc);
    iILInitStatus(&doc);
    declare();
    EXPECT_EQ(iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0), 1) << t.what;
    EXPECT_EQ(iILGetNumOfCostCenters(&doc), t.centres) << t.what;
    EXPECT_TRUE(msgok()) << t.what;
    if (std::string(t.what) == "long text") {
      EXPECT_EQ(parameter(0, 0, 7), "") << t.what;
    }
  }
  // No defaults and nothing readable: the list cannot be made.
  ctx()->defcentres.clear();
  setrealvarbyname(&doc, "CCEN.C1.TYPE", 0);
  ctx()->centres.clear();
  int dm[kEstMaxDesigns], im[kEstMaxItems];
  matchsavedorder(&doc, dm, im);
  EXPECT_EQ(loadcostcentres(&doc, dm, im, false), 0);
}

}  // namespace

namespace {

// A layout with one-ups of its designs on the sheet and centres whose
// expressions are plain numbers.
class CostPass : public Estimator {
 protected:
  // n one-ups of the design (or print item id) on ":L1".
  void place(const char* file, int n, int printitem = 0) {
    for (int k = 0; k < n; ++k) {
      zitemtree* node = newnamedtreenode("N");
      node->kind = TREE_INCLUDE;
      node->firstnum = node->lastnum = static_cast<int16_t>(next_);
      next_ += 10;
      const ztransform_tag t{0, 0, 1, 0, 0, 1};
      makeincludeplacement(node, file, &t, &doc);
      node->header->classcode = static_cast<int16_t>(printitem);
      ijointree_impl(node, sec(":L1"));
    }
  }
  void centre(int kind, const char* name, std::initializer_list<std::pair<int, const char*>> values) {
    const int n = iILGetNumOfCostCenters(&doc);
    iILAddCostCenter(&doc, n, name, kind, -1);
    for (const auto& v : values) iILSetCostCenterItemParameter(&doc, n, -1, v.first, v.second);
  }
  int next_ = 100;
};

TEST_F(CostPass, SheetsPassForwardThroughTheCentres) {
  design("BOX.ARD");
  place("BOX.ARD", 4);
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  c->run = 1000;
  centre(2, "Press", {{3, "50"}, {10, "10"}, {7, "500"}, {11, "60"}, {2, "30"}, {12, "0.1"}});
  centre(3, "Varnish", {{3, "50"}, {10, "5"}, {7, "0"}, {2, "20"}, {12, "0.2"}});
  EXPECT_EQ(itemoneups(&doc, 0), 4);
  zcosttotal t{};
  iILGetTotalCost(&doc, &t);
  EXPECT_EQ(t.presssheets, 1000);
  EXPECT_FLOAT_EQ(t.presshours, 2);
  EXPECT_FLOAT_EQ(t.pressspeed, 500);
  EXPECT_EQ(t.totalsheets, 1050);
  EXPECT_FLOAT_EQ(t.presscost, 250);
  EXPECT_FLOAT_EQ(t.totalcost, 440);
  EXPECT_FLOAT_EQ(findcostcentre(c, 1, 0)->runsheets, 850);
  // The items see what is left after the last process: 850 x 0.95 sheets.
  EXPECT_FLOAT_EQ(c->items[0]->yield, 4 * 807.5f);
  // The varnish runs at no speed: its make-ready and its sheets only.
  zcostline line{};
  EXPECT_EQ(iILGetNumCostCentersPerItem(&doc, 0), 5);
  EXPECT_EQ(iILGetCostBrkdwnPerItem(&doc, 0, 4, &line), 850);
  EXPECT_FLOAT_EQ(line.hours, 0);
  EXPECT_FLOAT_EQ(line.cost, 190);
  EXPECT_STREQ(line.name, "Varnish");
  EXPECT_EQ(iILGetCostBrkdwnPerItem(&doc, 0, 9, &line), 9);
  EXPECT_STREQ(line.name, "");
  // Without a press no ink is weighed.
  iILDeleteCostCenter(&doc, 0);
  c->ninks = 1;
  c->inks[0].weight = 2;
  c->inks[0].coverage = 50;
  refreshcosts(&doc);
  float w = 1, k = 1, p = 1;
  iILGetCostOneInk(&doc, 0, &w, &k, &p);
  EXPECT_FLOAT_EQ(w, 0);
  EXPECT_FLOAT_EQ(k, 0);
}

TEST_F(CostPass, PerDesignMakeReadyFallsOnTheLeadItem) {
  design("KIT.ARD", 3);
  place("KIT.ARD", 2, 11);
  place("KIT.ARD", 1, 12);
  place("KIT.ARD", 1, 13);
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  c->run = 100;
  centre(1, "Cutter", {});
  centre(4, "Gluer", {{3, "20"}, {6, "5"}, {7, "100"}});
  computecosts(&doc, 100, -1, true);
  // 200, 100 and 100 pieces: the first item has the largest surplus.
  EXPECT_EQ(c->items[0]->lead, 1);
  EXPECT_FLOAT_EQ(c->items[0]->yield, 180);
  EXPECT_FLOAT_EQ(c->items[1]->yield, 95);
  EXPECT_FLOAT_EQ(c->items[2]->yield, 95);
  EXPECT_EQ(findcostcentre(c, 1, 0)->peritem[1], 95);
  EXPECT_FLOAT_EQ(c->designrecs[0]->total, 370);
}

TEST_F(CostPass, APerDesignCentreCountsThePiecesLeftAfterItsWaste) {
  design("KIT.ARD", 3);
  place("KIT.ARD", 2, 11);
  place("KIT.ARD", 1, 12);
  place("KIT.ARD", 1, 13);
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  c->run = 100;
  centre(1, "Cutter", {});
  centre(4, "Gluer", {{3, "20"}, {6, "5"}, {7, "100"}, {10, "10"}});
  computecosts(&doc, 100, -1, true);
  // 180, 95 and 95 pieces go in; a tenth of each is spoilt on the way.
  const zcostcentre* gluer = findcostcentre(c, 1, 0);
  EXPECT_EQ(gluer->peritem[0], 180);
  EXPECT_EQ(gluer->peritem[1], 95);
  EXPECT_FLOAT_EQ(c->items[0]->yield, 162);
  EXPECT_FLOAT_EQ(c->items[1]->yield, 85.5f);
  EXPECT_FLOAT_EQ(gluer->runsheets, 162 + 85 + 85);
  EXPECT_FLOAT_EQ(c->designrecs[0]->total, 333);
}

TEST_F(CostPass, OverrunsAreCappedWithFewEvaluations) {
  design("BOX.ARD");
  place("BOX.ARD", 2);
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  setrealvarbyname(&doc, "LAY.RUN", 1000);
  zlayestim* c = ctx();
  c->run = 1000;
  centre(1, "Cutter", {});
  centre(5, "Window", {{3, "10"}, {10, "2"}});
  zlayitem* it = c->items[0];
  it->ordered = 1000;
  it->overrun = it->maxoverrun = 10;
  computecosts(&doc, 1000, -1, true);
  c->yieldevaluations = 0;
  checkitemoverrun(&doc, 0);
  EXPECT_GT(it->excess, 0);
  EXPECT_LE(c->yieldevaluations, 7);
  EXPECT_NEAR(it->counted, 1100, 2);
  // With sheet-level centres alone the count is held to the limit too.
  iILDeleteCostCenter(&doc, 1);
  c->costrun = 0;
  computecosts(&doc, 1000, -1, true);
  ASSERT_GT(it->yield, 1100);
  checkitemoverrun(&doc, 0);
  EXPECT_GT(it->excess, 0);
  EXPECT_NEAR(it->counted, 1100, 1);
}

TEST_F(CostPass, FailingExpressionsCountNothing) {
  design("BOX.ARD");
  place("BOX.ARD", 1);
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  ctx()->run = 100;
  centre(3, "Odd", {{2, "1/0"}, {12, "NOSUCH+1"}, {3, std::string(4096, '1').c_str()}, {7, "'text'"}});
  zcosttotal t{};
  iILGetTotalCost(&doc, &t);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(std::isfinite(t.totalcost));
  EXPECT_FLOAT_EQ(t.totalcost, 0);
  char error[8];
  EXPECT_EQ(iILcheckCostCenterExpr(&doc, 0, 0, "2*3", error), 1);
  EXPECT_STREQ(error, "");
  EXPECT_EQ(iILcheckCostCenterExpr(&doc, 0, 0, "NOSUCH", error), 0);
  EXPECT_NE(std::string(error), "");
  EXPECT_TRUE(msgok());
  // The long message of the failure quotes the expression.
  EXPECT_EQ(std::string(gwork->cmdtext, static_cast<size_t>(gwork->cmdtextlen)), "NOSUCH");
}

}  // namespace

namespace {

TEST_F(CostPass, LayoutsArePricedBackwardsAndOffered) {
  design("BOX.ARD");
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  c->brdc = 500;
  centre(1, "Cutter", {{3, "50"}, {10, "10"}, {12, "0.05"}});
  EXPECT_TRUE(layoutdependent("0.1*#nup"));
  EXPECT_TRUE(layoutdependent("rulelen(0)"));
  EXPECT_FALSE(layoutdependent("#NU"));
  // Seven layouts of rising price, the first the cheapest.
  const float sizes[] = {500, 520, 560, 600, 680, 760, 900};
  zlayout** tail = &c->layouts;
  for (float across : sizes) {
    zlayout* r = newlayoutrecord();
    r->run = 900;
    r->sizeacross = across;
    r->sizealong = 1000;
    r->nups = 4;
    r->itemups[0] = 4;
    r->offered = 0;
    *tail = r;
    tail = &r->next;
  }
  costlayouts(&doc, 1, c->layouts);
  EXPECT_EQ(c->layouts->grosssheets, 1050);  // 900 / 0.9 + 50
  EXPECT_FLOAT_EQ(c->layouts->boardcost, 500.0f * 1000 * 1050 * 500 / 1e9f);
  EXPECT_FLOAT_EQ(c->layouts->centrecost, 1000 * 0.05f);
  const float cheapest = c->layouts->rankcost;
  for (const zlayout* r = c->layouts; r->next != nullptr; r = r->next) EXPECT_LT(r->rankcost, r->next->rankcost);
  selectlayouts(&doc);
  ASSERT_GE(iILGetNumOfLayouts(&doc), 1);
  EXPECT_LT(iILGetNumOfLayouts(&doc), 7);
  for (const zlayout* r = c->layouts; r != nullptr; r = r->next) {
    EXPECT_EQ(r->offered, 1);
    EXPECT_LE(r->rankcost, 1.4f * cheapest);
  }
  releaseestimcontext(&doc);
  EXPECT_EQ(layoutpoolcount().made, layoutpoolcount().free);
}

TEST_F(CostPass, SheetsNeededForTheOpenOrders) {
  design("BOX.ARD");
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  centre(2, "Press", {{3, "50"}, {10, "10"}});
  centre(3, "Varnish", {{3, "20"}, {10, "5"}});
  c->items[0]->target = 9500;
  computecosts(&doc, 1, -1, true);  // the expressions take their values
  estimatesheets(&doc, 4);
  // 9,500 pieces four a sheet: 2,376 sheets out of the varnish, 2,501 into
  // it, 2,521 out of the press and 2,801 into it.
  EXPECT_FLOAT_EQ(findcostcentre(c, 1, 0)->runsheets, 2501);
  EXPECT_FLOAT_EQ(findcostcentre(c, 0, 0)->runsheets, 2801);
  EXPECT_EQ(lastcentresheets(c), 2501);
  EXPECT_EQ(firstmakereadysheets(c), 50);
  int16_t counts[] = {3, 0, 2};
  const int h = compositionhash(counts, 3);
  EXPECT_EQ(h, (3 * 10007 + 2 * 10037) % 1000 + 1);
}

}  // namespace

namespace {

TEST_F(CostPass, ALayoutMadeCurrentAndReadBack) {
  zdoc_tag* box = design("BOX.ARD");
  box->rootsection = newnamedtreenode("");
  additemnode(box, line(100, 0, 0, 100, 60), addsection(box->rootsection, "GEOM", 100), nullptr);
  definevarbyname(&doc, "LAY.FIL1.");
  settextvarbyname(&doc, "LAY.FIL1.NAME$", "BOX.ARD");
  setrealvarbyname(&doc, "LAY.N1UPS", 1);
  place("BOX.ARD", 1);  // replaced by the layout
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  EXPECT_FLOAT_EQ(c->designrecs[0]->height, 100);
  EXPECT_FLOAT_EQ(c->designrecs[0]->length, 60);
  // The design's rules are measured once for the die's cost.
  const float rule = std::hypot(100.0f, 60.0f);
  EXPECT_NEAR(c->designrecs[0]->rulelength, rule, 1e-3f);
  zlayout* r = newlayoutrecord();
  r->nups = 3;
  const zlayposition ups[] = {{0, 10, 10, 0}, {0, 110, 10, 0}, {0, 210, 130, 1}};
  for (int k = 0; k < 3; ++k) r->positions[k] = ups[k];
  std::memset(r->itemups, 0, sizeof r->itemups);
  r->itemups[0] = 3;
  r->run = 1234;
  r->sizeacross = 330;
  r->sizealong = 150;
  c->layouts = r;
  EXPECT_EQ(setcurrentlayout(&doc, 2, true), 0);
  ASSERT_EQ(setcurrentlayout(&doc, 1, true), 1);
  EXPECT_EQ(getroundvarbyname(&doc, "LAY.RUN"), 1234);
  EXPECT_EQ(getroundvarbyname(&doc, "LAY.FIL1.NG1"), 3);
  EXPECT_EQ(getroundvarbyname(&doc, "LAY.SHT1.SIZEX"), 330);
  EXPECT_EQ(countl1includes(&doc, "BOX.ARD", 0), 3);
  // The die of the sheet holds the rules of its three one-ups.
  EXPECT_NEAR(currentrulelength(&doc), 3 * rule, 1e-2f);
  int k = 0;
  forl1oneups(&doc, [&](zitemtree* n) {
    ++k;
    EXPECT_EQ(n->firstnum, 100 * k);
    EXPECT_EQ(std::string(n->header->name, 10), ("N" + std::to_string(k) + "         ").substr(0, 10));
    return true;
  });
  EXPECT_EQ(k, 3);
  readsheetlayout(&doc, 0);
  ASSERT_EQ(iILGetNumOfLayouts(&doc), 1);
  const zlayout* back = c->layouts;
  ASSERT_EQ(back->nups, 3);
  for (int j = 0; j < 3; ++j) {
    EXPECT_FLOAT_EQ(back->positions[j].across, ups[j].across) << j;
    EXPECT_FLOAT_EQ(back->positions[j].along, ups[j].along) << j;
    EXPECT_EQ(back->positions[j].reversed, ups[j].reversed) << j;
  }
  EXPECT_EQ(back->itemups[0], 3);
  EXPECT_FLOAT_EQ(back->sizeacross, 330);
  // The sheet read back is the best layout and bounds the groups' shares.
  EXPECT_EQ(c->best, back);
  EXPECT_EQ(c->groupmax[0], 3);
  EXPECT_EQ(c->groupfirst[1], 3);
  {
    // Cleared results leave nothing pointing at the records given back.
    zlayout* keep = c->layouts;
    c->layouts = nullptr;
    zlayout* copy = newlayoutrecord();
    *copy = *keep;
    copy->next = nullptr;
    c->layouts = copy;
    c->best = copy;
    clearsearchresults(&doc);
    EXPECT_EQ(c->best, nullptr);
    EXPECT_EQ(c->curlayout, 0);
    c->layouts = keep;
    c->best = keep;
  }
  c->align = 2;
  rotatelayouts(&doc, c->layouts);
  EXPECT_FLOAT_EQ(c->layouts->sizeacross, 150);
  EXPECT_FLOAT_EQ(c->layouts->sizealong, 330);
  EXPECT_FLOAT_EQ(c->layouts->positions[0].across, 10);
  EXPECT_FLOAT_EQ(c->layouts->positions[0].along, 320);
  // Made current, the turned layout's one-ups turn with it: (x, y) to
  // (y, -x), the reversed one as well; reading the sheet back keeps them.
  ASSERT_EQ(setcurrentlayout(&doc, 1, true), 1);
  const struct {
    float m11, m12, m21, m22;
  } turned[] = {{0, 1, -1, 0}, {0, 1, -1, 0}, {0, -1, 1, 0}};
  k = 0;
  forl1oneups(&doc, [&](zitemtree* n) {
    const ztransform_tag& t = n->header->placement->transform;
    EXPECT_FLOAT_EQ(t.m11, turned[k].m11) << k;
    EXPECT_FLOAT_EQ(t.m12, turned[k].m12) << k;
    EXPECT_FLOAT_EQ(t.m21, turned[k].m21) << k;
    EXPECT_FLOAT_EQ(t.m22, turned[k].m22) << k;
    ++k;
    return true;
  });
  EXPECT_EQ(k, 3);
  for (bool mirrored : {false, true}) {
    // Turned with the sheet either way: the turn before a mirroring
    // transform runs the other way round.
    ztransform_tag t{5, 7, mirrored ? -1.0f : 1.0f, 0, 0, 1};
    turntransform(&t, mirrored);
    zcoord_tag p{};
    transpoint(2, 3, &t, &p);
    EXPECT_FLOAT_EQ(p.x, 3 + 7) << mirrored;
    EXPECT_FLOAT_EQ(p.y, (mirrored ? 2 : -2) - 5) << mirrored;
  }
  zsize_tag e{};
  ASSERT_EQ(igetsectypesize(box, ":GEOM", "1", &e), 1);
  EXPECT_FLOAT_EQ(e.xmax, 100);
  EXPECT_FLOAT_EQ(e.ymax, 60);
  EXPECT_EQ(igetsectypesize(box, ":GEOM", "2", &e), 0);
  EXPECT_EQ(igetsectypesize(&doc, ":NOSUCH", "1", &e), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

class Plans : public CostPass {
 protected:
  // A layout of a 100 x 60 design ordered in a quantity, sheet 1,000 x 700.
  void SetUp() override {
    CostPass::SetUp();
    zdoc_tag* box = design("BOX.ARD");
    box->rootsection = newnamedtreenode("");
    additemnode(box, line(100, 0, 0, 100, 60), addsection(box->rootsection, "GEOM", 100), nullptr);
    sheetlimits();
    setrealvarbyname(&doc, "LAYP.DIE.CMM", 0);
    setrealvarbyname(&doc, "LAYP.DIE.CSQM", 0);
    setrealvarbyname(&doc, "LAYP.BRDC", 500);
    iILInitStatus(&doc);
    iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    centre(1, "Cutter", {{12, "0.05"}});
  }
  void order(int quantity) {
    zlayestim* c = ctx();
    c->items[0]->ordered = quantity;
    c->items[0]->target = static_cast<float>(quantity);
    c->groups[c->items[0]->group]->total = static_cast<float>(quantity);
    ordergroups(&doc);
  }
};

TEST_F(Plans, OneDesignPlansFillWholeRows) {
  order(20000);
  ASSERT_EQ(layorder(&doc), 1);
  zlayestim* c = ctx();
  int plans = 0;
  int last = 0;
  for (const zlayout* r = c->plans; r != nullptr; r = r->next, ++plans) {
    ASSERT_GE(r->rows, 1);
    EXPECT_EQ(r->nups % r->rows, 0) << r->nups << " in " << r->rows;
    EXPECT_LE(estimaterowwidth(c, r->groupups, r->rows), 1.2f * (c->usable[USE_WIDTH] + 0.005f));
    EXPECT_GE(r->nups, last);  // smallest first
    last = r->nups;
    EXPECT_GE((r->run + 1) * r->nups, 20000);  // the run rounds up from 0.05
  }
  EXPECT_GT(plans, 0);
  // No plan needs more one-ups than the sheet holds by area.
  EXPECT_LE(last * 6000, 700000 * 1.1);
  setplantargets(c, c->plans);
  EXPECT_LE(c->maxrowlength, c->usable[USE_LENGTH]);
  EXPECT_LE(c->minrowlength, c->targetlength);
}

TEST_F(Plans, PlansThatFitNoRowsGo) {
  order(20000);
  zlayestim* c = ctx();
  // A sheet too narrow for even one row of the design.
  c->usable[USE_WIDTH] = 50;
  EXPECT_EQ(layorder(&doc), 2);
  EXPECT_EQ(c->plans, nullptr);
  c->usable[USE_WIDTH] = 1000;
  c->usable[USE_LENGTH] = 10;  // rows of no length fit
  EXPECT_EQ(layorder(&doc), 2);
  releaseestimcontext(&doc);
  EXPECT_EQ(layoutpoolcount().made, layoutpoolcount().free);
}

TEST_F(Plans, NothingOrdered) {
  order(0);
  EXPECT_EQ(layorder(&doc), 3);
  EXPECT_TRUE(msgis("LAYORD"));
  clearmsg();
}

}  // namespace

namespace {

TEST_F(Plans, LayoutsAlikeKeepTheSmallerBoard) {
  zlayestim* c = ctx();
  const struct {
    int ups;
    float across;
  } found[] = {{8, 600}, {10, 700}, {8, 500}, {6, 900}};
  for (const auto& f : found) {
    zlayout* r = newlayoutrecord();
    r->nups = static_cast<int16_t>(f.ups);
    std::memset(r->itemups, 0, sizeof r->itemups);
    std::memset(r->groupups, 0, sizeof r->groupups);
    std::memset(r->composition, 0, sizeof r->composition);
    r->itemups[0] = r->groupups[0] = static_cast<int16_t>(f.ups);
    r->composition[0] = (1u << f.ups) - 1;
    r->sizeacross = f.across;
    r->sizealong = 700;
    r->boardarea = f.across * 700;
    r->run = 20000 / f.ups;
    r->next = c->layouts;
    c->layouts = r;
  }
  sortlayouts(&doc);
  int ups[4] = {};
  float across[4] = {};
  int k = 0;
  for (const zlayout* r = c->layouts; r != nullptr && k < 4; r = r->next, ++k) {
    ups[k] = r->nups;
    across[k] = r->sizeacross;
  }
  ASSERT_EQ(k, 3);
  EXPECT_EQ(ups[0], 10);
  EXPECT_EQ(ups[1], 8);
  EXPECT_FLOAT_EQ(across[1], 500);
  EXPECT_EQ(ups[2], 6);
  finishlayoutsearch(&doc);
  ASSERT_NE(c->layouts, nullptr);
  for (const zlayout* r = c->layouts; r != nullptr; r = r->next) {
    EXPECT_EQ(r->offered, 1);
    if (r->next != nullptr) {
      EXPECT_LE(r->rankcost, r->next->rankcost);
    }
  }
}

}  // namespace

namespace {

zlaynest* buttnest(float quality, float along, int followerrev) {
  zlaynest* n = newnestrecord();
  n->quality = quality;
  n->along = along;
  n->followerrev = static_cast<uint8_t>(followerrev);
  n->usable = 1;
  return n;
}

// Random layouts, orders, centres and stops through the estimator with a
// fixed seed: nothing may crash, and every record goes back to its pool.
TEST_F(CostPass, RandomLayoutsLeaveThePoolsWhole) {
  uint32_t seed = 12345;
  const auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  const zpoolcount before[] = {estimatorpoolcount(POOL_ITEM), layoutpoolcount(), nestpoolcount(),
                               patternpoolcount()};
  for (int round = 0; round < 12; ++round) {
    releaseestimcontext(&doc);
    freedoc(&doc);
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    newlayoutdoc(&doc);
    next_ = 100;
    const int designs = 1 + next(4);
    for (int d = 0; d < designs; ++d) {
      const std::string file = "D" + std::to_string(d) + ".ARD";
      zdoc_tag* des = design(file.c_str(), next(3));
      des->rootsection = newnamedtreenode("");
      const float w = 20.0f + static_cast<float>(next(200));
      const float h = 20.0f + static_cast<float>(next(200));
      additemnode(des, line(100, 0, 0, w, h), addsection(des->rootsection, "GEOM", 100), nullptr);
      place(file.c_str(), next(4));
    }
    sheetlimits();
    setrealvarbyname(&doc, "LAYP.DIE.CMM", 0.01f);
    setrealvarbyname(&doc, "LAYP.DIE.CSQM", 2);
    setrealvarbyname(&doc, "LAYP.BRDC", 500);
    if (next(2) == 0) setrealvarbyname(&doc, "LAYP.ALIGN", static_cast<float>(next(4)));
    iILInitStatus(&doc);
    iILAddDefCostCenter(&doc, "Press", 2, 1, "INKS", "Inks", 4);
    iILSetDefCostCenterParameter(&doc, 3, next(2) == 0 ? "50" : "1/0");
    iILSetDefCostCenterParameter(&doc, 10, "10");
    iILAddDefCostCenter(&doc, "Glue", 4 + next(2), 1, "", "", 0);
    iILSetDefCostCenterParameter(&doc, 3, "#RUN/100");
    iILInitialise(&doc, 1, 0, 0, 5, 10, 0, 0, 0, 0);
    zlayestim* c = ctx();
    for (int i = 0; i < c->nitems; ++i) {
      c->items[i]->ordered = next(3) == 0 ? 0 : 1000 * (1 + next(20));
      c->items[i]->target = static_cast<float>(c->items[i]->ordered) * 1.05f;
    }
    c->run = 100 + next(2000);
    zcosttotal t{};
    iILGetTotalCost(&doc, &t);
    EXPECT_TRUE(std::isfinite(t.totalcost)) << round;
    estimatesheets(&doc, 0);
    ordergroups(&doc);
    // Designs follow each other end to end, either way round.
    for (int a = 0; a < c->ndesigns; ++a)
      for (int b = a; b < c->ndesigns; ++b) {
        const float la = c->designrecs[a]->length;
        zlaynest* combos[4] = {buttnest(1, la, 0), buttnest(2, la, 1), buttnest(1, la, 0),
                               a == b ? nullptr : buttnest(2, la, 1)};
        assemblenestlists(c, a, b, combos);
      }
    choosenests(c);
    nestgains(c);
    ordergroups(&doc);
    // A stop after a random number of polls, or none.
    static int polls;
    polls = next(3) == 0 ? 1 << 30 : next(200);
    c->stoprequested = [](void*) { return --polls < 0; };
    if (layorder(&doc) == 1) {
      searchlayouts(&doc);
      if (c->layouts != nullptr) setcurrentlayout(&doc, 1, next(2) == 0);
      readsheetlayout(&doc, 0);
    }
    clearmsg();
    iILSaveCostParams(&doc);
  }
  releaseestimcontext(&doc);
  const zpoolcount after[] = {estimatorpoolcount(POOL_ITEM), layoutpoolcount(), nestpoolcount(),
                              patternpoolcount()};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k].made - after[k].free, before[k].made - before[k].free) << k;
}

}  // namespace

namespace {

TEST_F(CostPass, EachQuantityTakesItsCheapestLayout) {
  design("BOX.ARD");
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  c->brdc = 500;
  centre(1, "Cutter", {{3, "200"}, {12, "0.05"}});
  computecosts(&doc, 1, -1, true);
  c->nquant = 2;
  c->quantities[0] = 1000;
  c->quantities[1] = 100000;
  // A small sheet of 2 and a large one of 8.
  const struct {
    int ups;
    float across;
  } found[] = {{2, 250}, {8, 1000}};
  zlayout** tail = &c->layouts;
  for (const auto& f : found) {
    zlayout* r = newlayoutrecord();
    r->nups = static_cast<int16_t>(f.ups);
    std::memset(r->itemups, 0, sizeof r->itemups);
    r->itemups[0] = r->nups;
    r->sizeacross = f.across;
    r->sizealong = 700;
    r->next = nullptr;
    *tail = r;
    tail = &r->next;
  }
  bestperquantity(&doc);
  ASSERT_EQ(iILGetNumOfLayouts(&doc), 2);
  EXPECT_EQ(getlayout(&doc, 1)->nups, 2);   // few pieces: the small sheet
  EXPECT_EQ(getlayout(&doc, 2)->nups, 8);   // many: the large one
  EXPECT_EQ(getlayout(&doc, 2)->run, 100000 / 8 + 1);
  EXPECT_EQ(getlayout(&doc, 2)->grosssheets, 100000 / 8 + 1 + 200);
  EXPECT_EQ(largestquantity(c), 100000);
}

// A search of several quantities ends with the cheapest layout of each.
TEST_F(CostPass, FinishingAMultipleQuantitySearchKeepsOneLayoutPerQuantity) {
  design("BOX.ARD");
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  c->brdc = 500;
  centre(1, "Cutter", {{3, "200"}, {12, "0.05"}});
  computecosts(&doc, 1, -1, true);
  c->nquant = 2;
  c->quantities[0] = 1000;
  c->quantities[1] = 100000;
  const struct {
    int ups;
    float across;
  } found[] = {{2, 250}, {8, 1000}};
  zlayout** tail = &c->layouts;
  for (const auto& f : found) {
    zlayout* r = newlayoutrecord();
    r->nups = static_cast<int16_t>(f.ups);
    std::memset(r->itemups, 0, sizeof r->itemups);
    std::memset(r->groupups, 0, sizeof r->groupups);
    std::memset(r->composition, 0, sizeof r->composition);
    r->itemups[0] = r->groupups[0] = r->nups;
    r->sizeacross = f.across;
    r->sizealong = 700;
    r->next = nullptr;
    *tail = r;
    tail = &r->next;
  }
  finishlayoutsearch(&doc);
  ASSERT_EQ(iILGetNumOfLayouts(&doc), 2);
  EXPECT_EQ(getlayout(&doc, 1)->nups, 2);
  EXPECT_EQ(getlayout(&doc, 2)->nups, 8);
  EXPECT_EQ(getlayout(&doc, 1)->perquantity, 1);
  EXPECT_EQ(getlayout(&doc, 2)->run, 100000 / 8 + 1);
}

}  // namespace

namespace {

zlaynest* nest(float quality, float along, int followerrev, int manual = 0) {
  zlaynest* n = newnestrecord();
  n->quality = quality;
  n->along = along;
  n->followerrev = static_cast<uint8_t>(followerrev);
  n->manual = static_cast<uint8_t>(manual);
  n->usable = 1;
  return n;
}

TEST_F(CostPass, NestListsOfAPairChosenAndTheirGains) {
  zdoc_tag* a = design("A.ARD");
  zdoc_tag* b = design("B.ARD");
  for (zdoc_tag* d : {a, b}) {
    d->rootsection = newnamedtreenode("");
    additemnode(d, line(100, 0, 0, 100, 60), addsection(d->rootsection, "GEOM", 100), nullptr);
  }
  iILInitStatus(&doc);
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  zlayestim* c = ctx();
  const zpoolcount before = nestpoolcount();
  zlaynest* combos[4] = {nest(3, 60, 0), nest(2, 55, 1), nest(1, 58, 0), nest(4, 57, 1)};
  assemblenestlists(c, 0, 1, combos);
  zlaydesign* da = c->designrecs[0];
  zlaydesign* db = c->designrecs[1];
  // A after A normal: combinations 1 and 2, the better first.
  ASSERT_NE(da->nests[0][1], nullptr);
  EXPECT_FLOAT_EQ(da->nests[0][1]->quality, 2);
  EXPECT_FLOAT_EQ(da->nests[0][1]->next->quality, 3);
  // B after a normal leader towards A: combination 4 unturned, then 2 turned.
  ASSERT_NE(db->nests[0][0], nullptr);
  EXPECT_FLOAT_EQ(db->nests[0][0]->quality, 2);
  EXPECT_EQ(db->nests[0][0]->followerrev, 1);
  EXPECT_EQ(db->nests[0][0]->next->followerrev, 0);
  // A with itself: the turned follower of combination 4 is made from 1.
  zlaynest* self[4] = {nest(1, 40, 0), nest(2, 60, 1), nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  ASSERT_NE(da->nests[1][0], nullptr);
  EXPECT_EQ(da->nests[1][0]->followerrev, 1);
  EXPECT_FLOAT_EQ(da->nests[1][0]->along, 40);
  // A may not be reversed: its chosen nest keeps the follower unturned.
  da->allowrotate = 0;
  choosenests(c);
  EXPECT_EQ(da->chosen[0][1]->followerrev, 0);
  EXPECT_FLOAT_EQ(da->chosen[0][1]->quality, 3);
  EXPECT_EQ(db->chosen[0][0]->followerrev, 1);  // B may
  // A after itself 40 along instead of 60 saves 20 of its length.
  da->chosen[1][0] = nullptr;
  da->chosen[1][1] = nullptr;
  nestgains(c);
  EXPECT_FLOAT_EQ(da->nestgains[0], 20);
  EXPECT_FLOAT_EQ(da->effectivearea, (60 - 10) * 100);
  releaseestimcontext(&doc);
  EXPECT_EQ(nestpoolcount().made - nestpoolcount().free, before.made - before.free);
}

}  // namespace

namespace {

TEST_F(Plans, RowPatternsFollowTheChosenNests) {
  zlayestim* c = ctx();
  zlaydesign* d = c->designrecs[0];
  // The design follows itself 50 along, unturned.
  zlaynest* self[4] = {nest(1, 50, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  choosenests(c);
  d->chosen[1][0] = nullptr;
  nestgains(c);
  EXPECT_FLOAT_EQ(d->nestgains[0], 10);
  c->groupmax[0] = 5;
  c->groupfirst[0] = 0;
  c->groupfirst[1] = 5;
  orderfollowpairs(c);
  EXPECT_EQ(enumrowpatterns(&doc), 5);
  EXPECT_FLOAT_EQ(patternlength(c, 1), 60);
  EXPECT_FLOAT_EQ(patternlength(c, 3), 160);
  EXPECT_FLOAT_EQ(patternlength(c, 6), -1);
  hashrowpatterns(c);
  int16_t counts[kEstMaxGroups] = {3};
  const zrowpattern* p = c->hashbuckets[compositionhash(counts, c->ngroups) - 1];
  ASSERT_NE(p, nullptr);
  setgroupcounts(c, p->composition, counts);
  EXPECT_EQ(counts[0], 3);
  EXPECT_FLOAT_EQ(p->width, 100);
  // Plans of one design take their row lengths from the library.
  order(20000);
  ASSERT_EQ(layorder(&doc), 1);
  EXPECT_GT(c->npatterns, 0);
  for (const zlayout* r = c->plans; r != nullptr; r = r->next) EXPECT_EQ(r->nups % r->rows, 0);
  releaseestimcontext(&doc);
  EXPECT_EQ(patternpoolcount().made, patternpoolcount().free);
}

}  // namespace

namespace {

TEST_F(Plans, TheSearchFindsPricedLayouts) {
  zlayestim* c = ctx();
  setrealvarbyname(&doc, "LAY.SHT1.LEFT", 10);
  setrealvarbyname(&doc, "LAY.SHT1.RIGHT", 10);
  setrealvarbyname(&doc, "LAY.SHT1.TOP", 10);
  setrealvarbyname(&doc, "LAY.SHT1.BOTTOM", 10);
  iILInitStatus(&doc);
  // The design follows itself end to end.
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  choosenests(c);
  c->designrecs[0]->chosen[1][0] = nullptr;
  nestgains(c);
  order(20000);
  std::vector<int> stages;
  c->progress = [](void* h, int stage, int) { static_cast<std::vector<int>*>(h)->push_back(stage); };
  c->progresshandle = &stages;
  ASSERT_EQ(layorder(&doc), 1);
  searchlayouts(&doc);
  ASSERT_GE(iILGetNumOfLayouts(&doc), 1);
  const float cheapest = c->layouts->rankcost;
  for (const zlayout* r = c->layouts; r != nullptr; r = r->next) {
    EXPECT_LE(r->sizeacross, 1000.005f);
    EXPECT_LE(r->sizealong, 700.005f);
    EXPECT_LE(r->rankcost, 1.4f * cheapest);
    EXPECT_GE(r->nups, 1);
    EXPECT_LE(r->nups, 9 * 11);
  }
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), 26);
  EXPECT_EQ(stages.back(), 98);
  EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end()));
  // The best found can go onto the sheet.
  EXPECT_EQ(setcurrentlayout(&doc, 1, true), 1);
  EXPECT_EQ(countl1includes(&doc, "BOX.ARD", 0), c->layouts->nups);
  releaseestimcontext(&doc);
  EXPECT_EQ(layoutpoolcount().made, layoutpoolcount().free);
  EXPECT_EQ(patternpoolcount().made, patternpoolcount().free);
}

// The search keeps each row's placement while it searches a plan: a
// search after the nests changed places its rows by the new nests, and
// going back gives the first layout again.
TEST_F(Plans, ASearchAfterTheNestsChangedPlacesRowsByTheNewNests) {
  zlayestim* c = ctx();
  iILInitStatus(&doc);
  order(20000);
  auto searchwith = [&](float along) {
    zlaynest* self[4] = {nest(1, along, 0), nullptr, nullptr, nullptr};
    assemblenestlists(c, 0, 0, self);
    choosenests(c);
    c->designrecs[0]->chosen[1][0] = nullptr;
    nestgains(c);
    EXPECT_EQ(layorder(&doc), 1);
    searchlayouts(&doc);
    std::vector<float> out;
    if (c->layouts == nullptr) return out;
    const zlayout* r = c->layouts;
    out = {static_cast<float>(r->nups), r->sizeacross, r->sizealong};
    for (int k = 0; k < r->nups; ++k) out.insert(out.end(), {r->positions[k].across, r->positions[k].along});
    return out;
  };
  const std::vector<float> first = searchwith(60);
  ASSERT_GE(first.size(), 5u);
  const std::vector<float> wider = searchwith(75);
  ASSERT_GE(wider.size(), 5u);
  EXPECT_NE(first, wider);
  // One-ups of one row follow each other at the nest's step.
  bool stepped = false;
  for (size_t k = 3; k + 3 < wider.size(); k += 2)
    if (wider[k] == wider[k + 2]) stepped = stepped || std::fabs(wider[k + 3] - wider[k + 1] - 75) < 0.01f;
  EXPECT_TRUE(stepped);
  EXPECT_EQ(searchwith(60), first);
  releaseestimcontext(&doc);
  EXPECT_EQ(patternpoolcount().made, patternpoolcount().free);
}

}  // namespace

namespace {

TEST_F(Plans, AStoppedSearchEndsWithoutItsLastStages) {
  zlayestim* c = ctx();
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  choosenests(c);
  order(20000);
  std::vector<int> stages;
  c->progress = [](void* h, int stage, int) { static_cast<std::vector<int>*>(h)->push_back(stage); };
  c->progresshandle = &stages;
  c->stoprequested = [](void*) { return true; };
  ASSERT_EQ(layorder(&doc), 1);
  searchlayouts(&doc);
  EXPECT_EQ(c->stopped, 1);
  EXPECT_TRUE(std::find(stages.begin(), stages.end(), 98) == stages.end());
  EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end()));
}

}  // namespace

namespace {

std::vector<std::pair<uint32_t, int>> gposted;
bool capturepost(qb::windowid window, uint32_t message, uintptr_t stage, intptr_t) {
  if (window == 7 && message == 0x8001) gposted.emplace_back(static_cast<uint32_t>(stage), 0);
  return true;
}

TEST_F(Plans, TheSearchEntryPostsItsStagesAndStops) {
  zlayestim* c = ctx();
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  order(20000);
  // Without a window nothing is posted and layouts are still found.
  gposted.clear();
  qb::setcrossthreadposter(capturepost);
  iILRebuildLayouts(qb::kNoWindow, nullptr, &doc, 0x8001);
  EXPECT_TRUE(gposted.empty());
  EXPECT_GE(iILGetNumOfLayouts(&doc), 1);
  EXPECT_TRUE(msgok()) << code();
  iILRebuildLayouts(7, nullptr, &doc, 0x8001);
  ASSERT_GE(gposted.size(), 6u);
  EXPECT_EQ(gposted.front().first, 1u);
  EXPECT_EQ(gposted[1].first, 3u);
  EXPECT_EQ(gposted[2].first, 19u);
  EXPECT_EQ(gposted[3].first, 20u);
  EXPECT_EQ(gposted[gposted.size() - 2].first, 99u);
  EXPECT_EQ(gposted.back().first, 100u);
  ASSERT_GE(iILGetNumOfLayouts(&doc), 1);
  EXPECT_EQ(iILSetCurLayout(&doc, 1), 1);
  EXPECT_EQ(iILGetCurLayout(&doc), 1);
  EXPECT_EQ(countl1includes(&doc, "BOX.ARD", 0), c->layouts->nups);
  // A stop already set: neither 99 nor 100.
  qb::syncevent stop;
  stop.set();
  gposted.clear();
  iILRebuildLayouts(7, &stop, &doc, 0x8001);
  for (const auto& p : gposted) EXPECT_LT(p.first, 99u);
  qb::setcrossthreadposter(nullptr);
}

}  // namespace

namespace {

TEST_F(Plans, QuantitiesAreAddedUpToTenAndDeleted) {
  zlayestim* c = ctx();
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  order(20000);
  c->nupopt = 0;
  EXPECT_EQ(iILAddQuantity(&doc), 2);
  EXPECT_EQ(iILGetnQuantities(&doc), 2);
  EXPECT_EQ(c->quantities[0], 20000);
  EXPECT_EQ(c->quantities[1], 20000);
  EXPECT_GE(iILGetNumOfLayouts(&doc), 1);
  for (int k = 3; k <= 10; ++k) EXPECT_EQ(iILAddQuantity(&doc), k);
  EXPECT_EQ(iILAddQuantity(&doc), 10);
  EXPECT_EQ(iILGetnQuantities(&doc), 10);
  EXPECT_EQ(iILSetQuantity(&doc, 2, 7000), 1);
  EXPECT_EQ(iILDeleteQuantity(&doc, 1), 1);
  EXPECT_EQ(iILGetnQuantities(&doc), 9);
  EXPECT_EQ(c->quantities[1], 7000);
  EXPECT_EQ(iILDeleteQuantity(&doc, 9), 0);
  int quantity = 0, produced = 0, run = 0, ups = 0;
  float percent = 0;
  const int got = iILGetQuantity(&doc, 0, &quantity, &produced, &percent, &run, &ups);
  EXPECT_EQ(got, ups);
  EXPECT_EQ(quantity, 20000);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

TEST_F(Plans, ASearchOfNothingOrderedTellsItsCaller) {
  order(0);
  iILRebuildLayouts(qb::kNoWindow, nullptr, &doc, 0);
  EXPECT_TRUE(msgis("LAYORD")) << code();
  // No layout to be current any more.
  ctx()->curlayout = ctx()->curquant = 2;
  EXPECT_EQ(iILGetNumOfLayouts(&doc), 0);
  EXPECT_EQ(ctx()->curlayout, 0);
  EXPECT_EQ(ctx()->curquant, 0);
  clearmsg();
}

TEST_F(Plans, QuantitiesLayoutsAreSavedAndRebuiltFromTheDocument) {
  zlayestim* c = ctx();
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  order(20000);
  c->nupopt = 0;
  ASSERT_EQ(iILAddQuantity(&doc), 2);
  ASSERT_EQ(iILSetQuantity(&doc, 1, 5000), 1);
  ASSERT_EQ(iILSetRunLengthMQ(&doc, 1, 150), 1);
  const zlayout* second = getlayout(&doc, 2);
  ASSERT_NE(second, nullptr);
  const int ups = second->nups;
  const float x = second->positions[ups - 1].across;
  iILSaveCostParams(&doc);
  float v = 0;
  EXPECT_TRUE(getrealvarbyname(&doc, "LAYMQ.NQUANT", &v) != 0 && v == 2);
  EXPECT_TRUE(getrealvarbyname(&doc, "LAYMQ.Q2.ORD", &v) != 0 && v == 5000);
  EXPECT_TRUE(getrealvarbyname(&doc, "LAYMQ.Q2.RUN", &v) != 0 && v == 150);
  // Opening the estimate again rebuilds them.
  releaselayoutlist(&c->layouts);
  c->nquant = 1;
  iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(c->nquant, 2);
  ASSERT_EQ(layoutcount(c->layouts), 2);
  const zlayout* back = getlayout(&doc, 2);
  EXPECT_EQ(back->nups, ups);
  EXPECT_EQ(back->run, 150);
  EXPECT_EQ(back->positions[ups - 1].across, x);
  EXPECT_EQ(c->quantities[1], 5000);
  EXPECT_EQ(c->quantityfixed[1], 1);
  // A quantity without one-ups spoils the records: nothing is rebuilt.
  releaselayoutlist(&c->layouts);
  setrealvarbyname(&doc, "LAYMQ.Q2.NUP", 0);
  EXPECT_EQ(restoremq(&doc), 0);
  EXPECT_EQ(c->layouts, nullptr);
  clearmsg();
}

TEST_F(Plans, QuantitiesSharingOneLayoutEachRunTheirOwnLength) {
  zlayestim* c = ctx();
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  order(20000);
  c->nupopt = 0;
  ASSERT_EQ(iILAddQuantity(&doc), 2);
  ASSERT_EQ(iILSetQuantity(&doc, 1, 5000), 1);
  ASSERT_EQ(iILSetCurLayout(&doc, 1), 1);
  ASSERT_EQ(iILSetnupOption(&doc, 1), 1);
  ASSERT_EQ(layoutcount(c->layouts), 1);
  EXPECT_EQ(iILGetNumOfLayouts(&doc), 2);
  const int ups = c->layouts->nups;
  ASSERT_GT(ups, 0);
  ASSERT_EQ(iILSetRunLengthMQ(&doc, 0, 300), 1);
  ASSERT_EQ(iILSetRunLengthMQ(&doc, 1, 150), 1);
  int quantity[2] = {}, produced[2] = {}, run[2] = {};
  for (int q = 0; q < 2; ++q) {
    float percent = 0;
    int n = 0;
    EXPECT_EQ(iILGetQuantity(&doc, q, &quantity[q], &produced[q], &percent, &run[q], &n), ups) << q;
    EXPECT_EQ(n, ups) << q;
    EXPECT_EQ(itemoneups(&doc, 0), ups) << q;
  }
  EXPECT_EQ(quantity[1], 5000);
  EXPECT_EQ(run[0], 300);
  EXPECT_EQ(run[1], 150);
  EXPECT_GT(produced[0], produced[1]);
  // Making the second quantity current loads it with its own run.
  EXPECT_EQ(iILSetCurLayout(&doc, 2), 1);
  EXPECT_EQ(c->curquant, 2);
  EXPECT_EQ(iILGetRunLength(&doc), run[1]);
  // The cost of "item" k is that of quantity k + 1, named after it.
  const std::string name = c->items[0]->name;
  zitemcost cost{};
  EXPECT_EQ(iILGetCostPerItem(&doc, 0, &cost), 20000);
  EXPECT_EQ(c->curquant, 1);
  EXPECT_EQ(std::string(cost.name), name + " 20000");
  EXPECT_EQ(cost.produced, produced[0]);
  EXPECT_EQ(iILGetCostPerItem(&doc, 1, &cost), 5000);
  EXPECT_EQ(c->curquant, 2);
  EXPECT_EQ(std::string(cost.name), name + " 5000");
  EXPECT_EQ(cost.produced, produced[1]);
  EXPECT_GT(cost.cost, 0);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(Plans, EachQuantityKeepsTheLayoutThatSuitsItAfterTheSearch) {
  zlayestim* c = ctx();
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  order(20000);
  c->nquant = 2;
  c->quantities[0] = 500;
  c->quantities[1] = 50000;
  for (int option : {0, 1}) {
    SCOPED_TRACE(option);
    c->nupopt = option;
    iILRebuildLayouts(qb::kNoWindow, nullptr, &doc, 0);
    ASSERT_TRUE(msgok()) << code();
    // One layout a quantity, or one for all of them.
    ASSERT_EQ(layoutcount(c->layouts), option == 0 ? 2 : 1);
    for (const zlayout* r = c->layouts; r != nullptr; r = r->next) EXPECT_EQ(r->perquantity, 1);
    EXPECT_EQ(iILGetNumOfLayouts(&doc), 2);
  }
}

TEST_F(Plans, QuantitiesWithoutLayoutsStartFromOneOneUp) {
  zlayestim* c = ctx();
  order(20000);
  c->nquant = 3;
  c->nupopt = 0;
  for (int q = 0; q < 3; ++q) c->quantities[q] = 1000 * (q + 1);
  c->usable[USE_WIDTH] = 50;  // no row fits: the search finds nothing
  iILRebuildLayouts(qb::kNoWindow, nullptr, &doc, 0);
  ASSERT_EQ(iILGetNumOfLayouts(&doc), 3);
  for (const zlayout* r = c->layouts; r != nullptr; r = r->next) {
    EXPECT_EQ(r->nups, 1);
    EXPECT_EQ(r->run, 0);
  }
  float x = 0, y = 0;
  bool turned = true;
  EXPECT_TRUE(firstdesignorigin(&doc, &x, &y, &turned));
  EXPECT_FALSE(turned);
  EXPECT_EQ(c->layouts->positions[0].across, x);
}

}  // namespace

namespace {

class Sweep : public Estimator {
 protected:
  // A design whose cut rules run through the corners given.
  zdoc_tag* shape(const char* file, std::initializer_list<zcoord_tag> corners) {
    zdoc_tag* d = design(file);
    d->rootsection = newnamedtreenode("");
    zitemtree* g = addsection(d->rootsection, "GEOM", 100);
    lastgeom = g;
    const std::vector<zcoord_tag> p(corners);
    for (size_t k = 0; k < p.size(); ++k) {
      const zcoord_tag a = p[k], b = p[(k + 1) % p.size()];
      additemnode(d, line(static_cast<int>(100 * (k + 1)), a.x, a.y, b.x, b.y), g, nullptr);
    }
    return d;
  }
  zitemtree* lastgeom = nullptr;
  void prepare() {
    iILInitStatus(&doc);
    iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    preparenests(&doc);
  }
};

TEST_F(Sweep, RectanglesFollowAtTheirLength) {
  shape("R.ARD", {{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  prepare();
  zlayestim* c = ctx();
  const zlaydesign* d = c->designrecs[0];
  // Normal after normal: 60 along, straight behind.
  zlaynest* n = sweepnest(&doc, 0, 0, 1, 0, 0.0f);
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->along, 60, 1e-3f);
  EXPECT_NEAR(n->across, 0, 1e-3f);
  EXPECT_EQ(n->followerrev, 0);
  EXPECT_EQ(n->usable, 0);  // saves nothing on the boxes
  EXPECT_FLOAT_EQ(n->gap, -1);
  releasenestlist(&n);
  // A turned follower lies over the same box: 120 along, 100 across.
  n = sweepnest(&doc, 0, 0, 2, 0, 0.0f);
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->along, 120, 1e-3f);
  EXPECT_NEAR(n->across, 100, 1e-3f);
  releasenestlist(&n);
  // The lists after both leaders are there, one set serving both sides.
  for (int side = 0; side < 2; ++side) ASSERT_NE(d->nests[side][0], nullptr);
  choosenests(c);
  nestgains(c);
  EXPECT_NEAR(d->effectivearea, 6000, 1);
}

TEST_F(Sweep, TrianglesInterlockTurned) {
  shape("T.ARD", {{0, 0}, {100, 0}, {0, 60}});
  shape("R.ARD", {{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  prepare();
  zlayestim* c = ctx();
  const zlaydesign* t = c->designrecs[0];
  // The turned triangle closes the rectangle: 60 along at 100 across. It
  // comes before the unturned one stacked straight behind (as far along,
  // but leaving half the box empty) and before the one wedged half off the
  // leader's slope.
  const zlaynest* first = t->nests[0][0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->followerrev, 1);
  EXPECT_NEAR(first->along, 60, 1e-2f);
  EXPECT_NEAR(first->across, 100, 1e-2f);
  EXPECT_EQ(first->usable, 1);
  EXPECT_LE(first->rangelow, first->across);
  EXPECT_GE(first->rangehigh, first->across);
  bool straight = false;
  for (const zlaynest* n = first->next; n != nullptr; n = n->next)
    if (n->followerrev == 0 && std::fabs(n->across) < 0.01f) straight = std::fabs(n->along - 60) < 0.01f;
  EXPECT_TRUE(straight);
  // After the turned triangle its flat top meets an unturned one's flat
  // bottom at the origin's height.
  ASSERT_NE(t->nests[1][0], nullptr);
  EXPECT_NEAR(t->nests[1][0]->along, 0, 1e-2f);
  // The rectangle after the triangle clears its slope everywhere it
  // shares: never below the slope's height at the rectangle's left end.
  const zlaynest* r = t->nests[0][1];
  ASSERT_NE(r, nullptr);
  for (const zlaynest* n = r; n != nullptr; n = n->next) {
    if (n->followerrev != 0) continue;
    const float left = std::max(0.0f, n->across);
    EXPECT_GE(n->along + 1e-3f, 60 - 0.6f * left) << n->across;
  }
  choosenests(c);
  nestgains(c);
  EXPECT_LT(t->effectivearea, t->boxarea);
  const zpoolcount before = nestpoolcount();
  preparenests(&doc);  // the old lists go back first
  EXPECT_EQ(nestpoolcount().made - nestpoolcount().free, before.made - before.free);
}

// Several quantities are one item of the first design: only it is nested.
TEST_F(Sweep, SeveralQuantitiesNestTheFirstDesignAlone) {
  shape("R.ARD", {{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  shape("S.ARD", {{0, 0}, {80, 0}, {80, 40}, {0, 40}});
  prepare();
  zlayestim* c = ctx();
  ASSERT_EQ(c->ndesigns, 2);
  for (int quantities : {1, 2}) {
    c->nquant = quantities;
    preparenests(&doc);
    EXPECT_NE(c->designrecs[0]->nests[0][0], nullptr) << quantities;
    EXPECT_EQ(c->designrecs[0]->nests[0][1] != nullptr, quantities == 1) << quantities;
    EXPECT_EQ(c->designrecs[1]->nests[0][1] != nullptr, quantities == 1) << quantities;
  }
  c->nquant = 1;
}

TEST_F(Sweep, ManualNestsFixTheOffset) {
  zdoc_tag* d = shape("T.ARD", {{0, 0}, {100, 0}, {0, 60}});
  (void)d;
  prepare();
  zlayestim* c = ctx();
  // Fixed by hand at 90 across after a normal leader, follower turned.
  for (const char* r : {"LAY.NEST.", "LAY.NEST.N1."}) definevarbyname(&doc, r);
  setrealvarbyname(&doc, "LAY.NEST.NNESTS", 1);
  settextvarbyname(&doc, "LAY.NEST.N1.FILE1$", "T.ARD");
  settextvarbyname(&doc, "LAY.NEST.N1.FILE2$", "T.ARD");
  setrealvarbyname(&doc, "LAY.NEST.N1.REV1", 0);
  setrealvarbyname(&doc, "LAY.NEST.N1.REV2", 1);
  setrealvarbyname(&doc, "LAY.NEST.N1.XOFF", 90);
  preparenests(&doc);
  const zlaynest* n = c->designrecs[0]->nests[0][0];
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(n->quality, kManualNestQuality);
  EXPECT_EQ(n->manual, 1);
  EXPECT_NEAR(n->across, 90, 1e-3f);
  EXPECT_NEAR(n->along, 120 - 0.6f * 90, 1e-2f);
  // Skipping the manual lookup gives the free nest back.
  zlaynest* free = sweepnest(&doc, 0, 0, 2, kSweepSkipManual, 0.0f);
  ASSERT_NE(free, nullptr);
  EXPECT_NEAR(free->across, 100, 1e-2f);
  releasenestlist(&free);
}

}  // namespace

namespace {

TEST_F(Sweep, RowsComeTogetherOnTheirOutlines) {
  shape("T.ARD", {{0, 0}, {100, 0}, {0, 60}});
  prepare();
  zlayestim* c = ctx();
  ASSERT_GE(c->ngroups, 1);
  ASSERT_EQ(c->groups[0]->design, c->designrecs[0]);
  // A triangle below, a turned one above it on the boxes: the slopes face
  // each other 100 apart all along.
  zlayposition rows[2] = {{0, 0, 0, 0}, {0, 200, 60, 1}};
  EXPECT_NEAR(compactrows(c, rows, 0, 1, 2, false, 200), 100, 1e-2f);
  EXPECT_NEAR(rows[1].across, 100, 1e-2f);
  EXPECT_FLOAT_EQ(rows[0].across, 0);
  // Without sides there is no room to give; an empty row gives nothing.
  zlayposition flat[2] = {{0, 0, 0, 0}, {0, 100, 0, 0}};
  zitem** sides = c->designrecs[0]->outline.sides;
  zitem* keep[2] = {sides[0], sides[1]};
  sides[0] = sides[1] = nullptr;  // taken as missing
  EXPECT_FLOAT_EQ(compactrows(c, flat, 0, 1, 2, false, 200), 200);
  sides[0] = keep[0];
  sides[1] = keep[1];
  EXPECT_FLOAT_EQ(compactrows(c, flat, 0, 1, 1, false, 200), 200);
}

}  // namespace

namespace {

TEST_F(Plans, AShortRowTakesOneMore) {
  zlayestim* c = ctx();
  zlaynest* self[4] = {nest(1, 50, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  choosenests(c);
  c->designrecs[0]->chosen[1][0] = nullptr;
  nestgains(c);
  c->groupmax[0] = 5;
  c->groupfirst[0] = 0;
  c->groupfirst[1] = 5;
  orderfollowpairs(c);
  enumrowpatterns(&doc);
  hashrowpatterns(c);
  auto row = [&](int n) -> zrowpattern* {
    int16_t counts[kEstMaxGroups] = {static_cast<int16_t>(n)};
    for (zrowpattern* p = c->hashbuckets[compositionhash(counts, c->ngroups) - 1]; p != nullptr; p = p->nexthash) {
      int16_t have[kEstMaxGroups] = {};
      setgroupcounts(c, p->composition, have);
      if (have[0] == n) return p;
    }
    return nullptr;
  };
  ASSERT_NE(row(3), nullptr);
  ASSERT_NE(row(2), nullptr);
  c->items[0]->target = 6000;
  c->groups[0]->total = 6000;
  zlayout b{};
  b.rows = 2;
  b.run = 1200;
  b.nups = 5;
  b.itemups[0] = 5;
  b.groupups[0] = 5;
  b.sizeacross = 1000;
  c->bestrows[0] = row(3);
  c->bestrows[1] = row(2);
  ASSERT_TRUE(fillshortrow(c, &b));
  EXPECT_EQ(c->bestrows[1], row(3));
  EXPECT_EQ(b.nups, 6);
  EXPECT_EQ(b.itemups[0], 6);
  EXPECT_EQ(b.run, 1000);
  EXPECT_FLOAT_EQ(b.boardarea, b.sizeacross * b.sizealong * 1000);
  // A group with nothing to make takes none.
  c->groups[0]->total = 0;
  EXPECT_FALSE(fillshortrow(c, &b));
  EXPECT_EQ(b.nups, 6);
}

}  // namespace

namespace {

// A 100 x 60 rectangle in a column of three one-ups (left) and one one-up
// beside it, on a sheet larger than they need.
class Repack : public CostPass {
 protected:
  void SetUp() override {
    CostPass::SetUp();
    zdoc_tag* box = design("BOX.ARD");
    box->rootsection = newnamedtreenode("");
    zitemtree* geom = addsection(box->rootsection, "GEOM", 100);
    const float sq[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
    for (int k = 0; k < 4; ++k)
      additemnode(box, line(100 + 100 * k, sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1]), geom, nullptr);
    definevarbyname(&doc, "LAY.FIL1.");
    settextvarbyname(&doc, "LAY.FIL1.NAME$", "BOX.ARD");
    setrealvarbyname(&doc, "LAY.N1UPS", 1);
    for (const char* m : {"LAY.SHT1.LEFT", "LAY.SHT1.RIGHT", "LAY.SHT1.TOP", "LAY.SHT1.BOTTOM"})
      setrealvarbyname(&doc, m, 10);
    iILInitStatus(&doc);
    iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    zlayestim* c = ctx();
    for (float& m : c->margins) m = 10;
    setlayoutframe(c);
    lay({{0, 10, 10, 0}, {0, 10, 90, 0}, {0, 10, 170, 0}, {0, 150, 10, 0}});
  }
  // The current layout: these one-ups, items 100, 200, ... in this order.
  void lay(std::initializer_list<zlayposition> ups) {
    zlayestim* c = ctx();
    zlayout* r = newlayoutrecord();
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->nups = static_cast<int16_t>(ups.size());
    int k = 0;
    for (const zlayposition& u : ups) r->positions[k++] = u;
    r->itemups[0] = r->nups;
    r->groupups[0] = r->nups;
    r->sizeacross = 400;
    r->sizealong = 300;
    releaselayoutlist(&c->layouts);
    c->layouts = r;
    ASSERT_EQ(setcurrentlayout(&doc, 1, true), 1);
  }
  float var(const char* name) {
    float v = 0.0f;
    getrealvarbyname(&doc, name, &v);
    return v;
  }
  zcoord_tag at(int item) {
    zcoord_tag p{-1, -1};
    forl1oneups(&doc, [&](zitemtree* n) {
      if (n->firstnum == item) p = zcoord_tag{n->header->placement->transform.tx, n->header->placement->transform.ty};
      return true;
    });
    return p;
  }
};

TEST_F(Repack, AColumnIsStackedByItsNestAndItsNeighbourPushedAgainstIt) {
  zlayestim* c = ctx();
  // The design follows itself 60 along, unturned.
  zlaynest* self[4] = {nest(1, 60, 0), nullptr, nullptr, nullptr};
  assemblenestlists(c, 0, 0, self);
  choosenests(c);
  const float point[2] = {50, 120};
  ASSERT_EQ(repacklayout(&doc, 1, 200, point), 1) << code();
  const struct {
    int item;
    float x, y;
  } want[] = {{100, 10, 10}, {200, 10, 70}, {300, 10, 130}, {400, 110, 10}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.item);
    EXPECT_NEAR(at(w.item).x, w.x, 1e-3f);
    EXPECT_NEAR(at(w.item).y, w.y, 1e-3f);
  }
  // The one-ups did not reach the margins: the sheet never shrinks.
  EXPECT_FLOAT_EQ(var("LAY.SHT1.SIZEX"), 400);
  EXPECT_FLOAT_EQ(var("LAY.SHT1.SIZEY"), 300);
  // Dropped on the top one-up, the bottom one moves to the top of its
  // column; the column is stacked again from the margin.
  const float top[2] = {60, 160};
  ASSERT_EQ(repacklayout(&doc, 2, 100, top), 1) << code();
  float ys[3] = {at(100).y, at(200).y, at(300).y};
  std::sort(ys, ys + 3);
  EXPECT_NEAR(ys[0], 10, 1e-3f);
  EXPECT_NEAR(ys[1], 70, 1e-3f);
  EXPECT_NEAR(ys[2], 130, 1e-3f);
  // Not a one-up of the layer: nothing moves.
  EXPECT_EQ(repacklayout(&doc, 1, 999, point), 0);
  EXPECT_EQ(code(), "LAYITE");
  clearmsg();
}

TEST_F(Repack, AOneUpJoiningAnotherColumnLeavesTheColumnsSideBySideOnTheSheet) {
  // Three one-up columns; one joins the column on its left, then one joins
  // the column on its right. The columns close up from the left margin.
  const struct {
    int item;
    float point[2];
    float want[3];  // x of 100, 200, 300
  } cases[] = {
      {200, {60, 40}, {110, 10, 210}},
      {100, {340, 40}, {250, 10, 150}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.item);
    lay({{0, 10, 10, 0}, {0, 150, 10, 0}, {0, 290, 10, 0}});
    ASSERT_EQ(repacklayout(&doc, 3, t.item, t.point), 1) << code();
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(100 * (k + 1));
      EXPECT_NEAR(at(100 * (k + 1)).x, t.want[k], 1e-3f);
      EXPECT_NEAR(at(100 * (k + 1)).y, 10, 1e-3f);
    }
  }
  // Open for one operation, the layouts are not priced again: the refitted
  // sheet's board area is counted on the gross sheets.
  lay({{0, 10, 10, 0}, {0, 150, 10, 0}, {0, 290, 10, 0}});
  zlayestim* c = ctx();
  c->opened = 1;
  getlayout(&doc, c->curlayout)->grosssheets = 7;
  getlayout(&doc, c->curlayout)->run = 5;
  const float join[2] = {60, 40};
  ASSERT_EQ(repacklayout(&doc, 3, 200, join), 1) << code();
  const zlayout* r = getlayout(&doc, c->curlayout);
  EXPECT_FLOAT_EQ(r->boardarea, r->sizeacross * r->sizealong * 7);
  c->opened = 0;
}

TEST_F(Repack, TheOutlineCentroidOfADesignWithItsArcsAsChords) {
  zdoc_tag* box = ctx()->designrecs[0]->document;
  zenviron env{};
  initenviron(box, box->rootsection, &env);
  zcoord_tag centre{};
  zitem* outline = nullptr;
  ASSERT_EQ(outlinecentroid(&env, &outline, &centre), 1) << code();
  EXPECT_NEAR(centre.x, 50, 1e-3f);
  EXPECT_NEAR(centre.y, 30, 1e-3f);
  EXPECT_NE(outline, nullptr);
  idelitemlist_impl(&outline);
  // A quarter circle of radius 10 takes three chords within 0.5; one of
  // radius 0.3 a single one; both end where the arc ended.
  const struct {
    float radius;
    int chords;
  } arcs[] = {{10, 3}, {0.3f, 1}};
  for (const auto& a : arcs) {
    zlineitem* arc = newlinexy(a.radius, 0, 0, a.radius);
    arc->geom.radius = a.radius;
    arc->geom.centrex = 0;
    arc->geom.centrey = 0;
    arc->geom.sweep = 1.5707964f;
    arc->geom.length = 1.5707964f * a.radius;
    zitem* list = arc;
    chordarcs(&list, 0.5f);
    EXPECT_EQ(countlist(list), a.chords) << a.radius;
    zitem* last = list;
    while (last->next != nullptr) last = last->next;
    EXPECT_FLOAT_EQ(asline(last)->geom.endy, a.radius);
    for (zitem* i = list; i != nullptr; i = i->next) EXPECT_LT(asline(i)->geom.radius, 0.0f);
    idelitemlist_impl(&list);
  }
}

TEST_F(Repack, AManualNestIsTakenFromHowFarTheOneUpWasMoved) {
  zenviron l1env{};
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselection pick{20, makeselitemrefrange(&l1env, 200, 200)};
  float from[2] = {40, 120}, to[2] = {45, 120};
  ASSERT_EQ(iILspecifynest(&doc, &pick, from, to), 1);
  idelselitemlst_impl(&pick.refs);
  EXPECT_EQ(iILgetnmannests(&doc), 1);
  EXPECT_FLOAT_EQ(var("LAY.NEST.N1.XOFF"), 5);
  // The one-up stands 5 across from its leader, stacked on it by its
  // outline.
  EXPECT_NEAR(at(200).x - at(100).x, 5, 1e-3f);
  EXPECT_NEAR(at(200).y - at(100).y, 60, 1e-2f);
  // Specified again for the same pair: the nest is updated, not added.
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselection again{20, makeselitemrefrange(&l1env, 200, 200)};
  float back[2] = {40, 120};
  ASSERT_EQ(iILspecifynest(&doc, &again, to, back), 1);
  idelselitemlst_impl(&again.refs);
  EXPECT_EQ(iILgetnmannests(&doc), 1);
  EXPECT_NEAR(var("LAY.NEST.N1.XOFF"), 0, 1e-3f);
  // The lowest one-up of a column has no leader to nest on.
  ASSERT_TRUE(lookupl1(&doc, &l1env));
  zselection lowest{20, makeselitemrefrange(&l1env, 100, 100)};
  EXPECT_EQ(iILspecifynest(&doc, &lowest, from, to), 0);
  EXPECT_EQ(iILmovenest(&doc, &lowest, from, to), 1);
  idelselitemlst_impl(&lowest.refs);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

// The design after itself: a nest that pushes the follower 30 out across,
// one 20 out (not enough better) and a narrow one 5 out not yet usable.
struct WideNests {
  zlaynest* wide;
  zlaynest* halfway;
  zlaynest* narrow;
};
WideNests widenests(zlaydesign* d) {
  WideNests w{nest(1, 50, 0), nest(2, 55, 0), nest(3, 58, 0)};
  w.wide->across = 30;
  w.wide->waste = 10;
  w.halfway->across = 20;
  w.narrow->across = -5;
  w.narrow->waste = 8;
  w.narrow->usable = 0;
  w.wide->next = w.halfway;
  w.halfway->next = w.narrow;
  d->nests[0][0] = w.wide;
  d->chosen[0][0] = w.wide;
  w.wide->used = 1;
  return w;
}

TEST_F(Plans, AWideNestGetsAnAlternativeForTheNextPass) {
  zlayestim* c = ctx();
  zlaydesign* d = c->designrecs[0];
  order(20000);
  WideNests w = widenests(d);
  EXPECT_FLOAT_EQ(nestoverhang(d, d, 0, w.wide), 30);
  EXPECT_FLOAT_EQ(nestoverhang(d, d, 0, w.narrow), 5);
  // A search already costly enough tries no alternatives.
  EXPECT_FALSE(choosealternativenests(c, 15000));
  EXPECT_EQ(c->nalternatives, 0);
  EXPECT_EQ(w.narrow->usable, 0);
  EXPECT_TRUE(choosealternativenests(c, 100));
  ASSERT_EQ(c->nalternatives, 1);
  EXPECT_EQ(c->alternatives[0].original, w.wide);
  EXPECT_EQ(c->alternatives[0].alternative, w.narrow);
  EXPECT_EQ(w.narrow->usable, 1);
  // Pass 1 keeps the originals, pass 2 takes the alternative.
  EXPECT_FALSE(applynestpass(c, 1));
  EXPECT_EQ(d->chosen[0][0], w.wide);
  EXPECT_TRUE(applynestpass(c, 2));
  EXPECT_EQ(d->chosen[0][0], w.narrow);
  EXPECT_TRUE(applynestpass(c, 3));  // bit 0 of 2 is clear
  EXPECT_EQ(d->chosen[0][0], w.wide);
  // Once usable, choosing again changes nothing.
  EXPECT_FALSE(choosealternativenests(c, 100));
  EXPECT_EQ(c->nalternatives, 1);
  releaseestimcontext(&doc);
}

TEST_F(Plans, NoAlternativeForManualUnusedOrCheaperNests) {
  const std::vector<std::function<void(WideNests&)>> cases = {
      [](WideNests& w) { w.wide->manual = 1; },
      [](WideNests& w) { w.wide->used = 0; },
      [](WideNests& w) { w.wide->across = 0.004f; },
      [](WideNests& w) { w.wide->waste = 8 + 3.5f * 30 + 1; },
      [](WideNests& w) { w.narrow->across = 12; },  // 12 out is not under 0.4 x 30
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    zlayestim* c = ctx();
    zlaydesign* d = c->designrecs[0];
    order(20000);
    WideNests w = widenests(d);
    cases[k](w);
    choosealternativenests(c, 100);
    EXPECT_EQ(c->nalternatives, 0) << k;
    // Short of alternatives every list's first nest is still usable.
    EXPECT_EQ(w.wide->usable, 1) << k;
    EXPECT_TRUE(applynestpass(c, 2) == false) << k;
    EXPECT_EQ(d->chosen[0][0], w.wide) << k;
    releaseestimcontext(&doc);
    iILInitStatus(&doc);
    iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  }
}

TEST_F(Plans, ATurnedPartnerIsRefittedToBringTheRowBackIntoLine) {
  zlayestim* c = ctx();
  zlaydesign* d = c->designrecs[0];
  auto ranged = [](float quality, int rev, float across, float low, float high) {
    zlaynest* n = nest(quality, 60, rev);
    n->across = across;
    n->rangelow = low;
    n->rangehigh = high;
    return n;
  };
  zlaynest* turns = ranged(1, 1, 10, 0, 20);
  zlaynest* turnedagain = ranged(0, 1, 0, -1, 1);
  zlaynest* far = ranged(1, 0, 4, -20, 0);       // mismatch 14, moves itself
  zlaynest* near = ranged(1.02f, 0, -8, -9, -7);  // mismatch 2, moves the first
  zlaynest* none = ranged(0.5f, 0, 30, 29, 31);   // fits neither range
  d->nests[0][0] = turns;
  turnedagain->next = far;
  far->next = near;
  near->next = none;
  d->nests[1][0] = turnedagain;
  d->chosen[0][0] = turns;
  d->chosen[1][0] = turnedagain;
  EXPECT_TRUE(refitnest(c, 0));
  EXPECT_EQ(d->chosen[1][0], near);
  EXPECT_FLOAT_EQ(turns->across, 8);
  EXPECT_FLOAT_EQ(near->across + turns->across, 0);
  EXPECT_FALSE(refitnest(c, 0));  // already in line
  // A design that keeps its follower unturned is left alone.
  d->chosen[0][0] = far;
  d->chosen[1][0] = turnedagain;
  EXPECT_FALSE(refitnest(c, 0));
  EXPECT_EQ(d->chosen[1][0], turnedagain);
  releaseestimcontext(&doc);
}

TEST_F(Plans, TheSearchRunsAPassForEachMixOfNests) {
  zlayestim* c = ctx();
  setrealvarbyname(&doc, "LAY.SHT1.LEFT", 10);
  setrealvarbyname(&doc, "LAY.SHT1.RIGHT", 10);
  setrealvarbyname(&doc, "LAY.SHT1.TOP", 10);
  setrealvarbyname(&doc, "LAY.SHT1.BOTTOM", 10);
  iILInitStatus(&doc);
  c = ctx();
  zlaydesign* d = c->designrecs[0];
  order(2000);
  const zpoolcount nests = nestpoolcount();
  WideNests w = widenests(d);
  w.wide->used = 0;  // the library marks what it uses
  nestgains(c);
  std::vector<int> stages;
  c->progress = [](void* h, int stage, int) { static_cast<std::vector<int>*>(h)->push_back(stage); };
  c->progresshandle = &stages;
  ASSERT_EQ(layorder(&doc), 1);
  ASSERT_EQ(w.wide->used, 1);
  searchlayouts(&doc);
  EXPECT_EQ(c->nalternatives, 1);
  EXPECT_TRUE(std::find(stages.begin(), stages.end(), 28) != stages.end());
  EXPECT_EQ(stages.back(), 98);
  EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end())) << ::testing::PrintToString(stages);
  ASSERT_GE(iILGetNumOfLayouts(&doc), 1);
  for (const zlayout* r = c->layouts; r != nullptr; r = r->next) EXPECT_LE(r->sizeacross, 1000.005f);
  releaseestimcontext(&doc);
  EXPECT_EQ(nestpoolcount().made - nestpoolcount().free, nests.made - nests.free);
  EXPECT_EQ(layoutpoolcount().made, layoutpoolcount().free);
  EXPECT_EQ(patternpoolcount().made, patternpoolcount().free);
}

}  // namespace

namespace {

class NestDistances : public Sweep {
 protected:
  const zlaydesign* prepared(const char* file, std::initializer_list<zcoord_tag> corners) {
    shape(file, corners);
    prepare();
    return ctx()->designrecs[0];
  }
  // The rectangle 100 by 60 and its section for more lines.
  zitemtree* rectangle() {
    zdoc_tag* d = design("R.ARD");
    d->rootsection = newnamedtreenode("");
    zitemtree* g = addsection(d->rootsection, "GEOM", 100);
    const float p[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
    for (int k = 0; k < 4; ++k) additemnode(d, line(100 * (k + 1), p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]), g, nullptr);
    rect = d;
    return g;
  }
  zdoc_tag* rect = nullptr;
  static zlaynest held(float across, float along, int followerrev = 0) {
    zlaynest n{};
    n.across = across;
    n.along = along;
    n.followerrev = static_cast<uint8_t>(followerrev);
    return n;
  }
};

TEST_F(NestDistances, RoomLeftOnTheOutlineChains) {
  const zlaydesign* t = prepared("T.ARD", {{0, 0}, {100, 0}, {0, 60}});
  const struct {
    float across, along;
    int rev;
    float room;
  } cases[] = {
      {30, 50, 0, 8},     // the flat bottom over the slope, highest at 30
      {0, 60, 0, 0},      // straight behind, touching
      {-20, 55, 0, -5},   // over the leader's top corner
      {100, 60, 1, 0},    // turned, closing the box
      {100, 70, 1, 10},
  };
  for (const auto& c : cases) {
    const zlaynest n = held(c.across, c.along, c.rev);
    EXPECT_NEAR(nestdistance(t, false, t, &n, nullptr), c.room, 1e-3f) << c.across << " " << c.along;
  }
  // Beside the leader they share no stretch: nothing to correct.
  const zlaynest off = held(150, 10);
  EXPECT_FLOAT_EQ(nestdistance(t, false, t, &off, nullptr), 0);
}

TEST_F(NestDistances, AFollowerStickingOutComesBackIntoLineWhenItCostsNothing) {
  const zlaydesign* r = prepared("R.ARD", {{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  float slack = 1;
  const zlaynest out = held(10, 61);
  EXPECT_NEAR(nestdistance(r, false, r, &out, &slack), 1, 1e-3f);
  EXPECT_NEAR(slack, -10, 1e-3f);
  const zlaynest under = held(-25, 60);
  EXPECT_NEAR(nestdistance(r, false, r, &under, &slack), 0, 1e-3f);
  EXPECT_NEAR(slack, 25, 1e-3f);
  releaseestimcontext(&doc);
}

TEST_F(NestDistances, TheSlackIsRefusedWhenItCostsAlong) {
  const zlaydesign* t = prepared("T.ARD", {{0, 0}, {100, 0}, {0, 60}});
  // In line at 0 the follower would need 18 more along.
  float slack = 1;
  const zlaynest n = held(30, 42);
  EXPECT_NEAR(nestdistance(t, false, t, &n, &slack), 0, 1e-3f);
  EXPECT_FLOAT_EQ(slack, 0);
  // The sweep's own nests of the triangle after itself agree with the chains.
  for (const zlaynest* m = t->nests[0][0]; m != nullptr; m = m->next) {
    if (m->manual != 0) continue;
    EXPECT_NEAR(nestdistance(t, false, t, m, nullptr), 0, 0.05f) << m->across << " " << m->along;
  }
}

TEST_F(NestDistances, TheClosedRowMeetsTheNeighbours) {
  const zlaydesign* t = prepared("T.ARD", {{0, 0}, {100, 0}, {0, 60}});
  // A flat follower at 80 across clears the leader's slope by 18 but runs
  // into the next triangle of the row at 100, whose top is 60 high there.
  const zlaynest n = held(80, 30);
  EXPECT_NEAR(nestdistance(t, false, t, &n, nullptr), 18, 1e-3f);
  EXPECT_NEAR(closednestdistance(t, false, t, &n, 100, 0), -30, 1e-3f);
  // The turned partner closing the box touches the row along its slope.
  const zlaynest turned = held(100, 60, 1);
  EXPECT_NEAR(closednestdistance(t, false, t, &turned, 100, 0), 0, 1e-3f);
  // No step: the plain measure.
  EXPECT_NEAR(closednestdistance(t, false, t, &n, 0, 0), 18, 1e-3f);
}

TEST_F(NestDistances, ChainsCutAtTheirFirstCrossing) {
  auto chain = [](std::initializer_list<zcoord_tag> p) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const std::vector<zcoord_tag> v(p);
    for (size_t k = 0; k + 1 < v.size(); ++k) appenditemtail(line(0, v[k].x, v[k].y, v[k + 1].x, v[k + 1].y), &head, &tail);
    return head;
  };
  zitem* a = chain({{0, 0}, {10, 10}, {20, 10}});
  zitem* b = chain({{5, 20}, {8, 12}, {12, 4}, {30, 4}});
  ASSERT_TRUE(cutchains(&a, &b));
  zcoord_tag s, e;
  chainends(a, &s, &e);
  // (0, 0) to (10, 10) meets (8, 12) to (12, 4) at 28 / 3.
  EXPECT_NEAR(e.x, 28.0f / 3, 1e-3f);
  EXPECT_NEAR(e.y, 28.0f / 3, 1e-3f);
  EXPECT_EQ(a->next, nullptr);
  chainends(b, &s, &e);
  EXPECT_NEAR(s.x, 28.0f / 3, 1e-3f);
  EXPECT_NEAR(s.y, 28.0f / 3, 1e-3f);
  EXPECT_NEAR(e.x, 30, 1e-3f);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
  // Apart: both left as they were.
  a = chain({{0, 0}, {10, 0}});
  b = chain({{5, 5}, {15, 5}});
  EXPECT_FALSE(cutchains(&a, &b));
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(b->next, nullptr);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST_F(NestDistances, LongEdgesAlongTheRow) {
  zitemtree* g = rectangle();
  zdoc_tag* d = rect;
  int number = 1000;
  auto add = [&](float x0, float y0, float x1, float y1, int16_t rule = 1) {
    additemnode(d, line(number++, x0, y0, x1, y1, rule), g, nullptr);
  };
  add(50, 10, 50, 30);        // one line inside: not an edge
  add(30, 5, 30, 15);         // two in one line: an edge of 20
  add(30.002f, 20, 30.002f, 30, 2);
  add(70, 5, 70, 9);          // too short, twice
  add(70, 20, 70, 24);
  add(40, 5, 40.2f, 25);      // too far out of true, twice
  add(40, 30, 40.2f, 50);
  add(60, 5, 60, 25, 7);      // a rule type that makes no edge, twice
  add(60, 30, 60, 50, 7);
  prepare();
  const zlaydesign* r = ctx()->designrecs[0];
  std::vector<float> edges(r->edges, r->edges + r->nedges);
  ASSERT_EQ(edges.size(), 3u) << ::testing::PrintToString(edges);
  EXPECT_NEAR(edges[0], 0, 1e-3f);
  EXPECT_NEAR(edges[1], 30, 1e-2f);
  EXPECT_NEAR(edges[2], 100, 1e-3f);
}

TEST_F(NestDistances, AtMostFortyEightEdgesTheShortestDroppedFirst) {
  zitemtree* g = rectangle();
  zdoc_tag* d = rect;
  int number = 1000;
  // Pairs of lines at 1.5, 2.5, ... 60.5 across, the pair at k 5 + k long in
  // all; a line of a pair at 5 or below is too short to count.
  for (int k = 1; k <= 60; ++k) {
    const float x = static_cast<float>(k) + 0.5f;
    const float len = 2.5f + 0.5f * static_cast<float>(k);
    additemnode(d, line(number++, x, 0.5f, x, 0.5f + len), g, nullptr);
    additemnode(d, line(number++, x, 27, x, 27 + len), g, nullptr);
  }
  prepare();
  const zlaydesign* r = ctx()->designrecs[0];
  ASSERT_EQ(r->nedges, kEstMaxEdges);
  // The two sides (60 each) and the 46 longest pairs stay: from 15.5 on.
  std::vector<float> edges(r->edges, r->edges + r->nedges);
  EXPECT_NEAR(edges.front(), 0, 1e-3f);
  EXPECT_NEAR(edges[1], 15.5f, 1e-3f);
  EXPECT_NEAR(edges.back(), 100, 1e-3f);
}

}  // namespace

namespace {

TEST_F(NestDistances, AFollowerInLineLinesItsLongEdgesUp) {
  // 30 high with a bump 60 high over its first 20 across; a small notch up
  // into the bottom at 60. A follower after itself clears the bump from 20
  // across on, 30 along; sliding least it sits where the notch first meets
  // the leader's right end, at 38, unless a long edge of the follower can
  // meet one of the leader's within the room it has there.
  const std::initializer_list<zcoord_tag> outline = {{0, 0},    {58, 0},   {60, 1},  {62, 0},
                                                     {100, 0},  {100, 30}, {20, 30}, {20, 60},
                                                     {0, 60}};
  auto low = [](const zlaynest* list) {
    const zlaynest* best = nullptr;
    for (const zlaynest* n = list; n != nullptr; n = n->next)
      if (n->followerrev == 0 && std::fabs(n->along - 30) < 0.01f && (best == nullptr || n->across < best->across))
        best = n;
    return best;
  };
  zdoc_tag* plain = shape("S.ARD", outline);
  zdoc_tag* edged = shape("S2.ARD", outline);
  additemnode(edged, line(1000, 45, 2, 45, 12), lastgeom, nullptr);
  additemnode(edged, line(1001, 45, 15, 45, 25), lastgeom, nullptr);
  prepare();
  for (const bool edge : {false, true}) {
    SCOPED_TRACE(edge);
    int index = -1;
    for (int k = 0; k < ctx()->ndesigns; ++k)
      if (ctx()->designrecs[k]->document == (edge ? edged : plain)) index = k;
    ASSERT_GE(index, 0);
    EXPECT_EQ(ctx()->designrecs[index]->nedges, edge ? 3 : 2);
    zlaynest* list = sweepnest(&doc, index, index, 1, 0, 0.0f);
    const zlaynest* n = low(list);
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->across, edge ? 45 : 38, 0.01f);
    releasenestlist(&list);
  }
}

TEST_F(NestDistances, TwoLsTurnedCloseIntoARectangleOnTheirOutlines) {
  // Turned at 100 across the follower's steps meet the leader's edge to
  // edge: 90 along, where the profiles, taking each step's higher side,
  // ask for 120. The room holds at that offset alone.
  shape("L.ARD", {{0, 0}, {100, 0}, {100, 30}, {50, 30}, {50, 60}, {0, 60}});
  prepare();
  zlaynest* list = sweepnest(&doc, 0, 0, 2, 0, 0.0f);
  const zlaynest* closed = nullptr;
  for (const zlaynest* n = list; n != nullptr; n = n->next)
    if (std::fabs(n->across - 100) < 0.01f) closed = n;
  ASSERT_NE(closed, nullptr);
  EXPECT_NEAR(closed->along, 90, 1e-2f);
  EXPECT_FLOAT_EQ(closed->rangelow, closed->across);
  EXPECT_FLOAT_EQ(closed->rangehigh, closed->across);
  releasenestlist(&list);
}

TEST_F(NestDistances, ATurnedPartnerWithNoRoomToFitIsMeasuredAgain) {
  const zlaydesign* t = prepared("T.ARD", {{0, 0}, {100, 0}, {0, 60}});
  zlayestim* c = ctx();
  zlaydesign* d = c->designrecs[0];
  (void)t;
  zlaynest* keep[2] = {d->nests[0][0], d->nests[1][0]};
  // The first turns its follower at 30; the only unturned partner after a
  // turned leader sits at 5 with ranges that cannot cancel the offsets.
  zlaynest* first = newnestrecord();
  first->followerrev = 1;
  first->across = first->rangelow = first->rangehigh = 30;
  zlaynest* partner = newnestrecord();
  partner->across = partner->rangelow = partner->rangehigh = 5;
  partner->along = 5;
  partner->quality = 1;
  d->nests[0][0] = first;
  d->nests[1][0] = partner;
  d->chosen[0][0] = first;
  d->chosen[1][0] = nullptr;
  EXPECT_TRUE(refitnest(c, 0));
  EXPECT_EQ(d->chosen[1][0], partner);
  EXPECT_FLOAT_EQ(partner->across, -30);
  // Flat on the turned leader's flat top: no room along at all.
  EXPECT_NEAR(partner->along, 0, 1e-3f);
  EXPECT_NEAR(partner->quality, 1 - 5.0f / 120, 1e-4f);
  EXPECT_EQ(partner->usable, 1);
  d->nests[0][0] = keep[0];
  d->nests[1][0] = keep[1];
  d->chosen[0][0] = d->chosen[1][0] = nullptr;
  releasenestlist(&first);
  releasenestlist(&partner);
}

}  // namespace
