#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/fold/edgefolds.h"
#include "core/fold/meshoutline.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "meshfixture.h"

namespace {

class CutHoles : public FoldDocTest {};

void dump(const char* what, const zitem* l) {
  std::printf("%s:", what);
  for (; l != nullptr; l = l->next) {
    const zcoord_tag s = itemstart(l), e = itemend(l);
    std::printf(" [%g,%g>%g,%g r%d]", s.x, s.y, e.x, e.y, static_cast<const zitemhdr*>(l)->typecode);
  }
  std::printf("\n");
}

TEST_F(CutHoles, Probe) {
  zfolddesign* d = meshtest::design(state(), {foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
  for (int k = 0; k < 3; ++k) {
    zitem* o = foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
    zholesec* h = allocholesec();
    if (k == 0) h->items = foldtest::outline({{40, 20}, {60, 20}, {60, 40}, {40, 40}});
    if (k == 1) h->items = foldtest::outline({{40, -10}, {60, -10}, {60, 20}, {40, 20}});
    if (k == 2) h->items = foldtest::outline({{140, 20}, {160, 20}, {160, 40}, {140, 40}});
    cutholes(nullptr, nullptr, &o, d, h);
    dump("out", o);
    std::printf("msg ok %d\n", msgok());
    idelitemlist_impl(&o);
    releaseholeseclist(&h);
  }
}

}  // namespace
