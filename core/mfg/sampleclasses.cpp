// The first steps of the sample tool paths: the notch references of a
// section, and its items sorted into "CUTS", "PERFA" and "OTHER" by what
// the table does with them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/listhelpers.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/environ.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"

using namespace samplegeom;

namespace {

bool iscutcode(int c) { return c == 1 || c == 93 || c == 94 || c == 96; }
bool isperfcode(int c) { return c == 3 || c == 7 || c == 9; }

// A tree of the list marked by the overlap test.
zitemtree* checkedtree(zdoc_tag* doc, zitem* list, float tolerance) {
  zitemtree* t = nullptr;
  if (list == nullptr) return nullptr;
  treeadditems(doc, list, 0, &t);
  if (t != nullptr) checkoverlapdefault(t, t, tolerance);
  clearmsg();
  return t;
}

void addtreesection(zitemtree* tree, const char* name, int number, zitemtree* parent) {
  if (tree == nullptr) return;
  addsectionnode(tree, name, number, parent);
}

// Line items of the two trees cut where they cross, when one of the pair
// is a fold-type rule.
void splitfoldcrossings(zitemtree* a, zitemtree* b) {
  std::vector<zitemtree*> la, lb;
  struct collect {
    static void leaves(zitemtree* n, std::vector<zitemtree*>* out) {
      if (n == nullptr || n->kind == TREE_INCLUDE) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) out->push_back(n);
        return;
      }
      leaves(n->left, out);
      leaves(n->right, out);
    }
  };
  collect::leaves(a, &la);
  collect::leaves(b, &lb);
  auto cutat = [](zitem* item, std::vector<float>& ts) -> zitem* {
    // Pieces of the item between the crossing parameters.
    std::sort(ts.begin(), ts.end());
    const zgeomline g = asline(item)->geom;
    zitem* out = nullptr;
    float from = 0;
    ts.push_back(1.0f);
    for (float t : ts) {
      const float to = t * g.length;
      if (to - from < kTol) continue;
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      setpiece(g, from, to, &asline(c)->geom);
      appenditem(&out, c);
      from = to;
    }
    return out;
  };
  std::vector<std::vector<float>> ta(la.size()), tb(lb.size());
  for (size_t i = 0; i < la.size(); ++i)
    for (size_t j = 0; j < lb.size(); ++j) {
      zitem* x = la[i]->item;
      zitem* y = lb[j]->item;
      if (!isfoldtype(rulecode(x)) && !isfoldtype(rulecode(y))) continue;
      int16_t count = 0;
      intentry e[kMaxIntEntries];
      intitems(x, y, kTol, &count, e);
      for (int k = 0; k < count; ++k) {
        if (e[k].t1 > 0.001f && e[k].t1 < 0.999f) ta[i].push_back(e[k].t1);
        if (e[k].t2 > 0.001f && e[k].t2 < 0.999f) tb[j].push_back(e[k].t2);
      }
    }
  // The trees are rebuilt whole: unlinking leaves one by one would move
  // the nodes still to be visited.
  auto apply = [&](zitemtree* tree, std::vector<zitemtree*>& leaves, std::vector<std::vector<float>>& ts) {
    bool any = false;
    for (const auto& t : ts) any = any || !t.empty();
    if (!any) return;
    zitem* all = nullptr;
    size_t at = 0;
    struct walk {
      static void items(zitemtree* n, std::vector<zitem*>* out) {
        if (n == nullptr || n->kind == TREE_INCLUDE) return;
        if (n->kind == TREE_LEAF) {
          if (n->item != nullptr) out->push_back(n->item);
          return;
        }
        items(n->left, out);
        items(n->right, out);
      }
    };
    std::vector<zitem*> items;
    walk::items(tree, &items);
    for (zitem* it : items) {
      if (at < leaves.size() && leaves[at]->item == it) {
        if (!ts[at].empty()) {
          iappitemlist_impl(cutat(it, ts[at]), &all);
          ++at;
          continue;
        }
        ++at;
      }
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&all, c);
    }
    replacesectionitems(nullptr, tree, all);
  };
  apply(a, la, ta);
  apply(b, lb, tb);
}

}  // namespace

zitem* collectnotchrefs(const zenviron* sectionenv) {
  if (sectionenv == nullptr || sectionenv->node == nullptr) return nullptr;
  zdoc_tag* doc = sectionenv->document;
  zitem* refs = nullptr;
  zitem* tail = nullptr;
  searchsectioncopies(sectionenv, [&](zitem* c, int) {
    c->next = nullptr;
    const int code = isline(c) ? rulecode(c) : 0;
    const zruletype* r = code >= 41 && code <= 79 ? findruletype(doc, code) : nullptr;
    clearmsg();
    if (r == nullptr || (r->kind != RKIND_NOTCH && r->kind != RKIND_RECOMP)) {
      ideleteitem_impl(&c);
      return;
    }
    zlineitem* l = asline(c);
    const int side = notchvside(r) ? 1 : 0;
    l->pointage = static_cast<int16_t>(side + (r->kind == RKIND_RECOMP ? 2 : 0));
    if (notchhorizontal(r) || r->kind == RKIND_RECOMP) {
      zgeomline& g = l->geom;
      zcoord_tag n;
      if (isarc(c)) {
        const float rr = g.sweep > 0 ? g.radius : -g.radius;
        n = {(g.startx - g.centrex) / rr, (g.starty - g.centrey) / rr};
      } else {
        const float dx = g.endx - g.startx, dy = g.endy - g.starty;
        const float len = std::hypot(dx, dy);
        n = len > 0 ? zcoord_tag{dy / len, -dx / len} : zcoord_tag{0, 0};
      }
      if (side != 0) reverseitem(c);
      g.centrex = g.startx + r->width * n.x;
      g.centrey = g.starty + r->width * n.y;
    }
    appenditemtail(c, &refs, &tail);
  });
  clearmsg();
  return refs;
}

zitemtree* classifysampleitems(zdoc_tag* doc, zitemtree* section, const zitem* notchrefs) {
  if (section == nullptr) return nullptr;
  zitem* cuts = nullptr;
  zitem* perfs = nullptr;
  zitem* others = nullptr;
  zitem *ct = nullptr, *pt = nullptr, *ot = nullptr;
  zenviron env;
  initenviron(doc, section, &env);
  const bool walked = searchsectioncopies(&env, [&](zitem* c, int) {
    c->next = nullptr;
    if (c->type == ITEM_SECEND || c->type == ITEM_SECTION) {
      ideleteitem_impl(&c);
      return;
    }
    if (c->type == ITEM_LINE || c->type == ITEM_BEZIER) {
      const int code = rulecode(c);
      if (iscutcode(code)) appenditemtail(c, &cuts, &ct);
      else if (isperfcode(code)) appenditemtail(c, &perfs, &pt);
      else appenditemtail(c, &others, &ot);
    } else {
      appenditemtail(c, &others, &ot);
    }
  });
  if (!walked) {
    // A walk cut short would empty the section into part of its items.
    idelitemlist_impl(&cuts);
    idelitemlist_impl(&perfs);
    idelitemlist_impl(&others);
    return nullptr;
  }
  replacesectionitems(doc, section, nullptr);
  zitemtree* othertree = checkedtree(doc, others, 0.127f);
  addtreesection(othertree, "OTHER", 100, section);
  addtreesection(checkedtree(doc, perfs, 0.127f), "PERFA", 200, section);
  if (cuts == nullptr) return nullptr;
  zitem* notchcuts = nullptr;
  if (notchrefs != nullptr) {
    for (zitem** l = &cuts; *l != nullptr;) {
      zitem* it = *l;
      bool onnotch = false;
      if (it->type == ITEM_LINE) {
        zcoord_tag m;
        igetmidpt_impl(it, &m);
        float best = 1e30f;
        const zitem* nearest = nullptr;
        for (const zitem* r = notchrefs; r != nullptr; r = r->next) {
          if (!isline(r)) continue;
          const float d = distancetoitem(asline(r)->geom, m);
          if (d < best) {
            best = d;
            nearest = r;
          }
        }
        if (nearest != nullptr) {
          float off = 0, pos = 0;
          project(asline(nearest)->geom, m, &off, &pos);
          const zcoord_tag p = pointalong(asline(nearest)->geom, pos);
          onnotch = std::fabs(p.x - m.x) < kTol && std::fabs(p.y - m.y) < kTol;
        }
      }
      if (onnotch) {
        *l = it->next;
        it->next = nullptr;
        appenditem(&notchcuts, it);
      } else {
        l = &it->next;
      }
    }
  }
  zitem* all = nullptr;
  if (cuts != nullptr) {
    zitemtree* t = checkedtree(doc, cuts, 0.127f);
    if (t != nullptr) {
      all = icopyitemlist_impl(gettreeitems(t, nullptr), nullptr);
      ideletetree_impl(&t);
    }
  }
  iappitemlist_impl(notchcuts, &all);
  if (all == nullptr) return nullptr;
  zitemtree* cuttree = nullptr;
  treeadditems(doc, all, 0, &cuttree);
  if (cuttree == nullptr) return nullptr;
  addsectionnode(cuttree, "CUTS", 300, section);
  if (othertree != nullptr) splitfoldcrossings(cuttree, othertree);
  updateancestors(cuttree);
  return cuttree;
}
