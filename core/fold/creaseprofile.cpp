/*
 * Computes the cross-section of the board at a fold as twelve points with normals: 0 to 5 run
 * along one surface from the crease to the panel, 6 to 11 along the other from the panel back to
 * the crease. Depending on rule code, board and cut angle, the points come from tables blended by
 * bend, from a plain or layered shape, or from the shape of a slanting cut. Insets, fold offsets
 * and the closed chain are then read from these points or straight from the tables, scaled by the
 * caliper.
 */
#include "core/fold/creaseprofile.h"

#include <algorithm>
#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/output3d.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr double kPi = 3.14159265358979;

// Profiles as x, y pairs of points 0 to 11. The measured rows are 0, 4 and 8
// of the fluted table and 4 of the solid one; the others are drawn between
// them (the solid table's ends are the fluted ones at twice the width).
constexpr float kA0[24] = {3.481f, 0, 2.438f, 4.369f, 0.099f, 7.5f, -3.872f, 9.386f, -5.712f, 9.861f, -7.5f, 9.966f,
                           -7.506f, 0, -6.426f, 0, -5.352f, 0, -4.278f, 0, -3.204f, 0, -2.13f, 0};
constexpr float kA4[24] = {0, 5, -1.667f, 6.667f, -3.333f, 8.333f, -5, 9.458f, -6.25f, 9.869f, -7.5f, 10,
                           -7.5f, 0, -6.25f, 0.052f, -5, 0.21f, -3.333f, 0.59f, -1.667f, 0.944f, 0, 1.06f};
constexpr float kA8[24] = {-2.13f, 10, -3.205f, 10, -4.28f, 10, -5.355f, 10, -6.43f, 10, -7.506f, 10,
                           -7.502f, 0, -5.712f, 0.139f, -3.872f, 0.614f, 0.099f, 2.5f, 2.438f, 5.631f, 3.48f, 10};
constexpr float kB4[24] = {0, 3.5f, -3.312f, 4.08f, -6.165f, 5.72f, -8.077f, 8.895f, -11.477f, 10.433f, -15, 10,
                           -15, 0, -12.511f, -2.255f, -9.687f, -4.074f, -6.606f, -5.41f, -3.348f, -6.226f, 0, -6.5f};

struct tables {
  // tableprofile reads row k as a bend of 45 k - 180 degrees, so row 0 is -180, row 4 is 0 and row
  // 8 is 180.
  float a[9][24], b[9][24];
  tables() {
    auto fill = [](float (*t)[24], const float* p0, const float* p4, const float* p8) {
      for (int i = 0; i < 24; ++i) {
        t[0][i] = p0[i];
        t[4][i] = p4[i];
        t[8][i] = p8[i];
      }
      for (int k = 1; k < 4; ++k)
        for (int i = 0; i < 24; ++i) {
          const float w = k / 4.0f;
          t[k][i] = (1 - w) * p0[i] + w * p4[i];
          t[k + 4][i] = (1 - w) * p4[i] + w * p8[i];
        }
    };
    float b0[24], b8[24];
    for (int i = 0; i < 24; ++i) {
      b0[i] = i % 2 == 0 ? 2 * kA0[i] : kA0[i];
      b8[i] = i % 2 == 0 ? 2 * kA8[i] : kA8[i];
    }
    fill(a, kA0, kA4, kA8);
    fill(b, b0, kB4, b8);
  }
};

const tables& gtables() {
  static const tables t;
  return t;
}

void normals(zcreaseprofile* p, double g, double h) {
  p->nx[0] = static_cast<float>(-h);
  p->ny[0] = static_cast<float>(g);
  p->nx[5] = 0;
  p->ny[5] = 1;
  p->nx[6] = 0;
  p->ny[6] = -1;
  p->nx[11] = static_cast<float>(h);
  p->ny[11] = static_cast<float>(-g);
  for (int i = 1; i < 11; ++i) {
    if (i == 5 || i == 6) continue;
    // The normal is the chord between both neighbours, turned a quarter to the right. Where the
    // first surface runs straight towards negative x this gives (0, 1), matching point 5. A chord
    // under 0.005 gives a zero normal instead of a division by almost nothing.
    const double dx = p->x[i + 1] - p->x[i - 1], dy = p->y[i + 1] - p->y[i - 1];
    const double l = std::hypot(dx, dy);
    p->nx[i] = l < 0.005 ? 0.0f : static_cast<float>(dy / l);
    p->ny[i] = l < 0.005 ? 0.0f : static_cast<float>(-dx / l);
  }
}

bool hasflutecode(const zfolddesign* d) { return d->fluteflag != 0; }
bool thicksolid(const zfolddesign* d) { return d->fluteflag == 0 && d->caliper() > 6.5f; }

// Point 11 moved along the arc through point 11 of three profiles.
void alongarc(const float* p0, const float* p1, const float* p2, float v, float* x, float* y) {
  // Indices 22 and 23 are x and y of point 11. On the circle through the three points, v 0 gives
  // the first and v 1 the second; the third only shapes the curve.
  const double ax = p0[22], ay = p0[23], bx = p1[22], by = p1[23], cx = p2[22], cy = p2[23];
  const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  // Points in a line have no circle, so x and y keep the linear blend the caller put there.
  if (std::fabs(d) < 1e-9) return;
  const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
  const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
  const double r = std::hypot(ax - ux, ay - uy);
  double a0 = std::atan2(ay - uy, ax - ux), a1 = std::atan2(by - uy, bx - ux);
  double sweep = a1 - a0;
  while (sweep > kPi) sweep -= 2 * kPi;
  while (sweep < -kPi) sweep += 2 * kPi;
  const double a = a0 + v * sweep;
  *x = static_cast<float>(ux + r * std::cos(a));
  *y = static_cast<float>(uy + r * std::sin(a));
}

void mirrorprofile(zcreaseprofile* p) {
  // Reversing the order along with the sign of y keeps points 0 to 5 on the upper surface after
  // the flip.
  for (int i = 0; i < 6; ++i) {
    std::swap(p->x[i], p->x[11 - i]);
    std::swap(p->y[i], p->y[11 - i]);
    std::swap(p->nx[i], p->nx[11 - i]);
    std::swap(p->ny[i], p->ny[11 - i]);
  }
  for (int i = 0; i < 12; ++i) {
    p->y[i] = -p->y[i];
    p->ny[i] = -p->ny[i];
  }
}

}  // namespace

float profilecaliper(const zfolddesign* design) {
  const float c = design->caliper();
  return c < 0.2f ? 0.2f : c;
}

const float* creasetable(bool flute, int k) {
  k = std::clamp(k, 0, 8);
  return flute ? gtables().a[k] : gtables().b[k];
}

void tableprofile(bool flute, float benddegrees, zcreaseprofile* out, int* tout, float* uout) {
  const double q = (benddegrees + 180.0) / 45.0;
  const int t = std::clamp(static_cast<int>(q), 0, 7);
  // u weighs row t and v row t + 1: a bend of 100 gives q 6.22, t 6, u 0.78 and v 0.22. At 180, q
  // is 8 but t stops at 7, so v is 1 and row 8 is used whole.
  const double u = t + 1 - q, v = 1 - u;
  const float* p0 = creasetable(flute, t);
  const float* p1 = creasetable(flute, t + 1);
  for (int i = 0; i < 12; ++i) {
    out->x[i] = static_cast<float>(u * p0[2 * i] + v * p1[2 * i]);
    out->y[i] = static_cast<float>(u * p0[2 * i + 1] + v * p1[2 * i + 1]);
    out->nx[i] = out->ny[i] = 0;
  }
  // The arc needs row t + 2, which the last interval does not have; there and in the first
  // interval the linear blend stays.
  if (t > 0 && t < 7) alongarc(p0, p1, creasetable(flute, t + 2), static_cast<float>(v), &out->x[11], &out->y[11]);
  if (tout != nullptr) *tout = t;
  if (uout != nullptr) *uout = static_cast<float>(u);
}

void bentcreaseprofile(const zfolddesign* design, bool swap, float cutangle, zcreaseprofile* out) {
  const double c = profilecaliper(design);
  const double m = std::min(0.1 * c, 0.06), o = c / 2;
  double tn = std::tan(std::fabs(cutangle));
  // Keeps the divisions by tn below finite when the cut is almost upright.
  if (tn < 1e-6) tn = 1e-6;
  // The cut's run across the board plus a margin. At caliper 0.5 and 45 degrees, m is 0.05 and e
  // is 0.55; without swap the cut starts at y -0.2, leaving 0.05 of board, and point 2 lies at
  // (-0.4, 0.2). With swap it starts at the lower surface.
  const double e = tn * c + m;
  const double y0 = swap ? -o : std::min(0.1 * c, 0.4) - o;
  const double x2 = 3 * m - e, x3 = 2 * m - e;
  const double xs[12] = {0, -m, x2, x3, m - e, -e, -e, m - e, 2 * m - e, -2 * m, -m, 0};
  const double ys[12] = {y0, std::min(o, y0 + m / tn), std::min(o, y0 - x2 / tn), std::min(o, y0 - x3 / tn), o, o,
                         -o, -o, -o, -o, -o, -o};
  for (int i = 0; i < 12; ++i) {
    out->x[i] = static_cast<float>(xs[i]);
    out->y[i] = static_cast<float>(ys[i]);
    out->nx[i] = 0;
    out->ny[i] = i <= 5 ? 1.0f : -1.0f;
  }
  for (int i = 1; i <= 4; ++i) {
    out->nx[i] = std::cos(cutangle);
    out->ny[i] = std::sin(cutangle);
  }
}

bool creaseprofile(const zfolddesign* design, const zfold* fold, float angle, const zfoldface* face, int code,
                   zcreaseprofile* out) {
  const double c = profilecaliper(design);
  // What is left of the angle to half a turn, with its sign kept: 60 degrees gives 120, -60 gives
  // -120 and 0 gives 180.
  const double a = (angle >= 0 ? kPi : -kPi) - angle;
  const bool s1 = code == 206 || code == 101, s2 = code == 108 || code == 109, k = code == 4 || code == 9;
  const bool bent = fold != nullptr && !s2 && !k && std::fabs(fold->cutangle) > 1e-5f;
  const bool simple = (thicksolid(design) && !s1 && !s2 && !bent) || k;
  double inside = design->reals3[2];
  if ((vrmloutputmode & 2) != 0 && !bent) inside = std::max(0.0, inside - 0.4 * c);
  const int low = (code == 8 || code == 9 || code == 109) ? 1 : 0;
  const int high = hasflutecode(design) ? 1 : 0;
  // Mirrored when both or neither hold: code 2 on solid board and code 8 on fluted board are
  // turned over, code 2 on fluted board is not. r takes the opposite sign for these, because the
  // flip at the end reverses it.
  bool mirror = low == high && !s1 && !s2;
  const bool bothfaces = fold != nullptr && fold->firstface != nullptr && fold->secondface != nullptr;
  double r = mirror ? -a / 2 : a / 2;
  // A bent crease at the free edge of a fold with one face faces the way
  // its cut leans: the angle is taken as it stands, and the profile mirrors.
  if (bent && !bothfaces && fold->cutangle < 0) {
    r = -a / 2;
    mirror = true;
  }
  const double g = std::cos(r), h = std::sin(r);
  if (s2) {
    if (!layercreaseprofile(design, static_cast<float>(a), out, fold, face)) return false;
  } else if (!simple && !bent) {
    const bool flute = hasflutecode(design);
    tableprofile(flute, static_cast<float>(a * 180.0 / kPi), out);
    const double w90 = 1 - std::fabs(std::fabs(a * 180.0 / kPi) - 90.0) / 90.0;
    const double s0 = fold != nullptr ? 5 * std::sqrt(0.5) * fold->angle2 : 0.0;
    const double f = fold != nullptr ? fold->value3 / 2 : 0.0;
    // The tables count 10 to the caliper. With inside and value3 at 0, a right angle moves the
    // crease end by 3.54 such units along (g, h); w90 fades this to nothing at 0 and 180 degrees.
    const double d = ((0.5 - f) * c - inside) / (std::sqrt(2.0) * c) * 10 * w90;
    const double px = out->x[11] + d * g, py = out->y[11] + d * h;
    double s = s0;
    if (std::fabs(s) > 1e-4) {
      if (mirror && fold != nullptr && face != nullptr && face == fold->secondface) s = -s;
      out->x[11] = static_cast<float>(px - s * h);
      out->y[11] = static_cast<float>(py + s * g);
    } else {
      out->x[11] = static_cast<float>(px);
      out->y[11] = static_cast<float>(py);
    }
    const double rr = (px - out->x[0]) * g + (py - out->y[0]) * h;
    auto surface = [&](int from, int to, int ref, int endp) {
      const double l = std::hypot(out->x[ref] - out->x[endp], out->y[ref] - out->y[endp]);
      for (int i = from; i <= to; ++i) {
        const double v = i == 0 ? 1.0 : (l > 0 ? std::hypot(out->x[i] - out->x[ref], out->y[i] - out->y[ref]) / l : 0);
        // Points move in proportion to their distance from the surface's panel end, which itself
        // stays put. The minimum stops them at the crease line, so none is pushed through it.
        const double u = std::min((px - out->x[i]) * g + (py - out->y[i]) * h, v * rr);
        double dx = u * g, dy = u * h;
        if (std::fabs(s) > 1e-4) {
          const double m = std::min(1.21 * v, 1.0) * s;
          dx += -m * h;
          dy += m * g;
        }
        out->x[i] = static_cast<float>(out->x[i] + dx);
        out->y[i] = static_cast<float>(out->y[i] + dy);
      }
    };
    surface(0, 4, 5, 0);
    surface(7, 10, 6, 11);
    for (int i = 0; i < 12; ++i) {
      out->x[i] = static_cast<float>(out->x[i] * c / 10);
      // Table y runs from 0 to 10 between the panel surfaces; taking off 5 puts y 0 in mid-board,
      // so 10 becomes half the caliper.
      out->y[i] = static_cast<float>((out->y[i] - 5) * c / 10);
    }
    // Inner normals depend on neighbouring points, so they wait until all points have moved.
    normals(out, g, h);
  } else {
    if (bent) {
      bentcreaseprofile(design, !bothfaces, fold->cutangle, out);
    } else if (!plaincreaseprofile(design, static_cast<float>(a), out)) {
      return false;
    }
    if (r < 0 || bent) {
      const double y0 = out->y[0], y11 = out->y[11];
      double x11;
      // Down to -45 degrees only point 11 moves across. Beyond that the move is held at the height
      // y0 - y11 and point 0 changes height instead: for a height of 0.4 and r at -60 degrees, x11
      // is -0.4 and point 0 ends 0.23 above point 11. Both ways agree at -45.
      if (r >= -0.785398) {
        x11 = (y0 - y11) * std::tan(r);
      } else {
        x11 = -(y0 - y11);
        out->y[0] = static_cast<float>(y11 - (y0 - y11) * std::cos(r) / std::sin(r));
      }
      // The crease end leans by r: the far surface's end moves across, and
      // the points before it follow in even steps.
      out->x[11] = static_cast<float>(x11);
      out->nx[0] = static_cast<float>(-std::sin(r));
      out->ny[0] = static_cast<float>(std::cos(r));
      for (int i = 7; i <= 10; ++i) out->x[i] = static_cast<float>(out->x[i] + (i - 7) / 4.0 * x11);
    }
    if (bent) {
      out->x[9] = out->x[10];
    } else {
      const float mean = (out->x[9] + out->x[10]) / 2;
      out->x[9] = out->x[10] = mean;
    }
  }
  if (mirror) mirrorprofile(out);
  return true;
}

float creaseinset(const zfolddesign* design) {
  const float c = profilecaliper(design);
  const bool flute = hasflutecode(design);
  // A thick solid board ends its panel where the surfaces' own profile does.
  if (thicksolid(design)) {
    zcreaseprofile p{};
    if (plaincreaseprofile(design, static_cast<float>(kPi), &p)) return -p.x[5];
  }
  // Index 10 is the x of point 5 at bend 0: fluted board of caliper 4 gives 7.5 * 4 / 10 = 3,
  // solid board of caliper 0.5 gives 0.75.
  return static_cast<float>(-creasetable(flute, 4)[10] * c / 10.0f);
}

bool creaseinsets(const zfolddesign* design, int code, const zfold* fold, float insets[6]) {
  const double c = profilecaliper(design);
  const bool s1 = code == 206 || code == 101, s2 = code == 108 || code == 109;
  const bool bent = fold != nullptr && !s2 && code != 4 && code != 9 && std::fabs(fold->cutangle) > 1e-5f;
  zcreaseprofile p{};
  if (code == 4 || code == 9 || code == 103 || (thicksolid(design) && !s1 && !s2 && !bent)) {
    if (!plaincreaseprofile(design, static_cast<float>(kPi), &p)) return false;
  } else if (bent) {
    bentcreaseprofile(design, fold->firstface == nullptr || fold->secondface == nullptr, fold->cutangle, &p);
    // Here the uncut surface is read, from point 11 back to 6, so that insets[0] still belongs to
    // the crease end and insets[5] to the panel.
    for (int i = 0; i < 6; ++i) insets[i] = -p.x[11 - i];
    return true;
  } else if (s1) {
    if (!specialcreaseprofile(design, static_cast<float>(kPi), &p, fold)) return false;
  } else if (s2) {
    if (!layercreaseprofile(design, static_cast<float>(kPi), &p, fold)) return false;
  } else {
    const float* t = creasetable(hasflutecode(design), 4);
    for (int i = 0; i < 6; ++i) insets[i] = static_cast<float>(t[2 * i] * -c / 10);
    return true;
  }
  for (int i = 0; i < 6; ++i) insets[i] = -p.x[i];
  return true;
}

float foldoffset(const zfolddesign* design, float angle, int code) {
  const double c = profilecaliper(design);
  if ((code == 2 || code == 8) && std::fabs(angle) > 1.483530f) {
    // Past 85 degrees these two codes skip the profile and take half the caliper less the design's
    // inside value, with the sign of the angle.
    const double v = c / 2 - design->reals3[2];
    return static_cast<float>(angle < 0 ? -v : v);
  }
  zcreaseprofile p{};
  if (!creaseprofile(design, nullptr, angle, nullptr, code, &p)) return 0.0f;
  const double r = ((angle >= 0 ? kPi : -kPi) - angle) / 2;
  const double s = std::sin(r);
  // The result is the height at which the crease line through point 11 crosses x = 0. With sin r
  // near 0 the line runs parallel to that axis and has no single crossing, so point 11's own
  // height serves.
  if (std::fabs(s) < 1e-5) return p.y[11];
  return static_cast<float>(p.y[11] + p.x[11] * std::cos(r) / s);
}

int foldsideflag(const zfold* fold, const zfolddesign* design, int code) {
  if (code == 206 || code == 101) return 0;
  const int low = (code == 8 || code == 9) ? 1 : 0;
  const bool high = code == 4 || code == 9;
  const bool flute = hasflutecode(design);
  // A cut counts when it leans the negative way on fluted board or the positive way on solid
  // board. Without one, fluted board gives 1 for code 8, 0 for code 9 and 1 for code 4.
  const bool cut = std::fabs(fold->cutangle) > 1e-5f && (!flute) != (fold->cutangle < 0);
  if ((flute && high) || cut) return low == 0 ? 1 : 0;
  return low;
}

int nearestoutlinetype(const zfold* fold) {
  if (fold->firstface == nullptr || fold->firstface->outlineitems == nullptr) return 2;
  double best = 1e300;
  int code = 2;
  for (const zitem* it = fold->firstface->outlineitems; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    auto d = [](float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); };
    // An outline item may run against the fold, so the ends are paired both ways and the smaller
    // sum counts. With no line to compare, the code stays 2.
    const double one = d(g.startx, g.starty, fold->start[0], fold->start[1]) + d(g.endx, g.endy, fold->end[0], fold->end[1]);
    const double two = d(g.startx, g.starty, fold->end[0], fold->end[1]) + d(g.endx, g.endy, fold->start[0], fold->start[1]);
    const double s = std::min(one, two);
    if (s < best) {
      best = s;
      code = asline(it)->typecode;
    }
  }
  return code;
}

void setfoldsideflags(zfolddesign* design) {
  // The code is looked up in the first face's outline, so outlines must be in place before the
  // flags are set.
  for (zfold* f = design->workingfolds; f != nullptr; f = f->working)
    f->sideflag = static_cast<uint8_t>(foldsideflag(f, design, nearestoutlinetype(f)));
}

zitem* creaseprofilechain(const zfolddesign* design, float angle, int code) {
  zcreaseprofile p{};
  if (!creaseprofile(design, nullptr, angle, nullptr, code, &p)) return nullptr;
  // Within 20 degrees of a right angle the points between crease and panel are held to the panel's
  // surface heights, so they do not bulge past them.
  if ((code == 2 || code == 8) && std::fabs(std::fabs(angle) - kPi / 2) <= 0.3490658) {
    for (int i = 1; i <= 4; ++i) p.y[i] = std::min(p.y[i], p.y[5]);
    for (int i = 7; i <= 10; ++i) p.y[i] = std::max(p.y[i], p.y[6]);
  }
  const double b = foldoffset(design, angle, code);
  const double ca = std::cos(angle), sa = std::sin(angle);
  // (x, y) -> M (x, y) + t with M = (cos, -sin; -sin, -cos) and (0, b) fixed.
  const double tx = -(-sa * b), ty = b - (-ca * b);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 11; ++i) appenditemtail(newlinexy(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1]), &head, &tail);
  // The second half is the first one mirrored and run backwards. When b comes from the crease line
  // through point 11, that point maps onto itself and the halves meet. At 90 degrees (x, y) goes
  // to (b - y, b - x).
  for (int i = 11; i > 0; --i) {
    auto map = [&](int k, float* x, float* y) {
      *x = static_cast<float>(ca * p.x[k] - sa * p.y[k] + tx);
      *y = static_cast<float>(-sa * p.x[k] - ca * p.y[k] + ty);
    };
    float x0, y0, x1, y1;
    map(i, &x0, &y0);
    map(i - 1, &x1, &y1);
    appenditemtail(newlinexy(x0, y0, x1, y1), &head, &tail);
  }
  return head;
}
