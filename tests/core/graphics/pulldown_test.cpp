// The pull-down of a geometry tool: which sections of the design are taken,
// that the record is a copy, and where the graphics land in the tool and,
// through GEOMTOOL, back in the design.
#include "core/graphics/pulldown.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/itemnumbers.h"
#include "core/ws/wssave.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

// A section of the class under the parent holding one line.
zitemtree* addsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int16_t classcode,
                      float x0, float y0, float x1, float y1) {
  zitemtree* s = newtreenode();
  addsectionnode(s, name, number, parent);
  s->header->classcode = classcode;
  zlineitem* line = newlinexy(x0, y0, x1, y1);
  line->itemnum = 100;
  line->typecode = 1;
  additemnode(doc, line, s, nullptr);
  return s;
}

struct zfound {
  std::string name;
  int16_t classcode;
  float startx, starty, endx, endy;
};

// The sections of graphics classes below a node with their first line.
void graphicsbelow(zitemtree* n, std::vector<zfound>* out) {
  foreachsectionentry(n, [&](zitemtree* e) {
    if (e->kind == TREE_LEAF || e->header == nullptr) return;
    const int16_t c = e->header->classcode;
    if (c == 908 || c == 909 || c == 992 || c > 1000) {
      zfound f{std::string(e->header->name, 3), c, 0, 0, 0, 0};
      foreachsectionentry(e, [&](zitemtree* l) {
        if (l->kind == TREE_LEAF && l->item->type == ITEM_LINE) {
          const zgeomline& g = asline(l->item)->geom;
          f.startx = g.startx;
          f.starty = g.starty;
          f.endx = g.endx;
          f.endy = g.endy;
        }
      });
      out->push_back(f);
    } else {
      graphicsbelow(e, out);
    }
  });
}

class PullDown : public CmdTest {
 protected:
  // Graphics of every kind (one nested in a plain section) and a plain
  // section that stays behind.
  void designwithgraphics() {
    addsection(&doc_, doc_.rootsection, "ART", 500, 1001, 0, 0, 20, 0);
    addsection(&doc_, doc_.rootsection, "PLN", 510, 0, 0, 5, 20, 5);
    zitemtree* outer = newtreenode();
    addsectionnode(outer, "OUT", 520, doc_.rootsection);
    addsection(&doc_, outer, "PAN", 100, 908, 1, 1, 2, 1);
    addsection(&doc_, doc_.rootsection, "DYN", 530, 909, 3, 3, 4, 3);
    addsection(&doc_, doc_.rootsection, "IMG", 540, 992, 5, 5, 6, 5);
    clearmsg();
  }
};

TEST_F(PullDown, CopiesOfTheGraphicsGoIntoTheToolUnderTheInversePlacement) {
  designwithgraphics();
  zdoc_tag tool{};
  iinitdoc_impl(&tool);
  newemptydoc(&tool, "");
  setcurdoc(&doc_);
  void* record = nullptr;
  pulldownref(&doc_, &tool, &record);
  ASSERT_NE(record, nullptr);
  // The record is a copy: the design's graphics may go before it is used.
  zitemtree* art = node(500);
  ASSERT_NE(art, nullptr);
  unlinktreenode(art);
  ideletetree_impl(&art);
  clearmsg();
  const ztransform_tag t{10, 0, 0, -1, 1, 0};  // a quarter turn, then 10 along x
  pulldownapply(&tool, record, &t);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  std::vector<zfound> got;
  graphicsbelow(tool.rootsection, &got);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].name, "ART");
  EXPECT_EQ(got[0].classcode, 1001);
  // Placed by t the copy stands where it stood in the design.
  zcoord_tag a{}, b{};
  transpoint(got[0].startx, got[0].starty, &t, &a);
  transpoint(got[0].endx, got[0].endy, &t, &b);
  EXPECT_NEAR(a.x, 0.0f, 1e-4f);
  EXPECT_NEAR(a.y, 0.0f, 1e-4f);
  EXPECT_NEAR(b.x, 20.0f, 1e-4f);
  EXPECT_NEAR(b.y, 0.0f, 1e-4f);
  std::vector<int16_t> classes;
  for (const zfound& f : got) classes.push_back(f.classcode);
  EXPECT_EQ(classes, (std::vector<int16_t>{1001, 908, 909, 992}));
  // They came into a dynamic artwork layer of the tool, made for them; a
  // second pull-down joins that layer.
  zitemtree* layer = nullptr;
  finditembynum(tool.rootsection, lastitemnum(tool.rootsection), &layer);
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->header, nullptr);
  EXPECT_EQ(layer->header->classcode, 25);
  EXPECT_EQ(std::string(layer->header->name, 8), "PULLDOWN");
  pulldownref(&doc_, &tool, &record);
  pulldownapply(&tool, record, &t);
  got.clear();
  graphicsbelow(tool.rootsection, &got);
  EXPECT_EQ(got.size(), 7u);
  zitemtree* same = nullptr;
  finditembynum(tool.rootsection, lastitemnum(tool.rootsection), &same);
  EXPECT_EQ(same, layer);
  setcurdoc(nullptr);
  freedoc(&tool);
  setcurdoc(&doc_);
}

TEST_F(PullDown, NothingToPullDown) {
  addsection(&doc_, doc_.rootsection, "PLN", 510, 0, 0, 5, 20, 5);
  void* record = &doc_;
  pulldownref(&doc_, nullptr, &record);
  EXPECT_EQ(record, nullptr);
  pulldownapply(nullptr, nullptr, &identitytrans);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
}

TEST_F(PullDown, GeomToolCarriesTheGraphicsIntoThePlacedGroup) {
  const std::filesystem::path keep = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("pulldown_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  savescratchdesign("PLAIN.QRD", doc_.unitscale, [&](zdoc_tag& tool, zview_tag&) {
    zlineitem* line = newlinexy(0, 0, 10, 0);
    line->itemnum = 100;
    line->typecode = 1;
    additemnode(&tool, line, tool.rootsection, nullptr);
    tool.loaded = 1;
  });
  designwithgraphics();
  zitemtree* top = doc_.workenv.node != nullptr ? doc_.workenv.node : doc_.rootsection;
  const int before = lastitemnum(top);
  EXPECT_EQ(run("GEOMTOOL 'PLAIN.QRD' PULLDOWN"), kOk);
  const int placed = lastitemnum(top);
  ASSERT_GT(placed, before);
  std::vector<zfound> got;
  graphicsbelow(node(placed, top), &got);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].name, "ART");
  EXPECT_NEAR(got[0].startx, 0.0f, 1e-4f);
  EXPECT_NEAR(got[0].endx, 20.0f, 1e-4f);
  std::filesystem::current_path(keep);
  std::filesystem::remove_all(dir);
}

}  // namespace
