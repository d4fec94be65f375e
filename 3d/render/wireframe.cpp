/*
 * Draws faces and solids as lines instead of filled surfaces. For a face, wireframefacelines makes
 * two layers of world-space lines, outline and creases: from the mesh's walls when the board has
 * thickness, otherwise from the face's flat outline items placed in space. drawWireFrameFace then
 * picks the colours and sends the layers out. Solids take a separate path, where
 * drawWireFrameSolid walks the polygons of the model's parts. Both drawing functions use line
 * batches when a Direct3D device exists and plain GL lines otherwise, and both turn lighting back
 * on at the end.
 */
#include "3d/render/wireframe.h"

#include <GL/gl.h>

#include <cmath>

#include "3d/render/camera.h"
#include "3d/render/d3dpath.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/renderstate.h"
#include "3d/render/scenegeometry.h"
#include "core/fold/displaydata.h"
#include "core/fold/camera3d.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/style/plotstyles.h"

namespace {

// A line of this type brings no colour of its own: drawWireFrameFace draws it in the colour of the
// line before it in the same layer.
constexpr int kKeepColour = kWireKeepColour;
// Longest straight piece an arc is cut into, in the design's units.
constexpr float kLongestPiece = 4.0f;

bool notdrawn(int code) { return code == 99 || code == 101 || code == 102; }

// head and tail belong together: tail must be null when the list is empty, since that alone
// decides whether head gets set. The item's old next link is dropped, so only single items may be
// passed.
void append(zitem* item, zitem** head, zitem** tail) {
  item->next = nullptr;
  if (*tail != nullptr) {
    (*tail)->next = item;
  } else {
    *head = item;
  }
  *tail = item;
}

zlineitem* straight(float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  if (l != nullptr) l->typecode = code;
  return l;
}

}  // namespace

void straightpieces(const zlineitem* l, zitem** head, zitem** tail) {
  // The source line is only read; the pieces are new items owned by whoever holds the list. Each
  // takes over the line's type code, so it is later coloured like the line it came from.
  const zgeomline& g = l->geom;
  // No sweep, no radius, or a value that is not a number all count as a straight line, because the
  // comparisons are negated.
  if (!(std::fabs(g.sweep) > 0.0f) || !(g.radius > 0.0f)) {
    if (zlineitem* s = straight(g.startx, g.starty, g.endx, g.endy, l->typecode)) append(s, head, tail);
    return;
  }
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float arc = std::fabs(g.sweep) * g.radius;
  // A quarter circle of radius 10 is 15.7 long, and 15.7 / 4 rounds up to 4 pieces. Beyond 4096
  // pieces the count stops growing and the pieces get longer instead.
  const int n = std::max(1, std::min(4096, static_cast<int>(std::ceil(arc / kLongestPiece))));
  float px = g.startx, py = g.starty;
  for (int k = 1; k <= n; ++k) {
    float x, y;
    // The last piece ends on the stored end point, not on a computed one, so that rounding leaves
    // no gap to the next line of the outline.
    if (k == n) {
      x = g.endx, y = g.endy;
    } else {
      const float a = a0 + g.sweep * static_cast<float>(k) / n;
      x = g.centrex + g.radius * std::cos(a);
      y = g.centrey + g.radius * std::sin(a);
    }
    if (zlineitem* s = straight(px, py, x, y, l->typecode)) append(s, head, tail);
    px = x, py = y;
  }
}

namespace {

// A node position (in the face's own coordinates) in the world.
zpt3 worldpoint(const zfacenode* node, int v, const zmatrix3d& place) {
  const float* p = node->positions + 3 * static_cast<size_t>(v);
  return xformpt3d(zpt3{p[0], p[1], p[2]}, place);
}

zpt3 minus(zpt3 a, zpt3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float length(zpt3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

zwireline wireline(zpt3 a, zpt3 b, int16_t type) { return {{a.x, a.y, a.z}, {b.x, b.y, b.z}, type}; }

// A board edge of the mesh: its outside and inside ends.
struct boardedge {
  int a, b, ai, bi;
};

bool pixel(const z3dcamera* camera, zpt3 p, float out[2]) {
  const float w[3] = {p.x, p.y, p.z};
  float v[3];
  worldtoview3d(camera, w, v);
  z3dcamera c = *camera;
  viewtopixel3d(&c, v, &out[0], &out[1]);
  // v[1] is the depth in front of the eye. In perspective a point behind the eye would still
  // project, but mirrored, so it counts as having no pixel.
  return std::isfinite(out[0]) && std::isfinite(out[1]) && (!camera->perspective || v[1] > 0.0f);
}

// Twice the signed area of a projected triangle; 0 when a corner has no
// pixel.
float projectedarea(const z3dcamera* camera, zpt3 a, zpt3 b, zpt3 c) {
  // The sign tells on which side of the screen line a-b the point c falls. thickwirelines needs
  // only that sign, and the 0 for a missing pixel matches neither side.
  float p[2], q[2], r[2];
  if (!pixel(camera, a, p) || !pixel(camera, b, q) || !pixel(camera, c, r)) return 0.0f;
  return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
}

// Colours hold red in the lowest byte: 0x0000FF is pure red.
void glcolourof(uint32_t c) { glColor3ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

uint32_t wirelinecolour(zview_tag* view, const zitem* line) {
  if (view == nullptr || line == nullptr || line->type != ITEM_LINE) return 0;
  return wirerulecolour(view, static_cast<const zitemhdr*>(line)->typecode);
}

uint32_t wirerulecolour(zview_tag* view, int rule) {
  if (view == nullptr) return 0;
  const uint32_t c = static_cast<uint32_t>(igetplotstylecolor_impl(view, static_cast<int16_t>(rule))) & 0xFFFFFFu;
  const uint32_t back = view->camera.background & 0xFFFFFFu;
  // Only an exact match with the background is replaced, since such a line could not be seen:
  // white on white turns black, and on any other background the substitute is white.
  if (c != back) return c;
  return back == 0xFFFFFFu ? 0u : 0xFFFFFFu;
}

// Depends on the background alone: white lines on pure black, black lines on everything else.
uint32_t wireoutlinecolour(uint32_t background) { return (background & 0xFFFFFFu) == 0u ? 0xFFFFFFu : 0u; }

// Both lists are built afresh and belong to the caller, who must free them; whatever the pointers
// held before is overwritten. With fold lines not shown, creases are not dropped but join the
// outline list, and so take the outline's colour. A null face gives two empty lists.
void wireframelists(const zfoldface* face, bool foldlinesshown, zitem** outline, zitem** creases) {
  *outline = *creases = nullptr;
  zitem* otail = nullptr;
  zitem* ctail = nullptr;
  for (const zitem* i = face != nullptr ? face->outlineitems : nullptr; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zlineitem* l = static_cast<const zlineitem*>(i);
    if (notdrawn(l->typecode)) continue;
    if (foldlinesshown && isfoldtype(l->typecode) != 0) {
      straightpieces(l, creases, &ctail);
    } else {
      straightpieces(l, outline, &otail);
    }
  }
}

bool thickwireface(const zdoc_tag* doc, const zfolddesign* d, const zfacenode* node) {
  const zfacemesh* m = node != nullptr ? node->mesh : nullptr;
  // The mesh must hold every point twice, outside points first and their inside partners after
  // them. With 30 points there are 60 vertices, and vertex 5 pairs with 35.
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->thickflag != 0 && d != nullptr &&
         d->caliper() > 0.1f && m != nullptr && m->npoints > 0 && m->nvertices == 2 * m->npoints &&
         node->positions != nullptr;
}

void thickwirelines(const zfacenode* node, const zmatrix3d& place, const z3dcamera* camera,
                    std::vector<zwireline>* outline, std::vector<zwireline>* creases) {
  outline->clear();
  creases->clear();
  const zfacemesh* m = node != nullptr ? node->mesh : nullptr;
  if (m == nullptr || node->positions == nullptr || m->primitives == nullptr || m->indices == nullptr) return;
  const int n = m->npoints;
  if (m->nvertices != 2 * n) return;
  // The board edges in the mesh's order: the walls, four corners each,
  // outside end, outside end, inside end, inside end.
  std::vector<boardedge> edges;
  for (int p = 0; p < m->nprimitives; ++p) {
    // The table alternates start and kind and closes with a final start, so a primitive's end is
    // the start of the next. {0, 2, 4, 2, 8} describes two walls, with indices 0 to 3 and 4 to 7.
    const int first = m->primitives[2 * p], kind = m->primitives[2 * p + 1], last = m->primitives[2 * p + 2];
    if (kind != 2 || last - first != 4 || first < 0 || last > m->nindices) continue;
    const int32_t* ix = m->indices + first;
    // The corners run round the wall, so the third belongs to the second and the fourth to the
    // first: 5, 6, 36, 35 gives the outside edge 5-6 with partners 35 and 36.
    boardedge e{ix[0], ix[1], ix[3], ix[2]};
    // Outside ends must lie below n and inside ends from n up to 2n - 1. This keeps every later
    // lookup within the positions.
    if (e.a < 0 || e.b < 0 || e.a >= n || e.b >= n || e.ai < n || e.bi < n || e.ai >= 2 * n || e.bi >= 2 * n) continue;
    edges.push_back(e);
  }
  // Thickness lines are gathered apart and put at the head of the crease layer. There they are
  // coloured as rule 1 through the plot style and not with the outline colour.
  std::vector<zwireline> thickness;
  const float pull = camera != nullptr ? camera->viewangle * 0.0006f : 0.0f;
  // Grows with distance and view angle, as the visible width of the scene does, so the offsets
  // below stay about the same size on the screen. Without a camera it is 0.
  const float c = camera != nullptr ? camera->distance * pull : 0.0f;
  size_t chainstart = 0;
  for (size_t k = 0; k < edges.size(); ++k) {
    const boardedge& e = edges[k];
    outline->push_back(wireline(worldpoint(node, e.a, place), worldpoint(node, e.b, place), 1));
    outline->push_back(wireline(worldpoint(node, e.ai, place), worldpoint(node, e.bi, place), 1));
    // An edge that does not begin where the previous one ended opens a new chain. For edges 0-1,
    // 1-2, 2-0, 10-11 the chain start moves to the fourth edge.
    if (k > 0 && edges[k - 1].b != e.a) chainstart = k;
    // The edge that carries on from this one's end: the next, or at the
    // end of a chain the chain's first (its closing corner).
    const boardedge* next = nullptr;
    if (k + 1 < edges.size() && edges[k + 1].a == e.b) {
      next = &edges[k + 1];
    } else if (chainstart < k && edges[chainstart].a == e.b) {
      next = &edges[chainstart];
    }
    // The last edge of an open chain has no successor, so no thickness line is drawn at its end.
    if (next == nullptr) continue;
    const zpt3 corner = worldpoint(node, e.b, place), partner = worldpoint(node, e.bi, place);
    if (m->points != nullptr) {
      const float* pa = m->points + 2 * e.a;
      const float* pb = m->points + 2 * e.b;
      const float* pc = m->points + 2 * next->b;
      float u[2] = {pb[0] - pa[0], pb[1] - pa[1]}, v[2] = {pc[0] - pb[0], pc[1] - pb[1]};
      const float lu = std::hypot(u[0], u[1]), lv = std::hypot(v[0], v[1]);
      // The turn is measured on the flat points, so folding does not change it. A cosine below
      // 0.92 means a turn of more than about 23 degrees: a square corner gives 0 and is drawn from
      // any viewpoint, while a 5 degree step of a curve gives 0.996 and goes on to the silhouette
      // test.
      if (lu > 0.0f && lv > 0.0f && (u[0] * v[0] + u[1] * v[1]) / (lu * lv) < 0.92f) {
        thickness.push_back(wireline(corner, partner, 1));
        continue;
      }
    }
    // A smooth corner shows its thickness only along the outline's
    // silhouette.
    if (camera == nullptr) continue;
    const zpt3 before = worldpoint(node, e.a, place), after = worldpoint(node, next->b, place);
    zpt3 d1 = minus(corner, before), d2 = minus(after, corner);
    const float l1 = length(d1), l2 = length(d2);
    // Directions from such short edges would be mostly rounding error, so the corner is skipped
    // before they are divided by their length.
    if (l1 < 0.005f || l2 < 0.005f) continue;
    const float s1 = projectedarea(camera, before, corner, partner);
    const float s2 = projectedarea(camera, corner, after, partner);
    // The two walls that meet here face opposite ways on the screen when their areas differ in
    // sign, which is where a rounded edge turns out of sight. An area of 0 passes neither test.
    if (!((s1 > 0.0f && s2 < 0.0f) || (s1 < 0.0f && s2 > 0.0f))) continue;
    d1 = {d1.x / l1, d1.y / l1, d1.z / l1};
    d2 = {d2.x / l2, d2.y / l2, d2.z / l2};
    zpt3 along = minus(partner, corner);
    const float la = length(along);
    if (la > 0.0f) along = {along.x / la, along.y / la, along.z / la};
    // Left unnormalised on purpose of size: its length is the sine of the turn, so the shift fades
    // out on nearly straight stretches. A 10 degree turn moves the line by only about 0.17 of the
    // full 0.4 c.
    const zpt3 normal{d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d1.x * d2.z, d1.x * d2.y - d1.y * d2.x};
    const zpt3 shift{0.4f * c * normal.x, 0.4f * c * normal.y, 0.4f * c * normal.z};
    const zpt3 a{corner.x - c * along.x + shift.x, corner.y - c * along.y + shift.y, corner.z - c * along.z + shift.z};
    const zpt3 b{partner.x + c * along.x + shift.x, partner.y + c * along.y + shift.y,
                 partner.z + c * along.z + shift.z};
    thickness.push_back(wireline(a, b, 1));
  }
  *creases = std::move(thickness);
  // Each crease has three numbers: two outside points and the rule that picks its colour. It is
  // drawn on both sides of the board, the inside copy being n further on.
  for (int k = 0; k < m->ncreases && m->creases != nullptr; ++k) {
    const int32_t* cr = m->creases + 3 * k;
    if (cr[0] < 0 || cr[1] < 0 || cr[0] >= n || cr[1] >= n) continue;
    const int16_t rule = static_cast<int16_t>(cr[2]);
    creases->push_back(wireline(worldpoint(node, cr[0], place), worldpoint(node, cr[1], place), rule));
    creases->push_back(wireline(worldpoint(node, cr[0] + n, place), worldpoint(node, cr[1] + n, place), rule));
  }
}

bool wireframefacelines(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, zfoldface* face,
                        std::vector<zwireline>* outline, std::vector<zwireline>* creases) {
  // True means the lines came from the thick mesh. False covers the flat path, which may well have
  // filled both layers, as well as bad input, which leaves them empty. A drag in progress is not
  // included in the positions.
  outline->clear();
  creases->clear();
  if (doc == nullptr || doc->foldmodel == nullptr || d == nullptr || face == nullptr) return false;
  // The node is asked for only when thickness is on and the board is thick enough; a null node
  // then sends the face down the flat path.
  const zfacenode* node = doc->foldmodel->thickflag != 0 && d->caliper() > 0.1f ? facenode(doc, d, face) : nullptr;
  if (thickwireface(doc, d, node)) {
    const zmatrix3d place = faceplacement(d, face);
    for (float v : place.m)
      if (!std::isfinite(v)) return false;
    thickwirelines(node, place, camera, outline, creases);
    return true;
  }
  zitem* items[2] = {nullptr, nullptr};
  wireframelists(face, doc->foldmodel->creasepink != 0, &items[0], &items[1]);
  auto end = [&](float x, float y, float out[3]) {
    const float p[2] = {x, y};
    zpt3 q, n;
    // getfacepoint3d may throw for a point it cannot place. Catching it here costs one line of the
    // drawing and not the rest of the face.
    try {
      getfacepoint3d(d, face, p, &q, &n);
    } catch (...) {
      return false;
    }
    q = xformpt3d(q, d->transform);
    out[0] = q.x, out[1] = q.y, out[2] = q.z;
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
  };
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<zwireline>* to = layer == 0 ? outline : creases;
    for (const zitem* i = items[layer]; i != nullptr; i = i->next) {
      const zlineitem* l = static_cast<const zlineitem*>(i);
      zwireline w{};
      w.type = l->typecode;
      // A line whose end has no place on the face is left out.
      if (!end(l->geom.startx, l->geom.starty, w.a) || !end(l->geom.endx, l->geom.endy, w.b)) continue;
      to->push_back(w);
    }
    // The pieces were made for this call only. Freeing them after their layer is safe for the
    // result, since each zwireline holds copies of the coordinates.
    idelitemlist_impl(&items[layer]);
  }
  return false;
}

void drawWireFrameFace(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, zfolddesign* d, zfoldface* face,
                       bool highlight, bool hiddenshown, const zmatrix3d* drag) {
  if (view == nullptr || doc == nullptr || doc->foldmodel == nullptr || d == nullptr || face == nullptr) return;
  std::vector<zwireline> layers[2];
  wireframefacelines(doc, camera, d, face, &layers[0], &layers[1]);
  // The lines are already in world space, so the model matrix carries the drag alone, or nothing
  // when no drag is under way.
  loadmodelmatrix(camera, drag != nullptr ? drag->m : nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  // The Direct3D path draws each layer as one line list.
  const bool lists = renderstate().d3d.device != 0;
  // The picture is cleared to the background of the camera it is drawn
  // with, which an image or a close-up does not share with the view.
  const uint32_t outlinecolour = wireoutlinecolour(camera != nullptr ? camera->background : view->camera.background);
  std::vector<zcolouredvertex> batch;
  if (!lists) glBegin(GL_LINES);
  for (int layer = 0; layer < 2; ++layer) {
    // Starts each layer at black, so a colour is never carried over from the outline to the
    // creases.
    uint32_t colour = 0;
    for (const zwireline& l : layers[layer]) {
      if (l.type != kKeepColour) {
        // Highlight wins over the hidden colour, and both win over the layer's own colours, for
        // outline and creases alike.
        if (highlight) {
          colour = kHighlightColour;
        } else if (hiddenshown) {
          colour = kHiddenColour;
        } else {
          colour = layer == 0 ? outlinecolour : wirerulecolour(view, l.type);
        }
      }
      if (lists) {
        batch.push_back(zcolouredvertex{{l.a[0], l.a[2], -l.a[1]}, linelistcolour(colour)});
        batch.push_back(zcolouredvertex{{l.b[0], l.b[2], -l.b[1]}, linelistcolour(colour)});
        continue;
      }
      glcolourof(colour);
      glVertex3f(l.a[0], l.a[2], -l.a[1]);
      glVertex3f(l.b[0], l.b[2], -l.b[1]);
    }
    if (lists && !batch.empty()) d3ddrawlinesonce(batch.data(), static_cast<int>(batch.size()));
    batch.clear();
  }
  if (!lists) glEnd();
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
}

uint32_t linelistcolour(uint32_t colour) {
  // Swaps red and blue and sets full alpha, as Direct3D colours have red above blue: 0x0000FF, red
  // here, becomes 0xFFFF0000.
  return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

uint32_t wiresolidcolour(uint32_t partcolour, bool hiddenshown, bool magenta) {
  if (magenta) return kHighlightColour;
  if (hiddenshown) return kHiddenColour;
  // The top byte is cleared before the comparison, so a white carrying extra bits there still
  // counts as white and is drawn in light grey.
  partcolour &= 0xFFFFFFu;
  return partcolour == 0xFFFFFFu ? 0xC8C8C8u : partcolour;
}

void drawWireFrameSolid(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, bool highlight, bool hiddenshown,
                        const zmatrix3d* drag) {
  const z3dmodel* model = doc != nullptr && d != nullptr && d->model > 0 ? designsolid(doc, d) : nullptr;
  if (model == nullptr) return;
  // Unlike the face path, the drag is multiplied into the placement and no model matrix is passed
  // below. Adding it there too would move the solid twice.
  const zmatrix3d place = drag != nullptr ? followedby(d->transform, *drag) : d->transform;
  for (float v : place.m)
    if (!std::isfinite(v)) return;
  // Parts picked one by one are the highlight; a design picked whole
  // highlights all of them.
  const z3dstate* s = doc->foldmodel;
  bool anypart = false;
  for (const zselnode3d* n = s != nullptr ? s->designselection : nullptr; n != nullptr && !anypart; n = n->next)
    for (const z3dmesh& part : model->meshes)
      if (n->second == &part) anypart = true;
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  // The Direct3D path draws line lists: one batch per colour, none above
  // 40,000 vertices.
  const bool lists = renderstate().d3d.device != 0;
  std::vector<zcolouredvertex> batch;
  uint32_t batchcolour = 0;
  auto flush = [&]() {
    if (!batch.empty()) d3ddrawlines(batch.data(), static_cast<int>(batch.size()));
    batch.clear();
  };
  std::vector<zpt3> loop;
  for (const z3dmesh& part : model->meshes) {
    bool picked = !anypart;
    for (const zselnode3d* n = anypart ? s->designselection : nullptr; n != nullptr && !picked; n = n->next)
      picked = n->second == &part;
    const uint32_t colour = wiresolidcolour(part.colour.base, hiddenshown, highlight && picked);
    if (lists) {
      // The batch is sent before its colour changes. For the first part it is still empty and
      // flush does nothing, so the initial batchcolour has no effect.
      if (colour != batchcolour) flush();
      batchcolour = colour;
    } else {
      glcolourof(colour);
    }
    const int32_t nv = part.vertexcount();
    // Offsets has one entry more than there are polygons: {0, 4, 7} is a quad and a triangle.
    // Testing k + 1 also copes with an empty table, where size() - 1 would wrap round.
    for (size_t k = 0; k + 1 < part.offsets.size(); ++k) {
      const int32_t a = part.offsets[k], b = part.offsets[k + 1];
      if (a < 0 || b > static_cast<int32_t>(part.indices.size()) || b - a < 2) continue;
      // A polygon with a corner that is not a number or far out of range
      // is left out whole.
      loop.clear();
      for (int32_t i = a; i < b; ++i) {
        if (part.indices[i] < 0 || part.indices[i] >= nv) break;
        const float* v = &part.vertices[3 * static_cast<size_t>(part.indices[i])];
        const zpt3 q = xformpt3d(zpt3{v[0], v[1], v[2]}, place);
        // The negated test also stops at values that are not numbers. Breaking off leaves the loop
        // short, and the size check below then drops the polygon.
        if (!(std::fabs(q.x) < 1e20f && std::fabs(q.y) < 1e20f && std::fabs(q.z) < 1e20f)) break;
        loop.push_back(q);
      }
      if (loop.size() != static_cast<size_t>(b - a)) continue;
      if (lists) {
        const uint32_t argb = linelistcolour(colour);
        // A polygon of n corners adds 2n vertices, because a line list repeats every shared
        // corner. With 39,996 waiting, a quad's 8 would pass the limit, so the batch goes out
        // first.
        if (batch.size() + 2 * loop.size() > 40000) flush();
        for (size_t i = 0; i < loop.size(); ++i)
          for (const zpt3& q : {loop[i], loop[(i + 1) % loop.size()]})
            batch.push_back(zcolouredvertex{{q.x, q.z, -q.y}, argb});
        continue;
      }
      glBegin(GL_LINE_LOOP);
      for (const zpt3& q : loop) glVertex3f(q.x, q.z, -q.y);
      glEnd();
    }
  }
  // Sends what the last part left over; on the GL path the batch is empty and nothing happens.
  flush();
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
}
