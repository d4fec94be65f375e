// Adding the folded designs of another 3D document to the current one: the
// designs are copied with their design sections, posed as in the source,
// and the addition is one undo step.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "3d/render/foldrestore.h"
#include "3d/scene/selection.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/frameposes.h"
#include "core/fold/foldorder.h"
#include "core/fold/render3d.h"
#include "core/fold/tempdesigns.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

namespace {

int countdesigns(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

// The source's sections "D1" ... "Dn" copied under the target's design
// section root as "D<count + 1>" ...; what was added, to be taken back when
// the add fails.
std::vector<zitemtree*> copydesignsections(zdoc_tag* target, zdoc_tag* src, int count, int n) {
  std::vector<zitemtree*> made;
  zitemtree* from = findunfoldedsec(src);
  clearmsg();
  zitemtree* to = findunfoldedsec(target);
  clearmsg();
  if (to == nullptr) return made;
  const int step = unfoldednumstep(target);
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%d", i);
    zitemtree* sec = from != nullptr ? findsubsection(from, name) : nullptr;
    clearmsg();
    zitemtree* copy = sec != nullptr ? duplicatetree(sec, nullptr) : newnamedtreenode(name);
    if (copy == nullptr) continue;
    std::snprintf(name, sizeof name, "D%d", count + i);
    addsectionnode(copy, name, (count + i) * step, to);
    if (copy->header != nullptr) copy->header->parentnode = to;
    // The copied items keep their rule types: the target learns them.
    zenviron env;
    initenviron(target, copy, &env);
    mergeruletypes(src, 0, &env);
    clearmsg();
    made.push_back(copy);
  }
  return made;
}

}  // namespace

void iaddfolded_impl(z3daddrec* add) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  // The add record is the document the folded designs come from.
  zdoc_tag* src = reinterpret_cast<zdoc_tag*>(add);
  if (doc == nullptr || src == nullptr || src == doc) return;
  // A source without designs adds nothing and leaves no undo step.
  if (src->foldmodel == nullptr || src->foldmodel->designlist == nullptr) return;
  z3dstate* s = foldstate(doc);
  if (push3dundo(s, 1) == nullptr) return;
  takeallposes(doc);
  const int count = countdesigns(s);
  const int n = countdesigns(src->foldmodel);
  const std::vector<zitemtree*> sections = copydesignsections(doc, src, count, n);
  const std::vector<zfolddesign*> added = adddesigncopies(doc, src);
  if (added.empty() || !msgok()) {
    // Nothing half added stays: the copies and their sections go, and so
    // does the undo step.
    const std::string code = msgok() ? "" : std::string(gwork->messagecode, 6);
    clearmsg();
    if (!added.empty()) {
      zfolddesign** at = &s->designlist;
      while (*at != nullptr && *at != added.front()) at = &(*at)->next;
      zfolddesign* list = *at;
      *at = nullptr;
      freedesignlist(&list, 0);
    }
    // Taking a section out may move a neighbour's content into the
    // parent's node and let the neighbour's node go, and adding one may
    // move them too: the sections made are found by their names, each
    // after the one before it is out.
    for (size_t i = 1; i <= sections.size(); ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "D%d", count + static_cast<int>(i));
      zitemtree* u = findunfoldedsec(doc);
      zitemtree* t = u != nullptr ? findsubsection(u, name) : nullptr;
      clearmsg();
      if (t == nullptr) continue;
      unlinktreenode(t);
      releasetree(&t);
    }
    s->nbases = countdesigns(s);
    dropopenundo(doc);
    if (!code.empty()) setmsg(code.c_str());
    return;
  }
  findallfacesecs(doc, added.front());
  clearmsg();
  recordaddeddesigns(doc, added.front(), getopenundo(doc));
  trim3dundo(doc);
  clearmsg();
  // The camera takes in the scene with the added designs now: the next
  // paint refits a fitted view only when its window or document changed.
  if (view != nullptr) {
    view->camera.distance = scenedistance(doc);
    setcamera3d(doc, view, view->winwidth, view->winheight, 1, 0.0f);
    clearmsg();
  }
}

int iDo3dPaste_impl(zdoc_tag* doc, zview_tag* view, zfileiofns_tag* fns) {
  if (doc == nullptr || fns == nullptr) return 0;
  z3dstate* s = foldstate(doc);
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  // The clipboard holds a 3D document: it is read as one, in a view of its
  // own.
  zview_tag temp{};
  zdoc_tag* pasted = opendesigndoc(&temp, "PASTE.Q3D", fns);
  clearmsg();
  if (pasted == nullptr) {
    freeview(&temp);
    return 0;
  }
  setcurdoc(doc);
  setcur3dstate(s);
  setcurview(view);
  const int before = countdesigns(s);
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(pasted));
  const bool added = msgok() && countdesigns(s) > before;
  clearmsg();
  if (added) {
    // The frames of the scene say nothing of the pasted designs: they stand
    // where they were put in every frame.
    dropframeposes(doc, before);
    // The pasted designs are the selection, to be moved into place.
    freesellist(&s->designselection);
    refreshselstate3d(s);
    int n = 0;
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (++n > before) toggle3ddesign(doc, d);
    refreshselstate3d(s);
    s->selchanged = 1;
    clearmsg();
    if (view != nullptr) view->fitstate = 1;
  }
  setcurdoc(saveddoc);
  setcurview(savedview);
  setcur3dstate(saveddoc != nullptr ? saveddoc->foldmodel : nullptr);
  destroydoc(pasted);
  std::free(pasted);
  freeview(&temp);
  return added ? 1 : 0;
}
