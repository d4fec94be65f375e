#include <algorithm>

#include "core/fold/conlines3d.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "korvid/context.h"

z3dundostep::~z3dundostep() {
  freedesignlist(&removed, 0);
  for (zundoconline& c : conlines)
    if (c.flag != 0) delete c.line;
  while (snapshots != nullptr) {
    zdesignsnapshot* next = snapshots->next;
    delete snapshots;
    snapshots = next;
  }
  while (groups != nullptr) {
    zdesignrange* next = groups->next;
    delete groups;
    groups = next;
  }
}

z3dundostep* open3dundostep(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  return doc->foldmodel->undohead;
}

void recordfold(z3dundostep* undo, zfolddesign* design, zfold* fold) {
  if (undo == nullptr || fold == nullptr) return;
  undo->angles.insert(undo->angles.begin(), {design, fold, fold->angle, fold->angle2, fold->value3});
}

void recorddesign(z3dundostep* undo, zfolddesign* design) {
  if (undo == nullptr || design == nullptr) return;
  design->next = nullptr;
  zfolddesign** at = &undo->removed;
  while (*at != nullptr) at = &(*at)->next;
  *at = design;
}

void recordgroups(zdoc_tag* doc, z3dundostep* undo, int n) {
  if (undo == nullptr || doc == nullptr || doc->foldmodel == nullptr) return;
  zdesignrange** at = &undo->groups;
  while (*at != nullptr) at = &(*at)->next;
  for (const zdesignrange* g = doc->foldmodel->ranges; g != nullptr; g = g->next) {
    if (g->first <= n) continue;
    *at = new zdesignrange{g->first, g->last, g->extentflag, nullptr};
    at = &(*at)->next;
  }
}

void setundogroups(zdesignrange* groups, z3dundostep* undo) {
  if (undo == nullptr) return;
  while (undo->groups != nullptr) {
    zdesignrange* next = undo->groups->next;
    delete undo->groups;
    undo->groups = next;
  }
  undo->groups = groups;
}

bool designexists(zdoc_tag* doc, const zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d == design) return true;
  return false;
}

zfolddesign* nthdesign(zdoc_tag* doc, int n) {
  if (doc == nullptr || doc->foldmodel == nullptr || n < 1) return nullptr;
  zfolddesign* d = doc->foldmodel->designlist;
  for (int i = 1; d != nullptr && i < n; ++i) d = d->next;
  return d;
}

namespace {

bool foldindoc(zdoc_tag* doc, const zfold* fold) {
  if (fold == nullptr || doc == nullptr || doc->foldmodel == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (const zfold* f = d->workingfolds; f != nullptr; f = f->working)
      if (f == fold) return true;
  return false;
}

}  // namespace

bool foldinanydesign(const zfold* fold) { return foldindoc(getcurdoc(), fold); }

void pruneundorecord(zdoc_tag* doc, int clear, z3dundostep* undo) {
  if (undo == nullptr) return;
  auto& ds = undo->designs;
  ds.erase(std::remove_if(ds.begin(), ds.end(), [&](const zundodesign& e) { return !designexists(doc, e.design); }),
           ds.end());
  if (clear != 0)
    for (zundodesign& e : ds) e.baseface = 0;
  // Pointers are only compared here: a gone fold may be freed already.
  auto& fs = undo->angles;
  fs.erase(std::remove_if(fs.begin(), fs.end(), [&](const zundoangle& e) { return !foldindoc(doc, e.fold); }),
           fs.end());
}

zfolddesign* groupmaindesign(zdoc_tag* doc, zfolddesign* design, bool* hasgroup) {
  if (hasgroup != nullptr) *hasgroup = design != nullptr && design->teargroup != 0;
  if (design == nullptr || design->tearpart == 0 || doc == nullptr || doc->foldmodel == nullptr) return design;
  zfolddesign* main = design;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && d->tearpart == 0) main = d;
  return main;
}

void usegroupmain(zdoc_tag* doc, zfolddesign** design) {
  if (design != nullptr) *design = groupmaindesign(doc, *design, nullptr);
}

bool groupshown(zdoc_tag* doc, const zfolddesign* design) {
  if (design == nullptr || design->teargroup == 0 || doc == nullptr || doc->foldmodel == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && d->invisible == 0) return true;
  return false;
}

int groupnumberfor(zdoc_tag* doc, const zfolddesign* design, const zfolddesign* other) {
  if (other == nullptr || other->teargroup <= 0) return 0;
  if (design != nullptr && design->teargroup > 0) return design->teargroup;
  int highest = 0;
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr && d != other; d = d->next)
      highest = std::max<int>(highest, d->teargroup);
  return highest + 1;
}
