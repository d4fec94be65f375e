#include "mfg/rubber/rubberchains.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbersections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

std::vector<zitem*> itemsof(zitem* chain) {
  std::vector<zitem*> v;
  for (zitem* it = chain; it != nullptr; it = it->next) v.push_back(it);
  return v;
}

void relink(std::vector<zitem*>& v, zitem** chain) {
  for (size_t k = 0; k + 1 < v.size(); ++k) v[k]->next = v[k + 1];
  if (!v.empty()) v.back()->next = nullptr;
  *chain = v.empty() ? nullptr : v.front();
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void closeSmallGaps(float gap, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v = itemsof(*chain);
  std::vector<zitem*> out;
  for (size_t k = 0; k < v.size(); ++k) {
    out.push_back(v[k]);
    const zcoord_tag e = endof(v[k]), s = startof(v[(k + 1) % v.size()]);
    const float d = dist(e, s);
    if (d > kTol && d < gap) out.push_back(laserpath::straightcopy(v[k], e, s));
  }
  relink(out, chain);
}

bool isDoubledChain(const zitem* chain) {
  std::vector<const zitem*> v;
  for (const zitem* it = chain; it != nullptr; it = it->next) v.push_back(it);
  const size_t n = v.size();
  if (n < 2 || n % 2 != 0) return false;
  auto mid = [](const zitem* it) {
    const zcoord_tag a = startof(it), b = endof(it);
    return zcoord_tag{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  for (size_t i = 0; i < n / 2; ++i)
    if (!same(mid(v[i]), mid(v[n - 1 - i]))) return false;
  return true;
}

void rotateChainFarEnd(zcoord_tag p, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v = itemsof(*chain);
  size_t far = 0;
  for (size_t k = 1; k < v.size(); ++k)
    if (dist(endof(v[k]), p) > dist(endof(v[far]), p)) far = k;
  std::vector<zitem*> out(v.begin() + static_cast<long>(far) + 1, v.end());
  out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(far) + 1);
  relink(out, chain);
}

void rotateChainFarStart(zcoord_tag p, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v = itemsof(*chain);
  size_t far = 0;
  for (size_t k = 1; k < v.size(); ++k)
    if (dist(startof(v[k]), p) > dist(startof(v[far]), p)) far = k;
  std::vector<zitem*> out(v.begin() + static_cast<long>(far), v.end());
  out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(far));
  relink(out, chain);
}

zholesec* splitOuterLoop(zitem** list) {
  if (list == nullptr || *list == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(*list, nullptr), 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  if (loops == nullptr) return nullptr;
  zholesec* best = nullptr;
  float size = -1;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zsize_tag e;
    loopextent(l, &e);
    if (e.xmax - e.xmin + e.ymax - e.ymin > size) {
      size = e.xmax - e.xmin + e.ymax - e.ymin;
      best = l;
    }
  }
  idelitemlist_impl(list);
  *list = icopyitemlist_impl(best->items, nullptr);
  removeloop(best, &loops);
  best->next = nullptr;
  deleteloop(&best);
  return loops;
}

bool connectorOutside(const zitem* line, const zitem* loop, float t) {
  if (line == nullptr || line->type != ITEM_LINE || loop == nullptr) return false;
  if (1.1f * t > static_cast<const zlineitem*>(line)->geom.length) return false;
  const zcoord_tag a = startof(line), b = endof(line);
  zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  const int16_t where = tree != nullptr ? pointinloop(&m, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  if (where != 2) return false;
  return idistfromlines_impl(m, loop) > t;
}

bool crossesOtherElmt(zdoc_tag* doc, zitemtree* outline, zitemtree* skip1, zitemtree* skip2) {
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr || outline == nullptr) return false;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", n);
    zitemtree* type = rubbertree::child(rubber, name);
    if (type == nullptr) return false;
    bool crossed = false;
    foreachsectionentry(type, [&](zitemtree* e) {
      if (crossed || e->header == nullptr || e == skip1 || e == skip2) return;
      if (boxesoverlap(&e->extent, &outline->extent, 0.0f) && treesintersect(e, outline)) crossed = true;
    });
    if (crossed) return true;
  }
}
