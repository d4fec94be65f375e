/*
 * Remembers cameras in a ring and puts them back into a view. Pushing makes a camera the newest
 * entry, and next_ always sits just past the newest, so a full ring overwrites its oldest.
 * Stepping moves only current_, leaving the stored order alone, and applies the entry found there
 * to the view.
 */
#include "3d/scene/viewhistory.h"

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

// A size below 2 gives 8 entries.
zviewhistory3d::zviewhistory3d(int size) : ring_(size < 2 ? 8 : size) {
  for (z3dcamera& c : ring_) c = z3dcamera{};
}

bool zviewhistory3d::same(const z3dcamera& a, const z3dcamera& b) {
  // The same tolerance serves lengths and angles; for angles in radians it is about 0.29 degrees.
  // A NaN matches nothing.
  auto near = [](float x, float y) { return std::fabs(x - y) <= 0.005f; };
  if (!near(a.distance, b.distance) || !near(a.azimuth, b.azimuth) || !near(a.elevation, b.elevation) ||
      !near(a.roll, b.roll) || !near(a.viewangle, b.viewangle))
    return false;
  for (int k = 0; k < 3; ++k)
    if (!near(a.eye[k], b.eye[k]) || !near(a.target[k], b.target[k])) return false;
  return true;
}

int zviewhistory3d::find(const z3dcamera& camera) const {
  int found = -1;
  for (int i = 0; i < size(); ++i)
    if (used(i) && same(ring_[i], camera)) found = i;
  return found;
}

int zviewhistory3d::count() const {
  int n = 0;
  for (int i = 0; i < size(); ++i) n += used(i) ? 1 : 0;
  return n;
}

void zviewhistory3d::push(const z3dcamera& camera) {
  const int n = size();
  const int at = find(camera);
  if (at < 0) {
    ring_[next_] = camera;
    current_ = next_;
    next_ = (next_ + 1) % n;
    return;
  }
  // The old copy goes: the entries after it up to the newest move back one.
  const int newest = (next_ + n - 1) % n;
  // With entries A B C D and next_ at 0, the newest is slot 3. Pushing B again moves C and D back
  // and gives A C D B, with next_ unchanged. If the match is already the newest, it is just
  // rewritten.
  for (int i = at; i != newest; i = (i + 1) % n) ring_[i] = ring_[(i + 1) % n];
  ring_[newest] = camera;
  current_ = newest;
}

bool zviewhistory3d::canstep(const z3dcamera& camera) const {
  // A camera already in the ring needs a second entry to step to; one that is not there needs only
  // one.
  return find(camera) >= 0 ? count() >= 2 : count() >= 1;
}

bool zviewhistory3d::step(zdoc_tag* doc, zview_tag* view, int direction) {
  if (view == nullptr) return false;
  const int n = size();
  int i = current_;
  for (int k = 0; k < n; ++k) {
    // Adding n keeps the index from going negative: from 0 a step back in a ring of 8 gives 7.
    // Stepping wraps round, and the last try is the current entry itself.
    i = (i + direction + n) % n;
    if (!used(i)) continue;
    z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
    if (s != nullptr) isetlightangler_impl(doc, view);
    z3dcamera& c = view->camera;
    const z3dcamera& e = ring_[i];
    if (direction > 0) {
      c = e;
    } else {
      // Going back copies just the fields that same() compares; other camera fields keep the
      // view's values.
      c.distance = e.distance;
      c.azimuth = e.azimuth;
      c.elevation = e.elevation;
      c.roll = e.roll;
      c.viewangle = e.viewangle;
      for (int j = 0; j < 3; ++j) {
        c.eye[j] = e.eye[j];
        c.target[j] = e.target[j];
      }
    }
    if (s != nullptr) igetlightangler_impl(doc, view);
    current_ = i;
    // The angles through the setter, so that the eye, the view matrix, the
    // lights and the drag picture all follow.
    zdoc_tag* olddoc = getcurdoc();
    zview_tag* oldview = getcurview();
    // The setter works on the current document and view, so these are switched for the call and
    // then restored.
    setcurdoc(doc);
    setcurview(view);
    isetviewangles_impl(e.azimuth / 0.017453290f, e.elevation / 0.017453290f);
    setcurdoc(olddoc);
    setcurview(oldview);
    return true;
  }
  return false;
}

bool zviewhistory3d::back(zdoc_tag* doc, zview_tag* view) { return step(doc, view, -1); }
bool zviewhistory3d::forth(zdoc_tag* doc, zview_tag* view) { return step(doc, view, 1); }

int rendermodeforviewtype(int viewtype, int current) {
  switch (viewtype) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    // An unknown type keeps the caller's mode.
    default: return current;
  }
}
