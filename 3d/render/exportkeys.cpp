// The keys are fractions of the whole animation: a frame's time is the sum
// of the durations before it plus the export's offset, over the total.
#include "3d/render/exportkeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"

namespace {

// Angles in this file are in radians; both constants are float, so comparisons against them stay
// in float precision.
constexpr float kTwoPi = 6.2831855f;
// Lies about 0.00001 under pi, so a jump of half a turn that rounding left slightly short still
// counts as one.
constexpr float kHalfTurnJump = 3.1415827f;

// Null means that the frame is null or does not name the design. Callers read that as "unchanged",
// not as an error. The first match wins, so a frame should hold at most one pose a design.
const z3dchangedesign* poseof(const z3dchange* frame, const zfolddesign* design) {
  for (const z3dchangedesign* p = frame != nullptr ? frame->designs : nullptr; p != nullptr; p = p->next)
    if (p->design == design) return p;
  return nullptr;
}

const z3dchangefold* foldvalueof(const z3dchange* frame, const zfold* fold) {
  for (const z3dchangefold* f = frame != nullptr ? frame->folds : nullptr; f != nullptr; f = f->next)
    if (f->fold == fold) return f;
  return nullptr;
}

// The matrix holds the images of the three axes in m[0..8], three floats each, and the translation
// in m[9..11]. The point (0, 0, 0) therefore lands on m[9..11].
void place(const zmatrix3d& m, const float p[3], float out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = m.m[k] * p[0] + m.m[3 + k] * p[1] + m.m[6 + k] * p[2] + m.m[9 + k];
}

zmatrix3d placementof(const zfolddesign* d) { return d->basefacep != nullptr ? d->basefacep->facetransform : d->transform; }

// fmod keeps the sign of its argument, so a negative remainder gets a whole turn added: -pi/2
// becomes 3 pi/2. An infinite or NaN angle counts as 0 and so cannot spread into the keys.
float intoturn(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

}  // namespace

std::vector<zmotionsegment> motionsegments(const std::vector<const z3dchange*>& frames, const zfolddesign* design,
                                           bool newestfirst) {
  std::vector<zmotionsegment> out;
  if (design == nullptr) return out;
  // A frame stands at the sum of the durations before it, where its fold
  // and visibility keys stand too: the motion into it ends there.
  float time = 0.0f;
  float previoustime = 0.0f;
  zmatrix3d previous = kIdentity3d;
  for (size_t k = 0; k < frames.size(); ++k) {
    const z3dchangedesign* pose = poseof(frames[k], design);
    // A frame holds only the designs its step changes and those the step
    // before changed: the others stand where they stood before.
    const zmatrix3d placement = pose != nullptr ? pose->placement : (k > 0 ? previous : placementof(design));
    if (k > 0) {
      // Every pair of neighbouring frames gives a segment, even where the design rests: n frames
      // give n - 1, and segment k runs from frame k to frame k + 1.
      zmotionsegment s;
      s.start = previoustime;
      s.end = time;
      s.relative = followedby(placement, inverse3d(previous));
      // Without a pose the placement equals the previous one, so a turn found here could only be
      // rounding noise; the segment stays a plain move.
      if (pose != nullptr) {
        float axis[3], point[3];
        const float angle = matrixtoaxisangle(s.relative, axis, point);
        // A smaller angle counts as no turn, and its axis and anchors are left at zero;
        // positionkeys then uses the translation alone.
        if (std::fabs(angle) > 0.00001f) {
          s.rotates = 1;
          s.angle = angle;
          for (int c = 0; c < 3; ++c) s.axis[c] = axis[c];
          // A pose's anchor is where its placement puts the design's
          // anchor: the same point of the design stood where the turn
          // undone puts it.
          std::copy(pose->refpoint, pose->refpoint + 3, s.anchornew);
          place(followedby(inverse3d(placement), previous), s.anchornew, s.anchorprev);
        }
      }
      out.push_back(s);
    }
    previous = placement;
    // The start is saved before the duration is added. Durations 2, 3 and 0 give the segments 0 to
    // 2 and 2 to 5; a null frame takes no time.
    previoustime = time;
    time += frames[k] != nullptr ? frames[k]->duration : 0.0f;
  }
  // Reversed only at the end, since each segment is worked out from the frame before it.
  // positionkeys needs the unreversed order.
  if (newestfirst) std::vector<zmotionsegment>(out.rbegin(), out.rend()).swap(out);
  return out;
}

// Appends to both lists, three floats a key in points. The result also tells how many segments
// were used up, so first plus the result is where the next run starts; 0 means nothing was
// written.
int positionkeys(const std::vector<zmotionsegment>& segments, size_t first, float total, float offset,
                 std::vector<float>* times, std::vector<float>* points) {
  if (first >= segments.size() || !(total > 0)) return 0;
  const zmotionsegment& s = segments[first];
  if (s.rotates != 0) {
    times->push_back((s.start + offset) / total);
    times->push_back((s.end + offset) / total);
    // A rotating segment gives the anchor's placed positions, whereas the points of a plain run
    // are offsets from the run's start.
    points->insert(points->end(), s.anchorprev, s.anchorprev + 3);
    points->insert(points->end(), s.anchornew, s.anchornew + 3);
    return 1;
  }
  times->push_back((s.start + offset) / total);
  float p[3] = {0, 0, 0};
  points->insert(points->end(), p, p + 3);
  int keys = 0;
  // Moves add up until the next rotating segment: steps of 5 and 3 along x give keys at 0, 5 and
  // 8.
  for (size_t k = first; k < segments.size() && segments[k].rotates == 0; ++k) {
    for (int c = 0; c < 3; ++c) p[c] += segments[k].relative.m[9 + c];
    times->push_back((segments[k].end + offset) / total);
    points->insert(points->end(), p, p + 3);
    ++keys;
  }
  return keys;
}

int visibilitykeys(const std::vector<const z3dchange*>& frames, float offset, float total, const zfolddesign* design,
                   std::vector<float>* times, std::vector<float>* values) {
  if (design == nullptr || !(total > 0)) return 0;
  const size_t before = times->size();
  bool evershown = design->invisible == 0;
  float sum = 0.0f;
  // -1 stands for "no frame seen yet", which makes the first frame write a key whatever its state.
  // A design shown throughout thus gets exactly one key.
  int shown = -1;
  float lasttime = 0.0f;
  for (const z3dchange* f : frames) {
    const z3dchangedesign* pose = poseof(f, design);
    // A frame without a pose keeps the last known state; before there is one, the design's present
    // flag decides.
    const int now = pose != nullptr ? (pose->invisible == 0 ? 1 : 0) : (shown < 0 ? (design->invisible == 0) : shown);
    if (now != 0) evershown = true;
    const float t = (sum + offset) / total;
    if (shown < 0) {
      times->push_back(t), values->push_back(static_cast<float>(now));
      lasttime = t;
    } else if (now != shown) {
      // The old value is repeated just before the change, so that the state jumps instead of
      // fading over the whole gap. A change at 0.5 gives the old value at 0.49995 and the new one
      // at 0.5. The maximum keeps this key from falling before the last one written.
      const float early = std::fmax(lasttime, t - 0.00005f);
      times->push_back(early), values->push_back(static_cast<float>(shown));
      times->push_back(t), values->push_back(static_cast<float>(now));
      lasttime = t;
    }
    shown = now;
    sum += f != nullptr ? f->duration : 0.0f;
  }
  if (!evershown) {
    // Takes back only the keys added here; what the caller had in the lists stays.
    times->resize(before), values->resize(before);
    return 0;
  }
  return static_cast<int>(times->size() - before);
}

// Only the first of the fold's values is used. Frames that do not name the fold write no key, but
// their durations still move the time on.
int foldanglekeys(const zfold* fold, float baseangle, const std::vector<const z3dchange*>& frames, float total,
                  float offset, std::vector<float>* times, std::vector<float>* values) {
  if (fold == nullptr || !(total > 0)) return 0;
  const size_t before = times->size();
  const float base = intoturn(baseangle);
  float start = 0.0f;
  for (const z3dchange* f : frames) {
    if (const z3dchangefold* v = foldvalueof(f, fold); v != nullptr) {
      // Both angles are brought into one turn before subtracting, so the difference itself may be
      // negative.
      const float angle = intoturn(v->values[0]) - base;
      const float t = (start + offset) / total;
      // The size test keeps the first key from being compared with a value the caller already had
      // in the list. A rise from 0 at 0.2 to 4 at 0.4 gets a middle key of 2 at 0.3, which leaves
      // each step under half a turn.
      if (times->size() > before && std::fabs(angle - values->back()) >= kHalfTurnJump) {
        times->push_back((times->back() + t) * 0.5f);
        values->push_back((values->back() + angle) * 0.5f);
      }
      times->push_back(t), values->push_back(angle);
    }
    start += f != nullptr ? f->duration : 0.0f;
  }
  return static_cast<int>(times->size() - before);
}

// Expects one value a key, so the three-float points of positionkeys do not fit. The first key is
// kept in every case.
int compactkeys(std::vector<float>* times, std::vector<float>* values) {
  std::vector<float>& t = *times;
  std::vector<float>& v = *values;
  bool removed = true;
  while (removed) {
    removed = false;
    for (size_t i = 0; i + 1 < t.size() && i + 1 < v.size(); ++i) {
      // Of two close keys the later one goes, together with its value, even if the values differ.
      const bool close = t[i + 1] - t[i] < 0.0001f;
      // A flat run shrinks to its two ends: 0, 1, 1, 1, 2 becomes 0, 1, 1, 2. Both ends are needed
      // to hold the value between them.
      const bool flat = i + 2 < t.size() && i + 2 < v.size() && std::fabs(v[i + 1] - v[i]) < 0.0001f &&
                        std::fabs(v[i] - v[i + 2]) < 0.0001f;
      if (close || flat) {
        t.erase(t.begin() + static_cast<long>(i) + 1);
        v.erase(v.begin() + static_cast<long>(i) + 1);
        removed = true;
        // Erasing changes the neighbours, so the scan starts again from the front; each pass
        // removes one key, so the loop ends.
        break;
      }
    }
  }
  return static_cast<int>(t.size());
}

namespace {

// What the export knows of a design or fold at a point of the animation.
struct zrunningpose {
  zfolddesign* design;
  zmatrix3d placement;
  int16_t invisible;
  int16_t basefacenumber;
  float anchor[3];
};
struct zrunningfold {
  zfold* fold;
  zfolddesign* design;
  // Filled from the fold's angle, angle2 and value3; foldanglekeys reads the first.
  float values[3];
};

// Faces count from 1 in list order; 0 means that the design has no base face in its list.
int16_t basefacenumberof(const zfolddesign* d) {
  int16_t n = 1;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++n)
    if (f == d->basefacep) return n;
  return 0;
}

void addpose(z3dchange* frame, const zrunningpose& p) {
  z3dchangedesign* e = newchangedesign();
  e->design = p.design;
  e->basefacenumber = p.basefacenumber;
  e->invisible = p.invisible;
  e->placement = p.placement;
  std::memcpy(e->refpoint, p.anchor, sizeof e->refpoint);
  // Recording order: appended.
  z3dchangedesign** tail = &frame->designs;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
}

// Put at the head, unlike poses, so folds stand in reverse order of adding. Lookup goes by pointer
// and does not depend on it.
void addfold(z3dchange* frame, const zrunningfold& f) {
  z3dchangefold* e = newchangefold();
  e->fold = f.fold;
  e->design = f.design;
  std::memcpy(e->values, f.values, sizeof e->values);
  std::memcpy(e->held, f.values, sizeof e->held);
  e->next = frame->folds;
  frame->folds = e;
}

}  // namespace

// Keeps a running pose for each design and running values for each fold, starting from the model
// as it stands now. Each step first writes the old values into its frame, then updates the running
// ones. The document's model is not changed.
z3dchange* buildexportframes(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return nullptr;
  const z3danimation* a = s->curanim != nullptr ? s->curanim : findanimation(doc, 0);
  if (a == nullptr) return nullptr;
  std::vector<zrunningpose> poses;
  std::vector<zrunningfold> folds;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    zrunningpose p{d, placementof(d), d->invisible, basefacenumberof(d), {0, 0, 0}};
    designrefpoint(d, p.anchor);
    poses.push_back(p);
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) folds.push_back({f, d, {f->angle, f->angle2, f->value3}});
  }
  z3dchange* list = nullptr;
  // What the step before changed is held again at the next frame, as it
  // ended: a value one step sets and the next leaves would otherwise show
  // only at the next frame that names it, and the keys between would
  // stretch its change over every step up to there.
  std::vector<uint8_t> posedbefore(poses.size(), 0), foldedbefore(folds.size(), 0);
  // A step list that runs into itself is not an animation: it ends at the
  // frame count.
  int steps = 0;
  // A negative frame count gives no steps, and the result is then the closing frame alone.
  for (const z3dchange* step = a->ahead; step != nullptr && steps < std::max(0, a->framecount); step = step->next, ++steps) {
    z3dchange* frame = newchange();
    frame->duration = step->duration;
    std::vector<uint8_t> posed(poses.size(), 0), folded(folds.size(), 0);
    for (const z3dchangedesign* e = step->designs; e != nullptr; e = e->next) {
      auto p = std::find_if(poses.begin(), poses.end(), [&](const zrunningpose& r) { return r.design == e->design; });
      // Entries for designs no longer in the model's list are passed over; folds are treated alike
      // below.
      if (p == poses.end()) continue;
      const size_t k = static_cast<size_t>(p - poses.begin());
      // Must come before the update below, as the frame shows the state its step starts from. If a
      // step names a design twice, only the first entry writes a pose, while the last one decides
      // the running state.
      if (posed[k] == 0) addpose(frame, *p);
      posed[k] = 1;
      p->placement = e->placement;
      p->invisible = e->invisible;
      // A number of 0 or less leaves the base face as it was.
      if (e->basefacenumber > 0) p->basefacenumber = e->basefacenumber;
      // The anchor goes with the placement (a step records none of its
      // own): where it puts the design's own origin.
      for (int c = 0; c < 3; ++c) p->anchor[c] = e->placement.m[9 + c];
    }
    for (const z3dchangefold* e = step->folds; e != nullptr; e = e->next) {
      auto f = std::find_if(folds.begin(), folds.end(), [&](const zrunningfold& r) { return r.fold == e->fold; });
      if (f == folds.end()) continue;
      const size_t k = static_cast<size_t>(f - folds.begin());
      if (folded[k] == 0) addfold(frame, *f);
      folded[k] = 1;
      std::memcpy(f->values, e->values, sizeof f->values);
    }
    // A fold at 0 that step one (duration 2) sets to 1 and step two (duration 3) leaves gets 0 at
    // time 0, 1 at time 2 and 1 at time 5. Without this hold the 1 would first appear at 5.
    for (size_t k = 0; k < poses.size(); ++k)
      if (posedbefore[k] != 0 && posed[k] == 0) addpose(frame, poses[k]);
    for (size_t k = 0; k < folds.size(); ++k)
      if (foldedbefore[k] != 0 && folded[k] == 0) addfold(frame, folds[k]);
    // Only the step's own changes are passed on, not the values held again above, so a hold lasts
    // for one frame.
    posedbefore = std::move(posed);
    foldedbefore = std::move(folded);
    frame->next = list;
    list = frame;
  }
  // Holds everything, so each design and fold has an end key; its zero duration leaves the total
  // time unchanged.
  z3dchange* last = newchange();
  last->duration = 0.0f;
  for (const zrunningpose& p : poses) addpose(last, p);
  for (const zrunningfold& f : folds) addfold(last, f);
  last->next = list;
  return last;
}

// The pointers are borrowed from the list and end with it, so the list must be freed only after
// the keys are made.
std::vector<const z3dchange*> framesintimeorder(const z3dchange* newestfirst) {
  std::vector<const z3dchange*> out;
  for (const z3dchange* f = newestfirst; f != nullptr; f = f->next) out.push_back(f);
  std::reverse(out.begin(), out.end());
  return out;
}
