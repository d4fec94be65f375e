#include "core/fold/mates.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/labelchains.h"
#include "core/fold/linkrecords.h"
#include "core/fold/refold.h"
#include "core/fold/refoldservices.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/doc.h"

namespace {

constexpr float kDegree = 0.01745329f;

bool kind3(const zfoldmate* m) { return m->kind == 3; }

// The shapes have as many items, lengths within 0.005, and one turn and
// shift (mirrored when both lie on the inside) carries the first onto the
// second.
bool sameshape(const zfoldmate* a, const zfoldmate* b, float t[6]) {
  const zitem* sa = a->shape != nullptr ? a->shape : a->markers;
  const zitem* sb = b->shape != nullptr ? b->shape : b->markers;
  if (sa == nullptr || sb == nullptr) {
    // Points without a shape meet point to point.
    t[0] = 1, t[1] = 0, t[2] = 0, t[3] = 1;
    t[4] = b->point[0] - a->point[0];
    t[5] = b->point[1] - a->point[1];
    return sa == sb;
  }
  // Labels seen from the inside on both sides meet mirrored.
  const bool mirror = a->side == 2 && b->side == 2;
  ztransform_tag m{};
  if (!chainscongruent(sa, sb, mirror, &m)) return false;
  t[0] = m.m11, t[1] = m.m21, t[2] = m.m12, t[3] = m.m22;
  t[4] = m.tx, t[5] = m.ty;
  return true;
}

void invert2d(const float t[6], float out[6]) {
  const float det = t[0] * t[3] - t[1] * t[2];
  if (std::fabs(det) < 1e-8f) {
    const float id[6] = {1, 0, 0, 1, 0, 0};
    for (int k = 0; k < 6; ++k) out[k] = id[k];
    return;
  }
  out[0] = t[3] / det, out[1] = -t[1] / det, out[2] = -t[2] / det, out[3] = t[0] / det;
  out[4] = -(out[0] * t[4] + out[2] * t[5]);
  out[5] = -(out[1] * t[4] + out[3] * t[5]);
}

// How far the mate's point, carried onto its fold's line, lies from its
// own marker line: the side whose fold runs nearer its marker makes the
// mate fold.
float foldtomarkers(const zfoldmate* m) {
  const zcoord_tag q{m->point[0], m->point[1]};
  zcoord_tag onfold = q, onmarker{};
  if (m->fold != nullptr && m->fold->items != nullptr) nearestitem(m->fold->items, q, &onfold, nullptr);
  if (m->markers == nullptr || nearestitem(m->markers, onfold, &onmarker, nullptr) == nullptr) return 0.0f;
  return std::hypot(onmarker.x - onfold.x, onmarker.y - onfold.y);
}

zpt3 matepoint3d(zfoldmate* m) {
  zpt3 p{0, 0, 0}, n{0, 0, 0};
  if (m->design != nullptr && m->face != nullptr) getfacepoint3d(m->design, m->face, m->point, &p, &n);
  return p;
}

void link(zfoldmate* m, zfoldmate* p, const float t[6]) {
  m->partner = p;
  m->partnerdesign = p->design;
  m->engaged = 1;
  for (int k = 0; k < 6; ++k) m->transform[k] = t[k];
  p->partner = m;
  p->partnerdesign = m->design;
  p->engaged = 1;
  invert2d(t, p->transform);
}

void release(zfoldmate* m) {
  m->engaged = 0;
  m->partner = nullptr;
  m->partnerdesign = nullptr;
  m->driving = 0;
}

void notechange(z3dchange* record, zfoldmate* m, int kind) {
  if (record == nullptr) return;
  z3dmatechange* c = new z3dmatechange;
  c->mate = m;
  c->kind = static_cast<int16_t>(kind);
  c->next = record->mates;
  record->mates = c;
}

std::vector<zfolddesign*> gathered(zfoldmate* m) {
  zfolddesign* group[100];
  zfoldmate* mates[100];
  int n = 0;
  collectmated(m->design, true, group, mates, &n, 100);
  if (n == 0) group[n++] = m->design;
  return distinctmasters(group, n);
}

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

}  // namespace

void removematefolds(std::vector<zfolddesign*>& designs, zfoldmate* m) {
  if (m == nullptr) return;
  zfoldmate* p = m->partner;
  // The mates' own designs hold their records even where only the masters
  // were gathered.
  std::vector<zfolddesign*> all = designs;
  for (zfolddesign* d : {m->design, p != nullptr ? p->design : nullptr})
    if (d != nullptr && std::find(all.begin(), all.end(), d) == all.end()) all.push_back(d);
  for (zfolddesign* d : all)
    for (zfold** slot = &d->matefolds; *slot != nullptr;) {
      zfold* f = *slot;
      const bool ours = f->sourcefold != nullptr && (f->sourcefold == m->fold || (p != nullptr && f->sourcefold == p->fold));
      if (!ours) {
        slot = &f->masterlink;
        continue;
      }
      *slot = f->masterlink;
      f->masterlink = nullptr;
      freefold(f);
    }
  m->matefold = nullptr;
  if (p != nullptr) p->matefold = nullptr;
  // The records are only looked for by address: one the design no longer
  // lists went back with its list.
  std::vector<zfoldjoint*> held = m->links;
  if (p != nullptr) held.insert(held.end(), p->links.begin(), p->links.end());
  std::vector<zfoldjoint*> removed;
  for (zfoldjoint* j : held) {
    if (std::find(removed.begin(), removed.end(), j) != removed.end()) continue;
    for (zfolddesign* d : all)
      if (unlinklinkrecord(d, j)) {
        removed.push_back(j);
        break;
      }
  }
  m->links.clear();
  if (p != nullptr) p->links.clear();
  for (zfolddesign* d : all)
    for (zfoldmate* o = d->mates; o != nullptr; o = o->next)
      for (zfoldjoint* j : removed)
        if (std::find(o->links.begin(), o->links.end(), j) != o->links.end()) {
          o->links.clear();
          break;
        }
  for (zfoldjoint* j : removed) givelinkrecord(&j);
}

namespace {

struct zangle {
  zfold* fold;
  float values[3];
};

std::vector<zangle> saveangles(zfolddesign* a, zfolddesign* b) {
  std::vector<zangle> out;
  // A pair on one design keeps its folds once.
  const zfolddesign* pair[2] = {a, b != a ? b : nullptr};
  for (const zfolddesign* d : pair) {
    if (d == nullptr) continue;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) out.push_back({f, {f->angle, f->angle2, f->value3}});
  }
  return out;
}

// Far from the outline a crossing count is enough to tell inside from
// outside; near it the caller needs no answer.
bool insideoutline(const zitem* outline, float x, float y) {
  bool inside = false;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if ((g.starty > y) != (g.endy > y)) {
      const float cx = g.startx + (y - g.starty) * (g.endx - g.startx) / (g.endy - g.starty);
      if (cx > x) inside = !inside;
    }
  }
  return inside;
}

// How near a fold's line comes to a point; a fold without items is its
// straight run from start to end.
float foldreach(const zfold* g, float x, float y) {
  if (g->items != nullptr) return idistfromlines_impl({x, y}, g->items);
  const float dx = g->end[0] - g->start[0], dy = g->end[1] - g->start[1];
  const float l2 = dx * dx + dy * dy;
  float u = l2 > 1e-12f ? ((x - g->start[0]) * dx + (y - g->start[1]) * dy) / l2 : 0.0f;
  u = std::clamp(u, 0.0f, 1.0f);
  return std::hypot(x - g->start[0] - u * dx, y - g->start[1] - u * dy);
}

}  // namespace

zfoldmate* findmatepartner(zdoc_tag* doc, zfoldmate* m, float t[6]) {
  if (doc == nullptr || doc->foldmodel == nullptr || m == nullptr || m->design == nullptr) return nullptr;
  const zpt3 q = matepoint3d(m);
  for (int pass = 0; pass < 2; ++pass) {
    zfoldmate* best = nullptr;
    float bestd = 1e10f;
    float bestt[6] = {1, 0, 0, 1, 0, 0};
    for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
      if (d->invisible != m->design->invisible || (pass == 0) != (d == m->design)) continue;
      for (zfoldmate* x = d->mates; x != nullptr; x = x->next) {
        if (x == m || kind3(x) == kind3(m) || x->engaged != 0 || strcasecmp(x->name, m->name) != 0) continue;
        float tt[6];
        if (!sameshape(m, x, tt)) continue;
        const zpt3 p = matepoint3d(x);
        const float dist = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        if (dist < bestd) {
          bestd = dist;
          best = x;
          for (int k = 0; k < 6; ++k) bestt[k] = tt[k];
        }
      }
    }
    if (best != nullptr) {
      if (t != nullptr)
        for (int k = 0; k < 6; ++k) t[k] = bestt[k];
      return best;
    }
  }
  return nullptr;
}

zfold* makematefold(zfoldmate* m) {
  zfoldmate* p = m->partner;
  zfold* f = m->fold;
  if (p == nullptr || f == nullptr || p->design == nullptr) return nullptr;
  zfolddesign* q = p->design;
  for (zfold* g = q->matefolds; g != nullptr; g = g->masterlink)
    if (g->sourcefold == f) {
      g->matefold = 1;
      return g;
    }
  const float* t = m->transform;
  const float rx = t[0] * f->refpoint[0] + t[2] * f->refpoint[1] + t[4];
  const float ry = t[1] * f->refpoint[0] + t[3] * f->refpoint[1] + t[5];
  float dx = t[0] * f->direction[0] + t[2] * f->direction[1];
  float dy = t[1] * f->direction[0] + t[3] * f->direction[1];
  const float dl = std::hypot(dx, dy);
  if (dl > 1e-7f) dx /= dl, dy /= dl;
  const float tol = 2 * q->caliper() + 5;
  for (zfold* g = q->foldlist; g != nullptr; g = g->masterlink) {
    if (g->firstface != p->face && g->secondface != p->face) continue;
    // A long fold passes near the point even when both its ends are far.
    if (!(foldreach(g, rx, ry) < tol)) continue;
    if (std::fabs(g->direction[0] * dx + g->direction[1] * dy) > 0.99f) return nullptr;
  }
  // Carried well away from the partner face, the point must lie outside it.
  if (p->face == nullptr || p->face->outlineitems == nullptr) return nullptr;
  if (idistfromlines_impl({rx, ry}, p->face->outlineitems) >= tol && insideoutline(p->face->outlineitems, rx, ry))
    return nullptr;
  zfold* n = newfold();
  n->items = f->items != nullptr ? icopyitemlist_impl(f->items, nullptr) : nullptr;
  // Arcs go over with their centres and, under a mirror, their sense.
  const ztransform_tag carry{t[4], t[5], t[0], t[2], t[1], t[3]};
  for (zitem* i = n->items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) transgeomline(&carry, &asline(i)->geom);
  n->start[0] = t[0] * f->start[0] + t[2] * f->start[1] + t[4];
  n->start[1] = t[1] * f->start[0] + t[3] * f->start[1] + t[5];
  n->end[0] = t[0] * f->end[0] + t[2] * f->end[1] + t[4];
  n->end[1] = t[1] * f->end[0] + t[3] * f->end[1] + t[5];
  if (n->items != nullptr && n->items->type == ITEM_LINE) {
    zitem* last = n->items;
    while (last->next != nullptr) last = last->next;
    if (last->type == ITEM_LINE) {
      n->start[0] = asline(n->items)->geom.startx;
      n->start[1] = asline(n->items)->geom.starty;
      n->end[0] = asline(last)->geom.endx;
      n->end[1] = asline(last)->geom.endy;
    }
  }
  n->design = m->design;
  n->sourcefold = f;
  n->firstface = p->face;
  n->angle = f->angle;
  n->angle2 = f->angle2;
  n->value3 = f->value3;
  n->foldkind = f->foldkind;
  n->linekind = f->linekind;
  n->kind = f->kind;
  n->flagbyte = f->flagbyte;
  n->refpoint[0] = rx;
  n->refpoint[1] = ry;
  const float l = std::hypot(n->end[0] - n->start[0], n->end[1] - n->start[1]);
  if (l >= 0.005f) n->direction[0] = (n->end[0] - n->start[0]) / l, n->direction[1] = (n->end[1] - n->start[1]) / l;
  n->matefold = 1;
  n->frame = kIdentity3d;
  zfold** slot = &q->matefolds;
  while (*slot != nullptr) slot = &(*slot)->masterlink;
  *slot = n;
  return n;
}

void makematefolds(zdoc_tag* doc, zfoldmate* m, int mode) {
  zfoldmate* p = m->partner;
  if (p == nullptr) return;
  std::vector<zfolddesign*> masters = gathered(m);
  for (zfolddesign* d : masters) freedesign3ddata(doc, d);
  bool mside = true;
  if (m->fold == nullptr && p->fold != nullptr) mside = false;
  if (m->fold != nullptr && p->fold != nullptr) mside = !(foldtomarkers(p) < foldtomarkers(m));
  zfoldmate* chosen = mside ? m : p;
  zfoldmate* other = mside ? p : m;
  chosen->matefold = chosen->fold != nullptr ? makematefold(chosen) : nullptr;
  other->matefold = nullptr;
  if (m->fold == nullptr && p->fold == nullptr && p->face != nullptr && m->face != nullptr) {
    const float ap = std::fabs(calcchainarea(p->face->outlineitems));
    const float am = std::fabs(calcchainarea(m->face->outlineitems));
    chosen = ap > am ? p : m;
    other = chosen == p ? m : p;
  }
  chosen->driving = 1;
  other->driving = 0;
  if (mode != 2) refoldset(doc, masters, doc->foldmodel->designlist, true);
}

// ---- the walk from a pair's two faces

namespace {

bool hasface(const zfold* f, const zfoldface* face) { return f->firstface == face || f->secondface == face; }

bool ownsfold(const zfolddesign* d, const zfold* fold) {
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f == fold) return true;
  return false;
}

void clearreached(zfolddesign* d) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->reached = 0;
}

// How a face is reached in the walk: the fold that led to it and the face
// before it; the pair's two faces are the roots.
struct zreach {
  zfold* via = nullptr;
  zfoldface* from = nullptr;
  int root = 0;  // 1 the driving mate's face, 2 its partner's
};

}  // namespace

int classifyfoldforface(zfolddesign* design, zfold* fold, zfoldface* face) {
  if (design == nullptr || fold == nullptr || face == nullptr) return 0;
  if (hasface(fold, face)) return 1;
  zfold* paired = pairedfold(design, fold);
  if (paired != nullptr && paired != fold && hasface(paired, face)) return 2;
  for (const zfoldmate* m = design->mates; m != nullptr; m = m->next)
    if (m->engaged != 0 && m->face == face && m->partner != nullptr && m->partner->face != nullptr &&
        hasface(fold, m->partner->face))
      return 3;
  return 0;
}

void collectfoldsforface(zfolddesign* design, zfoldface* face, const std::vector<zfold*>& taken,
                         std::vector<zfold*>* primary, std::vector<zfold*>* secondary) {
  if (design == nullptr || face == nullptr || primary == nullptr) return;
  std::vector<zfold*>* second = secondary != nullptr ? secondary : primary;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->excluded != 0) continue;
    if (std::find(taken.begin(), taken.end(), f) != taken.end()) continue;
    if (std::find(primary->begin(), primary->end(), f) != primary->end()) continue;
    if (std::find(second->begin(), second->end(), f) != second->end()) continue;
    const int c = classifyfoldforface(design, f, face);
    if (c == 1 || c == 3) primary->push_back(f);
    else if (c == 2) second->push_back(f);
  }
}

zfold* findmatejoint(zfolddesign* a, zfolddesign* b, zfold* fold, zfoldface** facea, zfoldface** faceb) {
  zfoldjoint* found = nullptr;
  for (zfolddesign* d : {a, b}) {
    if (d == nullptr || (d == b && b == a)) continue;
    for (zfoldjoint* j = d->joints; j != nullptr; j = j->next)
      if (j->kind == 4 && j->nfolds >= 2 && jointhasfold(j, fold)) found = j;
  }
  if (found == nullptr) return nullptr;
  if (facea != nullptr) *facea = found->faces[0];
  if (faceb != nullptr) *faceb = found->nfaces > 1 ? found->faces[1] : nullptr;
  return found->folds[0] == fold ? found->folds[1] : found->folds[0];
}

namespace {

// The folds of one design by face, the paired folds and the fold list's
// order, made once per walk: a walk over a large design looks at each
// face's own folds only.
struct zwalkindex {
  zfolddesign* design = nullptr;
  std::unordered_map<const zfoldface*, std::vector<zfold*>> byface;
  std::unordered_map<const zfold*, zfold*> paired;
  std::unordered_map<const zfold*, int> position;
  std::unordered_map<const zfoldface*, bool> faces;

  explicit zwalkindex(zfolddesign* d) : design(d) {
    int k = 0;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink, ++k) {
      position[f] = k;
      if (f->firstface != nullptr) byface[f->firstface].push_back(f);
      if (f->secondface != nullptr && f->secondface != f->firstface) byface[f->secondface].push_back(f);
    }
    for (zfoldjoint* j = d->joints; j != nullptr; j = j->next)
      if (j->kind == 4 && j->nfolds >= 2 && j->folds[0] != nullptr && j->folds[1] != nullptr) {
        paired[j->folds[0]] = j->folds[1];
        paired[j->folds[1]] = j->folds[0];
      }
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) faces[f] = true;
  }
  bool owns(const zfoldface* f) const { return faces.count(f) != 0; }
  const std::vector<zfold*>& at(const zfoldface* f) const {
    static const std::vector<zfold*> none;
    auto it = byface.find(f);
    return it != byface.end() ? it->second : none;
  }
  // The folds that touch the face (their own faces or through an engaged
  // mate on it), then those whose paired fold does, each in fold-list order.
  void collect(zfoldface* face, std::unordered_map<const zfold*, bool>& seen, std::vector<zfold*>* work) const {
    std::vector<zfold*> primary, secondary;
    auto take = [&](zfold* f, std::vector<zfold*>& into) {
      if (f == nullptr || f->excluded != 0 || seen.count(f) != 0 || position.count(f) == 0) return;
      seen[f] = true;
      into.push_back(f);
    };
    for (zfold* f : at(face)) take(f, primary);
    for (const zfoldmate* m = design->mates; m != nullptr; m = m->next)
      if (m->engaged != 0 && m->face == face && m->partner != nullptr && m->partner->face != nullptr)
        for (zfold* f : at(m->partner->face)) take(f, primary);
    for (zfold* f : at(face)) {
      auto it = paired.find(f);
      if (it != paired.end() && it->second != f) take(it->second, secondary);
    }
    auto bylist = [&](zfold* x, zfold* y) { return position.at(x) < position.at(y); };
    std::stable_sort(primary.begin(), primary.end(), bylist);
    std::stable_sort(secondary.begin(), secondary.end(), bylist);
    work->insert(work->end(), primary.begin(), primary.end());
    work->insert(work->end(), secondary.begin(), secondary.end());
  }
};

}  // namespace

std::vector<zfoldjoint*> buildmatechain(zfolddesign* a, zfolddesign* b, zfoldface* facem, zfoldface* facep,
                                        std::vector<zfold*> work) {
  std::vector<zfoldjoint*> made;
  if (a == nullptr || b == nullptr || facem == nullptr || facep == nullptr) return made;
  const zwalkindex ia(a);
  const zwalkindex ib(b);
  std::unordered_map<zfoldface*, zreach> reach;
  reach[facem].root = 1;
  reach[facep].root = 2;
  std::unordered_map<const zfold*, bool> done, seen;
  for (zfold* f : work) seen[f] = true;
  int loops = 0;
  for (size_t next = 0; next < work.size(); ++next) {
    zfold* f = work[next];
    if (done.count(f) != 0) continue;
    zfold* twin = findmatejoint(a, b, f, nullptr, nullptr);
    zfoldface* x = f->firstface;
    zfoldface* y = f->secondface;
    // A fold of one face, of the same face twice or left out closes
    // nothing and leads nowhere.
    if (x == nullptr || y == nullptr || x == y || f->excluded != 0) {
      done[f] = true;
      continue;
    }
    if (x->reached == 0) std::swap(x, y);
    done[f] = true;
    if (twin != nullptr) done[twin] = true;
    if (x->reached == 0) continue;  // reached through its paired fold only
    if (y->reached != 0) {
      ++loops;
      // The loop runs from the driving mate's face out to one end of the
      // fold and back from the other to its partner's face.
      zreach& rx = reach[x];
      zreach& ry = reach[y];
      if (rx.root == ry.root) continue;  // a loop of the design itself: its own joints hold it
      zfoldface* mside = rx.root == 1 ? x : y;
      zfoldface* pside = rx.root == 1 ? y : x;
      // Each fold with the face beyond it on the way; a step across a glue
      // (no fold) joins two faces into one.
      std::vector<zfold*> folds;
      std::vector<zfoldface*> faces;
      for (zfoldface* c = mside; c != nullptr && reach[c].from != nullptr; c = reach[c].from)
        if (reach[c].via != nullptr) {
          folds.insert(folds.begin(), reach[c].via);
          faces.insert(faces.begin(), c);
        }
      folds.push_back(f);
      faces.push_back(pside);
      for (zfoldface* c = pside; c != nullptr && reach[c].from != nullptr; c = reach[c].from)
        if (reach[c].via != nullptr) {
          folds.push_back(reach[c].via);
          faces.push_back(reach[c].from);
        }
      if (folds.size() > static_cast<size_t>(kJointFolds)) continue;
      // Four folds round a glued ring can be driven; other loops are left
      // to the pose.
      if (folds.size() != 4 || faces.size() != 4) continue;
      // On the driving design's list, whose mates hold it (a rebuild of
      // that list makes them forget it), naming the partner's design when
      // that is another one.
      zfoldjoint* j = newjoint(a, a != b ? b : nullptr, 2, folds.data(), faces.data(), 4, 0);
      j->statestamp = 0;
      j->state = 0;
      made.push_back(j);
      continue;
    }
    y->reached = 1;
    reach[y] = zreach{f, x, reach[x].root};
    (ia.owns(y) ? ia : ib).collect(y, seen, &work);
    (ia.owns(x) ? ia : ib).collect(x, seen, &work);
    // Through another engaged pair with a fold on the new face the walk
    // goes on from the partner's face.
    const zwalkindex& iy = ia.owns(y) ? ia : ib;
    for (const zfoldmate* g = iy.design->mates; g != nullptr; g = g->next) {
      const zfoldmate* q = g->partner;
      if (g->engaged == 0 || g->face != y || q == nullptr || q->face == nullptr || q->face->reached != 0) continue;
      if (g->fold == nullptr && q->fold == nullptr) continue;
      const zwalkindex* iq = ia.owns(q->face) ? &ia : ib.owns(q->face) ? &ib : nullptr;
      if (iq == nullptr) continue;  // a design the walk does not cover
      q->face->reached = 1;
      reach[q->face] = zreach{nullptr, y, reach[y].root};
      iq->collect(q->face, seen, &work);
    }
  }
  (void)loops;
  return made;
}

namespace {

// The ring's fold on the face: the mate's own fold when the ring holds it.
zfold* ringfoldat(const zfoldjoint* loop, const zfoldmate* m) {
  if (m->face == nullptr) return nullptr;
  zfold* first = nullptr;
  for (int k = 0; k < loop->nfolds && k < kJointFolds; ++k) {
    zfold* f = loop->folds[k];
    if (f == nullptr || !hasface(f, m->face)) continue;
    if (f == m->fold) return f;
    if (first == nullptr) first = f;
  }
  return first;
}

ztransform_tag asplacement(const float t[6]) { return ztransform_tag{t[4], t[5], t[0], t[2], t[1], t[3]}; }

void appendlink(zfolddesign* d, zlinkentry* e) {
  zlinkentry** slot = &d->links;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = e;
}

// The pair's glue entries: the solver lays a ring out across the glue and
// closes it in space only through them. The side whose face the ring's fold
// borders names that fold; the fold then acts on the partner's face.
void gluering(zfoldmate* m, zfoldmate* p, zfoldjoint* loop) {
  if (m->glue != nullptr || p->glue != nullptr || m->design == nullptr || p->design == nullptr ||
      m->face == nullptr || p->face == nullptr)
    return;
  zfold* fm = ringfoldat(loop, m);
  zfold* fp = fm == nullptr ? ringfoldat(loop, p) : nullptr;
  if (fm == nullptr && fp == nullptr) return;
  zlinkentry* em = new zlinkentry;
  zlinkentry* ep = new zlinkentry;
  const bool mirrored = m->side == 2 && p->side == 2;
  // The usual glue: a flap's outside on a panel's inside.
  // Mates that do not say which side of the board they lie on are glued
  // flap inside on panel; the closing turns that round when the ring then
  // folds against the angle asked for.
  em->side = static_cast<int16_t>(mirrored || !(m->side != 2 && p->side == 2) ? 2 : 1);
  ep->side = static_cast<int16_t>(mirrored || em->side == 1 ? 2 : 1);
  for (auto [e, own, other, fold] : {std::tuple{em, m, p, fm}, std::tuple{ep, p, m, fp}}) {
    e->kind = 1;
    e->active = 2;
    e->face = own->face;
    e->design = own->design;
    e->otherdesign = other->design != own->design ? other->design : nullptr;
    e->fold = fold;
    e->anchor[0] = own->point[0];
    e->anchor[1] = own->point[1];
    e->placement = asplacement(own->transform);
    e->partner = e == em ? ep : em;
    addjointtolink(loop, e);
    appendlink(own->design, e);
    own->glue = e;
  }
}

// Whether the solver brought the driven fold to the other side of flat
// from the angle asked for.
bool againstangle(const std::vector<zsavedangle>& reached, const zfold* drive, float degrees) {
  if (degrees == 0.0f) return false;
  for (const zsavedangle& a : reached)
    if (a.fold == drive && a.active > 0) return (a.angle < 0) != (degrees < 0);
  return false;
}

// The glue's sides exchanged where the mates leave them open; false when
// the pair has no such glue.
bool turnglueover(zfoldmate* m, zfoldmate* p) {
  zlinkentry* a = m->glue;
  zlinkentry* b = p->glue;
  if (a == nullptr || b == nullptr || a->partner != b || m->side == 2 || p->side == 2) return false;
  std::swap(a->side, b->side);
  return true;
}

bool unlinkentry(zfolddesign* d, const zlinkentry* e) {
  if (d == nullptr) return false;
  for (zlinkentry** slot = &d->links; *slot != nullptr; slot = &(*slot)->next)
    if (*slot == e) {
      *slot = e->next;
      return true;
    }
  return false;
}

void deleteentry(zdoc_tag* doc, zlinkentry* e) {
  // Steps that turned its glued state over forget it.
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (z3dundostep* u = doc->foldmodel->undohead; u != nullptr; u = u->next) std::erase(u->gluelinks, e);
  delete e;
}

// A partner whose design has gone is never read again: its mates let go
// of it alone. Mates are looked for by address over the live designs and
// those on their way out (still whole).
void forgetgonepartners(zdoc_tag* doc, const zfolddesign* leaving = nullptr) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  std::unordered_set<const zfoldmate*> live;
  const zfolddesign* lists[2] = {doc->foldmodel->designlist, leaving};
  for (const zfolddesign* list : lists)
    for (const zfolddesign* d = list; d != nullptr; d = d->next)
      for (const zfoldmate* m = d->mates; m != nullptr; m = m->next) live.insert(m);
  for (const zfolddesign* list : lists)
    for (const zfolddesign* d = list; d != nullptr; d = d->next)
      for (zfoldmate* m = d->mates; m != nullptr; m = m->next)
        if (m->partner != nullptr && live.count(m->partner) == 0) {
          m->partner = nullptr;
          m->partnerdesign = nullptr;
        }
}

}  // namespace

// The entries the pair's closing made leave their lists. Without a partner
// (its design went) the partner's entry is looked for by address on the
// mate's own list only: on another design it went with that design.
void dropmateglue(zdoc_tag* doc, zfoldmate* m, zfoldmate* p) {
  zlinkentry* own = m->glue;
  zlinkentry* other = p != nullptr ? p->glue : nullptr;
  m->glue = nullptr;
  if (p != nullptr) p->glue = nullptr;
  if (own != nullptr && unlinkentry(m->design, own)) {
    if (p == nullptr && own->partner != nullptr && unlinkentry(m->design, own->partner)) deleteentry(doc, own->partner);
    deleteentry(doc, own);
  }
  if (other != nullptr && (unlinkentry(p->design, other) || unlinkentry(m->design, other))) deleteentry(doc, other);
}

int closemate(zdoc_tag* doc, zfoldmate* m, int select, int anglemode) {
  zfoldmate* p = m->partner;
  if (p == nullptr || doc == nullptr || doc->foldmodel == nullptr) return 3;
  if (p->driving != 0) std::swap(m, p);
  z3dstate* s = doc->foldmodel;
  zfolddesign* a = m->design;
  zfolddesign* b = p->design != nullptr ? p->design : a;
  // The loop of faces between the two points, walked outward from both.
  zfoldjoint* loop = nullptr;
  if (a != nullptr && m->face != nullptr && p->face != nullptr) {
    clearreached(a);
    if (b != a) clearreached(b);
    m->face->reached = 1;
    p->face->reached = 1;
    std::vector<zfold*> work;
    const std::vector<zfold*> none;
    collectfoldsforface(a, m->face, none, &work, nullptr);
    collectfoldsforface(b, p->face, none, &work, nullptr);
    for (zfoldjoint* j : buildmatechain(a, b, m->face, p->face, std::move(work))) {
      if (std::find(m->links.begin(), m->links.end(), j) == m->links.end()) m->links.push_back(j);
      if (j->kind == 2 || j->kind == 7) loop = j;
    }
  }
  if (loop != nullptr) gluering(m, p, loop);
  // The fold across the ring from the mate's own fold turns the ring shut.
  zfold* drive = nullptr;
  if (loop != nullptr) {
    zfold* own = m->fold != nullptr ? m->fold : p->fold;
    for (int k = 0; k < loop->nfolds && k < 4 && drive == nullptr; ++k)
      if (loop->folds[k] == own) drive = loop->folds[(k + 2) % 4];
  }
  if (select == 0) return 1;
  int result = 1;
  // One entry: the driven fold with the design that holds it, or M's
  // design alone, whose mated groups are then brought together.
  freesellist(&s->foldselection);
  zselnode3d* n = newselnode();
  n->design = drive != nullptr && b != a && ownsfold(b, drive) ? b : a;
  n->fold = drive;
  n->second = drive;
  s->foldselection = n;
  if (drive != nullptr) {
    float degrees = 0;
    if (anglemode == 1 && loop->kind == 2) {
      degrees = drive->angle < 0 ? -90.0f : 90.0f;
    } else {
      float ang = drive->angle;
      if (drive->flagbyte != 0) ang = ang == 0.0f ? -1e-7f : -ang;
      degrees = ang / kDegree;
    }
    // Every fold of both designs is kept: a failure puts each back exactly.
    const std::vector<zangle> saved = saveangles(a, b);
    for (int k = 0; k < loop->nfolds && k < 4; ++k)
      if (loop->folds[k] != nullptr) loop->refangles[k] = loop->folds[k]->angle;
    std::vector<zsavedangle> reached;
    result = setfoldanglesdeg(doc, 1, degrees, &reached);
    if (result == 1 && againstangle(reached, drive, degrees) && turnglueover(m, p)) {
      std::vector<zsavedangle> again;
      const int r = setfoldanglesdeg(doc, 1, degrees, &again);
      if (r == 1 && !againstangle(again, drive, degrees)) reached = std::move(again);
      else turnglueover(m, p);
    }
    if (result == 2) {
      // The loop's folds first, through the records that drive them (which
      // marks their faces changed); then every fold exactly as it was.
      zfolddesign* const pair[2] = {a, b};
      restoreentryangles(pair, b != a ? 2 : 1, loop->refangles, loop->folds, std::min(loop->nfolds, 4));
      for (const zangle& v : saved) {
        v.fold->angle = v.values[0];
        v.fold->angle2 = v.values[1];
        v.fold->value3 = v.values[2];
      }
      unmatemate(doc, m, nullptr);
      result = 5;
    } else {
      if (result == 1) applysavedangles(doc, reached);
      refoldselection(doc, true);
      refreshall3d(doc);
      propagatematefolds(doc, a, m, loop);
    }
  } else if (a == b) {
    unmatemate(doc, m, nullptr);
    result = 4;
  } else {
    refoldselectedgroups(doc);
    result = 1;
  }
  unselectdesigns(doc, &s->foldselection);
  dropdragbitmap(doc);
  return result;
}

namespace {

// The pair's folds, records and glue gone and both sides free.
void releasepair(zdoc_tag* doc, std::vector<zfolddesign*>& designs, zfoldmate* m) {
  zfoldmate* p = m->partner;
  dropmateglue(doc, m, p);
  removematefolds(designs, m);
  release(m);
  if (p != nullptr) release(p);
}

}  // namespace

bool unmatemate(zdoc_tag* doc, zfoldmate* m, z3dchange* record) {
  if (m == nullptr) return false;
  notechange(record, m, 2);
  forgetgonepartners(doc);
  zfoldmate* p = m->partner;
  std::vector<zfolddesign*> masters;
  bool rebuild = false;
  if (m->engaged != 0) {
    masters = gathered(m);
    for (zfolddesign* d : masters) freedesign3ddata(doc, d);
    m->engaged = 0;
    rebuild = !m->links.empty() || (p != nullptr && !p->links.empty());
  }
  releasepair(doc, masters, m);
  // The other placements of the design let go of the same mate: the one
  // at its flat place (a placement whose mates differ keeps its own, even
  // the nearest).
  if (doc != nullptr && doc->foldmodel != nullptr && m->design != nullptr)
    for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
      if (d == m->design || masterof(d) != masterof(m->design)) continue;
      zfoldmate* n = nearestmate(d, m);
      if (n == nullptr || n->engaged == 0) continue;
      if (std::hypot(n->point[0] - m->point[0], n->point[1] - m->point[1]) > 0.1f) continue;
      std::vector<zfolddesign*> own{d};
      releasepair(doc, own, n);
    }
  if (!masters.empty() && doc != nullptr && doc->foldmodel != nullptr) {
    refoldset(doc, masters, doc->foldmodel->designlist, true);
    if (rebuild) refreshall3d(doc);
  }
  return rebuild;
}

void unmateall(zdoc_tag* doc, const zfolddesign* removed, zfolddesign* design) {
  if (design == nullptr) return;
  forgetgonepartners(doc, removed);
  zfoldmate* engaged = nullptr;
  for (zfoldmate* m = design->mates; m != nullptr && engaged == nullptr; m = m->next)
    if (m->engaged != 0) engaged = m;
  if (engaged == nullptr) return;
  std::vector<zfolddesign*> masters = gathered(engaged);
  for (zfolddesign* d : masters) freedesign3ddata(doc, d);
  for (zfoldmate* m = design->mates; m != nullptr; m = m->next)
    if (m->engaged != 0 || m->partner != nullptr || m->glue != nullptr) releasepair(doc, masters, m);
  const int kept = dropdesignsfrom(removed, masters.data(), static_cast<int>(masters.size()));
  masters.resize(static_cast<size_t>(kept));
  if (!masters.empty() && doc != nullptr && doc->foldmodel != nullptr)
    refoldset(doc, masters, doc->foldmodel->designlist, true);
}

void propagatematefolds(zdoc_tag* doc, zfolddesign* design, zfoldmate* m, zfoldjoint* loop) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || m == nullptr || loop == nullptr) return;
  // Only a loop of the design's own folds carries over to its copies.
  for (int k = 0; k < loop->nfolds && k < kJointFolds; ++k) {
    const zfold* f = loop->folds[k];
    if (f == nullptr) continue;
    bool listed = false;
    for (const zfold* g = design->workingfolds; g != nullptr && !listed; g = g->working) listed = g == f;
    for (const zfold* g = design->matefolds; g != nullptr && !listed; g = g->masterlink) listed = g == f;
    if (!listed) return;
  }
  std::vector<zfolddesign*> updated;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design || masterof(d) != masterof(design)) continue;
    zfoldmate* n = nearestmate(d, m);
    if (n == nullptr) continue;
    if (n->engaged == 0) engagemate(doc, n, 0, 0, nullptr);
    zfoldface* faces[kJointFaces] = {};
    const int nf = loop->nfaces < kJointFaces ? loop->nfaces : kJointFaces;
    for (int k = 0; k < nf; ++k) faces[k] = matchitembyplace(loop->faces[k], d->facelist);
    zfoldjoint* own = findlinkbyfaces(d, faces, nf);
    if (own == nullptr) continue;
    for (int k = 0; k < nf; ++k) own->faces[k] = faces[k];
    for (int k = 0; k < loop->nfolds && k < kJointFolds; ++k) {
      zfold* f = loop->folds[k];
      zfold* g = f != nullptr ? mapfold(design, d, f) : nullptr;
      own->folds[k] = g;
      if (g == nullptr) continue;
      g->angle = f->angle;
      g->angle2 = f->angle2;
      g->value3 = f->value3;
      if (f->sourcefold != nullptr) g->sourcefold = mapfold(design, d, f->sourcefold);
    }
    leaveposebuffers(doc, d, false);
    updated.push_back(d);
  }
  if (updated.empty()) return;
  std::vector<zfolddesign*> masters = distinctmasters(updated.data(), static_cast<int>(updated.size()));
  for (zfolddesign* d : masters) freedesign3ddata(doc, d);
  refoldset(doc, masters, doc->foldmodel->designlist, true);
}

void rebuildfoldorder(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  freejointlist(design);
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) f->reached = 0;
  if (design->basefacep != nullptr) design->basefacep->reached = 1;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) f->excluded = f->savedexcluded;
  if (design->basefacep != nullptr) makebaseface(doc, design, design->basefacep, 2);
}

int engagemate(zdoc_tag* doc, zfoldmate* m, int closemode, int foldmode, z3dchange* record) {
  float t[6];
  zfoldmate* p = findmatepartner(doc, m, t);
  if (p == nullptr) {
    const int r = attachmate(doc, m);
    return r != 0 ? r : 3;
  }
  notechange(record, m, 1);
  link(m, p, t);
  makematefolds(doc, m, foldmode);
  if (foldmode == 2) return 1;
  return closemate(doc, m, closemode, foldmode);
}

void rematchmates(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->newdesigns; d != nullptr; d = d->next)
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      if (m->pending != 1 || m->engaged != 0) continue;
      float t[6];
      if (zfoldmate* p = findmatepartner(doc, m, t)) {
        link(m, p, t);
        makematefolds(doc, m, 0);
        closemate(doc, m, 1, 0);
      } else {
        attachmate(doc, m);
      }
      m->pending = 0;
    }
}

void relinkmate(zdoc_tag* doc, zfoldmate* m, zfoldmate* p, const float t[6]) {
  if (m == nullptr || p == nullptr || m == p) return;
  link(m, p, t);
  makematefolds(doc, m, 2);
}

bool matetied(const zfoldmate* m) {
  return m != nullptr && (m->engaged != 0 || m->partner != nullptr || m->glue != nullptr || !m->links.empty() ||
                          m->matefold != nullptr);
}

bool matelisted(zdoc_tag* doc, const zfoldmate* mate) {
  if (doc == nullptr || doc->foldmodel == nullptr || mate == nullptr) return false;
  // The mate may be gone with its design: it is looked for, not read.
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (const zfoldmate* m = d->mates; m != nullptr; m = m->next)
      if (m == mate) return true;
  return false;
}

int imateall_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 1;
  z3dstate* s = doc->foldmodel;
  // One step of the 3D undo list takes every pair back apart, with the
  // fold values the closing changed.
  const bool own = s->undoopen == 0;
  z3dundostep* undo = own ? push3dundo(s, 1) : getopenundo(doc);
  int ok = 0, failed = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0) continue;
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      if (m->engaged != 0) continue;
      float t[6];
      int r = 0;
      if (zfoldmate* p = findmatepartner(doc, m, t)) {
        if (undo != nullptr) {
          // Both sides once when the pair is on one design.
          for (zfolddesign* e : {m->design, p->design != m->design ? p->design : nullptr})
            if (e != nullptr)
              for (zfold* f = e->foldlist; f != nullptr; f = f->masterlink) recordfold(undo, e, f);
        }
        link(m, p, t);
        makematefolds(doc, m, 1);
        r = closemate(doc, m, 1, 1);
        if (r == 1 && undo != nullptr && m->partner != nullptr) {
          zundomate e{m, m->partner, {}};
          for (int k = 0; k < 6; ++k) e.transform[k] = m->transform[k];
          undo->mates.push_back(e);
        }
      } else {
        r = attachmate(doc, m);
      }
      if (r == 1) ++ok;
      else ++failed;
    }
  }
  if (own) {
    if (ok == 0) dropopenundo(doc);
    else trim3dundo(doc);
  }
  return failed > 0 ? 0 : 1;
}

namespace {

constexpr float kPi = 3.14159265f;

float halfturn(float a) { return a > 0.0f ? (a - kPi) / 2 + kPi : (a + kPi) / 2 - kPi; }
float doubleturn(float a) { return a > 0.0f ? 2 * (a - kPi) + kPi : 2 * (a + kPi) - kPi; }

}  // namespace

void setentryangles(zfoldjoint* j, zfold* fold) {
  if (j == nullptr || fold == nullptr || j->nfolds <= 0) return;
  if (j->kind == 5) {
    float a = 0.0f, b = 0.0f;
    if (fold == j->folds[0]) {
      b = fold->angle;
      a = halfturn(b);
    } else {
      a = fold->angle;
      b = doubleturn(a);
    }
    j->folds[0]->angle = b;
    for (int k = 1; k < j->nfolds && k < 3; ++k)
      if (j->folds[k] != nullptr) j->folds[k]->angle = a;
    return;
  }
  for (int k = 0; k < 2 && k < j->nfolds; ++k) {
    zfold* f = j->folds[k];
    if (f == nullptr || f == fold) continue;
    f->angle = fold->angle;
    f->angle2 = fold->angle2;
    f->value3 = fold->value3;
  }
}

void restoreentryangles(zfolddesign* const* designs, int count, const float* saved, zfold* const* folds, int n) {
  for (int i = 0; i < n; ++i) {
    zfold* f = folds[i];
    if (f == nullptr) continue;
    zfoldjoint* drive = nullptr;
    for (int k = 0; k < count && drive == nullptr; ++k) {
      zfoldjoint* j = findfoldjoint(designs[k], f);
      if (j != nullptr && (j->kind == 4 || j->kind == 5)) drive = j;
    }
    const float a = saved[i];
    if (drive == nullptr) {
      f->angle = a;
      continue;
    }
    const float h = halfturn(a);
    if (drive->kind == 5) {
      drive->folds[0]->angle = a;
      for (int k = 1; k < 3 && k < drive->nfolds; ++k)
        if (drive->folds[k] != nullptr) drive->folds[k]->angle = h;
    } else {
      for (int k = 0; k < 2 && k < drive->nfolds; ++k)
        if (drive->folds[k] != nullptr) drive->folds[k]->angle = h;
    }
    for (int k = 0; k < drive->nfolds; ++k)
      if (drive->folds[k] != nullptr) markfoldfaceschanged(drive->folds[k]);
  }
}

bool addunique(void* item, void** items, int* count, int capacity) {
  for (int k = 0; k < *count; ++k)
    if (items[k] == item) return true;
  if (*count < capacity) items[(*count)++] = item;
  return false;
}

int dropdesignsfrom(const zfolddesign* list, zfolddesign** array, int count) {
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    bool listed = false;
    for (const zfolddesign* d = list; d != nullptr && !listed; d = d->next) listed = d == array[k];
    if (!listed) array[kept++] = array[k];
  }
  return kept;
}
