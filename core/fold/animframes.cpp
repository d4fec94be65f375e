// Animations of a 3D document and the stepping between their frames.
#include <cstdlib>
#include <cstring>

#include "core/fold/camera3d.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/fold/tearaway.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

// The leading 0x01 byte is part of the name, so an animation named plain "CONFIG" does not match.
// The name is the only mark that tells the configurations record from the other animations.
const char kConfigAnimName[8] = {'\x01', 'C', 'O', 'N', 'F', 'I', 'G', '\0'};

namespace {

zpool3d<z3danimation, &z3danimation::next> ganimations;

z3dstate* stateof(zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

int listlength(const z3dchange* r) {
  int n = 0;
  for (; r != nullptr; r = r->next) ++n;
  return n;
}

// Slots run from 0 to framecount inclusive, the framecount + 1 entries that frametable()
// allocates, so framecount must not change between that loop and the table it describes.
void freetable(z3danimation* a) {
  if (a->frametable == nullptr) return;
  for (int i = 0; i <= a->framecount; ++i) std::free(a->frametable[i].title);
  std::free(a->frametable);
  a->frametable = nullptr;
}

// Walking the links rather than the nodes lets the head be removed like any other entry. An
// animation that is not in the list is left untouched.
void unlink(z3dstate* s, z3danimation* a) {
  for (z3danimation** p = &s->animlist; *p != nullptr; p = &(*p)->next)
    if (*p == a) {
      *p = a->next;
      a->next = nullptr;
      return;
    }
}

// Pending mode: the edits since the current frame are undone and forgotten.
void applypending(zdoc_tag* doc, z3dstate* s) {
  swapchange(doc, s->pending);
  freechange(&s->pending);
}

// A swap, not a copy, so the same record serves both directions. With curoffset 0 and 5 in the
// record, a step forward leaves 5 and 0, and the step back gives 0 and 5 again.
void tradeoffset(z3danimation* a, z3dchange* r) {
  for (int i = 0; i < 3; ++i) {
    const float kept = a->curoffset[i];
    a->curoffset[i] = r->frameoffset[i];
    r->frameoffset[i] = kept;
  }
}

}  // namespace

int32_t liveanimations() { return ganimations.live; }

void drainanimationpool() { ganimations.drain(); }

// The frame number is not stored but counted: two records behind mean frame 3. Zero stands for no
// animation.
int currentframe(const z3danimation* a) { return a != nullptr ? listlength(a->behind) + 1 : 0; }

// The search does not stop at the first match, so the last one in the list wins. As newanimation()
// puts plain animations at the front, that is the oldest of those made there.
z3danimation* findanimation(zdoc_tag* doc, int configurations) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return nullptr;
  z3danimation* found = nullptr;
  for (z3danimation* a = s->animlist; a != nullptr; a = a->next) {
    const bool isconfig = std::strcmp(a->name, kConfigAnimName) == 0;
    if (isconfig == (configurations != 0)) found = a;
  }
  return found;
}

// The configurations record goes to the tail and a plain animation to the head. The new animation
// is not made current.
z3danimation* newanimation(zdoc_tag* doc, int configurations) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return nullptr;
  z3danimation* a = ganimations.take();
  if (configurations != 0) {
    std::memcpy(a->name, kConfigAnimName, sizeof kConfigAnimName);
    z3danimation** tail = &s->animlist;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = a;
  } else {
    a->next = s->animlist;
    s->animlist = a;
  }
  return a;
}

// Allocated on first use with one slot more than there are frames, so that frame k sits at index
// k. The zeroed titles can be freed unset. A table that exists is returned as it is, without being
// resized; the result is null if the allocation fails.
zframeinfo* frametable(z3danimation* a) {
  if (a == nullptr) return nullptr;
  if (a->frametable == nullptr)
    a->frametable = static_cast<zframeinfo*>(std::calloc(static_cast<size_t>(a->framecount) + 1, sizeof(zframeinfo)));
  return a->frametable;
}

void freeanimation(zdoc_tag* doc, z3danimation* a) {
  z3dstate* s = stateof(doc);
  if (a == nullptr) return;
  freechangelist(&a->behind);
  freechangelist(&a->ahead);
  if (s != nullptr) {
    // Must come before the pool takes the animation back, as the list and curanim would otherwise
    // still point to it.
    unlink(s, a);
    if (s->curanim == a) s->curanim = nullptr;
  }
  freetable(a);
  ganimations.give(a);
  // Pending edits are dropped without being swapped back, so the document keeps the pose it shows.
  if (s != nullptr) freechange(&s->pending);
}

// Pending edits are left to the caller; freeallanimations() drops them too.
void freestateanimations(z3dstate* s) {
  if (s == nullptr) return;
  while (s->animlist != nullptr) {
    z3danimation* a = s->animlist;
    s->animlist = a->next;
    a->next = nullptr;
    freechangelist(&a->behind);
    freechangelist(&a->ahead);
    freetable(a);
    ganimations.give(a);
  }
  s->curanim = nullptr;
}

void freeallanimations(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  // Pending edits belong to the animation being recorded: they go with it.
  const bool hadany = s->animlist != nullptr;
  freestateanimations(s);
  if (hadany) freechange(&s->pending);
}

// igotoFrameNumber_impl() takes view angles from the frame table only while viewstate is 1, so
// zero stops their use.
void invalidateframezoom(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  for (z3danimation* a = s->animlist; a != nullptr; a = a->next) a->viewstate = 0;
}

void clearframefitmarks(zdoc_tag* doc) { invalidateframezoom(doc); }

int stepframeforward(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->curanim == nullptr || s->curanim->ahead == nullptr) return 0;
  z3danimation* a = s->curanim;
  // The swap below stores the pose being left in the record. Edits still in place would get into
  // it and come back with a later step.
  if (s->pending != nullptr) applypending(doc, s);
  z3dchange* r = a->ahead;
  a->ahead = r->next;
  swapchange(doc, r);
  // Both lists start with the record nearest the current frame, so a step moves one head to the
  // other list and currentframe() changes by one.
  r->next = a->behind;
  a->behind = r;
  tradeoffset(a, r);
  return 1;
}

int stepframeback(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->curanim == nullptr) return 0;
  z3danimation* a = s->curanim;
  // With pending edits the step only discards them: at frame 3 the document stays at frame 3, and
  // the result is still 1.
  if (s->pending != nullptr) {
    applypending(doc, s);
    return 1;
  }
  if (a->behind == nullptr) return 0;
  z3dchange* r = a->behind;
  a->behind = r->next;
  swapchange(doc, r);
  r->next = a->ahead;
  a->ahead = r;
  tradeoffset(a, r);
  return 1;
}

int getanimframes(zdoc_tag* doc, int* current) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  // Falls back to the plain animation without making it current. Without a state, *current is not
  // written, so callers set it beforehand.
  z3danimation* a = s->curanim != nullptr ? s->curanim : findanimation(doc, 0);
  if (a == nullptr || a->framecount <= 0) {
    if (current != nullptr) *current = 0;
    return 0;
  }
  if (current != nullptr) *current = currentframe(a);
  return a->framecount;
}

// Returns 0 without frames, 1 if there was nothing to do and 2 after stepping or discarding edits.
// The target is clamped: from frame 2 of 5, a target of 9 becomes 5 and takes three steps.
int gotoframe(zdoc_tag* doc, int target) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  int k = 0;
  const int n = getanimframes(doc, &k);
  // The shadow is of the pose that is left.
  clearshadow(doc);
  if (k == 0) return 0;
  // The count above may come from an animation that is not yet current, while the steps work on
  // curanim alone.
  if (s->curanim == nullptr) s->curanim = findanimation(doc, 0);
  if (target == k) {
    if (s->pending != nullptr) {
      stepframeback(doc);
      return 2;
    }
    return 1;
  }
  if (target < k) {
    if (target <= 0) target = 1;
    if (target >= k) return 1;
    // Pending edits are discarded by a step that stays at the frame: the
    // steps go on until the frame is reached, not a fixed number of them.
    while (currentframe(s->curanim) > target || s->pending != nullptr)
      if (stepframeback(doc) == 0) break;
    return 2;
  }
  if (target > n) target = n;
  if (k >= target) return 1;
  while (currentframe(s->curanim) < target)
    if (stepframeforward(doc) == 0) break;
  return 2;
}

z3danimation* makeanimcurrent(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return nullptr;
  // Leaving the configurations record for the animation puts the designs
  // back in its starting pose (the frame of no duration), not in whichever
  // configuration was shown last.
  z3danimation* k = findanimation(doc, 1);
  if (k != nullptr && s->curanim == k && takestartpose(k, 0) != 0) {
    clearshadow(doc);
    applyconfigurationpose(doc);
    takestartpose(k, 0);
  }
  z3danimation* a = findanimation(doc, 0);
  // Without a plain animation curanim stays as it was, and the result is null.
  if (a != nullptr) s->curanim = a;
  return a;
}

int igotoFrameNumber_impl(zdoc_tag* doc, zview_tag* view, int frame) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  makeanimcurrent(doc);
  const int use = 1 - s->fixedview;
  if (view != nullptr) prepareframeviews(doc, view, use);
  int r = gotoframe(doc, frame);
  if (view != nullptr) view->rezoom = 0;
  if (r == 0) return 0;
  if (view != nullptr) {
    float strength = 0.0f;
    // A strength of 1.005 is left alone, while 1.2 is set to 1.0, after which the views are
    // prepared and the frame is requested again.
    if (getperspective3d(doc, &view->camera, &strength) && strength > 1.01f) {
      setperspective3d(doc, &view->camera, 1, 1.0f);
      view->changerecording = -1;
      prepareframeviews(doc, view, use);
      r = gotoframe(doc, frame);
    }
    z3danimation* a = s->curanim;
    // The frame as requested is the index here, not the clamped one, so the range check is needed:
    // 9 of 5 frames leaves the angle alone.
    if (a != nullptr && a->viewstate == 1 && a->frametable != nullptr && frame >= 1 && frame <= a->framecount)
      view->camera.viewangle = a->frametable[frame].viewangle;
  }
  return r;
}

int ideleteFrame_impl() {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = stateof(doc);
  z3danimation* a = findanimation(doc, 0);
  if (s == nullptr || a == nullptr) return 0;
  s->curanim = a;
  const int k = currentframe(a);
  if (a->frametable != nullptr) {
    std::free(a->frametable[k].title);
    // Deleting frame 3 of 5 moves slots 4 and 5 down to 3 and 4. The copies carry the title
    // pointers along, so the last slot is cleared to keep one title from having two owners.
    for (int e = k; e < a->framecount; ++e) a->frametable[e] = a->frametable[e + 1];
    if (a->framecount >= k) a->frametable[a->framecount] = zframeinfo{};
    invalidateframezoom(doc);
  }
  if (k > 1) {
    // Edits made since the frame was reached are given up first: left in
    // place, the pending record would keep them where the record of the
    // deleted frame should lead back, and the refreshed record would carry
    // them into the next frame.
    if (s->pending != nullptr) applypending(doc, s);
    z3dchange* r = a->behind;
    a->behind = r->next;
    r->next = nullptr;
    // The deleted frame's step becomes a pending change, which the stepframeback() at the end
    // undoes. This has to precede the refresh of r, as the way back needs the values r holds now.
    mergechange(r, &s->pending);
    if (a->ahead != nullptr) {
      // The next frame must still lead to its own pose from the frame before
      // the deleted one.
      refreshchange(r);
      z3dchange* next = a->ahead;
      z3dchange* rest = next->next;
      mergechange(r, &next);
      next->next = rest;
    }
    freechange(&r);
    --a->framecount;
    return stepframeback(doc);
  }
  if (a->ahead == nullptr) return 0;
  // Frame 1 has no record of its own. Stepping to frame 2 and dropping the way back makes that
  // frame the first.
  const int result = stepframeforward(doc);
  freechangelist(&a->behind);
  --a->framecount;
  return result;
}

void ideleteAnimation_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  z3danimation* a = findanimation(doc, 0);
  if (a != nullptr) freeanimation(doc, a);
  // Cleared even if another animation was current; gotoframe() picks one again when needed.
  s->curanim = nullptr;
}
