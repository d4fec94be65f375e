// The knives, one-ups and overlay sections of a layout's layer ":L1" as
// selection entries and reference texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/model/l1refs.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "designfixture.h"

namespace {

// Gives each test a design with an empty layer L1 at number 100 and one selection list, which is
// freed before the design its entries refer to.
class L1Refs : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    l1 = addsection(doc.rootsection, "L1", 100);
  }
  void TearDown() override {
    idelselitemlst_impl(&list);
    DesignTest::TearDown();
  }
  // Adds a placed design to L1. One-ups of the same file share a single embedded document, so GEOM
  // and PRINT are added only when its root section does not exist yet; otherwise a second one-up
  // would double them.
  zitemtree* oneup(const char* name, const char* file, int number) {
    zitemtree* n = newnamedtreenode(name);
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    makeincludeplacement(n, file, &identitytrans, &doc);
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      addsection(d->rootsection, "GEOM", 100);
      addsection(d->rootsection, "PRINT", 200);
    }
    ijointree_impl(n, l1);
    return n;
  }
  // Each entry as "path:from-to".
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (const zselitemref* e = list; e != nullptr; e = e->next) {
      char path[256];
      getenvironpath(&e->env, path, sizeof path);
      std::string s = path;
      for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
        s += " " + std::to_string(r->from) + "-" + std::to_string(r->to);
      out.push_back(s);
    }
    return out;
  }
  zitemtree* l1 = nullptr;
  zselitemref* list = nullptr;
};

TEST_F(L1Refs, KnivesOfTheLayerSaveTheOnePicked) {
  addsection(l1, "KNIFE1", 100);
  addsection(l1, "KNIFE2", 200);
  // Number 300 is taken by a line, so the search for knives has to step over it and still find 4
  // and 5.
  addline(l1, 300, 0, 0, 1, 1);  // no knife 3
  addsection(l1, "KNIFE4", 400);
  addsection(l1, "KNIFE5", 500);
  // Knife 200 is left out. The rest share one entry with a range each, because they lie in the
  // same section.
  l1knifeentries(200, &list);
  EXPECT_EQ(entries(), (std::vector<std::string>{":L1 100-100 400-400 500-500"}));
  idelselitemlst_impl(&list);
  // A pick of one knife stands for all of them, in front of the pick.
  zenviron layer = env("L1");
  list = makeselitemrefrange(&layer, 400, 400);
  iexpandl1refs(&list);
  EXPECT_EQ(entries(), (std::vector<std::string>{":L1 100-100 200-200 500-500", ":L1 400-400"}));
  EXPECT_TRUE(msgok());
}

TEST_F(L1Refs, OneUpsOfTheSameDesignFileShareAnEdit) {
  oneup("N1", "BOX.QRD", 100);
  oneup("N2", "LID.QRD", 200);
  oneup("N3", "BOX.QRD", 300);
  // The picked section lies inside a placed design, hence a depth of 1.
  zenviron inside = env("L1:N1:GEOM");
  ASSERT_NE(inside.node, nullptr);
  ASSERT_EQ(inside.depth, 1);
  list = makeselitemrefrange(&inside, 100, 200);
  iexpandl1refs(&list);
  // N3 places the same file and gets the same range; N2 places another file and gets none. The
  // pick itself stays last.
  EXPECT_EQ(entries(), (std::vector<std::string>{":L1:N3:GEOM 100-200", ":L1:N1:GEOM 100-200"}));
  idelselitemlst_impl(&list);

  // A one-up past a gap in the numbering still shares its edit with those
  // before the gap.
  oneup("N5", "BOX.QRD", 500);
  zenviron past = env("L1:N5:GEOM");
  ASSERT_NE(past.node, nullptr);
  list = makeselitemrefrange(&past, 100, 100);
  iexpandl1refs(&list);
  EXPECT_EQ(entries(), (std::vector<std::string>{":L1:N1:GEOM 100-100", ":L1:N3:GEOM 100-100", ":L1:N5:GEOM 100-100"}));
}

TEST_F(L1Refs, OverlaysThatAreOnNameTheirSections) {
  oneup("N1", "BOX.QRD", 100);
  addsection(l1, "KNIFE1", 200);
  auto table = std::make_unique<zoverlaytable>();
  std::memset(table.get(), 0, sizeof *table);
  // Fills one row. A row with a file names a section inside that design, a row without one names
  // something of the layer itself.
  auto row = [&](int i, const char* file, const char* path, int on) {
    std::strcpy(table->files[i], file);
    std::strcpy(table->paths[i], path);
    table->on[i] = static_cast<uint8_t>(on);
  };
  row(0, "BOX", "GEOM", 1);
  row(1, "BOX", "PRINT", 1);
  row(2, "", "L1", 0);       // switched off
  row(3, "", "SINGLE KNIFE", 1);
  table->count = 4;
  std::string text;
  overlayentries(table.get(), &list, &text);
  // The text gives numbers divided by 100: GEOM and PRINT at 100 and 200 become 1 and 2, and the
  // knife at 200 becomes 2. Rows for the same one-up share one group.
  EXPECT_EQ(text, "(L1:N1,1,2) (L1,2)");
  EXPECT_EQ(entries(), (std::vector<std::string>{":L1:N1 100-100 200-200", ":L1 200-200"}));
  EXPECT_TRUE(msgok());
  idelselitemlst_impl(&list);

  // A one-up that is a plain section has no design to look in.
  addsection(l1, "N2", 300);
  row(0, "LID", "GEOM", 1);
  table->count = 1;
  overlayentries(table.get(), &list, &text);
  // The text still held the groups from before, so an empty result shows that the call replaces it
  // instead of adding to it.
  EXPECT_EQ(text, "");
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(L1Refs, ReferenceGroupsHoldPathsOfAnyLength) {
  zitemtree* parent = l1;
  std::string path = "L1";
  for (int i = 0; i < 30; ++i) {
    // Room for exactly ten characters and the closing zero. With its colon each part adds 11, so
    // 30 parts after "L1" give a path of 332 characters.
    char name[11];
    std::snprintf(name, sizeof name, "KNIFEPART%d", i % 10);
    parent = addsection(parent, name, 100);
    path += std::string(":") + name;
  }
  ASSERT_GT(path.size(), 300u);
  zenviron deep{};
  initenviron(&doc, parent, &deep);
  std::string out;
  // Number 250 is written as 2.5. The returned group carries the number, while the out string
  // receives the path alone.
  EXPECT_EQ(appendknifereftext(250, &deep, &out), "(" + path + ",2.5)");
  EXPECT_EQ(out, path);
  // Number 0 stands for the open range "0..", and the root of the design is written as a bare
  // colon.
  EXPECT_EQ(appendknifereftext(0, &doc.workenv, &out), "(:,0..)");
}

}  // namespace
