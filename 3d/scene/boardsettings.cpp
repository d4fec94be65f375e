// Papers, flutes, colours and board textures of the selected 3D designs. A change to a
// design reaches every copy of it (the designs sharing its master), so that
// copies never show a board or colour their master does not have.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "3d/scene/boardsettings.h"

#include "3d/render/displayrelease.h"
#include "3d/render/foldmodelservices.h"
#include "3d/render/glcontext.h"
#include "3d/render/gluedraw.h"
#include "3d/render/printimages.h"
#include "3d/render/recordgraphics.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/displaydata.h"
#include "core/fold/facefills.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/gluegroups.h"
#include "core/fold/undo3d.h"
#include "core/fold/render3d.h"
#include "core/fold/renderrecord.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/pencolours.h"
#include "korvid/context.h"
#include "korvid/rasterimages.h"

// The section maker of the board textures, declared here alone: its header
// and the renderer's state both name a tile grid of their own.
zitemtree* addsubsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int classcode);
// The torn-top set-up of the fold model, for the same reason.
int reboardsetup(zdoc_tag* doc, zfolddesign* design);

namespace {

z3dstate* curstate3d() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

bool crosssectionmode(const z3dstate* s) { return s->csecactive != 0 && s->csecdesign != nullptr; }

// The selected designs, each once.
std::vector<zfolddesign*> selecteddesigns(z3dstate* s) {
  std::vector<zfolddesign*> out;
  for (zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && std::find(out.begin(), out.end(), n->design) == out.end()) out.push_back(n->design);
  return out;
}

// What the board, paper and texture setters change: the selected designs,
// or while a cross section is being drawn the design it builds (its
// master when it has one).
std::vector<zfolddesign*> targets(z3dstate* s) {
  if (!crosssectionmode(s)) {
    // A glued body keeps its board as a whole: its designs are left out.
    std::vector<zfolddesign*> out = selecteddesigns(s);
    out.erase(std::remove_if(out.begin(), out.end(), [](const zfolddesign* d) { return d->gluegroup != nullptr; }),
              out.end());
    return out;
  }
  zfolddesign* d = s->csecdesign;
  return {d->masterp != nullptr ? d->masterp : d};
}

// The other designs sharing the design's master.
template <class Fn>
void eachcopy(z3dstate* s, const zfolddesign* d, Fn fn) {
  const zfolddesign* m = masterof(d);
  for (zfolddesign* o = s->designlist; o != nullptr; o = o->next)
    if (o != d && masterof(o) == m) fn(o);
}

// The board build-up taken over by the copies of the changed designs.
void copiesfollowboard(z3dstate* s, const std::vector<zfolddesign*>& changed) {
  for (zfolddesign* d : changed) eachcopy(s, d, [&](zfolddesign* o) { o->board = d->board; });
}

void changedlook(z3dstate* s) {
  zdoc_tag* doc = getcurdoc();
  releasedesigngraphics(doc, false);
  s->selshown = 0;
}

void setname(std::string* to, const char* name) {
  if (name == nullptr) return;
  std::string n = name;
  if (n.size() > 40) n.resize(40);
  *to = n;
}

// The face records of the glue group that the selection holds singly: the
// faces of entries of the group's designs and the faces chained under them.
std::vector<zgluefacerec*> selectedgluefaces(const z3dstate* s, zgluegroup* g) {
  std::vector<zgluefacerec*> out;
  if (s == nullptr || g == nullptr) return out;
  auto take = [&](void* face) {
    zgluefacerec* r = gluefacerecord(g, static_cast<const zfoldface*>(face));
    if (r != nullptr && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  };
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    if (n->design == nullptr || n->design->gluegroup != g || n->second == nullptr) continue;
    take(n->second);
    for (const zselnode3d* c = n->chain; c != nullptr; c = c->next)
      if (c->second != nullptr) take(c->second);
  }
  return out;
}

// A colour change of one kind on a material (0 whole, 1 ambient, 2
// diffuse, 3 specular with the gloss from it, 4 emission).
void applycolour(zfoldmaterial* mat, int what, uint32_t rgb) {
  switch (what) {
    case 0:
      setmaterialfromcolour(mat, rgb, mat->specularpercent);
      break;
    case 1:
      mat->ambient = rgb;
      break;
    case 2:
      mat->diffuse = rgb;
      break;
    case 3: {
      mat->specular = rgb;
      const int top = std::max({rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF});
      mat->specularpercent = static_cast<float>(top / 2.55);
      break;
    }
    case 4:
      mat->emission = rgb;
      break;
    default:
      break;
  }
}

// Each design of a glue group shows the largest transparency of its
// group's faces.
void gluedtransparency(z3dstate* s) {
  for (zgluegroup* g = s->gluegroups; g != nullptr; g = g->next) {
    float top = 0.0f;
    for (const zgluefacerec& r : g->faces) top = std::max(top, r.transparency);
    for (zfolddesign* d : g->designs) d->transparency = top;
  }
}

}  // namespace

zfolddesign* textureowner(zfolddesign* d) {
  zfolddesign* own = d->masterp != nullptr ? d->masterp : d;
  const z3dstate* s = d->texgroup > 0 ? curstate3d() : nullptr;
  if (s == nullptr) return own;
  for (zfolddesign* o = s->designlist; o != nullptr; o = o->next)
    if (o->texgroup == d->texgroup && (o->masterp == nullptr || o->masterp == o)) return o;
  return own;
}

int groupfollows(zdoc_tag* doc, zfolddesign* d) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || d == nullptr || d->ingroup == 0 || d->groupindex > 0 || d->texgroup <= 0) return 0;
  int n = 0;
  for (zfolddesign* o = s->designlist; o != nullptr; o = o->next) {
    if (o == d || o->texgroup != d->texgroup) continue;
    // The caliper stays each design's own.
    o->reals3[2] = d->reals3[2];
    o->outside = d->outside;
    o->inside = d->inside;
    o->transparency = d->transparency;
    o->reversed = d->reversed;
    o->edgecrush = d->edgecrush;
    o->grain = d->grain;
    o->edgeband = d->edgeband;
    std::memcpy(o->flutecode, d->flutecode, sizeof o->flutecode);
    std::memcpy(o->boarddesc, d->boarddesc, sizeof o->boarddesc);
    o->board = d->board;
    releasedesigndisplay(doc, getcurview(), o, 0);
    ++n;
  }
  return n;
}

namespace {

// The texture image of a side, kept as item side x 100 of the owner's
// "BOARD" section; the section is made when asked and missing.
zitemtree* boardsection(zfolddesign* owner, bool make) {
  if (owner->facesection == nullptr) return nullptr;
  zitemtree* b = findsubsection(owner->facesection, "BOARD");
  clearmsg();
  if (b == nullptr && make) b = addsubsection(getcurdoc(), owner->facesection, "BOARD", 5, 0);
  return b;
}

zitemtree* sideleaf(zitemtree* board, int side) {
  if (board == nullptr) return nullptr;
  zitemtree* leaf = nullptr;
  finditembynum(board, side * 100, &leaf);
  clearmsg();
  return leaf != nullptr && leaf->kind == TREE_LEAF && leaf->item != nullptr && leaf->item->type == ITEM_IMAGE
             ? leaf
             : nullptr;
}

zimageitem* sideimage(zfolddesign* d, int side) {
  zitemtree* leaf = sideleaf(boardsection(textureowner(d), false), side);
  return leaf != nullptr ? asimage(leaf->item) : nullptr;
}

// The tiles are as wide as the board's flutes are now.
void placeside(zfolddesign* d, int side) {
  if (zimageitem* im = sideimage(d, side)) {
    setboardflutepitches(d);
    placeboardtexture(d, side, im);
  }
}

bool validside(int side) { return side >= 1 && side <= 3; }

int16_t sidebit(int side) { return static_cast<int16_t>(1 << (side - 1)); }
int16_t definedbit(int side) { return static_cast<int16_t>(1 << (side + 3)); }

zimageitem* copyone(const zimageitem* image) {
  zitem* one = const_cast<zimageitem*>(image);
  zitem* keep = one->next;
  one->next = nullptr;
  zitem* tail = nullptr;
  zitem* c = icopyitemlist_impl(one, &tail);
  one->next = keep;
  return c != nullptr ? asimage(c) : nullptr;
}

// The loaded picture becomes the side's texture of the design's owner (the
// picture it shows already stays; only its placement is new) and the side
// is switched on.
bool takeboardpicture(zfolddesign* d, int side, const zimageitem* loaded) {
  zfolddesign* o = textureowner(d);
  zitemtree* board = boardsection(o, true);
  if (board == nullptr) return false;
  zitemtree* leaf = sideleaf(board, side);
  zimageitem* im = leaf != nullptr ? asimage(leaf->item) : nullptr;
  if (im == nullptr || im->shared == nullptr || im->shared != loaded->shared) {
    if (leaf != nullptr) {
      unlinktreenode(leaf);
      ideletetree_impl(&leaf);
    }
    im = copyone(loaded);
    if (im == nullptr) return false;
    im->itemnum = static_cast<uint16_t>(side * 100);
    zitemtree* node = nullptr;
    additemnode(getcurdoc(), im, board, &node);
  }
  setboardflutepitches(d);
  placeboardtexture(d, side, im);
  o->texflags = static_cast<int16_t>(o->texflags | sidebit(side) | definedbit(side));
  // The print pictures drawn from the old picture are made again.
  releasedesignside(getcurdoc(), d, side);
  return true;
}

// What a board-properties change did to a design.
struct zboardchange {
  bool geometry = false, appearance = false, sides = false, visibility = false;
  bool gluelook = false;  // the look of the design's glued body changed
};

void setgloss(zfoldmaterial* m, float gloss, zboardchange* c) {
  if (!std::isfinite(gloss)) return;
  if (std::fabs(m->specularpercent - gloss) > 0.01f) c->appearance = true;
  const uint32_t ambient = m->ambient, emission = m->emission;
  setmaterialfromcolour(m, m->diffuse, gloss);
  m->ambient = ambient;
  m->emission = emission;
}

void applyboard(zdoc_tag* doc, zfolddesign* d, const zboardrec& r, bool* undoopen, zboardchange* c) {
  auto on = [&](int flag) { return r.apply[flag] != 0; };
  if (on(kBoardCaliper) && std::isfinite(r.caliper)) {
    if (std::fabs(d->thickness - r.caliper) > 0.005f) c->geometry = true;
    d->thickness = std::max(r.caliper, 0.0f);
  }
  if (on(kBoardInsideLoss) && std::isfinite(r.insideloss)) {
    if (std::fabs(d->reals3[2] - r.insideloss) > 0.005f) c->geometry = true;
    d->reals3[2] = r.insideloss;
  }
  if (r.applyweight != 0 && std::isfinite(r.basisweight) && r.basisweight >= 0.0f) d->board.weight = r.basisweight;
  if (on(kBoardReversed) && d->reversed != (r.reversed != 0 ? 1 : 0)) {
    d->reversed = r.reversed != 0 ? 1 : 0;
    c->geometry = c->sides = true;
  }
  if (on(kBoardEdgeCrush) && d->edgecrush != r.edgecrush) {
    d->edgecrush = r.edgecrush;
    c->geometry = true;
  }
  if (on(kBoardEdgeBand) && d->edgeband != r.edgeband) {
    d->edgeband = r.edgeband;
    c->appearance = true;
  }
  if (on(kBoardTearSize) && std::isfinite(r.tearsize)) {
    const float t = std::clamp(r.tearsize, 0.0f, 1.0f);
    if (std::fabs(d->tearpointsize - t) > 0.01f) c->geometry = c->appearance = true;
    d->tearpointsize = t;
  }
  if (on(kBoardFluteName)) {
    char name[20] = {};
    std::memcpy(name, r.flutename, sizeof name - 1);
    if (std::strncmp(name, d->flutecode, sizeof name) != 0) c->appearance = true;
    std::memcpy(d->flutecode, name, sizeof name);
    // The creases are shaped for a fluted board or a solid one.
    const int16_t fluted = d->flutecode[0] != '\0' ? 1 : 0;
    if (d->fluteflag != fluted) c->geometry = true;
    d->fluteflag = fluted;
  }
  if (on(kBoardName)) {
    std::memset(d->boarddesc, 0, sizeof d->boarddesc);
    std::memcpy(d->boarddesc, r.boardname, sizeof d->boarddesc - 1);
  }
  if (on(kBoardVisible)) {
    const int16_t hidden = r.visible != 0 ? 0 : 1;
    if (d->invisible != hidden) {
      if (!*undoopen) {
        open3dundo(doc);
        takeselposes(doc);
        *undoopen = true;
      }
      d->invisible = hidden;
      c->appearance = c->visibility = true;
    }
  }
  zgluegroup* g = d->gluegroup;
  if (on(kBoardViewBothSides) && g != nullptr) {
    const uint8_t both = r.viewbothsides != 0 ? 1 : 0;
    if (g->samebothsides != both) {
      g->samebothsides = both;
      c->appearance = c->gluelook = true;
    }
  }
  // Faces of a glued body selected alone take the look themselves; else
  // the design takes it and, glued, every face of its body.
  const std::vector<zgluefacerec*> faces = selectedgluefaces(doc->foldmodel, g);
  if (faces.empty()) {
    if (on(kBoardInsideGloss)) setgloss(&d->inside, r.insidegloss, c);
    if (on(kBoardOutsideGloss)) setgloss(&d->outside, r.outsidegloss, c);
    if (on(kBoardTransparency) && std::isfinite(r.transparency)) {
      const float t = std::clamp(r.transparency, 0.0f, 100.0f);
      if (std::fabs(d->transparency - t) > 0.01f) c->appearance = true;
      d->transparency = t;
    }
  }
  std::vector<zgluefacerec*> looks = faces;
  if (looks.empty() && g != nullptr)
    for (zgluefacerec& f : g->faces) looks.push_back(&f);
  for (zgluefacerec* f : looks) {
    zboardchange fc;
    if (on(kBoardOutsideGloss) && std::isfinite(r.outsidegloss)) {
      setgloss(&f->material, r.outsidegloss, &fc);
      f->gloss = r.outsidegloss;
    }
    if (on(kBoardTransparency) && std::isfinite(r.transparency)) {
      const float t = std::clamp(r.transparency, 0.0f, 100.0f);
      if (std::fabs(f->transparency - t) > 0.01f) fc.appearance = true;
      f->transparency = t;
    }
    // The print is seen from the back only on faces that carry one.
    zfoldface* live = f->design != nullptr ? f->design->facelist : nullptr;
    for (int n = 1; live != nullptr && n < f->ref; ++n) live = live->next;
    if (on(kBoardInsideVisibility) && std::isfinite(r.insidevisibility) && live != nullptr &&
        (live->printitems != nullptr || live->backprintitems != nullptr)) {
      const float v = std::clamp(r.insidevisibility, 0.0f, 100.0f);
      if (std::fabs(f->showthrough - v) > 0.1f) fc.appearance = true;
      f->showthrough = v;
    }
    if (fc.appearance) c->appearance = c->gluelook = true;
  }
  if (c->geometry) c->appearance = true;
}

// After a board change that turns the design over or changes its board's
// shape: the folds find their sides again, the torn-top markers of the two
// sides are worked out anew, and a design showing either marker draws its
// printed sides again. True when it let go of a print made for the design.
bool boardsidesafter(zdoc_tag* doc, zfolddesign* d, const zboardchange& c) {
  if (c.sides) {
    setfoldsideflags(d);
    if (d->reboardstate != 0) {
      d->reboardstate = 0;
      reboardsetup(doc, d);
    }
  }
  if ((c.sides || c.geometry) && (d->reboardside[0] == 1 || d->reboardside[1] == 1)) {
    const zrenderrecord* r = masterof(d)->renderrecord;
    const bool printed = r != nullptr && (r->images[0] != nullptr || r->images[1] != nullptr);
    releasedesignside(doc, d, 1);
    releasedesignside(doc, d, 2);
    return printed;
  }
  return false;
}

}  // namespace

bool placeboardtexture(const zfolddesign* d, int side, zimageitem* im) {
  if (d == nullptr || im == nullptr || im->width <= 0 || im->height <= 0) return false;
  float w = static_cast<float>(im->width), h = static_cast<float>(im->height);
  // An image laid across (turned more than 60 degrees) measures the other way.
  const float dx = im->corners[1].x - im->corners[0].x, dy = im->corners[1].y - im->corners[0].y;
  if (im->fourcorner != 0 && std::fabs(dy) > 1.7320508f * std::fabs(dx)) std::swap(w, h);
  const float ratio = h / w;
  const zboardbuild& b = d->board;
  float width = 0.0f, height = 0.0f;
  if (side == 3) {
    const bool thin = d->thickness <= 0.005f;
    height = thin ? 1.0f : d->thickness;
    width = static_cast<float>(b.enp) * d->flutepitch;
    if (thin) width = height / ratio;
  } else {
    const bool out = side == 1;
    float pitch = out ? d->firstpitch : d->lastpitch;
    if (!(pitch > 0.0f) && b.nmediums > 0) pitch = out ? b.flutes[0].pitch : b.flutes[std::min<int>(b.nmediums, 4) - 1].pitch;
    if (!(pitch > 0.0f)) pitch = d->flutepitch;
    width = static_cast<float>(out ? b.onp : b.inp) * pitch;
    height = out ? b.outimh : b.inimh;
    if (!(height >= 5.0f)) height = height < 1.0f && width > 0.005f ? ratio * width : 5.0f;
  }
  if (!(width > 0.005f)) width = height / ratio;
  zcoord_tag c[4] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
  for (zcoord_tag& p : c) {
    if (side == 1) p.x = -p.x;
    if (side == 3) p.y = -p.y;
    if (d->grain == 2 && side != 3) p = {-p.y, p.x};
  }
  float x0 = c[0].x, y0 = c[0].y;
  for (const zcoord_tag& p : c) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
  }
  for (int i = 0; i < 4; ++i) im->corners[i] = {c[i].x - x0, c[i].y - y0};
  im->fourcorner = 1;
  return true;
}

void iset3DBoardStretch_impl(int stretch) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) d->board.wopt = static_cast<int16_t>(std::clamp(stretch, 0, 32767));
  copiesfollowboard(s, t);
  if (!t.empty()) changedlook(s);
}

void iset3DBoardTextureOn_impl(int side, int on) {
  z3dstate* s = curstate3d();
  if (s == nullptr || !validside(side)) return;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) {
    zfolddesign* o = textureowner(d);
    o->texflags = static_cast<int16_t>(on != 0 ? o->texflags | sidebit(side) : o->texflags & ~sidebit(side));
    if (crosssectionmode(s)) continue;  // the section's own switch only
    o->texflags = static_cast<int16_t>(o->texflags | definedbit(side));
    placeside(d, side);
    // The side's pictures were drawn with or without the texture.
    releasedesignside(getcurdoc(), d, side);
  }
  if (!t.empty() && !crosssectionmode(s)) changedlook(s);
}

void iset3DBoardTextureWidth_impl(int side, int width) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return;
  const int16_t w = static_cast<int16_t>(std::clamp(width, 0, 32767));
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) (side == 1 ? d->board.onp : side == 2 ? d->board.inp : d->board.enp) = w;
  copiesfollowboard(s, t);
  const int placed = side == 1 || side == 2 ? side : 3;
  for (zfolddesign* d : t) {
    placeside(d, placed);
    releasedesignside(getcurdoc(), d, placed);
  }
  if (!t.empty()) changedlook(s);
}

void iset3DBoardTextureHeight_impl(int side, float height) {
  z3dstate* s = curstate3d();
  if (s == nullptr || !std::isfinite(height)) return;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) (side == 1 ? d->board.outimh : d->board.inimh) = std::max(height, 0.0f);
  copiesfollowboard(s, t);
  for (zfolddesign* d : t) {
    placeside(d, side == 1 ? 1 : 2);
    releasedesignside(getcurdoc(), d, side == 1 ? 1 : 2);
  }
  if (!t.empty()) changedlook(s);
}

int iset3DBoardTexture_impl(int side, const char* filename) {
  z3dstate* s = curstate3d();
  if (s == nullptr || !validside(side)) return 0;
  const std::vector<zfolddesign*> t = targets(s);
  if (t.empty()) return 0;
  if (filename == nullptr || filename[0] == '\0') {
    for (zfolddesign* d : t) {
      zfolddesign* o = textureowner(d);
      o->texflags = static_cast<int16_t>(o->texflags & ~sidebit(side));
      releasedesignside(getcurdoc(), d, side);
    }
    changedlook(s);
    return 0;
  }
  // Loaded as any imported picture is, so that every kind the import reads
  // serves and a failure names the loader's own reason.
  zitem* one = nullptr;
  zimageitem* loaded = nullptr;
  const int code = pasteimage(getcurdoc(), filename, &one, &loaded, 0);
  if (code != 1 || loaded == nullptr) {
    if (one != nullptr) idelitemlist_impl(&one);
    return code != 1 ? code : 3;
  }
  int took = 0, failed = 0;
  for (zfolddesign* d : t) {
    if (takeboardpicture(d, side, loaded)) ++took;
    else ++failed;
  }
  idelitemlist_impl(&one);
  changedlook(s);
  return took > 0 && failed == 0 ? 1 : 0;
}

int iset3DNumPapers_impl(int nmediums, int nliners, int hasextra) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return 0;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) {
    d->board.nmediums = static_cast<int16_t>(std::clamp(nmediums, 0, 4));
    d->board.nliners = static_cast<int16_t>(std::clamp(nliners, 0, 5));
    d->board.haslin3b = static_cast<int16_t>(hasextra != 0 ? 1 : 0);
  }
  // The section's design is changed alone.
  if (!crosssectionmode(s)) copiesfollowboard(s, t);
  return t.empty() ? 0 : 1;
}

int iset3DPaperProperties_impl(int index, float value, int colour, const char* name) {
  z3dstate* s = curstate3d();
  if (s == nullptr || index < 0) return 0;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) {
    zboardbuild& b = d->board;
    zboardlayer* layer = nullptr;
    if (index > 8) {
      b.haslin3b = 1;
      layer = &b.lin3b;
    } else if (index % 2 == 0) {
      const int k = index / 2;
      if (b.nliners < k + 1) b.nliners = static_cast<int16_t>(k + 1);
      layer = &b.liners[k];
    } else {
      const int k = (index - 1) / 2;
      if (b.nmediums < k + 1) b.nmediums = static_cast<int16_t>(k + 1);
      layer = &b.mediums[k];
    }
    if (std::isfinite(value)) layer->caliper = value;
    layer->colour = colour;
    setname(&layer->name, name);
  }
  copiesfollowboard(s, t);
  return t.empty() ? 0 : 1;
}

int iset3DFluteProperties_impl(int flute, float a, float b, const char* name) {
  z3dstate* s = curstate3d();
  if (s == nullptr || flute < 0 || flute >= 4) return 0;
  const std::vector<zfolddesign*> t = targets(s);
  for (zfolddesign* d : t) {
    zboardflute& f = d->board.flutes[flute];
    if (std::isfinite(a)) f.height = a;
    if (std::isfinite(b)) f.pitch = b;
    setname(&f.name, name);
  }
  copiesfollowboard(s, t);
  return t.empty() ? 0 : 1;
}

namespace {

// The selected designs with their copies, each once.
std::vector<zfolddesign*> selectedwithcopies(z3dstate* s) {
  std::vector<zfolddesign*> all = selecteddesigns(s);
  const size_t selected = all.size();
  for (size_t i = 0; i < selected; ++i) eachcopy(s, all[i], [&](zfolddesign* o) {
      if (std::find(all.begin(), all.end(), o) == all.end()) all.push_back(o);
    });
  return all;
}

// A colour change of one kind on the chosen side of the selected designs
// and their copies. On the outside of a glued body the faces selected alone
// take it, the design's own outside only when none is.
void colourselection(z3dstate* s, int side, int what, uint32_t rgb) {
  const std::vector<zfolddesign*> all = selectedwithcopies(s);
  std::vector<zgluegroup*> bodies;
  for (zfolddesign* d : all) {
    zgluegroup* g = side == 0 ? d->gluegroup.group : nullptr;
    const std::vector<zgluefacerec*> faces = selectedgluefaces(s, g);
    if (faces.empty()) applycolour(side == 0 ? &d->outside : &d->inside, what, rgb);
    if (g == nullptr) continue;
    if (std::find(bodies.begin(), bodies.end(), g) == bodies.end()) bodies.push_back(g);
    for (zgluefacerec* f : faces) applycolour(&f->material, what, rgb);
    // A design selected whole shows its whole body selected: the body
    // takes the colour.
    if (faces.empty())
      for (zgluefacerec& f : g->faces) {
        if (what == 0) f.material = d->outside;
        else applycolour(&f.material, what, rgb);
      }
  }
  // The papers of the board's build-up show the inside's colour.
  if (side != 0)
    for (zfolddesign* d : all) {
      for (zboardlayer& l : d->board.liners) l.colour = static_cast<int32_t>(rgb);
      for (zboardlayer& l : d->board.mediums) l.colour = static_cast<int32_t>(rgb);
      d->board.lin3b.colour = static_cast<int32_t>(rgb);
    }
  // The side's pictures are printed over its colour: they are made again.
  for (zfolddesign* d : all) releasedesignside(getcurdoc(), d, side == 0 ? 1 : 2);
  for (zgluegroup* g : bodies) leavegluegroup(getcurdoc(), g->designs.front(), 0);
  for (zfolddesign* d : all) groupfollows(getcurdoc(), d);
  if (!all.empty()) changedlook(s);
}

// The side's CMYK values of the selected designs and their copies.
// Faces of a glued body selected alone take the outside's inks
// themselves, as they take its colour.
void storecmyk(z3dstate* s, int side, const float v[4]) {
  auto store = [&](zfoldmaterial* mat) {
    for (int i = 0; i < 4; ++i) mat->cmyk[i] = std::isfinite(v[i]) ? std::clamp(v[i], 0.0f, 100.0f) : 0.0f;
  };
  for (zfolddesign* d : selectedwithcopies(s)) {
    const std::vector<zgluefacerec*> faces =
        side == 0 ? selectedgluefaces(s, d->gluegroup) : std::vector<zgluefacerec*>{};
    if (faces.empty()) store(side == 0 ? &d->outside : &d->inside);
    for (zgluefacerec* f : faces) store(&f->material);
  }
}

// Print colour number of a face's background once the outside's inks are
// set: no print colour of its own, so it shows the board's.
constexpr int16_t kBoardBackgroundClass = 1000 + 999;

bool colourclass(int cls) { return cls >= 1001 && cls <= 1999; }

// The background print of every face of the design takes that number: its
// "BG" section and the colour parts a background of several areas has.
void backgroundstoboard(zfolddesign* d) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    foreachsectionentry(f->printitems, [](zitemtree* n) {
      if (n->header == nullptr || n->kind != TREE_SECTION || !isbgsection(n->header->name) ||
          !colourclass(n->header->classcode))
        return;
      n->header->classcode = kBoardBackgroundClass;
      foreachsectionentry(n, [](zitemtree* part) {
        if (part->header != nullptr && part->kind == TREE_SECTION && colourclass(part->header->classcode))
          part->header->classcode = kBoardBackgroundClass;
      });
    });
}

}  // namespace

void iset3dcmykcolor_impl(int side, float c, float m, float y, float k) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return;
  float v[4] = {c, m, y, k};
  for (float& x : v) x = std::isfinite(x) ? std::clamp(x, 0.0f, 100.0f) : 0.0f;
  storecmyk(s, side, v);
  if (side == 0)
    for (zfolddesign* d : selectedwithcopies(s)) backgroundstoboard(d);
  // The look follows the inks, so that both forms of the colour agree.
  const uint32_t rgb = static_cast<uint32_t>(iconvcmykrgb_impl(v[0], v[1], v[2], v[3])) & 0xFFFFFFu;
  colourselection(s, side, 0, rgb);
}

void iset3ddescolor_impl(int side, int what, int colour) {
  z3dstate* s = curstate3d();
  if (s == nullptr) return;
  const uint32_t rgb = static_cast<uint32_t>(colour) & 0xFFFFFFu;
  if (what == 0) {
    float v[4];
    rgbtocmyk(static_cast<float>(rgb & 0xFF), static_cast<float>((rgb >> 8) & 0xFF),
              static_cast<float>((rgb >> 16) & 0xFF), &v[0], &v[1], &v[2], &v[3]);
    // Both forms of the colour agree, the faces' backgrounds included.
    storecmyk(s, side, v);
    if (side == 0)
      for (zfolddesign* d : selectedwithcopies(s)) backgroundstoboard(d);
  }
  colourselection(s, side, what, rgb);
}

int iset3dBoardProperties_impl(zboardrec* r) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = curstate3d();
  if (s == nullptr || r == nullptr) return 0;
  bool undoopen = false, released = false, geometry = false, visibility = false;
  std::vector<zfolddesign*> done, reprint;
  auto sidesafter = [&](zfolddesign* d, const zboardchange& c) {
    zfolddesign* m = d->masterp != nullptr ? d->masterp : d;
    if (boardsidesafter(doc, d, c) && std::find(reprint.begin(), reprint.end(), m) == reprint.end())
      reprint.push_back(m);
  };
  for (zfolddesign* d : selecteddesigns(s)) {
    if (std::find(done.begin(), done.end(), d) != done.end()) continue;
    zboardchange c;
    applyboard(doc, d, *r, &undoopen, &c);
    sidesafter(d, c);
    done.push_back(d);
    // Copies show the same board: they take the same values.
    if (c.appearance)
      eachcopy(s, d, [&](zfolddesign* o) {
        if (std::find(done.begin(), done.end(), o) != done.end()) return;
        zboardchange oc;
        applyboard(doc, o, *r, &undoopen, &oc);
        sidesafter(o, oc);
        done.push_back(o);
      });
    if (c.appearance) groupfollows(doc, d);
    // The body is made again from its faces' looks when next drawn.
    if (c.gluelook || c.visibility) leavegluegroup(doc, d, 0);
    released = released || c.appearance;
    geometry = geometry || c.geometry;
    visibility = visibility || c.visibility;
  }
  if (undoopen) trim3dundo(doc);
  s->selshown = 0;
  if (released) releasedesigngraphics(doc, false);
  if ((r->apply[kBoardCaliper] != 0 && r->caliper > 0.0f && geometry) || visibility) iClearShadow_impl(doc);
  if (r->apply[kBoardCaliper] != 0 && r->caliper > 0.0f && geometry) s->thickflag = 1;
  gluedtransparency(s);
  if (geometry) rebuildall3d(doc, false);
  // The prints let go of above are made again at the graphic level in
  // force, and every design still lacking one gets its own, as a new
  // graphic level does.
  if (!reprint.empty()) {
    for (zfolddesign* m : reprint) buildprintimages(doc, m, std::max<int>(s->graphicres, 1));
    rebuildgluedprints(doc);
    refreshprintimages(doc);
  }
  return released ? 1 : 0;
}

zimageitem* boardsideimage(zfolddesign* design, int side) {
  return design != nullptr && validside(side) ? sideimage(design, side) : nullptr;
}

zimageitem* boardtextureimage(zfolddesign* design, int side) {
  if (design == nullptr || !validside(side)) return nullptr;
  const zfolddesign* o = textureowner(design);
  if ((o->texflags & sidebit(side)) == 0) return nullptr;
  return sideimage(design, side);
}

int loadboardpicture(zdoc_tag*, zfolddesign* design, int which, const char* path) {
  if (design == nullptr || !validside(which) || path == nullptr || path[0] == '\0') return 0;
  // A missing or damaged file leaves the side as it was: drawn untextured.
  zimageitem* loaded = readimagefile(path);
  if (loaded == nullptr) return 0;
  const bool took = takeboardpicture(design, which, loaded);
  zitem* one = loaded;
  idelitemlist_impl(&one);
  if (!took) return 0;
  return 1;
}
