#include "core/fold/piecefolds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kFlat = 3.1415827f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }
bool samept(const float a[2], const float b[2]) { return samept({a[0], a[1]}, {b[0], b[1]}); }

// The nearest point of the chain's line items to p and its distance; a
// chain without line items is infinitely far.
float chaindistance(const zitem* chain, zcoord_tag p, zcoord_tag* nearest = nullptr) {
  float best = INFINITY;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zcoord_tag q{};
    const float d = nearestonitem(i, p, &q, nullptr);
    if (d < best) {
      best = d;
      if (nearest != nullptr) *nearest = q;
    }
  }
  return best;
}

bool onchain(const zitem* chain, const float p[2]) {
  zcoord_tag q{};
  if (!std::isfinite(chaindistance(chain, {p[0], p[1]}, &q))) return false;
  return samept(q, {p[0], p[1]});
}

float chainlength(const zitem* chain) {
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

// The point at distance d along the chain (its end when the chain is shorter).
zcoord_tag pointalongchain(const zitem* chain, float d) {
  zcoord_tag p{};
  const zitem* last = nullptr;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    if (d <= g.length) {
      ipointonline_impl(&g, d, &p);
      return p;
    }
    d -= g.length;
    last = i;
  }
  if (last != nullptr) p = {asline(last)->geom.endx, asline(last)->geom.endy};
  return p;
}

zfolddesign* designlist(zdoc_tag* doc3d) {
  return doc3d != nullptr && doc3d->foldmodel != nullptr ? doc3d->foldmodel->designlist : nullptr;
}

int positionof(zdoc_tag* doc3d, const zfolddesign* design) {
  int k = 1;
  for (zfolddesign* d = designlist(doc3d); d != nullptr; d = d->next, ++k)
    if (d == design) return k;
  return 0;
}

void rename(zfold* fold, const std::string& name) {
  std::free(fold->name);
  fold->name = strdup(name.c_str());
}

// Unlinks the fold from the design's master and working lists.
void unlinkfold(zfolddesign* design, zfold* fold) {
  for (zfold** link = &design->foldlist; *link != nullptr; link = &(*link)->masterlink)
    if (*link == fold) {
      *link = fold->masterlink;
      break;
    }
  for (zfold** link = &design->workingfolds; *link != nullptr; link = &(*link)->working)
    if (*link == fold) {
      *link = fold->working;
      break;
    }
  fold->masterlink = fold->working = nullptr;
}

}  // namespace

void namepiecefolds(zdoc_tag* source, zdoc_tag* doc3d, zfolddesign* whole) {
  if (whole == nullptr) return;
  for (zfold* k = whole->foldlist; k != nullptr; k = k->masterlink) {
    if (k->name == nullptr || k->name[0] == '\0') continue;
    // The gathering has no fixed bound: any number of pieces may hold a
    // copy of the fold.
    struct copy {
      zfold* fold;
      float distance;
    };
    std::vector<copy> gathered;
    for (zfolddesign* q = whole->next; q != nullptr; q = q->next) {
      if (q->teargroup != whole->teargroup) continue;
      for (zfold* f = q->foldlist; f != nullptr; f = f->masterlink)
        if (f->name != nullptr && std::strcmp(f->name, k->name) == 0)
          gathered.push_back({f, chaindistance(k->items, {f->refpoint[0], f->refpoint[1]})});
    }
    if (gathered.size() < 2) continue;
    std::string base = k->name;
    const size_t hash = base.rfind('#');
    if (hash != std::string::npos && hash > 0) base.resize(hash);
    for (size_t i = 1; i < gathered.size(); ++i)
      for (size_t j = i; j > 0 && gathered[j].distance < gathered[j - 1].distance; --j)
        std::swap(gathered[j], gathered[j - 1]);
    int n = 0;
    for (const copy& c : gathered) rename(c.fold, base + "#" + std::to_string(++n));
  }
  for (zfolddesign* q = whole->next; q != nullptr; q = q->next)
    if (q->teargroup == whole->teargroup) readpiecefoldstate(source, doc3d, whole, q);
}

void readpiecefoldstate(zdoc_tag* source, zdoc_tag* doc3d, zfolddesign* whole, zfolddesign* piece) {
  if (source == nullptr || whole == nullptr || piece == nullptr) return;
  const int k = piece == whole ? 1 : positionof(doc3d, piece) - positionof(doc3d, whole) + 1;
  if (k < 1) return;
  const std::string prefix = foldprefix(k);
  float value = 0.0f;
  if (varexists(source, (prefix + "NFOLDS").c_str()) && varexists(source, "ANIM."))
    piece->invisible = static_cast<int16_t>(getrealvarbyname(source, (prefix + "INVIS").c_str(), &value) != 0 &&
                                            value > 0.0f);
  float saved = 0.0f;
  const int n = getrealvarbyname(source, (prefix + "NFOLDS").c_str(), &saved) != 0
                    ? static_cast<int>(saved + 0.1f)
                    : 0;
  if (n <= 0 || piece->invisible != 0) return;
  for (zfold* f = piece->foldlist; f != nullptr; f = f->masterlink)
    if (f->name != nullptr && f->name[0] != '\0') restorefoldentry(source, k, n, f->name, -1, f);
}

bool facesflatjoined(const zfolddesign* design, const zfoldface* a, const zfoldface* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->benddata != nullptr || b->benddata != nullptr) return false;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (std::fabs(f->angle) >= kFlat &&
        ((f->firstface == a && f->secondface == b) || (f->firstface == b && f->secondface == a)))
      return true;
  return false;
}

void sharecollinearangles(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* p = design->foldlist; p != nullptr; p = p->masterlink) {
    if (p->secondface == nullptr) continue;
    for (zfold* n = design->foldlist; n != nullptr; n = n->masterlink) {
      if (n == p) continue;
      const float dot = n->direction[0] * p->direction[0] + n->direction[1] * p->direction[1];
      if (std::fabs(dot) <= 0.98f) continue;
      const bool touch = samept(p->start, n->start) || samept(p->start, n->end) || samept(p->end, n->start) ||
                         samept(p->end, n->end);
      if (!touch) continue;
      const bool joined = (facesflatjoined(design, n->firstface, p->firstface) &&
                           facesflatjoined(design, n->secondface, p->secondface)) ||
                          (facesflatjoined(design, n->firstface, p->secondface) &&
                           facesflatjoined(design, n->secondface, p->firstface));
      if (!joined) continue;
      if (std::fabs(p->angle) < kFlat)
        n->angle = p->angle;
      else
        p->angle = n->angle;
    }
  }
}

bool shareangleingroup(zfolddesign* design, zfold* fold) {
  if (design == nullptr || fold == nullptr) return false;
  bool result = false;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind != 3 || j->nfolds <= 0) continue;
    result = jointhasfold(j, fold);
    if (!result) continue;
    for (int i = 0; i < j->nfolds && i < kJointFolds; ++i) {
      zfold* other = j->folds[i];
      if (other == nullptr || other == fold) continue;
      other->angle = fold->angle;
      other->linkedangle = 1;
    }
  }
  return result;
}

void setpiecefoldgeometry(zfold* fold) {
  if (fold == nullptr || fold->items == nullptr) return;
  zitem* s = fold->items;
  if (s->next == nullptr && isline(s) && asline(s)->geom.radius < 0.0f) {
    const zgeomline sg = asline(s)->geom;
    zcoord_tag mid{};
    igetmidpt_impl(s, &mid);
    const zcoord_tag ss{sg.startx, sg.starty};
    const float dx = (sg.endx - sg.startx) / (sg.length > 0 ? sg.length : 1.0f);
    const float dy = (sg.endy - sg.starty) / (sg.length > 0 ? sg.length : 1.0f);
    bool have = false;
    zgeomline best{};
    for (const zfoldface* face : {fold->firstface, fold->secondface}) {
      if (face == nullptr || sg.length <= 0.0f) continue;
      const zitem* edge = nullptr;
      zcoord_tag at{};
      float nearest = INFINITY;
      for (const zitem* o = face->outlineitems; o != nullptr; o = o->next) {
        if (!isline(o)) continue;
        zcoord_tag q{};
        const float d = nearestonitem(o, mid, &q, nullptr);
        if (d < nearest) {
          nearest = d;
          edge = o;
          at = q;
        }
      }
      if (edge == nullptr || !samept(at, mid)) continue;
      const zgeomline& eg = asline(edge)->geom;
      zcoord_tag es{eg.startx, eg.starty}, ee{eg.endx, eg.endy};
      zcoord_tag t{};
      itangentvec_impl(&eg, &es, &t);
      if (t.x * dx + t.y * dy < 0.0f) std::swap(es, ee);
      // Positions along the crease's line and distances off it.
      auto along = [&](zcoord_tag p) { return (p.x - ss.x) * dx + (p.y - ss.y) * dy; };
      auto off = [&](zcoord_tag p) { return std::fabs(-(p.x - ss.x) * dy + (p.y - ss.y) * dx); };
      zgeomline c = sg;
      float from = 0.0f, to = sg.length;
      if (off(es) < kSame && along(es) < -kSame) from = along(es);
      if (off(ee) < kSame && along(ee) > sg.length + kSame) to = along(ee);
      c.startx = ss.x + from * dx;
      c.starty = ss.y + from * dy;
      c.endx = ss.x + to * dx;
      c.endy = ss.y + to * dy;
      calcgeomlength(&c);
      // The shorter candidate; on a tie the second face's.
      if (!have || c.length <= best.length) best = c;
      have = true;
    }
    if (have) asline(s)->geom = best;
  }
  zcoord_tag start{}, end{};
  chainends(fold->items, &start, &end);
  fold->start[0] = start.x;
  fold->start[1] = start.y;
  fold->end[0] = end.x;
  fold->end[1] = end.y;
  const float span = std::hypot(end.x - start.x, end.y - start.y);
  if (span < kSame) {
    fold->direction[0] = fold->direction[1] = 0.0f;
  } else {
    fold->direction[0] = (end.x - start.x) / span;
    fold->direction[1] = (end.y - start.y) / span;
  }
  const zcoord_tag r = pointalongchain(fold->items, span / 2);
  fold->refpoint[0] = r.x;
  fold->refpoint[1] = r.y;
}

void removeduplicatefolds(zfolddesign* design) {
  if (design == nullptr) return;
  for (;;) {
    zfold* covered = nullptr;
    zfold* by = nullptr;
    for (zfold* g = design->foldlist; g != nullptr && covered == nullptr; g = g->masterlink)
      for (zfold* h = design->foldlist; h != nullptr; h = h->masterlink) {
        if (h == g || chainlength(h->items) >= chainlength(g->items) + kSame) continue;
        if (onchain(g->items, h->refpoint) && onchain(g->items, h->start) && onchain(g->items, h->end)) {
          covered = h;
          by = g;
          break;
        }
      }
    if (covered == nullptr) return;
    const auto ofby = [&](const zfoldface* f) { return f == by->firstface || f == by->secondface; };
    const bool lacksface = covered->firstface == nullptr || covered->secondface == nullptr;
    if (!lacksface && !(ofby(covered->firstface) && ofby(covered->secondface))) return;
    unlinkfold(design, covered);
    freefold(covered);
  }
}
