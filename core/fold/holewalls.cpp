// Hole walls and strip joints of a face mesh.
#include <cmath>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/edgefolds.h"
#include "core/fold/fitfold.h"
#include "core/fold/foldscene.h"
#include "core/fold/facemeshbuild.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/itemlist.h"

#include <cstring>

namespace {

zcoord_tag leftnormal(const zitem* item, float at) {
  // The left of the direction of travel at the position along the item.
  const zgeomline& g = asline(item)->geom;
  if (g.radius < 0.0f) {
    const zcoord_tag t = starttangent(item);
    return {-t.y, t.x};
  }
  const zcoord_tag p = pointalongitem(item, at);
  float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float l = std::hypot(rx, ry);
  if (l >= 1e-6f) rx /= l, ry /= l;
  return g.sweep > 0 ? zcoord_tag{-rx, -ry} : zcoord_tag{rx, ry};
}

void translateitem(zitem* item, float dx, float dy) {
  zitem* next = item->next;
  item->next = nullptr;
  translateitems(item, dx, dy);
  item->next = next;
}

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

}  // namespace

void midspike(zitem* item, float depth) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  const float len = itemlength(item);
  const float at = len < 0.001f ? 0.0f : 0.5f * len;
  const zcoord_tag m = pointalongitem(item, at);
  const zcoord_tag n = leftnormal(item, at);
  const zcoord_tag tip{m.x + depth * n.x, m.y + depth * n.y};
  zitem* second = icopyitem_impl(item);
  setitemend(1, &m, item);
  setitemend(2, &m, second);
  zitem* out = straightline(m, tip, itemrule(item));
  zitem* back = straightline(tip, m, itemrule(item));
  second->next = item->next;
  back->next = second;
  out->next = back;
  item->next = out;
}

bool stripsjoin(const zitemlistnode* r, const zitemlistnode* s) {
  if (r == nullptr || s == nullptr || r->items == nullptr || s->items == nullptr) return false;
  if (itemrule(r->items) == itemrule(s->items)) return false;
  const zcoord_tag e = itemend(r->items), b = itemstart(s->items);
  if (std::fabs(e.x - b.x) >= 0.005f || std::fabs(e.y - b.y) >= 0.005f) return false;
  const zcoord_tag t1 = endtangent(r->items), t2 = starttangent(s->items);
  if (!(t1.x * t2.x + t1.y * t2.y > 0.96f)) return false;
  return r->value == 2 && s->value == 2 && countlist(r->items) == 12 && countlist(s->items) == 12;
}

// Strips that meet in line are pulled apart by 0.02 at the joint and a joint
// strip is put between them; the outline closes over the joint.
void joinedgefolds(zitem** outline, zitemlistnode* chain) {
  for (zitemlistnode* r = chain; r != nullptr && r->next != nullptr; r = r->next) {
    zitemlistnode* s = r->next;
    if (!stripsjoin(r, s)) continue;
    std::vector<zitem*> a = itemsof(r->items), b = itemsof(s->items);
    const zcoord_tag rend = itemend(a[0]), sstart = itemstart(b[0]);
    const zcoord_tag m = pointalongitem(a[0], itemlength(a[0]) - 0.02f);
    const zcoord_tag u = pointalongitem(b[0], 0.02f);
    setitemend(1, &m, a[0]);
    setitemend(2, &u, b[0]);
    const zcoord_tag vr{m.x - rend.x, m.y - rend.y}, vs{u.x - sstart.x, u.y - sstart.y};
    for (int k = 1; k <= 5; ++k) translateitem(a[static_cast<size_t>(k)], vr.x, vr.y);
    for (int k = 7; k <= 11; ++k) translateitem(b[static_cast<size_t>(k)], vs.x, vs.y);
    const zcoord_tag g0 = itemstart(a[6]);
    const zcoord_tag g{g0.x + vr.x, g0.y + vr.y};
    setitemend(2, &g, a[6]);
    const zcoord_tag h0 = itemend(b[6]);
    const zcoord_tag h{h0.x + vs.x, h0.y + vs.y};
    setitemend(1, &h, b[6]);
    zitem* joint = straightline(m, u, 104);
    zitem* row = nullptr;
    for (int k = 7; k <= 11; ++k) {
      zitem* c = icopyitem_impl(b[static_cast<size_t>(k)]);
      c->next = row;
      row = c;
    }
    reverseitemlist(&row);
    zitem* row2 = nullptr;
    for (int k = 1; k <= 5; ++k) {
      zitem* c = icopyitem_impl(a[static_cast<size_t>(k)]);
      c->next = row2;
      row2 = c;
    }
    reverseitemlist(&row2);
    zitem* items = joint;
    joint->next = row;
    zitem* t = joint;
    while (t->next != nullptr) t = t->next;
    t->next = straightline(h, g, 14);
    t->next->next = row2;
    zitemlistnode* j = alloclistnode();
    j->items = items;
    j->value = 2;
    j->next = s;
    r->next = j;
    // The outline closes over the joint.
    for (zitem* o = *outline; o != nullptr; o = o->next) {
      const zcoord_tag e = itemend(o);
      if (std::fabs(e.x - rend.x) < 0.005f && std::fabs(e.y - rend.y) < 0.005f && o->next != nullptr) {
        setitemend(1, &m, o);
        setitemend(2, &u, o->next);
        zitem* l = straightline(m, u, 1);
        l->next = o->next;
        o->next = l;
        break;
      }
    }
    r = j;
  }
  for (zitem* o = *outline; o != nullptr; o = o->next)
    if (itemrule(o) == 103) setitemrule(o, 1);
}

zitem* holecornerline(zcoord_tag p, zcoord_tag q) {
  zitem* l = straightline(p, q, 14);
  const float len = itemlength(l);
  if (len > 0.025f && len < 0.035f) midspike(l, 0.021f);
  return l;
}

namespace {

void appendlist(zitem** list, zitem* add) {
  zitem** slot = list;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = add;
}

}  // namespace

zitemlistnode* makeholewalls(zfolddesign* design, zholesec* holes, zholesec** wallloops, zitem** pending) {
  (void)pending;
  zitemlistnode* result = nullptr;
  zitemlistnode** tail = &result;
  const bool crush = design->edgecrush > 0;
  for (zholesec* h = holes; h != nullptr; h = h->next) {
    zitem* loop = icopyitemlist_impl(h->items, nullptr);
    if (loop == nullptr) continue;
    if (calcchainarea(loop) > 0.0f) reverseitemlist(&loop);
    std::vector<zitem*> items = itemsof(loop);
    const size_t n = items.size();
    // Each item's wall width and profile: cuts only with edge crush.
    std::vector<float> width(n, 0.0f);
    std::vector<std::vector<float>> profile(n, std::vector<float>(6, 0.0f));
    bool anywall = false;
    for (size_t k = 0; k < n; ++k) {
      const int code = itemrule(items[k]);
      if (code == 1 || code == 261) {
        if (!crush) continue;
        width[k] = edgewidth(design);
        for (int j = 0; j < 6; ++j) profile[k][static_cast<size_t>(j)] = width[k] * j / 5;
      } else {
        float p[6] = {0, 0, 0, 0, 0, 0};
        if (!creaseinsets(design, code, nullptr, p) || !(p[5] > 0.0f)) continue;
        width[k] = p[5];
        profile[k].assign(p, p + 6);
      }
      anywall = true;
    }
    // The far corner of the walls at each vertex: where the two items'
    // lines moved into the board by their widths meet (the hole runs
    // clockwise, so the board lies to the left).
    std::vector<zcoord_tag> far(n);
    bool sound = n >= 3;
    for (size_t k = 0; k < n && sound; ++k) {
      const zitem* a = items[(k + n - 1) % n];
      const zitem* b = items[k];
      const zcoord_tag v = itemstart(b);
      const zcoord_tag ta = endtangent(a), tb = starttangent(b);
      const zcoord_tag na{-ta.y, ta.x}, nb{-tb.y, tb.x};
      const float wa = width[(k + n - 1) % n], wb = width[k];
      const zcoord_tag pa{v.x + wa * na.x, v.y + wa * na.y}, pb{v.x + wb * nb.x, v.y + wb * nb.y};
      const float cross = ta.x * tb.y - ta.y * tb.x;
      if (std::fabs(cross) < 1e-4f) {
        far[k] = wa > wb ? pa : pb;
      } else {
        const float t = ((pb.x - pa.x) * tb.y - (pb.y - pa.y) * tb.x) / cross;
        far[k] = {pa.x + t * ta.x, pa.y + t * ta.y};
        // A spike far beyond the widths is no corner of a wall.
        if (!(std::hypot(far[k].x - v.x, far[k].y - v.y) < 4 * std::fmax(wa, wb) + 0.01f)) sound = false;
      }
      sound = sound && std::isfinite(far[k].x) && std::isfinite(far[k].y);
    }
    zholesec* w = allocholesec();
    w->next = *wallloops;
    *wallloops = w;
    if (!anywall || !sound) {
      w->items = loop;
      continue;
    }
    zitem* wall = nullptr;
    zitem* walltail = nullptr;
    for (size_t k = 0; k < n; ++k) {
      const zcoord_tag q0 = far[k], q1 = far[(k + 1) % n];
      appenditemtail(straightline(q0, q1, 14), &wall, &walltail);
      if (!(width[k] > 0.0f)) continue;
      const int code = itemrule(items[k]);
      const bool cut = code == 1 || code == 261;
      const zcoord_tag p0 = itemstart(items[k]), p1 = itemend(items[k]);
      zitem* run = icopyitem_impl(items[k]);
      run->next = nullptr;
      zitem* endside = straightline(p1, q1, 1);
      zitem* startside = straightline(q0, p0, 1);
      if (!cut) {
        resamplebyprofile(profile[k].data(), false, &endside);
        resamplebyprofile(profile[k].data(), true, &startside);
      }
      appendlist(&run, endside);
      appendlist(&run, straightline(q1, q0, 14));
      appendlist(&run, startside);
      zitemlistnode* g = alloclistnode();
      g->items = run;
      g->value = cut ? 5 : 2;
      *tail = g;
      tail = &g->next;
    }
    w->items = wall;
    idelitemlist_impl(&loop);
  }
  return result;
}
