#include "core/fold/deletedesigns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/conlines3d.h"
#include "core/fold/contacts.h"
#include "core/fold/designupkeep.h"
#include "core/fold/displaydata.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/fold/gluegroups.h"
#include "core/fold/mates.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

zitemtree* sectionnamed(zitemtree* u, int n) {
  if (u == nullptr) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "D%d", n);
  zitemtree* s = findsubsection(u, name);
  clearmsg();
  return s;
}

bool hascontent(const zitemtree* s) { return s != nullptr && s->left != nullptr; }

void placesection(zitemtree* node, int n, int step, zitemtree* parent) {
  char name[16];
  std::snprintf(name, sizeof name, "D%d", n);
  addsectionnode(node, name, n * step, parent);
  if (node->header != nullptr) node->header->parentnode = parent;
}

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// A node naming the design, with a part picked in it or not: parts never
// reach here (they are deleted out of their model instead), and a part of
// one placing must not take the other placings of the model.
bool inselection(const z3dstate* s, const zfolddesign* d) {
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design == d) return true;
  return false;
}

// The content moves whole: the heir's empty section takes the children.
void movecontent(zitemtree* section, zitemtree* to) {
  to->left = section->left;
  to->right = section->right;
  if (to->left != nullptr) to->left->parent = to;
  if (to->right != nullptr) to->right->parent = to;
  to->extent = section->extent;
  section->left = section->right = nullptr;
  setsubsectionparents(to, to);
  updateancestors(to);
}

// Copies of a deleted master take the first of them as their master; it
// takes over the section content and the faces and folds they share. The
// content of a design placing a model goes to the first design left that
// places the same model with an empty section, master of its own or not:
// the model's print groups live there.
void handover(zfolddesign* gone, zitemtree* section, const std::vector<zfolddesign*>& kept,
              const std::vector<zitemtree*>& keptsections) {
  if (gone->model > 0 && hascontent(section))
    for (size_t k = 0; k < kept.size(); ++k)
      if (kept[k] != gone && kept[k]->model == gone->model && keptsections[k] != nullptr &&
          !hascontent(keptsections[k])) {
        movecontent(section, keptsections[k]);
        break;
      }
  zfolddesign* heir = nullptr;
  size_t at = 0;
  for (size_t k = 0; k < kept.size(); ++k)
    if (kept[k]->masterp == gone && kept[k] != gone) {
      heir = kept[k];
      at = k;
      break;
    }
  if (heir == nullptr) return;
  if (hascontent(section) && !hascontent(keptsections[at]) && keptsections[at] != nullptr)
    movecontent(section, keptsections[at]);
  if (heir->facelist == nullptr) {
    heir->facelist = gone->facelist;
    heir->foldlist = gone->foldlist;
    heir->basefacep = gone->basefacep;
    heir->baseface = gone->baseface;
    gone->facelist = nullptr;
    gone->foldlist = nullptr;
    gone->basefacep = nullptr;
    countfoldsfaces(heir);
    linkfolds(heir);
  }
  for (zfolddesign* d : kept)
    if (d->masterp == gone) d->masterp = heir;
  heir->masterp = heir;
}

}  // namespace

void dropdesignconlines(zdoc_tag* doc, zfolddesign* design, zfoldface* face, bool bothlists) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  z3dstate* s = doc->foldmodel;
  auto ofdesign = [&](const zfoldface* f) {
    if (f == nullptr) return false;
    if (face != nullptr) return f == face;
    for (const zfoldface* g = design->facelist; g != nullptr; g = g->next)
      if (g == f) return true;
    return false;
  };
  for (zcontactseg** at = &s->contacts; *at != nullptr;) {
    zcontactseg* c = *at;
    if (!ofdesign(c->face) && !ofdesign(c->face2)) {
      at = &c->next;
      continue;
    }
    *at = c->next;
    c->next = nullptr;
    freecontacts(&c);
  }
  for (int list = 0; list < (bothlists ? 2 : 1); ++list)
    for (z3dconlinerec** at = &s->conlines[list]; *at != nullptr;) {
      z3dconlinerec* l = *at;
      if (l->design != design || (face != nullptr && l->face != face)) {
        at = &l->next;
        continue;
      }
      // A selection node naming the line would outlive it.
      dropconlineselection(s, list, l);
      *at = l->next;
      delete l;
    }
}

void dropselectionconlines(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  std::vector<zfolddesign*> designs;
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && std::find(designs.begin(), designs.end(), n->design) == designs.end())
      designs.push_back(n->design);
  for (zfolddesign* d : designs) dropdesignconlines(doc, d, nullptr);
}

int designcount(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int n = 0;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

void deletedesigns(zdoc_tag* doc, z3dundostep* undo) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  zitemtree* u = findunfoldedsec(doc);
  clearmsg();
  const int step = u != nullptr ? unfoldednumstep(doc) : 1;
  const bool all = s->designselection == nullptr;
  const int oldcount = designcount(doc);
  // The step keeps the 3D dimensions as they stand, whatever the deletion
  // does to them.
  if (undo != nullptr)
    for (z3ddim* dim : s->dims3d) recorddimchange(undo, dim, 2);
  bool firstgone = false;

  // Each "D%d" leaves the tree as soon as it is found: unlinking a node may
  // move its sibling's record, so nodes are never looked up ahead.
  std::vector<zfolddesign*> kept, gone;
  std::vector<zitemtree*> keptsections, gonesections;
  int position = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    ++position;
    zitemtree* sec = sectionnamed(u, position);
    if (sec != nullptr) unlinktreenode(sec);
    if (all || inselection(s, d)) {
      if (position == 1) {
        // Clearing the whole document would lose the fold state the flat
        // design was folded into: it keeps the first design's pose.
        if (all && s->sourcedocument != nullptr)
          savedesignfoldvars(doc, getcurdoc() == doc ? getcurview() : nullptr, d, s->sourcedocument, 1);
        s->sourcedocument = nullptr;
        firstgone = true;
      }
      gone.push_back(d);
      gonesections.push_back(sec);
    } else {
      kept.push_back(d);
      keptsections.push_back(sec != nullptr ? sec : newtreenode());
    }
  }
  // Stray sections beyond the list (numbers without a design) go as well.
  for (int n = oldcount + 1; u != nullptr; ++n) {
    zitemtree* stray = sectionnamed(u, n);
    if (stray == nullptr) break;
    unlinktreenode(stray);
    gonesections.push_back(stray);
  }
  if (gone.empty()) {
    if (u != nullptr) {
      for (size_t k = 0; k < kept.size(); ++k) placesection(keptsections[k], static_cast<int>(k) + 1, step, u);
      updateancestors(u);
    }
    findunfoldedsecs(doc);
    for (zitemtree* sec : gonesections) ideletetree_impl(&sec);
    return;
  }
  zfolddesign** slot = &s->designlist;
  for (zfolddesign* d : kept) {
    *slot = d;
    slot = &d->next;
  }
  *slot = nullptr;
  for (size_t k = 0; k < gone.size(); ++k) {
    gone[k]->next = nullptr;
    handover(gone[k], gonesections[k], kept, keptsections);
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    if (u != nullptr) placesection(keptsections[k], static_cast<int>(k) + 1, step, u);
    else releasetree(&keptsections[k]);
  }
  for (zfolddesign* d : kept)
    if (d->masterp == nullptr) d->masterp = d;
  int number = 0;
  for (zfolddesign* d : kept) d->designnumber = ++number;
  for (zfolddesign* d : kept) d->master = masterof(d) == d ? 0 : masterof(d)->designnumber;
  if (u != nullptr) updateancestors(u);
  findunfoldedsecs(doc);
  // The overlays came with the first design's flat design; they live in
  // whatever fold document is current, which need not be this one.
  if (firstgone && getcurdoc() != nullptr) clearosections(getcurdoc());
  // A group keeps the designs that stay; one left alone is no group.
  formgluegroups(doc);
  s->curdesign = 0;
  s->focusdesign = nullptr;
  // The floor shadow was cast by the designs that went.
  clearshadow(doc);
  for (zitemtree* sec : gonesections) ideletetree_impl(&sec);
  // The fold and bend selections name folds and faces of the designs that
  // go.
  for (zfolddesign* d : gone) {
    for (zselnode3d** n = &s->foldselection; *n != nullptr;) {
      if ((*n)->design != d) {
        n = &(*n)->next;
        continue;
      }
      zselnode3d* dead = *n;
      *n = dead->next;
      dead->next = nullptr;
      freesellist(&dead);
    }
    std::erase_if(s->bendselection, [d](const z3dstate::zbendsel& b) { return b.design == d; });
  }
  zfolddesign* removed = nullptr;
  zfolddesign** tail = &removed;
  for (zfolddesign* d : gone) {
    d->facesection = nullptr;
    if (undo != nullptr) {
      // Its con-lines go with it and come back with it; its contact
      // segments, found afresh on each search, go now rather than name its
      // faces after the step frees it.
      removedesignconlines(doc, undo, d);
      dropdesignconlines(doc, d, nullptr);
      recorddesign(undo, d);
    } else {
      // Nothing may keep naming a design that is freed.
      dropdesignconlines(doc, d, nullptr, true);
      *tail = d;
      tail = &d->next;
    }
  }
  // Designs freed here must not stay the partners of mates that remain.
  for (zfolddesign* d = removed; d != nullptr; d = d->next) unmateall(doc, removed, d);
  // Nor may a frame or a pending edit keep naming them: stepping to the
  // frame would write into the freed faces.
  if (removed != nullptr) prunechangerecords(doc);
  if (removed != nullptr) freedesignlist(&removed, 0);
}

void deletedesign(zdoc_tag* doc, zfolddesign* design, z3dundostep* undo) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  z3dstate* s = doc->foldmodel;
  zselnode3d* saved = s->designselection;
  zselnode3d one;
  one.design = design;
  s->designselection = &one;
  deletedesigns(doc, undo);
  s->designselection = saved;
  // The saved selection may name the deleted design: drop such nodes.
  for (zselnode3d** at = &s->designselection; *at != nullptr;) {
    if ((*at)->design == design) {
      zselnode3d* n = *at;
      *at = n->next;
      releaseselnode(&n);
    } else {
      at = &(*at)->next;
    }
  }
}

int deleteoffstagedesigns(zdoc_tag* doc, z3dundostep* undo) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  std::vector<zfolddesign*> off;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->invisible != 0) off.push_back(d);
  for (zfolddesign* d : off) deletedesign(doc, d, undo);
  if (!off.empty()) clear3dselection(doc, &doc->foldmodel->designselection);
  return static_cast<int>(off.size());
}

int clearosections(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zitemtree* base = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  int n = 1;
  for (; base != nullptr; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "O%d", n);
    zitemtree* sec = findsubsection(base, name);
    clearmsg();
    if (sec == nullptr) break;
    unlinktreenode(sec);
    ideletetree_impl(&sec);
    std::snprintf(name, sizeof name, "O%dN$", n);
    if (varexists(doc, name)) deletevarbyname(doc, name);
    clearmsg();
  }
  return n - 1;
}

bool deletesolid(zdoc_tag* doc, int model) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  std::vector<z3dmodel>& models = doc->foldmodel->scene.models;
  if (model < 1 || model > static_cast<int>(models.size()) || !models[static_cast<size_t>(model - 1)].meshes.empty())
    return false;
  std::vector<zfolddesign*> users;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->model == model) users.push_back(d);
  for (zfolddesign* d : users) deletedesign(doc, d, nullptr);
  models.erase(models.begin() + (model - 1));
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->model > model) --d->model;
  return true;
}
