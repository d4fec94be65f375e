/*
 * Places, picks and turns the lights of the 3D view, shown as bulbs on a sphere about the view's
 * centre. lightsphere fits the sphere to the window and leaves its radius, scale and offset in the
 * document's 3D state; bulbposition reads them, so it has to run after lightsphere.
 * findlightangles goes the other way, from a window point to angles, by searching over
 * bulbposition. Stored azimuths are radians and run opposite to the degrees used by bulbposition
 * and the angle services.
 */
#include "3d/render/lights.h"

#include <algorithm>
#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "3d/render/boundingbox.h"
#include "3d/render/camera.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr double kDegree = 0.01745329;
constexpr double kTwoPi = 6.2831855;
constexpr double kHalfPi = 1.5707964;

struct rows3 {
  double r[3][3];
};

// The camera keeps its matrix column by column, so row 0, column 2 is m[6]; setrows has to use the
// same layout or a matrix comes back transposed.
rows3 viewrows(const z3dcamera& c) {
  rows3 out{};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out.r[row][col] = c.view.m[col * 3 + row];
  return out;
}

void setrows(z3dcamera* c, const rows3& m) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) c->view.m[col * 3 + row] = static_cast<float>(m.r[row][col]);
}

rows3 mul(const rows3& a, const rows3& b) {
  rows3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out.r[i][j] += a.r[i][k] * b.r[k][j];
  return out;
}

rows3 transpose(const rows3& a) {
  rows3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.r[i][j] = a.r[j][i];
  return out;
}

// The turn of a light for azimuth a and elevation e, laid out as a view
// matrix of those angles.
rows3 lightturn(double a, double e) {
  const double ca = std::cos(a), sa = std::sin(a), ce = std::cos(e), se = std::sin(e);
  return rows3{{{ca, -sa, 0}, {ce * sa, ce * ca, -se}, {se * sa, se * ca, ce}}};
}

// Borrows a scratch camera so that the angles are read off by the same routine, and in the same
// convention, as a camera's own.
void anglesof(const rows3& m, float* azimuth, float* elevation) {
  z3dcamera c{};
  setrows(&c, m);
  anglesfrommatrix3d(&c);
  *azimuth = c.azimuth;
  *elevation = c.elevation;
}

int camerawidth(const zview_tag* v) {
  // Falls back from the camera's size to the window's and then to 100, so the result is above
  // zero; lightsphere divides by the height.
  return v->camera.words[0] > 0 ? v->camera.words[0] : (v->winwidth > 0 ? v->winwidth : 100);
}
int cameraheight(const zview_tag* v) {
  return v->camera.words[1] > 0 ? v->camera.words[1] : (v->winheight > 0 ? v->winheight : 100);
}

// A point in view axes to the picture plane; a point too near the eye of
// a perspective camera stays where it is.
void bulbproject(const z3dcamera& c, const double p[3], double* x, double* y) {
  if (c.perspective != 0) {
    // The second view axis is depth, negative towards the eye: with a distance of 100, a point at
    // -50 is drawn at twice its size and one at 100 at half.
    const double b = c.distance + p[1];
    if (b >= 1.0) {
      *x = c.distance / b * p[0];
      *y = c.distance / b * p[2];
      return;
    }
  }
  *x = p[0];
  *y = p[2];
}

// Keeps loops over the lights within kMaxLights even when the stored count is out of range.
int lightslots(const z3dstate* s) { return std::clamp(s->lightcount, 0, kMaxLights); }

z3dstate* curstate() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

}  // namespace

void lightsphere(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr) return;
  z3dstate* s = foldstate(doc);
  const z3dcamera& c = view->camera;
  const double w = camerawidth(view), h = cameraheight(view);
  // The height visible at the camera's distance; times w / h it is the width. The smaller one
  // limits the sphere: cc = 100 in an 800 by 600 window gives min(100, 133) / 2, a radius of 50.
  const double cc = 2.0 * c.distance * std::tan(c.viewangle / 2.0);
  const double r = std::min(cc, cc * w / h) / 2.0;
  const double pts[4][3] = {{-r, 0, 0}, {r, 0, 0}, {0, 0, -r}, {0, 0, r}};
  double x[4], y[4];
  for (int k = 0; k < 4; ++k) bulbproject(c, pts[k], &x[k], &y[k]);
  const double span = x[1] - x[0];
  // Pixels per scene unit, so that the sphere fills at most 83% of the height and 80% of the
  // width. For 800 by 600 and a span of 100 that is min(4.98, 6.4) = 4.98.
  s->bulbscale = span > 0 ? static_cast<float>(std::min(h * 0.83 / span, w * 0.8 / span)) : 1.0f;
  s->bulbradius = static_cast<float>(r);
  s->bulbx = static_cast<float>(w / 2 - s->bulbscale * (x[0] + x[1]) / 2);
  s->bulby = static_cast<float>(h / 2 - s->bulbscale * (y[2] + y[3]) / 2);
}

void bulbposition(zdoc_tag* doc, zview_tag* view, float azimuth, float elevation, int* wx, int* wy, float* size) {
  if (doc == nullptr || view == nullptr) return;
  const z3dstate* s = foldstate(doc);
  const double a = azimuth * kDegree, e = elevation * kDegree, r = s->bulbradius;
  // Azimuth 0 and elevation 0 put the bulb at -r on the depth axis, the side facing an unturned
  // camera; a positive elevation raises it.
  const double p[3] = {r * std::sin(a) * std::cos(e), -r * std::cos(a) * std::cos(e), r * std::sin(e)};
  const rows3 v = viewrows(view->camera);
  double q[3];
  for (int i = 0; i < 3; ++i) q[i] = v.r[i][0] * p[0] + v.r[i][1] * p[1] + v.r[i][2] * p[2];
  double px = 0, py = 0;
  bulbproject(view->camera, q, &px, &py);
  // q[1] runs from -r at the front to r at the back, so the size falls from 1 through 1/2 at the
  // rim to 1/3; a zero radius gives 1.
  const double denom = 2 * r + q[1];
  if (size != nullptr) *size = std::fabs(denom) > 1e-12 ? static_cast<float>(r / denom) : 1.0f;
  if (wx != nullptr) *wx = static_cast<int>(s->bulbscale * px + s->bulbx);
  // Picture heights grow upwards and window rows downwards, hence the subtraction.
  if (wy != nullptr) *wy = cameraheight(view) - static_cast<int>(s->bulbscale * py + s->bulby);
}

// Searches a grid of angles around a start, moves to the best one and repeats with a finer grid.
// It refreshes the sphere itself, so callers need not. A new light starts level, from the camera's
// azimuth, with a wide grid; an existing one starts from its stored angles with 10 degree steps.
void findlightangles(zdoc_tag* doc, zview_tag* view, int x, int y, int index, bool newlight, float* azimuth,
                     float* elevation) {
  z3dstate* s = foldstate(doc);
  lightsphere(doc, view);
  double g, k, f, e;
  int n;
  if (newlight || index < 0 || index >= kMaxLights) {
    g = view->camera.azimuth - kTwoPi;
    k = 0;
    f = 0.43633226;
    e = 0.33161253;
    n = 4;
  } else {
    g = s->lightazimuth[index];
    k = s->lightelevation[index];
    f = e = 0.1745329;
    n = 3;
  }
  double m = g, l = k;
  for (int pass = 0; pass < 5; ++pass) {
    // Shifts the centre so that the whole grid stays between the poles: with 10 degree steps it
    // may lie at most at 60 degrees, and its top row then reaches 90.
    if (l + 3 * f > kHalfPi) {
      l = kHalfPi - 3 * f;
    } else if (l - 3 * f < -kHalfPi) {
      l = 3 * f - kHalfPi;
    }
    double best = 0, bm = m, bl = l;
    bool any = false;
    for (int i = -n; i <= n; ++i)
      for (int j = -3; j <= 3; ++j) {
        const double t = m + i * e, sv = l + j * f;
        int bx = 0, by = 0;
        float size = 0;
        bulbposition(doc, view, static_cast<float>((kTwoPi - t) / kDegree), static_cast<float>(sv / kDegree), &bx, &by,
                     &size);
        // Mostly the distance in pixels. A window point can belong to a bulb on the front or the
        // back of the sphere, and pixel positions are whole numbers, so the small terms settle
        // near ties in favour of the angles closest to the start.
        const double cost = std::hypot(bx - x, by - y) + 0.05 * std::fabs(t - g) + 0.05 * std::fabs(sv - k);
        if (!any || cost < best) {
          best = cost;
          bm = t;
          bl = sv;
          any = true;
        }
      }
    m = bm;
    l = bl;
    n = 3;
    // Over five passes the step shrinks to 0.3^4 = 0.0081 of its first value, so 10 degrees ends
    // at about 0.08.
    f *= 0.3;
    e *= 0.3;
  }
  if (m > kTwoPi) {
    m -= kTwoPi;
  } else if (m < 0) {
    m += kTwoPi;
  }
  *azimuth = static_cast<float>(m);
  *elevation = static_cast<float>(std::clamp(l, -kHalfPi, kHalfPi));
}

// ---- the services the core declares

int iAddLight_impl(int x, int y) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = curstate();
  if (s == nullptr || view == nullptr) return 0;
  const int n = lightslots(s);
  if (n >= kMaxLights) return 0;
  // The new light inherits from the current one; the inner max keeps the clamp's upper bound from
  // going below 0 when there are no lights.
  const int from = std::clamp(s->curlight, 0, std::max(n - 1, 0));
  s->lightazimuth[n] = s->lightazimuth[from];
  s->lightelevation[n] = s->lightelevation[from];
  s->lightviewazimuth[n] = s->lightviewazimuth[from];
  s->lightviewelevation[n] = s->lightviewelevation[from];
  s->lightcolour[n] = s->lightcolour[from];
  s->savedcolour[n] = s->savedcolour[from];
  s->curlight = n;
  s->lightcount = n + 1;
  findlightangles(doc, view, x, y, n, true, &s->lightazimuth[n], &s->lightelevation[n]);
  // The floor shadow is cast by the lights: it is made again for the new set.
  clearshadowgrid(doc);
  return 1;
}

int iDeleteLight_impl(int i) {
  z3dstate* s = curstate();
  if (s == nullptr) return 0;
  const int n = lightslots(s);
  // The last remaining light cannot be deleted, which also keeps the upper bound n - 2 of the
  // clamp below from being negative.
  if (n <= 1 || i < 0 || i >= n) return 0;
  for (int k = i; k + 1 < n; ++k) {
    s->lightazimuth[k] = s->lightazimuth[k + 1];
    s->lightelevation[k] = s->lightelevation[k + 1];
    s->lightviewazimuth[k] = s->lightviewazimuth[k + 1];
    s->lightviewelevation[k] = s->lightviewelevation[k + 1];
    s->lightcolour[k] = s->lightcolour[k + 1];
    s->savedcolour[k] = s->savedcolour[k + 1];
  }
  // Follows the current light to its new slot: of four lights with 3 current, deleting 1 makes it
  // 2. If the current light itself goes, the one after it takes over, or the one before when it
  // was last.
  if (i < s->curlight || s->curlight >= n - 1) --s->curlight;
  s->curlight = std::clamp(s->curlight, 0, n - 2);
  s->lightcount = n - 1;
  clearshadowgrid(getcurdoc());
  return 1;
}

void iMoveLight_impl(int i, int x, int y) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = curstate();
  if (s == nullptr || view == nullptr || i < 0 || i >= lightslots(s)) return;
  // The light's own angles are both the start of the search and the place of its result; they are
  // read before they are written.
  findlightangles(doc, view, x, y, i, false, &s->lightazimuth[i], &s->lightelevation[i]);
  clearshadowgrid(doc);
}

int iSelectLight_impl(int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = curstate();
  if (s == nullptr || view == nullptr) return -1;
  lightsphere(doc, view);
  int found = -1;
  double best = 1e10;
  // A tolerance that is infinite or not a number counts as 0, leaving only the marker's drawn size
  // to decide a hit.
  const double aperture = std::isfinite(tol) ? tol : 0.0;
  for (int i = 0; i < lightslots(s); ++i) {
    int bx = 0, by = 0;
    float size = 0;
    // Turns the stored azimuth back into the direction bulbposition expects, brought into one
    // positive turn.
    double a = std::fmod(kTwoPi - s->lightazimuth[i], kTwoPi);
    if (a < 0) a += kTwoPi;
    bulbposition(doc, view, static_cast<float>(a / kDegree), static_cast<float>(s->lightelevation[i] / kDegree), &bx,
                 &by, &size);
    const double d = std::hypot(bx - x, by - y);
    // A marker is hit within the aperture or within its own drawn size,
    // which shrinks as the light goes behind the sphere.
    if (!(d < aperture || d < 30.0 * size)) continue;
    // Where markers overlap the nearest centre wins, and on a tie the lower index.
    if (d < best) {
      best = d;
      found = i;
    }
  }
  // A miss returns -1 and leaves the current light as it was.
  if (found >= 0) s->curlight = found;
  return found;
}

void iGetLightAngle_impl(int i, float* azimuth, float* elevation) {
  z3dstate* s = curstate();
  if (s == nullptr || i < 0 || i >= kMaxLights) return;
  // Undoes the reversed storage: a stored azimuth of 1.5708 is reported as 270 degrees. A bad
  // index leaves both outputs untouched, and either output may be null.
  double a = kTwoPi - s->lightazimuth[i];
  if (a > kTwoPi) {
    a -= kTwoPi;
  } else if (a < 0) {
    a += kTwoPi;
  }
  if (azimuth != nullptr) *azimuth = static_cast<float>(a / kDegree);
  if (elevation != nullptr) *elevation = static_cast<float>(s->lightelevation[i] / kDegree);
}

void iSetLightAngle_impl(int i, float azimuth, float elevation) {
  z3dstate* s = curstate();
  if (s == nullptr || i < 0 || i >= lightslots(s) || !std::isfinite(azimuth) || !std::isfinite(elevation)) return;
  // The inverse of iGetLightAngle_impl: 90 degrees is stored as 4.712, and -90 first becomes 270
  // and is stored as 1.571. Elevation is held to 90 degrees either way.
  double a = std::fmod(static_cast<double>(azimuth), 360.0) * kDegree;
  if (a < 0) a += kTwoPi;
  s->lightazimuth[i] = static_cast<float>(kTwoPi - a);
  s->lightelevation[i] = static_cast<float>(std::clamp(elevation * kDegree, -kHalfPi, kHalfPi));
  s->curlight = i;
  // Turning a light is no reason to fit the view anew.
  if (zview_tag* v = getcurview()) v->fitstate = 0;
}

int iGetLightColor_impl(int i) {
  z3dstate* s = curstate();
  if (s == nullptr) return 0;
  if (i == -1) return static_cast<int>(s->ambientcolour);
  // An index outside the lights in use gets the first light's colour, not an error value.
  if (i < 0 || i >= lightslots(s)) return static_cast<int>(s->lightcolour[0]);
  return static_cast<int>(s->lightcolour[i]);
}

void iSetLightColor_impl(int i, int colour) {
  z3dstate* s = curstate();
  if (s == nullptr) return;
  // Only the low 24 bits are kept. Index -1 sets the ambient colour and leaves the current light
  // alone; a real light gets both its colour and its saved colour set.
  const uint32_t c = static_cast<uint32_t>(colour) & 0xFFFFFFu;
  if (i == -1) {
    s->ambientcolour = c;
    return;
  }
  if (i < 0 || i >= lightslots(s)) return;
  s->lightcolour[i] = s->savedcolour[i] = c;
  s->curlight = i;
}

int iSetLightsOn_impl(zdoc_tag* doc, int on) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  const int was = doc->foldmodel->lightson;
  doc->foldmodel->lightson = static_cast<int16_t>(on);
  return was;
}

void* igetlightangler_impl(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr) return nullptr;
  z3dstate* s = doc->foldmodel;
  // Without this setting the lights stay fixed in the scene and their stored angles are not
  // touched.
  if (s->lightsfollowview == 0) return nullptr;
  // The light's turn against the camera is its turn in the scene taken
  // back through the camera's.
  const rows3 vt = transpose(viewrows(view->camera));
  for (int i = 0; i < lightslots(s); ++i)
    anglesof(mul(lightturn(s->lightviewazimuth[i], s->lightviewelevation[i]), vt), &s->lightazimuth[i],
             &s->lightelevation[i]);
  return nullptr;
}

// Records each light's turn relative to the present camera. It has to run before the camera turns,
// since igetlightangler_impl rebuilds the lights from these values with the camera it then finds.
int isetlightangler_impl(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  // A light's turn is laid out as a camera's, so its direction in the
  // scene comes from its turn against the camera followed by the camera's.
  const rows3 v = viewrows(view->camera);
  for (int i = 0; i < lightslots(s); ++i)
    anglesof(mul(lightturn(s->lightazimuth[i], s->lightelevation[i]), v), &s->lightviewazimuth[i],
             &s->lightviewelevation[i]);
  return 1;
}

void ilightbulbpos_impl(float azimuth, float elevation, int* x, int* y, float* size) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) return;
  // The window or camera may have changed since the last call, so the sphere is fitted again
  // before the bulb is projected.
  lightsphere(doc, view);
  bulbposition(doc, view, azimuth, elevation, x, y, size);
}
