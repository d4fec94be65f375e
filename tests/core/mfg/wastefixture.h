// A layout document for the waste-region and chop tests: a top-level
// "SHEET" rectangle, one-ups included under ":L1" (designs made on first
// use: "BOX" a 10 x 10 square with a 4 x 4 hole, "U" a 30 x 30 square with
// a 10 wide notch 20 deep cut from the top, "CARTON" a 100 x 70 body with
// glue tabs at both ends, "BULB" a 60 x 50 body with a small chamber
// behind a narrow neck), strip lines in ":STRIP".
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../geom/geomcmdfixture.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"

class WasteLayout : public GeomCommandTest {
 protected:
  void sheet(float x0, float y0, float x1, float y1) {
    if (l1 == nullptr) l1 = addsection(doc.rootsection, "L1", 100);
    zitemtree* s = addsection(doc.rootsection, "SHEET", 50);
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k) additemnode(&doc, line(100 + 100 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 14), s, nullptr);
  }
  zitemtree* oneup(const char* file, float dx, float dy) {
    if (l1 == nullptr) l1 = addsection(doc.rootsection, "L1", 100);
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(++oneups * 10);
    const ztransform_tag t{dx, dy, 1, 0, 0, 1};
    makeincludeplacement(n, file, &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      std::vector<std::pair<float, float>> pts;
      std::vector<std::pair<float, float>> hole;
      if (std::strcmp(file, "U") == 0) {
        pts = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
      } else if (std::string(file) == "BULB") {
        // A 14 x 14 chamber behind a neck 6 wide and 10 deep from the top.
        pts = {{0, 0},   {60, 0},  {60, 50}, {33, 50}, {33, 40}, {37, 40},
               {37, 26}, {23, 26}, {23, 40}, {27, 40}, {27, 50}, {0, 50}};
      } else if (std::string(file) == "CARTON") {
        pts = {{0, 10},  {10, 0},  {90, 0},  {100, 10}, {100, 25}, {95, 30}, {95, 40}, {100, 45},
               {100, 60}, {90, 70}, {10, 70}, {0, 60},   {0, 45},   {5, 40},  {5, 30},  {0, 25}};
      } else {
        pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        hole = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};
      }
      int num = 100;
      for (auto* ring : {&pts, &hole})
        for (size_t k = 0; k < ring->size(); ++k) {
          const auto a = (*ring)[k], b = (*ring)[(k + 1) % ring->size()];
          additemnode(d, line(num, a.first, a.second, b.first, b.second), g, nullptr);
          num += 10;
        }
    }
    // Root sections joined since may have moved the layer's node.
    l1 = findsection(&doc, doc.rootsection, "L1");
    ijointree_impl(n, l1);
    return n;
  }
  void strip(float x0, float y0, float x1, float y1, int16_t rule = 93) {
    if (strips == nullptr) addsection(doc.rootsection, "STRIP", 300);
    strips = findsection(&doc, doc.rootsection, "STRIP");
    additemnode(&doc, line(stripnum += 10, x0, y0, x1, y1, rule), strips, nullptr);
  }
  static int count(const zpathlist* l) {
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
  }
  static float area(const zpathlist* r) { return calcchainarea(r->items); }
  // Every boundary closed and counter-clockwise.
  static void expectsound(const zpathlist* list) {
    for (const zpathlist* r = list; r != nullptr; r = r->next) {
      EXPECT_GT(area(r), 0);
      EXPECT_TRUE(r->pieces == nullptr);
      zcoord_tag s, e;
      chainends(r->items, &s, &e);
      EXPECT_NEAR(s.x, e.x, 0.01);
      EXPECT_NEAR(s.y, e.y, 0.01);
    }
  }
  zitemtree* l1 = nullptr;
  zitemtree* strips = nullptr;
  int oneups = 0;
  int stripnum = 0;
};
