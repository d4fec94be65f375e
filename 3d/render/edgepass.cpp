#include "3d/render/edgepass.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/render/wireframe.h"
#include "core/fold/camera3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

int gnextgroup = 1;

bool pixelof(const z3dcamera* camera, const zfolddesign* d, zfoldface* face, float x, float y, float out[2],
             float world[3]) {
  const float p[2] = {x, y};
  zpt3 q, n;
  try {
    getfacepoint3d(const_cast<zfolddesign*>(d), face, p, &q, &n);
  } catch (...) {
    return false;
  }
  q = xformpt3d(q, d->transform);
  world[0] = q.x, world[1] = q.y, world[2] = q.z;
  float v[3];
  worldtoview3d(camera, world, v);
  z3dcamera c = *camera;
  viewtopixel3d(&c, v, &out[0], &out[1]);
  return std::isfinite(out[0]) && std::isfinite(out[1]) && (!camera->perspective || v[1] > 0.0f);
}

void identitycolour(int32_t n) { glColor3ub(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF); }

}  // namespace

std::vector<zedgegroup>& edgepassgroups() {
  static std::vector<zedgegroup> g;
  return g;
}

std::vector<zfaceidentity>& faceidentitytable() {
  static std::vector<zfaceidentity> t;
  return t;
}

int32_t& faceidentitycounter() {
  static int32_t n = 0;
  return n;
}

void edgepassbegintile() {
  gnextgroup = 1;
  // Every tile draws the same faces in the same order: the table of the
  // last tile is the whole frame's.
  faceidentitycounter() = 0;
  faceidentitytable().clear();
}

void drawedgepassface(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr || camera == nullptr || d == nullptr || face == nullptr) return;
  zitem* outline = nullptr;
  zitem* creases = nullptr;
  wireframelists(face, doc->foldmodel->creasepink != 0, &outline, &creases);
  // The lines as chains: a line whose projected start meets the previous
  // projected end carries the chain on.
  struct seg {
    float a[2], b[2], wa[3], wb[3];
  };
  std::vector<std::vector<seg>> chains;
  for (int layer = 0; layer < 2; ++layer) {
    bool open = false;
    for (const zitem* i = layer == 0 ? outline : creases; i != nullptr; i = i->next) {
      const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
      seg s;
      if (!pixelof(camera, d, face, g.startx, g.starty, s.a, s.wa) ||
          !pixelof(camera, d, face, g.endx, g.endy, s.b, s.wb)) {
        open = false;
        continue;
      }
      if (!open || std::fabs(chains.back().back().b[0] - s.a[0]) > 0.005f ||
          std::fabs(chains.back().back().b[1] - s.a[1]) > 0.005f)
        chains.emplace_back();
      chains.back().push_back(s);
      open = true;
    }
  }
  idelitemlist_impl(&outline);
  idelitemlist_impl(&creases);
  std::vector<zedgegroup>& groups = edgepassgroups();
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DITHER);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glBegin(GL_LINES);
  for (const auto& chain : chains) {
    const int32_t n = gnextgroup++;
    if (n > static_cast<int32_t>(groups.size())) {
      zedgegroup g;
      g.number = n;
      for (const seg& s : chain) g.lines.push_back({s.a[0], s.a[1], s.b[0], s.b[1]});
      groups.push_back(std::move(g));
    }
    identitycolour(n);
    for (const seg& s : chain) {
      glVertex3f(s.wa[0], s.wa[2], -s.wa[1]);
      glVertex3f(s.wb[0], s.wb[2], -s.wb[1]);
    }
  }
  glEnd();
  glEnable(GL_LIGHTING);
  glEnable(GL_DITHER);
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
        item->typecode = 1;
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

zitemtree* calcedgetree(zdoc_tag* doc, zview_tag* view, int* width, int* height) {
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
  st->viewmode = 4;
  st->graphflag = st->axesflag = st->dimvisible = st->showinvisible = 0;
  st->backgroundflag = st->showmates = st->shadowmode = 0;
  st->backgroundmode = 0;
  st->smoothedges = 0;  // blended edges would name groups that are not there
  st->edgepass = 1;
  edgepassgroups().clear();
  view->camera.background = 0x00FFFFFFu;
  view->camera.transparency = 0;
  const int usegl = guseopengl;
  if (!guseopengl && guseopenglbitmaps) guseopengl = 1;

  zitemtree* tree = nullptr;
  int w = 0, h = 0;
  zimageitem* image = nullptr;
  for (int limit : {kEdgeImageLimit, kEdgeImageRetryLimit}) {
    if (!edgeimagesize(view, nullptr, limit, &w, &h)) break;
    image = offscreen3dimage(doc, view, w, h, nullptr, kRenderImage);
    if (image != nullptr) break;
  }
  view->camera = camera;
  std::vector<zedgegroup> groups;
  groups.swap(edgepassgroups());
  st->edgepass = 0;
  if (image != nullptr && !groups.empty()) {
    std::vector<zedgepieces> pieces;
    if (oldmode != 1) {
      std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
      // The stored rows as they are: the picture was made from RGB rows.
      for (int r = 0; r < h; ++r) getimagerowpixels(image, r, rgb.data() + static_cast<size_t>(r) * w * 3);
      const zedgepicture picture{w, h, rgb.data()};
      pieces = analyseedgeimage(picture, groups, static_cast<int32_t>(groups.size()));
    } else {
      for (const zedgegroup& g : groups) pieces.push_back({g.number, {g.lines}});
    }
    tree = edgetree(doc, pieces);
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
  if (width != nullptr) *width = drawn ? w : 0;
  if (height != nullptr) *height = drawn ? h : 0;
  return tree;
}

zitemtree* iCalcEdgesBitmap_impl(zdoc_tag* doc, zview_tag* view) { return calcedgetree(doc, view, nullptr, nullptr); }
