// A layout document for the rubber benchmarks: a grid of one-ups of a
// carton outline (with two inner holes, or plain rectangles) as die rules of
// thickness, on a sheet, or a field of short rules for the rubber check.
#pragma once

#include <algorithm>
#include <cmath>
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

constexpr float kPitch = 60.0f;

inline void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

struct layoutdoc {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  std::unique_ptr<zview_tag> view = std::make_unique<zview_tag>();
  float rulelength = 0;

  // n one-ups; holes adds the carton's two inner holes; rules adds that many
  // short extra rules instead (for the check).
  layoutdoc(int n, bool holes, int rules = 0) {
    startcore();
    initdoc(doc.get());
    doc->loaded = 1;
    doc->docmode = 3;
    doc->undo.undoon = 0;
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    iinitview_impl(view.get());
    initenviron(doc.get(), doc->rootsection, &view->workenv);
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
    const float c[5][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
      l->typecode = 14;
      appenditemtail(l, &sheet, &st);
    }
    zitemtree* sh = nullptr;
    treeadditems(doc.get(), sheet, 0, &sh);
    addsectionnode(sh, "SHEET", 40, doc->rootsection);
    setcurdoc(doc.get());
    setcurview(view.get());
    clearmsg();
  }
  ~layoutdoc() {
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(view.get());
    freedoc(doc.get());
  }
};

}  // namespace rubberbench
