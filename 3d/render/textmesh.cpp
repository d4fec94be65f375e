/*
 * Turns a text into a flat triangle mesh and extrudes that mesh into a solid. buildtextmesh
 * collects the glyph outlines as contours of alternating x and y, scales and centres them, and has
 * fillcontours triangulate them through the GLU tessellator. extrudetextmesh then takes the front
 * and back from the triangles and the side walls from the contours, so both must describe the same
 * scaled shape. textmeshface chooses the face and style to build with.
 */
#include "3d/render/textmesh.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include "core/style/glyphs.h"

namespace {

// The plain face a text without a TrueType font of its own is drawn in;
// the font configuration answers it with an installed metric twin.
constexpr const char* kPlainFace = "Arial";
// Outline coordinates are cell units times 0.29; this is the text size at
// which the measured widths come out in the same units.
constexpr float kOutlineSize = 0.29f * 999.0f / 1.569f;
// Straight pieces per Bezier curve, so t advances by 0.125.
constexpr int kCurvePieces = 8;

// Skips a point that coincides with the one before it, which would give an edge without length.
void addpoint(std::vector<float>* c, float x, float y) {
  const size_t n = c->size();
  if (n >= 2 && std::fabs((*c)[n - 2] - x) < 1e-6f && std::fabs((*c)[n - 1] - y) < 1e-6f) return;
  c->push_back(x);
  c->push_back(y);
}

// Contours close implicitly, so an end point equal to the start is removed: a square given as five
// points keeps four. What has fewer than three points left encloses nothing and is dropped. The
// working contour is emptied either way.
void closecontour(std::vector<float>* c, std::vector<std::vector<float>>* out) {
  const size_t n = c->size();
  if (n >= 4 && std::fabs((*c)[0] - (*c)[n - 2]) < 1e-6f && std::fabs((*c)[1] - (*c)[n - 1]) < 1e-6f) {
    c->pop_back();
    c->pop_back();
  }
  if (c->size() >= 6) out->push_back(*c);
  c->clear();
}

// The closed outlines of one glyph moved right by dx.
void glyphcontours(const zitem* items, float dx, std::vector<std::vector<float>>* out) {
  std::vector<float> c;
  float lastx = 0, lasty = 0;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    if (i->type == ITEM_LINE) {
      itemstartpt(i, &a);
      itemendpt(i, &b);
    } else if (i->type == ITEM_BEZIER) {
      const auto* z = static_cast<const zbezieritem*>(i);
      a = z->p[0];
      b = z->p[3];
    } else {
      continue;
    }
    // A piece that does not go on from the last one starts a contour.
    if (!c.empty() && (std::fabs(a.x + dx - lastx) > 1e-4f || std::fabs(a.y - lasty) > 1e-4f)) closecontour(&c, out);
    // Only a new contour needs its start point; otherwise the previous piece's end already serves.
    if (c.empty()) addpoint(&c, a.x + dx, a.y);
    if (i->type == ITEM_BEZIER) {
      const zcoord_tag* p = static_cast<const zbezieritem*>(i)->p;
      for (int k = 1; k <= kCurvePieces; ++k) {
        const float t = static_cast<float>(k) / kCurvePieces, u = 1.0f - t;
        // Cubic Bernstein weights, at t = 0.5 equal to 0.125, 0.375, 0.375 and 0.125. The last
        // step has t = 1 and lands on p[3].
        const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        addpoint(&c, w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x + dx,
                 w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y);
      }
    } else {
      addpoint(&c, b.x + dx, b.y);
    }
    lastx = b.x + dx;
    lasty = b.y;
  }
  closecontour(&c, out);
}

struct ztess {
  ztextmesh* mesh;
  std::vector<double*> made;  // vertices the tessellator added where outlines cross
  bool failed = false;
};

// The data pointer is not an address but a vertex index cast to one, as handed to gluTessVertex or
// returned by tesscombine.
void GLAPIENTRY tessvertex(void* data, void* user) {
  auto* t = static_cast<ztess*>(user);
  t->mesh->triangles.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
}
// The new vertex goes to the end of the points, its index being the count before the push. It is
// not added to the contours, so the side walls keep the original outline.
void GLAPIENTRY tesscombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
  auto* t = static_cast<ztess*>(user);
  const uint32_t index = static_cast<uint32_t>(t->mesh->points.size() / 2);
  t->mesh->points.push_back(static_cast<float>(coords[0]));
  t->mesh->points.push_back(static_cast<float>(coords[1]));
  *out = reinterpret_cast<void*>(static_cast<uintptr_t>(index));
}
// Only records the failure; fillcontours looks at it once the polygon has ended.
void GLAPIENTRY tesserror(GLenum, void* user) { static_cast<ztess*>(user)->failed = true; }
// With an edge-flag callback the tessellator gives plain triangles only.
void GLAPIENTRY tessedge(GLboolean, void*) {}

}  // namespace

// The points are rebuilt from the contours, but triangles are appended, so the mesh must come in
// with none. Failure clears the triangles and leaves the points.
bool fillcontours(ztextmesh* mesh) {
  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return false;
  ztess t{mesh, {}, false};
  using cb = void(GLAPIENTRY*)();
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<cb>(tessvertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<cb>(tesscombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<cb>(tesserror));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<cb>(tessedge));
  // Overlapping outlines of the same direction stay filled, while an inner one running the other
  // way cancels to 0 and becomes a hole.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  std::vector<double> coords;
  size_t total = 0;
  for (const auto& c : mesh->contours) total += c.size() / 2;
  // The tessellator keeps pointers into coords until the polygon ends, so the vector must not
  // reallocate; three doubles for each point are reserved beforehand.
  coords.reserve(total * 3);
  mesh->points.clear();
  gluTessBeginPolygon(tess, &t);
  for (const auto& c : mesh->contours) {
    gluTessBeginContour(tess);
    for (size_t k = 0; k + 1 < c.size(); k += 2) {
      const uint32_t index = static_cast<uint32_t>(mesh->points.size() / 2);
      mesh->points.push_back(c[k]);
      mesh->points.push_back(c[k + 1]);
      coords.push_back(c[k]);
      coords.push_back(c[k + 1]);
      coords.push_back(0.0);
      gluTessVertex(tess, &coords[coords.size() - 3], reinterpret_cast<void*>(static_cast<uintptr_t>(index)));
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (t.failed || mesh->triangles.size() % 3 != 0) {
    mesh->triangles.clear();
    return false;
  }
  return true;
}

// Without a font the document's current text font is used. Its face replaces the plain one only if
// it is TrueType and named, and a style of 0 or less becomes 1.
void textmeshface(zdoc_tag* doc, const zfont* font, char* face, int facesize, int* style) {
  if (font == nullptr && doc != nullptr) {
    int16_t number = 0;
    font = getcurtextfont(doc, &number);
  }
  *style = 1;
  std::snprintf(face, static_cast<size_t>(facesize), "%s", kPlainFace);
  if (font != nullptr && font->truetype != 0 && font->face[0] != '\0') {
    std::snprintf(face, static_cast<size_t>(facesize), "%s", font->face);
    *style = font->ttstyle > 0 ? font->ttstyle : 1;
  }
}

// The height is that of the drawn outlines, not a font size, and the result is centred on the
// origin. Unusable input, blank text or a failed fill gives an empty mesh.
ztextmesh buildtextmesh(const char* face, int style, const char* text, int length, float height) {
  ztextmesh mesh;
  if (face == nullptr || text == nullptr || length <= 0 || !(height > 0.0f)) return mesh;
  for (int i = 0; i < length;) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // A byte from 0x81 up takes the next one with it: 0x82 0xA0 becomes character 0x82A0. As the
    // last byte it stands alone.
    const int bytes = lead >= 0x81 && i + 1 < length ? 2 : 1;
    const int character = bytes == 2 ? lead * 256 + static_cast<uint8_t>(text[i + 1]) : lead;
    // The offset is the width of the whole text before this character, so a blank without outlines
    // still moves what follows.
    const float dx = i > 0 ? ttftextwidth(face, style, 0.0f, kOutlineSize, text, i) : 0.0f;
    zitem* items = nullptr;
    ttfglyphoutline(face, style, character, &items);
    glyphcontours(items, dx, &mesh.contours);
    idelitemlist_impl(&items);
    i += bytes;
  }
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const auto& c : mesh.contours)
    for (size_t k = 0; k + 1 < c.size(); k += 2)
      for (int a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], c[k + a]);
        hi[a] = std::max(hi[a], c[k + a]);
      }
  if (mesh.contours.empty() || !(hi[1] > lo[1])) return ztextmesh{};
  // With outlines from y = 10 to 30 and a height of 5 the scale is 0.25, and y = 30 ends up at
  // 2.5. The check above rules out a zero divisor.
  const float scale = height / (hi[1] - lo[1]);
  const float cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
  for (auto& c : mesh.contours)
    for (size_t k = 0; k + 1 < c.size(); k += 2) {
      c[k] = (c[k] - cx) * scale;
      c[k + 1] = (c[k + 1] - cy) * scale;
    }
  mesh.width = (hi[0] - lo[0]) * scale;
  mesh.height = height;
  // Filling comes after scaling because it copies the contour points.
  if (!fillcontours(&mesh)) return ztextmesh{};
  return mesh;
}

// Appends unindexed triangles, three floats per corner in each vector, without clearing what is
// there.
void extrudetextmesh(const ztextmesh& mesh, float d0, float d1, std::vector<float>* positions,
                     std::vector<float>* normals) {
  auto corner = [&](float x, float y, float z, float nx, float ny, float nz) {
    positions->insert(positions->end(), {x, y, z});
    normals->insert(normals->end(), {nx, ny, nz});
  };
  const std::vector<float>& p = mesh.points;
  for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
    // The front (d1) wound counter-clockwise seen from it, the back the
    // other way round.
    const float area = (p[2 * b] - p[2 * a]) * (p[2 * c + 1] - p[2 * a + 1]) -
                       (p[2 * c] - p[2 * a]) * (p[2 * b + 1] - p[2 * a + 1]);
    // The sign of the doubled area gives the winding: (0,0), (0,1), (1,0) yields -1, so b and c
    // change places.
    const uint32_t f[3] = {a, area >= 0 ? b : c, area >= 0 ? c : b};
    for (uint32_t k : f) corner(p[2 * k], p[2 * k + 1], d1, 0, 0, 1);
    for (uint32_t k : {f[0], f[2], f[1]}) corner(p[2 * k], p[2 * k + 1], d0, 0, 0, -1);
  }
  for (const auto& c : mesh.contours) {
    const size_t n = c.size() / 2;
    for (size_t k = 0; k < n; ++k) {
      // The last point joins back to the first, since contours do not repeat their start.
      const size_t j = (k + 1) % n;
      const float x0 = c[2 * k], y0 = c[2 * k + 1], x1 = c[2 * j], y1 = c[2 * j + 1];
      const float ex = x1 - x0, ey = y1 - y0, l = std::hypot(ex, ey);
      // Also keeps the division by l below from dividing by zero.
      if (!(l > 0.0f)) continue;
      // Lit from either side: the wall's normal is taken as drawn.
      const float nx = ey / l, ny = -ex / l;
      // Two triangles make the wall of this edge. Its normal is the edge turned clockwise: (3,4)
      // of length 5 gives (0.8,-0.6), which points outward on a counter-clockwise contour.
      corner(x0, y0, d0, nx, ny, 0);
      corner(x1, y1, d0, nx, ny, 0);
      corner(x1, y1, d1, nx, ny, 0);
      corner(x0, y0, d0, nx, ny, 0);
      corner(x1, y1, d1, nx, ny, 0);
      corner(x0, y0, d1, nx, ny, 0);
    }
  }
}
