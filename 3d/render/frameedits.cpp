// Editing the frames of a 3D animation: taking the edits since a frame into
// it or into a range of frames, moving a frame, titles and per-frame fits,
// the start of a play, its shadow switch and the animation context.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "3d/render/animtimeline.h"
#include "3d/render/boundingbox.h"
#include "3d/render/camera.h"
#include "3d/render/dims3d.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/designmoves.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Titles are kept up to this many bytes, as the title query gives them back.
constexpr size_t kTitleCap = 259;
constexpr float kFitMargin = 0.3f;

z3danimation* plainanimation(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  z3dstate* s = doc->foldmodel;
  z3danimation* a = findanimation(doc, 0);
  if (a != nullptr && s->curanim == nullptr) s->curanim = a;
  return a;
}

// The source's entries for objects the record lacks join it; the record
// keeps its place in its list.
void absorb(const z3dchange* source, z3dchange* record) {
  if (record == nullptr) return;
  z3dchange* rest = record->next;
  z3dchange* t = record;
  mergechange(source, &t);
  record->next = rest;
}

// The source copied and brought to the present values of its objects.
z3dchange* refreshedcopy(const z3dchange* source) {
  z3dchange* c = nullptr;
  mergechange(source, &c);
  refreshchange(c);
  return c;
}

// The frame table loses the entry of frame k; the entries after it move down.
void dropframeinfo(z3danimation* a, int k) {
  if (a->frametable == nullptr || k < 1 || k > a->framecount) return;
  std::free(a->frametable[k].title);
  for (int e = k; e < a->framecount; ++e) a->frametable[e] = a->frametable[e + 1];
  a->frametable[a->framecount] = zframeinfo{};
}

// The n-th record of a list (from 1), none past its end.
z3dchange* nthrecord(z3dchange* list, int n) {
  for (int i = 1; list != nullptr && i < n; ++i) list = list->next;
  return n >= 1 ? list : nullptr;
}

z3dchangedesign* designentry(z3dchange* r, const zfolddesign* d) {
  for (z3dchangedesign* e = r != nullptr ? r->designs : nullptr; e != nullptr; e = e->next)
    if (e->design == d) return e;
  return nullptr;
}

z3dchangefold* foldentry(z3dchange* r, const zfold* f) {
  for (z3dchangefold* e = r != nullptr ? r->folds : nullptr; e != nullptr; e = e->next)
    if (e->fold == f) return e;
  return nullptr;
}

z3dchangecurve* curveentry(z3dchange* r, const zfoldface* f) {
  for (z3dchangecurve* e = r != nullptr ? r->curves : nullptr; e != nullptr; e = e->next)
    if (e->face == f) return e;
  return nullptr;
}

// The zoom each frame gets: a frame marked for fitting keeps its own, the
// others take the one of the nearest marked frame before them (the first
// marked one for those before every mark). True when an entry changed.
bool updateframezooms(z3danimation* a) {
  if (a == nullptr || a->frametable == nullptr) return false;
  zframeinfo* t = a->frametable;
  int first = 0;
  for (int k = 1; k <= a->framecount && first == 0; ++k)
    if (t[k].scaletofit != 0) first = k;
  if (first == 0) {
    a->viewstate = 3;
    return false;
  }
  bool changed = false;
  float zoom = t[first].viewangle;
  for (int k = 1; k <= a->framecount; ++k) {
    if (t[k].scaletofit != 0) {
      zoom = t[k].viewangle;
    } else if (t[k].viewangle != zoom) {
      t[k].viewangle = zoom;
      changed = true;
    }
  }
  a->viewstate = 1;
  return changed;
}

int viewwidth(const zview_tag* v) { return v->winwidth > 0 ? v->winwidth : 640; }
int viewheight(const zview_tag* v) { return v->winheight > 0 ? v->winheight : 480; }

// The view fitted to the scene at every frame in turn: its opening angle
// ends as the widest any frame needs. The document ends at the frame it
// started from.
float fitwholeanimation(zdoc_tag* doc, zview_tag* view, z3danimation* a) {
  const int here = currentframe(a);
  setcamera3d(doc, view, viewwidth(view), viewheight(view), 2, kFitMargin);
  float widest = view->camera.viewangle;
  gotoframe(doc, 1);
  // Each step moves one frame; the bound ends a list that does not move.
  for (int k = 0; k <= a->framecount; ++k) {
    setcamera3d(doc, view, viewwidth(view), viewheight(view), 2, kFitMargin);
    widest = std::max(widest, view->camera.viewangle);
    if (stepframeforward(doc) == 0) break;
  }
  gotoframe(doc, here);
  view->camera.viewangle = widest;
  return widest;
}

// The scene goes back by the translation the per-frame fits put on it, and
// the frames forget their offsets.
void removeframeoffsets(zdoc_tag* doc, z3danimation* a) {
  const float* o = a->curoffset;
  if (o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f) {
    // Back the way the fits moved it: the designs, the dimensions on them
    // and the box round them.
    shiftdesigns(doc, doc->foldmodel->designlist, -o[0], -o[1], -o[2]);
    movedims3d(doc, -o[0], -o[1], -o[2]);
    movebbox3d(doc, -o[0], -o[1], -o[2]);
  }
  for (int i = 0; i < 3; ++i) a->curoffset[i] = 0.0f;
  for (z3dchange* list : {a->behind, a->ahead})
    for (z3dchange* r = list; r != nullptr; r = r->next)
      for (float& v : r->frameoffset) v = 0.0f;
}

}  // namespace

void spreadframeoffset(z3danimation* a, const float t[3], bool forward) {
  if (a == nullptr || t == nullptr) return;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(t[i])) return;
  z3dchange* run = forward ? a->ahead : a->behind;
  const int here = currentframe(a);
  const zframeinfo* table = a->frametable;
  auto marked = [&](int k) {
    const int frame = forward ? here + k : here - k;
    return table != nullptr && frame >= 1 && frame <= a->framecount && table[frame].scaletofit != 0;
  };
  // The marked frame ends the run; the time up to it is shared out.
  int mark = 0;
  double total = 0.0;
  int k = 1;
  for (z3dchange* r = run; r != nullptr && mark == 0; r = r->next, ++k) {
    total += std::max(0.0f, std::isfinite(r->duration) ? r->duration : 0.0f);
    if (marked(k)) mark = k;
  }
  double spent = 0.0;
  k = 1;
  for (z3dchange* r = run; r != nullptr && (mark == 0 || k < mark); r = r->next, ++k) {
    double share = 1.0;
    if (mark != 0) {
      spent += std::max(0.0f, std::isfinite(r->duration) ? r->duration : 0.0f);
      share = total > 0.0 ? (total - spent) / total : 0.0;
    }
    for (int i = 0; i < 3; ++i) r->frameoffset[i] += static_cast<float>(share * t[i]);
  }
}

int iSetShowShadows_impl(zdoc_tag* doc, int show) {
  if (plainanimation(doc) == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  s->playnoshadow = static_cast<int16_t>(1 - show);
  if (show == 1) {
    s->playing = 0;
    s->playfixedsize = 0;
  }
  return 1;
}

int iSetFrameTitle_impl(zdoc_tag* doc, int frame, const char* title) {
  z3danimation* a = plainanimation(doc);
  if (a == nullptr) return 0;
  zframeinfo* t = frametable(a);
  if (t == nullptr || frame < 1 || frame > a->framecount) return 0;
  std::free(t[frame].title);
  t[frame].title = nullptr;
  if (title != nullptr) {
    const size_t n = std::min(std::strlen(title), kTitleCap);
    t[frame].title = static_cast<char*>(std::malloc(n + 1));
    if (t[frame].title == nullptr) return 0;
    std::memcpy(t[frame].title, title, n);
    t[frame].title[n] = '\0';
  }
  return 1;
}

int isetFrameScaleToFit_impl(zdoc_tag* doc, zview_tag* view, int frame, int on) {
  z3danimation* a = plainanimation(doc);
  if (a == nullptr) return 0;
  zframeinfo* t = frametable(a);
  if (t == nullptr || frame < 1 || frame > a->framecount) return 0;
  t[frame].scaletofit = static_cast<int16_t>(on != 0 ? 1 : 0);
  a->viewstate = 2;
  if (on != 0) {
    if (view != nullptr) t[frame].viewangle = fitwholeanimation(doc, view, a);
  } else {
    removeframeoffsets(doc, a);
  }
  a->viewstate = 0;
  if (updateframezooms(a)) gotoframe(doc, currentframe(a));
  if (a->viewstate == 1 && view != nullptr) view->camera.viewangle = t[frame].viewangle;
  return 1;
}

int iShuffleFrame_impl(zdoc_tag* doc, int forward) {
  z3danimation* a = plainanimation(doc);
  if (a == nullptr || a->framecount < 2) return 0;
  z3dstate* s = doc->foldmodel;
  // Edits since the frame was reached are given up: the frame's own state
  // comes back, so that every record still leads from the state it meets.
  if (s->pending != nullptr) {
    swapchange(doc, s->pending);
    freechange(&s->pending);
  }
  z3dchange** from = forward != 0 ? &a->behind : &a->ahead;
  z3dchange** to = forward != 0 ? &a->ahead : &a->behind;
  if (*from == nullptr) return 0;
  const int k = currentframe(a);
  z3dchange* r = *from;
  *from = r->next;
  r->next = nullptr;
  absorb(r, *from);
  if (*to != nullptr) {
    z3dchange* fresh = refreshedcopy(r);
    absorb(fresh, *to);
    freechange(&fresh);
  }
  r->next = *to;
  *to = r;
  const int other = forward != 0 ? k - 1 : k + 1;
  if (a->frametable != nullptr && k >= 1 && k <= a->framecount && other >= 1 && other <= a->framecount)
    std::swap(a->frametable[k], a->frametable[other]);
  invalidateframezoom(doc);
  return 1;
}

void iupdateFrame_impl() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  if (s->pending == nullptr && findanimation(doc, 0) != nullptr) return;
  if (addframe3d(doc) != 1) return;
  z3danimation* a = s->curanim;
  const int k = currentframe(a);
  z3dchange* r = a->behind;
  a->behind = r->next;
  r->next = nullptr;
  absorb(r, a->behind);
  if (a->ahead != nullptr) {
    z3dchange* fresh = refreshedcopy(r);
    absorb(fresh, a->ahead);
    freechange(&fresh);
  }
  freechange(&r);
  dropframeinfo(a, k);
  --a->framecount;
}

void iUpdateFrameRange_impl(int first, int last) {
  zdoc_tag* doc = getcurdoc();
  z3danimation* a = plainanimation(doc);
  if (a == nullptr || doc->foldmodel->pending == nullptr) return;
  z3dstate* s = doc->foldmodel;
  const int c = currentframe(a);
  // Far ends count as the ends of the lists (and never overflow).
  const int n = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(c) - first, 0, a->framecount));
  const int m = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(last) - c, 0, a->framecount));
  // Before: the values the edits replaced; now: what they made.
  z3dchange* before = nullptr;
  mergechange(s->pending, &before);
  z3dchange* now = refreshedcopy(s->pending);
  freechange(&s->pending);

  // Every frame of the range and the one beyond each end learns where the
  // moved designs stood at it: the nearest record towards the current frame
  // that holds them tells, else the state before the edits.
  for (z3dchange* list : {a->behind, a->ahead}) {
    const int count = (list == a->behind ? n : m) + 1;
    for (const z3dchangedesign* e = before->designs; e != nullptr; e = e->next) {
      const z3dchangedesign* known = e;
      int i = 1;
      for (z3dchange* r = list; r != nullptr && i <= count; r = r->next, ++i) {
        if (const z3dchangedesign* own = designentry(r, e->design)) {
          known = own;
          continue;
        }
        z3dchangedesign* add = adddesignchange(r, e->design);
        add->placement = known->placement;
        add->invisible = known->invisible;
        add->basefacenumber = 0;
      }
    }
  }
  // The range takes the edits: a design's move goes on top of where it
  // stood at each frame; folds and bends take the new values.
  for (z3dchange* list : {a->behind, a->ahead}) {
    const int count = list == a->behind ? n : m;
    int i = 1;
    for (z3dchange* r = list; r != nullptr && i <= count; r = r->next, ++i) {
      for (const z3dchangedesign* e = now->designs; e != nullptr; e = e->next) {
        const z3dchangedesign* old = designentry(before, e->design);
        z3dchangedesign* at = designentry(r, e->design);
        if (old == nullptr || at == nullptr) continue;
        const zmatrix3d move = multmatrix3d(inverse3d(old->placement), e->placement);
        at->placement = multmatrix3d(at->placement, move);
        at->invisible = e->invisible;
      }
      for (const z3dchangefold* e = now->folds; e != nullptr; e = e->next) {
        z3dchangefold* at = foldentry(r, e->fold);
        if (at == nullptr) at = addfoldchange(r, e->design, e->fold, e->values[0], e->values[1], e->values[2]);
        for (int v = 0; v < 3; ++v) at->values[v] = e->values[v];
      }
      for (const z3dchangecurve* e = now->curves; e != nullptr; e = e->next) {
        z3dchangecurve* at = curveentry(r, e->face);
        if (at == nullptr) at = addcurvechange(r, e->design, e->face, e->bend);
        std::memcpy(at->bend, e->bend, sizeof at->bend);
      }
    }
  }
  // Beyond each end the edits are undone again.
  absorb(before, nthrecord(a->behind, n + 1));
  absorb(before, nthrecord(a->ahead, m + 1));
  freechange(&before);
  freechange(&now);
}

void startanimplay(zdoc_tag* doc, zview_tag* view, int width, int height, int fixedsize, int shadows, int start,
                   int last) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  s->playfrom = start;
  s->playframe = start;
  s->playto = last;
  s->playing = 1;
  s->playfixedsize = fixedsize;
  if (shadows == 0) s->playnoshadow = 1;
  z3danimation* a = plainanimation(doc);
  if (view != nullptr) {
    if (fixedsize != 0 && width > 0 && height > 0) {
      view->winwidth = width;
      view->winheight = height;
      if (a != nullptr) a->viewstate = 0;
    }
    igotoFrameNumber_impl(doc, view, start);
    if (a != nullptr && a->viewstate == 0 && updateframezooms(a)) gotoframe(doc, currentframe(a));
    view->lastrotatetime = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  s->playtime = 0;
  iClearShadow_impl(doc);
}

int isetAnimationContext_impl(void* dc) {
  // Releasing the context takes its display lists, textures and off-screen
  // buffers with it: the next paint builds them afresh in a new context.
  return guseopengl ? iremoveAnimationContext_impl(dc) : 0;
}
