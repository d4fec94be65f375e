#include "3d/render/edgepass.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "3d/render/camera.h"
#include "3d/render/d3dpath.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/render/scenegeometry.h"
#include "3d/render/wireframe.h"
#include "core/fold/camera3d.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/visibleedges.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

int gnextgroup = 1;

bool anyfaceshown(const z3dstate* st) {
  for (const zfolddesign* d = st->designlist; d != nullptr; d = d->next)
    if (d->invisible == 0 && d->model <= 0 && d->facelist != nullptr) return true;
  return false;
}

// A line of an edge chain: its ends in pixels of the whole picture and in
// the world.
struct edgeseg {
  float a[2], b[2], wa[3], wb[3];
  int16_t rule = 1;  // a fold line's rule type
};
using edgechain = std::vector<edgeseg>;

// The world point's pixel in the whole picture; false where it has none.
bool pixelofworld(const z3dcamera* camera, const float world[3], float out[2]) {
  float v[3];
  worldtoview3d(camera, world, v);
  z3dcamera c = *camera;
  viewtopixel3d(&c, v, &out[0], &out[1]);
  return std::isfinite(out[0]) && std::isfinite(out[1]) && (!camera->perspective || v[1] > 0.0f);
}

// Lines in the given order become chains: a line whose projected start
// meets the projected end of the line before it carries the chain on.
void addtochains(std::vector<edgechain>* chains, bool* open, const edgeseg& s) {
  if (!*open || chains->back().back().rule != s.rule || std::fabs(chains->back().back().b[0] - s.a[0]) > 0.005f ||
      std::fabs(chains->back().back().b[1] - s.a[1]) > 0.005f)
    chains->emplace_back();
  chains->back().push_back(s);
  *open = true;
}

void identitycolour(int32_t n) { glColor3ub(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF); }

// Unlit, untextured, unblended lines over the white designs, in the world.
void beginedgelines(const z3dcamera* camera) {
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DITHER);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glBegin(GL_LINES);
}

void endedgelines() {
  glEnd();
  glEnable(GL_LIGHTING);
  glEnable(GL_DITHER);
}

// Each chain takes the next group number: its pixel lines go to the
// analysis, its world lines to the later tiles, and it is drawn in its
// number's colour.
void drawchains(const z3dcamera* camera, const std::vector<edgechain>& chains) {
  if (chains.empty()) return;
  std::vector<zedgegroup>& groups = edgepassgroups();
  std::vector<zedgepath>& paths = edgepaths();
  beginedgelines(camera);
  for (const edgechain& chain : chains) {
    const int32_t n = gnextgroup++;
    zedgegroup g;
    g.number = n;
    g.rule = chain.front().rule;
    zedgepath path;
    path.number = n;
    for (const edgeseg& s : chain) {
      g.lines.push_back({s.a[0], s.a[1], s.b[0], s.b[1]});
      for (const float* w : {s.wa, s.wb})
        for (float v : {w[0], w[2], -w[1]}) path.ends.push_back(v);
    }
    groups.push_back(std::move(g));
    identitycolour(n);
    for (size_t k = 0; k + 2 < path.ends.size(); k += 3) glVertex3fv(&path.ends[k]);
    paths.push_back(std::move(path));
  }
  endedgelines();
}

// A polygon's normal by the sum of its edges' cross products.
void polygonnormal(const float* world, const int32_t* idx, int n, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float* p = &world[3 * static_cast<size_t>(idx[k])];
    const float* q = &world[3 * static_cast<size_t>(idx[(k + 1) % n])];
    out[0] += (p[1] - q[1]) * (p[2] + q[2]);
    out[1] += (p[2] - q[2]) * (p[0] + q[0]);
    out[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  const float l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (l > 0.0f)
    for (int k = 0; k < 3; ++k) out[k] /= l;
}

}  // namespace

std::vector<zedgegroup>& edgepassgroups() {
  static std::vector<zedgegroup> g;
  return g;
}

std::vector<zedgepath>& edgepaths() {
  static std::vector<zedgepath> p;
  return p;
}

int32_t& edgepasswire() {
  static int32_t wire = 0;
  return wire;
}

std::vector<zfaceidentity>& faceidentitytable() {
  static std::vector<zfaceidentity> t;
  return t;
}

std::vector<zedgeface> identityedgetable(const std::vector<zfaceidentity>& drawn) {
  std::vector<zedgeface> table;
  table.reserve(drawn.size());
  for (const zfaceidentity& e : drawn) {
    if (e.face == nullptr) continue;
    zedgeface f;
    f.face = e.face;
    f.design = e.design;
    f.basecode = e.first;
    f.surfacestep = e.twosurfaces ? 1 : 0;
    f.edges = outlineedgecodes(e.face);
    for (size_t k = 0; k < f.edges.size(); ++k)
      f.edges[k].offset = static_cast<int16_t>(identityedgeoffset(static_cast<int>(k), e.twosurfaces));
    table.push_back(std::move(f));
  }
  return table;
}

int32_t& faceidentitycounter() {
  static int32_t n = 0;
  return n;
}

namespace {
z3dcamera gpasscamera{};
bool gpasscameraset = false;
}  // namespace

const z3dcamera* edgepasscamera() { return gpasscameraset ? &gpasscamera : nullptr; }

void edgepassbegintile(int tile, const z3dcamera* camera) {
  if (camera != nullptr) {
    gpasscamera = *camera;
    gpasscameraset = true;
  }
  if (tile == 0) {
    // A picture drawn again (a retry at another size) starts afresh.
    gnextgroup = 1;
    edgepassgroups().clear();
    edgepaths().clear();
  }
  // Every tile draws the same faces in the same order: the table of the
  // last tile is the whole frame's.
  faceidentitycounter() = 0;
  faceidentitytable().clear();
}

void drawedgepassface(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr || camera == nullptr || d == nullptr || face == nullptr) return;
  std::vector<zwireline> outline, creases;
  wireframefacelines(doc, camera, d, face, &outline, &creases);
  // Fold lines shown are found first, so that an outline running along
  // one does not take its pixels.
  const bool foldsfirst = doc->foldmodel->creasepink != 0;
  std::vector<edgechain> chains;
  for (const std::vector<zwireline>* layer : {foldsfirst ? &creases : &outline, foldsfirst ? &outline : &creases}) {
    bool open = false;
    for (const zwireline& l : *layer) {
      edgeseg s;
      // The lines of a fold keep its rule, so that the traced tree can tell
      // them from the outline (a thick board's corner lines are rule 1).
      if (l.type > 1 && l.type != kWireKeepColour && isfoldtype(l.type) != 0) s.rule = l.type;
      std::copy(l.a, l.a + 3, s.wa);
      std::copy(l.b, l.b + 3, s.wb);
      if (!pixelofworld(camera, s.wa, s.a) || !pixelofworld(camera, s.wb, s.b)) {
        open = false;
        continue;
      }
      addtochains(&chains, &open, s);
    }
  }
  drawchains(camera, chains);
}

void solidpartedges(const z3dmesh& part, const float* world, const float* pixels, const uint8_t* placed, int edgemode,
                    std::vector<int32_t>* out) {
  out->clear();
  const int32_t nv = part.vertexcount();
  const int32_t npoly = static_cast<int32_t>(part.offsets.size()) - 1;
  if (nv <= 0 || npoly <= 0) return;
  // A polygon is usable when its corners are vertices of the part that
  // project; its indices then run from first to last.
  auto corners = [&](int32_t p, int32_t* first, int32_t* count) {
    const int32_t a = part.offsets[p], b = part.offsets[p + 1];
    if (a < 0 || b > static_cast<int32_t>(part.indices.size()) || b - a < 3) return false;
    for (int32_t k = a; k < b; ++k)
      if (part.indices[k] < 0 || part.indices[k] >= nv || !placed[part.indices[k]]) return false;
    *first = a;
    *count = b - a;
    return true;
  };
  std::vector<float> area, normals;
  // The polygons along each edge, bucketed by the edge's lower vertex (a
  // table addressed by the vertex itself): a neighbour is found among the
  // few edges of one vertex however large the part, and the buckets lie in
  // the vertices' order, as neighbouring polygons do.
  std::vector<int32_t> start;
  std::vector<std::pair<int32_t, int32_t>> bucket;  // the upper vertex, the polygon
  auto edgeslot = [&](int32_t a, int32_t b) { return std::min(a, b); };
  if (edgemode != 1) {
    area.assign(static_cast<size_t>(npoly), 0.0f);
    normals.assign(3 * static_cast<size_t>(npoly), 0.0f);
    start.assign(static_cast<size_t>(nv) + 1, 0);
    std::vector<uint8_t> usable(static_cast<size_t>(npoly), 0);
    for (int32_t p = 0; p < npoly; ++p) {
      int32_t first = 0, n = 0;
      if (!corners(p, &first, &n)) continue;
      usable[p] = 1;
      const int32_t* idx = &part.indices[first];
      // Facing the eye: counter-clockwise on the screen, whose rows run
      // downwards.
      double a2 = 0.0;
      for (int k = 0; k < n; ++k) {
        const float* u = &pixels[2 * static_cast<size_t>(idx[k])];
        const float* v = &pixels[2 * static_cast<size_t>(idx[(k + 1) % n])];
        a2 += static_cast<double>(u[0]) * -v[1] - static_cast<double>(v[0]) * -u[1];
      }
      area[p] = static_cast<float>(a2 / 2);
      polygonnormal(world, idx, n, &normals[3 * static_cast<size_t>(p)]);
      for (int k = 0; k < n; ++k) ++start[static_cast<size_t>(edgeslot(idx[k], idx[(k + 1) % n])) + 1];
    }
    for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    bucket.resize(static_cast<size_t>(start.back()));
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t p = 0; p < npoly; ++p) {
      if (usable[p] == 0) continue;
      const int32_t first = part.offsets[p], n = part.offsets[p + 1] - first;
      const int32_t* idx = &part.indices[first];
      for (int k = 0; k < n; ++k) {
        const int32_t a = idx[k], b = idx[(k + 1) % n];
        bucket[static_cast<size_t>(fill[static_cast<size_t>(edgeslot(a, b))]++)] = {std::max(a, b), p};
      }
    }
  }
  for (int32_t p = 0; p < npoly; ++p) {
    int32_t first = 0, n = 0;
    if (!corners(p, &first, &n)) continue;
    if (edgemode != 1 && !(area[p] > 0.0f)) continue;
    const int32_t* idx = &part.indices[first];
    out->push_back(-1);
    out->push_back(-1);
    for (int k = 0; k < n; ++k) {
      const int32_t a = idx[k], b = idx[(k + 1) % n];
      if (edgemode != 1) {
        // An edge between two faces seen from the front that meet
        // nearly flat shows nothing.
        const float* nk = &normals[3 * static_cast<size_t>(p)];
        bool smooth = false;
        const size_t lo = static_cast<size_t>(edgeslot(a, b));
        const int32_t hi = std::max(a, b);
        for (int32_t l = start[lo]; l < start[lo + 1]; ++l) {
          const int32_t q = bucket[static_cast<size_t>(l)].second;
          if (bucket[static_cast<size_t>(l)].first != hi || q == p || !(area[q] > 0.0f)) continue;
          const float* nq = &normals[3 * static_cast<size_t>(q)];
          smooth = nk[0] * nq[0] + nk[1] * nq[1] + nk[2] * nq[2] >= 0.866f;
          break;
        }
        if (smooth) {
          out->push_back(-1);
          out->push_back(-1);
          continue;
        }
      }
      out->push_back(a);
      out->push_back(b);
    }
  }
}

void drawedgepasssolid(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, int edgemode) {
  if (doc == nullptr || camera == nullptr || d == nullptr || d->model <= 0) return;
  const z3dmodel* model = designsolid(doc, d);
  if (model == nullptr) return;
  std::vector<edgechain> chains;
  std::vector<float> world, pixels;
  std::vector<uint8_t> placed;
  for (const z3dmesh& part : model->meshes) {
    const int32_t nv = part.vertexcount();
    const int32_t npoly = static_cast<int32_t>(part.offsets.size()) - 1;
    if (nv <= 0 || npoly <= 0) continue;
    world.assign(3 * static_cast<size_t>(nv), 0.0f);
    pixels.assign(2 * static_cast<size_t>(nv), 0.0f);
    placed.assign(static_cast<size_t>(nv), 0);
    for (int32_t k = 0; k < nv; ++k) {
      const zpt3 q = xformpt3d(zpt3{part.vertices[3 * k], part.vertices[3 * k + 1], part.vertices[3 * k + 2]},
                               d->transform);
      float* w = &world[3 * static_cast<size_t>(k)];
      w[0] = q.x, w[1] = q.y, w[2] = q.z;
      placed[k] = std::fabs(q.x) < 1e20f && std::fabs(q.y) < 1e20f && std::fabs(q.z) < 1e20f &&
                  pixelofworld(camera, w, &pixels[2 * static_cast<size_t>(k)]);
    }
    std::vector<int32_t> edges;
    solidpartedges(part, world.data(), pixels.data(), placed.data(), edgemode, &edges);
    bool open = false;
    for (size_t k = 0; k + 1 < edges.size(); k += 2) {
      const int32_t ea = edges[k], eb = edges[k + 1];
      if (ea < 0) {
        open = false;
        continue;
      }
      edgeseg s;
      std::memcpy(s.a, &pixels[2 * static_cast<size_t>(ea)], sizeof s.a);
      std::memcpy(s.b, &pixels[2 * static_cast<size_t>(eb)], sizeof s.b);
      std::memcpy(s.wa, &world[3 * static_cast<size_t>(ea)], sizeof s.wa);
      std::memcpy(s.wb, &world[3 * static_cast<size_t>(eb)], sizeof s.wb);
      addtochains(&chains, &open, s);
    }
  }
  drawchains(camera, chains);
}

void drawpathedges(const z3dcamera* camera) {
  const std::vector<zedgepath>& paths = edgepaths();
  if (paths.empty() || camera == nullptr) return;
  if (renderstate().d3d.device != 0) {
    // The Direct3D path: line lists of at most 8,192 vertices, drawn in
    // the same plain state, so that the identities stay exact.
    loadmodelmatrix(camera, nullptr);
    glDisable(GL_DITHER);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    std::vector<zcolouredvertex> batch;
    auto flush = [&]() {
      if (!batch.empty()) d3ddrawlinesonce(batch.data(), static_cast<int>(batch.size()));
      batch.clear();
    };
    for (const zedgepath& p : paths) {
      const uint32_t colour = linelistcolour(static_cast<uint32_t>(p.number) & 0xFFFFFFu);
      for (size_t k = 0; k + 5 < p.ends.size(); k += 6) {
        if (batch.size() + 2 > 8192) flush();
        batch.push_back(zcolouredvertex{{p.ends[k], p.ends[k + 1], p.ends[k + 2]}, colour});
        batch.push_back(zcolouredvertex{{p.ends[k + 3], p.ends[k + 4], p.ends[k + 5]}, colour});
      }
    }
    flush();
    glEnable(GL_DITHER);
    return;
  }
  beginedgelines(camera);
  for (const zedgepath& p : paths) {
    identitycolour(p.number);
    for (size_t k = 0; k + 2 < p.ends.size(); k += 3) glVertex3fv(&p.ends[k]);
  }
  endedgelines();
}

zitemtree* edgetree(zdoc_tag* doc, const std::vector<zedgepieces>& pieces) {
  zitemtree* root = newnamedtreenode("L");
  if (root == nullptr) return nullptr;
  addsectionnode(root, "L", 1, nullptr);
  zitemtree* layer = nullptr;
  int64_t visible = 0;
  for (const zedgepieces& p : pieces) {
    if (p.pieces.empty()) continue;
    int ln = 0, sn = 0;
    edgetreeplace(visible++, &ln, &sn);
    char name[16];
    if (sn == 1) {
      std::snprintf(name, sizeof name, "L%d", ln);
      layer = newnamedtreenode(name);
      addsectionnode(layer, name, ln, root);
      layer->header->parentnode = root;
    }
    std::snprintf(name, sizeof name, "D%d", sn);
    zitemtree* sub = newnamedtreenode(name);
    addsectionnode(sub, name, sn, layer);
    sub->header->parentnode = layer;
    int number = 0;
    for (const auto& piece : p.pieces)
      for (const zedgeline& l : piece) {
        zlineitem* item = newlinexy(l.x0, l.y0, l.x1, l.y1);
        if (item == nullptr) continue;
        item->typecode = p.rule;
        item->itemnum = static_cast<uint16_t>(std::min(++number, 29999));
        additemnode(doc, item, sub, nullptr);
      }
  }
  clearmsg();
  return root;
}

void swaplinerule(zitemtree* tree, int from, int to) {
  if (tree == nullptr) return;
  if (tree->kind == TREE_LEAF) {
    if (tree->item != nullptr && tree->item->type == ITEM_LINE) {
      auto* l = static_cast<zlineitem*>(tree->item);
      if (l->typecode == from) l->typecode = static_cast<int16_t>(to);
    }
    return;
  }
  swaplinerule(tree->left, from, to);
  swaplinerule(tree->right, from, to);
}

zitemtree* calcedgetree(zdoc_tag* doc, zview_tag* view, int* width, int* height, const zwnddata_tag* wnd) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr) return nullptr;
  z3dstate* st = doc->foldmodel;
  // The display settings the pass changes, given back at the end.
  const int32_t oldmode = st->viewmode;
  const int16_t graph = st->graphflag, axes = st->axesflag, dims = st->dimvisible, shinv = st->showinvisible;
  const int16_t backgd = st->backgroundflag, mates = st->showmates, shadow = st->shadowmode;
  const int32_t bgmode = st->backgroundmode, smooth = st->smoothedges;
  const z3dcamera camera = view->camera;
  zselnode3d* foldsel = st->foldselection;
  st->foldselection = nullptr;
  // A selected design would show in magenta, or as lines while it is
  // dragged, and its surfaces would be read as edges: the pass sees none.
  zselnode3d* designsel = st->designselection;
  st->designselection = nullptr;
  std::vector<std::pair<int16_t, int16_t>> marks;
  for (zfolddesign* d = st->designlist; d != nullptr; d = d->next) {
    marks.emplace_back(d->selected, d->moving);
    d->selected = d->moving = 0;
  }
  const uint32_t firstlight = st->lightcolour[0];
  st->lightcolour[0] = 0;
  st->viewmode = 4;
  st->graphflag = st->axesflag = st->dimvisible = st->showinvisible = 0;
  st->backgroundflag = st->showmates = st->shadowmode = 0;
  st->backgroundmode = 0;
  st->smoothedges = 0;  // blended edges would name groups that are not there
  // The alternative edges come from the faces drawn in their codes; a
  // scene without a shown face has none to give.
  const bool alternative = st->alternateedges != 0 && anyfaceshown(st);
  st->edgepass = alternative ? 2 : 1;
  edgepasswire() = oldmode;
  edgepassgroups().clear();
  gpasscameraset = false;
  edgepaths().clear();
  view->camera.background = 0x00FFFFFFu;
  view->camera.transparency = 0;
  const int usegl = guseopengl;
  if (!guseopengl && guseopenglbitmaps) guseopengl = 1;

  zitemtree* tree = nullptr;
  int w = 0, h = 0;
  zimageitem* image = nullptr;
  // The view stands in for a view of the picture's own: a view change the
  // user has under way in it is not the picture's to end.
  const int32_t dragstart = view->drag.startx;
  for (int limit : {kEdgeImageLimit, kEdgeImageRetryLimit}) {
    if (!edgeimagesize(view, wnd, limit, &w, &h)) break;
    image = offscreen3dimage(doc, view, w, h, nullptr, kRenderImage);
    if (image != nullptr) break;
  }
  view->drag.startx = dragstart;
  view->camera = camera;
  std::vector<zedgegroup> groups;
  groups.swap(edgepassgroups());
  std::vector<zedgepath>().swap(edgepaths());
  std::vector<zfaceidentity> faces;
  faces.swap(faceidentitytable());
  faceidentitycounter() = 0;
  st->edgepass = 0;
  if (alternative && image != nullptr && !faces.empty() && edgepasscamera() != nullptr) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int r = 0; r < h; ++r) getimagerowpixels(image, r, rgb.data() + static_cast<size_t>(r) * w * 3);
    // Red, the low byte of a code, comes first in a row: the walk reads
    // a pixel's first byte as its lowest.
    const zcodepicture picture{w, h, 3 * w, rgb.data()};
    // The walk measures in the picture's pixels and gives its lines y up;
    // the tree is given in the picture's pixels, y down, as the group
    // analysis gives it.
    z3dcamera cam = *edgepasscamera();
    cam.words[0] = w;
    cam.words[1] = h;
    tree = visibleedges(doc, identityedgetable(faces), st, &cam, picture);
    if (tree != nullptr) {
      const ztransform_tag flip{0.0f, static_cast<float>(h), 1.0f, 0.0f, 0.0f, -1.0f};
      zdoc_tag* saved = getcurdoc();
      setcurdoc(doc);
      transformsectionitems(doc, &flip, tree);
      setcurdoc(saved);
      clearmsg();
    }
  } else if (image != nullptr && !groups.empty()) {
    std::vector<zedgepieces> pieces;
    // A wire frame shows every edge, unless a window asks what it sees.
    if (oldmode != 1 || wnd != nullptr) {
      std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
      // The stored rows as they are: the picture was made from RGB rows.
      for (int r = 0; r < h; ++r) getimagerowpixels(image, r, rgb.data() + static_cast<size_t>(r) * w * 3);
      const zedgepicture picture{w, h, rgb.data()};
      pieces = analyseedgeimage(picture, groups, static_cast<int32_t>(groups.size()));
    } else {
      for (const zedgegroup& g : groups) pieces.push_back({g.number, {g.lines}, g.rule});
    }
    tree = edgetree(doc, pieces);
  }
  // Faces that meet at a fold both drew it: one copy is kept. The marker
  // type keeps the comparison to the edge lines themselves.
  if (tree != nullptr && oldmode != 1) {
    swaplinerule(tree, 1, 255);
    zdoc_tag* saved = getcurdoc();
    setcurdoc(doc);
    checkoverlapdefault(tree, tree, 0.1f);
    setcurdoc(saved);
    clearmsg();
    swaplinerule(tree, 255, 1);
  }
  const bool drawn = image != nullptr;
  destroyimageitem(&image);
  guseopengl = usegl;
  st->viewmode = oldmode;
  st->graphflag = graph, st->axesflag = axes, st->dimvisible = dims, st->showinvisible = shinv;
  st->backgroundflag = backgd, st->showmates = mates, st->shadowmode = shadow;
  st->backgroundmode = bgmode;
  st->smoothedges = smooth;
  st->foldselection = foldsel;
  st->designselection = designsel;
  st->lightcolour[0] = firstlight;
  size_t k = 0;
  for (zfolddesign* d = st->designlist; d != nullptr && k < marks.size(); d = d->next, ++k) {
    d->selected = marks[k].first;
    d->moving = marks[k].second;
  }
  if (width != nullptr) *width = drawn ? w : 0;
  if (height != nullptr) *height = drawn ? h : 0;
  return tree;
}

zitemtree* iCalcEdgesBitmap_impl(zdoc_tag* doc, zview_tag* view) { return calcedgetree(doc, view, nullptr, nullptr); }
