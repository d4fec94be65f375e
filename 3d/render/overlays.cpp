/*
 * Draws the feedback of a running tool with plain device-context lines over a picture that is
 * already there, and holds geometry helpers that queue lines and markers into the scene itself. In
 * the first half, world points go through the camera to window pixels, are checked, rounded and
 * clamped, and end in one polyline routine that puts the caller's pen back. The per-frame entry
 * point reads the drag state kept in the document's fold model and chooses which overlays to draw.
 * The second half mostly runs the other way, from window pixels or model coordinates to world
 * points handed to the queueing calls, so nothing there touches a device context.
 */
#include "3d/render/overlays.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/scenegeometry.h"
#include "3d/render/thicklines.h"
#include "3d/render/toolpreviews.h"
#include "3d/render/vertexbuffers.h"
#include "3d/scene/snap3d.h"
#include "core/fold/camera3d.h"
#include "core/fold/contacts.h"
#include "core/fold/foldscene.h"
#include "core/fold/toolrecords.h"
#include "core/geom/geomtypes.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"
#include "platform/base/dc.h"

namespace {

// Splits the constant into its bytes: 0x7F00 gives red 0 and green 127. Blue is fixed at 0, so a
// constant with a third byte would lose it here.
qb::colorref overlaycolour() { return qb::rgbcolor(kOverlayColour & 0xFF, (kOverlayColour >> 8) & 0xFF, 0); }

// False means the point has no usable pixel and the caller must not draw it. In a perspective view
// a point at or behind the eye (depth v[1] not above 0) can still project to finite numbers, so
// its depth is tested as well; a parallel view has no such limit.
bool topixel(const z3dcamera* camera, const float p[3], float* x, float* y) {
  float v[3];
  worldtoview3d(camera, p, v);
  // The projection takes a camera it may write to, so it gets a copy and the caller's stays const.
  z3dcamera c = *camera;
  viewtopixel3d(&c, v, x, y);
  return std::isfinite(*x) && std::isfinite(*y) && (!camera->perspective || v[1] > 0.0f);
}

// Clamping to 1e8 either way keeps the result inside int32_t, which a point projected from very
// near the eye could exceed. A NaN comes out as 1e8, because fmin returns its other operand.
// Halves round away from zero: -2.5 gives -3.
int32_t rounded(float v) {
  const float c = std::fmax(-1e8f, std::fmin(1e8f, v));
  return static_cast<int32_t>(std::lround(c));
}

// The null test here serves the line, rectangle and marker overlays, which pass their device
// context on unchecked.
void polyline(qb::DeviceContext* dc, const qb::dcpoint* pts, int n, int width) {
  if (dc == nullptr) return;
  const qb::dcpen old = dc->pen();
  qb::dcpen pen;
  pen.style = qb::kPenGeometric | qb::kPenSolid;
  pen.width = width;
  pen.color = overlaycolour();
  dc->selectpen(pen);
  dc->polyline(pts, n);
  dc->selectpen(old);
}

// The matrix holds its three axis images first and the translation in m[9] to m[11], so x' = m[0]x
// + m[3]y + m[6]z + m[9]. Without a matrix the point is copied. The output must not be the input
// array, since later components still read all of p.
void place(const zmatrix3d* t, const float p[3], float out[3]) {
  if (t == nullptr) {
    std::memcpy(out, p, 3 * sizeof(float));
    return;
  }
  const float* m = t->m;
  for (int i = 0; i < 3; ++i) out[i] = m[i] * p[0] + m[3 + i] * p[1] + m[6 + i] * p[2] + m[9 + i];
}

}  // namespace

void overlayline(qb::DeviceContext* dc, float x0, float y0, float x1, float y1, int width) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  const qb::dcpoint pts[2] = {{rounded(x0), rounded(y0)}, {rounded(x1), rounded(y1)}};
  polyline(dc, pts, 2, width);
}

void overlayline3d(qb::DeviceContext* dc, const z3dcamera* camera, const float from[3], const float to[3],
                   int width) {
  float x0, y0, x1, y1;
  // Nothing is clipped at the eye: if either end has no pixel, the whole line is left out.
  if (camera == nullptr || !topixel(camera, from, &x0, &y0) || !topixel(camera, to, &x1, &y1)) return;
  overlayline(dc, x0, y0, x1, y1, width);
}

void overlayrect(qb::DeviceContext* dc, const float r[4], int width) {
  const qb::dcpoint pts[5] = {{rounded(r[0]), rounded(r[1])},
                              {rounded(r[2]), rounded(r[1])},
                              {rounded(r[2]), rounded(r[3])},
                              {rounded(r[0]), rounded(r[3])},
                              {rounded(r[0]), rounded(r[1])}};
  polyline(dc, pts, 5, width);
}

void overlaymarker(qb::DeviceContext* dc, const z3dcamera* camera, const float point[3]) {
  float x, y;
  if (camera == nullptr || !topixel(camera, point, &x, &y)) return;
  // The centre is rounded once and the corners are offset in whole pixels, so the square keeps its
  // size wherever the point falls: x = 10.4 gives sides at 7 and 13.
  const int32_t cx = rounded(x), cy = rounded(y);
  const qb::dcpoint pts[5] = {{cx - 3, cy - 3}, {cx + 3, cy - 3}, {cx + 3, cy + 3}, {cx - 3, cy + 3}, {cx - 3, cy - 3}};
  polyline(dc, pts, 5, 2);
}

bool overlaytext(qb::DeviceContext* dc, const z3dcamera* camera, const float point[3], const char* text) {
  if (dc == nullptr || camera == nullptr || text == nullptr || text[0] == '\0') return false;
  float x, y;
  if (!topixel(camera, point, &x, &y)) return false;
  // Font, colour, alignment and background mode are saved before the first change and all put back
  // below, so a new return between the two would leak the overlay's settings into later drawing.
  const qb::dcfont oldfont = dc->font();
  const qb::colorref oldcolour = dc->textcolor();
  const qb::dcalign oldalign = dc->textalign();
  const qb::dcbkmode oldmode = dc->bkmode();
  qb::dcfont f;
  f.width = 8;
  f.height = 16;
  f.weight = 600;
  dc->selectfont(f);
  dc->settextcolor(overlaycolour());
  dc->setbkmode(qb::dcbkmode::transparent);
  // Standing on the point: the top is one text height above it.
  dc->settextalign(qb::dcalign::top);
  const int n = static_cast<int>(std::strlen(text));
  // The 16 must match the font height set above for the text to stand on the point: a point at
  // pixel (100, 50) puts the text's top left at (104, 34).
  dc->textout(rounded(x) + 4, rounded(y) - 16, text, n);
  dc->selectfont(oldfont);
  dc->settextcolor(oldcolour);
  dc->settextalign(oldalign);
  dc->setbkmode(oldmode);
  return true;
}

namespace {

// The cross-section line over the held picture: an outline as wide as the
// board (a plain line when that is under a pixel) and the section's text.
void crosssectionoverlay(qb::DeviceContext* dc, const z3dstate* s, const z3dcamera* camera) {
  const float* a = s->csecdragstart;
  const float* b = s->csecdragend;
  float dx = b[0] - a[0], dy = b[1] - a[1];
  const float len = std::hypot(dx, dy);
  // The board's thickness in pixels where the line is drawn, in front of
  // the eye.
  float at[3];
  pixeltoworld3d(camera, a[0], a[1], 0.45f * camera->distance, at);
  const float pixel = pixelsize3d(camera, at);
  // Half the board in pixels: a thickness of 0.5 at 0.05 world units a pixel gives 5, an outline
  // 10 pixels wide. An unusable pixel size gives 0, which selects the plain line.
  const float half = pixel > 0.0f && std::isfinite(pixel) ? 0.5f * s->csecdragthick / pixel : 0.0f;
  if (len > 0.0f && half >= 0.5f && std::isfinite(half)) {
    dx /= len, dy /= len;
    // The unit direction turned a quarter and scaled to half the width; adding it to and
    // subtracting it from both ends gives the four corners, with the first repeated to close the
    // outline. The length test above also guards the division.
    const float nx = -dy * half, ny = dx * half;
    const float p[5][2] = {{a[0] + nx, a[1] + ny}, {b[0] + nx, b[1] + ny}, {b[0] - nx, b[1] - ny},
                           {a[0] - nx, a[1] - ny}, {a[0] + nx, a[1] + ny}};
    for (int k = 0; k < 4; ++k) overlayline(dc, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 1);
  } else {
    overlayline(dc, a[0], a[1], b[0], b[1], 1);
  }
  if (!s->csecdragtext.empty()) {
    float q[3];
    // The text's place is kept in window pixels but overlaytext takes a world point, so it is
    // carried out to a depth in front of the eye and projected back by the same camera.
    pixeltoworld3d(camera, s->csecdragpos[0], s->csecdragpos[1], 0.45f * camera->distance, q);
    overlaytext(dc, camera, q, s->csecdragtext.c_str());
  }
}

// The bounding box's side drag: its first window line, the second when
// its ends differ, and the text at its point.
void boxsidedragoverlay(qb::DeviceContext* dc, const z3dstate* s, const z3dcamera* camera) {
  const auto& p = s->bboxpts;
  overlayline(dc, static_cast<float>(p[0][0]), static_cast<float>(p[0][1]), static_cast<float>(p[1][0]),
              static_cast<float>(p[1][1]), 1);
  if (p[2][0] != p[3][0] || p[2][1] != p[3][1])
    overlayline(dc, static_cast<float>(p[2][0]), static_cast<float>(p[2][1]), static_cast<float>(p[3][0]),
                static_cast<float>(p[3][1]), 1);
  if (s->bboxlabel[0] == '\0') return;
  float q[3];
  // Entry 4 is the label's window point, after the two pairs of line ends; it takes the same way
  // through the world as the cross-section text.
  pixeltoworld3d(camera, static_cast<float>(p[4][0]), static_cast<float>(p[4][1]), 0.45f * camera->distance, q);
  overlaytext(dc, camera, q, s->bboxlabel);
}

// The new panel as the panel tool has it: the outlines of its pieces, or
// without pieces its three outline lines from the hinge and the hinge
// closing them, once its line is chosen and it has a length.
void paneloverlay(qb::DeviceContext* dc, zdoc_tag* doc, const zpaneltool* p, const z3dcamera* camera) {
  const std::vector<float> pieces = panelpiecesegments(doc);
  if (!pieces.empty()) {
    // Six floats make a segment, start then end. The bound drops an incomplete tail: 14 floats
    // draw the segments at 0 and 6 and stop.
    for (size_t k = 0; k + 5 < pieces.size(); k += 6) overlayline3d(dc, camera, &pieces[k], &pieces[k + 3], 2);
    return;
  }
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(p->length >= 0.005f) || p->selected == 0) return;
  float a[3], b[3];
  panelhingeends(p, a, b);
  const float* ring[5] = {a, p->corner1, p->corner2, b, a};
  for (int k = 0; k < 4; ++k) overlayline3d(dc, camera, ring[k], ring[k + 1], 2);
}

}  // namespace

// Each overlay depends on its own state, so several can appear in one call, later ones on top.
// Once the arguments pass the first test, the flush is reached whatever was drawn.
void drawdragoverlays(qb::DeviceContext* dc, zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd) {
  if (dc == nullptr || doc == nullptr || doc->foldmodel == nullptr || view == nullptr) return;
  const z3dstate* s = doc->foldmodel;
  const z3dcamera* camera = &view->camera;
  const bool zoomed = wnd != nullptr && wnd->zoom > 0;
  // The cross-section line and the snap line below are left out of a zoomed window: their points
  // are drawn here through the view's own camera, not the window's zoom camera. A negative
  // thickness also suppresses the section line.
  if (!zoomed && s->csecactive != 0 && s->csecdragthick >= 0.0f) crosssectionoverlay(dc, s, camera);
  if (s->rectdrag != 0) overlayrect(dc, s->dragrect, 1);
  // The snap line is fetched without naming a view, so its own view is compared to keep it out of
  // other windows.
  if (const z3dsnapline& l = snapline3d(); s->snaplineon == 1 && l.view == view && (wnd == nullptr || wnd->zoom <= 0)) {
    const float mid[3] = {(l.ends[0][0] + l.ends[1][0]) / 2, (l.ends[0][1] + l.ends[1][1]) / 2,
                          (l.ends[0][2] + l.ends[1][2]) / 2};
    overlaymarker(dc, camera, l.ends[0]);
    overlaymarker(dc, camera, l.ends[1]);
    overlaymarker(dc, camera, mid);
    overlayline3d(dc, camera, l.ends[0], l.ends[1], 2);
  }
  if (s->bboxdrag == 1) boxsidedragoverlay(dc, s, camera);
  if (const zpaneltool* p = s->paneldata; p != nullptr) {
    paneloverlay(dc, doc, p, camera);
    // The tool's own snap points, as in the scene.
    if (p->toolmode != 0)
      for (const zpanelsnappoint& q : s->panelsnappoints) overlaymarker(dc, camera, q.point);
  }
  // The construction line being placed.
  if (const z3dconlinetool* t = s->conlinedata; t != nullptr && t->previewing != 0)
    overlayline3d(dc, camera, t->start3d, t->end3d, 2);
  if (const zcopypanel* c = s->copypaneldata; c != nullptr && c->state == 2)
    for (size_t k = 0; k + 5 < c->preview.size(); k += 6) overlayline3d(dc, camera, &c->preview[k], &c->preview[k + 3], 2);
  dc->flush();
}

// The transform, when given, is applied first. The view's centre is then x = w/2, y = -h/2, so y
// here grows upward from the window's top edge, unlike in windowlinestothick.
void windowpointtoworld(const z3dcamera* c, const ztransform_tag* t, const float point[2], float out[3]) {
  float x = point[0], y = point[1];
  if (t != nullptr) {
    x = t->tx + t->m11 * point[0] + t->m12 * point[1];
    y = t->ty + t->m21 * point[0] + t->m22 * point[1];
  }
  const float w = static_cast<float>(c->words[0]), h = static_cast<float>(c->words[1]);
  const float angle = c->viewangleinuse > 0.0f ? c->viewangleinuse : c->viewangle;
  // Pixels per world unit at the camera's distance: a height of 600, a 90 degree angle and a
  // distance of 10 give 300 / (1 x 10) = 30, so 30 pixels right of centre is one unit.
  const float g = h / 2.0f / (std::tan(angle / 2.0f) * c->distance);
  const float v[3] = {(x - w / 2) / g, c->distance, (y + h / 2) / g};
  viewtoworld3d(c, v, out);
}

// Moves p in place, so calling it twice pulls twice. With a caliper of 0.5, a fraction of 0.01 and
// a distance of 100 the step is 0.6 + 1 = 1.6. A null design counts as caliper 0.
void foldlinepull(const z3dcamera* c, float fraction, const zfolddesign* d, float p[3]) {
  float dir[3];
  for (int i = 0; i < 3; ++i) dir[i] = c->perspective ? c->eye[i] - p[i] : c->eye[i] - c->target[i];
  const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // A point at the eye has no direction to move in and stays where it is.
  if (!(len > 0.0f)) return;
  const float dist = c->perspective ? len : c->distance;
  const float by = 1.2f * (d != nullptr ? d->caliper() : 0.0f) + fraction * dist;
  for (int i = 0; i < 3; ++i) p[i] += dir[i] / len * by;
}

// Walks the selection list comparing pointers, and both must match: the same fold under another
// design does not count.
bool foldselected(const zdoc_tag* doc, const zfolddesign* design, const zfold* fold) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  for (const zselnode3d* n = doc->foldmodel->foldselection; n != nullptr; n = n->next)
    if (n->design == design && n->fold == fold) return true;
  return false;
}

float dimsizefactor(int style) {
  switch (style) {
    case 1:
      return 0.1405f;
    case 2:
      return 0.1763f;
    case 3:
      return 0.2126f;
    case 4:
      return 0.2493f;
    // Every style outside 1 to 4 lands here, including 0 and negative ones.
    default:
      return 0.2867f;
  }
}

// The arms are built before the matrix is applied, so point, directions and half are in the
// matrix's source coordinates. The directions are not normalised; half is the true arm length only
// for unit vectors.
void crossmarker(const float p[3], const float d1[3], const float d2[3], const zmatrix3d* m, float half,
                 uint32_t colour) {
  for (const float* d : {d1, d2}) {
    float a[3], b[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = p[i] - d[i] * half;
      b[i] = p[i] + d[i] * half;
    }
    queueplainline(a, b, m, colour);
  }
}

void segmentmarks(const z3dcamera* camera, const zcontactseg* segments, uint32_t colour) {
  for (const zcontactseg* g = segments; g != nullptr; g = g->next) {
    queueplainline(g->start, g->end, nullptr, colour);
    const float mid[3] = {(g->start[0] + g->end[0]) / 2, (g->start[1] + g->end[1]) / 2,
                          (g->start[2] + g->end[2]) / 2};
    for (const float* p : {g->start, g->end, mid}) queuemarker(camera, p, kMarkerSize, colour, 2);
  }
}

void boxoutline(const z3dcamera* camera, const float box[6], const zmatrix3d* m, bool facecross, uint32_t colour) {
  // Corner k takes the maximum of axis i when bit i of k is set.
  auto corner = [&](int k, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = box[(k >> i & 1) != 0 ? 3 + i : i];
  };
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < 3; ++i) {
      // An edge is taken only from its end with bit i clear, so each of the twelve comes up once.
      // Corner 5 (binary 101) has only bit 1 clear and gives the single edge to corner 7, along y.
      if ((k >> i & 1) != 0) continue;
      float a[3], b[3];
      corner(k, a);
      corner(k | 1 << i, b);
      queueplainline(a, b, m, colour);
      const float mid[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
      float q[3];
      // The line call applies the matrix itself, but the marker call takes none, so the midpoint
      // is placed first.
      place(m, mid, q);
      queuemarker(camera, q, kMarkerSize, colour, 2);
    }
  }
  if (!facecross) return;
  const float centre[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
  float at[3];
  place(m, centre, at);
  // Turns 12 pixels into a world length. Perspective measures it at the placed box centre, one
  // size for all six faces; a parallel view needs no point.
  const float half = 12.0f * pixelsize3d(camera, camera->perspective ? at : nullptr);
  for (int axis = 0; axis < 3; ++axis) {
    float d1[3] = {0, 0, 0}, d2[3] = {0, 0, 0};
    // The two axes lying in the face: for axis 1 these are z and x.
    d1[(axis + 1) % 3] = 1.0f;
    d2[(axis + 2) % 3] = 1.0f;
    for (int side = 0; side < 2; ++side) {
      float p[3] = {centre[0], centre[1], centre[2]};
      p[axis] = box[side != 0 ? 3 + axis : axis];
      crossmarker(p, d1, d2, m, half, colour);
    }
  }
}

// Returns the sum of what the queueing calls report; 0 for a null camera or a list without line
// items. Items of other types are skipped before the cast to a line.
int windowlinestothick(const z3dcamera* camera, const zitem* lines, float pixels, float depth, uint32_t colour) {
  if (camera == nullptr) return 0;
  const float w = static_cast<float>(camera->words[0] > 0 ? camera->words[0] : 100);
  const float h = static_cast<float>(camera->words[1] > 0 ? camera->words[1] : 100);
  const float angle = camera->viewangleinuse > 0.0f ? camera->viewangleinuse : camera->viewangle;
  // In perspective the scale changes with depth, so it is taken at the depth the lines will lie
  // at; in a parallel view it is fixed by the camera's distance.
  const float e = camera->perspective ? depth : camera->distance;
  const float f = (h / 2.0f) / (std::tan(angle / 2.0f) * e);
  auto world = [&](float px, float py, float out[3]) {
    // Window y runs down and view height runs up, hence h / 2 - py.
    const float v[3] = {(px - w / 2) / f, depth, (h / 2 - py) / f};
    viewtoworld3d(camera, v, out);
  };
  int n = 0;
  for (const zitem* i = lines; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    float a[3], b[3];
    world(g.startx, g.starty, a);
    world(g.endx, g.endy, b);
    n += queuepixelline(camera, a, b, pixels, colour, 2);
  }
  return n;
}

// The caller owns the new item. The template is only read, and its own pixels and size play no
// part.
zimageitem* imagefromrgb(const zimageitem* t, int width, int height, const uint8_t* rgb) {
  if (t == nullptr || rgb == nullptr || width <= 0 || height <= 0) return nullptr;
  zimageitem* im = newimage(width, height, 24, t->xres, t->polarity);
  if (im == nullptr) return nullptr;
  im->itemnum = t->itemnum;
  im->typecode = t->typecode;
  im->trans = t->trans;
  im->fourcorner = t->fourcorner;
  std::memcpy(im->corners, t->corners, sizeof im->corners);
  std::memcpy(im->extreals, t->extreals, sizeof im->extreals);
  im->yres = t->yres;
  im->unitflag = t->unitflag;
  im->sourcecode = t->sourcecode;
  im->brightness = t->brightness;
  im->naturalw = t->naturalw, im->naturalh = t->naturalh;
  std::memcpy(im->window, t->window, sizeof im->window);
  const size_t row = static_cast<size_t>(width) * 3;
  for (int r = 0; r < height; ++r)
    std::memcpy(im->pixels + static_cast<size_t>(r) * im->rowbytes, rgb + static_cast<size_t>(r) * row, row);
  return im;
}

// The outputs need room for nv vertices and 3 x nt indices. Vertices keep their order, so the
// indices stay valid, and triangle 0, 1, 2 becomes 0, 2, 1. The index arrays must be distinct: in
// place, the second write would read the index just overwritten and give 0, 2, 2.
void backsidemesh(const zvertex* v, int nv, const uint32_t* t, int nt, zvertex* ov, uint32_t* ot) {
  for (int i = 0; i < nv; ++i) {
    ov[i] = v[i];
    ov[i].nx = -v[i].nx;
    ov[i].ny = -v[i].ny;
    ov[i].nz = -v[i].nz;
  }
  for (int k = 0; k < nt; ++k) {
    ot[3 * k] = t[3 * k];
    ot[3 * k + 1] = t[3 * k + 2];
    ot[3 * k + 2] = t[3 * k + 1];
  }
}
