/*
 * Carries a base face picked on one design over to the torn pieces of its group. A piece without a
 * base face gets one by testing its faces against the new base face's outline; makebaseface then
 * sets it, and after that the set angles are turned to agree in sense with the changed design.
 * Folds and faces are paired by place, so the designs must share the same flat coordinates. The
 * selection list at the end is a separate helper.
 */
#include "core/fold/tearbase.h"

#include <cmath>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/tearends.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

zcoord_tag unitof(const float from[2], const float to[2]) {
  const float d = std::hypot(to[0] - from[0], to[1] - from[1]);
  if (d < kSame) return {0, 0};
  return {(to[0] - from[0]) / d, (to[1] - from[1]) / d};
}

float creasedistance(const zitem* chain, zcoord_tag p) {
  // Items other than lines don't count, so a fold without a line stays at infinity and fails the
  // 0.05 test in matchingfold.
  float best = INFINITY;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) best = std::fmin(best, nearestonitem(i, p, nullptr, nullptr));
  return best;
}

// Faces count from 1, which leaves 0 to mean no base face, as propagatebaseface stores it.
int facenumber(const zfolddesign* design, const zfoldface* face) {
  int k = 1;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next, ++k)
    if (f == face) return k;
  return 0;
}

// The face's inside point against the base face's outline.
bool liesunder(const zfoldface* face, zitemtree* basetree) {
  if (face->outlineitems == nullptr || basetree == nullptr) return false;
  zcoord_tag inside{};
  findinsidepointchain(face->outlineitems, &inside);
  return pointinloop(&inside, basetree, kSame) == 1;
}

}  // namespace

zfold* matchingfold(const zfold* fold, zfolddesign* design) {
  if (fold == nullptr || design == nullptr) return nullptr;
  const float length = std::hypot(fold->end[0] - fold->start[0], fold->end[1] - fold->start[1]);
  zfold* best = nullptr;
  float score = 1e10f;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    const float g = creasedistance(f->items, {fold->refpoint[0], fold->refpoint[1]});
    if (!(g < 0.05f)) continue;
    const float flen = std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]);
    // Distance and length difference add up to one score, the length part capped at 1. A fold 0.01
    // away and 3 longer scores 0.04 and loses to one 0.03 away of equal length; on a tie the
    // earlier fold stays.
    const float s = g + std::fmin(1.0f, 0.01f * std::fabs(flen - length));
    if (s < score) {
      score = s;
      best = f;
    }
  }
  return best;
}

void alignfoldsigns(zfolddesign* changed, zfolddesign* other) {
  if (changed == nullptr || other == nullptr) return;
  for (zfold* n = other->foldlist; n != nullptr; n = n->masterlink) {
    if (!(std::fabs(n->angle2) > 0.01f)) continue;
    const zfold* m = matchingfold(n, changed);
    if (m == nullptr) continue;
    const zcoord_tag a = unitof(m->start, m->end), b = unitof(n->start, n->end);
    // If either fold is shorter than kSame its direction is zero, so the product is 0 and the sign
    // stays.
    if (a.x * b.x + a.y * b.y < 0.0f) n->angle2 = -n->angle2;
  }
}

void propagatebaseface(zdoc_tag* doc, zfolddesign* changed, zfoldface* base) {
  if (doc == nullptr || doc->foldmodel == nullptr || changed == nullptr) return;
  zitemtree* basetree = nullptr;
  zitem* basecopy = nullptr;
  zcoord_tag baseinside{};
  if (base != nullptr && base->outlineitems != nullptr) {
    zitem* tail = nullptr;
    // The loop tree is built on a copy, which leaves the face's own outline out of it.
    basecopy = icopyitemlist_impl(base->outlineitems, &tail);
    buildlooptree(&basecopy, &basetree);
    findinsidepointchain(base->outlineitems, &baseinside);
  }
  for (zfolddesign* q = doc->foldmodel->designlist; q != nullptr; q = q->next) {
    if (q == changed || q->tearpart <= 0 || q->teargroup != changed->teargroup) continue;
    if (base == nullptr) {
      q->basefacep = nullptr;
      q->baseface = 0;
      continue;
    }
    // A piece that already has a base face keeps it, yet still goes through makebaseface and the
    // sign alignment below.
    zfoldface* chosen = q->basefacep;
    if (chosen == nullptr) {
      float widest = -1.0f;
      for (zfoldface* f = q->facelist; f != nullptr; f = f->next) {
        f->facetransform = kIdentity3d;
        if (!liesunder(f, basetree)) continue;
        zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
        itemlistextent(f->outlineitems, &e);
        // Among several faces under the base, the one widest in x wins, whatever its height.
        if (e.xmax - e.xmin > widest) {
          widest = e.xmax - e.xmin;
          chosen = f;
        }
      }
      if (chosen == nullptr) {
        // The face at the far end of the piece from the base face.
        zcoord_tag first{}, second{};
        if (farthestoutlinepoint(q, nullptr, baseinside, &first) != nullptr)
          chosen = farthestoutlinepoint(q, nullptr, first, &second);
      }
    }
    if (chosen == nullptr) continue;
    makebaseface(doc, q, chosen, 2);
    q->basefacep = chosen;
    q->baseface = static_cast<int16_t>(facenumber(q, chosen));
    alignfoldsigns(changed, q);
  }
  if (basecopy != nullptr || basetree != nullptr) {
    // The copy and its tree are handed to a temporary loop record so that one call releases both.
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = basecopy;
    rec->tree = basetree;
    deleteloop(&rec);
  }
}

void selectdesign(zfolddesign* design, zselnode3d** list, void* part) {
  if (design == nullptr || list == nullptr) return;
  for (zselnode3d* n = *list; n != nullptr; n = n->next)
    if (n->design == design) {
      // A null part keeps the one already stored. A design not yet listed gets a new node at the
      // front, so the caller's list head changes.
      if (part != nullptr) n->second = part;
      return;
    }
  zselnode3d* node = newselnode();
  *node = zselnode3d{};
  node->design = design;
  node->second = part;
  node->next = *list;
  *list = node;
}
