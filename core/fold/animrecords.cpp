/*
 * Converts the animations of a document to plain records for the file and back. Pointers to
 * designs, folds and faces become numbers counted from 1, with 0 for not found, and are looked up
 * again on restoring. Storing walks the live lists and replaces the scene's records; restoring
 * takes those records out of the scene and builds new animations through newanimation() and
 * frametable(). Both directions drop entries whose design, fold or face cannot be found, but keep
 * the frame they belong to. The order of designs must therefore match between the numbers written
 * and the list given on restoring.
 */
#include "core/fold/animrecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/fold/faceparts.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/model/doc.h"

namespace {

// Bend values live in the order D, E, A, B, C; the file keeps A first, so
// that its short form (one value) holds A.
constexpr int kFileBend[5] = {2, 0, 1, 3, 4};

// Longest frame text in bytes, without the terminator.
constexpr size_t kMaxText = 255;

int foldposition(const zfolddesign* d, const zfold* fold) {
  int n = 1;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink, ++n)
    if (f == fold) return n;
  return 0;
}

// The inverse of foldposition(). A number past the end gives null by running off the list; one
// below 1 skips the loop and needs the check in the return.
zfold* foldatposition(zfolddesign* d, int n) {
  zfold* f = d->foldlist;
  for (int k = 1; f != nullptr && k < n; ++k) f = f->masterlink;
  return n >= 1 ? f : nullptr;
}

zanimgroup groupof(const z3dchange* r, const std::unordered_map<const zfolddesign*, int>& numbers) {
  zanimgroup g;
  g.value = r->duration;
  auto number = [&](const zfolddesign* d) {
    const auto it = numbers.find(d);
    return it != numbers.end() ? it->second : 0;
  };
  for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
    const int dn = number(e->design);
    const int fn = dn != 0 ? foldposition(e->design, e->fold) : 0;
    // Zero covers both an unnumbered design and a fold missing from its list.
    if (fn == 0) continue;
    zanimfold f;
    f.design = dn;
    f.fold = static_cast<int16_t>(fn);
    f.value = e->values[0];
    f.value2 = e->values[1];
    f.value3 = e->values[2];
    g.folds.push_back(f);
  }
  for (const z3dchangecurve* e = r->curves; e != nullptr; e = e->next) {
    const int dn = number(e->design);
    const int fn = dn != 0 ? getfacenumber(e->design, e->face) : 0;
    if (fn == 0) continue;
    zanimface f;
    f.design = dn;
    f.face = static_cast<int16_t>(fn);
    // File slot 0 takes bend[2], which is A, giving the file order A, D, E, B, C. recordof() uses
    // the same table the other way round.
    for (int k = 0; k < 5; ++k) f.values[k] = e->bend[kFileBend[k]];
    g.faces.push_back(f);
  }
  for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
    const int dn = number(e->design);
    if (dn == 0) continue;
    zanimplace p;
    p.design = dn;
    p.transform = e->placement;
    p.byte = static_cast<uint8_t>(e->invisible != 0 ? 1 : 0);
    g.places.push_back(p);
  }
  return g;
}

int listlength(const z3dchange* r) {
  int n = 0;
  for (; r != nullptr; r = r->next) ++n;
  return n;
}

// Entries with an unknown number or a value that is not finite are skipped one by one. The record
// itself is returned even if it ends up empty, since each record counts as one frame.
z3dchange* recordof(const zanimgroup& g, const std::vector<zfolddesign*>& designs) {
  auto design = [&](int32_t n) -> zfolddesign* {
    return n >= 1 && static_cast<size_t>(n) <= designs.size() ? designs[static_cast<size_t>(n - 1)] : nullptr;
  };
  z3dchange* r = newchange();
  r->duration = std::isfinite(g.value) ? g.value : 0.0f;
  for (const zanimfold& f : g.folds) {
    zfolddesign* d = design(f.design);
    zfold* fold = d != nullptr ? foldatposition(d, f.fold) : nullptr;
    if (fold == nullptr || !std::isfinite(f.value) || !std::isfinite(f.value2) || !std::isfinite(f.value3)) continue;
    z3dchangefold* e = newchangefold();
    e->fold = fold;
    e->design = d;
    e->values[0] = f.value;
    e->values[1] = f.value2;
    e->values[2] = f.value3;
    // The held values come from the fold as it is now; the file's group has none.
    e->held[0] = fold->angle;
    e->held[1] = fold->angle2;
    e->held[2] = fold->value3;
    // Kept in file order.
    z3dchangefold** tail = &r->folds;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = e;
  }
  z3dchangecurve** curvetail = &r->curves;
  for (const zanimface& f : g.faces) {
    zfolddesign* d = design(f.design);
    zfoldface* face = d != nullptr && f.face >= 1 ? getfacebynumber(d, f.face) : nullptr;
    if (face == nullptr) continue;
    float bend[5];
    bool finite = true;
    for (int k = 0; k < 5; ++k) {
      bend[kFileBend[k]] = f.values[k];
      finite = finite && std::isfinite(f.values[k]);
    }
    if (!finite) continue;
    addcurvechange(r, d, face, bend);
    // The entry was put first; the file's order is kept.
    z3dchangecurve* e = r->curves;
    // The first entry already sits where curvetail points and stays. A second one arrives in front
    // of the first and is moved behind it.
    if (e != *curvetail) {
      r->curves = e->next;
      e->next = nullptr;
      *curvetail = e;
    }
    curvetail = &(*curvetail)->next;
    // A repeat copy's faces carry no bends of their own until a frame
    // bends them; the frame needs one to swap with.
    if (d->copynumber >= 1) newfaceangles(face);
  }
  for (const zanimplace& p : g.places) {
    zfolddesign* d = design(p.design);
    if (d == nullptr) continue;
    bool finite = true;
    for (float v : p.transform.m) finite = finite && std::isfinite(v);
    if (!finite) continue;
    z3dchangedesign* e = adddesignchange(r, d);
    e->placement = p.transform;
    e->invisible = static_cast<int16_t>(p.byte != 0 ? 1 : 0);
    // Worked out from the design's present base face, 0 if it has none, as the file does not hold
    // it.
    e->basefacenumber = static_cast<int16_t>(d->basefacep != nullptr ? getfacenumber(d, d->basefacep) : 0);
  }
  return r;
}

void appendrecord(z3dchange** list, z3dchange* r) {
  while (*list != nullptr) list = &(*list)->next;
  *list = r;
}

}  // namespace

void storeanimationrecords(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // With neither designs nor animations the scene's records stay untouched. Otherwise they are
  // replaced, even by an empty list, so deleted animations vanish from them.
  if (s->designlist == nullptr && s->animlist == nullptr) return;
  std::unordered_map<const zfolddesign*, int> numbers;
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) numbers.emplace(d, ++n);
  std::vector<zanimation> records;
  for (const z3danimation* a = s->animlist; a != nullptr; a = a->next) {
    const int behind = listlength(a->behind), ahead = listlength(a->ahead);
    // Counted from the lists, not taken from framecount, so that the frames always agree with the
    // groups written below. A lone frame has no step to store.
    const int frames = 1 + behind + ahead;
    if (frames < 2) continue;
    zanimation r;
    r.value = a->firstduration;
    // The length is bounded by the array, so a name that fills it without a terminator is read no
    // further.
    r.name.assign(a->name, strnlen(a->name, sizeof a->name));
    r.frames.resize(static_cast<size_t>(frames));
    // The frame table may be older than the last frame added: only the
    // entries it holds are read.
    const int known = a->frametable != nullptr ? std::min(a->framecount, frames) : 0;
    for (int k = 1; k <= known; ++k) {
      const zframeinfo& info = a->frametable[k];
      // The table counts frames from 1, the record from 0.
      zanimframe& f = r.frames[static_cast<size_t>(k - 1)];
      f.value = info.scaletofit;
      if (info.title != nullptr) f.text.assign(info.title, strnlen(info.title, kMaxText));
    }
    // Both groups are written nearest first, and their split keeps the current frame: two behind
    // and three ahead come back as frame 3 of 6.
    for (const z3dchange* c = a->behind; c != nullptr; c = c->next) r.groups1.push_back(groupof(c, numbers));
    for (const z3dchange* c = a->ahead; c != nullptr; c = c->next) r.groups2.push_back(groupof(c, numbers));
    records.push_back(std::move(r));
  }
  s->scene.animations = std::move(records);
}

int restoreanimationrecords(zdoc_tag* doc, const std::vector<zfolddesign*>& given) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  // The records leave the scene even when nothing is restored, so a second call finds none.
  // Animations already in the document are not added to.
  std::vector<zanimation> records = std::move(s->scene.animations);
  s->scene.animations.clear();
  if (s->animlist != nullptr || records.empty()) return 0;
  // Designs removed since they were read name nothing.
  std::unordered_set<const zfolddesign*> live;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) live.insert(d);
  // Removed designs become null instead of being erased, so the others keep their numbers: without
  // the second of three, number 3 still finds the third.
  std::vector<zfolddesign*> designs = given;
  for (zfolddesign*& d : designs)
    if (live.count(d) == 0) d = nullptr;
  int made = 0;
  for (const zanimation& r : records) {
    if (r.frames.size() < 2) continue;
    const bool config = r.name == std::string(kConfigAnimName);
    z3danimation* a = newanimation(doc, config ? 1 : 0);
    if (a == nullptr) break;
    if (!config) {
      // New plain animations go first; those read keep the file's order.
      s->animlist = a->next;
      a->next = nullptr;
      z3danimation** tail = &s->animlist;
      while (*tail != nullptr && std::strcmp((*tail)->name, kConfigAnimName) != 0) tail = &(*tail)->next;
      // Placed after the plain animations read earlier and before a configurations record, if
      // there is one.
      a->next = *tail;
      *tail = a;
    }
    // A name too long for the array is cut to fit and still terminated.
    std::snprintf(a->name, sizeof a->name, "%s", r.name.c_str());
    a->firstduration = std::isfinite(r.value) ? r.value : 1.0f;
    for (const zanimgroup& g : r.groups1) appendrecord(&a->behind, recordof(g, designs));
    for (const zanimgroup& g : r.groups2) appendrecord(&a->ahead, recordof(g, designs));
    // Must be set before frametable() is called, which sizes the table by it.
    a->framecount = 1 + listlength(a->behind) + listlength(a->ahead);
    zframeinfo* table = frametable(a);
    for (int k = 1; table != nullptr && k <= a->framecount && static_cast<size_t>(k) <= r.frames.size(); ++k) {
      const zanimframe& f = r.frames[static_cast<size_t>(k - 1)];
      table[k].scaletofit = static_cast<int16_t>(f.value != 0 ? 1 : 0);
      // Copied to the heap because freetable() releases titles with free(). An empty text leaves
      // the title null.
      if (!f.text.empty()) table[k].title = strndup(f.text.c_str(), kMaxText);
    }
    ++made;
  }
  return made;
}
