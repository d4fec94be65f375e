#include "3d/render/foldsave.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "3d/render/pipeline.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"

namespace {

constexpr int kMaxWidenedDesigns = 2990;
constexpr int kPreviewSide = 400;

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

// The preview steps may fault inside the renderer: the fault is logged and
// the save goes on without the picture.
void guardedpreview(zdoc_tag* doc, zview_tag* view, uint32_t line) {
  guardcorevoid("savefoldvars", line, [&] { makefoldedpreview(doc, view); });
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
  std::vector<zitemtree*> sections;
  foreachsectionentry(u, [&](zitemtree* n) {
    if (n->header != nullptr) sections.push_back(n);
  });
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    zitemtree* n = *it;
    const int number = n->firstnum * 10;
    if (number > 30000) continue;
    const std::string name = sectionname(n);
    unlinktreenode(n);
    addsectionnode(n, name.c_str(), number, u);
    n->header->parentnode = u;
  }
}

bool makefoldedpreview(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr || doc->rootsection == nullptr) return false;
  int w = view->winwidth > 0 ? view->winwidth : kPreviewSide;
  int h = view->winheight > 0 ? view->winheight : kPreviewSide;
  const double k = static_cast<double>(kPreviewSide) / std::max(w, h);
  w = std::max(1, static_cast<int>(w * k));
  h = std::max(1, static_cast<int>(h * k));
  const z3dcamera kept = view->camera;
  const int16_t keptfit = view->fitstate;
  zimageitem* picture = offscreen3dimage(doc, view, w, h, nullptr, 2);
  view->camera = kept;
  view->fitstate = keptfit;
  clearmsg();
  if (picture == nullptr) return false;
  zitemtree* old = findsubsection(doc->rootsection, "FOLDED");
  clearmsg();
  if (old != nullptr) {
    // The old preview picture is the section's alone: it goes with it.
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  zitemtree* folded = newnamedtreenode("FOLDED");
  addsectionnode(folded, "FOLDED", 200, doc->rootsection);
  folded->header->parentnode = doc->rootsection;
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
