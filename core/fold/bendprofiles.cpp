/*
 * Computes the 12-point board outline at a fold or a cut edge in closed form from the thickness
 * and the angle, where pi is flat and a negative angle folds the other way. The crease, radius and
 * pinched builders place points 5 and 6 on the flat board, set the rest between there and the fold
 * line, and mirror the result when the angle is negative. Each builder fills every point and
 * normal, so the caller's profile needs no earlier content. The shift changes a profile already
 * built, so it runs after the points are set and before the mirror.
 */
#include "core/fold/bendprofiles.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Shares of the way from the flat board (0) to the fold line (1), closer together at the flat end.
// They divide angles as well as lengths.
constexpr double kF[6] = {0, 0.14, 0.28, 0.52, 0.76, 1};

void set(zbendprofile* p, int i, double x, double y) {
  p->p[i][0] = static_cast<float>(x);
  p->p[i][1] = static_cast<float>(y);
}
void setn(zbendprofile* p, int i, double x, double y) {
  p->n[i][0] = static_cast<float>(x);
  p->n[i][1] = static_cast<float>(y);
}
// The unit normal (left of the direction turned down: (dy, -dx) flipped to
// point out of the board on the first side) of a difference; 0 when short.
void unitnormal(double dx, double dy, double* nx, double* ny) {
  const double l = std::hypot(dx, dy);
  // So short a difference gives no dependable direction, so the normal becomes (0, 0), which the
  // callers' sign tests leave as it is.
  if (l < 0.005) {
    *nx = *ny = 0;
    return;
  }
  *nx = -dy / l;
  *ny = dx / l;
}

}  // namespace

void mirrorbendprofile(zbendprofile* q) {
  // Swapping i with 11 - i and then negating y keeps the slots' meaning: point 6 at (-0.75t, -h)
  // lands in slot 5 as (-0.75t, h), so slots 0 to 5 still hold the upper side.
  for (int i = 0; i < 6; ++i) {
    std::swap(q->p[i][0], q->p[11 - i][0]);
    std::swap(q->p[i][1], q->p[11 - i][1]);
    std::swap(q->n[i][0], q->n[11 - i][0]);
    std::swap(q->n[i][1], q->n[11 - i][1]);
  }
  for (int i = 0; i < 12; ++i) {
    q->p[i][1] = -q->p[i][1];
    q->n[i][1] = -q->n[i][1];
  }
}

void cutedgeprofile(const zbendboard& board, zbendprofile* q) {
  const double c = std::max(0.2, static_cast<double>(board.caliper));
  const double h = c / 2;
  double w = std::min(h, 0.5);
  const double e = 0.025 * c >= 0.5 ? 0.025 * c : std::min(0.1 * c, 0.5);
  const double m = std::min(e, 0.05);
  // At least 5m keeps point 5 behind point 3 at -3m, so x falls steadily along the side. At
  // caliper 3, h is 1.5, e 0.3, m 0.05 and w 0.5: the side starts at (0, -1.2) and reaches the top
  // at (-0.1, 1.5).
  w = std::max(w, 5 * m);
  set(q, 0, 0, e - h);
  set(q, 1, -m, m + e - h);
  set(q, 2, -2 * m, h);
  set(q, 3, -3 * m, h);
  set(q, 4, -1.5 * m - 0.5 * w, h);
  set(q, 5, -w, h);
  set(q, 6, -w, -h);
  for (int i = 7; i <= 11; ++i) set(q, i, q->p[11 - i][0], -h);
  for (int i = 0; i < 6; ++i) setn(q, i, 0, 1);
  setn(q, 1, 0.8, 0.6);
  for (int i = 6; i < 12; ++i) setn(q, i, 0, -1);
}

void shiftbendprofile(const zbendboard* board, const zbendfold* fold, float t, float angle, zbendprofile* q) {
  if (board == nullptr) return;
  const double a = angle;
  const double deg = std::fabs((kPi - a) / 0.01745329);
  const double half = a / 2;
  const double m = fold != nullptr ? fold->svalue / 2.0 : 0.0;
  double o = fold != nullptr ? std::sqrt(0.5) * (t / 2.0) * fold->setangle : 0.0;
  // The move is zero for a flat board and greatest at a 90 degree turn. There, with t = 3, svalue
  // 0 and insideloss 0.5, s is 1 / sqrt(2) and the direction 45 degrees, so x and y each grow by
  // 0.5. t must not be 0.
  const double s = (((0.5 - m) * t - board->insideloss) / (std::sqrt(2.0) * t)) * (1 - std::fabs(deg - 90) / 90) * t;
  double tx = q->p[11][0] + s * std::cos(half), ty = q->p[11][1] + s * std::sin(half);
  if (std::fabs(o) > 0.0001) {
    const bool face2 = fold != nullptr && fold->secondface;
    // The sideways part changes sign for the second face of an unfluted board and for the first
    // face of a fluted one.
    if ((board->flute <= 0) == face2) o = -o;
    tx += o * -std::sin(half);
    ty += o * std::cos(half);
  }
  const double dx = tx - q->p[11][0], dy = ty - q->p[11][1];
  if (std::hypot(dx, dy) <= 0.0001) return;
  // Points 0 and 11 take the whole move, 4 and 7 a fifth of it. Points 5 and 6 have no share, so
  // the joint with the flat board stays in place.
  const double share[5] = {1, 0.8, 0.6, 0.4, 0.2};
  for (int i = 0; i < 5; ++i) {
    for (int j : {i, 11 - i}) {
      q->p[j][0] = static_cast<float>(q->p[j][0] + share[i] * dx);
      q->p[j][1] = static_cast<float>(q->p[j][1] + share[i] * dy);
    }
  }
}

void creasebendprofile(const zbendboard& board, float angle, const zbendfold* fold, float t, zbendprofile* q) {
  const bool negative = angle < 0;
  const double a = std::fabs(angle);
  const double h = t / 2.0, half = a / 2, p = kPi / 2 - half;
  set(q, 5, -0.75 * t, h);
  set(q, 6, -0.75 * t, -h);
  setn(q, 5, 0, 1);
  setn(q, 6, 0, -1);
  if (a < kPi / 2 - 0.00001) {
    const double k = a / (kPi / 2);
    // The arc radius g runs from t at a closed fold to 1.25t at a right angle. The last branch
    // also gives 0.75t + 0.5t there, so the outline does not jump between branches.
    const double g = 0.9 * (std::pow(std::fabs(0.5 - k), 2) - 0.25) * t + 0.25 * t * k + t;
    for (int i = 1; i <= 5; ++i) {
      const double th = kF[i] * p;
      set(q, 6 + i, -0.75 * t + g * std::sin(th), g - h - g * std::cos(th));
      setn(q, 6 + i, std::sin(th), -std::cos(th));
    }
    const double u = std::hypot(q->p[11][0] - q->p[5][0], q->p[11][1] - q->p[5][1]) - 0.4 * t;
    const double qx = q->p[11][0] + u * -std::cos(half), qy = q->p[11][1] + u * std::sin(half);
    set(q, 0, qx, qy);
    double nx = 0, ny = 0;
    unitnormal(q->p[5][0] - qx, q->p[5][1] - qy, &nx, &ny);
    // The first side's normal points away from the board (up).
    if (ny < 0) {
      nx = -nx;
      ny = -ny;
    }
    for (int i = 1; i <= 4; ++i) {
      const double f = kF[5 - i];
      set(q, i, f * qx + (1 - f) * q->p[5][0], f * qy + (1 - f) * q->p[5][1]);
      setn(q, i, nx, ny);
    }
  } else if (p < 0.00001) {
    // Close to flat, tan(half) in the last branch grows without limit, so the flat board gets
    // straight sides of its own.
    const double fs[5] = {1, 0.76, 0.52, 0.28, 0.14};
    for (int i = 0; i < 5; ++i) {
      const double x = -0.75 * t + 0.75 * t * fs[i];
      set(q, i, x, h);
      setn(q, i, 0, 1);
      set(q, 11 - i, x, -h);
      setn(q, 11 - i, 0, -1);
    }
  } else {
    // The arc's centre lies on the bisector through the origin, which puts point 11 on that line
    // too. At a right angle the radius is 1.25t, point 11 is (0.134t, -0.134t), s is 2.09 and
    // point 0 is (-0.28t, 0.28t).
    const double qq = 0.75 * t * std::tan(half);
    const double r = qq + h;
    for (int i = 1; i <= 5; ++i) {
      const double th = kF[i] * p;
      set(q, 6 + i, -0.75 * t + r * std::sin(th), qq - r * std::cos(th));
      setn(q, 6 + i, std::sin(th), -std::cos(th));
    }
    const double y11 = q->p[11][1];
    const double s = y11 != 0.0 ? 0.6 - 0.4 * h / y11 : 0.6;
    set(q, 0, -s * q->p[11][0], -s * q->p[11][1]);
    for (int i = 1; i <= 4; ++i) {
      const double o = 1 - kF[i];
      // The cosine easing leaves the height level at both ends, so the side joins the flat board
      // without a kink.
      const double v = (1 - std::cos(o * kPi)) / 2;
      set(q, i, kF[i] * (-0.75 * t) + o * q->p[0][0], (1 - v) * h + v * q->p[0][1]);
    }
    for (int i = 1; i <= 4; ++i) {
      double nx = 0, ny = 0;
      unitnormal(q->p[i + 1][0] - q->p[i - 1][0], q->p[i + 1][1] - q->p[i - 1][1], &nx, &ny);
      if (ny < 0) {
        nx = -nx;
        ny = -ny;
      }
      setn(q, i, nx, ny);
    }
  }
  setn(q, 0, -std::cos(half), std::sin(half));
  setn(q, 11, std::cos(half), -std::sin(half));
  // The shift expects the unmirrored outline and the angle's magnitude, so it must come before the
  // mirror.
  if (fold != nullptr && fold->creasetype != 5) shiftbendprofile(&board, fold, t, static_cast<float>(a), q);
  if (negative) mirrorbendprofile(q);
  // The scene file shows the faces' ends apart from their neighbours'; the
  // fold-line points reach a little further so no slit shows between them.
  if (board.exporting) {
    const double reach = 0.1 * t + 0.005;
    for (const auto& [end, inner] : {std::pair{0, 1}, std::pair{11, 10}}) {
      const double dx = q->p[end][0] - q->p[inner][0], dy = q->p[end][1] - q->p[inner][1];
      const double l = std::hypot(dx, dy);
      if (l <= 0.0) continue;
      set(q, end, q->p[end][0] + reach * dx / l, q->p[end][1] + reach * dy / l);
    }
  }
}

void radiusbendprofile(const zbendboard& board, float angle, const zbendfold* fold, float t, zbendprofile* q) {
  const double c = fold != nullptr ? fold->bendfactor : 0.0;
  const double d = board.depthswitch > 0 ? board.depthvalue : 0.1;
  const int r0 = fold != nullptr ? fold->rule : 108;
  const double h = t / 2.0;
  // Length of board taken up by half the bend; bendfactor must stay below 1.
  const double g = t * (kPi / 2) / (1 - c);
  set(q, 5, -g, h);
  set(q, 6, -g, -h);
  setn(q, 5, 0, 1);
  setn(q, 6, 0, -1);
  // Seen after the mirror at the end, rule 109 thins the second side by d and other rules the
  // first, whichever way the board folds.
  const bool side = (angle < 0) != (r0 == 109);
  const double l = kPi - std::fabs(angle);
  if (l < 0.00001) {
    const double y1 = side ? h : h - d;
    const double y2 = side ? -(h - d) : -h;
    for (int k = 1; k <= 5; ++k) {
      const double x = -g + g * k / 5.0;
      set(q, 5 - k, x, y1);
      setn(q, 5 - k, 0, 1);
      set(q, 6 + k, x, y2);
      setn(q, 6 + k, 0, -1);
    }
  } else {
    // The outer radius times half the turn equals g, so the board keeps its length. With t = 3, c
    // = 0.5 and a right angle, s is 0.75, o is 9, the outer radius 12, and 12 * pi / 4 = 9.42 = g.
    const double s = (l / kPi) * c + 1 - l / kPi;
    double o = s * t / (1 - s);
    const double y0 = o + h;
    double ri = o + t;
    if (side) ri -= d;
    else o += d;
    for (int i = 1; i <= 5; ++i) {
      const double th = i * l / 10;
      set(q, 5 - i, -g + o * std::sin(th), y0 - o * std::cos(th));
      setn(q, 5 - i, -std::sin(th), std::cos(th));
      set(q, 6 + i, -g + ri * std::sin(th), y0 - ri * std::cos(th));
      setn(q, 6 + i, std::sin(th), -std::cos(th));
    }
  }
  if (angle < 0) mirrorbendprofile(q);
}

void pinchedbendprofile(const zbendboard& board, float angle, const zbendfold* fold, float t, zbendprofile* q) {
  const bool negative = angle < 0;
  const double a = std::fabs(angle);
  const double h = t / 2.0, half = a / 2, p = kPi / 2 - half;
  // Both e and dd are pieced together so that neighbouring pieces agree at their limits; e falls
  // to 0 when the fold is fully closed.
  const double e = p > 1.2 ? std::sin(1.2) * (1 - (p - 1.2) / 0.37079637050628667) : std::cos(half);
  const double hh = 0.62 * h * e, l = 0.18 * h, m = 0.8 * hh + l;
  double dd = 0.0;
  if (p > 1.1707963705062867) {
    dd = std::sin(half);
  } else if (p > 0.4) {
    const double w = (0.785398 - p) * kPi / 0.38539800643920896;
    dd = std::sin(0.4);
    if (std::fabs(w) < kPi) dd = (0.6 - 0.4 * std::cos(w)) * std::sin(0.4);
  } else {
    dd = std::cos(half);
  }
  const double o = std::max(0.0, 1 - 2 * p);
  const double r = 0.5 * h * dd - l;
  for (int k = 0; k <= 5; ++k) {
    const double f = kF[k];
    // The pinch grows with f squared on a sharp fold and with its fourth power on a flat board.
    // Flat, hh is 0 and r is -l, so points 0 and 11 end at 0.82h and -0.82h.
    const double ak = f * f * (1 - o + o * f * f);
    set(q, 6 + k, -0.75 * t + 0.75 * t * f, -h - ak * r);
    set(q, 5 - k, -0.75 * t * (1 - f) - hh * f, h - ak * m);
  }
  shiftbendprofile(&board, fold, t, static_cast<float>(a), q);
  // Normals from the differences along each side, one-sided at its ends;
  // the first side's point up out of the board, the second's down.
  for (int side = 0; side < 2; ++side) {
    const int first = side * 6, last = first + 5;
    for (int i = first; i <= last; ++i) {
      const int i0 = std::max(first, i - 1), i1 = std::min(last, i + 1);
      double nx = 0, ny = 0;
      unitnormal(q->p[i1][0] - q->p[i0][0], q->p[i1][1] - q->p[i0][1], &nx, &ny);
      if ((side == 0 && ny < 0) || (side == 1 && ny > 0)) {
        nx = -nx;
        ny = -ny;
      }
      setn(q, i, nx, ny);
    }
  }
  if (p < 0.3) {
    // The clamp keeps the square root real after the normal is tilted further.
    const double x0 = std::clamp(q->n[0][0] * 1.3, -1.0, 1.0);
    setn(q, 0, x0, std::sqrt(1 - x0 * x0));
    const double x11 = std::clamp(q->n[11][0] * 1.3, -1.0, 1.0);
    setn(q, 11, x11, -std::sqrt(1 - x11 * x11));
  }
  set(q, 5, -0.75 * t, h);
  set(q, 6, -0.75 * t, -h);
  // The one-sided differences tilt these two normals, so the flat board's own are put back.
  setn(q, 5, 0, 1);
  setn(q, 6, 0, -1);
  if (negative) mirrorbendprofile(q);
}
