// A layout document for the rubber benchmarks: a grid of one-ups of a
// carton outline (with two inner holes, or plain rectangles) as die rules of
// thickness, on a sheet, or a field of short rules for the rubber check.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace rubberbench {

// Builds a document and its view in memory, with a DIE section of rules, a SHEET section of four
// border lines and, on request, an L1 section of placed designs, and makes both current for the
// object's lifetime. Die and placements use the same grid formula, so they coincide. The pitch
// leaves a gap of 20 between outlines 40 wide.
constexpr float kPitch = 60.0f;

inline void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// Owns the document and view that the current pointers refer to, so it must outlive their use; the
// unique_ptr members and the declared destructor rule out copying and moving.
struct layoutdoc {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  std::unique_ptr<zview_tag> view = std::make_unique<zview_tag>();
  // Sums the die rules only, inner holes included: one carton with holes gives 160 + 40 + 40 =
  // 240, a plain one 160. Sheet lines and placed designs add nothing.
  float rulelength = 0;

  // n one-ups; holes adds the carton's two inner holes; rules adds that many
  // short extra rules instead (for the check).
  // oneups places the carton as a design on the one-up layer "L1" at each
  // grid place as well.
  layoutdoc(int n, bool holes, int rules = 0, bool oneups = false) {
    startcore();
    initdoc(doc.get());
    doc->loaded = 1;
    doc->docmode = 3;
    doc->undo.undoon = 0;
    // The root section has to exist before the two initenviron calls, which take it as an
    // argument.
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    iinitview_impl(view.get());
    initenviron(doc.get(), doc->rootsection, &view->workenv);
    // The smallest square grid that holds n, so 16 gives 4. With n = 0 it stays 1, which keeps the
    // sheet size positive.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(n, 1)))));
    zitem* items = nullptr;
    zitem* tail = nullptr;
    auto rule = [&](float x0, float y0, float x1, float y1) {
      zlineitem* l = newlinexy(x0, y0, x1, y1);
      l->typecode = 1;
      l->pointage = 2;
      appenditemtail(l, &items, &tail);
      rulelength += l->geom.length;
    };
    auto ring = [&](float x, float y, float w, float h) {
      rule(x, y, x + w, y);
      rule(x + w, y, x + w, y + h);
      rule(x + w, y + h, x, y + h);
      rule(x, y + h, x, y);
    };
    for (int k = 0; k < n; ++k) {
      const float x = kPitch * static_cast<float>(k % side) + 10, y = kPitch * static_cast<float>(k / side) + 10;
      ring(x, y, 40, 40);
      if (holes) {
        ring(x + 5, y + 5, 10, 10);
        ring(x + 25, y + 25, 10, 10);
      }
    }
    // Rows of 300 unit rules with unit gaps, rows 2 apart: rule 301 starts at (2, 2). At 100000
    // rules the field reaches about 599 by 666, inside the 780 sheet.
    for (int k = 0; k < rules; ++k) {
      const float x = static_cast<float>(k % 300) * 2, y = static_cast<float>(k / 300) * 2;
      rule(x, y, x + 1, y);
    }
    zitemtree* die = nullptr;
    treeadditems(doc.get(), items, 0, &die);
    addsectionnode(die, "DIE", 50, doc->rootsection);
    zitem* sheet = nullptr;
    zitem* st = nullptr;
    const float s = kPitch * static_cast<float>(side) + 20 + (rules > 0 ? 700 : 0);
    // The first corner is repeated at the end, so line k runs from corner k to k + 1 and the
    // fourth closes the border.
    const float c[5][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
      l->typecode = 14;
      appenditemtail(l, &sheet, &st);
    }
    zitemtree* sh = nullptr;
    treeadditems(doc.get(), sheet, 0, &sh);
    addsectionnode(sh, "SHEET", 40, doc->rootsection);
    if (oneups) addoneups(n, side, holes);
    setcurdoc(doc.get());
    setcurview(view.get());
    clearmsg();
  }
  void addoneups(int n, int side, bool holes) {
    zitemtree* l1 = newnamedtreenode("L1");
    l1->firstnum = l1->lastnum = 100;
    ijointree_impl(l1, doc->rootsection);
    for (int k = 0; k < n; ++k) {
      const float x = kPitch * static_cast<float>(k % side) + 10, y = kPitch * static_cast<float>(k / side) + 10;
      zitemtree* node = newnamedtreenode("N");
      node->kind = TREE_INCLUDE;
      // The number is an int16_t, so this holds up to 3276 one-ups; 64 of them reach 640.
      node->firstnum = node->lastnum = static_cast<int16_t>(10 * (k + 1));
      const ztransform_tag t{x, y, 1, 0, 0, 1};
      makeincludeplacement(node, holes ? "CARTON" : "PLAIN", &t, doc.get());
      zdoc_tag* d = node->header->placement->document;
      // Filled only while it has no root section, so a document that several placements share gets
      // its geometry once.
      if (d->rootsection == nullptr) {
        d->rootsection = newnamedtreenode("");
        zitem* items = nullptr;
        zitem* tail = nullptr;
        auto add = [&](float x0, float y0, float x1, float y1) {
          zlineitem* l = newlinexy(x0, y0, x1, y1);
          l->typecode = 1;
          appenditemtail(l, &items, &tail);
        };
        auto ring = [&](float rx, float ry, float w, float h) {
          add(rx, ry, rx + w, ry);
          add(rx + w, ry, rx + w, ry + h);
          add(rx + w, ry + h, rx, ry + h);
          add(rx, ry + h, rx, ry);
        };
        ring(0, 0, 40, 40);
        if (holes) {
          ring(5, 5, 10, 10);
          ring(25, 25, 10, 10);
        }
        zitemtree* geom = nullptr;
        treeadditems(d, items, 0, &geom);
        addsectionnode(geom, "GEOM", 100, d->rootsection);
      }
      // L1 is looked up again for each node, so nothing here relies on the l1 pointer after its
      // join.
      ijointree_impl(node, rubberl1());
    }
  }
  // Compares all ten bytes of the blank-padded name, so a longer name starting with L1 does not
  // match. The result is null without a match, and the last match wins.
  zitemtree* rubberl1() {
    zitemtree* found = nullptr;
    foreachsectionentry(doc->rootsection, [&](zitemtree* c) {
      if (c->header != nullptr && std::memcmp(c->header->name, "L1        ", 10) == 0) found = c;
    });
    return found;
  }
  // The current pointers are cleared before the contents go, and the view goes before the document
  // its environment was set up on. The unique_ptr members release the two structs after this body.
  ~layoutdoc() {
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(view.get());
    freedoc(doc.get());
  }
};

}  // namespace rubberbench
