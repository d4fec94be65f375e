// The fill output of graphics sections: a filled section's items come out
// unchanged and the fill ends with the section; outline chains keep the
// search as it was; the geometry stage clips what passes through it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/outputgeom.h"
#include "core/geom/transform.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

class FillOutput : public DesignTest {
 protected:
  static std::string describe(const zitem* item) {
    if (item->type == ITEM_SECEND) return ">";
    if (item->type == ITEM_SECTION) {
      std::string n(assection(item)->name, 10);
      return "<" + n.substr(0, n.find(' '));
    }
    return std::to_string(getitemnumber(item));
  }
};

TEST_F(FillOutput, AFilledSectionIsHandedOutWholeAndTheFillEndsWithIt) {
  zitemtree* g = addsection(doc.rootsection, "G", 100, 1000, 10);
  addline(g, 100, 0, 0, 1, 0);
  zitemtree* h = addsection(g, "H", 200);
  addline(h, 100, 0, 1, 1, 1);
  addline(g, 300, 0, 2, 1, 2);
  // After the section an item that post-processing hands out as it is.
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  ashdr(arrow)->itemnum = 200;
  asarrow(arrow)->end = zcoord_tag{1, 1};
  additemnode(&doc, arrow, doc.rootsection, nullptr);
  zenviron e = env("");
  zsearch* s = nullptr;
  startsearch(&e, nullptr, nullptr, 0, nullptr, nullptr, 1, &s);
  ASSERT_NE(s, nullptr);
  s->graphicsmode = 1;  // graphics sections wanted
  std::vector<std::pair<std::string, int>> out;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    out.emplace_back(describe(item), s != nullptr ? s->fillcode : -1);
    ideleteitem_impl(&item);
  }
  EXPECT_TRUE(msgok()) << gwork->messagecode;
  const std::vector<std::pair<std::string, int>> want{
      {"<", 0},    {"<G", 10}, {"100", 10}, {"<H", 10}, {"100", 10}, {">", 10},
      {"300", 10}, {">", 0},   {"200", 0},  {">", 0}};
  EXPECT_EQ(out, want);
}

TEST_F(FillOutput, AnOutlineChainComesBackWithTheSearchUnchanged) {
  zsearch* s = newdocsearchstate(&doc, &identitytrans);
  ASSERT_NE(s, nullptr);
  s->sectionlevel = 2;
  s->fillcode = 0;
  s->fillclass = 7;
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  for (int i = 1; i <= 3; ++i) appenditemtail(line(i, float(i), 0, float(i) + 1, 0), &chain, &tail);
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  appenditemtail(end, &chain, &tail);
  filloutlinechain(s, &chain);
  std::vector<std::string> got;
  for (zitem* i = chain; i != nullptr; i = i->next) got.push_back(describe(i));
  EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "3", ">"}));
  EXPECT_EQ(s->sectionlevel, 2);
  EXPECT_EQ(s->fillcode, 0);
  EXPECT_EQ(s->fillclass, 7);
  // An end marker seen while no fill is open passes untouched.
  zitem* marker = nullptr;
  allocitem(&marker, ITEM_SECEND);
  notefillitem(true, false, &marker);
  EXPECT_NE(marker, nullptr);
  ideleteitem_impl(&marker);
  idelitemlist_impl(&chain);
  endsearch(&s);
  EXPECT_TRUE(msgok());
}

TEST_F(FillOutput, TheGeometryStageClipsWhatPassesThroughItToItsBox) {
  zstageholder holder{};
  zoutstage* st = insertstage(STAGE_GEOMETRY, &holder);
  st->clipbox = zsize_tag{0, 5, 0, 10};
  initstages(&holder.first);
  ASSERT_EQ(holder.first, st);
  // The design's own section reaches beyond the box; a subsection lies
  // wholly inside it, so its line passes whole although it reaches out.
  zitem* top = newsectionitem();
  assection(top)->extent = {-50, 50, -50, 50};
  stageappend(holder.first, top);
  stageappend(holder.first, line(100, -10, 5, 10, 5));
  stageappend(holder.first, line(200, 20, 20, 30, 20));  // outside: nothing
  zitem* inner = newsectionitem();
  assection(inner)->extent = {1, 2, 1, 2};
  stageappend(holder.first, inner);
  stageappend(holder.first, line(300, 1, 1, 2, 20));
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  stageappend(holder.first, end);
  stageappend(holder.first, line(400, 4, -3, 4, 3));  // back in the clipped level
  allocitem(&end, ITEM_SECEND);
  stageappend(holder.first, end);
  std::vector<std::string> got;
  std::vector<float> lengths;
  for (zitem* item = nullptr;;) {
    runstage(nullptr, nullptr, holder.first, &item);
    if (item == nullptr) break;
    got.push_back(describe(item));
    if (item->type == ITEM_LINE) lengths.push_back(asline(item)->geom.length);
  }
  EXPECT_TRUE(msgok()) << gwork->messagecode;
  EXPECT_EQ(got, (std::vector<std::string>{"<", "100", "<", "300", ">", "400", ">"}));
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[0], 5, 1e-4);
  EXPECT_NEAR(lengths[1], std::hypot(1.0f, 19.0f), 1e-4);
  EXPECT_NEAR(lengths[2], 3, 1e-4);
  freestages(&doc, &holder.first);
  EXPECT_TRUE(msgok());
}

}  // namespace
