// A bottle or jar drawn flat as a profile and its cross sections joins the
// 3D document as a placed model: its triangulated body becomes the model's
// part, a new design carries it.
#include "3d/render/loftjoin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "3d/render/groupimage.h"
#include "3d/render/loftedbody.h"
#include "3d/render/loftgroupmerge.h"
#include "3d/render/loftgroups.h"
#include "3d/render/loftprintmap.h"
#include "3d/render/viewvars.h"
#include "core/fold/designsecs.h"
#include "core/fold/unfolded.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/outlines.h"
#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/doccolours.h"

namespace {

constexpr int16_t kClassCrossSection = 19;
constexpr int16_t kClassLabel = 20;
constexpr int16_t kClassWrapLabel = 21;
constexpr int16_t kMarkerRule = 10;
constexpr int16_t kClassImageGroup = 991;

// A print colour's area: its section's class (above 1000, the colour's
// number modulo 1000) and the extent of its lines.
struct zloftcolour {
  int16_t classcode = 0;
  zsize_tag extent{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
};

// The profile, the cross sections and their marker lines of a design, the
// sections of the labels printed on it and its print colour areas.
struct zloftsource {
  std::vector<zgeomline> profile;
  std::vector<std::vector<zgeomline>> sections;
  std::vector<zgeomline> markers;
  std::vector<zitemtree*> labels;
  std::vector<zloftcolour> colours;
  // Picture groups and the like drawn beside the body: printed on it unless
  // they lie over the profile.
  std::vector<zitemtree*> candidates;
  // Sections made here for pictures drawn loose in the design.
  std::vector<zitemtree*> owned;
  ~zloftsource() {
    for (zitemtree*& t : owned) ideletetree_impl(&t);
  }
};

bool printcolourarea(int16_t classcode) { return classcode > 1000 && classcode < 2000; }

void addlineextent(const zgeomline& g, zsize_tag* e) {
  zsize_tag one;
  segmentextent(&g, &one);
  unionextent(&one, e);
}

// The lines of a print colour's area, wherever they lie below it.
void colourextent(zitemtree* section, zsize_tag* e) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->header != nullptr) {
      colourextent(n, e);
      return;
    }
    if (n->item != nullptr && n->item->type == ITEM_LINE) addlineextent(asline(n->item)->geom, e);
  });
}

// The body's print colour: the first print colour area lying over the
// profile gives its number; 0 when none does.
int bodycolournumber(const zloftsource& source) {
  zsize_tag profile{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  for (const zgeomline& g : source.profile) addlineextent(g, &profile);
  for (const zloftcolour& c : source.colours)
    if (extentsoverlap(&c.extent, &profile)) return c.classcode % 1000;
  return 0;
}

// Lines and arcs outside the cross-section sections draw the profile; each
// cross-section section (with what lies below it) is one section, its
// lines of the marker rule type its marker lines. Included designs are
// not walked: their items are not the design's own drawing.
bool holdsimage(zitemtree* section) {
  bool found = false;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found || n->kind == TREE_INCLUDE) return;
    if (n->header != nullptr) found = holdsimage(n);
    else found = n->item != nullptr && n->item->type == ITEM_IMAGE;
  });
  return found;
}

// The extent of what the section draws, from its items themselves.
zsize_tag drawnextent(zdoc_tag* doc, zitemtree* section) {
  zsize_tag e{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->header != nullptr) {
      const zsize_tag inner = drawnextent(doc, n);
      if (inner.xmin <= inner.xmax) unionextent(&inner, &e);
      return;
    }
    if (n->item == nullptr) return;
    zsize_tag one{};
    itemextent(doc, n->item, 0, &one);
    if (one.xmin <= one.xmax) unionextent(&one, &e);
  });
  clearmsg();
  return e;
}

bool textfirst(zitemtree* section) {
  zitemtree* first = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (first == nullptr && n->kind == TREE_LEAF) first = n;
  });
  return first != nullptr && first->item != nullptr && first->item->type == ITEM_TEXT;
}

void gatherloft(zitemtree* section, int current, zloftsource* out, bool nested = false) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->header != nullptr) {
      const int16_t code = n->header->classcode;
      if (code == kClassLabel || code == kClassWrapLabel) {
        // A label's artwork is printed on the body, never part of its shape.
        out->labels.push_back(n);
      } else if (current < 0 && (code == kClassImageGroup || code == kSectionClassImages ||
                                 (!nested && code != kClassCrossSection && !printcolourarea(code) && holdsimage(n)))) {
        // A picture group, or a group holding a picture, is print.
        out->candidates.push_back(n);
      } else if (current < 0 && printcolourarea(code)) {
        if (textfirst(n)) out->candidates.push_back(n);
        // So is a print colour's area: it may colour the body.
        zloftcolour c;
        c.classcode = n->header->classcode;
        colourextent(n, &c.extent);
        out->colours.push_back(c);
      } else if (current < 0 && n->header->classcode == kClassCrossSection) {
        out->sections.emplace_back();
        gatherloft(n, static_cast<int>(out->sections.size()) - 1, out);
      } else {
        gatherloft(n, current, out, true);
      }
      return;
    }
    const zitem* i = n->item;
    if (i != nullptr && i->type == ITEM_IMAGE && current < 0 && !nested) {
      // A picture drawn loose is a group of its own.
      zitemtree* own = newnamedtreenode("A");
      zitem* copy = icopyitem_impl(const_cast<zitem*>(i));
      if (copy != nullptr) {
        copy->next = nullptr;
        additemnode(nullptr, copy, own, nullptr);
        clearmsg();
        out->owned.push_back(own);
        out->candidates.push_back(own);
      } else {
        ideletetree_impl(&own);
      }
      return;
    }
    if (i == nullptr || i->type != ITEM_LINE) return;
    const zlineitem* l = asline(i);
    if (current < 0) out->profile.push_back(l->geom);
    else if (l->typecode == kMarkerRule) out->markers.push_back(l->geom);
    else out->sections[static_cast<size_t>(current)].push_back(l->geom);
  });
}

// The resolution asked for, else the design's own, else (when the design
// has none) the one the 3D document works with; whichever is taken, the
// default when it is negative.
float loftresolution(zdoc_tag* design, const z3dstate* s, float value) {
  if (std::isfinite(value) && value >= 0.0f) return value;
  float v = -1.0f;
  if (getrealvarbyname(design, "FOLDA.TRES", &v) == 0) {
    clearmsg();
    v = s != nullptr ? s->tolerance : -1.0f;
  }
  return std::isfinite(v) && v >= 0.0f ? v : 0.5f;
}

// The body's cells as the model's parts, each in the body's colour.
z3dmodel bodymodel(const zloftmodel& loft, const zfoldmaterial& material, const char* name) {
  z3dmodel m;
  m.id = 1;
  m.name = name;
  for (const zloftcell& c : loft.cells) {
    if (c.ntriangles() == 0) continue;
    z3dmesh part;
    part.vertices = c.points;
    part.texcoords = c.texcoords;
    part.indices = c.indices;
    part.offsets = c.starts;
    part.colour.base = material.diffuse;
    part.colour.ambient = material.ambient;
    part.colour.specular = material.specular;
    std::memcpy(part.colour.cmyk, material.cmyk, sizeof part.colour.cmyk);
    part.printgroup = c.groupnumber;
    m.meshes.push_back(std::move(part));
  }
  return m;
}

// The body stands centred on its own base: half its height below and
// above the scene's origin, as a folded design is centred on its extent.
void centrebody(const z3dmodel& m, zfolddesign* d) {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const z3dmesh& part : m.meshes)
    for (size_t v = 0; v + 2 < part.vertices.size(); v += 3)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], part.vertices[v + k]);
        hi[k] = std::max(hi[k], part.vertices[v + k]);
      }
  if (lo[0] > hi[0]) return;
  for (int k = 0; k < 3; ++k) d->transform.m[9 + k] = -(lo[k] + hi[k]) / 2;
}

// The lowest point of the profile: heights on the body are measured from it.
float profilebottom(const std::vector<zgeomline>& profile) {
  float lo = 1e30f;
  for (const zgeomline& g : profile) lo = std::min({lo, g.starty, g.endy});
  return lo < 1e30f ? lo : 0.0f;
}

void addline(zdoc_tag* doc, zitemtree* section, float x0, float y0, float x1, float y1, int number) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = 1;
  l->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, l, section, nullptr);
}

// The corners of a picture as four lines round it.
void addpicturequad(const zimageitem* im, zitem** list) {
  zcoord_tag c[4];
  if (im->fourcorner != 0) {
    c[0] = im->corners[0], c[1] = im->corners[1], c[2] = im->corners[3], c[3] = im->corners[2];
  } else {
    zsize_tag e{};
    imageextent(im, &e);
    if (!(e.xmax > e.xmin) || !(e.ymax > e.ymin)) return;
    c[0] = {e.xmin, e.ymin}, c[1] = {e.xmax, e.ymin}, c[2] = {e.xmax, e.ymax}, c[3] = {e.xmin, e.ymax};
  }
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(c[k].x, c[k].y, c[(k + 1) % 4].x, c[(k + 1) % 4].y);
    l->next = *list;
    *list = l;
  }
}

// What the artwork's outline is made of: copies of its lines, arcs and
// Beziers outside its picture groups, and the quadrilaterals of its
// pictures.
void outlinesource(zitemtree* section, bool picturesonly, zitem** list) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->kind != TREE_LEAF) {
      outlinesource(n, picturesonly || (n->header != nullptr && n->header->classcode == kSectionClassImages), list);
      return;
    }
    const zitem* i = n->item;
    if (i == nullptr) return;
    if (i->type == ITEM_IMAGE) {
      addpicturequad(static_cast<const zimageitem*>(i), list);
    } else if (!picturesonly && (i->type == ITEM_LINE || i->type == ITEM_BEZIER)) {
      zitem* copy = icopyitem_impl(const_cast<zitem*>(i));
      if (copy == nullptr) return;
      copy->next = *list;
      *list = copy;
    }
  });
}

// The points of an outline of lines and arcs, arcs in short chords.
void outlinepoints(const zitem* outline, std::vector<float>* out) {
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(const_cast<zitem*>(i))->geom;
    out->insert(out->end(), {g.startx, g.starty});
    if (g.radius < 0 || !(g.radius > 1e-6f) || !(std::fabs(g.sweep) > 1e-6f)) continue;
    const double a0 = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex);
    double sweep = g.sweep;
    // The sweep's sense from where the arc ends.
    const auto at = [&](double a) { return std::hypot(g.centrex + g.radius * std::cos(a) - g.endx,
                                                      g.centrey + g.radius * std::sin(a) - g.endy); };
    if (at(a0 - sweep) < at(a0 + sweep)) sweep = -sweep;
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / 0.1)), 1, 720);
    for (int k = 1; k < pieces; ++k) {
      const double a = a0 + sweep * k / pieces;
      out->insert(out->end(), {static_cast<float>(g.centrex + g.radius * std::cos(a)),
                               static_cast<float>(g.centrey + g.radius * std::sin(a))});
    }
  }
}

// The outer outline of the group's artwork (its holes left out), or none
// when the artwork draws no closed outline.
std::vector<float> artworkoutline(zdoc_tag* doc, zitemtree* artwork) {
  std::vector<float> out;
  zitem* list = nullptr;
  outlinesource(artwork, false, &list);
  if (list == nullptr) return out;
  expandbeziers(doc, &list);
  clearmsg();
  zitemtree* tree = nullptr;
  treeadditems(doc, list, 0, &tree);
  if (tree == nullptr) {
    idelitemlist_impl(&list);
    clearmsg();
    return out;
  }
  int status = 0;
  zitem* outline = outlineoftree(&tree, false, kHolesNone, &status);
  clearmsg();
  ideletetree_impl(&tree);
  outlinepoints(outline, &out);
  idelitemlist_impl(&outline);
  if (out.size() < 6 || !(outlinearea(out) > 1e-6)) out.clear();
  return out;
}

// The marker lines of the artwork (rule type 10, outside its picture
// groups) taken out of it; false when it has none, else their extent.
bool takemarkers(zitemtree* artwork, zsize_tag* extent) {
  bool any = false;
  *extent = {1e30f, -1e30f, 1e30f, -1e30f};
  // A node taken out may move its neighbours: each is looked for afresh.
  for (;;) {
    zitemtree* found = nullptr;
    const std::function<void(zitemtree*)> look = [&](zitemtree* section) {
      foreachsectionentry(section, [&](zitemtree* n) {
        if (found != nullptr || n->kind == TREE_INCLUDE) return;
        if (n->kind != TREE_LEAF) {
          if (n->header == nullptr || n->header->classcode != kSectionClassImages) look(n);
          return;
        }
        if (n->item != nullptr && n->item->type == ITEM_LINE && asline(n->item)->typecode == kMarkerRule) found = n;
      });
    };
    look(artwork);
    if (found == nullptr) return any;
    const zgeomline& g = asline(found->item)->geom;
    extent->xmin = std::min({extent->xmin, g.startx, g.endx}), extent->xmax = std::max({extent->xmax, g.startx, g.endx});
    extent->ymin = std::min({extent->ymin, g.starty, g.endy}), extent->ymax = std::max({extent->ymax, g.starty, g.endy});
    any = true;
    unlinktreenode(found);
    ideletetree_impl(&found);
  }
}

// The labels' artwork copied onto the body: overlapping ones merged where
// they were drawn, each then centred on the axis at its height above the
// profile's bottom (labels drawn apart at one height stay apart), classified by
// where they sit, each stored in the design's section as "G%d" with its
// artwork "ORIGINAL", its outline "CLIP" and its image (item 200), and laid
// onto the body. The body's cells gain one cell per label mapped.
std::vector<zmodelgroup> attachprintgroups(zdoc_tag* doc3d, zfolddesign* d, zitemtree* dsection,
                                           const std::vector<zitemtree*>& labels, float mirror, float bottom,
                                           zloftmodel* loft) {
  std::vector<zmodelgroup> out;
  if (labels.empty() || dsection == nullptr) return out;
  // The copies wait under a holder of their own while they are merged.
  zitemtree* holder = newnamedtreenode("");
  std::vector<zprintgroup> groups;
  int number = 0;
  for (zitemtree* label : labels) {
    zsize_tag e = label->extent;
    if (!(e.xmin <= e.xmax)) e = drawnextent(doc3d, label);
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    if (!(w > 0.005f) || !(h > 0.005f) || !std::isfinite(w + h)) continue;
    // Mirrored with the body, its height measured from the profile's bottom.
    const ztransform_tag t{0, -bottom, mirror, 0, 0, 1};
    zitemtree* copy = duplicatetree(label, &t);
    if (copy == nullptr) continue;
    ++number;
    addsectionnode(copy, "A", number, holder);
    zprintgroup g;
    g.kind = label->header->classcode == kClassWrapLabel ? LOFTGROUP_WRAPFULL : 0;
    g.number = number;
    g.section = copy;
    g.height = (e.ymin + e.ymax) / 2 - bottom;
    const float y0 = e.ymin - bottom, y1 = e.ymax - bottom;
    const float x0 = std::min(mirror * e.xmin, mirror * e.xmax), x1 = x0 + w;
    // Marker lines say where the label's middle is; they are not printed.
    zsize_tag marks{};
    if (takemarkers(copy, &marks)) {
      g.centrex = 0.5f * (marks.xmin + marks.xmax);
      g.height = 0.5f * (marks.ymin + marks.ymax);
      g.marked = true;
    }
    g.outline = artworkoutline(doc3d, copy);
    if (g.outline.empty()) g.outline = {x0, y0, x1, y0, x1, y1, x0, y1};
    groups.push_back(std::move(g));
  }
  mergeprintgroups(&groups);
  // Each group, merged or not, onto the axis.
  for (zprintgroup& g : groups) {
    auto* artwork = static_cast<zitemtree*>(g.section);
    if (artwork == nullptr) continue;
    const zgroupextent e = groupextent(g);
    const float cx = g.marked ? g.centrex : 0.5f * (e.xmin + e.xmax);
    for (size_t k = 0; k < g.outline.size(); k += 2) g.outline[k] -= cx;
    const ztransform_tag t{-cx, 0, 1, 0, 0, 1};
    zitemtree* moved = duplicatetree(artwork, &t);
    if (moved == nullptr) continue;
    zitemtree* parent = artwork->parent;
    const int16_t itemnumber = artwork->firstnum;
    unlinktreenode(artwork);
    ideletetree_impl(&artwork);
    moved->firstnum = moved->lastnum = itemnumber;
    ijointree_impl(moved, parent);
    g.section = moved;
  }
  classifyprintgroups(*loft, groupscontinue, &groups);
  int n = 0;
  for (zprintgroup& g : groups) {
    auto* artwork = static_cast<zitemtree*>(g.section);
    if (artwork == nullptr) continue;
    g.number = ++n;
    unlinktreenode(artwork);
    // A lid or a base print is laid flat about its own middle: its artwork,
    // and so its picture, move with its outline.
    if (g.kind == LOFTGROUP_TOP || g.kind == LOFTGROUP_BOTTOM) {
      const zgroupextent e = groupextent(g);
      const float c = 0.5f * (e.ymin + e.ymax);
      if (std::fabs(c) > 0.005f) {
        const ztransform_tag t{0, -c, 1, 0, 0, 1};
        if (zitemtree* moved = duplicatetree(artwork, &t)) {
          for (size_t k = 1; k < g.outline.size(); k += 2) g.outline[k] -= c;
          ideletetree_impl(&artwork);
          artwork = moved;
        }
      }
    }
    char name[16];
    std::snprintf(name, sizeof name, "G%d", n);
    zitemtree* gs = newnamedtreenode(name);
    addsectionnode(gs, name, 10 * n + 90, dsection);
    addsectionnode(artwork, "ORIGINAL", 90, gs);
    // The outline as the image's frame; the image is made before the
    // outline joins the section, which it would otherwise show.
    zitem* frame = nullptr;
    const std::vector<float>& o = g.outline;
    const size_t np = o.size() / 2;
    for (size_t k = np; k-- > 0;) {
      const size_t j = (k + 1) % np;
      zlineitem* l = newlinexy(o[2 * k], o[2 * k + 1], o[2 * j], o[2 * j + 1]);
      l->next = frame;
      frame = l;
    }
    zmodelgroup mg;
    mg.kind = g.kind;
    mg.number = n;
    mg.section = gs;
    zimageitem* image = makegroupimage(doc3d, d, &mg, frame, 0, 0);
    clearmsg();
    idelitemlist_impl(&frame);
    zitemtree* clip = newnamedtreenode("CLIP");
    addsectionnode(clip, "CLIP", 100, gs);
    for (size_t k = 0; k < np; ++k) {
      const size_t j = (k + 1) % np;
      addline(doc3d, clip, o[2 * k], o[2 * k + 1], o[2 * j], o[2 * j + 1], static_cast<int>(10 * (k + 1)));
    }
    if (image != nullptr) {
      ashdr(image)->itemnum = 200;
      additemnode(doc3d, image, gs, nullptr);
    }
    g.section = gs;
    g.clip = clip;
    g.image = image;
    for (float& v : g.box) v = 0.0f;
    mapprintgroup(loft, &g);
    mg.clip = clip;
    mg.image = image;
    out.push_back(mg);
  }
  ideletetree_impl(&holder);
  return out;
}

}  // namespace

namespace {

// The sections "G%d" of a body's design section in number order.
std::vector<std::pair<int, zitemtree*>> groupsections(zdoc_tag* doc, zfolddesign* d) {
  std::vector<std::pair<int, zitemtree*>> found;
  zitemtree* section = d->facesection != nullptr ? d->facesection : finddessec(doc, d);
  clearmsg();
  if (section != nullptr)
    foreachsectionentry(section, [&](zitemtree* e) {
      int k = 0;
      if (e->header != nullptr && e->firstnum <= 30000 && std::sscanf(e->header->name, "G%d", &k) == 1 && k > 0)
        found.emplace_back(k, e);
    });
  return found;
}

z3dmodel* modelof(z3dstate* s, const zfolddesign* d) {
  if (d->model <= 0 || static_cast<size_t>(d->model) > s->scene.models.size()) return nullptr;
  return &s->scene.models[static_cast<size_t>(d->model - 1)];
}

}  // namespace

void linkmodelgroups(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // Copies of a body share its model, and their own sections hold no
  // groups: a model is linked once, from the first of its designs whose
  // section holds them, so that a copy never unlinks the body's prints.
  std::vector<uint8_t> linked(s->scene.models.size(), 0);
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    z3dmodel* m = modelof(s, d);
    if (m == nullptr || m->printgroups.empty() || linked[static_cast<size_t>(d->model - 1)] != 0) continue;
    // The groups' sections "G%d" in number order give the groups their
    // numbers in list order.
    const std::vector<std::pair<int, zitemtree*>> found = groupsections(doc, d);
    if (found.empty()) continue;
    linked[static_cast<size_t>(d->model - 1)] = 1;
    for (size_t g = 0; g < m->printgroups.size(); ++g) {
      zmodelgroup& group = m->printgroups[g];
      group.section = nullptr;
      group.clip = nullptr;
      group.image = nullptr;
      if (g >= found.size()) continue;
      group.number = found[g].first;
      group.section = found[g].second;
      group.clip = findsubsection(group.section, "CLIP");
      clearmsg();
      foreachsectionentry(group.section, [&](zitemtree* e) {
        if (e->kind == TREE_LEAF && e->firstnum == 200 && e->item != nullptr && e->item->type == ITEM_IMAGE)
          group.image = e->item;
      });
      for (z3dmesh& part : m->meshes)
        if (part.printgroup == static_cast<int32_t>(g + 1)) part.textureimage = group.image;
    }
  }
}

namespace {

// The corners of the part's triangle starting at index t; false when one
// of its indices lies outside the part's points.
bool trianglecorners(const z3dmesh& part, size_t t, const float* p[3]) {
  const size_t nv = part.vertices.size() / 3;
  for (int k = 0; k < 3; ++k) {
    const int32_t i = part.indices[t + static_cast<size_t>(k)];
    if (i < 0 || static_cast<size_t>(i) >= nv) return false;
    p[k] = &part.vertices[3 * static_cast<size_t>(i)];
  }
  return true;
}

// The body's extent along one axis; false when it has none.
bool bodyrange(const z3dmodel& m, int axis, float* lo, float* hi) {
  *lo = 1e30f, *hi = -1e30f;
  for (const z3dmesh& part : m.meshes)
    for (size_t v = static_cast<size_t>(axis); v < part.vertices.size(); v += 3)
      *lo = std::min(*lo, part.vertices[v]), *hi = std::max(*hi, part.vertices[v]);
  return *hi > *lo;
}

// The length of the body's cut at the height: the pieces each triangle of
// its parts leaves on the level plane there.
double perimeterat(const z3dmodel& m, float h) {
  double total = 0;
  for (const z3dmesh& part : m.meshes) {
    for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
      const float* p[3];
      if (!trianglecorners(part, t, p)) continue;
      float cut[2][2];
      int n = 0;
      for (int k = 0; k < 3 && n < 2; ++k) {
        const float* a = p[k];
        const float* b = p[(k + 1) % 3];
        const bool above = a[2] >= h, babove = b[2] >= h;
        if (above == babove) continue;
        const float f = (h - a[2]) / (b[2] - a[2]);
        cut[n][0] = a[0] + f * (b[0] - a[0]);
        cut[n][1] = a[1] + f * (b[1] - a[1]);
        ++n;
      }
      if (n == 2) total += std::hypot(cut[1][0] - cut[0][0], cut[1][1] - cut[0][1]);
    }
  }
  return total;
}

// Whether a group of the width over the height range wraps all the way
// round the body: its width reaches the mean of the longest and the
// shortest cut of the body within the range.
bool wrapsround(const z3dmodel& m, float ymin, float ymax, float width) {
  float lo, hi;
  if (!bodyrange(m, 2, &lo, &hi)) return false;
  const float inset = std::min(0.01f, 0.25f * (hi - lo));
  double most = -1, least = 1e30;
  for (float h : {ymin, 0.5f * (ymin + ymax), ymax}) {
    const double p = perimeterat(m, std::clamp(h, lo + inset, hi - inset));
    if (!(p > 0)) continue;
    most = std::max(most, p), least = std::min(least, p);
  }
  return most > 0 && width >= 0.5 * (most + least);
}

// Whether the group's printed parts lie on the far side of the body: the
// centre of their surface stands behind the middle of the body's depth by
// over a quarter of it. A group carrying on from the one before was laid
// onto the back, every other side group onto the front; a group wrapping
// round has its centre near the middle.
bool printedbehind(const z3dmodel& m, int32_t number) {
  float lo, hi;
  if (!bodyrange(m, 1, &lo, &hi)) return false;
  double area = 0, moment = 0;
  for (const z3dmesh& part : m.meshes) {
    if (part.printgroup != number) continue;
    for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
      const float* p[3];
      if (!trianglecorners(part, t, p)) continue;
      double u[3], w[3];
      for (int k = 0; k < 3; ++k) u[k] = double(p[1][k]) - p[0][k], w[k] = double(p[2][k]) - p[0][k];
      const double a = 0.5 * std::sqrt(std::pow(u[1] * w[2] - u[2] * w[1], 2) + std::pow(u[2] * w[0] - u[0] * w[2], 2) +
                                       std::pow(u[0] * w[1] - u[1] * w[0], 2));
      area += a;
      moment += a * (double(p[0][1]) + p[1][1] + p[2][1]) / 3;
    }
  }
  if (!(area > 0)) return false;
  return moment / area > 0.5 * (double(lo) + hi) + 0.25 * (double(hi) - lo);
}

bool sidegroup(int16_t kind) { return kind >= LOFTGROUP_SIDE && kind <= LOFTGROUP_WRAPFULL; }

// A reopened group gets its image again, rendered from its artwork over
// its outline, and its kind from where it sits on the body: bottom, top or
// side; a side group after another side group carries on from it when it
// was printed on the far side; else one wrapping all the way round is of
// the wrapping kinds. The group is the model's group of the number; the
// kind before it is its predecessor's.
void rebuildgroup(zdoc_tag* doc, zfolddesign* d, const z3dmodel& m, int32_t number, int16_t before,
                  zmodelgroup* g) {
  if (g->section == nullptr || g->clip == nullptr) return;
  std::vector<float> outline;
  zitem* frame = nullptr;
  zitem** tail = &frame;
  foreachsectionentry(g->clip, [&](zitemtree* e) {
    if (e->kind != TREE_LEAF || e->item == nullptr || e->item->type != ITEM_LINE) return;
    const zgeomline& l = asline(e->item)->geom;
    outline.push_back(l.startx);
    outline.push_back(l.starty);
    *tail = icopyitem_impl(e->item);
    (*tail)->next = nullptr;
    tail = &(*tail)->next;
  });
  if (outline.size() >= 6) {
    zprintgroup shape;
    shape.outline = outline;
    const zgroupextent e = groupextent(shape);
    float top = -1e30f;
    for (const z3dmesh& part : m.meshes)
      for (size_t v = 2; v < part.vertices.size(); v += 3) top = std::max(top, part.vertices[v]);
    const float h = 0.5f * (e.ymin + e.ymax), w = e.xmax - e.xmin;
    if (h <= 0.005f) g->kind = LOFTGROUP_BOTTOM;
    else if (h >= top - 0.005f) g->kind = LOFTGROUP_TOP;
    else if (sidegroup(before) && printedbehind(m, number)) g->kind = LOFTGROUP_CONTINUED;
    else if (!wrapsround(m, e.ymin, e.ymax, w)) g->kind = LOFTGROUP_SIDE;
    else g->kind = outlinearea(outline) >= 0.95 * w * (e.ymax - e.ymin) ? LOFTGROUP_WRAPFULL : LOFTGROUP_WRAP;
  }
  zitemtree* artwork = findsubsection(g->section, "ORIGINAL");
  clearmsg();
  zimageitem* image = nullptr;
  if (artwork != nullptr && frame != nullptr) {
    zmodelgroup art = *g;
    art.section = artwork;
    image = makegroupimage(doc, d, &art, frame, 0, 0);
    clearmsg();
  }
  idelitemlist_impl(&frame);
  if (image == nullptr) return;
  // The new image takes the old one's place.
  zitemtree* old = nullptr;
  foreachsectionentry(g->section, [&](zitemtree* e) {
    if (e->kind == TREE_LEAF && e->firstnum == 200 && e->item != nullptr && e->item->type == ITEM_IMAGE) old = e;
  });
  if (old != nullptr) {
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  ashdr(image)->itemnum = 200;
  additemnode(doc, image, g->section, nullptr);
  g->image = image;
}

}  // namespace

void rebuildloftmodels(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  bool rebuilt = false;
  std::vector<std::pair<zfolddesign*, size_t>> bodies;
  std::vector<uint8_t> seen(s->scene.models.size(), 0);
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    z3dmodel* m = modelof(s, d);
    // The first design placing a model whose section holds groups speaks
    // for it (a copy's own section holds none); a model that still has its
    // groups was never saved.
    if (m == nullptr || seen[static_cast<size_t>(d->model - 1)] != 0 || !m->printgroups.empty()) continue;
    const size_t groups = groupsections(doc, d).size();
    if (groups == 0) continue;
    seen[static_cast<size_t>(d->model - 1)] = 1;
    // A saved printed part carries its group's place in the list as its
    // texture word, with its texture coordinates; other words are real
    // texture numbers and stay.
    bool any = false;
    for (z3dmesh& part : m->meshes) {
      const bool coords = !part.texcoords.empty() && part.texcoords.size() == 2 * part.vertices.size() / 3;
      if (!coords || part.printgroup != 0 || part.texture < 1 || static_cast<size_t>(part.texture) > groups) continue;
      part.printgroup = part.texture;
      part.texture = 0;
      any = true;
    }
    if (!any) continue;
    m->printgroups.resize(groups);
    bodies.emplace_back(d, static_cast<size_t>(d->model - 1));
    rebuilt = true;
  }
  if (!rebuilt) return;
  linkmodelgroups(doc);
  for (const auto& [d, k] : bodies) {
    z3dmodel& m = s->scene.models[k];
    for (size_t g = 0; g < m.printgroups.size(); ++g) {
      rebuildgroup(doc, d, m, static_cast<int32_t>(g + 1), g > 0 ? m.printgroups[g - 1].kind : int16_t{0},
                   &m.printgroups[g]);
      for (z3dmesh& part : m.meshes)
        if (part.printgroup == static_cast<int32_t>(g + 1)) part.textureimage = m.printgroups[g].image;
    }
  }
}

zfolddesign* buildsolid(zdoc_tag* doc3d, zdoc_tag* design, zview_tag* view, float value, int* code,
                        zitem** errors) {
  (void)view;
  int localcode = 0;
  if (code == nullptr) code = &localcode;
  *code = 0;
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || design == nullptr || design->rootsection == nullptr) {
    *code = LOFT_PROFILEAXIS;
    return nullptr;
  }
  zloftsource source;
  gatherloft(design->rootsection, -1, &source);
  {
    // What is drawn over the profile belongs to the body's shape or colour,
    // not its print.
    zsize_tag over{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
    for (const zgeomline& g : source.profile) addlineextent(g, &over);
    for (zitemtree* c : source.candidates) {
      const zsize_tag e = drawnextent(design, c);
      if (e.xmin <= e.xmax && !extentsoverlap(&e, &over)) source.labels.push_back(c);
    }
  }
  // Without the variable the design is drawn as seen from the front.
  float side = 0.0f;
  if (getrealvarbyname(design, "SIDE", &side) == 0 || !std::isfinite(side)) side = 0.0f;
  clearmsg();
  const int16_t sidecode = side > 0.0f ? 1 : 0;
  zloftmodel loft;
  std::vector<zgeomline> erroritems;
  // A print colour the design's colour table does not hold leaves the default.
  const int colournumber = bodycolournumber(source);
  float ink[4];
  const bool inked =
      colournumber > 0 && readcolourentry(design, false, colournumber, &ink[0], &ink[1], &ink[2], &ink[3], nullptr);
  clearmsg();
  const uint32_t colour = inked ? printcolourrgb(design, colournumber) : kLoftDefaultColour;
  clearmsg();
  const float resolution = loftresolution(design, doc3d->foldmodel, value);
  // The document works at that resolution from now on, body or not.
  doc3d->foldmodel->tolerance = resolution;
  *code = makeloftedbody(source.profile, source.sections, source.markers, sidecode, resolution, colour, &loft,
                         &erroritems);
  if (*code != LOFT_OK) {
    if (errors != nullptr)
      for (const zgeomline& g : erroritems) appendgeomitem(&g, 1, errors);
    return nullptr;
  }
  z3dstate* s = doc3d->foldmodel;
  zfolddesign* d = newfolddesign();
  setmaterialfromcolour(&d->outside, colour, 0.0f);
  d->inside = d->outside;
  char name[kDocFileNameSize] = {};
  if (!getdocfilename(design, name, sizeof name) || name[0] == '\0') std::strcpy(name, "BODY");
  std::snprintf(d->designname, sizeof d->designname, "%s", name);
  // The first design of a document brings its lights along.
  if (s->designlist == nullptr) readlightvars(design, doc3d);
  clearmsg();
  appenddesign(s, d);
  int count = 0;
  for (const zfolddesign* x = s->designlist; x != nullptr; x = x->next) ++count;
  // The design's section holds the labels' groups.
  adddesignsecs(doc3d, nullptr, count - 1, 1, 1);
  d->facesection = finddessec(doc3d, d);
  clearmsg();
  std::vector<zmodelgroup> groups = attachprintgroups(doc3d, d, d->facesection, source.labels,
                                                      sidecode > 0 ? -1.0f : 1.0f, profilebottom(source.profile),
                                                      &loft);
  z3dmodel model = bodymodel(loft, d->outside, name);
  model.printgroups = std::move(groups);
  s->scene.models.push_back(std::move(model));
  d->model = static_cast<int32_t>(s->scene.models.size());
  centrebody(s->scene.models.back(), d);
  linkmodelgroups(doc3d);
  // The scene's extent takes the body in when it is next asked for.
  for (int i = 0; i < 3; ++i) {
    s->sceneextent[i] = 1e11f;
    s->sceneextent[3 + i] = -1e11f;
  }
  return d;
}
