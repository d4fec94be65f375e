/*
 * Gives designs a pose in each frame of the current animation and takes such poses away again.
 * recordaddeddesigns sends a chain of designs through posenewdesign, which writes poses only when
 * some frame moves the scene. dropframeposes removes the frame entries of the designs past a count
 * and then frees the pending edits. Both work on the frames behind and ahead of the present one.
 */
#include "core/fold/frameposes.h"

#include <unordered_set>

#include "core/fold/baseface.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"

namespace {

// A scene moved by less than this (squared) counts as standing still.
constexpr float kStillOffset2 = 1e-4f;

// The next pointer is read after the visit, so a visitor may change a frame's designs but must not
// free the frame.
template <typename Visit>
void eachframe(z3danimation* a, Visit visit) {
  for (z3dchange* list : {a->behind, a->ahead})
    for (z3dchange* r = list; r != nullptr; r = r->next) visit(r);
}

float offsetsquared(const z3danimation* a, const z3dchange* r) {
  float d2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float d = r->frameoffset[i] - a->curoffset[i];
    d2 += d * d;
  }
  return d2;
}

}  // namespace

z3danimation* currentanimation(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  if (doc->foldmodel->curanim != nullptr) return doc->foldmodel->curanim;
  return findanimation(doc, 0);
}

void posenewdesign(zdoc_tag* doc, zfolddesign* design) {
  z3danimation* a = currentanimation(doc);
  if (a == nullptr || design == nullptr) return;
  // One moving frame is enough: the design then gets an entry in each frame, the still ones
  // included.
  bool moves = false;
  eachframe(a, [&](z3dchange* r) { moves = moves || offsetsquared(a, r) > kStillOffset2; });
  if (!moves) return;
  eachframe(a, [&](z3dchange* r) {
    z3dchangedesign* e = nullptr;
    for (z3dchangedesign* k = r->designs; k != nullptr && e == nullptr; k = k->next)
      if (k->design == design) e = k;
    // A fresh node carries the present pose; a kept one takes it again.
    z3dchangedesign* fresh = newdesignnode(design, r);
    // An existing entry keeps its place in the list and takes over the fresh values. The fresh
    // node must come off the frame's list before its release, or the list would point at freed
    // memory.
    if (e != nullptr) {
      for (z3dchangedesign** at = &r->designs; *at != nullptr; at = &(*at)->next)
        if (*at == fresh) {
          *at = fresh->next;
          break;
        }
      e->basefacenumber = fresh->basefacenumber;
      e->invisible = fresh->invisible;
      e->placement = fresh->placement;
      for (int i = 0; i < 3; ++i) e->refpoint[i] = fresh->refpoint[i];
      releasechangedesign(&fresh);
    } else {
      e = fresh;
    }
    // With a frame offset of 5 and a current offset of 2, an anchor at 10 goes to 13.
    for (int i = 0; i < 3; ++i) e->refpoint[i] += r->frameoffset[i] - a->curoffset[i];
    e->offsetfilled = 1;
  });
}

void recordaddeddesigns(zdoc_tag* doc, zfolddesign* first, z3dundostep* undo) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  // Without an undo step the designs are neither recorded nor posed, yet the extent flag is still
  // cleared.
  if (undo != nullptr)
    for (zfolddesign* d = first; d != nullptr; d = d->next) {
      recordaddeddesign(undo, d);
      posenewdesign(doc, d);
    }
  doc->foldmodel->bboxpending = 0;
}

void dropframeposes(zdoc_tag* doc, int count) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  std::unordered_set<const zfolddesign*> added;
  // With a count of 3 and five designs in the list, the fourth and fifth are collected.
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (++n > count) added.insert(d);
  if (z3danimation* a = currentanimation(doc); a != nullptr && !added.empty())
    eachframe(a, [&](z3dchange* r) {
      for (z3dchangedesign** at = &r->designs; *at != nullptr;) {
        z3dchangedesign* e = *at;
        if (added.count(e->design) == 0) {
          at = &e->next;
          continue;
        }
        *at = e->next;
        releasechangedesign(&e);
      }
    });
  freechange(&s->pending);
}
