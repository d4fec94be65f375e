#include "3d/render/foldsave.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/pipeline.h"
#include "3d/render/printimages.h"
#include "3d/render/renderstate.h"
#include "core/graphics/images.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/fold/foldvars.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"

namespace {

constexpr int kMaxWidenedDesigns = 2990;
constexpr double kPictureMax = 800.0;
constexpr int kFoldedNumber = 200;
constexpr uint16_t kPictureNumber = 100;

std::string sectionname(const zitemtree* n) {
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

int countdesigns(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

void dropvar(zdoc_tag* doc, const char* name) {
  if (varexists(doc, name)) deletevarbyname(doc, name);
  clearmsg();
}

void setreal(zdoc_tag* doc, const char* name, float v) { setrealvarbyname(doc, name, v); }

void writedimstyle(zdoc_tag* doc, const z3dstate* s) {
  dropvar(doc, "FOLD.DIM.");
  definevarbyname(doc, "FOLD.DIM.");
  char font[31], weight[21];
  std::snprintf(font, sizeof font, "%.30s", s->dimfont);
  std::snprintf(weight, sizeof weight, "%.20s", s->dimfontw);
  const char format[2] = {s->dimformat, '\0'};
  settextvarbyname(doc, "FOLD.DIM.FONTN$", font);
  settextvarbyname(doc, "FOLD.DIM.FONTW$", weight);
  setreal(doc, "FOLD.DIM.SIZE", s->dimsize);
  settextvarbyname(doc, "FOLD.DIM.FORMT$", format);
  setreal(doc, "FOLD.DIM.NDEC", s->dimndec);
  setreal(doc, "FOLD.DIM.TYPE", s->dimtype);
  setreal(doc, "FOLD.DIM.POSTYP", s->dimpostype);
  setreal(doc, "FOLD.DIM.HSIZE", s->dimheadsize);
  setreal(doc, "FOLD.DIM.HWIDTH", s->dimheadwidth);
  setreal(doc, "FOLD.DIM.WIDTH", s->dimlinewidth);
  setreal(doc, "FOLD.DIM.AUTOR", s->dimautorotate);
}

// The dimensions go under their style as numbered records: the variables
// are all the workspace file keeps of them, so without these a saved
// document would come back without its dimensions.
void writedims(zdoc_tag* doc, const z3dstate* s) {
  if (s->dims3d.empty()) return;
  setreal(doc, "FOLD.DIM.NDIMS", static_cast<float>(s->dims3d.size()));
  char rec[32];
  for (size_t i = 0; i < s->dims3d.size(); ++i) {
    const z3ddim* d = s->dims3d[i];
    std::snprintf(rec, sizeof rec, "FOLD.DIM.D%d.", static_cast<int>(i + 1));
    definevarbyname(doc, rec);
    const std::string r = rec;
    auto point = [&](const char* stem, const float p[3]) {
      setreal(doc, (r + stem + "X").c_str(), p[0]);
      setreal(doc, (r + stem + "Y").c_str(), p[1]);
      setreal(doc, (r + stem + "Z").c_str(), p[2]);
    };
    setreal(doc, (r + "TWOLN").c_str(), d->twoln);
    point("EXTS", d->exts);
    point("EXTE", d->exte);
    point("START", d->start);
    point("END", d->end);
    setreal(doc, (r + "DIVFAC").c_str(), d->divfac);
    setreal(doc, (r + "SIZE").c_str(), d->size);
    setreal(doc, (r + "DIMTYP").c_str(), d->dimtyp);
    setreal(doc, (r + "NDEC").c_str(), d->ndec);
    settextvarbyname(doc, (r + "TEXT$").c_str(), std::string(d->text, strnlen(d->text, sizeof d->text)).c_str());
    const char format[2] = {d->formt, '\0'};
    settextvarbyname(doc, (r + "FORMT$").c_str(), format);
  }
}

// The preview steps may fault inside the renderer: the fault is logged and
// the save goes on without the picture.
void guardedpreview(zdoc_tag* doc, zview_tag* view, uint32_t line) {
  guardcorevoid("savefoldvars", line, [&] {
    makefoldedpicture(doc, view);
    // The picture may have drawn the faces' own print at its own detail:
    // what stays held is kept to the window's.
    boundfacepictures(doc);
    rescalefaceimages(doc);
  });
  clearmsg();
}

}  // namespace

void renumberdesignfolds(zfolddesign* d) {
  if (d == nullptr) return;
  int highest = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->excluded == 0) highest = std::max<int>(highest, f->number);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->excluded == 0 && f->number < 1 && highest < 32767) f->number = static_cast<int16_t>(++highest);
  std::set<int> seen;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->excluded != 0 || f->number < 1) continue;
    if (!seen.insert(f->number).second && highest < 32767) {
      f->number = static_cast<int16_t>(++highest);
      seen.insert(f->number);
    }
  }
}

void widenunfoldednumbers(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->rootsection == nullptr) return;
  if (unfoldednumstep(doc) != 1 || countdesigns(doc->foldmodel) > kMaxWidenedDesigns) return;
  zitemtree* u = findsubsection(doc->rootsection, "UNFOLDED");
  clearmsg();
  if (u == nullptr) return;
  // Taking a section out or putting one in may move a neighbouring section
  // to another node: each is found afresh by its name before it moves.
  std::vector<std::string> names;
  foreachsectionentry(u, [&](zitemtree* n) {
    if (n->header != nullptr) names.push_back(sectionname(n));
  });
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string& name = *it;
    zitemtree* n = findsubsection(u, name.c_str());
    clearmsg();
    if (n == nullptr) continue;
    const int number = n->firstnum * 10;
    if (number > 30000) continue;
    unlinktreenode(n);
    addsectionnode(n, name.c_str(), number, u);
    n->header->parentnode = u;
  }
}

void foldedpicturesize(float width, float height, int* w, int* h) {
  if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height) ||
      !std::isfinite(width + height))
    width = height = 1.0f;
  // The two sides share 1000 pixels, the longer kept within 800.
  double a = 1000.0 * width / (static_cast<double>(width) + height);
  double b = 1000.0 - a;
  const double longer = std::max(a, b);
  if (longer > kPictureMax) {
    a *= kPictureMax / longer;
    b *= kPictureMax / longer;
  }
  *w = std::max(1, static_cast<int>(a));
  *h = std::max(1, static_cast<int>(b));
}

namespace {

// The picture's proportion: the background image when one is shown, else
// the scene as the view sees it.
void pictureproportion(zdoc_tag* doc, zview_tag* view, float* width, float* height) {
  *width = *height = 0.0f;
  if (doc->foldmodel != nullptr && doc->foldmodel->backgroundmode != 0) {
    zitemtree* sec = findsubsection(doc->rootsection, "BACKGRD");
    clearmsg();
    zimageitem* picture = nullptr;
    if (sec != nullptr)
      foreachsectionentry(sec, [&](zitemtree* n) {
        if (picture == nullptr && n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_IMAGE)
          picture = static_cast<zimageitem*>(n->item);
      });
    if (picture != nullptr && picture->width > 0 && picture->height > 0) {
      *width = static_cast<float>(picture->width);
      *height = static_cast<float>(picture->height);
      return;
    }
  }
  iget3dviewaspect_impl(doc, view, width, height);
}

// "FOLDED" emptied, or made with the number 200; it comes before
// "UNFOLDED" in number. An existing section keeps its node: the document's
// 3D views paint from it and hold it as their working section.
zitemtree* emptyfoldedsection(zdoc_tag* doc) {
  zitemtree* root = doc->rootsection;
  zitemtree* folded = findsubsection(root, "FOLDED");
  clearmsg();
  int number = kFoldedNumber;
  if (folded != nullptr) {
    // The old picture is the section's alone: it goes.
    number = folded->firstnum;
    cleartreenode(folded);
    clearextent(&folded->extent);
  }
  zitemtree* unfolded = findsubsection(root, "UNFOLDED");
  clearmsg();
  const bool swap = unfolded != nullptr && unfolded->firstnum < number;
  if (swap) {
    const int lower = unfolded->firstnum;
    unlinktreenode(unfolded);
    // Taking "UNFOLDED" out may have moved its neighbour to another node.
    if (folded != nullptr) {
      folded = findsubsection(root, "FOLDED");
      clearmsg();
    }
    if (folded != nullptr) unlinktreenode(folded);
    addsectionnode(unfolded, "UNFOLDED", number, root);
    unfolded->header->parentnode = root;
    number = lower;
  }
  if (folded == nullptr) {
    folded = newnamedtreenode("FOLDED");
  } else if (!swap) {
    return folded;
  }
  addsectionnode(folded, "FOLDED", number, root);
  folded->header->parentnode = root;
  return folded;
}

}  // namespace

bool makefoldedpicture(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr || doc->rootsection == nullptr || doc->foldmodel == nullptr) return false;
  z3dstate* s = doc->foldmodel;
  zitemtree* folded = emptyfoldedsection(doc);
  float pw = 0, ph = 0;
  pictureproportion(doc, view, &pw, &ph);
  int w = 0, h = 0;
  foldedpicturesize(pw, ph, &w, &h);
  const int16_t level = s->texturelevel;
  if (level > 1) s->texturelevel = 1;
  // The view is lent to the picture: its camera sized and fitted to the
  // picture, then given back as it was.
  const z3dcamera kept = view->camera;
  const int16_t keptfit = view->fitstate;
  if (view->winwidth > 0 && view->winheight > 0) {
    view->camera.words[0] = view->winwidth;
    view->camera.words[1] = view->winheight;
  }
  // A view never placed has no distance or lens yet: the picture's camera
  // stands off by the scene's size and looks through the usual lens.
  z3dcamera& c = view->camera;
  if (c.distance == 0.0f) {
    const float size = scenediagonaldistance(doc);
    if (size > 0.0f) {
      c.distance = size;
      c.spare = 0.0f;
      placeeye(&c);
    }
  }
  if (!(c.viewangle >= 0.005f)) c.viewangle = c.viewangleinuse = kDefaultViewAngle;
  setviewmatrix(&c);
  narrowfovtoaspect(&view->camera, w, h);
  fitcamera3d(doc, &view->camera, w, h, 0, 0.3f);
  zimageitem* picture = offscreen3dimage(doc, view, w, h, nullptr, 2);
  view->camera = kept;
  view->fitstate = keptfit;
  if (level > 1) {
    if (getuseopengl() != 0) renderstate().pendinglevel = level;
    else s->texturelevel = level;
  }
  clearmsg();
  if (picture == nullptr) return false;
  picture->itemnum = kPictureNumber;
  // The file keeps the picture encoded, not as raw pixels.
  if (picture->pixels != nullptr && compressimagedefault(picture)) dropimagepixels(picture);
  clearmsg();
  additemnode(doc, static_cast<zitem*>(picture), folded, nullptr);
  clearmsg();
  return true;
}

int savefoldvars(int flag) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) renumberdesignfolds(d);
  markconfigcurrent(doc);
  definevarbyname(doc, "FOLD.");
  const int designs = countdesigns(s);
  char name[32];
  for (int n = 1; n <= designs; ++n) {
    std::snprintf(name, sizeof name, "FOLD.E%d$", n);
    dropvar(doc, name);
    std::snprintf(name, sizeof name, "FOLD.BS%d.", n);
    dropvar(doc, name);
  }
  s->nbases = designs;
  setreal(doc, "FOLD.NBASES", static_cast<float>(designs));
  if (view != nullptr) saveviewvars(doc, doc, view);
  dropvar(doc, "ANIM.");
  writedimstyle(doc, s);
  writedims(doc, s);
  setreal(doc, "FOLD.FORMAT", 4.0f);
  clearmsg();
  widenunfoldednumbers(doc);
  if (flag != 0 && view != nullptr) {
    guardedpreview(doc, view, 14963);
    if (s->edgepass != 0) {
      s->edgepass = 0;
      s->viewmode = 0;
      guardedpreview(doc, view, 14975);
    }
  }
  return 1;
}
