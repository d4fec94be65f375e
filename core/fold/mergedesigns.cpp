// Pasting the designs of one 3D document into another: the designs keep
// their place in the scene; each group of copies of one master in the
// source becomes a group in the target around a master of its own.
#include <cstdio>
#include <vector>

#include "core/fold/designsecs.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/editservices.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/tearbase.h"
#include "core/fold/tearpieces.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

zitemtree* subsection(zitemtree* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  zitemtree* s = findsubsection(parent, name);
  clearmsg();
  return s;
}

zitemtree* unfoldedof(zdoc_tag* doc) { return doc->rootsection != nullptr ? subsection(doc->rootsection, "UNFOLDED") : nullptr; }

// The UNFOLDED section of a document that has none yet, as a converted
// design would have made it.
zitemtree* ensureunfolded(zdoc_tag* doc) {
  zitemtree* u = unfoldedof(doc);
  if (u != nullptr || doc->rootsection == nullptr) return u;
  u = newnamedtreenode("UNFOLDED");
  u->firstnum = u->lastnum = 300;
  ijointree_impl(u, doc->rootsection);
  doc->foldmodel->unfoldedsection = u;
  return u;
}

int countdesigns(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

}  // namespace

zfolddesign* mergedocdesigns(zdoc_tag* target, zdoc_tag* source, int base, bool selectedonly) {
  if (target == nullptr || source == nullptr || target == source || target->foldmodel == nullptr ||
      source->foldmodel == nullptr)
    return nullptr;
  z3dstate* ts = target->foldmodel;
  z3dstate* ss = source->foldmodel;
  // The designs to place, in list order, with their source positions.
  std::vector<zfolddesign*> chosen;
  std::vector<int> chosenpos;
  int pos = 0;
  for (zfolddesign* d = ss->designlist; d != nullptr; d = d->next) {
    ++pos;
    bool take = !selectedonly;
    for (const zselnode3d* n = ss->designselection; n != nullptr && !take; n = n->next) take = n->design == d;
    if (!take) continue;
    chosen.push_back(d);
    chosenpos.push_back(pos);
  }
  if (chosen.empty()) return nullptr;
  const int sourcecount = pos;
  const int oldcount = countdesigns(ts);
  zitemtree* su = unfoldedof(source);
  zitemtree* tu = ensureunfolded(target);
  // One new master for every source master: the first of its designs placed.
  std::vector<zfolddesign*> sourcemasters, newmasters;
  std::vector<zfolddesign*> placed, sectioned;
  int spare = sourcecount;
  for (size_t i = 0; i < chosen.size(); ++i) {
    zfolddesign* g = chosen[i];
    zfolddesign* m = g->masterp != nullptr ? g->masterp : g;
    zfolddesign* c = copydesignrecord(nullptr, g, true);
    appenddesign(ts, c);
    placed.push_back(c);
    const int at = oldcount + static_cast<int>(placed.size());
    zfolddesign* nm = nullptr;
    for (size_t k = 0; k < sourcemasters.size() && nm == nullptr; ++k)
      if (sourcemasters[k] == m) nm = newmasters[k];
    if (nm != nullptr) {
      c->masterp = nm;
      c->designnumber = nm->designnumber;
      continue;
    }
    sourcemasters.push_back(m);
    newmasters.push_back(c);
    c->masterp = c;
    c->designnumber = at;
    c->facesection = nullptr;
    // The master's section is copied into a spare place of the source and
    // moved over from there, so that the target learns its rule types.
    // Found by name: the pointer the master holds may be to a node rebuilt
    // since.
    char own[16];
    std::snprintf(own, sizeof own, "D%d", getdesignnumber(source, m));
    zitemtree* from = subsection(su, own);
    if (from == nullptr) from = m->facesection;
    zitemtree* dup = from != nullptr && su != nullptr && tu != nullptr ? duplicatetree(from, nullptr) : nullptr;
    if (dup == nullptr) {
      // A solid, or a design never laid out: nothing of the source's to
      // read, and no face may point into the source's tree.
      for (zfoldface* f = c->facelist; f != nullptr; f = f->next)
        f->facesection = f->outlinesection = f->printitems = f->backprintitems = nullptr;
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "D%d", ++spare);
    addsectionnode(dup, name, spare * unfoldednumstep(source), su);
    if (dup->header != nullptr) dup->header->parentnode = su;
    adddesignsecs(target, source, base + at - oldcount - 1, spare, spare);
    sectioned.push_back(c);
  }
  // Every place keeps a section, empty for copies.
  ensuredesignsecs(target, oldcount, oldcount + static_cast<int>(placed.size()));
  // Placing sections rebuilds the tree above them: the sections are found
  // by name once all are in.
  for (zfolddesign* c : sectioned) {
    char name[16];
    std::snprintf(name, sizeof name, "D%d", base + c->designnumber - oldcount);
    c->facesection = subsection(tu, name);
    refindfacesecs(c);
  }
  for (zfolddesign* c : placed)
    if (c->masterp != c) {
      c->facesection = c->masterp->facesection;
      sharemasterfacesecs(c);
    }
  // Design groups over the placed designs, numbered in the target.
  std::vector<zdesignrange*> groups;
  for (zdesignrange* g = ss->ranges; g != nullptr; g = g->next) groups.push_back(g);
  zdesignrange** tail = &ts->ranges;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (const zdesignrange* g : groups) {
    int first = 0, last = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
      if (chosenpos[i] < g->first || chosenpos[i] > g->last) continue;
      const int at = oldcount + static_cast<int>(i) + 1;
      if (first == 0) first = at;
      last = at;
    }
    if (first == 0) continue;
    *tail = new zdesignrange{static_cast<int16_t>(first), static_cast<int16_t>(last), g->extentflag, nullptr};
    tail = &(*tail)->next;
  }
  renumbergroups(target, oldcount);
  if (selectedonly) {
    clear3dselection(target, &ts->designselection);
    for (zfolddesign* c : placed) selectdesign(c, &ts->designselection, nullptr);
  }
  ts->redraw = 1;
  return placed.front();
}
