/*
 * Recovers a camera from four picture points that mark a rectangle of sides a and b on the ground,
 * then stands the model on that rectangle. The entry point finds the picture and turns document
 * points into its pixels; the solver takes the two vanishing points of the marked sides and slides
 * the farther one to find the position whose ground rectangle best matches a and b. For each
 * position the angles are recovered and the corners projected to the ground from a trial height,
 * which is scaled at the end. The line intersections go through the global intstage, so calls
 * overwrite anything staged there.
 */
#include "3d/render/backgroundcamera.h"

#include <cmath>
#include <utility>

#include "3d/render/dims3d.h"
#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/geom/intersect.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
// The camera height the ground is measured with before it is scaled.
constexpr float kProbeHeight = 1000.0f;

struct zv2 {
  float x, y;
};

zv2 sub(zv2 a, zv2 b) { return {a.x - b.x, a.y - b.y}; }
float dist(zv2 a, zv2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
zv2 mid(zv2 a, zv2 b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }
// A positive angle turns x toward y.
zv2 turn(zv2 p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Returns false and leaves out alone when the lines have no single finite crossing.
bool meet(zv2 a1, zv2 a2, zv2 b1, zv2 b2, zv2* out) {
  const float p[2][2] = {{a1.x, a1.y}, {a2.x, a2.y}};
  const float q[2][2] = {{b1.x, b1.y}, {b2.x, b2.y}};
  float r[2];
  if (!intersect2dlines(p[0], p[1], q[0], q[1], r)) return false;
  *out = {r[0], r[1]};
  return true;
}

// What one step of the sweep finds: the camera angles and the ground
// corners measured from the point below the eye.
struct zsweepstep {
  float k = 0, elevation = 0, focal = 0, azimuth = 0, roll = 0;
  float scale = 1;
  float mismatch = 0;
  zv2 ground[4] = {};
};

}  // namespace

// Casts a picture point, measured from the centre with y down, onto the ground from height c with
// the view tilted down by e. With e at 45 degrees, f = 500, c = 1000, x = 50 and y = 0, forward is
// 1000, slant 1414 and lateral 141.4. A point on the horizon has phi = 0 and gives no finite
// result, which the solver's finite checks catch.
void groundpoint(float e, float f, float c, float x, float y, float* lateral, float* forward) {
  const float theta = std::atan(y / f);
  const float phi = theta + e;
  const float fwd = std::cos(phi) * c / std::sin(phi);
  const float slant = std::sqrt(fwd * fwd + c * c);
  *forward = fwd;
  *lateral = slant * std::cos(theta) * x / f;
}

bool intersect2dlines(const float a1[2], const float a2[2], const float b1[2], const float b2[2], float out[2]) {
  auto stage = [](zgeomline* l, const float* s, const float* e) {
    l->startx = s[0];
    l->starty = s[1];
    l->endx = e[0];
    l->endy = e[1];
    l->length = std::hypot(e[0] - s[0], e[1] - s[1]);
    l->radius = -1.0f;
    l->centrex = l->centrey = l->sweep = 0.0f;
  };
  stage(&intstage.linea, a1, a2);
  stage(&intstage.lineb, b1, b2);
  intstage.tol = 0.005f;
  // Both lines count as endless, since vanishing points usually lie far outside the marked sides.
  intstage.unbounda = intstage.unboundb = 1;
  intstaged();
  if (intstage.count != 1 || !std::isfinite(intstage.pta1.x) || !std::isfinite(intstage.pta1.y)) return false;
  out[0] = intstage.pta1.x;
  out[1] = intstage.pta1.y;
  return true;
}

void transformbox3d(const float box[6], const zmatrix3d& t, float out[6]) {
  // Collected in a local box, so out may be the same array as box, as it is when the shown box is
  // turned.
  float r[6];
  initbox3d(r);
  for (int k = 0; k < 8; ++k) {
    const zpt3 p{box[(k & 1) ? 3 : 0], box[(k & 2) ? 4 : 1], box[(k & 4) ? 5 : 2]};
    extendbox3d(xformpt3d(p, t), r);
  }
  for (int i = 0; i < 6; ++i) out[i] = r[i];
}

void transformmodel3d(zdoc_tag* doc, const zmatrix3d& t) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  // A face's place is its own transform followed by its design's: moving
  // the design's moves every face with it, glued or not, and a later
  // refold (which poses the faces from the base face) keeps the move.
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    d->transform = multmatrix3d(d->transform, t);
    // The extent measured before the move no longer fits, so its flag is cleared along with each
    // new transform.
    d->extentflag = 0;
  }
  // The dimensions measure the model: they turn with it.
  transformdims3d(doc, t);
}

namespace {

// One step of the sweep with the vanishing points v1, v2 (the farther one
// already moved), or false when the perspective is unusable (k out of range).
bool sweepstep(zv2 v1, zv2 v2, const zv2 mids[4], bool leftright, bool onepoint, bool apart, float k1, float a,
               float b, zsweepstep* out, bool* rebuilt) {
  // The corners as the moved vanishing points give them.
  zv2 c[4];
  *rebuilt = meet(v1, mids[0], v2, mids[3], &c[0]) && meet(v1, mids[0], v2, mids[1], &c[1]) &&
             meet(v1, mids[2], v2, mids[1], &c[2]) && meet(v1, mids[2], v2, mids[3], &c[3]);
  // True with rebuilt false means that only this position is skipped; returning false ends the
  // whole solve.
  if (!*rebuilt) return true;
  // From here v1 is the left vanishing point. The corners were rebuilt before the swap because
  // they depend on which sides belong to which point.
  if (leftright) std::swap(v1, v2);
  float roll = 0.0f;
  if (!onepoint) {
    const zv2 u = sub(v2, v1);
    roll = std::atan2(u.y, u.x);
  }
  // Undoing the roll makes the horizon level, so h is its height relative to the picture's centre,
  // negative when it lies above.
  const zv2 t1 = turn(v1, -roll), t2 = turn(v2, -roll);
  const float h = (t1.y + t2.y) * 0.5f, x1 = t1.x, x2 = t2.x;
  // k is the squared sine of the elevation. With h = -300, x1 = -400 and x2 = 900 it is 90000 /
  // 360000 = 0.25, so the elevation is 30 degrees, the focal length 519.6 and the azimuth
  // atan(-1.5). With one vanishing point near infinity the product is of no use, and the caller's
  // trial value stands in.
  float k = onepoint ? k1 : -h * h / (x1 * x2);
  // Limits the elevation to about 0.6 to 77 degrees; the negated form refuses NaN as well.
  if (!(k <= 0.95f && k >= 0.0001f)) return false;
  zsweepstep& r = *out;
  r.k = k;
  r.roll = roll;
  r.elevation = std::atan(std::sqrt(k) / std::sqrt(1.0f - k));
  r.focal = -h / std::tan(r.elevation);
  r.azimuth = std::atan(r.focal / (std::sqrt(1.0f - k) * x1));
  for (int i = 0; i < 4; ++i) {
    const zv2 p = turn(c[i], -roll);
    groundpoint(r.elevation, r.focal, kProbeHeight, p.x, p.y, &r.ground[i].x, &r.ground[i].y);
  }
  const float l1 = dist(r.ground[0], r.ground[1]), l2 = dist(r.ground[1], r.ground[2]);
  // Matches the sum of two sides. With a = 30, b = 20 and measured sides 600 and 400 the scale is
  // 0.05 and the mismatch 0, which puts the camera at a height of 50.
  r.scale = (a + b) / (l1 + l2);
  r.mismatch = std::fabs(a / l1 - b / l2);
  // When the sides differ clearly, the rectangle may also match with a and b exchanged; the better
  // fit counts.
  if (apart) r.mismatch = std::fmin(r.mismatch, std::fabs(b / l1 - a / l2));
  // A value this large can't beat the starting best of 100, so a position without a finite result
  // isn't chosen.
  if (!std::isfinite(r.mismatch)) r.mismatch = 1e30f;
  // After the swap the azimuth refers to the other pair of sides, a quarter turn away.
  if (leftright) r.azimuth += kPi * 0.5f;
  return true;
}

}  // namespace

// Returns 1 on success. Each return of 0 comes before the model or the camera is changed, so a
// failed solve leaves both as they were. The document may be null; the model's box is then taken
// as empty at the origin.
int solvebackgroundcamera(zdoc_tag* doc, int height, int width, float a, float b, const float p1[2], const float p2[2],
                          const float p3[2], const float p4[2], int anchor, z3dcamera* camera) {
  if (anchor < 0 || anchor > 8) return 0;
  if (camera == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr || p4 == nullptr) return 0;
  if (!(a > 0.0f && b > 0.0f && std::isfinite(a) && std::isfinite(b)) || width <= 0 || height <= 0) return 0;
  const float cx = width * 0.5f, cy = height * 0.5f;
  const zv2 P[4] = {{p1[0] - cx, p1[1] - cy}, {p2[0] - cx, p2[1] - cy}, {p3[0] - cx, p3[1] - cy}, {p4[0] - cx, p4[1] - cy}};
  for (const zv2& p : P)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
  const zv2 F{(P[0].x + P[1].x + P[2].x + P[3].x) * 0.25f, (P[0].y + P[1].y + P[2].y + P[3].y) * 0.25f};
  const zv2 mids[4] = {mid(P[0], P[1]), mid(P[1], P[2]), mid(P[2], P[3]), mid(P[3], P[0])};
  zv2 V1, V2;
  // Each vanishing point is where two opposite sides meet, so sides that are exactly parallel in
  // the picture end the solve here.
  if (!meet(P[0], P[1], P[3], P[2], &V1) || !meet(P[1], P[2], P[0], P[3], &V2)) return 0;
  // Opposite sides must approach their vanishing point in the same sense; points marked in a
  // crossed order fail this or the next test.
  if ((dist(P[1], V1) > dist(P[0], V1)) != (dist(P[2], V1) > dist(P[3], V1))) return 0;
  if ((dist(P[2], V2) > dist(P[1], V2)) != (dist(P[3], V2) > dist(P[0], V2))) return 0;
  const bool leftright = V1.x > V2.x;

  const float N = dist(F, V1), M = dist(F, V2);
  if (!(N > 0.0f && M > 0.0f)) return 0;
  float O = 0.05f * (M + N) * (M + N) / (M * N);
  // The relative difference of the sides: 30 and 20 give 0.2, which is above a limit of 0.1 and
  // counts as apart.
  const float P_ = std::fabs(a - b) / (a + b);
  float t;
  if (O > 3.0f) {
    O = 3.0f;
    t = 0.25f;
  } else if (O < 1.04f) {
    O = 1.04f;
    t = 0.1f;
  } else if (O > 2.0f) {
    t = 0.25f;
  } else if (O > 1.5f) {
    t = 0.2f;
  } else if (O > 1.2f) {
    t = 0.15f;
  } else {
    t = 0.1f;
  }
  bool apart = P_ > t;
  bool onepoint = false;
  // One vanishing point over eight times farther away than the other is treated as one-point
  // perspective, where the elevation has to be searched for too.
  if (N > 8.0f * M || M > 8.0f * N) {
    apart = false;
    onepoint = true;
  }

  // The sweep runs from 1 / O to O * O. For O = 1.04 that is about 0.96 to 1.08 times the measured
  // distance.
  const float q = 1.0f / O, r = O * O - q;
  const int inner = onepoint ? 10 : 400;
  // Two passes over the same sweep find the same camera when the pass
  // number does not enter the measure: the second one is left out then.
  const int outer = onepoint ? 40 : 0;
  float bestmismatch = 100.0f, bests = 1.0f, bestone = 1e10f, bestk = 0.0f;
  const bool farv2 = M > N;
  zsweepstep last;
  bool have = false;
  for (int i = 0; i <= outer; ++i) {
    float k1 = 0.0f;
    if (onepoint) {
      // The trial sines of elevation run from 0.03 to 0.615, and the last pass repeats the best
      // one. If none was found, bestk is still 0 and sweepstep refuses it, so the solve returns 0.
      const float root = i == 40 ? bestk : static_cast<float>(i) * 0.6f / 40.0f + 0.03f;
      k1 = root * root;
    }
    zsweepstep step;
    bool stepdone = false;
    for (int j = 0; j <= inner; ++j) {
      // The extra last turn repeats the best position, so step ends up holding that one and not
      // merely the last one tried. The loop must keep this order.
      const float s = j == inner ? bests : static_cast<float>(j) / static_cast<float>(inner) * r + q;
      zv2 v1 = V1, v2 = V2;
      zv2& far = farv2 ? v2 : v1;
      // Moves the farther point along its line through the centre of the four corners; the nearer
      // one stays put.
      far = {F.x + (far.x - F.x) * s, F.y + (far.y - F.y) * s};
      zsweepstep cur;
      bool rebuilt = false;
      if (!sweepstep(v1, v2, mids, leftright, onepoint, apart, k1, a, b, &cur, &rebuilt)) return 0;
      if (!rebuilt) continue;
      if (cur.mismatch < bestmismatch) {
        bestmismatch = cur.mismatch;
        bests = s;
      }
      step = cur;
      stepdone = true;
    }
    if (!stepdone) continue;
    // Scales the corners to real size and turns them by the azimuth, so that the rectangle's sides
    // line up with the world axes.
    for (zv2& g : step.ground) {
      g = {g.x * step.scale, g.y * step.scale};
      const float ca = std::cos(step.azimuth), sa = std::sin(step.azimuth);
      g = {g.x * ca + g.y * sa, -g.x * sa + g.y * ca};
    }
    if (onepoint) {
      const float l1 = dist(step.ground[0], step.ground[1]), l2 = dist(step.ground[1], step.ground[2]);
      const zv2 u1 = sub(step.ground[1], step.ground[0]), u2 = sub(step.ground[2], step.ground[1]);
      // The sine of the angle between two neighbouring sides, 1 for a right angle. The measure
      // adds half the error in the side ratio to the loss from 1: ratios of 0.667 and 0.8 with a
      // right angle give 0.067.
      const float c = std::fabs(u1.x * u2.y - u1.y * u2.x) / (l1 * l2);
      const float measure = std::fabs(b / a - l2 / l1) * 0.5f + (1.0f - c);
      if (measure < bestone) {
        bestone = measure;
        bestk = std::sqrt(step.k);
      }
    }
    last = step;
    have = true;
  }
  if (!have) return 0;
  const float camheight = kProbeHeight * last.scale;
  const zv2* G = last.ground;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(G[i].x) || !std::isfinite(G[i].y)) return 0;
  if (!std::isfinite(camheight) || !std::isfinite(last.focal)) return 0;

  float e[6] = {0, 0, 0, 0, 0, 0};
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  auto extent = [&] {
    if (st != nullptr && st->designlist != nullptr)
      designextent3d(doc, st->designlist, nullptr, false, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
  };
  extent();
  const float gx = G[1].x - G[0].x, gy = G[2].y - G[1].y;
  float mx = e[3] - e[0], my = e[4] - e[1];
  // Turns the model if its sides then suit the ground better. A 10 x 40 model on a 40 x 10 ground
  // scores 3.75 as it stands and 0 when turned.
  if (apart && st != nullptr && std::fabs(mx / gx - my / gy) > std::fabs(my / gx - mx / gy)) {
    zmatrix3d quarter = kIdentity3d;
    // A quarter turn about z: x goes to y, y to -x.
    quarter.m[0] = 0.0f;
    quarter.m[1] = 1.0f;
    quarter.m[3] = -1.0f;
    quarter.m[4] = 0.0f;
    transformmodel3d(doc, quarter);
    // Measured again because the turn exchanges the box's sides and moves its centre; the
    // placement below uses these values.
    extent();
    mx = e[3] - e[0];
    my = e[4] - e[1];
    // The shown box turns with the model; an uncomputed one stays empty.
    if (st->bboxflag != 0 && st->bbox[0] <= st->bbox[3]) transformbox3d(st->bbox, quarter, st->bbox);
    st->bboxpending = 0;
  }
  if (doc != nullptr) iClearShadow_impl(doc);

  // The anchor numbers a 3 x 3 grid: 4 is the centre, 5 the right of the middle row. Column 0
  // lines up the low x edges of model and ground, row 0 the high y edges.
  const int column = anchor % 3, row = anchor / 3;
  const float gcx = (G[0].x + G[1].x) * 0.5f, gcy = (G[1].y + G[2].y) * 0.5f;
  const float mcx = (e[0] + e[3]) * 0.5f, mcy = (e[1] + e[4]) * 0.5f, mcz = (e[2] + e[5]) * 0.5f, z0 = e[2];
  z3dcamera& c = *camera;
  // Ground corners are measured from the point below the eye, so the eye lies at minus the offset
  // that brings the rectangle to the model.
  c.eye[0] = -((static_cast<float>(column) - 1.0f) * 0.5f * (gx - mx) + (gcx - mcx));
  c.eye[1] = -((1.0f - static_cast<float>(row)) * 0.5f * (gy - my) + (gcy - mcy));
  c.eye[2] = camheight + z0;
  const float dx = c.eye[0] - mcx, dy = c.eye[1] - mcy, dz = c.eye[2] - mcz;
  c.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  c.elevation = last.elevation;
  c.azimuth = last.azimuth;
  c.roll = -last.roll;
  // The full vertical angle: a height of 600 with a focal length of 519.6 gives 60 degrees.
  c.viewangle = 2.0f * std::atan(static_cast<float>(height) / (2.0f * last.focal));
  c.spare = 0.0f;
  const float ce = std::cos(c.elevation);
  // The target lies on the line of sight at the distance of the model's centre, which need not be
  // the centre itself.
  c.target[0] = c.eye[0] + c.distance * std::sin(c.azimuth) * ce;
  c.target[1] = c.eye[1] + c.distance * std::cos(c.azimuth) * ce;
  c.target[2] = c.eye[2] - c.distance * std::sin(c.elevation);
  return 1;
}

int iOrientToBackground_impl(zdoc_tag* doc, zwnddata_tag*, float a, float b, float* o1, float* o2, float* o3, float* o4,
                             int anchor) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* sec = findsubsection(doc->rootsection, "BACKGRD");
  if (sec == nullptr) return 0;
  zimageitem* picture = nullptr;
  foreachsectionentry(sec, [&](zitemtree* n) {
    // The first image leaf found is used; later ones are passed over.
    if (picture == nullptr && n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_IMAGE)
      picture = static_cast<zimageitem*>(n->item);
  });
  if (picture == nullptr || picture->width <= 0 || picture->height <= 0) return 0;
  const zsize_tag& x = sec->extent;
  if (!(x.xmax > x.xmin) || o1 == nullptr || o2 == nullptr || o3 == nullptr || o4 == nullptr) return 0;
  // Pixels per document unit, used for both directions. A picture 800 wide across 100 to 500 gives
  // 2, so x = 150 becomes pixel 100; y is counted down from the top edge.
  const float f = static_cast<float>(picture->width) / (x.xmax - x.xmin);
  float px[4][2];
  float* in[4] = {o1, o2, o3, o4};
  for (int i = 0; i < 4; ++i) {
    px[i][0] = (in[i][0] - x.xmin) * f;
    px[i][1] = (x.ymax - in[i][1]) * f;
  }
  zview_tag* view = getcurview();
  if (view == nullptr) return 0;
  const int r = solvebackgroundcamera(doc, picture->height, picture->width, a, b, px[0], px[1], px[2], px[3], anchor,
                                      &view->camera);
  if (r != 0) {
    // The solver sets the eye, target and angles but not the matrix, so it is rebuilt here, and
    // only after a success.
    setviewmatrix(&view->camera);
    doc->foldmodel->backgroundmode = 1;
  }
  return r;
}
