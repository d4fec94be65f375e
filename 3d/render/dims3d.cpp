/*
 * Builds, picks, moves, edits and deletes the dimensions of a 3D scene. Picks store one or two
 * features in the fold state, and making a dimension turns them into a measured line placed
 * through the cursor, either as a new record or over the first selected one. The state's list owns
 * the records, while the selection only points into it, so a record must leave the selection when
 * it is deleted. A move runs in order: start it, which opens the undo step and sets the picks,
 * place the line as often as needed, then end it to close the step.
 */
#include "3d/render/dims3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "3d/render/dragbitmap.h"
#include "3d/scene/projection.h"
#include "3d/scene/snap3d.h"
#include "core/fold/pick3d.h"
#include "core/fold/picklines.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

namespace {

// A small value type for the geometry here; V and put convert from and to the float triples kept
// in the records.
struct vec {
  float x = 0, y = 0, z = 0;
};
vec V(const float p[3]) { return {p[0], p[1], p[2]}; }
vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec operator*(vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float len(vec a) { return std::sqrt(dot(a, a)); }
// A vector without length gives zero, not a division by zero. Callers test the result's length
// against 0.5 to tell a real direction (length 1) from none (length 0).
vec unit(vec a) {
  const float l = len(a);
  return l > 0 ? a * (1.0f / l) : vec{};
}
void put(vec a, float out[3]) {
  out[0] = a.x;
  out[1] = a.y;
  out[2] = a.z;
}
bool finite3(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Writes the window position to w and returns the depth, which fractionalong needs for its
// perspective correction.
float project(z3dcamera* camera, vec p, float w[2]) {
  const float q[3] = {p.x, p.y, p.z};
  return project3dpointflip(camera, q, 0, w);
}

// The cursor's place along the window segment from a to b as a fraction of
// its length, corrected for perspective by the ends' depths.
float fractionalong(const z3dcamera* camera, const float a[2], const float b[2], float da, float db, float cx,
                    float cy) {
  const float sx = b[0] - a[0], sy = b[1] - a[1];
  const float l = std::hypot(sx, sy);
  // The fraction is not clamped: a cursor before a gives a negative value and one past b gives
  // more than 1, so a line can be placed beyond the probe. A segment of no length gives 0.
  float t = l > 0 ? ((cx - a[0]) * sx + (cy - a[1]) * sy) / (l * l) : 0.0f;
  if (camera->perspective) {
    // Equal steps in the window are not equal steps in space. With depths 100 at a and 300 at b,
    // the window middle t = 0.5 gives den = 200 and t = 0.5 * 100 / 200 = 0.25, a quarter of the
    // way in space.
    const float den = (1 - t) * db + t * da;
    if (std::fabs(den) > 1e-12f) t = t * da / den;
  }
  return std::isfinite(t) ? t : 0.0f;
}

z3dstate* currentstate() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

// This points at the view's live camera, not at a copy, so anything written through it changes the
// view.
z3dcamera* pickcamera() {
  zview_tag* view = getcurview();
  return view != nullptr ? &view->camera : nullptr;
}

// Call this after every change to dimsel, as dimselection repeats its size as a separate count.
void syncselection(z3dstate* s) { s->dimselection = static_cast<int32_t>(s->dimsel.size()); }

bool selected(const z3dstate* s, const z3ddim* d) {
  return std::find(s->dimsel.begin(), s->dimsel.end(), d) != s->dimsel.end();
}


// A construction line or a contact segment between faces nearer the cursor
// than what the designs' edges gave (within the tolerance without one)
// takes the pick: its ends, and for an end pick the nearest of its two ends
// and its middle.
bool conlinehit(zdoc_tag* doc, zview_tag* view, float x, float y, float within, bool endpick, z3dsnap* hit) {
  // A copy takes the window size, leaving the view's camera as it is.
  z3dcamera cam = view->camera;
  if (view->winwidth > 0) cam.words[0] = view->winwidth;
  if (view->winheight > 0) cam.words[1] = view->winheight;
  if (cam.words[0] <= 0 || cam.words[1] <= 0) return false;
  zsnaprecord rec{};
  // The test is strict, so at equal distance the edge already found keeps the pick. On false, hit
  // is not written.
  if (snapconlines3d(doc, &cam, x, y, within, &rec) == 0 || !(rec.distance < within)) return false;
  *hit = snapofrecord(&cam, rec, x, y, endpick);
  return true;
}

}  // namespace

// Returns 1 when the dimension was added, 2 when it was taken out and 0 when nothing could be
// done. New ones go to the back, and the order matters: the front one is what a move and the
// property query use.
int toggledimselection(zdoc_tag* doc, z3ddim* dim) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || dim == nullptr) return 0;
  auto at = std::find(s->dimsel.begin(), s->dimsel.end(), dim);
  int result = 1;
  if (at == s->dimsel.end()) {
    s->dimsel.push_back(dim);
  } else {
    s->dimsel.erase(at);
    result = 2;
  }
  syncselection(s);
  freedragbitmap3d(doc);
  return result;
}

// A text width above zero means the text has been measured and its stored point can be used.
// Otherwise the anchor is worked out from the line: start 0, end 100 and divfac 0.25 give 25.
void dimanchor(const z3ddim* d, float out[3]) {
  if (d->textwidth > 0.0f) {
    std::memcpy(out, d->textpoint, sizeof d->textpoint);
    return;
  }
  put(V(d->start) * (1 - d->divfac) + V(d->end) * d->divfac, out);
}

z3ddim* dimensionatpoint(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tol) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr) return nullptr;
  z3ddim* best = nullptr;
  // The first candidate is limited only by its own reach. At equal distance the earlier dimension
  // in the list stays the best.
  float bestdist = 1e10f;
  const float c[2] = {x, y};
  for (z3ddim* d : s->dims3d) {
    float a[3], w[2];
    dimanchor(d, a);
    const float depth = project3dpointflip(camera, a, 0, w);
    const float half = std::tan(camera->viewangle * 0.5f);
    float reach = tol;
    // The tolerance grows with the text's size in the window, so large or near text is easier to
    // hit. Size 20, depth 1000, half 0.5 and a window height of 1000 give 20 * 0.4 * 1000 / 500 *
    // 0.55 = 8.8 pixels on top of tol.
    if (half > 0 && depth > 0) reach += d->size * 0.4f * camera->words[1] / (half * depth) * 0.55f;
    float dist = std::hypot(w[0] - c[0], w[1] - c[1]);
    // The ends are drawn in by 0.6 of the size, since the reach already extends beyond them: width
    // 100 and size 20 give 50 - 12 = 38 either side. Text too short for this keeps the distance to
    // its anchor.
    const float e = d->textwidth * 0.5f - d->size * 0.6f;
    if (d->textwidth > 0.0f && e > 0.0f) {
      // Along the drawn text: the window segment over the text's width.
      const vec u = unit(V(d->end) - V(d->start));
      float w0[2], w1[2];
      project(camera, V(a) - u * e, w0);
      project(camera, V(a) + u * e, w1);
      const float sx = w1[0] - w0[0], sy = w1[1] - w0[1];
      const float l2 = sx * sx + sy * sy;
      float t = l2 > 0 ? ((c[0] - w0[0]) * sx + (c[1] - w0[1]) * sy) / l2 : 0.0f;
      // Past either end the distance is taken to that end, not to the endless line.
      t = std::clamp(t, 0.0f, 1.0f);
      dist = std::hypot(c[0] - (w0[0] + t * sx), c[1] - (w0[1] + t * sy));
    }
    if (dist < reach && dist < bestdist) {
      bestdist = dist;
      best = d;
    }
  }
  return best;
}

// Finds the dimension line through the cursor. The first pick is shifted along n3 by an offset,
// and the line then runs L along m3, which may be negative. The offset depends on where along the
// line the cursor is, and that place depends on the offset, so the two are solved in turn for a
// fixed six passes.
void placedimensionline(z3dcamera* camera, const float pick[3], const float n3[3], const float m3[3], float L,
                        float cx, float cy, float start[3], float end[3], float textpoint[3], float* fraction) {
  const vec n = V(n3), m = V(m3);
  // The probe along n is half the camera distance long, which ties its length to the view's scale.
  // The fraction found on it is turned back into a scene length by the same h.
  const float h = camera->distance * 0.5f;
  vec s0 = V(pick);
  float f = 0.5f;
  vec st = s0, en = s0 + m * L, tp = s0;
  for (int pass = 0; pass < 6; ++pass) {
    // The offset is probed from the point at the last fraction, so under perspective it is
    // measured at the cursor's part of the line.
    const vec P = s0 + m * (L * f);
    float wp[2], wq[2];
    const float dp = project(camera, P, wp);
    const float dq = project(camera, P + n * h, wq);
    const float t = fractionalong(camera, wp, wq, dp, dq, cx, cy);
    // The offset is counted from the last pass's start, so each pass corrects the one before.
    st = s0 + n * (t * h);
    en = st + m * L;
    float ws[2], we[2];
    const float ds = project(camera, st, ws);
    const float de = project(camera, en, we);
    f = fractionalong(camera, ws, we, ds, de, cx, cy);
    tp = st + m * (f * L);
    s0 = st;
  }
  put(st, start);
  put(en, end);
  put(tp, textpoint);
  if (fraction != nullptr) *fraction = f;
}

// Undo and redo steps are searched too, so a dimension they bring back does not meet its number on
// a newer one. With 1, 2 and 5 in the list and 7 in an undo step the next is 8. The result is held
// at 32767, the most the field can store.
int16_t nextdimnumber(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 1;
  int top = 0;
  for (const z3ddim* d : s->dims3d) top = std::max<int>(top, d->number);
  for (z3dundostep* list : {s->undohead, s->redohead})
    for (z3dundostep* st = list; st != nullptr; st = st->next)
      for (const zdimundo& e : st->dims) top = std::max<int>(top, e.dim.number);
  return static_cast<int16_t>(std::min(top + 1, 32767));
}

// Modes 1 and 2 make a new dimension, mode 2 along the set direction if there is one. Modes 3 and
// 4 place the first selected dimension again from the picks. Everything is worked out in locals
// first, so a refusal with 0 leaves the records and the picks untouched.
int imake3dDimension_impl(zwnddata_tag*, int mode, int x, int y) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = currentstate();
  z3dcamera* camera = pickcamera();
  if (s == nullptr || camera == nullptr || mode < 1 || mode > 4) return 0;
  if (!finite3(s->pick1a) || !finite3(s->pick1b) || !finite3(s->pick2a) || !finite3(s->pick2b)) return 0;
  z3ddim* target = nullptr;
  if (mode >= 3) {
    if (s->dimsel.empty()) return 0;
    target = s->dimsel.front();
  }
  const vec p1a = V(s->pick1a), p1b = V(s->pick1b), p2a = V(s->pick2a), p2b = V(s->pick2b);
  const float a = len(p1b - p1a), b = len(p2b - p2a);
  const vec u1 = unit(p1b - p1a), u2 = unit(p2b - p2a), sv = p2a - p1a;
  // A point pick stores the same point twice and so has length 0. Features of 0.1 or less count as
  // points, longer ones as edges.
  const bool edge1 = a > 0.1f, edge2 = b > 0.1f;
  const bool withdir = mode == 2 && s->dimdirset != 0;
  const vec dir = unit(V(s->dimdir));
  if (withdir && !(len(dir) > 0.5f)) return 0;
  // These are the cosines between the set direction and the two edges; a value near 0 means the
  // direction is square to the edge.
  const float l = dot(dir, u1), e = dot(dir, u2);
  const float cx = static_cast<float>(x), cy = static_cast<float>(y);

  // n is the direction in which the line is shifted away from the features, m the direction in
  // which it measures.
  vec n, m;
  bool skew = false;
  if (edge1 && edge2) {
    const vec c = cross(u1, u2);
    // The cross product of two unit vectors has the sine of their angle as its length, so edges
    // within about 3 degrees count as parallel.
    if (len(c) < 0.05f) {
      if (withdir && !(std::fabs(l) < 0.05f && std::fabs(e) < 0.05f)) return 0;
      n = u1;
    } else {
      // Edges that are not parallel are measured along their common perpendicular, which leaves no
      // room for a direction of the user's.
      if (withdir) return 0;
      skew = true;
    }
  } else if (edge1) {
    if (withdir && !(std::fabs(l) < 0.05f)) return 0;
    n = u1;
  } else if (edge2) {
    if (withdir && !(std::fabs(e) < 0.05f)) return 0;
    n = u2;
  } else {
    // Two points give no edge to shift along, so n is made square to m and level: m = (1, 0, 0)
    // gives n = (0, 1, 0). When m is almost vertical that product vanishes and the x axis is used
    // instead. Two equal points leave n zero and are refused further down.
    m = withdir ? dir : unit(sv);
    vec c = cross(vec{0, 0, 1}, m);
    if (len(c) < 0.1f) c = cross(vec{1, 0, 0}, m);
    n = unit(c);
  }

  float start[3], end[3], textpoint[3], fraction = 0.5f, length = 0.0f;
  if (skew) {
    // The closest points of the two endless lines, which may lie beyond the picked edges. With u1
    // along x, u2 along y and sv = (3, 4, 5), p is 3 and r is 4, so the line runs from (3, 0, 0)
    // to (3, 0, 5) off the first pick, with length 5.
    const float k = dot(u1, u2), p = dot(sv, u1), r = dot(sv, u2);
    const float d = 1 - k * k;
    if (std::fabs(d) < 1e-5f) return 0;
    const vec st = p1a + u1 * ((p - r * k) / d);
    const vec en = p2a + u2 * ((p * k - r) / d);
    put(st, start);
    put(en, end);
    put(st * 0.5f + en * 0.5f, textpoint);
    length = len(en - st);
  } else {
    // The double product leaves the part of sv that is square to n. With n along x and sv = (3, 4,
    // 0), m becomes (0, 1, 0) and L becomes 4.
    const vec q = cross(n, sv);
    m = unit(cross(q, n));
    // Features that lie along the offset axis have no measuring direction.
    if (!(len(m) > 0.5f)) return 0;
    float L = dot(sv, m);
    if (withdir) {
      // L is cut down to its share along the set direction and may turn negative, so that the end
      // still lies towards the second feature. An L of 4 at a cosine of 0.8 gives 3.2. This needs
      // the old m, so m is replaced only afterwards.
      L = dot(dir, m) * L;
      m = dir;
    }
    float nn[3], mm[3];
    put(n, nn);
    put(m, mm);
    placedimensionline(camera, s->pick1a, nn, mm, L, cx, cy, start, end, textpoint, &fraction);
    length = std::fabs(L);
  }
  // The last refusal; from here on records are written.
  if (!finite3(start) || !finite3(end) || !std::isfinite(length)) return 0;

  // The extension lines start at the features' ends nearer the line.
  const vec st = V(start), en = V(end);
  const vec exts = len(p1a - st) < len(p1b - st) ? p1a : p1b;
  const vec extpick = len(p2a - en) < len(p2b - en) ? p2a : p2b;
  vec exte = extpick;
  int16_t extmoved = 0;
  if (withdir) {
    // With a set direction the second extension line is made parallel to the first, by moving its
    // foot to the nearest point on that parallel through the line's end. If the foot leaves the
    // picked feature by more than 0.1, extmoved says so, and extpick keeps the real place. A first
    // extension line of no length gives no direction, and the foot stays.
    const vec along = unit(exts - st);
    if (len(along) > 0.5f) {
      exte = en + along * dot(extpick - en, along);
      extmoved = len(exte - extpick) > 0.1f ? 1 : 0;
    }
  }

  // A new record takes its style from the state's current settings. One being moved keeps its
  // style, number and value.
  z3ddim* d = target;
  if (d == nullptr) {
    d = new z3ddim;
    put(extpick, d->extpick);
    d->extmoved = extmoved;
    d->divfac = 0.5f;
    d->dimtyp = s->dimtype;
    d->size = s->dimsize;
    d->formt = s->dimformat;
    d->ndec = s->dimndec;
    d->postyp = s->dimpostype;
    d->hsize = s->dimheadsize;
    d->hwidth = s->dimheadwidth;
    d->width = s->dimlinewidth;
    d->autor = s->dimautorotate;
    // A missing or negative scale counts as 1. A length of 250 at a scale of 10 is stored as 25.
    const float unitscale = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    d->value = length / unitscale;
    d->number = nextdimnumber(doc);
    put(V(textpoint), d->textpoint);
  }
  // Counts the picked features that are edges: 2, 1 or 0.
  d->twoln = static_cast<int16_t>(edge1 && edge2 ? 2 : (edge1 || edge2) ? 1 : 0);
  // The text moves by the same step as the line's start. This reads the old start, so it must come
  // before the copy below overwrites it.
  if (mode == 3) put(V(d->textpoint) + (st - V(d->start)), d->textpoint);
  if (mode == 4) {
    d->divfac = fraction;
    std::memcpy(d->textpoint, textpoint, sizeof textpoint);
  }
  std::memcpy(d->start, start, sizeof start);
  std::memcpy(d->end, end, sizeof end);
  put(exts, d->exts);
  put(exte, d->exte);
  // Only a new dimension is recorded here, as a copy in a kind 1 entry. A moved one relies on the
  // step that iStartMove3dDim_impl opened. If no step can be had, the new dimension stays all the
  // same.
  if (target == nullptr) {
    s->dims3d.push_back(d);
    if (z3dundostep* undo = push3dundo(s, 1)) {
      zdimundo entry;
      entry.kind = 1;
      entry.dim = *d;
      undo->dims.push_back(entry);
      trim3dundo(doc);
    }
  }
  // Clearing both marks makes the next pick a first pick again.
  s->dimpick1 = s->dimpick2 = 0;
  s->dimmode = static_cast<int16_t>(mode <= 2 ? 0 : 5);
  return 1;
}

// Picks: mode 1 a point (an edge end or middle), mode 2 an edge, mode 3
// the measuring direction along an edge. The first feature goes to the
// first pick, the next to the second.
int iset3dDimension_impl(zwnddata_tag*, int mode, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = currentstate();
  if (s == nullptr || view == nullptr || !std::isfinite(tol) || mode < 1 || mode > 3) return 0;
  z3dsnap hit;
  const bool onedge = snap3d(doc, view, static_cast<float>(x), static_cast<float>(y), tol,
                             mode == 1 ? kSnapEdgeEnds : kSnapEdgePoint, &hit) != 0;
  z3dsnap line;
  // An edge already found narrows the search to its own distance, so a construction line wins only
  // by being nearer.
  const bool online = conlinehit(doc, view, static_cast<float>(x), static_cast<float>(y), onedge ? hit.dist : tol,
                                 mode == 1, &line);
  if (online) hit = line;
  else if (!onedge) return 0;
  if (mode == 3) {
    // The direction comes from the edge's ends, and one of no length is refused. The stored picks
    // are not touched.
    const vec d = unit(V(hit.ends[1]) - V(hit.ends[0]));
    if (!(len(d) > 0.5f)) return 0;
    put(d, s->dimdir);
    s->dimdirset = 1;
    return 1;
  }
  // Once a first feature is held, each further pick goes to the second place and replaces what was
  // there.
  float* a = s->dimpick1 == 0 ? s->pick1a : s->pick2a;
  float* b = s->dimpick1 == 0 ? s->pick1b : s->pick2b;
  if (mode == 1) {
    // Writing the point to both ends gives the feature no length, which is how
    // imake3dDimension_impl knows it for a point.
    std::memcpy(a, hit.point, 3 * sizeof(float));
    std::memcpy(b, hit.point, 3 * sizeof(float));
  } else {
    std::memcpy(a, hit.ends[0], 3 * sizeof(float));
    std::memcpy(b, hit.ends[1], 3 * sizeof(float));
  }
  if (s->dimpick1 == 0) {
    s->dimpick1 = static_cast<int16_t>(mode);
    // A first pick drops any direction set earlier, so the measuring direction has to be set after
    // it.
    s->dimdirset = 0;
  } else {
    s->dimpick2 = static_cast<int16_t>(mode);
  }
  return 1;
}

// Passes on the toggle's result: 1 selected, 2 deselected, and 0 when no dimension is within
// reach.
int iSelect3DDimension_impl(zwnddata_tag*, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  z3dcamera* camera = pickcamera();
  if (camera == nullptr || !std::isfinite(tol)) return 0;
  z3ddim* d = dimensionatpoint(doc, camera, static_cast<float>(x), static_cast<float>(y), tol);
  return d != nullptr ? toggledimselection(doc, d) : 0;
}

int iSelectWindow3DDimension_impl(zwnddata_tag*, int x1, int y1, int x2, int y2) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = currentstate();
  z3dcamera* camera = pickcamera();
  if (s == nullptr || camera == nullptr) return 0;
  // The corners may be given in either order, as they are sorted here.
  const float lx = static_cast<float>(std::min(x1, x2)), hx = static_cast<float>(std::max(x1, x2));
  const float ly = static_cast<float>(std::min(y1, y2)), hy = static_cast<float>(std::max(y1, y2));
  int any = 0;
  // A copy: toggling changes the selection, never the list.
  const std::vector<z3ddim*> dims = s->dims3d;
  for (z3ddim* d : dims) {
    float a[3], w[2];
    dimanchor(d, a);
    project3dpointflip(camera, a, 0, w);
    // Only the anchor has to lie in the window, borders included. A dimension that was already
    // selected is deselected.
    if (w[0] >= lx && w[0] <= hx && w[1] >= ly && w[1] <= hy) {
      toggledimselection(doc, d);
      any = 1;
    }
  }
  return any;
}

int iClear3DDimSel_impl(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  s->dimsel.clear();
  syncselection(s);
  freedragbitmap3d(doc);
  return 1;
}

// Exactly one selected dimension can be moved, since the move works on a single set of picks.
int iCanMove3dDim_impl() {
  z3dstate* s = currentstate();
  return s != nullptr && s->dimsel.size() == 1 ? 1 : 0;
}

// Records the dimension as it was in a kind 3 entry and leaves the step open, so that all
// placements up to iEndMove3dDim_impl undo as one.
void iStartMove3dDim_impl(zdoc_tag* doc, int) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->dimsel.empty()) return;
  z3ddim* d = s->dimsel.front();
  if (z3dundostep* undo = push3dundo(s, 1)) {
    zdimundo entry;
    entry.kind = 3;
    entry.dim = *d;
    undo->dims.push_back(entry);
  }
  // The picks become the dimension's own extension lines, so that the move
  // places the line again through the cursor.
  const vec exts = V(d->exts), exte = V(d->exte);
  put(exts, s->pick1a);
  // The second point mirrors the line's start through the foot of the extension line, so the pick
  // runs along that line. A foot at height 0 and a start at 30 give a pick from 0 to -30. A foot
  // on the start itself gives a pick of no length, which counts as a point.
  put(exts * 2 - V(d->start), s->pick1b);
  put(exte, s->pick2a);
  put(exte * 2 - V(d->end), s->pick2b);
}

void iEndMove3dDim_impl(zdoc_tag* doc) {
  // Without an open step there is nothing to close, so ending a move that never started does
  // nothing.
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->undoopen == 0) return;
  trim3dundo(doc);
}

void idelete3dDimensions_impl(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->dimsel.empty()) return;
  // A missing step does not stop the deletion; it only goes unrecorded.
  z3dundostep* undo = push3dundo(s, 1);
  std::vector<z3ddim*> kept;
  for (z3ddim* d : s->dims3d) {
    if (!selected(s, d)) {
      kept.push_back(d);
      continue;
    }
    if (undo != nullptr) {
      // The copy has to be taken before the record is freed below.
      zdimundo entry;
      entry.kind = 2;
      entry.dim = *d;
      undo->dims.push_back(entry);
    }
    delete d;
  }
  s->dims3d = kept;
  // The deleted records live on in the undo step as copies: the selection
  // must not name them any more.
  s->dimsel.clear();
  syncselection(s);
  if (undo != nullptr) trim3dundo(doc);
  freedragbitmap3d(doc);
}

// Values come from the first selected dimension. The flags in same tell whether the others agree,
// from 0 for the font through to 9 for the text, in the order of the tests below.
void iget3dDimProperties_impl(zdimrec3d* r) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = currentstate();
  if (s == nullptr || r == nullptr) return;
  std::memset(r, 0, sizeof *r);
  // With nothing selected the flags stay 1 and the fields stay zero.
  for (uint8_t& f : r->same) f = 1;
  if (s->dimsel.empty()) return;
  const z3ddim* first = s->dimsel.front();
  std::memcpy(r->text, first->text, sizeof r->text);
  r->text[sizeof r->text - 1] = '\0';
  r->size = first->size;
  // Going through unsigned char keeps a code above 127 from turning negative.
  r->format = static_cast<int16_t>(static_cast<unsigned char>(first->formt));
  r->ndec = first->ndec;
  r->postyp = first->postyp;
  r->hsize = first->hsize;
  r->hwidth = first->hwidth;
  r->width = first->width;
  r->autor = first->autor;
  for (size_t i = 1; i < s->dimsel.size(); ++i) {
    const z3ddim* d = s->dimsel[i];
    if (d->dimtyp != first->dimtyp) r->same[0] = 0;
    // Sizes within 0.005 count as equal, so rounding does not make them look mixed.
    if (std::fabs(d->size - first->size) > 0.005f) r->same[1] = 0;
    if (d->formt != first->formt) r->same[2] = 0;
    if (d->ndec != first->ndec) r->same[3] = 0;
    if (d->postyp != first->postyp) r->same[4] = 0;
    if (d->hsize != first->hsize) r->same[5] = 0;
    if (d->hwidth != first->hwidth) r->same[6] = 0;
    if (d->width != first->width) r->same[7] = 0;
    if (d->autor != first->autor) r->same[8] = 0;
    if (std::strncmp(d->text, first->text, sizeof d->text) != 0) r->same[9] = 0;
  }
  const zfont* font = doc != nullptr ? getfont(doc, first->dimtyp) : nullptr;
  if (font == nullptr) {
    // A font that can't be found is reported as not shared, and its name fields stay empty.
    r->same[0] = 0;
    return;
  }
  copyfieldtext(r->fontname, sizeof r->fontname, font->face);
  copyfieldtext(r->fontweight, sizeof r->fontweight, font->name);
}

// Here the same flags choose what to write: a field whose flag is 0 is left alone in each selected
// dimension. A record from iget3dDimProperties_impl can thus be handed back without levelling out
// the differences.
void iset3dDimProperties_impl(zdimrec3d* r) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = currentstate();
  if (s == nullptr || r == nullptr || s->dimsel.empty()) return;
  // -1 means that the font is not to be changed.
  int16_t fontnumber = -1;
  if (r->same[0] != 0) {
    // One byte longer than the fields and zeroed, so a name that fills its whole field still ends
    // in a zero.
    char face[sizeof r->fontname + 1] = {}, weight[sizeof r->fontweight + 1] = {};
    std::memcpy(face, r->fontname, sizeof r->fontname);
    std::memcpy(weight, r->fontweight, sizeof r->fontweight);
    fontnumber = 20;
    // A failed lookup may have written to the number, so the fallback of 20 is set again.
    if (fontrecordbyname(doc, weight, face, &fontnumber) == nullptr) fontnumber = 20;
    clearmsg();
  }
  z3dundostep* undo = push3dundo(s, 1);
  for (z3ddim* d : s->dimsel) {
    if (undo != nullptr) {
      // Each dimension is copied before its first change, all in one step, so a single undo
      // restores the whole selection.
      zdimundo entry;
      entry.kind = 3;
      entry.dim = *d;
      undo->dims.push_back(entry);
    }
    if (fontnumber >= 0) d->dimtyp = fontnumber;
    // A size that is not finite or not above zero is passed over, and the other fields still
    // apply. The decimals below are treated likewise outside 0 to 9.
    if (r->same[1] != 0 && std::isfinite(r->size) && r->size > 0.0f) d->size = r->size;
    if (r->same[2] != 0) d->formt = static_cast<char>(r->format & 0xFF);
    if (r->same[3] != 0 && r->ndec >= 0 && r->ndec <= 9) d->ndec = r->ndec;
    if (r->same[4] != 0) d->postyp = r->postyp;
    if (r->same[5] != 0) d->hsize = r->hsize;
    if (r->same[6] != 0) d->hwidth = r->hwidth;
    if (r->same[7] != 0) d->width = r->width;
    if (r->same[8] != 0) d->autor = r->autor;
    if (r->same[9] != 0) {
      // Cut at a whole character: a double-byte one never loses its half.
      size_t n = 0;
      // One byte is kept back for the closing zero, and a text without one stops there.
      const size_t limit = strnlen(r->text, sizeof r->text - 1);
      while (n < limit) {
        const size_t step = qb::charlen(r->text + n, r->text + limit);
        // A lead byte whose second half lies past the cut goes too.
        if (step == 0 || (step == 1 && qb::isleadbyte(static_cast<uint8_t>(r->text[n])))) break;
        n += step;
      }
      std::memcpy(d->text, r->text, n);
      d->text[n] = '\0';
      d->textlen = static_cast<int16_t>(n);
      // The drawing measures the new text again.
      d->textwidth = 0.0f;
    }
  }
  if (undo != nullptr) trim3dundo(doc);
  freedragbitmap3d(doc);
}

// Shifts the points of every dimension, selected or not. The values are kept, as a shift changes
// no length. No undo step is pushed here.
void movedims3d(zdoc_tag* doc, float dx, float dy, float dz) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return;
  const vec d{dx, dy, dz};
  for (z3ddim* m : s->dims3d)
    for (float* p : {m->exts, m->exte, m->extpick, m->start, m->end, m->textpoint}) put(V(p) + d, p);
}

void transformdims3d(zdoc_tag* doc, const zmatrix3d& t) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  // The whole matrix is checked before the first point is touched, so a bad one changes nothing
  // instead of part of the list.
  for (const float v : t.m)
    if (!std::isfinite(v)) return;
  // Only the points are carried over; value, text size and text width stay as stored, even if the
  // matrix scales.
  for (z3ddim* m : s->dims3d)
    for (float* p : {m->exts, m->exte, m->extpick, m->start, m->end, m->textpoint}) {
      const zpt3 q = xformpt3d({p[0], p[1], p[2]}, t);
      p[0] = q.x;
      p[1] = q.y;
      p[2] = q.z;
    }
}
