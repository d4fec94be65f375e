// The snap steps of a picking tool: lengths, offsets, radii and directions
// brought to the view's snap length and snap angle, and directions chosen
// from the tangents the core offers at a point. Each answers its input
// unchanged when the length and angle snapping is off.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/viewtools.h"
#include "core/geom/tangents.h"
#include "core/lang/message.h"
#include "iface/constructions.h"
#include "iface/drags.h"
#include "korvid/snapangles.h"
#include "ui/common/util/planegeom.h"

namespace {

constexpr double kRightAngle = 1.5707961;
constexpr double kDegree = 0.01745329;
constexpr double kHalfTurn = 3.141592653589793;

double distance(CCoord a, CCoord b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The point at the distance from the anchor along the unit vector.
CCoord along(CCoord anchor, double ux, double uy, double d) {
  return CCoord(static_cast<float>(anchor.x + ux * d), static_cast<float>(anchor.y + uy * d));
}

// The foot of the point on the line through the anchor at the angle.
CCoord footat(CCoord anchor, CCoord point, double angle) {
  const double ux = std::cos(angle), uy = std::sin(angle);
  return along(anchor, ux, uy, (point.x - anchor.x) * ux + (point.y - anchor.y) * uy);
}

// The index of the angle nearest the direction, differences folded into
// 0..pi; -1 when there is none.
template <typename AngleAt>
int nearestangle(double direction, int count, AngleAt angleat) {
  double best = 10.0;
  int at = -1;
  for (int i = 0; i < count; ++i) {
    double d = std::fmod(std::fabs(direction - angleat(i)), 2.0 * kHalfTurn);
    if (d > kHalfTurn) d = 2.0 * kHalfTurn - d;
    if (d < best) best = d, at = i;
  }
  return at;
}

void report(bool* snapped, bool value) {
  if (snapped != nullptr) *snapped = value;
}

}  // namespace

bool CDragTool::IsAngleLengthSnapOn(bool forced) const {
  if (forced) return true;
  if (pointaligned_) return false;
  CKMApp* app = GetKMApp();
  // Without the application the snap options stand at their defaults.
  if (app == nullptr || app->GetSnapSettings() == nullptr) return true;
  return app->GetSnapSettings()->whole(8) != 0;
}

float CDragTool::SnapTolerance() const {
  CCadView* view = GetCadView();
  if (view == nullptr) return 0.0f;
  const CGWnd* w = window_ != nullptr ? window_ : view;
  return w->DeviceToWorldLength(view->GetValue(22039));
}

float CDragTool::SnapScalar(float value) const {
  if (!IsAngleLengthSnapOn()) return value;
  const double step = shift_ ? kRightAngle : GetSnapAngle() * kDegree;
  return static_cast<float>(RoundToStep(value, step));
}

CCoord CDragTool::SnapLength(CCoord anchor, CCoord point, bool* snapped) const {
  report(snapped, false);
  const double d = distance(anchor, point);
  if (d < 0.005) return point;
  bool taken = false;
  const double rounded = RoundLength(static_cast<float>(d), &taken);
  if (!taken) return point;
  report(snapped, true);
  return along(anchor, (point.x - anchor.x) / d, (point.y - anchor.y) / d, rounded);
}

CCoord CDragTool::SnapAngleLength(CCoord anchor, CCoord point, float step, bool forced, bool* snapped) const {
  report(snapped, false);
  const double dx = point.x - anchor.x, dy = point.y - anchor.y;
  if (!IsAngleLengthSnapOn(forced) || std::hypot(dx, dy) < 0.005 || step <= 0.0f) return point;
  const CCoord foot = footat(anchor, point, RoundToStep(std::atan2(dy, dx), step));
  if (!forced && distance(point, foot) >= SnapTolerance()) return point;
  report(snapped, true);
  return foot;
}

float CDragTool::RoundLength(float length, bool* snapped) const {
  report(snapped, false);
  const double step = GetSnapLength();
  if (!IsAngleLengthSnapOn() || step <= 0.0 || GetCadView() == nullptr) return length;
  const double rounded = RoundToStep(length, step);
  if (std::fabs(rounded - length) >= SnapTolerance()) return length;
  report(snapped, true);
  return static_cast<float>(rounded);
}

CCoord CDragTool::SnapHorizontalOffset(CCoord anchor, CCoord point, bool* snapped) const {
  return CCoord(anchor.x + RoundLength(point.x - anchor.x, snapped), point.y);
}

CCoord CDragTool::SnapVerticalOffset(CCoord anchor, CCoord point, bool* snapped) const {
  return CCoord(point.x, anchor.y + RoundLength(point.y - anchor.y, snapped));
}

CCoord CDragTool::SnapAngleStep(CCoord anchor, CCoord point, bool forced, bool* snapped) const {
  return SnapAngleLength(anchor, point, GetSnapAngle() * static_cast<float>(kDegree), forced, snapped);
}

CCoord CDragTool::SnapAngleStepAt(CCoord anchor, CCoord point, bool forced, bool* snapped) const {
  return SnapAngleLength(anchor, point, 1.5707964f, forced, snapped);
}

CCoord CDragTool::SnapAngleToTable(CCoord anchor, CCoord point, const float* angles, int count, int* chosen) const {
  if (chosen != nullptr) *chosen = -1;
  if (angles == nullptr || count <= 0 || distance(anchor, point) < 0.005) return point;
  const int at = nearestangle(std::atan2(point.y - anchor.y, point.x - anchor.x), count,
                              [&](int i) { return static_cast<double>(angles[i]); });
  if (at < 0) return point;
  if (chosen != nullptr) *chosen = at;
  return footat(anchor, point, angles[at]);
}

CCoord CDragTool::SnapArcRadius(const zgeomline& line1, CCoord pick1, const zgeomline& line2, CCoord pick2,
                                CCoord point, float* radius, bool* snapped) const {
  report(snapped, false);
  if (!IsAngleLengthSnapOn()) return point;
  zcoord_tag centre{};
  const float r = iradius_to_geomlines(&line1, zcoord_tag{pick1.x, pick1.y}, &line2, zcoord_tag{pick2.x, pick2.y},
                                       zcoord_tag{point.x, point.y}, &centre);
  clearmsg();
  if (!(r > 0.0f) || !std::isfinite(r)) return point;
  if (radius != nullptr) *radius = r;
  bool taken = false;
  const float rounded = RoundLength(r, &taken);
  if (!taken || !(rounded > 0.0f)) return point;
  // The arc of the rounded radius is looked for near the one through the
  // point, so it touches the same sides of the lines.
  zcoord_tag at = centre;
  if (iarc_to_geomlines(&line1, &line2, r, rounded, &at) == 0) {
      clearmsg();
    return point;
  }
  const CCoord c(at.x, at.y);
  const double d = distance(c, point);
  if (d < 1e-6) return point;
  if (radius != nullptr) *radius = rounded;
  report(snapped, true);
  return along(c, (point.x - c.x) / d, (point.y - c.y) / d, rounded);
}

bool CDragTool::SnapConstructionThrough(const ztanelem& e1, const ztanelem& e2, CCoord pick1, CCoord pick2,
                                        CCoord point, bool round, zgeomline* out, int* type, bool* snapped) const {
  report(snapped, false);
  int kind = 0, flag = 0;
  zgeomline circle{};
  if (imakeconthrough(&e1, &e2, zcoord_tag{pick1.x, pick1.y}, zcoord_tag{pick2.x, pick2.y},
                      zcoord_tag{point.x, point.y}, &circle, &kind, &flag) == 0) {
    clearmsg();
    return false;
  }
  if (out != nullptr) *out = circle;
  if (type != nullptr) *type = kind;
  if (!round || !IsAngleLengthSnapOn()) return true;
  bool taken = false;
  const float r = std::fabs(circle.radius);
  const float rounded = RoundLength(r, &taken);
  if (!taken || !(rounded > 0.0f)) return true;
  // The circle keeps its running sense.
  zgeomline made{};
  if (imakeconradius(&e1, &e2, circle.sweep < 0.0f ? -rounded : rounded, kind, &made) == 0) {
    clearmsg();
    return true;
  }
  if (out != nullptr) *out = made;
  report(snapped, true);
  return true;
}

CCoord CDragTool::SnapLengthFixedAngle(CCoord anchor, CCoord point, float angle, bool* snapped) const {
  report(snapped, false);
  if (!IsAngleLengthSnapOn()) return point;
  const CCoord foot = footat(anchor, point, angle);
  const double across = static_cast<double>(angle) + kRightAngle;
  const double nx = std::cos(across), ny = std::sin(across);
  const double offset = (point.x - foot.x) * nx + (point.y - foot.y) * ny;
  bool taken = false;
  const float rounded = RoundLength(static_cast<float>(offset), &taken);
  if (!taken) return point;
  report(snapped, true);
  return along(foot, nx, ny, rounded);
}

CCoord CDragTool::SnapOffsetLength(CCoord anchor, CCoord point, float offset, bool* snapped) const {
  report(snapped, false);
  const double d = distance(anchor, point);
  if (!IsAngleLengthSnapOn() || d < 0.005) return point;
  bool taken = false;
  const float rounded = RoundLength(static_cast<float>(d - offset), &taken);
  if (!taken) return point;
  report(snapped, true);
  return along(anchor, (point.x - anchor.x) / d, (point.y - anchor.y) / d, rounded + offset);
}

int CDragTool::ChooseTangentDirection(CCoord anchor, CCoord point, zsnapangle* table, int* count, int capacity,
                                      const std::string& pointtext) {
  CCadView* view = GetCadView();
  if (table == nullptr || count == nullptr || capacity <= 0 || distance(anchor, point) < 0.005) return -1;
  if (*count <= 0 && view != nullptr) {
    int n = igetsnapangletangents(view->GetZDoc(), view->GetZView(), zcoord_tag{anchor.x, anchor.y}, table,
                                  capacity, pointtext.c_str());
    clearmsg();
    n = std::clamp(n, 0, capacity);
    // The axes are offered all four together, and only while the table keeps
    // room beyond them.
    static const struct {
      float angle;
      const char* text;
    } kAxes[] = {{0.0f, "0"}, {1.5707961f, "90"}, {3.1415923f, "180"}, {4.7123885f, "270"}};
    if (n + 4 < capacity) {
      for (const auto& axis : kAxes) {
        zsnapangle& entry = table[n++];
        entry.angle = axis.angle;
        std::snprintf(entry.text, sizeof entry.text, "%s", axis.text);
        entry.kind = 0;
      }
    }
    *count = n;
  }
  return nearestangle(std::atan2(point.y - anchor.y, point.x - anchor.x), std::min(*count, capacity),
                      [&](int i) { return static_cast<double>(table[i].angle); });
}

CCoord CDragTool::SnapTangent(CCoord anchor, CCoord cursor, zsnapangle* table, int* count, int capacity,
                              const std::string& pointtext, float* angle, bool* snapped, int* chosen) {
  report(snapped, false);
  if (chosen != nullptr) *chosen = -1;
  if (window_ == nullptr) return cursor;
  const CCoord world = window_->DeviceToWorld(cursor);
  if ((GetAppSnapFlags() & 0x100) == 0) {
    bool taken = false;
    const CCoord p = SnapAngleStepAt(anchor, world, false, &taken);
    if (!taken) return cursor;
    if (angle != nullptr) *angle = NormalizeAngle(static_cast<float>(std::atan2(p.y - anchor.y, p.x - anchor.x)));
    report(snapped, true);
    return window_->WorldToDevice(p);
  }
  if (!IsAngleLengthSnapOn()) return cursor;
  const int at = ChooseTangentDirection(anchor, world, table, count, capacity, pointtext);
  if (at < 0) return cursor;
  if (chosen != nullptr) *chosen = at;
  if (angle != nullptr) *angle = NormalizeAngle(table[at].angle);
  report(snapped, true);
  return window_->WorldToDevice(footat(anchor, world, table[at].angle));
}

CCoord CDragTool::SnapHorizontal(CCoord anchor, CCoord point, bool forced, float* angle, bool* snapped) const {
  report(snapped, false);
  if (!IsAngleLengthSnapOn(forced)) return point;
  const CCoord p(point.x, anchor.y);
  if (!forced && std::fabs(point.y - anchor.y) >= SnapTolerance()) return point;
  if (angle != nullptr) *angle = point.x < anchor.x ? static_cast<float>(kHalfTurn) : 0.0f;
  report(snapped, true);
  return p;
}

CCoord CDragTool::SnapVertical(CCoord anchor, CCoord point, bool forced, float* angle, bool* snapped) const {
  report(snapped, false);
  if (!IsAngleLengthSnapOn(forced)) return point;
  const CCoord p(anchor.x, point.y);
  if (!forced && std::fabs(point.x - anchor.x) >= SnapTolerance()) return point;
  if (angle != nullptr) *angle = static_cast<float>(point.y < anchor.y ? 3.0 * kHalfTurn / 2.0 : kHalfTurn / 2.0);
  report(snapped, true);
  return p;
}

CCoord CDragTool::SnapAngleOnly(CCoord anchor, CCoord point, float angle, float length, int axis, int mode,
                                bool* snapped) const {
  report(snapped, false);
  if (!IsAngleLengthSnapOn()) return point;
  const double rounded = RoundToStep(angle, GetSnapAngle() * kDegree);
  const double s = std::sin(rounded);
  double dx = 0.0, dy = 0.0;
  if (axis == 1) {
    dx = mode == 3 ? length : point.x - anchor.x;
    dy = std::copysign(s * dx, point.y - anchor.y);
  } else {
    dy = mode == 2 ? length : point.y - anchor.y;
    dx = std::copysign(s * dy, point.x - anchor.x);
  }
  CCoord p;
  if (mode == 2) {
    p = CCoord(static_cast<float>(anchor.x + dx), point.y);
  } else if (mode == 3) {
    p = CCoord(point.x, static_cast<float>(anchor.y + dy));
  } else {
    p = CCoord(static_cast<float>(anchor.x + dx), static_cast<float>(anchor.y + dy));
    if (mode == 1 && std::hypot(dx, dy) >= 0.005) p = footat(anchor, point, std::atan2(dy, dx));
  }
  if (distance(p, point) >= SnapTolerance()) return point;
  report(snapped, true);
  return p;
}

CCoord CDragTool::SnapAngleFromAxis(CCoord anchor, CCoord point, float axis, float step, bool forced, float* angle,
                                    bool* snapped) const {
  report(snapped, false);
  const double dx = point.x - anchor.x, dy = point.y - anchor.y;
  if (!IsAngleLengthSnapOn(forced) || std::hypot(dx, dy) < 0.005 || !(step > 0.0f)) return point;
  // The signed turn from the axis, so a rounding never crosses to the
  // axis's other side.
  double turn = std::remainder(std::atan2(dy, dx) - axis, 2.0 * kHalfTurn);
  turn = RoundToStep(turn, step);
  const double direction = axis + turn;
  const CCoord foot = footat(anchor, point, direction);
  if (!forced && distance(foot, point) >= SnapTolerance()) return point;
  if (angle != nullptr) *angle = NormalizeAngle(static_cast<float>(direction));
  report(snapped, true);
  return foot;
}

CCoord CDragTool::SnapAngleFromAxisStep(CCoord anchor, CCoord point, float axis, bool forced, float* angle,
                                        bool* snapped) const {
  return SnapAngleFromAxis(anchor, point, axis, GetSnapAngle() * static_cast<float>(kDegree), forced, angle, snapped);
}

CCoord CDragTool::SnapAngleFromAxisAt(CCoord anchor, CCoord point, float axis, bool forced, float* angle,
                                      bool* snapped) const {
  return SnapAngleFromAxis(anchor, point, axis, static_cast<float>(kHalfTurn / 2.0), forced, angle, snapped);
}

CCoord CDragTool::SnapRadiusPercent(CCoord anchor, CCoord point, CCoord reference, float* factor,
                                    bool* snapped) const {
  report(snapped, false);
  const double dx = point.x - anchor.x, dy = point.y - anchor.y;
  const double d2 = dx * dx + dy * dy;
  if (!IsAngleLengthSnapOn() || d2 < 0.005 * 0.005) return point;
  // The reference's share of the point's distance, cut toward zero to
  // whole twentieths.
  const double ratio = ((reference.x - anchor.x) * dx + (reference.y - anchor.y) * dy) / d2;
  const double cut = std::trunc(ratio / 0.05 + (ratio < 0.0 ? -1e-9 : 1e-9)) * 0.05;
  if (factor != nullptr) *factor = static_cast<float>(cut);
  report(snapped, true);
  return CCoord(static_cast<float>(anchor.x + dx * cut), static_cast<float>(anchor.y + dy * cut));
}

CCoord CDragTool::SnapArcSweep(CCoord base, CCoord point, float b, float c, float* degrees, bool* snapped) const {
  report(snapped, false);
  const double d = distance(base, point);
  if (!IsAngleLengthSnapOn() || window_ == nullptr || c < 0.005f || std::fabs(b) < 1e-6f || d < 1e-6) return point;
  const double world = window_->DeviceToWorldLength(d);
  const double rounded = RoundToStep(world * 2.0 * b / c, 0.5);
  if (degrees != nullptr) *degrees = static_cast<float>(rounded);
  const double pixels = window_->WorldToDeviceLength(rounded * c / (2.0 * b));
  report(snapped, true);
  return along(base, (point.x - base.x) / d, (point.y - base.y) / d, pixels);
}
