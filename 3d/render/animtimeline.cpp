#include "3d/render/animtimeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "3d/render/boundingbox.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/designextent.h"
#include "core/fold/foldchanges.h"
#include "core/fold/tearframes.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/playrec.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kNewFrameSeconds = 3.0f;
// Titles are copied into the caller's buffer up to this many bytes.
constexpr size_t kTitleCap = 259;

z3danimation* currentanimation(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  z3dstate* s = doc->foldmodel;
  if (s->curanim == nullptr) s->curanim = findanimation(doc, 0);
  return s->curanim;
}

float secondsbehind(const z3danimation* a) {
  float t = 0.0f;
  for (const z3dchange* r = a->behind; r != nullptr; r = r->next) t += r->duration;
  return t;
}

uint32_t nowms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

zmatrix3d* livepose(zfolddesign* d) { return d->basefacep != nullptr ? &d->basefacep->facetransform : &d->transform; }

float lerp(float a, float b, float f) { return a + (b - a) * f; }

// The point in the frame of the placement (its turn taken as a rotation).
void localpoint(const zmatrix3d& m, const float p[3], float out[3]) {
  const float d[3] = {p[0] - m.m[9], p[1] - m.m[10], p[2] - m.m[11]};
  for (int j = 0; j < 3; ++j) out[j] = m.m[3 * j] * d[0] + m.m[3 * j + 1] * d[1] + m.m[3 * j + 2] * d[2];
}

}  // namespace

int addframe3d(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return -1;
  z3dstate* s = doc->foldmodel;
  z3danimation* a = findanimation(doc, 0);
  // Leaving the configurations pose first: frames belong to the plain
  // animation.
  makeanimcurrent(doc);
  if (a == nullptr) a = newanimation(doc, 0);
  s->curanim = a;
  if (a->framecount == 0) {
    a->framecount = 1;
    return 2;
  }
  int result = 0;
  z3dchange* r = s->pending;
  if (r != nullptr) {
    result = 1;
    s->pending = nullptr;
  } else {
    r = newchange();
  }
  r->next = a->behind;
  a->behind = r;
  ++a->framecount;
  r->duration = kNewFrameSeconds;
  if (a->ahead != nullptr) {
    // The frame ahead starts from the new state: it learns the present
    // values of what the new frame changed.
    z3dchange* scratch = nullptr;
    mergechange(r, &scratch);
    refreshchange(scratch);
    z3dchange* next = a->ahead;
    z3dchange* rest = next->next;
    mergechange(scratch, &next);
    next->next = rest;
    freechange(&scratch);
  }
  // The frame table grows by one entry at the new frame, which takes the
  // field of view of the one before it.
  insertkeyentry(a, a->framecount, currentframe(a));
  return result;
}

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// An angle of a fold or bend between two frames: a sign change goes the
// short way round through flat (pi), never through 0.
float foldanglebetween(float a, float b, float f) {
  if ((a < 0.0f) != (b < 0.0f)) b = a < 0.0f ? static_cast<float>(b - kTwoPi) : static_cast<float>(b + kTwoPi);
  double v = static_cast<double>(a) * (1.0 - f) + static_cast<double>(b) * f;
  // Into (-pi, pi].
  v = std::remainder(v, kTwoPi);
  if (v <= -kPi) v += kTwoPi;
  return static_cast<float>(v);
}

// The rotation part of the placement m turned by the angle about the unit
// axis (Rodrigues), columns kept as images of the axes.
void turnrotation(zmatrix3d* m, const double axis[3], double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  const double r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                          {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                          {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  for (int col = 0; col < 3; ++col) {
    const double v[3] = {m->m[col * 3], m->m[col * 3 + 1], m->m[col * 3 + 2]};
    for (int row = 0; row < 3; ++row)
      m->m[col * 3 + row] = static_cast<float>(r[row][0] * v[0] + r[row][1] * v[1] + r[row][2] * v[2]);
  }
}

// R = Rb Ra^T, by elements, in double.
void relativerotation(const zmatrix3d& a, const zmatrix3d& b, double r[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k) v += static_cast<double>(b.m[k * 3 + i]) * a.m[k * 3 + j];
      r[i][j] = v;
    }
}

// The rotation carrying placement a's axes onto b's as an angle (0 to pi)
// about a unit axis.
double relativeturn(const zmatrix3d& a, const zmatrix3d& b, double axis[3]) {
  double r[3][3];
  relativerotation(a, b, r);
  const double cosine = std::clamp((r[0][0] + r[1][1] + r[2][2] - 1.0) * 0.5, -1.0, 1.0);
  const double angle = std::acos(cosine);
  double x = r[2][1] - r[1][2], y = r[0][2] - r[2][0], z = r[1][0] - r[0][1];
  double l = std::sqrt(x * x + y * y + z * z);
  if (l < 1e-6 && angle > 1.0) {
    // Near a half turn the skew part vanishes: the axis is the largest
    // column of R + I.
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (r[i][i] > r[k][k]) k = i;
    x = r[0][k] + (k == 0 ? 1.0 : 0.0);
    y = r[1][k] + (k == 1 ? 1.0 : 0.0);
    z = r[2][k] + (k == 2 ? 1.0 : 0.0);
    l = std::sqrt(x * x + y * y + z * z);
  }
  if (l < 1e-12) {
    axis[0] = 1.0;
    axis[1] = axis[2] = 0.0;
    return 0.0;
  }
  axis[0] = x / l;
  axis[1] = y / l;
  axis[2] = z / l;
  return angle;
}

}  // namespace

namespace {

// The entries of the start frame by the object they name. The records of
// two frames mostly list their objects in the same order, or in the
// opposite order (a merge puts fold entries in front): those two places
// are tried first, and only an entry found at neither is looked up in an
// index sorted by object, made the first time it is needed.
template <typename E, typename K>
class zentryindex {
 public:
  zentryindex(const E* list, K E::*key) : key_(key) {
    for (const E* e = list; e != nullptr; e = e->next) entries_.push_back(e);
  }
  const E* find(const void* object, size_t position) {
    const size_t n = entries_.size();
    if (position < n && entries_[position]->*key_ == object) return entries_[position];
    if (position < n && entries_[n - 1 - position]->*key_ == object) return entries_[n - 1 - position];
    if (sorted_.empty() && n > 0) {
      sorted_.reserve(n);
      for (const E* e : entries_) sorted_.emplace_back(static_cast<const void*>(e->*key_), e);
      // The first entry of an object wins, as a walk from the front finds it.
      std::stable_sort(sorted_.begin(), sorted_.end(),
                       [](const auto& a, const auto& b) { return std::less<const void*>()(a.first, b.first); });
    }
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), object, [](const auto& a, const void* k) {
      return std::less<const void*>()(a.first, k);
    });
    return it != sorted_.end() && it->first == object ? it->second : nullptr;
  }

 private:
  K E::*key_;
  std::vector<const E*> entries_;
  std::vector<std::pair<const void*, const E*>> sorted_;
};

}  // namespace

void interpolateframe3d(zdoc_tag* doc, const z3dchange* start, const z3dchange* next, float f) {
  if (start == nullptr || next == nullptr || !std::isfinite(f)) return;
  f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  zentryindex<z3dchangedesign, zfolddesign*> startdesigns(start->designs, &z3dchangedesign::design);
  zentryindex<z3dchangefold, zfold*> startfolds(start->folds, &z3dchangefold::fold);
  zentryindex<z3dchangecurve, zfoldface*> startcurves(start->curves, &z3dchangecurve::face);
  // The designs to fold again, each once (entries of one design mostly
  // follow each other).
  std::vector<zfolddesign*> touched;
  auto touch = [&](zfolddesign* d) {
    if (d != nullptr && (touched.empty() || touched.back() != d)) touched.push_back(d);
  };
  size_t position = 0;
  for (const z3dchangedesign* e = next->designs; e != nullptr; e = e->next, ++position) {
    if (e->design == nullptr) continue;
    const z3dchangedesign* from = startdesigns.find(e->design, position);
    if (from == nullptr) continue;
    const zmatrix3d& a = from->placement;
    const zmatrix3d& b = e->placement;
    zmatrix3d m = a;
    double axis[3];
    const double angle = relativeturn(a, b, axis);
    // The design turns by its share of the angle about the axis, and its
    // origin runs straight between the two places, so that a design that
    // turns and moves at once neither swings wide nor jumps.
    for (int i = 9; i < 12; ++i) m.m[i] = lerp(a.m[i], b.m[i], f);
    if (std::fabs(angle) > 1e-5) {
      turnrotation(&m, axis, angle * f);
      // A turning design's reference point runs straight between its two
      // places, the placement carried along with it; only when both
      // entries name the same point of the design.
      float la[3], lb[3];
      localpoint(a, from->refpoint, la);
      localpoint(b, e->refpoint, lb);
      const float gap = std::fabs(la[0] - lb[0]) + std::fabs(la[1] - lb[1]) + std::fabs(la[2] - lb[2]);
      if (std::isfinite(gap) && gap < 0.01f)
        for (int k = 0; k < 3; ++k)
          m.m[9 + k] = lerp(from->refpoint[k], e->refpoint[k], f) -
                       (m.m[k] * la[0] + m.m[3 + k] * la[1] + m.m[6 + k] * la[2]);
    }
    *livepose(e->design) = m;
    touch(e->design);
  }
  position = 0;
  for (const z3dchangefold* e = next->folds; e != nullptr; e = e->next, ++position) {
    if (e->fold == nullptr) continue;
    const z3dchangefold* from = startfolds.find(e->fold, position);
    if (from == nullptr) continue;
    e->fold->angle = foldanglebetween(from->values[0], e->values[0], f);
    e->fold->angle2 = lerp(from->values[1], e->values[1], f);
    e->fold->value3 = lerp(from->values[2], e->values[2], f);
    touch(e->design);
  }
  position = 0;
  for (const z3dchangecurve* e = next->curves; e != nullptr; e = e->next, ++position) {
    if (e->face == nullptr) continue;
    const z3dchangecurve* k = startcurves.find(e->face, position);
    if (k == nullptr) continue;
    if (e->face->bendrecord == nullptr) {
      e->face->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
      if (e->face->bendrecord == nullptr) continue;
    }
    float* r = e->face->bendrecord;
    for (int i = 0; i < 2; ++i) r[i] = lerp(k->bend[i], e->bend[i], f);
    for (int i = 2; i < 5; ++i) r[i] = foldanglebetween(k->bend[i], e->bend[i], f);
    touch(e->design);
  }
  std::sort(touched.begin(), touched.end(), std::less<zfolddesign*>());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (zfolddesign* d : touched)
    if (d->vertexdata == nullptr) refolddesignfaces(doc, d);
}

void endplay3d(zplayrec* play) {
  // The in-between record is the state's pending record: it stays, so that
  // the next step of the animation puts the frame's own state back first.
  if (play != nullptr) play->inbetween = nullptr;
}

namespace {

// The in-between record is freed as the play reaches its target: the
// designs stand at the frame already.
void dropinbetween(z3dstate* s, zplayrec* play) {
  if (play->inbetween != nullptr && play->inbetween == s->pending) freechange(&s->pending);
  play->inbetween = nullptr;
}

}  // namespace

float playstep3d(zdoc_tag* doc, zplayrec* play, float t) {
  if (play == nullptr) return 0.0f;
  z3danimation* a = currentanimation(doc);
  if (a == nullptr) return static_cast<float>(play->playtarget);
  z3dstate* s = doc->foldmodel;
  // The designs move: the floor shadow they cast is made again for the
  // pose the step leaves.
  clearshadowgrid(doc);
  zview_tag* view = play->view;
  const bool realtime = t < 0.0f;
  if (play->started == 0) {
    play->started = 1;
    play->frameindex = currentframe(a) - 1;
    play->playstart = play->frameindex;
    if (play->playtarget == 0 && a->framecount > 1) play->playtarget = a->framecount - 1;
    play->playedms = 0;
    if (view != nullptr) view->lastrotatetime = nowms();
  }
  uint32_t elapsed = 1;
  if (realtime) {
    const uint32_t now = nowms();
    zglrenderstate& r = renderstate();
    if (view != nullptr && r.stampnext != 0) view->lastrotatetime = now;
    elapsed = view != nullptr ? now - view->lastrotatetime : 1;
    // A clock that went back gives a huge unsigned difference.
    if (elapsed == 0 || elapsed > 4000000u) elapsed = 1;
  }
  const bool backwards = play->playtarget < play->playstart;
  z3dchange* next = backwards ? a->behind : a->ahead;
  if (next == nullptr) {
    endplay3d(play);
    return static_cast<float>(play->playtarget);
  }
  if (play->inbetween == nullptr || play->inbetween != s->pending) {
    // Edits made since the frame was reached (or a play stopped inside a
    // frame) are put back: the play starts from the frame's own state.
    if (s->pending != nullptr) {
      swapchange(doc, s->pending);
      freechange(&s->pending);
    }
    mergechange(next, &s->pending);
    refreshchange(s->pending);
    play->inbetween = s->pending;
  }
  const float d = next->duration;
  float f = 1.0f;
  if (d > 0.0f && std::isfinite(d)) {
    f = realtime ? static_cast<float>((static_cast<double>(elapsed) - play->playedms) * 0.001 / d)
                 : (t - secondsbehind(a)) / d;
  }
  if (!std::isfinite(f)) f = 1.0f;
  const int startframe = play->frameindex;
  float position;
  int flag;
  if (f >= 1.0f) {
    play->playedms += static_cast<int32_t>(d * 1000.0f + 0.5f);
    swapchange(doc, s->pending);
    freechange(&s->pending);
    play->inbetween = nullptr;
    if (backwards) {
      stepframeback(doc);
      --play->frameindex;
    } else {
      stepframeforward(doc);
      ++play->frameindex;
    }
    position = static_cast<float>(play->frameindex);
    flag = 0;
    f = 1.0f;
  } else {
    if (f < 0.0f) f = 0.0f;
    interpolateframe3d(doc, play->inbetween, next, f);
    position = static_cast<float>(play->frameindex) + (backwards ? -f : f);
    flag = 1;
  }
  if (std::fabs(position - static_cast<float>(play->playtarget)) < 1e-4f) dropinbetween(s, play);
  if (view == nullptr) return static_cast<float>(flag);
  if (a->viewstate == 1 && a->frametable != nullptr) {
    const int k = startframe + 1, other = backwards ? k - 1 : k + 1;
    if (k >= 1 && k <= a->framecount && other >= 1 && other <= a->framecount)
      view->camera.viewangle = a->frametable[k].viewangle * (1.0f - f) + a->frametable[other].viewangle * f;
  }
  return position;
}

void finishpendingcontextrelease() {
  zglrenderstate& r = renderstate();
  if (r.contextreleasepending == 0 || r.drawing != 0) return;
  r.contextreleasepending = 0;
  iremoveAnimationContext_impl(nullptr);
}

// ---------------------------------------------------------------- the still design

namespace {

// The turn between two placements' rotations, read from the skew part as
// well as the trace: near no turn the trace alone loses the angle in the
// rounding of float matrices.
double turnbetween(const zmatrix3d& a, const zmatrix3d& b) {
  double r[3][3];
  relativerotation(a, b, r);
  const double x = r[2][1] - r[1][2], y = r[0][2] - r[2][0], z = r[1][0] - r[0][1];
  const double turn = std::atan2(0.5 * std::sqrt(x * x + y * y + z * z), 0.5 * (r[0][0] + r[1][1] + r[2][2] - 1.0));
  return std::isfinite(turn) ? turn : 0.0;
}

zpt3 placed(const zmatrix3d& t, zpt3 p) {
  return {t.m[0] * p.x + t.m[3] * p.y + t.m[6] * p.z + t.m[9], t.m[1] * p.x + t.m[4] * p.y + t.m[7] * p.z + t.m[10],
          t.m[2] * p.x + t.m[5] * p.y + t.m[8] * p.z + t.m[11]};
}

float sizesum(zdoc_tag* doc, zfolddesign* first, zfolddesign* last, const float* transform) {
  float x0, y0, z0, x1, y1, z1;
  designextent3d(doc, first, last, true, transform, &x0, &y0, &z0, &x1, &y1, &z1);
  const float sum = (x1 - x0) + (y1 - y0) + (z1 - z0);
  return std::isfinite(sum) && sum > 0.0f ? sum : 0.0f;
}

const z3dchangedesign* poseentry(const z3dchange* r, const zfolddesign* d) {
  for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
    if (e->design == d) return e;
  return nullptr;
}

}  // namespace

zfolddesign* choosestilldesign(zdoc_tag* doc, z3danimation* a) {
  if (doc == nullptr || doc->foldmodel == nullptr || a == nullptr) return nullptr;
  std::vector<zfolddesign*> designs;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) designs.push_back(d);
  if (designs.empty()) return nullptr;
  // The frames in time order: the records behind lead back, nearest first,
  // so the oldest comes first; frame k + 1 is reached through records[k].
  std::vector<z3dchange*> records;
  for (z3dchange* r = a->behind; r != nullptr; r = r->next) records.insert(records.begin(), r);
  const size_t here = records.size();  // the present state is frame here + 1
  for (z3dchange* r = a->ahead; r != nullptr; r = r->next) records.push_back(r);
  // Each design's placement at every frame: a record that does not move it
  // leaves it where the frame before (or after, going back) had it.
  auto placements = [&](zfolddesign* d) {
    std::vector<zmatrix3d> at(records.size() + 1, currentpose(d).placement);
    for (size_t k = here; k-- > 0;) {
      const z3dchangedesign* e = poseentry(records[k], d);
      at[k] = e != nullptr ? e->placement : at[k + 1];
    }
    for (size_t k = here; k < records.size(); ++k) {
      const z3dchangedesign* e = poseentry(records[k], d);
      at[k + 1] = e != nullptr ? e->placement : at[k];
    }
    return at;
  };
  const float whole = sizesum(doc, designs.front(), nullptr, nullptr);
  zfolddesign* still = nullptr;
  double best = 0.0;
  for (zfolddesign* d : designs) {
    double score = d->invisible != 0 || whole <= 0.0f ? 0.0 : -sizesum(doc, d, d, nullptr) / whole;
    const std::vector<zmatrix3d> at = placements(d);
    for (size_t k = 0; k < records.size(); ++k) {
      if (std::fabs(turnbetween(at[k], at[k + 1])) > 1e-4) score += 1.0;
      for (const z3dchangefold* e = records[k]->folds; e != nullptr; e = e->next)
        if (e->design == d) score += 0.01;
    }
    if (still == nullptr || score < best) {
      still = d;
      best = score;
    }
  }
  // Its centre, taken in its base face's coordinates, carried through the
  // frames: every frame offset is that centre's move from the start.
  const std::vector<zmatrix3d> at = placements(still);
  const zmatrix3d now = currentpose(still).placement;
  float x0, y0, z0, x1, y1, z1;
  designextent3d(doc, still, still, true, now.m, &x0, &y0, &z0, &x1, &y1, &z1);
  const zpt3 centre{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) return still;
  const zpt3 start = placed(at[0], centre);
  auto offset = [&](size_t frame, float* out) {
    const zpt3 p = placed(at[frame], centre);
    const zpt3 d{p.x - start.x, p.y - start.y, p.z - start.z};
    out[0] = d.x, out[1] = d.y, out[2] = d.z;
  };
  // A record behind leads back to the frame before it, one ahead on to the
  // frame after it; the animation's own point is the present frame's.
  for (size_t k = 0; k < records.size(); ++k) offset(k < here ? k : k + 1, records[k]->frameoffset);
  offset(here, a->curoffset);
  return still;
}

// ---------------------------------------------------------------- services

void iaddFrame_impl() { addframe3d(getcurdoc()); }

float iGetAnimationDuration_impl(zdoc_tag* doc) {
  z3danimation* a = currentanimation(doc);
  if (a == nullptr) return 0.0f;
  float total = secondsbehind(a);
  for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) total += r->duration;
  return total;
}

float iNextPlayAnimation_impl(zdoc_tag* doc, zplayrec* play) { return playstep3d(doc, play, -1.0f); }

void iGotoAnimationTime_impl(zdoc_tag* doc, zplayrec* play, float time) {
  z3danimation* a = currentanimation(doc);
  if (a == nullptr || !std::isfinite(time)) return;
  zplayrec local;
  zplayrec* p = play != nullptr ? play : &local;
  if (time < secondsbehind(a)) {
    // An earlier time is reached from the start.
    endplay3d(p);
    gotoframe(doc, 1);
    p->started = 0;
  }
  if (time < 0.0f) time = 0.0f;
  // Every step either completes a frame or stops inside one: a bound of
  // one step a frame (and one more) ends a play that makes no progress.
  const int bound = a->framecount + 2;
  for (int k = 0; k < bound; ++k) {
    const int before = p->frameindex;
    const float r = playstep3d(doc, p, time);
    if (r != 0.0f) break;
    if (k > 0 && p->frameindex == before && p->inbetween == nullptr) break;
  }
  if (p == &local) endplay3d(p);
}

int iReverseAnimation_impl(zdoc_tag* doc) {
  z3danimation* a = currentanimation(doc);
  if (a == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  freechange(&s->pending);
  std::swap(a->behind, a->ahead);
  if (a->frametable != nullptr)
    for (int i = 1, j = a->framecount; i < j; ++i, --j) std::swap(a->frametable[i], a->frametable[j]);
  return 1;
}

int iGetFrameTitle_impl(zdoc_tag* doc, int frame, char* title) {
  if (title != nullptr) title[0] = '\0';
  z3danimation* a = currentanimation(doc);
  if (a == nullptr || a->frametable == nullptr || frame < 0 || frame > a->framecount) return 0;
  const char* t = a->frametable[frame].title;
  if (t == nullptr || title == nullptr) return 0;
  size_t n = std::strlen(t);
  if (n > kTitleCap) n = kTitleCap;
  std::memcpy(title, t, n);
  title[n] = '\0';
  return static_cast<int>(n);
}

int igetFrameScaleToFit_impl(zdoc_tag* doc, int frame) {
  z3danimation* a = currentanimation(doc);
  if (a == nullptr || a->frametable == nullptr || frame < 0 || frame > a->framecount) return 0;
  return a->frametable[frame].scaletofit;
}

int iHasCurveFolds_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (zfold* f = d->workingfolds; f != nullptr; f = f->working)
      if (f->kind == 2) return 1;
  return 0;
}

int iHasAnimatedCurveFolds_impl(zdoc_tag* doc) {
  z3danimation* a = currentanimation(doc);
  if (a == nullptr || a->framecount < 2) return 0;
  // A design counts when it is shown now or some frame shows or hides it
  // otherwise than now: its folds are seen moving at some point.
  std::vector<const zfolddesign*> shown;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->invisible == 0) shown.push_back(d);
  for (const z3dchange* list : {a->behind, a->ahead})
    for (const z3dchange* r = list; r != nullptr; r = r->next)
      for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
        if (e->design != nullptr && (e->invisible != 0) != (e->design->invisible != 0)) shown.push_back(e->design);
  auto counts = [&](const zfolddesign* d) {
    return d == nullptr || std::find(shown.begin(), shown.end(), d) != shown.end();
  };
  for (const z3dchange* list : {a->behind, a->ahead})
    for (const z3dchange* r = list; r != nullptr; r = r->next)
      for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next)
        if (e->fold != nullptr && e->fold->kind == 2 && e->fold->excluded == 0 && counts(e->design)) return 1;
  return 0;
}

int iremoveAnimationContext_impl(void*) {
  zglrenderstate& r = renderstate();
  if (guseopengl) {
    // The one thread that draws is this one: waiting for the frame to end
    // would never end. The release is done as the frame finishes.
    if (r.drawing != 0) {
      r.contextreleasepending = 1;
      return 0;
    }
    r.animationbusy = 1;
    releaseglcontext(r.lastdoc);
    r.animationbusy = 0;
  }
  r.animationcontext = 0;
  r.stampnext = 0;
  return 1;
}
