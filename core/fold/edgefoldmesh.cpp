// The edge-fold pass of a face mesh: the outline cut into edge folds, their
// strips and corner fans, and the flat inner outline left between them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/fold/solverhelpers.h"
#include "core/fold/bendlines.h"
#include "core/fold/chaincleanup.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/fitfold.h"
#include "core/fold/innerloops.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinehelpers.h"
#include "core/fold/rangefault.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/tearpoints.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
zcoord_tag pt(const float* p) { return {p[0], p[1]}; }

zitem* copyof(const zitem* list) { return icopyitemlist_impl(list, nullptr); }
zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}
void append(zitem** list, zitem* add) {
  if (add == nullptr) return;
  zitem** slot = list;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = add;
}
int count(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}
zitemlistnode* newgroup(zitem* items, int kind) {
  zitemlistnode* g = alloclistnode();
  g->items = items;
  g->value = kind;
  return g;
}
void appendgroup(zitemlistnode** chain, zitemlistnode* g) {
  while (*chain != nullptr) chain = &(*chain)->next;
  *chain = g;
}

// Removes the items shorter than 0.005.
void deleteshortitems(zitem** list) {
  zitem** slot = list;
  while (*slot != nullptr) {
    zitem* it = *slot;
    if (itemlength(it) < 0.005f && !(list == slot && it->next == nullptr)) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
}

// The point of the chain nearest p, moved to the nearer end of its item
// within the tolerance.
zcoord_tag projectsnapped(zitem* chain, zcoord_tag p, float tol) {
  zcoord_tag q = p;
  zitem* near = nearestitem(chain, p, &q, nullptr);
  if (near == nullptr) return p;
  snapitemend(near, &q, tol);
  return q;
}

// Winding test of the point against a section tree of a copy of the
// outline (arcs taken as they are); on an item is not inside.
bool insideoutline(const zitem* outline, zcoord_tag p) {
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), copyof(outline), 0, &tree);
  if (tree == nullptr) return false;
  const bool in = pointinlooptest(p, tree, 0.005f) == 1;
  ideletetree_impl(&tree);
  return in;
}

zcoord_tag rightnormal(const zitem* item, bool atend) {
  const zgeomline& g = asline(item)->geom;
  if (g.radius < 0.0f) {
    const zcoord_tag t = starttangent(item);
    return {t.y, -t.x};
  }
  const zcoord_tag p = atend ? itemend(item) : itemstart(item);
  const float r = g.sweep >= 0 ? g.radius : -g.radius;
  if (std::fabs(r) < 1e-6f) return {0, 0};
  return {(p.x - g.centrex) / r, (p.y - g.centrey) / r};
}

// Cuts the slit into the outline between the points where it leaves and
// joins it: the outline runs from `from` round to `to`, then the slit.
void cutslit(zitem** outline, zcoord_tag from, zcoord_tag to, zitem* slit) {
  splitchainatpoint(from, outline);
  zitem* rest = cutchainatpoint(to, outline);
  idelitemlist_impl(&rest);
  append(outline, slit);
}

}  // namespace

void snapitemend(const zitem* item, zcoord_tag* p, float tol) {
  const zcoord_tag a = itemstart(item), b = itemend(item);
  const float ds = dist(*p, a), de = dist(*p, b);
  if (ds < de) {
    if (tol > ds) *p = a;
  } else if (tol > de) {
    *p = b;
  }
}

void recordstripside(zitem* side, int code, bool reversed, zitem** list) {
  if (side == nullptr || side->type != ITEM_LINE) return;
  const float len = itemlength(side);
  const zcoord_tag mid = pointalongitem(side, 0.5f * len);
  if (*list == nullptr || idistfromlines_impl(mid, *list) > 0.005f) {
    zitem* c = icopyitem_impl(side);
    c->next = nullptr;
    setitemrule(c, code);
    if (reversed) reverseitem(c);
    c->next = *list;
    *list = c;
  }
  if (code != 105) {
    splititemhalf(side);
    return;
  }
  const float at = len < 0.001f ? 0.0f : (reversed ? 0.4f : 0.6f) * len;
  const zcoord_tag x = pointalongitem(side, at);
  zitem* second = icopyitem_impl(side);
  second->next = side->next;
  side->next = second;
  setitemend(1, &x, side);
  setitemend(2, &x, second);
}

int slitcrossingkind(const zitem* outline, const zitem* a, const zitem* b) {
  zitem* chain = copyof(a);
  append(&chain, copyof(b));
  const float total = listlength(chain);
  const zitem* found = nullptr;
  float before = 0.0f;
  for (const zitem* c = chain; c != nullptr; before += itemlength(c), c = c->next) {
    if (c->type != ITEM_LINE) continue;
    for (const zitem* o = outline; o != nullptr; o = o->next) {
      if (o->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag x{0, 0}, y{0, 0};
      iintersect_impl(&asline(c)->geom, &asline(o)->geom, &n, &x, &y);
      if (n <= 0) continue;
      const float at = before + dist(itemstart(c), x);
      if (at > 0.01f && at < total - 0.01f) found = o;
    }
  }
  idelitemlist_impl(&chain);
  if (found == nullptr) return 0;
  return itemrule(found) == 1 ? 1 : 2;
}

bool cutcodeditem(const zfoldface* face, const zitem* item, bool rule107chains) {
  const int r = itemrule(item);
  if (r == 1 || r == 102 || r == 105 || r == 261 || r == 99) return true;
  if ((r == 4 || r == 9) && face != nullptr && face->thickside > 0) return true;
  return r == 107 && rule107chains;
}

bool notchchainend(const zitem* a, const zitem* b, int end, zitem** chain, zitem** outline) {
  if (a == nullptr || b == nullptr || chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return false;
  std::vector<zitem*> v;
  for (zitem* it = *chain; it != nullptr; it = it->next) v.push_back(it);
  zitem* item = end == 1 ? v.front() : v.back();
  zitem* nb = end == 1 ? v[1] : v[v.size() - 2];
  const zcoord_tag j = end == 1 ? itemend(item) : itemstart(item);
  auto inside = [&](const zitem* side) {
    zitem* first = icopyitem_impl(side);
    first->next = nullptr;
    zcoord_tag q{0, 0};
    float at = 0.0f;
    nearestitem(first, j, &q, &at);
    const float len = itemlength(first);
    idelitemlist_impl(&first);
    return dist(q, j) < 0.005f && at > 0.005f && at < len - 0.005f;
  };
  if (!inside(a) || !inside(b)) return false;
  const float nlen = itemlength(nb);
  const zcoord_tag q1 = pointalongitem(nb, end == 1 ? 0.1f : nlen - 0.1f);
  const zcoord_tag q2 = pointalongitem(nb, end == 1 ? 0.02f : nlen - 0.02f);
  if (idistfromlines_impl(q1, const_cast<zitem*>(a)) <= 0.02f) return false;
  const zcoord_tag r = itemend(a);
  // The joint goes out to R and back to Q2 on the neighbour: the piece
  // between is a copy of the neighbour, straight.
  auto piece = [](const zitem* like, zcoord_tag from, zcoord_tag to) {
    zitem* c = nullptr;
    if (like->type == ITEM_LINE && !(asline(like)->geom.radius > 0.0f)) {
      c = icopyitem_impl(like);
      c->next = nullptr;
      setitemend(2, &from, c);
      setitemend(1, &to, c);
    } else {
      c = straightline(from, to, itemrule(like));
    }
    return c;
  };
  if (end == 1) {
    setitemend(1, &r, item);
    zitem* c = piece(nb, r, q2);
    c->next = nb;
    item->next = c;
    setitemend(2, &q2, nb);
  } else {
    setitemend(2, &r, item);
    zitem* c = piece(nb, q2, r);
    c->next = item;
    nb->next = c;
    setitemend(1, &q2, nb);
  }
  if (outline != nullptr && *outline != nullptr) {
    zcoord_tag p{0, 0};
    zitem* o = nearestitem(*outline, q2, &p, nullptr);
    if (o != nullptr) {
      const zcoord_tag oe = itemend(o);
      const zcoord_tag mid1 = end == 1 ? r : q2, mid2 = end == 1 ? q2 : r;
      zitem* second = piece(o, mid1, mid2);
      zitem* third = piece(o, mid2, oe);
      setitemend(1, &mid1, o);
      third->next = o->next;
      second->next = third;
      o->next = second;
    }
  }
  return true;
}

zitemlistnode* singlegroup(bool notches, zitem* list) {
  if (notches) breaktearpointruns(&list);
  zitemlistnode* g = newgroup(list, 0);
  g->next = nullptr;
  groupextents(g);
  return g;
}

// The extent rides in the group record's spare words: x from, x to, y from,
// y to.
void groupextents(zitemlistnode* chain) {
  static_assert(sizeof(chain->spare) >= 4 * sizeof(float), "room for an extent");
  for (zitemlistnode* g = chain; g != nullptr; g = g->next) {
    zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
    for (const zitem* it = g->items; it != nullptr; it = it->next) {
      zsize_tag b{};
      itemextent(nullptr, it, 0, &b);
      box.xmin = std::fmin(box.xmin, b.xmin);
      box.xmax = std::fmax(box.xmax, b.xmax);
      box.ymin = std::fmin(box.ymin, b.ymin);
      box.ymax = std::fmax(box.ymax, b.ymax);
    }
    const float v[4] = {box.xmin, box.xmax, box.ymin, box.ymax};
    std::memcpy(g->spare, v, sizeof v);
  }
}

zsize_tag groupextent(const zitemlistnode* group) {
  float v[4];
  std::memcpy(v, group->spare, sizeof v);
  return {v[0], v[1], v[2], v[3]};
}

// The slit at the end of the run (or at its start when `atstart`) through
// the inset's end q; tried again with the sharp corner when the first try
// crosses an outline item that is not a cut.
static void makeendslit(zedgefold* x, zitem* f, zcoord_tag q, zitem** outline, zitemlistnode** slits, bool atstart,
                        zitem** gap) {
  const zitem* runitem = atstart ? x->run : lastof(x->run);
  zcoord_tag t1 = atstart ? endtangent(f) : endtangent(runitem);
  zcoord_tag t2 = atstart ? starttangent(runitem) : starttangent(f);
  bool sharp = t1.x * t2.y - t1.y * t2.x < -0.9f;
  const zcoord_tag p0 = atstart ? itemend(f) : itemstart(f);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const float along = sharp ? 0.06f : 0.02f;
    const zcoord_tag m = atstart ? pointalongitem(f, itemlength(f) - along) : pointalongitem(f, along);
    const zcoord_tag nrm = rightnormal(f, atstart);
    const zcoord_tag k{p0.x - 0.02f * nrm.x, p0.y - 0.02f * nrm.y};
    zitem* a = atstart ? straightline(q, p0, 102) : straightline(p0, q, 102);
    zitem* b = nullptr;
    if (atstart) {
      b = straightline(m, sharp ? k : q, 102);
      if (sharp) b->next = straightline(k, q, 102);
    } else {
      b = straightline(q, sharp ? k : m, 102);
      if (sharp) b->next = straightline(k, m, 102);
    }
    if (atstart)
      notchchainend(b, a, 2, gap, outline);
    else
      notchchainend(a, b, 1, gap, outline);
    const int kind = atstart ? slitcrossingkind(*outline, b, a) : slitcrossingkind(*outline, a, b);
    if (kind == 0) {
      zitemlistnode* g = alloclistnode();
      g->items = copyof(b);
      appendgroup(slits, g);
      if (atstart) {
        append(&b, a);
        cutslit(outline, p0, m, b);
      } else {
        append(&a, b);
        cutslit(outline, m, p0, a);
      }
      return;
    }
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
    if (kind != 2 || sharp) return;
    sharp = true;
  }
}

zitemlistnode* buildedgefoldstrips(zfolddesign* design, zedgefold* table, float meshsize, int i, int n, zitem** outline,
                                   zitemlistnode** slits, zitem** sides) {
  zedgefold* x = &table[i];
  zedgefold* v = &table[(i + n - 1) % n];
  zedgefold* nx = &table[(i + 1) % n];
  zitemlistnode* result = nullptr;
  if (x->run == nullptr || x->extinset == nullptr) return nullptr;
  bool has105 = false;
  for (const zitem* it = x->run; it != nullptr; it = it->next) has105 = has105 || itemrule(it) == 105;
  int l = itemrule(x->run);
  const bool cutcoded = l == 1 || has105;
  if (cutcoded && x->linked == nullptr) l = 1;
  zcoord_tag pprev = itemstart(x->run);
  zcoord_tag qprev = v->nextstartside != nullptr ? itemstart(v->nextstartside) : projectsnapped(x->extinset, pprev, 0);
  const bool plainrun = !cutcoded && x->linked == nullptr;
  // Cut-coded and linked runs follow the inset piece by piece; the sides
  // that stand square to it at the strip's width are recorded once each as
  // pending items, split at their middles.
  const float w = x->linked != nullptr ? 8.0f : (cutcoded ? edgewidth(design) : x->profile[5]);
  int current = 1;
  bool prevflagged = true;
  float prevpos = 0.0f;
  auto along = [&](zcoord_tag q) {
    float walked = 0.0f, best = 1e30f, at = 0.0f;
    for (const zitem* it = x->extinset; it != nullptr; it = it->next) {
      zcoord_tag p{0, 0};
      float d = 0.0f;
      zitem* one = const_cast<zitem*>(it);
      zitem* next = one->next;
      one->next = nullptr;
      nearestitem(one, q, &p, &d);
      one->next = next;
      const float off = dist(p, q);
      if (off < best) best = off, at = walked + d;
      walked += itemlength(it);
    }
    return at;
  };
  for (zitem* it = x->run; it != nullptr; it = it->next) {
    const zcoord_tag pcur = itemend(it);
    const bool first = it == x->run && v->nextstartside != nullptr;
    const bool last = it->next == nullptr && x->endside != nullptr;
    zitem* r = icopyitem_impl(it);
    r->next = nullptr;
    zitem* j = nullptr;
    zcoord_tag qcur{0, 0};
    bool flagged = false;
    if (last) {
      j = copyof(x->endside);
      zcoord_tag js{0, 0};
      chainends(j, &js, &qcur);
    } else {
      qcur = projectsnapped(x->extinset, pcur, meshsize);
      j = straightline(pcur, qcur, l);
      if (plainrun) {
        resamplebyprofile(x->profile, false, &j);
      } else {
        const bool tiny = dist(pprev, pcur) < 0.025f;
        const float ep = std::fabs(dist(pprev, qprev) - w), ec = std::fabs(dist(pcur, qcur) - w);
        bool qualifies = true;
        if (tiny) {
          qualifies = ec < 0.01f && ec < ep + 0.005f;
        } else if (ec >= 0.01f) {
          qualifies = std::fabs(qcur.x - qprev.x) < 0.005f && std::fabs(qcur.y - qprev.y) < 0.005f;
        } else if (it->next != nullptr && itemlength(it->next) < 0.025f) {
          qualifies = std::fabs(dist(itemend(it->next), qcur) - w) + 0.005f > ec;
        }
        if (x->linked != nullptr || qualifies || (prevflagged && itemrule(it) == 105)) {
          flagged = true;
          const bool here = itemrule(it) == 105, there = it->next != nullptr && itemrule(it->next) == 105;
          current = here && there ? 105 : (here || there ? 106 : l);
          recordstripside(j, current, true, sides);
        }
      }
    }
    zitem* wpiece = nullptr;
    const float pos = plainrun ? 0.0f : along(qcur);
    if (!plainrun && pos > prevpos + 0.005f) {
      // The stretch of the inset between the two sides, from Q_cur back.
      zitem* part = copyof(x->extinset);
      zitem* from = cutchainatpoint(qprev, &part);
      idelitemlist_impl(&part);
      zitem* rest = from != nullptr ? cutchainatpoint(qcur, &from) : nullptr;
      idelitemlist_impl(&rest);
      if (from != nullptr) {
        reverseitemlist(&from);
        wpiece = from;
      }
    }
    if (wpiece == nullptr) wpiece = straightline(qcur, qprev, 14);
    for (zitem* q = wpiece; q != nullptr; q = q->next) setitemrule(q, 14);
    zitem* m = nullptr;
    if (first) {
      m = copyof(v->nextstartside);
    } else {
      m = straightline(qprev, pprev, l);
      if (plainrun)
        resamplebyprofile(x->profile, true, &m);
      else if (prevflagged)
        recordstripside(m, current, false, sides);
    }
    int kind = 2;
    if (cutcoded) kind = (first || last || (prevflagged && flagged) || has105) ? 5 : 0;
    if (wpiece->next == nullptr) {
      zitem* items = r;
      append(&items, j);
      append(&items, wpiece);
      append(&items, m);
      deleteshortitems(&items);
      appendgroup(&result, newgroup(items, kind));
    } else {
      // One group a piece of the inset, each closed by straight lines.
      idelitemlist_impl(&r);
      std::vector<zitem*> pieces;
      for (zitem* q = wpiece; q != nullptr; q = q->next) pieces.push_back(q);
      for (size_t k = 0; k < pieces.size(); ++k) {
        const zcoord_tag os = itemstart(pieces[k]), oe = itemend(pieces[k]);
        const zcoord_tag nearstart = dist(pcur, os) <= dist(pprev, os) ? pcur : pprev;
        const zcoord_tag nearend = dist(pcur, oe) <= dist(pprev, oe) ? pcur : pprev;
        zitem* ps = k == 0 ? copyof(j) : straightline(nearstart, os, current);
        zitem* qs = k + 1 == pieces.size() ? copyof(m) : straightline(oe, nearend, current);
        if (k > 0) recordstripside(ps, current, true, sides);
        if (k + 1 < pieces.size()) recordstripside(qs, current, false, sides);
        zcoord_tag a{0, 0}, b{0, 0}, c{0, 0}, e{0, 0};
        chainends(ps, &a, &b);
        chainends(qs, &c, &e);
        zitem* items = straightline(e, a, l);
        append(&items, ps);
        append(&items, straightline(b, c, l));
        append(&items, qs);
        deleteshortitems(&items);
        appendgroup(&result, newgroup(items, kind));
      }
      idelitemlist_impl(&wpiece);
      idelitemlist_impl(&j);
      idelitemlist_impl(&m);
    }
    pprev = pcur;
    qprev = qcur;
    prevpos = pos;
    prevflagged = flagged;
  }
  if (x->cornerkind == 2) {
    const zcoord_tag pc = pt(x->insetcorner);
    const float wx = x->profile[5], wn = nx->profile[5];
    const bool bylength = wx > 3 * wn || wn > 3 * wx;
    const int ngap = count(x->gap);
    int k = 0;
    for (zitem* g = x->gap; g != nullptr; g = g->next) {
      ++k;
      zitem* side1 = straightline(itemend(g), pc, l);
      zitem* side2 = straightline(pc, itemstart(g), l);
      // Widths far apart: each line by its own length, so that the line two
      // neighbouring triangles share is divided alike in both.
      const float* wide = wx > wn ? x->profile : nx->profile;
      const float* narrow = wx > wn ? nx->profile : x->profile;
      auto bylengthof = [&](const zitem* side) { return itemlength(side) > 0.7f * (wx + wn) ? wide : narrow; };
      const float* half = k > ngap / 2 ? nx->profile : x->profile;
      resamplebyprofile(bylength ? bylengthof(side1) : half, false, &side1);
      resamplebyprofile(bylength ? bylengthof(side2) : half, true, &side2);
      zitem* items = icopyitem_impl(g);
      items->next = nullptr;
      append(&items, side1);
      append(&items, side2);
      deleteshortitems(&items);
      appendgroup(&result, newgroup(items, 2));
    }
  }
  if (outline != nullptr && *outline != nullptr) {
    // End slit: the inner region keeps its link to the strip past the run end.
    zitem* f = x->gap;
    zcoord_tag q{0, 0}, qs{0, 0};
    if (f != nullptr && itemlength(f) > 0.12f && x->extinset != nullptr && nx->extinset != nullptr) {
      chainends(x->extinset, &qs, &q);
      const zcoord_tag nstart = itemstart(nx->extinset);
      const bool apart = std::fabs(q.x - nstart.x) > 0.005f || std::fabs(q.y - nstart.y) > 0.005f;
      const bool second = f->next != nullptr && dist(itemend(f->next), itemstart(f)) < 0.025f;
      if (apart && !second && iperplinedist_impl(q, f) > 0.1f * w && insideoutline(*outline, q))
        makeendslit(x, f, q, outline, slits, false, &x->gap);
    }
    // Start slit, mirrored at the run's start.
    zitem* r = lastof(v->gap);
    if (r != nullptr && itemlength(r) > 0.12f && x->extinset != nullptr && v->extinset != nullptr) {
      const zcoord_tag qq = itemstart(x->extinset);
      zcoord_tag ve0, ve;
      chainends(v->extinset, &ve0, &ve);
      const bool apart = std::fabs(qq.x - ve.x) > 0.005f || std::fabs(qq.y - ve.y) > 0.005f;
      zitem* beforer = nullptr;
      for (zitem* it = v->gap; it != nullptr && it->next != nullptr; it = it->next)
        if (it->next == r) beforer = it;
      const bool tight = beforer != nullptr && dist(itemend(r), itemstart(beforer)) < 0.025f;
      if (apart && !tight && iperplinedist_impl(qq, r) > 0.1f * w && insideoutline(*outline, qq))
        makeendslit(x, r, qq, outline, slits, true, &v->gap);
    }
  }
  return result;
}

void dropbackwarditems(zitem** list) {
  bool changed = true;
  int guard = 0;
  while (changed && *list != nullptr && (*list)->next != nullptr && guard++ < 10000) {
    changed = false;
    for (zitem** slot = list; *slot != nullptr; slot = &(*slot)->next) {
      zitem* s = *slot;
      zitem* r = s->next != nullptr ? s->next : *list;
      if (r == s) break;
      const float t = dist(itemend(s), itemstart(r));
      if (!(t > 0.005f)) continue;
      zitem* victim = nullptr;
      if (itemrule(s) < 2 && t > dist(itemend(s), itemend(r))) victim = r;
      if (itemrule(s) >= 2 && t > dist(itemstart(s), itemstart(r))) victim = s;
      if (victim == nullptr) continue;
      zitem** vs = list;
      while (*vs != victim) vs = &(*vs)->next;
      *vs = victim->next;
      victim->next = nullptr;
      ideleteitem_impl(&victim);
      changed = true;
      break;
    }
  }
}

void routesidealongoutline(const zitem* side, zitem** outline) {
  if (side == nullptr || *outline == nullptr) return;
  const zitem* last = side;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag S = itemstart(side), E = itemend(last);
  zitem* before = copyof(*outline);
  zitem* after = cutchainatpoint(S, &before);
  zitem* rest = after != nullptr ? cutchainatpoint(E, &after) : nullptr;
  if (before != nullptr && after != nullptr && rest != nullptr &&
      std::fabs(listlength(after) - listlength(side)) <= 0.3f) {
    // The ring keeps its start: the part before S, the side, the rest.
    idelitemlist_impl(outline);
    append(&before, copyof(side));
    append(&before, rest);
    *outline = before;
    idelitemlist_impl(&after);
    return;
  }
  idelitemlist_impl(&before);
  idelitemlist_impl(&after);
  idelitemlist_impl(&rest);
}

void mergeplainruns(zitem** list) {
  for (zitem** at = list; *at != nullptr; at = &(*at)->next) {
    zitem* first = *at;
    if (itemrule(first) != 14) continue;
    // A run of one to five plain items, then a cut with a successor.
    zitem* lastrun = first;
    int n = 1;
    while (n < 5 && lastrun->next != nullptr && itemrule(lastrun->next) == 14) lastrun = lastrun->next, ++n;
    for (; n >= 1; --n) {
      zitem* end = first;
      for (int k = 1; k < n; ++k) end = end->next;
      zitem* q = end->next;
      if (q == nullptr || itemrule(q) != 1 || q->next == nullptr) continue;
      zitem* r = q->next;
      // The run must be one straight line on which r's start lies.
      const zcoord_tag a = itemstart(first), b = itemend(end);
      const float dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
      if (!(l > 0.0f)) continue;
      auto off = [&](zcoord_tag p) { return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / l; };
      bool straight = true;
      for (const zitem* it = first; it != q && straight; it = it->next)
        straight = it->type == ITEM_LINE && !(asline(it)->geom.radius > 0.0f) && off(itemend(it)) < 0.005f;
      if (!straight || !(off(itemstart(r)) < 0.005f)) continue;
      // One item from the run's start to r's start.
      zitem* gone = first->next;
      end->next = nullptr;
      first->next = nullptr;
      idelitemlist_impl(&gone);
      q->next = nullptr;
      idelitemlist_impl(&q);
      const zcoord_tag to = itemstart(r);
      setitemend(1, &to, first);
      first->next = r;
      return;
    }
  }
}

namespace {

// The open chain cut wherever two of its items cross away from their ends;
// a pinched stretch then closes into a loop of its own at the crossing.
void splitatowncrossings(zitem* chain) {
  auto interior = [](const zitem* it, zcoord_tag p) {
    return dist(p, itemstart(it)) > 0.005f && dist(p, itemend(it)) > 0.005f;
  };
  auto cut = [](zitem* it, zcoord_tag p) {
    zitem* rest = icopyitem_impl(it);
    rest->next = it->next;
    it->next = rest;
    setitemend(1, &p, it);
    setitemend(2, &p, rest);
  };
  for (int guard = 0; guard < 1000; ++guard) {
    bool found = false;
    for (zitem* a = chain; a != nullptr && !found; a = a->next) {
      if (a->type != ITEM_LINE) continue;
      for (zitem* b = a->next != nullptr ? a->next->next : nullptr; b != nullptr && !found; b = b->next) {
        if (b->type != ITEM_LINE) continue;
        int16_t n = 0;
        zcoord_tag x[2] = {{0, 0}, {0, 0}};
        iintersect_impl(&asline(a)->geom, &asline(b)->geom, &n, &x[0], &x[1]);
        for (int k = 0; k < n && k < 2 && !found; ++k) {
          const zcoord_tag p = x[k];
          if (!std::isfinite(p.x) || !std::isfinite(p.y) || !interior(a, p) || !interior(b, p)) continue;
          cut(b, p);
          cut(a, p);
          found = true;
        }
      }
    }
    if (!found) return;
  }
}

// The closed loop the stretch makes where it crosses itself, or none when
// it makes none or one too thin to mesh. The stretch is used up.
zitem* loopofstretch(zitem* stretch) {
  if (stretch == nullptr) return nullptr;
  splitatowncrossings(stretch);
  zitemtree* tree = nullptr;
  // The tree takes the items over.
  buildlooptree(&stretch, &tree);
  if (tree == nullptr) return nullptr;
  zitem* gaps = nullptr;
  zholesec* loops = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  formloops(7, 0.005f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  zitem* loop = copyloopitems(loops);
  CleanUpHoleSecStruct_impl(&loops);
  if (tree != nullptr) ideletetree_impl(&tree);
  if (loop == nullptr) return nullptr;
  zcoord_tag s{0, 0}, e{0, 0};
  chainends(loop, &s, &e);
  const bool closes = std::fabs(s.x - e.x) < 0.005f && std::fabs(s.y - e.y) < 0.005f;
  if (!closes || !(calcchainarea(loop) > 0.01f * listlength(loop))) idelitemlist_impl(&loop);
  return loop;
}

}  // namespace

zitem* cutslitsintooutline(const zitemlistnode* slits, zitem** inner) {
  zitem* split = nullptr;
  for (const zitemlistnode* g = slits; g != nullptr && *inner != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zcoord_tag A = itemstart(g->items), B = itemend(lastof(g->items));
    zcoord_tag A1{0, 0}, B1{0, 0};
    if (nearestitem(*inner, A, &A1, nullptr) == nullptr || nearestitem(*inner, B, &B1, nullptr) == nullptr) continue;
    auto on = [](zcoord_tag p, zcoord_tag q) { return std::fabs(p.x - q.x) < 0.005f && std::fabs(p.y - q.y) < 0.005f; };
    const bool onA = on(A, A1), onB = on(B, B1);
    if ((!onA || !onB) && !(std::fabs(std::hypot(A1.x - B1.x, A1.y - B1.y) - 0.02f) < 0.005f)) continue;
    zitem* slit = copyof(g->items);
    if (!onA) {
      zitem* in = straightline(A1, A, 102);
      in->next = slit;
      slit = in;
    }
    if (!onB) append(&slit, straightline(B, B1, 102));
    for (zitem* it = slit; it != nullptr; it = it->next) setitemrule(it, 102);
    // The inner outline from B' round to A', the slit closing it again.
    splitchainatpoint(B1, inner);
    zitem* between = cutchainatpoint(A1, inner);
    if (listlength(between) > 2.0f * listlength(*inner)) {
      // The slit keeps the small side; the far side goes on as a loop of
      // its own where it closes on itself. Where it does not, dropping it
      // would leave most of the face unmeshed: the slit is left out.
      zitem* loop = loopofstretch(copyof(between));
      if (loop == nullptr) {
        append(inner, between);
        idelitemlist_impl(&slit);
        continue;
      }
      if (split == nullptr)
        split = loop;
      else
        idelitemlist_impl(&loop);
    }
    idelitemlist_impl(&between);
    append(inner, slit);
  }
  return split;
}

void splitslitsatgroups(const zitemlistnode* groups, zitem* outline) {
  for (const zitemlistnode* g = groups; g != nullptr; g = g->next)
    for (const zitem* a = g->items; a != nullptr && a->next != nullptr; a = a->next) {
      const zitem* b = a->next;
      if (itemrule(a) != 14 || itemrule(b) != 14) continue;
      const zcoord_tag t = endtangent(a), u = starttangent(b);
      if (!(t.x * u.x + t.y * u.y > 0.999f)) continue;
      const zcoord_tag v = itemend(a);
      zcoord_tag x{0, 0};
      float pos = 0.0f;
      zitem* o = nearestitem(outline, v, &x, &pos);
      if (o == nullptr || itemrule(o) != 102 || !(std::fabs(x.x - v.x) < 0.005f && std::fabs(x.y - v.y) < 0.005f)) continue;
      zcoord_tag q{0, 0};
      float at = 0.0f, d = 0.0f;
      if (!projpointitem(v, o, &q, &at, &d) || !(at > 0.01f && at < itemlength(o) - 0.01f)) continue;
      zitem* copy = icopyitem_impl(o);
      copy->next = o->next;
      o->next = copy;
      setitemend(1, &v, o);
      setitemend(2, &v, copy);
    }
  for (zitem* it = outline; it != nullptr; it = it->next)
    if (itemrule(it) == 102) setitemrule(it, 1);
}

namespace {

// The point moved 0.02 against the right-hand normal of the item at its
// start or end: a little way into the board beside it.
zcoord_tag besideitem(const zitem* item, bool atend) {
  const zcoord_tag p = atend ? itemend(item) : itemstart(item);
  const zcoord_tag n = rightnormal(item, atend);
  return {p.x - 0.02f * n.x, p.y - 0.02f * n.y};
}

zcoord_tag nearestpoint(zitem* list, zcoord_tag p) {
  zcoord_tag q = p;
  nearestitem(list, p, &q, nullptr);
  return q;
}

}  // namespace

void slitshortsides(zitem* items, zitem** outline, float w) {
  if (items == nullptr || outline == nullptr || *outline == nullptr) return;
  std::vector<zitem*> v;
  for (zitem* it = items; it != nullptr; it = it->next) v.push_back(it);
  const size_t n = v.size();
  if (n < 3) return;
  for (size_t k = 0; k < n && *outline != nullptr; ++k) {
    zitem* p = v[k];
    zitem* pp = v[(k + n - 1) % n];
    zitem* pn = v[(k + 1) % n];
    if (itemrule(p) != 14 || p->type != ITEM_LINE) continue;
    const float d = itemlength(p);
    if (!(d > w - 0.005f && d < 2.0f * w)) continue;
    const zcoord_tag S = itemstart(p), E = itemend(p);
    if (itemrule(pp) == 0 && itemrule(pn) == 1) {
      const zcoord_tag X = nearestpoint(*outline, besideitem(p, true));
      if (!(dist(X, E) > 0.01f)) continue;
      // The outline from X round to E, then the slit E, S, X.
      splitchainatpoint(X, outline);
      zitem* rest = cutchainatpoint(E, outline);
      idelitemlist_impl(&rest);
      zitem* slit = straightline(E, S, 102);
      slit->next = straightline(S, X, 102);
      append(outline, slit);
      setitemend(1, &X, p);
      setitemend(2, &X, pn);
    } else if (itemrule(pp) == 1 && itemrule(pn) == 0) {
      const zcoord_tag X = nearestpoint(*outline, besideitem(p, false));
      if (!(dist(X, S) > 0.01f)) continue;
      // The outline from S round to X, then the slit X, E, S.
      splitchainatpoint(S, outline);
      zitem* rest = cutchainatpoint(X, outline);
      idelitemlist_impl(&rest);
      zitem* slit = straightline(X, E, 102);
      slit->next = straightline(E, S, 102);
      append(outline, slit);
      setitemend(1, &X, pp);
      setitemend(2, &X, p);
    }
  }
}

zitem* buildinneroutline(zedgefold* table, int n, zitem** outline, zitemlistnode* tabs, float w, bool manycuts,
                         zitemlistnode** chains107) {
  if (chains107 != nullptr) freelistchain(chains107);
  zitem* inner = nullptr;
  // A plain side closes the ring across the face. Any other side is a piece
  // of the face's own edge that the strip ends on: it goes into the outline
  // and the ring passes it by, running on from the inset to the gap.
  auto side = [&](const zitem* s) {
    if (s == nullptr) return;
    if (itemrule(s) == 14 || outline == nullptr) {
      zitem* c = copyof(s);
      reverseitemlist(&c);
      append(&inner, c);
    } else {
      routesidealongoutline(s, outline);
    }
  };
  for (int k = 0; k < n; ++k) {
    zedgefold* e = &table[k];
    append(&inner, copyof(e->extinset));
    if (e->cornerkind == 0 || e->cornerkind == 3) {
      side(e->endside);
      append(&inner, copyof(e->gap));
      side(e->nextstartside);
    }
  }
  for (zitem* it = inner; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) asline(it)->pointage = 0;
  dropbackwarditems(&inner);
  tidyoutline(&inner);
  mergeplainruns(&inner);
  // Short plain sides of the fold tabs get slits beside them; one pass finds
  // every slit a repeated pass would.
  if (n > 0 && outline != nullptr)
    for (zitemlistnode* g = tabs; g != nullptr; g = g->next) {
      bool plain = false, nocode = false;
      for (const zitem* it = g->items; it != nullptr; it = it->next) {
        plain = plain || itemrule(it) == 14;
        nocode = nocode || itemrule(it) == 0;
      }
      if (plain && nocode) slitshortsides(g->items, outline, w);
    }
  if (manycuts) breaktearpointruns(&inner);
  return inner;
}

int cutintoedgefolds(zfolddesign* design, zfoldface* face, zitem* copy, bool with107, zedgefold* table,
                     bool* wholeout) {
  int n = 0;
  zitem* run = nullptr;
  zitem* gap = nullptr;
  // The ends of run and gap, so that a long edge is gathered in one pass.
  zitem* runtail = nullptr;
  zitem* gaptail = nullptr;
  zitem* leading = nullptr;
  zitem* prev = nullptr;
  bool anyfold = false;
  *wholeout = false;
  auto close = [&](const char* tag) {
    if (n > 0 || run != nullptr) {
      limitcheck(n < kMaxEdgeFolds, tag);
      zedgefold* e = &table[n];
      std::memset(e, 0, sizeof *e);
      if (gap != nullptr && itemrule(gap) != 107) mergechain(gap, 0, 0.005f);
      e->run = run;
      e->gap = gap;
      ++n;
    } else {
      append(&leading, gap);
    }
    run = gap = nullptr;
    runtail = gaptail = nullptr;
  };
  auto add = [](zitem** list, zitem** tail, zitem* it) {
    if (*list == nullptr) *list = it;
    else (*tail)->next = it;
    *tail = it;
  };
  zitem* loose = nullptr;
  try {
    while (copy != nullptr) {
      zitem* it = copy;
      copy = copy->next;
      it->next = nullptr;
      loose = it;
      const bool cut = cutcodeditem(face, it, with107);
      anyfold = anyfold || !cut;
      bool closes = false;
      if (prev != nullptr) {
        const bool pcut = cutcodeditem(face, prev, with107);
        const int pr = itemrule(prev), r = itemrule(it);
        if (pcut && !cut) closes = true;
        if (((pr == 103) != (r == 103)) && (pr == 2 || r == 2)) closes = true;
        if (!pcut && !cut && !closes) {
          const zcoord_tag t1 = endtangent(prev), t2 = starttangent(it);
          const float dot = t1.x * t2.x + t1.y * t2.y;
          if (dot < 0.92f && nearfoldend(design, face, dot < 0.6f ? 1.0f : 0.25f, itemend(prev))) closes = true;
        }
      }
      if (closes) close("nedgefold");
      if (cut)
        add(&gap, &gaptail, it);
      else
        add(&run, &runtail, it);
      loose = nullptr;
      prev = it;
    }
    if (run != nullptr) {
      append(&gap, leading);
      leading = nullptr;
      limitcheck(n < kMaxEdgeFolds, "nedgefoldb");
      zedgefold* e = &table[n++];
      std::memset(e, 0, sizeof *e);
      e->run = run;
      e->gap = gap;
      return n;
    }
  } catch (...) {
    idelitemlist_impl(&loose);
    idelitemlist_impl(&copy);
    idelitemlist_impl(&run);
    idelitemlist_impl(&gap);
    idelitemlist_impl(&leading);
    freeedgefolds(table, n);
    throw;
  }
  if (n > 0) {
    append(&table[n - 1].gap, gap);
    append(&table[n - 1].gap, leading);
    return n;
  }
  append(&gap, leading);
  if (!anyfold && (design->edgecrush > 0 || (design->copynumber > 0 && design->nfaces == 1))) {
    *wholeout = true;
    if (gap != nullptr && itemrule(gap) != 107) mergechain(gap, 0, 0.005f);
    std::memset(&table[0], 0, sizeof table[0]);
    table[0].run = gap;
    return 1;
  }
  idelitemlist_impl(&gap);
  return 0;
}

namespace {
// Each group's items copied into a loop of its own.
zholesec* loopsofgroups(const zitemlistnode* chain) {
  zholesec* head = nullptr;
  zholesec** slot = &head;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) {
    zholesec* l = allocholesec();
    l->items = copyof(g->items);
    *slot = l;
    slot = &l->next;
  }
  return head;
}
}  // namespace

void splitcutedgeruns(zedgefold* table, int count) {
  std::vector<zedgechains> records(static_cast<size_t>(std::max(count, 0)));
  for (int k = 0; k < count; ++k) records[static_cast<size_t>(k)] = {table[k].run, table[k].endside};
  splitatneighbourends(records.data(), count);
}

bool cutedgefolds(zfolddesign* design, const zfoldface* face, zedgefold* table, int* count,
                  zitemlistnode* rule107) {
  for (const zitem* it = face->outlineitems; it != nullptr; it = it->next)
    if (itemrule(it) == 108 || itemrule(it) == 109) return false;
  const float least = 1.7f * design->caliper() + 1.0f;
  bool made = false;
  for (int k = 0; k < *count && *count < kMaxEdgeFolds; ++k) {
    zitem* gap = table[k].gap;
    if (gap == nullptr) continue;
    zitemlistnode* chain = nullptr;
    for (zitemlistnode* c = rule107; c != nullptr && chain == nullptr; c = c->next)
      if (c->items != nullptr && chaincovered(gap, c->items)) chain = c;
    const bool edge =
        itemrule(gap) == 105 || chain != nullptr || (design->edgecrush > 0 && listlength(gap) >= least);
    if (!edge) continue;
    // The gap becomes the run of an edge fold of its own, after this one.
    std::memmove(&table[k + 2], &table[k + 1], sizeof(zedgefold) * static_cast<size_t>(*count - k - 1));
    std::memset(&table[k + 1], 0, sizeof(zedgefold));
    table[k + 1].run = gap;
    table[k + 1].linked = chain;
    table[k].gap = nullptr;
    ++*count;
    ++k;
    made = true;
  }
  return made;
}

namespace {

// The inner loops as tab loops: a single fold in one gets a strip of its
// own (appended to the strips) and its rectangle as a further loop of kind
// 3; loop vertices snap onto the strips; when loops were added, those that
// repeat another go. The loop records stay where they were; new loops get
// records of their own.
void tabloopstrips(zfolddesign* design, zitemlistnode** strips, zholesec** loops) {
  if (loops == nullptr || *loops == nullptr) return;
  std::vector<std::pair<zitemlistnode*, zholesec*>> held;
  zitemlistnode* tabs = nullptr;
  for (zholesec* l = *loops; l != nullptr; l = l->next) {
    // The steps move and drop items: a tree over them would go stale.
    releasetree(&l->tree);
    zitemlistnode* node = alloclistnode();
    node->items = l->items;
    node->value = l->cls;
    appendgroup(&tabs, node);
    held.push_back({node, l});
  }
  const size_t before = held.size();
  appendgroup(strips, freefoldstrips(design, &tabs));
  snaploopstogroups(*strips, tabs);
  size_t after = 0;
  for (const zitemlistnode* node = tabs; node != nullptr; node = node->next) ++after;
  if (after > before) dropduplicateloops(&tabs);
  zholesec* rebuilt = nullptr;
  zholesec** slot = &rebuilt;
  std::vector<char> kept(held.size(), 0);
  for (zitemlistnode* node = tabs; node != nullptr; node = node->next) {
    zholesec* rec = nullptr;
    for (size_t k = 0; k < held.size() && rec == nullptr; ++k)
      if (held[k].first == node) rec = held[k].second, kept[k] = 1;
    if (rec == nullptr) {
      rec = allocholesec();
      rec->cls = static_cast<int16_t>(node->value);
    }
    rec->items = node->items;
    node->items = nullptr;
    *slot = rec;
    slot = &rec->next;
  }
  *slot = nullptr;
  // A repeated loop's items went with its node.
  for (size_t k = 0; k < held.size(); ++k)
    if (!kept[k]) {
      held[k].second->items = nullptr;
      held[k].second->next = nullptr;
      releaseholesec(held[k].second);
    }
  freelistchain(&tabs);
  *loops = rebuilt;
}

}  // namespace

namespace {
// Every outline item that a line crosses away from its ends is split there,
// so that the respaced lines of a bent face end on outline vertices.
void splitoutlineatlines(const zitem* lines, zitem* outline) {
  for (const zitem* l = lines; l != nullptr; l = l->next) {
    if (l->type != ITEM_LINE) continue;
    for (zitem* o = outline; o != nullptr; o = o->next) {
      if (o->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag x[2] = {{0, 0}, {0, 0}};
      iintersect_impl(&asline(o)->geom, &asline(l)->geom, &n, &x[0], &x[1]);
      for (int k = 0; k < n && k < 2; ++k) {
        const zcoord_tag p = x[k];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (samepoint(p, itemstart(o)) || samepoint(p, itemend(o))) continue;
        // The second crossing, if any, is found again on the later piece.
        zitem* rest = icopyitem_impl(o);
        rest->next = o->next;
        o->next = rest;
        setitemend(1, &p, o);
        setitemend(2, &p, rest);
        break;
      }
    }
  }
}
}  // namespace

zitemlistnode* makeedgefolds(zfolddesign* design, zdoc_tag* doc, zfoldface* face, zitem** outline, zitemlistnode* loopgroups,
                             zholesec* holes, zholesec** innerloops, zitemlistnode** rule107, float shortest,
                             bool manycuts, zitem** pending, zedgesnapshot* snapshot) {
  zitem* copy = copyof(*outline);
  if (copy == nullptr) return nullptr;
  startatlongest(&copy);
  const float area = calcchainarea(copy), perimeter = listlength(copy);
  const float caliper = design->caliper();
  const bool narrow = perimeter * 1.5f * caliper > area;
  if (design->faceside == 0 || design->bentfolds == 0) setdesignfoldflags(doc, design);
  const bool with107 = rule107 != nullptr && *rule107 != nullptr;
  std::unique_ptr<zedgefold[]> table(new zedgefold[kMaxEdgeFolds]);
  std::memset(table.get(), 0, sizeof(zedgefold) * kMaxEdgeFolds);
  bool whole = false;
  int n = cutintoedgefolds(design, face, copy, with107, table.get(), &whole);
  if (n == 0) return singlegroup(manycuts, copyof(*outline));
  try {
    dropshortedgefolds(design, table.get(), caliper, shortest, &n);
    const bool cutedge =
        !whole && !narrow && n > 0 && cutedgefolds(design, face, table.get(), &n, with107 ? *rule107 : nullptr);
    float lastwidth = 0.0f, largest = 0.0f;
    if (n > 0) edgefoldprofiles(design, table.get(), n, &lastwidth, &largest);
    bool removed = false, twoinsets = false;
    if (whole) {
      if (table[0].extinset == nullptr) {
        freeedgefolds(table.get(), n);
        return singlegroup(manycuts, copyof(*outline));
      }
      removed = true;
    } else if (n > 0) {
      if (n <= 2 && largest * perimeter > area) {
        if (n == 2)
          twoinsets = narrowtwoinsets(table.get());
        else
          narrowoneinset(&table[0], largest);
      }
      for (int k = 0; k < n; ++k) joinedgefoldcorner(&table[k], &table[(k + 1) % n], lastwidth, outline);
      removed = dropnarrowedgefolds(design, table.get(), &n) > 0;
    }
    if (n == 0) {
      return singlegroup(manycuts, copyof(*outline));
    }
    if (removed) {
      for (int k = 0; k < n; ++k) {
        idelitemlist_impl(&table[k].endside);
        idelitemlist_impl(&table[k].nextstartside);
      }
      edgefoldprofiles(design, table.get(), n, &lastwidth, &largest);
      for (int k = 0; k < n; ++k) joinedgefoldcorner(&table[k], &table[(k + 1) % n], lastwidth, outline);
      closeedgefoldsides(table.get(), n);
    }
    for (int k = 0; k < n; ++k) matchinsetvertices(design, &table[k]);
    if (design->bentfolds == 1) mirrorsides(table.get(), n);
    if (cutedge && !whole) splitcutedgeruns(table.get(), n);
    const float meshsize = 0.22f * largest + 0.01f;
    zitemlistnode* strips = nullptr;
    zitemlistnode* slits = nullptr;
    // The recorded strip sides wait with the pending items (none kept
    // without a list to take them).
    zitem* scratch = nullptr;
    zitem** sides = pending != nullptr ? pending : &scratch;
    for (int k = 0; k < n; ++k)
      appendgroup(&strips, buildedgefoldstrips(design, table.get(), meshsize, k, n, outline, &slits, sides));
    idelitemlist_impl(&scratch);
    groupextents(strips);
    splitslitsatgroups(strips, *outline);
    zitem* inner = buildinneroutline(table.get(), n, outline, loopgroups, largest, manycuts, rule107);
    // Two insets narrowed until they met may pinch the flat part in two.
    zitem* second = nullptr;
    if (inner != nullptr && twoinsets) second = splitinneroutline(&inner);
    // An inner outline that stays in one part is tidied.
    if (inner != nullptr && second == nullptr) tidyinneroutline(&inner);
    if (inner != nullptr) {
      zitem* off = cutslitsintooutline(slits, &inner);
      if (off != nullptr && (second == nullptr || listlength(off) > listlength(second))) {
        idelitemlist_impl(&second);
        second = off;
      } else {
        idelitemlist_impl(&off);
      }
    }
    if (second != nullptr) {
      zitem* off = cutslitsintooutline(slits, &second);
      idelitemlist_impl(&off);
    }
    freelistchain(&slits);
    tabloopstrips(design, &strips, innerloops);
    freeedgefolds(table.get(), n);
    zitemlistnode* regions = nullptr;
    if (inner != nullptr && calcchainarea(inner) > 0.0f) regions = newgroup(copyof(inner), 0);
    if (second != nullptr && calcchainarea(second) > 0.0f)
      appendgroup(&regions, newgroup(second, 0));
    else
      idelitemlist_impl(&second);
    groupextents(regions);
    // The outline gets a vertex under every strip vertex on it before the
    // rays of the bend lines look for the outline items they cross.
    splitlistatgroupvertices(strips, *outline);
    // Bend lines go into the flat region along the face's bend-line spacing.
    zitem* lines = facebendlines(design, face, inner);
    if (lines != nullptr) {
      bendlinespacing(design, face);
      float spacing = bendlinestep(face);
      zitem* kept = nullptr;
      if (face->facebend != nullptr && face->facebend->bendface) {
        // A bend face gets evenly spaced lines; the rulings cut the pieces.
        kept = copyof(lines);
        if (respacebendlines(design, inner, n, &spacing, &lines)) {
          trimbendlines(inner, &lines, std::fmin(meshsize, 0.7f));
          splitoutlineatlines(lines, *outline);
        } else {
          idelitemlist_impl(&kept);
        }
      } else {
        trimbendlines(inner, &lines, meshsize);
      }
      snapbendlineends(lines, strips);
      // Trimming may have left none to place.
      if (lines != nullptr) {
        placebendlines(design, lines, spacing, kept, regions);
        splitstripsbyrays(*outline, regions, spacing);
        splitlargestrips(design, regions, spacing);
        mergebendlinegroups(lines, &strips, *outline);
        splitloopsatbendlines(lines, holes, innerloops != nullptr ? *innerloops : nullptr);
      }
      idelitemlist_impl(&kept);
    }
    idelitemlist_impl(&lines);
    idelitemlist_impl(&inner);
    // Loops are meshed to the face's bend spacing.
    if (face->facebend != nullptr) {
      const float step = bendlinestep(face);
      subdivideloopitems(holes, step);
      if (innerloops != nullptr) subdivideloopitems(*innerloops, step);
    }
    if (snapshot != nullptr) {
      snapshot->strips = loopsofgroups(strips);
      snapshot->regions = loopsofgroups(regions);
    }
    for (zitemlistnode* g = strips; g != nullptr; g = g->next) closeloopgapsbyrule(g->items);
    appendgroup(&strips, regions);
    return strips;
  } catch (...) {
    // Entries moved down or dropped are cleared, so every entry can be freed.
    freeedgefolds(table.get(), kMaxEdgeFolds);
    throw;
  }
}
