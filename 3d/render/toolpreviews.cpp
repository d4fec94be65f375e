/*
 * Shows what the 3D tools are about to do: panel outlines, drag guides, contact marks, tab and
 * slot frames, section lines and glue flaps. Most functions read a tool's record from the
 * document's 3D state, work out world points and push them to the thick line queue, so they have
 * to run before that queue is drawn. Texts, the drag plane and ribbon surfaces are drawn directly
 * with GL instead. A tool that is absent or not ready leaves nothing behind, and coordinates are
 * turned to (x, z, -y) only where GL gets them directly.
 */
#include "3d/render/toolpreviews.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/overlays.h"
#include "3d/render/scenegeometry.h"
#include "3d/render/textmesh.h"
#include "3d/render/wireframe.h"
#include "3d/edit/panelsetters.h"
#include "3d/render/thicklines.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/glueflaps.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/facebends.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/panelring.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Colours are 0x00BBGGRR, so this is a mid green and kPlaneColour below is red.
constexpr uint32_t kPreviewColour = 0x7F00u;
constexpr uint32_t kPlaneColour = 0x0000FFu;
constexpr float kPlaneAlpha = 0.3f;
constexpr int kMaxFlapPoints = 4096;
constexpr uint32_t kFeedbackColour = 0x6400u;
constexpr float kSectionTextPixels = 11.0f;

// Kind 2 keeps previews visible through the faces in front of them.
void queueline(const z3dcamera* camera, const float* a, const float* b, float pixels, uint32_t colour) {
  queuethickline(camera, a, b, pixels, colour, 2);
}

// A drag line's text, 11 pixels high, filled green at its window point
// just in front of the line's depth, running right from the point.
void drawsectiontext(zdoc_tag* doc, const z3dcamera* camera, const std::string& label, const float pos[2],
                     float depth) {
  if (label.empty()) return;
  char face[64];
  int style = 1;
  textmeshface(doc, nullptr, face, sizeof face, &style);
  // Built at height 1, so the mesh's points and width are multiplied by h, the world size of 11
  // pixels at this depth.
  const ztextmesh text = buildtextmesh(face, style, label.data(), static_cast<int>(label.size()), 1.0f);
  if (text.empty()) return;
  float at[3], right[3], up[3];
  const float d = 0.995f * depth;
  pixeltoworld3d(camera, pos[0], pos[1], d, at);
  const float h = kSectionTextPixels * pixelsize3d(camera, at);
  {
    // The text's axes come from the camera: the points one pixel to the right and one pixel up, at
    // the same depth, are unprojected and their offsets normalised. Up subtracts 1 because window
    // y runs down.
    float r[3], u[3];
    pixeltoworld3d(camera, pos[0] + 1.0f, pos[1], d, r);
    pixeltoworld3d(camera, pos[0], pos[1] - 1.0f, d, u);
    for (int k = 0; k < 3; ++k) right[k] = r[k] - at[k], up[k] = u[k] - at[k];
    const float lr = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
    const float lu = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    // Stops before a division by zero when the view gives no usable direction; the negated test
    // catches NaN too.
    if (!(lr > 0.0f) || !(lu > 0.0f)) return;
    for (int k = 0; k < 3; ++k) right[k] /= lr, up[k] /= lu;
  }
  // Standing on the point, running right from it.
  float c[3];
  // The mesh is centred on its origin, so it is shifted by half its width and half its height to
  // put its lower left corner on the point.
  for (int k = 0; k < 3; ++k) c[k] = at[k] + right[k] * (text.width * h / 2) + up[k] * (h / 2);
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColor3ub(0x00, 0xFF, 0x00);
  glBegin(GL_TRIANGLES);
  for (uint32_t i : text.triangles) {
    const float x = text.points[2 * i] * h, y = text.points[2 * i + 1] * h;
    // The placed point goes out as (x, z, -y), the frame of the GL matrices.
    glVertex3f(c[0] + right[0] * x + up[0] * y, c[2] + right[2] * x + up[2] * y, -(c[1] + right[1] * x + up[1] * y));
  }
  glEnd();
  glEnable(GL_LIGHTING);
}

constexpr uint32_t kGuideColour = 0xFF00FFu;
constexpr uint32_t kContactColour = 0x00BF00u;
constexpr float kCornerPixels = 54.0f;
constexpr float kContactCrossPixels = 24.0f;

void planepoint(const zmatrix3d& m, float x, float y, float out[3]) {
  const zpt3 q = xformflatpt(x, y, m);
  out[0] = q.x, out[1] = q.y, out[2] = q.z;
}

// Contact lines through the plane's matrix (a marker at each middle when
// asked) and a cross along the plane's axes inside each contact region.
void queuecontactgroups(const z3dcamera* camera, const zcontactgroups& g, const zmatrix3d& plane, bool middles) {
  // Four floats make a line in the plane's coordinates; an incomplete group at the end is left
  // out.
  for (size_t k = 0; k + 3 < g.lines.size(); k += 4) {
    float a[3], b[3];
    planepoint(plane, g.lines[k], g.lines[k + 1], a);
    planepoint(plane, g.lines[k + 2], g.lines[k + 3], b);
    queueline(camera, a, b, 1.3f, kContactColour);
    if (!middles) continue;
    const float mid[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    queuemarker(camera, mid, kMarkerSize, kContactColour, 2);
  }
  // The first two rows of the matrix are the plane's axes in world space, so the cross lies in the
  // plane.
  const float d1[3] = {plane.m[0], plane.m[1], plane.m[2]};
  const float d2[3] = {plane.m[3], plane.m[4], plane.m[5]};
  for (const std::vector<float>& r : g.regions) {
    // Fewer than six floats are fewer than three points, which enclose no area.
    if (r.size() < 6) continue;
    zitem* chain = nullptr;
    zitem* tail = nullptr;
    const size_t n = r.size() / 2;
    for (size_t k = 0; k < n; ++k) {
      // The modulo joins the last point to the first, since findinsidepointchain is given a closed
      // outline.
      const size_t j = (k + 1) % n;
      appendtolisttail(newlinexy(r[2 * k], r[2 * k + 1], r[2 * j], r[2 * j + 1]), &chain, &tail);
    }
    zcoord_tag inside{};
    findinsidepointchain(chain, &inside);
    // The chain exists only to find the inside point and is freed here, before the early continue
    // below.
    idelitemlist_impl(&chain);
    float at[3];
    planepoint(plane, inside.x, inside.y, at);
    if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2])) continue;
    // Half the cross's pixel size, converted to world units at that point, so crosses look equally
    // large at different depths.
    crossmarker(at, d1, d2, nullptr, kContactCrossPixels / 2 * pixelsize3d(camera, at), kContactColour);
  }
}

}  // namespace

void panelhingeends(const zpaneltool* t, float a[3], float b[3]) {
  // The far corners are reckoned from the picked line's ends; the record's
  // hinge is not kept up by the line's selection.
  const bool picked = t->nlines > 0 && t->edges[0].design != nullptr;
  std::copy(picked ? t->edges[0].start3d : t->hinge[0], (picked ? t->edges[0].start3d : t->hinge[0]) + 3, a);
  std::copy(picked ? t->edges[0].end3d : t->hinge[1], (picked ? t->edges[0].end3d : t->hinge[1]) + 3, b);
}

// Draws three sides of the new panel; the fourth is the hinge itself, between a and b. A panel
// copy in progress suppresses it unless its state is 2.
void queueaddpanelpreview(const z3dstate* st, const z3dcamera* camera) {
  const zpaneltool* p = st->paneldata;
  if (p == nullptr || !(p->length >= 0.005f) || p->selected == 0) return;
  if (st->copypaneldata != nullptr && st->copypaneldata->state != 2) return;
  float a[3], b[3];
  panelhingeends(p, a, b);
  queueline(camera, a, p->corner1, 1.3f, kPreviewColour);
  queueline(camera, p->corner1, p->corner2, 1.3f, kPreviewColour);
  queueline(camera, p->corner2, b, 1.3f, kPreviewColour);
}

// Returns six floats a segment, start then end in world coordinates. The result is empty until the
// tool is prepared and has a picked line with its design and face.
std::vector<float> panelpiecesegments(zdoc_tag* doc) {
  std::vector<float> out;
  zpaneltool* t = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->paneldata : nullptr;
  if (t == nullptr || t->selected == 0 || t->toolmode == 0 || t->prepared == 0 || t->nlines < 1 ||
      t->edges[0].design == nullptr || t->edges[0].face == nullptr)
    return out;
  // Kept to 0 to 4 because it bounds the index into the tool's panels.
  const int npanels = std::clamp<int>(t->npanels, 0, 4);
  // The sides as applying the tool takes them: two picked lines are two
  // sides, four pieces on one line go round the body when it has a ring.
  zpaneledge edges[4] = {t->edges[0], t->edges[1], zpaneledge{}, zpaneledge{}};
  int nsides = t->nlines == 2 && t->edges[1].design != nullptr ? 2 : 1;
  bool ring = false;
  if (nsides == 1 && npanels == 4 && t->ring != 0) {
    // The ring search notes what it finds in the record; the preview leaves
    // the record as it was.
    const int16_t keepring = t->ring, keepsides = t->nsides;
    zpanelside sides[4];
    ring = panelring(doc, t->edges[0], true, sides);
    t->ring = keepring;
    t->nsides = keepsides;
    if (ring) {
      nsides = 4;
      for (int k = 1; k < 4; ++k) edges[k] = sides[k].edge;
    }
  }
  // Without an angle of its own the panel is taken at pi, a straight angle.
  const float angle = t->anglemode == 1 ? t->angle : 3.14159265f;
  // True for two pieces outside a ring in side modes 0, 1, 3 and 4. It decides below whether the
  // second bank is turned.
  const bool c = npanels == 2 && !ring && (t->sidemode == 0 || t->sidemode == 1 || t->sidemode == 3 || t->sidemode == 4);
  for (int k = 0; k < nsides && k < npanels; ++k) {
    const zitem* piece = t->panels[k].lists[0];
    zpaneledge e = edges[k];
    if (piece == nullptr || e.design == nullptr || e.face == nullptr) continue;
    // e is a copy, so refreshing it and finding its side leave the tool's record unchanged.
    refreshpaneledge(&e);
    if (e.side == 0) panellineside(&e);
    float dir[3];
    if (!paneledgedirection(e, angle, dir)) continue;
    // Along the line the way a panel's outline runs: the line turned
    // round when the material lies on its first side.
    const float turn = e.side == 1 ? -1.0f : 1.0f;
    const float along[3] = {turn * e.dir3d[0], turn * e.dir3d[1], turn * e.dir3d[2]};
    // Pieces start from the middle of the line, or from the stored linemiddle when that line's
    // piece is marked as centred. Ring sides use their own middles.
    float base[2] = {0.5f * (e.start[0] + e.end[0]), 0.5f * (e.start[1] + e.end[1])};
    if (!ring && k < 2 && t->piececentred[k] != 0) base[0] = t->linemiddle[k][0], base[1] = t->linemiddle[k][1];
    zpt3 o{}, n{};
    getfacepoint3d(e.design, e.face, base, &o, &n);
    // The pieces are mirrored onto the face's side of the line, a second
    // bank turned round to face the first.
    float sx = t->mirror != 0 ? 1.0f : -1.0f, sy = t->mirror != 0 ? -1.0f : 1.0f;
    // Flipping both signs is half a turn, not a mirroring. With mirror 0 and c true, the first
    // bank has signs (-1, 1) and the second (1, -1).
    if (k == 1 && c != (t->mirror != 0)) sx = -sx, sy = -sy;
    // Takes a point of the flat piece into the scene: x runs along the picked line, y plus the
    // tool's offset runs in the panel's direction, and o is the base point on the face.
    const auto place = [&](float x, float y, float* p) {
      const float u = sx * x, v = sy * y + t->offset;
      p[0] = o.x + u * along[0] + v * dir[0];
      p[1] = o.y + u * along[1] + v * dir[1];
      p[2] = o.z + u * along[2] + v * dir[2];
    };
    // Only line items contribute. straightpieces builds a separate list of straight pieces for
    // each, which is freed after use.
    for (const zitem* i = piece; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zitem* head = nullptr;
      zitem* tail = nullptr;
      straightpieces(static_cast<const zlineitem*>(i), &head, &tail);
      for (const zitem* s = head; s != nullptr; s = s->next) {
        const zgeomline& g = static_cast<const zlineitem*>(s)->geom;
        float a[3], b[3];
        place(g.startx, g.starty, a);
        place(g.endx, g.endy, b);
        // One sum tests six values: a NaN or infinity in any of them makes the sum non-finite, and
        // the segment is skipped.
        if (std::isfinite(a[0] + a[1] + a[2] + b[0] + b[1] + b[2])) out.insert(out.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
      }
      idelitemlist_impl(&head);
    }
  }
  return out;
}

void queuepanelsnappoints(const z3dstate* st, const z3dcamera* camera) {
  // The points outlive a pick until the next one gathers them again; once
  // the tool is gone they are nothing to snap to.
  if (st->paneldata == nullptr || st->paneldata->toolmode == 0) return;
  for (const zpanelsnappoint& p : st->panelsnappoints) queuemarker(camera, p.point, kMarkerSize, kFeedbackColour, 2);
}

// Needs the panel tool to be absent, while queueaddpanelpreview needs it present, so the two never
// draw together. The preview holds six floats a segment.
void queuecopypanelpreview(const z3dstate* st, const z3dcamera* camera) {
  const zcopypanel* c = st->copypaneldata;
  if (c == nullptr || c->state != 2 || st->paneldata != nullptr) return;
  for (size_t k = 0; k + 5 < c->preview.size(); k += 6)
    queueline(camera, &c->preview[k], &c->preview[k + 3], 1.3f, kPreviewColour);
}

// Draws the perpendicular from the reference point to the plane of a face, showing how far the
// point lies off it.
void queuestretchpreview(zdoc_tag* doc, const z3dcamera* camera) {
  const z3dstate* st = doc->foldmodel;
  const zstretchset* s = st->stretchdata != nullptr ? st->stretchdata->set : nullptr;
  if (s == nullptr || s->hasreference == 0) return;
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  // The group whose handle is held decides the face. If it has no usable face or design, the first
  // face of the set is used.
  if (s->handlegroup >= 0 && s->handlegroup < static_cast<int32_t>(s->groups.size())) {
    face = s->groups[s->handlegroup].face;
    design = s->groups[s->handlegroup].design;
  }
  if ((face == nullptr || design == nullptr) && !s->faces.empty()) {
    face = s->faces.front().face;
    design = s->faces.front().design;
  }
  if (face == nullptr || design == nullptr) return;
  // The face's frame in the scene: its reference point and its two axes.
  const zpt3 o = xformpt3d(xformpt3d({0, 0, 0}, face->facetransform), design->transform);
  const zpt3 u = vec3::sub(xformpt3d(xformpt3d({1, 0, 0}, face->facetransform), design->transform), o);
  const zpt3 v = vec3::sub(xformpt3d(xformpt3d({0, 1, 0}, face->facetransform), design->transform), o);
  const zpt3 n = vec3::cross(u, v);
  const float len = std::sqrt(vec3::dot(n, n));
  // A collapsed frame has no normal, and dividing by its length would spoil the points.
  if (!(len > 0.0f) || !std::isfinite(len)) return;
  const zpt3 unit = vec3::mul(n, 1.0f / len);
  const zpt3 r{s->reference[0], s->reference[1], s->reference[2]};
  // Removes the part of r - o along the normal: for the plane z = 0 and r at (3, 4, 7) the foot is
  // (3, 4, 0). A point already on the plane leaves a segment that queuethickline drops as too
  // short.
  const zpt3 foot = vec3::sub(r, vec3::mul(unit, vec3::dot(vec3::sub(r, o), unit)));
  const float a[3] = {r.x, r.y, r.z}, b[3] = {foot.x, foot.y, foot.z};
  queueline(camera, a, b, 3.0f, kPreviewColour);
}

// Draws three squares, one in each coordinate plane, that meet at the point. Their size is 54
// pixels measured at that point, so they don't shrink with distance.
void queuecornermarker(const z3dcamera* camera, const float p[3]) {
  const float size = kCornerPixels * pixelsize3d(camera, p);
  if (!(size > 0.0f) || !std::isfinite(size)) return;
  float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // An axis pointing away from the eye is reversed, so the squares open towards the viewer.
  for (auto& a : axes) {
    const float toeye = a[0] * (camera->eye[0] - p[0]) + a[1] * (camera->eye[1] - p[1]) + a[2] * (camera->eye[2] - p[2]);
    if (toeye < 0.0f)
      for (float& c : a) c = -c;
  }
  // Red, green and blue, for the xy, yz and zx squares.
  const uint32_t colours[3] = {0x0000FFu, 0x00FF00u, 0xFF0000u};
  for (int k = 0; k < 3; ++k) {
    const float* u = axes[k];
    const float* v = axes[(k + 1) % 3];
    float c[4][3];
    for (int i = 0; i < 3; ++i) {
      c[0][i] = p[i];
      c[1][i] = p[i] + size * u[i];
      c[2][i] = p[i] + size * (u[i] + v[i]);
      c[3][i] = p[i] + size * v[i];
    }
    // Open on the side that leads back to the point along the second axis.
    for (int e = 0; e < 3; ++e) queueline(camera, c[e], c[e + 1], 1.3f, colours[k]);
  }
}

// An array copy takes precedence: while its record exists, the collision tool's guides are not
// considered, even when the copy is not being dragged.
void queuearrayguides(const z3dstate* st, const z3dcamera* camera) {
  if (const zarraycopy* a = st->arraycopydata; a != nullptr) {
    if (a->dragmode != 1 && a->dragmode != 2) return;
    if (a->dragmode == 1) queuecornermarker(camera, a->dragcentre);
    queuecontactgroups(camera, a->contacts, a->arrayframe, false);
    return;
  }
  const zcollision* c = st->collisiondata;
  if (c == nullptr) return;
  if (c->kind == 1) {
    queuecornermarker(camera, c->dragpoint);
    return;
  }
  // Needs found contacts, a chosen region set and the display setting; unlike the array copy, it
  // also marks the middles of the lines.
  if (!c->contacts.empty() && c->regionset != 0 && st->showcontacts != 0)
    queuecontactgroups(camera, c->contacts, c->plane, true);
}

void queuedragguides(const z3dstate* st, const z3dcamera* camera) {
  // Limits the count to three guides whatever the state says.
  const int n = std::min<int>(st->guidecount, 3);
  for (int k = 0; k < n; ++k) {
    float a[3], b[3];
    if (st->guidekind == 3 && k == 1 && st->guideaxis != 0) {
      // The axis is extended by 0.6 of the camera distance both ways from its origin, so its
      // length follows the zoom.
      const float reach = 0.6f * camera->distance;
      for (int i = 0; i < 3; ++i) {
        a[i] = st->axisorigin[i] - reach * st->axisdir[i];
        b[i] = st->axisorigin[i] + reach * st->axisdir[i];
      }
    } else {
      std::copy(st->guides[k][0], st->guides[k][0] + 3, a);
      std::copy(st->guides[k][1], st->guides[k][1] + 3, b);
    }
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    // queuethickline would drop a guide this short, so a marker shows it instead.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.005f)
      queuemarker(camera, a, kMarkerSize, kGuideColour, 2);
    else
      queuethickline(camera, a, b, 2.0f, kGuideColour, 2);
  }
}

// Points 0 and 1 of bboxpts give the first line, 2 and 3 the second, and 4 the label's place, all
// in window coordinates.
void boxsidedragline(zdoc_tag* doc, const z3dcamera* camera) {
  const z3dstate* st = doc->foldmodel;
  if (st->bboxdrag != 1) return;
  const auto& p = st->bboxpts;
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  appendtolisttail(newlinexy(p[0][0], p[0][1], p[1][0], p[1][1]), &lines, &tail);
  // Equal ends mean that there is no second line.
  if (p[2][0] != p[3][0] || p[2][1] != p[3][1])
    appendtolisttail(newlinexy(p[2][0], p[2][1], p[3][0], p[3][1]), &lines, &tail);
  // Less than half the camera distance, which puts the line and its label in front of the target.
  const float depth = 0.45f * camera->distance;
  windowlinestothick(camera, lines, 1.2f, depth, kFeedbackColour);
  idelitemlist_impl(&lines);
  const float at[2] = {static_cast<float>(p[4][0]), static_cast<float>(p[4][1])};
  drawsectiontext(doc, camera, st->bboxlabel, at, depth);
}

void queuetabslotpreview(const z3dstate* st, const z3dcamera* camera) {
  const ztabslottool* t = st->tabslotdata;
  if (t == nullptr || t->entries == nullptr) return;
  // Tabs and slots share one table, with slots from 200 on: slot 3 is entry 203. A negative index
  // means none is chosen, and the check below keeps to the 400 entries.
  for (int index : {t->tab, t->slot < 0 ? -1 : 200 + t->slot}) {
    if (index < 0 || index >= 400) continue;
    const ztabslot& e = t->entries[index];
    if (e.design == nullptr || e.face == nullptr) continue;
    ztabslotaxis axis{};
    zpt3 corners[4];
    // A tab or slot whose axis can't be worked out is skipped, so an exception doesn't end the
    // whole drawing pass.
    try {
      tabslotaxis(e.design, &e, true, &axis, corners);
    } catch (...) {
      continue;
    }
    float w[4][3];
    for (int k = 0; k < 4; ++k) {
      // The corners come in the design's own frame and still need its transform to reach the
      // scene.
      const zpt3 p = xformpt3d(corners[k], e.design->transform);
      w[k][0] = p.x, w[k][1] = p.y, w[k][2] = p.z;
    }
    for (int k = 0; k < 4; ++k) queueline(camera, w[k], w[(k + 1) % 4], 1.3f, kPreviewColour);
  }
}

// Flattens the plane's outline, fills it with the triangulation the texts use, and draws it
// see-through and red, at once rather than through the queue.
void drawdragplane(const z3dstate* st, const z3dcamera* camera) {
  const zplanedrag* p = st->planedragdata;
  if (p == nullptr || p->active == 0 || p->plane.planeoutline == nullptr) return;
  std::vector<zcoord_tag> flat;
  flatoutlinepoints(p->plane.planeoutline, &flat);
  if (flat.size() < 3) return;
  ztextmesh m;
  m.contours.emplace_back();
  for (const zcoord_tag& c : flat) m.contours.back().insert(m.contours.back().end(), {c.x, c.y});
  if (!fillcontours(&m)) return;
  const zmatrix3d& t = p->plane.planexform;
  zfoldmaterial look{};
  setmaterialfromcolour(&look, kPlaneColour, 30.0f);
  loadmodelmatrix(camera, nullptr);
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Culling and blending are remembered and put back, since later drawing may depend on them.
  const GLboolean culled = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  const GLboolean blended = glIsEnabled(GL_BLEND);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // A see-through surface must not write depth, or it would hide what is drawn behind it later.
  // Depth writing is turned on again after the triangles.
  glDepthMask(GL_FALSE);
  setColor(look, kPlaneAlpha);
  // The third row of the matrix is the plane's normal.
  const float n[3] = {t.m[6], t.m[7], t.m[8]};
  glBegin(GL_TRIANGLES);
  glNormal3f(n[0], n[2], -n[1]);
  for (uint32_t i : m.triangles) {
    const zpt3 q = xformflatpt(m.points[2 * i], m.points[2 * i + 1], t);
    glVertex3f(q.x, q.z, -q.y);
  }
  glEnd();
  glDepthMask(GL_TRUE);
  if (!blended) glDisable(GL_BLEND);
  if (culled) glEnable(GL_CULL_FACE);
}

void crosssectiondragline(zdoc_tag* doc, const z3dcamera* camera) {
  const z3dstate* st = doc->foldmodel;
  // The negated test also rejects NaN; a thickness of zero is still drawn, at the least width.
  if (st->csecactive == 0 || !(st->csecdragthick >= 0.0f)) return;
  const float depth = 0.45f * camera->distance;
  float a[3], b[3];
  pixeltoworld3d(camera, st->csecdragstart[0], st->csecdragstart[1], depth, a);
  pixeltoworld3d(camera, st->csecdragend[0], st->csecdragend[1], depth, b);
  const float pixel = pixelsize3d(camera, a);
  // queuethickline takes a factor of the pixel size rather than a world width, so the thickness is
  // divided by a pixel's size. Below 1.2, or when it isn't finite, 1.2 is used.
  const float wide = pixel > 0.0f ? st->csecdragthick / pixel : 0.0f;
  queuethickline(camera, a, b, std::isfinite(wide) ? std::fmax(wide, 1.2f) : 1.2f, kFeedbackColour, 2);
  drawsectiontext(doc, camera, st->csecdragtext, st->csecdragpos, depth);
}

// With engaged 0, kind 3 is dark red and other kinds blue. Once engaged, both turn to shades of
// green, and engaged 2 has a colour of its own whatever the kind.
uint32_t glueflapcolour(const zfoldmate* flap) {
  const bool kind3 = flap->kind == 3;
  if (flap->engaged == 0) return kind3 ? 0x0000BFu : 0xFF0000u;
  // Placed by its label on another design rather than glued to a flap.
  if (flap->engaged == 2) return 0x7FFF00u;
  return kind3 ? 0x00BF00u : 0x3F7F00u;
}

namespace {

// The bands of ribbon labels not yet glued, drawn lit in their colour
// before the outlines go over them.
void drawglueflapsurfaces(const z3dstate* st, const z3dcamera* camera, bool carried) {
  // Reused for one ribbon after another; glueflapribbon's result n is the number of points the
  // indices below may address.
  std::vector<float> pts;
  bool started = false;
  for (const zfolddesign* d = st->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0 || (carried && d->moving != 0)) continue;
    for (const zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      if (m->kind != 2 || m->engaged != 0 || m->design != d || m->ribbontriangles.empty()) continue;
      const int n = glueflapribbon(m, &pts);
      if (n < 3) continue;
      // GL state is set up at the first ribbon found, so a scene without any leaves it untouched.
      if (!started) {
        loadmodelmatrix(camera, nullptr);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        started = true;
      }
      zfoldmaterial look{};
      setmaterialfromcolour(&look, m->colour & 0xFFFFFFu, 40.0f);
      look.specular = 0x666666u;
      setColor(look, 1.0f);
      const zpt3 eye{camera->eye[0], camera->eye[1], camera->eye[2]};
      glBegin(GL_TRIANGLES);
      for (size_t t = 0; t + 2 < m->ribbontriangles.size(); t += 3) {
        const int32_t* k = &m->ribbontriangles[t];
        // The triangle indices come from the stored record while the points are worked out afresh,
        // so a triangle that reaches past them is skipped.
        if (k[0] < 0 || k[1] < 0 || k[2] < 0 || k[0] >= n || k[1] >= n || k[2] >= n) continue;
        const zpt3 a{pts[3 * k[0]], pts[3 * k[0] + 1], pts[3 * k[0] + 2]};
        const zpt3 b{pts[3 * k[1]], pts[3 * k[1] + 1], pts[3 * k[1] + 2]};
        const zpt3 c{pts[3 * k[2]], pts[3 * k[2] + 1], pts[3 * k[2] + 2]};
        zpt3 nrm = vec3::unit(vec3::cross(vec3::sub(b, a), vec3::sub(c, a)), 1e-12f);
        // Lit from the side it is seen from.
        if (vec3::dot(nrm, vec3::sub(eye, a)) < 0.0f) nrm = vec3::mul(nrm, -1.0f);
        // The normal is turned into the GL frame just like the vertices, otherwise the light would
        // fall from the wrong side.
        glNormal3f(nrm.x, nrm.z, -nrm.y);
        for (const zpt3& q : {a, b, c}) glVertex3f(q.x, q.z, -q.y);
      }
      glEnd();
    }
  }
}

}  // namespace

// Surfaces are drawn at once and outlines only queued, so the outlines appear over them when the
// queue is drawn.
void queueglueflaps(zdoc_tag* doc, const z3dcamera* camera) {
  const z3dstate* st = doc->foldmodel;
  if (st->showmates == 0 && st->showmate == 0) return;
  const int dragmode = drag3d().dragmode;
  // In drag modes 1 and 3 the moving designs are left out, both here and for the surfaces.
  const bool carried = dragmode == 1 || dragmode == 3;
  drawglueflapsurfaces(st, camera, carried);
  // Sized for the point limit passed to glueflappoints, with three floats a point, and shared by
  // all flaps.
  std::vector<float> pts(3 * kMaxFlapPoints);
  for (const zfolddesign* d = st->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0 || (carried && d->moving != 0)) continue;
    for (const zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      if (m->face == nullptr || m->design != d || (m->shape == nullptr && m->markers == nullptr)) continue;
      const int n = glueflappoints(m, pts.data(), kMaxFlapPoints);
      if (n < 2) continue;
      const uint32_t colour = glueflapcolour(m);
      for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        // Two points make an open line; closing it would queue the same segment again in reverse.
        // From three points on the outline is closed.
        if (j == 0 && n < 3) break;
        queueline(camera, &pts[3 * k], &pts[3 * j], 1.3f, colour);
      }
    }
  }
}
