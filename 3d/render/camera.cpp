/*
 * Converts points between world, view and pixel coordinates, measures what a camera sees, and fits
 * a camera to the designs or to one box. View coordinates run right, forward (the depth) and up;
 * they come from the matrix kept in the camera, so setviewmatrix has to follow a change of the
 * camera before points are converted. Both fits share fitpasses, which repeatedly measures the
 * extent, recentres the target and corrects opening angle and distance. The functions at the end
 * apply this to a given view or the current one for the core.
 */
#include "3d/render/camera.h"

#include <cmath>

#include "3d/render/backgroundimage.h"
#include "3d/render/dimsolids.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/renderstate.h"
#include "core/fold/designextent.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

constexpr double kDegree = 0.01745329;

// Gathers points into an extent that starts inverted, so the first point sets all four sides and
// an untouched one shows as xmin > xmax. The user sets nearest to the camera distance before
// adding; left at 0 it would ignore every positive depth.
struct extentacc {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  float nearest = 0.0f;
  bool any = false;
  void add(float x, float y, float depth) {
    e.xmin = std::fmin(e.xmin, x);
    e.xmax = std::fmax(e.xmax, x);
    e.ymin = std::fmin(e.ymin, y);
    e.ymax = std::fmax(e.ymax, y);
    if (depth < nearest) nearest = depth;
    any = true;
  }
};

void setfit(zview_tag* view, float margin) {
  if (view != nullptr) view->fitstate = static_cast<int16_t>(fitstateformargin(margin));
}

}  // namespace

void resetcamera3d(z3dcamera* camera) {
  *camera = z3dcamera{};
  camera->azimuth = camera->elevation = kDefaultViewAngle;
  camera->viewangle = camera->viewangleinuse = kDefaultViewAngle;
  // A fixedfov above zero makes fitpasses keep this opening angle and move the eye instead.
  camera->fixedfov = kDefaultViewAngle;
  camera->perspective = 1;
  camera->background = 0xFFFFFFu;
}

// Reads the angles back from the view matrix. Elevation is positive when the camera looks down: a
// forward z of -0.5 gives asin(0.5), 30 degrees. Azimuth 0 looks along +y and grows towards +x.
void anglesfrommatrix3d(z3dcamera* c) {
  const float* m = c->view.m;
  // Column k of the rows: right_k = m[3k], forward_k = m[3k+1], up_k = m[3k+2].
  const double rx = m[0], ry = m[3], rz = m[6];
  const double fx = m[1], fy = m[4], fz = m[7];
  const double uz = m[8];
  const double m7 = fz;
  // Looking straight up or down, azimuth and roll turn about the same axis, so roll is set to 0
  // and the whole turn is read as azimuth from the right vector.
  if (std::fabs(m7) >= 0.99999) {
    c->elevation = m7 > 0 ? -1.5707964f : 1.5707964f;
    c->roll = 0.0f;
    c->azimuth = std::fabs(rx) + std::fabs(ry) < 1e-5 ? 0.0f : static_cast<float>(std::atan2(-ry, rx));
    return;
  }
  c->elevation = static_cast<float>(-std::asin(m7));
  if (std::fabs(fx) + std::fabs(fy) < 1e-5) {
    c->azimuth = c->roll = 0.0f;
  } else {
    c->azimuth = static_cast<float>(std::atan2(fx, fy));
    c->roll = static_cast<float>(std::atan2(-rz, uz));
  }
}

void worldtoview3d(const z3dcamera* c, const float p[3], float out[3]) {
  const float* m = c->view.m;
  for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
}

// Undoes worldtoview3d by taking off the translation and multiplying by the transposed rotation.
// That is the inverse only while the matrix is a pure rotation without scale.
void viewtoworld3d(const z3dcamera* c, const float v[3], float out[3]) {
  const float* m = c->view.m;
  const float d[3] = {v[0] - m[9], v[1] - m[10], v[2] - m[11]};
  for (int k = 0; k < 3; ++k) out[k] = d[0] * m[3 * k] + d[1] * m[3 * k + 1] + d[2] * m[3 * k + 2];
}

void viewtopixel3d(z3dcamera* c, const float v[3], float* px, float* py) {
  // A camera without a picture size is given 100 x 100 here, and the caller's camera keeps it.
  if (c->words[0] == 0 && c->words[1] == 0) c->words[0] = c->words[1] = 100;
  const double e = c->perspective ? v[1] : c->distance;
  // Pixels per model unit at depth e; a parallel view uses the distance for every point. With
  // height 100, a half-angle tangent of 0.5 and depth 10, f is 50 / 5 = 10, so view point (1, 10,
  // 2) lands 10 right of and 20 above the middle.
  const double f = (c->words[1] / 2.0) / (std::tan(c->viewangle / 2.0) * e);
  *px = static_cast<float>(v[0] * f + c->words[0] / 2.0);
  *py = static_cast<float>(c->words[1] / 2.0 - v[2] * f);
}

// Inverse of viewtopixel3d for a depth the caller chooses, since a pixel alone fixes only a line
// of sight. In a 100 x 100 picture with f = 10, pixel (60, 30) at depth 10 gives view point (1,
// 10, 2), which is then carried to the world.
void pixeltoworld3d(const z3dcamera* c, float px, float py, float depth, float out[3]) {
  const double w = c->words[0] > 0 ? c->words[0] : 100.0, h = c->words[1] > 0 ? c->words[1] : 100.0;
  const double e = c->perspective ? depth : c->distance;
  const double t = std::tan(c->viewangle / 2.0) * e;
  const double f = t != 0.0 ? (h / 2.0) / t : 1.0;
  const float v[3] = {static_cast<float>((px - w / 2.0) / f), depth, static_cast<float>((h / 2.0 - py) / f)};
  viewtoworld3d(c, v, out);
}

// Measures in the plane at the camera's distance. Designs count for every kind, dimensions for 0,
// 1 and 4, the bounding box for 1 and 4, the shadow for all but 2. When nothing is counted the
// result is false and the extent stays inverted.
bool viewextent3d(zdoc_tag* doc, const z3dcamera* camera, int kind, zsize_tag* extent, float* nearest) {
  extentacc acc;
  *extent = acc.e;
  *nearest = 0.0f;
  if (camera->perspective && camera->distance == 0.0f) return false;
  // Nearest starts at the distance, so it only reports points closer than that.
  acc.nearest = camera->distance;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return false;
  // Hidden designs are skipped only while some design is visible; when all are hidden they all
  // count, so the view still has something to fit.
  bool allhidden = true;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (!d->invisible) allhidden = false;
  auto add = [&](const float p[3]) {
    float v[3];
    worldtoview3d(camera, p, v);
    // Perspective scales a point to the plane at the camera's distance: at distance 10, x = 2 at
    // depth 5 counts as 4. Points at or behind the eye stay unscaled, which avoids dividing by
    // zero or flipping sides.
    const double sc = camera->perspective && v[1] > 1e-6f ? camera->distance / v[1] : 1.0;
    acc.add(static_cast<float>(v[0] * sc), static_cast<float>(v[2] * sc), v[1]);
  };
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (kind == 1 && d->extentflag != 0) {
      // An extended design counts by its box.
      float b[6];
      designextent3d(doc, d, d, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
      for (int k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k choose maximum x, y and z: k = 5 is maximum x, minimum y, maximum
        // z.
        const float p[3] = {b[(k & 1) ? 3 : 0], b[(k & 2) ? 4 : 1], b[(k & 4) ? 5 : 2]};
        add(p);
      }
      continue;
    }
    if (d->invisible && !allhidden) continue;
    designpoints3d(doc, d, add);
  }
  // The dimensions: their lines, the extension lines reaching half a text
  // height past them, and the box of the text in the dimension's own
  // plane, so that what counts does not turn with the camera.
  if (kind == 0 || kind == 1 || kind == 4)
    for (const z3ddim* dim : s->dims3d) {
      const float* p1 = dim->start;
      const float* p2 = dim->end;
      const float length = std::hypot(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]);
      // Written as a negated test so that a NaN length is skipped too.
      if (!(length >= 0.005f) || !std::isfinite(length)) continue;
      const float v = dim->value > 0.0f ? dim->value : length;
      // Without a size of its own, the text height follows the value: 100 gives min(0.25, 5) =
      // 0.25, half of it 0.125, while 1 gives 0.05, half of it 0.025.
      const float half = (dim->size > 0.0f ? dim->size : std::fmin(0.0015f * v + 0.1f, 0.05f * v)) / 2.0f;
      add(p1);
      add(p2);
      float ext[3] = {0, 0, 0};
      for (int k = 0; k < 2; ++k) {
        const float* q = k == 0 ? p1 : p2;
        const float* from = k == 0 ? dim->exts : dim->exte;
        float e[3] = {q[0] - from[0], q[1] - from[1], q[2] - from[2]};
        const float le = std::hypot(e[0], e[1], e[2]);
        if (!(le > 1e-6f)) continue;
        for (float& c : e) c /= le;
        // Only the start's extension direction orients the text box. If that line has no length,
        // ext stays zero and the box shrinks to a stretch of the dimension line.
        if (k == 0) std::copy(e, e + 3, ext);
        const float far[3] = {q[0] + e[0] * half, q[1] + e[1] * half, q[2] + e[2] * half};
        add(far);
      }
      // The text's box, measured as the drawing lays it out, in the plane
      // of the dimension line and its extension lines.
      zdimsolid solid;
      if (!dimensionsolid(doc, nullptr, camera, dim, &solid) || !(solid.textwidth > 0.0f)) continue;
      const float u[3] = {(p2[0] - p1[0]) / length, (p2[1] - p1[1]) / length, (p2[2] - p1[2]) / length};
      // Cross product of line and extension direction, the normal of the dimension's plane. The
      // text box reaches half a text height both ways along it as well.
      const float across[3] = {u[1] * ext[2] - u[2] * ext[1], u[2] * ext[0] - u[0] * ext[2], u[0] * ext[1] - u[1] * ext[0]};
      const float th = solid.textheight / 2.0f, tw = solid.textwidth / 2.0f, at = solid.layout.textat;
      const float centre[3] = {p1[0] + u[0] * at, p1[1] + u[1] * at, p1[2] + u[2] * at};
      for (float a : {-tw, tw})
        for (float b : {-th, th})
          for (float c : {-th, th}) {
            const float q[3] = {centre[0] + u[0] * a + ext[0] * b + across[0] * c,
                                centre[1] + u[1] * a + ext[1] * b + across[1] * c,
                                centre[2] + u[2] * a + ext[2] * b + across[2] * c};
            add(q);
          }
    }
  if ((kind == 1 || kind == 4) && s->bboxflag != 0 && s->bbox[0] <= s->bbox[3])
    for (int k = 0; k < 8; ++k) {
      const float p[3] = {s->bbox[(k & 1) ? 3 : 0], s->bbox[(k & 2) ? 4 : 1], s->bbox[(k & 4) ? 5 : 2]};
      add(p);
    }
  const zshadowgrid* g = s->shadowgrid;
  // The cell count is checked against rows times columns because the loop below indexes the cells
  // by both.
  if (kind != 2 && g != nullptr && s->shadowmode >= 0 && s->graphflag > 0 && g->columns > 0 && g->rows > 0 &&
      g->cells.size() >= static_cast<size_t>(g->rows) * static_cast<size_t>(g->columns)) {
    // The extent's bottom before the shadow is added. If it was -10 and the shadow lowers it to
    // -30, the top rises by 0.01 * 20 = 0.2.
    const float before = acc.e.ymin;
    for (int r = 0; r < g->rows; ++r)
      for (int i = 0; i < g->columns; ++i) {
        // A cell of 255 carries no shadow and does not widen the extent. Row 0 lies at ymax and
        // later rows go down in y.
        if (g->cells[static_cast<size_t>(r) * static_cast<size_t>(g->columns) + static_cast<size_t>(i)] == 255) continue;
        const float p[3] = {g->xmin + static_cast<float>(i) * (g->xmax - g->xmin) / static_cast<float>(g->columns),
                            g->ymax - static_cast<float>(r) * (g->ymax - g->ymin) / static_cast<float>(g->rows),
                            g->floorz};
        add(p);
      }
    // A little room above for the shadow the floor shows below the designs.
    if (before < 1e10f && acc.e.ymin < before) acc.e.ymax += 0.01f * (before - acc.e.ymin);
  }
  *extent = acc.e;
  *nearest = acc.nearest;
  return acc.any;
}

namespace {

// The eye placed and the opening angle set, pass by pass, so that what the
// extent function sees (in the view plane, with its nearest depth) fills
// the picture with the margin; the camera looks at the box's middle first.
template <typename Extent>
void fitpasses(zdoc_tag* doc, z3dcamera* c, int width, int height, float margin, const float box[6],
               const Extent& extentof) {
  // This first target only gives the passes a start; each pass moves it to the middle of what is
  // seen.
  for (int k = 0; k < 3; ++k) c->target[k] = (box[k] + box[k + 3]) / 2;
  // A camera that has no distance yet starts from the default one: a fit
  // from the eye at the target would see nothing.
  if (!c->perspective || c->distance == 0.0f) c->distance = scenediagonaldistance(doc);
  if (!(c->distance > 0.0f)) return;
  if (width <= 0 || height <= 0) {
    width = c->words[0] > 0 ? c->words[0] : 100;
    height = c->words[1] > 0 ? c->words[1] : 100;
  }
  const float fixed = c->fixedfov;
  placeeye(c);
  // Moving the eye changes the perspective scale of every point, so one correction is not exact
  // and the passes close in on the fit.
  const int passes = c->perspective ? 5 : 2;
  for (int pass = 0; pass < passes; ++pass) {
    setviewmatrix(c);
    zsize_tag e;
    float n = 0.0f;
    extentof(c, &e, &n);
    float t3[3];
    worldtoview3d(c, c->target, t3);
    // An inverted extent means nothing was counted; the target then stays, and the negative width
    // below leaves angle and distance alone.
    if (e.xmin <= e.xmax) {
      t3[0] += (e.xmin + e.xmax) / 2;
      t3[2] += (e.ymin + e.ymax) / 2;
    }
    viewtoworld3d(c, t3, c->target);
    const double w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    double x = std::tan(c->viewangle / 2.0);
    if (w > 0 && h > 0) {
      const double t = std::tan(c->viewangle / 2.0);
      // The shares of the picture's height (o) and width (r) that the extent fills. The larger one
      // decides, and the margin is a percentage for each side: margin 5, share 0.5 and tangent 0.4
      // give x = 1.1 * 0.5 * 0.4 = 0.22.
      const double o = h / (c->distance * 2.0 * t);
      const double r = (w / h) * o * height / width;
      x = (margin * 2.0 + 100.0) * std::fmax(o, r) / 100.0 * t;
      // The eye steps back when the half-angle tangent exceeds 0.7 or the nearest point is closer
      // than 0.62 of the distance. Dividing x and multiplying the distance by the same u keeps the
      // framing at the target: distance 10 with nearest 4 gives u = 1.55 and distance 15.5.
      if (x > 0.7 || c->distance * 0.62 > n) {
        double u = n <= 0 ? 2.0 : std::fmin(c->distance * 0.62 / n, 2.0);
        u = std::fmax(u, x / 0.7);
        x /= u;
        c->distance = static_cast<float>(c->distance * u);
      }
      c->viewangle = static_cast<float>(2.0 * std::atan(x));
      // Trades the fitted angle for the fixed one at equal framing: distance 10, x = 0.2 and a
      // fixed tangent of 0.4 give distance 5.
      if (fixed > 0.0f) {
        c->distance = static_cast<float>(c->distance * x / std::tan(fixed / 2.0));
        c->viewangle = fixed;
      }
    }
    c->viewangleinuse = c->viewangle;
    placeeye(c);
  }
  // The last pass moved the eye after its matrix was set, so the matrix is set once more.
  setviewmatrix(c);
  // The fitted distance is the zoom's new start: a distance kept from an
  // earlier zoom would pull the eye back to it at the next zoom in.
  c->spare = 0.0f;
}

}  // namespace

void fitcamera3d(zdoc_tag* doc, z3dcamera* c, int width, int height, int kind, float margin) {
  dropdragbitmap(doc);
  float box[6];
  // With no extent to fit, the camera is left as it was.
  if (!designsextent3d(doc, box)) return;
  fitpasses(doc, c, width, height, margin, box, [&](const z3dcamera* cam, zsize_tag* e, float* n) {
    viewextent3d(doc, cam, kind, e, n);
  });
}

// Fits to a box given in its own frame. The eight carried corners themselves are measured, not the
// world box around them, so a turned box is not framed too loosely; the world box only supplies
// the first target.
void fitcamerabox3d(zdoc_tag* doc, z3dcamera* c, int width, int height, const zmatrix3d& frame, const float box[6],
                    float margin) {
  if (box == nullptr || box[0] > box[3]) return;
  dropdragbitmap(doc);
  float corners[8][3];
  const float* m = frame.m;
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
    for (int k = 0; k < 3; ++k) corners[i][k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
  }
  float world[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (const auto& p : corners)
    for (int k = 0; k < 3; ++k) {
      world[k] = std::fmin(world[k], p[k]);
      world[k + 3] = std::fmax(world[k + 3], p[k]);
    }
  fitpasses(doc, c, width, height, margin, world, [&](const z3dcamera* cam, zsize_tag* e, float* n) {
    extentacc acc;
    acc.nearest = cam->distance;
    for (const auto& p : corners) {
      float v[3];
      worldtoview3d(cam, p, v);
      const double sc = cam->perspective && v[1] > 1e-6f ? cam->distance / v[1] : 1.0;
      acc.add(static_cast<float>(v[0] * sc), static_cast<float>(v[2] * sc), v[1]);
    }
    *e = acc.e;
    *n = acc.nearest;
  });
}

// The limit sits just above 0.3 so that a margin of 0.3 stored as a float still gives 1.
int fitstateformargin(float margin) { return margin <= 0.301f ? 1 : 0; }

// Narrows the opening angles when the new picture is wider in shape than the camera's own: from
// 400 x 300 to 800 x 300, k = 0.375 / 0.75 = 0.5 and the angles halve. The camera's size is not
// updated, so a second call narrows again.
void narrowfovtoaspect(z3dcamera* c, int width, int height) {
  if (width <= 0 || c->words[0] <= 0 || c->words[1] <= 0) return;
  const double k = (static_cast<double>(height) / width) / (static_cast<double>(c->words[1]) / c->words[0]);
  if (k < 1.0) {
    c->viewangle = static_cast<float>(c->viewangle * k);
    c->viewangleinuse = c->viewangle;
    c->fixedfov = static_cast<float>(c->fixedfov * k);
  }
}

// ---- the services the core declares

void setcamera3d(zdoc_tag* doc, zview_tag* view, int width, int height, int flag, float margin) {
  if (view == nullptr) return;
  fitcamera3d(doc, &view->camera, width, height, flag, margin);
  setfit(view, margin);
}

void igetviewangles_impl(float* azimuth, float* elevation) {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  double a = view->camera.azimuth;
  // Azimuth is reported from 0 up, so -90 degrees becomes 270; elevation keeps its sign.
  if (a < 0) a += 6.2831855;
  if (azimuth != nullptr) *azimuth = static_cast<float>(a / kDegree);
  if (elevation != nullptr) *elevation = static_cast<float>(view->camera.elevation / kDegree);
}

// Gives two lengths of which the ratio matters: picture pixels with a background, otherwise view
// plane units.
int iget3dviewaspect_impl(zdoc_tag* doc, zview_tag* view, float* width, float* height) {
  if (view == nullptr || doc == nullptr) return 0;
  // A shown background picture is what the user sees: the view takes its
  // shape, not the scene's.
  if (doc->foldmodel != nullptr && doc->foldmodel->backgroundflag != 0) {
    const zimageitem* picture = peekbackgroundimage(doc);
    if (picture != nullptr && picture->width > 0 && picture->height > 0) {
      if (width != nullptr) *width = static_cast<float>(picture->width);
      if (height != nullptr) *height = static_cast<float>(picture->height);
      return 1;
    }
  }
  zsize_tag e;
  float n = 0.0f;
  if (!viewextent3d(doc, &view->camera, 1, &e, &n)) return 0;
  if (width != nullptr) *width = e.xmax - e.xmin;
  if (height != nullptr) *height = e.ymax - e.ymin;
  return 1;
}

void iConvert3DtoPixel_impl(float point[3], int pixel[2]) {
  zview_tag* view = getcurview();
  if (view == nullptr || point == nullptr || pixel == nullptr) return;
  float v[3], px = 0, py = 0;
  // Uses the matrix as it stands in the current view's camera, without rebuilding it.
  worldtoview3d(&view->camera, point, v);
  viewtopixel3d(&view->camera, v, &px, &py);
  pixel[0] = static_cast<int>(px + 0.5f);
  pixel[1] = static_cast<int>(py + 0.5f);
}

void iget3dplottrans_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd) {
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr) return;
  if (doc->foldmodel->backgroundmode == 2) return;
  // Works on a copy, so the window's size and the rebuilt matrix do not reach the view's own
  // camera.
  z3dcamera c = view->camera;
  if (wnd != nullptr && wnd->width > 0 && wnd->height > 0) {
    c.words[0] = wnd->width;
    c.words[1] = wnd->height;
  }
  if (c.words[0] == 0 && c.words[1] == 0) c.words[0] = c.words[1] = 100;
  if (!(c.viewangle > 0.0f) || !(c.distance > 0.0f)) return;
  setviewmatrix(&c);
  // Pixels per model unit at the target's depth, the scale the 2D overlays
  // are drawn with; the world origin's pixel gives the translation.
  const double scale = (c.words[1] / 2.0) / (std::tan(c.viewangle / 2.0) * c.distance);
  const float origin[3] = {0, 0, 0};
  float v[3], px = 0, py = 0;
  worldtoview3d(&c, origin, v);
  // A world origin at or behind the eye has no pixel, so the earlier transform is kept.
  if (c.perspective && !(v[1] > 0.0f)) return;
  viewtopixel3d(&c, v, &px, &py);
  ztransform_tag t{};
  t.m11 = t.m22 = static_cast<float>(scale * 0.29);
  t.m12 = t.m21 = 0.0f;
  t.tx = px * 0.29f;
  // Pixel rows count downwards but the transform's y counts up from the bottom: height 100 and py
  // 30 give 70 * 0.29 = 20.3.
  t.ty = (c.words[1] - py) * 0.29f;
  if (wnd != nullptr) {
    wnd->transform = t;
  } else {
    view->disptrans1 = t;
  }
}
