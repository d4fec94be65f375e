/*
 * Looks up a design's joint records by fold or by faces, spreads an angle over tied folds, and
 * copies one design's own records onto another. The records sit on the design's joints list while
 * its mates hold bare pointers to them, so a record must leave the mates' links before it returns
 * to the pool. Both angle functions walk the same kind-3 records: one writes a given angle itself,
 * the other leaves that to shareangleingroup and then marks the folds.
 */
#include "core/fold/linkrecords.h"

#include <algorithm>
#include <vector>

#include "core/fold/designmoves.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/piecefolds.h"

zfoldjoint* takelinkrecord() { return takejointrecord(); }

// Clears the caller's pointer as well, so a second call on the same slot does nothing. The record
// must already be off its list.
void givelinkrecord(zfoldjoint** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  freejoint(*slot);
  *slot = nullptr;
}

zfoldjoint* drivinglink(const zfolddesign* design, const zfold* fold) {
  if (design == nullptr || fold == nullptr) return nullptr;
  return findfoldjoint(design, fold);
}

void propagatelinkedangle(float angle, zfolddesign* design, zfold* fold) {
  if (design == nullptr || fold == nullptr) return;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind != 3 || !jointhasfold(j, fold)) continue;
    // The stored count is also held to the array's size, so a count that is too large cannot run
    // past the slots.
    for (int k = 0; k < j->nfolds && k < kJointFolds; ++k) {
      zfold* other = j->folds[k];
      if (other == nullptr || other == fold) continue;
      other->angle = angle;
      markfoldfaceschanged(other);
    }
  }
}

void spreadjointangle(zfolddesign* design, zfold* fold) {
  if (design == nullptr || fold == nullptr) return;
  shareangleingroup(design, fold);
  // The folds that took the angle are moved with it.
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind != 3 || !jointhasfold(j, fold)) continue;
    for (int k = 0; k < j->nfolds && k < kJointFolds; ++k) {
      zfold* other = j->folds[k];
      if (other == nullptr || other == fold) continue;
      other->selmark = 1;
    }
  }
}

namespace {

// A record that names no partner counts as the design's own.
bool ownrecord(const zfoldjoint* j, const zfolddesign* d) { return j->partner == nullptr || j->partner == d; }

// The design's mates stop naming the record.
void forget(zfolddesign* d, const zfoldjoint* j) {
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next)
    std::erase(m->links, j);
}

}  // namespace

void copylinkrecords(zfolddesign* s, zfolddesign* t) {
  if (s == nullptr || t == nullptr || s == t) return;
  for (zfoldjoint** slot = &t->joints; *slot != nullptr;) {
    zfoldjoint* j = *slot;
    if (!ownrecord(j, t)) {
      slot = &j->next;
      continue;
    }
    *slot = j->next;
    j->next = nullptr;
    // Done before the record is freed; otherwise a mate would keep a pointer to a record that the
    // pool may hand out again.
    forget(t, j);
    freejoint(j);
  }
  // Copies go behind the records that stayed, in the order of the source.
  zfoldjoint** tail = &t->joints;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (const zfoldjoint* j = s->joints; j != nullptr; j = j->next) {
    if (!ownrecord(j, s)) continue;
    zfoldjoint* c = takelinkrecord();
    c->kind = j->kind;
    c->nfolds = j->nfolds < kJointFolds ? j->nfolds : kJointFolds;
    c->nfaces = j->nfaces < kJointFaces ? j->nfaces : kJointFaces;
    // A record without an owner stays without one; one owned by the source becomes the target's.
    c->partner = j->partner == s ? t : nullptr;
    c->vertex[0] = j->vertex[0];
    c->vertex[1] = j->vertex[1];
    c->variant = j->variant;
    for (int k = 0; k < 5; ++k) c->refangles[k] = j->refangles[k];
    bool whole = true;
    for (int k = 0; k < c->nfolds && whole; ++k) {
      // An empty slot stays empty and does not make the copy incomplete; only a fold that cannot
      // be mapped does.
      if (j->folds[k] == nullptr) continue;
      c->folds[k] = mapfold(s, t, j->folds[k]);
      whole = c->folds[k] != nullptr;
    }
    for (int k = 0; k < c->nfaces && whole; ++k) {
      if (j->faces[k] == nullptr) continue;
      c->faces[k] = parallelface(s, t, j->faces[k]);
      whole = c->faces[k] != nullptr;
    }
    // The copy is not on any list yet, so it can go straight back to the pool.
    if (!whole) {
      freejoint(c);
      continue;
    }
    *tail = c;
    tail = &c->next;
    // The target's mate at the place of a source mate holding the record
    // holds its copy.
    for (const zfoldmate* m = s->mates; m != nullptr; m = m->next) {
      if (std::find(m->links.begin(), m->links.end(), j) == m->links.end()) continue;
      zfoldmate* n = nearestmate(t, m);
      // Several source mates may lead to the same target mate, so the copy is added only if it is
      // not there already.
      if (n != nullptr && std::find(n->links.begin(), n->links.end(), c) == n->links.end()) n->links.push_back(c);
    }
  }
}

// The order of the faces does not matter, and the first matching record in the list is returned.
zfoldjoint* findlinkbyfaces(const zfolddesign* design, zfoldface* const* faces, int count) {
  if (design == nullptr || faces == nullptr || count <= 0) return nullptr;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->nfaces != count) continue;
    bool all = true;
    for (int k = 0; k < count && all; ++k) {
      bool listed = false;
      for (int i = 0; i < j->nfaces && i < kJointFaces && !listed; ++i) listed = j->faces[i] == faces[k];
      all = listed;
    }
    if (all) return j;
  }
  return nullptr;
}

// The record is neither freed nor taken out of the mates' links, and its own next pointer is left
// as it was; those are up to the caller.
bool unlinklinkrecord(zfolddesign* design, const zfoldjoint* record) {
  if (design == nullptr || record == nullptr) return false;
  for (zfoldjoint** s = &design->joints; *s != nullptr; s = &(*s)->next)
    if (*s == record) {
      *s = (*s)->next;
      return true;
    }
  return false;
}
