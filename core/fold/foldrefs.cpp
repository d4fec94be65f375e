/*
 * Moves or removes the pointers that name a fold when that fold goes. The full path is
 * dropbadfoldsnamed: it takes a roster of the folds with their faces, lets the drop run, then
 * settledroppedfolds compares the roster with the fold list and sends each missing fold to
 * replacefoldrefs or clearfoldrefs. The roster has to come first, because afterwards a dropped
 * fold is known by its address alone. Both reference passes walk the same holders, so a new holder
 * of fold pointers needs handling in both.
 */
#include "core/fold/foldrefs.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/faceholes.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/release3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"

namespace {

template <typename T>
void swapref(T*& slot, T* from, T* to) {
  if (slot == from) slot = to;
}

void swapsteps(z3dundostep* step, zfold* from, zfold* to) {
  for (; step != nullptr; step = step->next)
    for (zundoangle& a : step->angles) swapref(a.fold, from, to);
}

// Every change record the state keeps: the change undo and redo lists, the
// pending edits and the frames of every animation.
template <typename Visit>
void eachchange(z3dstate* s, Visit visit) {
  for (z3dchange* c : {s->changeundo, s->changeredo, s->pending})
    for (; c != nullptr; c = c->next) visit(c);
  for (z3danimation* a = s->animlist; a != nullptr; a = a->next)
    for (z3dchange* c : {a->behind, a->ahead})
      for (; c != nullptr; c = c->next) visit(c);
}

bool holdsfold(const zfolddesign* d, const zfold* fold) {
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f == fold) return true;
  return false;
}

// Display nodes, meshes (whose border folds are places in the fold list),
// fold-domain and bend tables all name the folds as they were.
bool hastables(const zfolddesign* d) {
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f->curnode != nullptr || f->nodelist != nullptr || f->mesh != nullptr || f->facebend != nullptr) return true;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->bend != nullptr) return true;
  return false;
}

// A null design is accepted, which lets a caller pass an owner it did not find; freedesign3ddata
// is called only when the design holds something to release.
void releasetables(zdoc_tag* doc, zfolddesign* d) {
  if (d != nullptr && hastables(d)) freedesign3ddata(doc, d);
}

// Walks every design rather than the joint's own, since a mate or link entry elsewhere may list
// the joint. Has to run before freejoint, or those vectors would keep a dead pointer.
void forgetjoint(z3dstate* s, zfoldjoint* j) {
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) std::erase(m->links, j);
    for (zlinkentry* e = d->links; e != nullptr; e = e->next) {
      std::erase(e->joints, j);
      e->njoints = static_cast<int32_t>(e->joints.size());
    }
  }
}

// The nodes of the fold released; a group whose first node goes is led by
// the next node of its chain.
void dropselnodes(zselnode3d** groups, const zfold* fold) {
  // Groups are linked by next, the nodes of one group by chain. g and n point at the link that
  // leads to a node, so a node is cut out by rewriting that link.
  for (zselnode3d** g = groups; *g != nullptr;) {
    for (zselnode3d** n = &(*g)->chain; *n != nullptr;) {
      if ((*n)->fold != fold) {
        if ((*n)->second == fold) (*n)->second = nullptr;
        n = &(*n)->chain;
        continue;
      }
      zselnode3d* dead = *n;
      *n = dead->chain;
      dead->chain = nullptr;
      releaseselnode(&dead);
    }
    zselnode3d* head = *g;
    if (head->second == fold) head->second = nullptr;
    if (head->fold != fold) {
      g = &head->next;
      continue;
    }
    zselnode3d* lead = head->chain;
    // Take a group A, B, C in which A alone names the fold: B takes over A's next link and is
    // written where A stood. g does not advance, so B is then examined as a head in its turn.
    if (lead != nullptr) {
      lead->next = head->next;
      *g = lead;
    } else {
      *g = head->next;
    }
    head->chain = nullptr;
    head->next = nullptr;
    releaseselnode(&head);
  }
}

}  // namespace

void replacefoldrefs(zdoc_tag* doc, zfold* from, zfold* to) {
  if (doc == nullptr || doc->foldmodel == nullptr || from == nullptr || to == nullptr || from == to) return;
  z3dstate* s = doc->foldmodel;
  zfolddesign* owner = nullptr;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // The first design whose fold list holds the heir is remembered; owner stays null when none
    // does, and then no tables are released.
    if (owner == nullptr && holdsfold(d, to)) owner = d;
    for (zfoldjoint* j = d->joints; j != nullptr; j = j->next)
      for (int k = 0; k < j->nfolds && k < kJointFolds; ++k) swapref(j->folds[k], from, to);
    for (zlinkentry* e = d->links; e != nullptr; e = e->next) {
      swapref(e->fold, from, to);
      swapref(e->otherfold, from, to);
    }
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      swapref(m->fold, from, to);
      swapref(m->matefold, from, to);
    }
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) swapref(f->sourcefold, from, to);
    for (zfold* f = d->matefolds; f != nullptr; f = f->masterlink) swapref(f->sourcefold, from, to);
  }
  for (zselnode3d* g = s->foldselection; g != nullptr; g = g->next)
    for (zselnode3d* n = g; n != nullptr; n = n->chain) {
      swapref(n->fold, from, to);
      // second is a void pointer, which swapref's single type parameter cannot fit together with
      // zfold pointers, so the test is written out.
      if (n->second == from) n->second = to;
    }
  swapsteps(s->undohead, from, to);
  swapsteps(s->redohead, from, to);
  eachchange(s, [&](z3dchange* c) {
    for (z3dchangefold* e = c->folds; e != nullptr; e = e->next) swapref(e->fold, from, to);
  });
  if (s->paneldata != nullptr) swapref(s->paneldata->existingfold, from, to);
  if (s->copypaneldata != nullptr) {
    for (zfold*& f : s->copypaneldata->folds) swapref(f, from, to);
    swapref(s->copypaneldata->hinge, from, to);
  }
  releasetables(doc, owner);
}

void clearfoldrefs(zdoc_tag* doc, zfolddesign* design, zfold* fold) {
  if (doc == nullptr || doc->foldmodel == nullptr || fold == nullptr) return;
  z3dstate* s = doc->foldmodel;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    for (zfoldjoint* j = d->joints; j != nullptr;) {
      zfoldjoint* next = j->next;
      // The joint leaves its design's list, then the mates and link entries that list it, and is
      // freed last; next was read beforehand because j may be gone by then.
      if (jointhasfold(j, fold)) {
        unlinkjoint(d, j);
        forgetjoint(s, j);
        freejoint(j);
      }
      j = next;
    }
    for (zlinkentry* e = d->links; e != nullptr; e = e->next) {
      // The cast gives template deduction a zfold pointer; a bare nullptr has its own type and
      // would not match T*.
      swapref(e->fold, fold, static_cast<zfold*>(nullptr));
      swapref(e->otherfold, fold, static_cast<zfold*>(nullptr));
    }
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      swapref(m->fold, fold, static_cast<zfold*>(nullptr));
      swapref(m->matefold, fold, static_cast<zfold*>(nullptr));
    }
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) swapref(f->sourcefold, fold, static_cast<zfold*>(nullptr));
    for (zfold* f = d->matefolds; f != nullptr; f = f->masterlink)
      swapref(f->sourcefold, fold, static_cast<zfold*>(nullptr));
  }
  dropselnodes(&s->foldselection, fold);
  // Only the angle entries go: a step stays in its list even when it has none left, so the number
  // of steps does not change.
  for (z3dundostep* step : {s->undohead, s->redohead})
    for (; step != nullptr; step = step->next)
      std::erase_if(step->angles, [fold](const zundoangle& a) { return a.fold == fold; });
  eachchange(s, [&](z3dchange* c) {
    for (z3dchangefold** e = &c->folds; *e != nullptr;) {
      if ((*e)->fold != fold) {
        e = &(*e)->next;
        continue;
      }
      z3dchangefold* dead = *e;
      *e = dead->next;
      dead->next = nullptr;
      releasechangefold(&dead);
    }
  });
  if (s->paneldata != nullptr) swapref(s->paneldata->existingfold, fold, static_cast<zfold*>(nullptr));
  if (s->copypaneldata != nullptr) {
    std::erase(s->copypaneldata->folds, fold);
    swapref(s->copypaneldata->hinge, fold, static_cast<zfold*>(nullptr));
  }
  releasetables(doc, design);
}

std::vector<zfoldroster> takefoldroster(const zfolddesign* design) {
  std::vector<zfoldroster> roster;
  if (design != nullptr)
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) roster.push_back({f, f->firstface, f->secondface});
  return roster;
}

void settledroppedfolds(zdoc_tag* doc, zfolddesign* design, const std::vector<zfoldroster>& roster) {
  if (doc == nullptr || design == nullptr || roster.empty()) return;
  // The folds kept, sorted for look-up, and by the pair of faces each joins
  // (either way round), in list order within a pair: the first kept fold on
  // a pair is the heir of a fold dropped there.
  using facepair = std::pair<const zfoldface*, const zfoldface*>;
  // Orders the two faces by address, so that a fold from P to Q and one from Q to P give the same
  // key. std::less is used since plain < on unrelated pointers has no guaranteed order.
  auto pairof = [](const zfoldface* a, const zfoldface* b) {
    if (std::less<const zfoldface*>()(b, a)) std::swap(a, b);
    return facepair(a, b);
  };
  auto before = [](const facepair& x, const facepair& y) {
    std::less<const zfoldface*> lt;
    return lt(x.first, y.first) || (x.first == y.first && lt(x.second, y.second));
  };
  std::vector<const zfold*> kept;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) kept.push_back(f);
  // Which folds of the roster are kept. The drops leave the others in
  // their order, so the kept list is most often the roster less some: one
  // pass in step settles it (the list holds a fold once, so a fold the pass
  // meets out of step is gone once every kept fold was met in step); any
  // other order is settled by look-up.
  std::vector<char> stays(roster.size(), 0);
  // With roster A, B, C, D and kept A, C, the pass marks A and C and ends with next at 2, the size
  // of kept, so B and D are the dropped ones. With kept C, A it marks C alone and ends at 1, which
  // leads to the look-up below.
  size_t next = 0;
  for (size_t k = 0; k < roster.size(); ++k)
    if (next < kept.size() && kept[next] == roster[k].fold) {
      stays[k] = 1;
      ++next;
    }
  if (next != kept.size()) {
    std::sort(kept.begin(), kept.end(), std::less<const zfold*>());
    for (size_t k = 0; k < roster.size(); ++k)
      stays[k] = std::binary_search(kept.begin(), kept.end(), roster[k].fold, std::less<const zfold*>()) ? 1 : 0;
  }
  if (std::find(stays.begin(), stays.end(), 0) == stays.end()) return;
  std::vector<std::pair<facepair, zfold*>> byfaces;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    byfaces.emplace_back(pairof(f->firstface, f->secondface), f);
  std::stable_sort(byfaces.begin(), byfaces.end(), [&](const auto& x, const auto& y) { return before(x.first, y.first); });
  for (size_t k = 0; k < roster.size(); ++k) {
    if (stays[k] != 0) continue;
    const zfoldroster& w = roster[k];
    zfold* heir = nullptr;
    // A fold that lacked a face gets no heir: without this test its null would match kept folds
    // that lack one as well.
    if (w.a != nullptr && w.b != nullptr) {
      const facepair key = pairof(w.a, w.b);
      auto found = std::lower_bound(byfaces.begin(), byfaces.end(), key,
                                    [&](const auto& x, const facepair& k) { return before(x.first, k); });
      if (found != byfaces.end() && found->first == key) heir = found->second;
    }
    // The dropped fold may be freed by now, so w.fold is passed on as an address to compare and is
    // not read through.
    if (heir != nullptr) replacefoldrefs(doc, w.fold, heir);
    else clearfoldrefs(doc, design, w.fold);
  }
}

void dropbadfoldsnamed(zdoc_tag* doc, zfolddesign* design, int limit) {
  if (design == nullptr) return;
  // Without a document there are no references to settle: the empty roster makes
  // settledroppedfolds return at once, and the bad folds are still dropped.
  const std::vector<zfoldroster> roster = doc != nullptr ? takefoldroster(design) : std::vector<zfoldroster>{};
  dropbadfolds(design, limit);
  settledroppedfolds(doc, design, roster);
}
