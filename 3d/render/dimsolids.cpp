#include "3d/render/dimsolids.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "3d/render/camera.h"
#include "3d/render/d3dpath.h"
#include "3d/render/dims3d.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/overlays.h"
#include "3d/render/textmesh.h"
#include "3d/scene/projection.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/measure3d.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/style/fonts.h"
#include "core/style/plotstyles.h"

namespace {

constexpr uint32_t kNoViewColour = 0xFF0000u;
constexpr uint32_t kSelectedColour = 0xFF00FFu;
// The arrow unit in text heights, and the arrowhead's half width in its
// length.
constexpr float kArrowUnit = 2.0f;
constexpr float kHeadHalfWidth = 1.0f / 3.0f;

using vec = zpt3;
vec V(const float p[3]) { return {p[0], p[1], p[2]}; }
vec operator+(vec a, vec b) { return vec3::add(a, b); }
vec operator-(vec a, vec b) { return vec3::sub(a, b); }
vec operator*(vec a, float k) { return vec3::mul(a, k); }
using vec3::cross;
using vec3::dot;
using vec3::len;
vec unit(vec a) { return len(a) > 0 ? vec3::unit(a, 0.0f) : vec{}; }
void put(vec a, float out[3]) { out[0] = a.x, out[1] = a.y, out[2] = a.z; }

struct zmeshout {
  std::vector<float>* p;
  std::vector<float>* n;
  void tri(vec a, vec b, vec c) {
    const vec nn = unit(cross(b - a, c - a));
    for (vec q : {a, b, c}) {
      p->insert(p->end(), {q.x, q.y, q.z});
      n->insert(n->end(), {nn.x, nn.y, nn.z});
    }
  }
  void quad(vec a, vec b, vec c, vec d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  // A box along a-b whose cross-section is w along side by w along the
  // third direction, centred on the segment.
  void box(vec a, vec b, vec side, float w) {
    const vec d = unit(b - a);
    const vec s = unit(side - d * dot(side, d)) * (w / 2);
    const vec t = unit(cross(d, s)) * (w / 2);
    if (len(d) == 0.0f || len(s) == 0.0f) return;
    const vec c[4] = {s + t, s * -1.0f + t, s * -1.0f - t, s - t};
    for (int k = 0; k < 4; ++k) quad(a + c[k], a + c[(k + 1) % 4], b + c[(k + 1) % 4], b + c[k]);
    quad(a + c[3], a + c[2], a + c[1], a + c[0]);
    quad(b + c[0], b + c[1], b + c[2], b + c[3]);
  }
  // A solid arrowhead: its tip at tip, its back length behind along -dir,
  // spread along side and thick along the third direction.
  void head(vec tip, vec dir, vec side, float length, float thick) {
    const vec d = unit(dir);
    const vec s = unit(side - d * dot(side, d)) * (length * kHeadHalfWidth);
    const vec t = unit(cross(d, s)) * (thick / 2);
    const vec back = tip - d * length;
    const vec top[3] = {tip + t, back + s + t, back - s + t};
    const vec bottom[3] = {tip - t, back + s - t, back - s - t};
    tri(top[0], top[1], top[2]);
    tri(bottom[0], bottom[2], bottom[1]);
    for (int k = 0; k < 3; ++k) quad(bottom[k], bottom[(k + 1) % 3], top[(k + 1) % 3], top[k]);
  }
};

// Text meshes at unit height by face and text, made once.
const ztextmesh& cachedtext(const char* face, int style, const char* text, int length) {
  static std::map<std::string, ztextmesh> cache;
  std::string key = std::string(face) + '\x01' + std::to_string(style) + '\x01' + std::string(text, length);
  auto at = cache.find(key);
  if (at != cache.end()) return at->second;
  // Texts come and go with the dimensions' values: the cache stays small.
  if (cache.size() > 256) cache.clear();
  return cache.emplace(std::move(key), buildtextmesh(face, style, text, length, 1.0f)).first->second;
}

bool selected(const z3dstate* s, const z3ddim* d) {
  return std::find(s->dimsel.begin(), s->dimsel.end(), d) != s->dimsel.end();
}

}  // namespace

bool dimensionsolid(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, const z3ddim* d, zdimsolid* out) {
  *out = zdimsolid{};
  if (d == nullptr || camera == nullptr) return false;
  const vec P1 = V(d->start), P2 = V(d->end);
  const float L = len(P2 - P1);
  const float v = d->value > 0.0f ? d->value : L;
  if (!(v >= 0.005f) || !(L >= 0.005f) || !std::isfinite(L)) return false;
  const z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  out->colour = view != nullptr ? static_cast<uint32_t>(igetplotstylecolor_impl(view, 20)) & 0xFFFFFFu : kNoViewColour;
  if (st != nullptr && selected(st, d)) out->colour = kSelectedColour;
  // The dimension's own text size, else one that grows slowly with it.
  const float h = d->size > 0.0f ? d->size : std::fmin(0.0015f * v + 0.1f, 0.05f * v);
  out->textheight = h;
  char text[kDimTextSize + 64];
  const int length = dim3dtext(d, text);
  char face[64];
  int style = 1;
  textmeshface(doc, doc != nullptr ? getfont(doc, d->dimtyp) : nullptr, face, sizeof face, &style);
  const ztextmesh& mesh = cachedtext(face, style, text, length);
  out->textwidth = mesh.empty() ? 0.0f : mesh.width * h;
  const float w = kArrowUnit * h;
  const float divfac = d->divfac >= 0.0f && d->divfac <= 1.0f ? d->divfac : 0.5f;
  out->layout = dimensionlayout(L, divfac, out->textwidth, w, v, d->hsize);
  const zdimlayout& lay = out->layout;

  // The view's frame in the world.
  vec eye = V(camera->eye), right, upview;
  {
    float o[3], a[3], zero[3] = {0, 0, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    viewtoworld3d(camera, zero, o);
    viewtoworld3d(camera, x, a);
    right = V(a) - V(o);
    viewtoworld3d(camera, z, a);
    upview = V(a) - V(o);
  }
  vec dir = unit(P2 - P1);
  const vec centre = P1 + dir * lay.textat;
  // The text stands upright unless the dimension does; then it leans along
  // x, or along y when x looks along the line of sight.
  vec up{0, 0, 1};
  if (std::fabs(dot(dir, up)) > 0.9f) {
    const vec sight = unit(centre - eye);
    up = std::fabs(dot(vec{1, 0, 0}, sight)) > 0.7071f ? vec{0, 1, 0} : vec{1, 0, 0};
  }
  vec reading = dot(dir, right) < 0.0f ? dir * -1.0f : dir;
  up = unit(up - reading * dot(up, reading));
  if (dot(up, upview) < 0.0f) up = up * -1.0f;
  if (len(up) == 0.0f) return false;
  put(centre, out->textcentre);
  put(reading, out->reading);
  put(up, out->up);

  zmeshout m{&out->positions, &out->normals};
  const float lw = std::fmax(dim3dlinefactor(d->width) * h * 2.0f, 0.02f * h);
  // Extension lines from the picked features to just beyond the line.
  const vec M1 = V(d->exts), M2 = V(d->exte);
  const vec over1 = unit(P1 - M1) * (0.5f * h), over2 = unit(P2 - M2) * (0.5f * h);
  if (len(P1 - M1) > 0.0f) m.box(M1, P1 + over1, up, lw);
  if (len(P2 - M2) > 0.0f) m.box(M2, P2 + over2, up, lw);
  const float head = lay.arrowlength;
  if (lay.outside) {
    // Both arrows outside, pointing in at the ends.
    m.box(P1 - dir * lay.part1, P1, up, lw);
    m.box(P2, P2 + dir * lay.part2, up, lw);
    m.head(P1, dir, up, head, lw);
    m.head(P2, dir * -1.0f, up, head, lw);
    if (lay.textat > L) m.box(P2, P1 + dir * (lay.textat - out->textwidth / 2), up, lw);
  } else {
    m.box(P1, P1 + dir * lay.part1, up, lw);
    m.box(P2 - dir * lay.part2, P2, up, lw);
    m.head(P1, dir * -1.0f, up, head, lw);
    m.head(P2, dir, up, head, lw);
  }
  if (!mesh.empty()) {
    std::vector<float> p, n;
    extrudetextmesh(mesh, -lw / (2 * h), lw / (2 * h), &p, &n);
    const vec toward = unit(cross(reading, up));
    for (size_t k = 0; k + 2 < p.size(); k += 3) {
      const vec q = centre + reading * (p[k] * h) + up * (p[k + 1] * h) + toward * (p[k + 2] * h);
      const vec nn = reading * n[k] + up * n[k + 1] + toward * n[k + 2];
      out->positions.insert(out->positions.end(), {q.x, q.y, q.z});
      out->normals.insert(out->normals.end(), {nn.x, nn.y, nn.z});
    }
  }
  return true;
}

void draw3ddimensions(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr || st->dims3d.empty()) return;
  loadmodelmatrix(camera, nullptr);
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  const GLboolean culled = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  // Shown through the designs, or hidden by them.
  if (st->dimvisible != 0) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
  }
  zdimsolid solid;
  std::vector<float> records;
  for (z3ddim* d : st->dims3d) {
    if (!dimensionsolid(doc, view, camera, d, &solid)) continue;
    // The text's place, for picking the dimension by its text.
    d->textwidth = solid.textwidth;
    std::copy(solid.textcentre, solid.textcentre + 3, d->textpoint);
    zfoldmaterial m{};
    setmaterialfromcolour(&m, solid.colour, 30.0f);
    setColor(m, 1.0f);
    // Arrows and text go out as one triangle batch, in the rendering frame.
    records.clear();
    const size_t n = std::min(solid.positions.size(), solid.normals.size()) / 3;
    for (size_t k = 0; k < n * 3; k += 3)
      records.insert(records.end(), {solid.positions[k], solid.positions[k + 2], -solid.positions[k + 1],
                                     solid.normals[k], solid.normals[k + 2], -solid.normals[k + 1]});
    drawtrianglebatch(records.data(), static_cast<int>(n), false);
  }
  glEnable(GL_DEPTH_TEST);
  if (culled) glEnable(GL_CULL_FACE);
}
