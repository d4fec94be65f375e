#include "3d/render/foldrestore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "3d/render/animtimeline.h"
#include "core/fold/animrecords.h"
#include "core/fold/designrecords.h"
#include "core/fold/foldchanges.h"
#include "core/fold/designsecs.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "3d/render/boundingbox.h"
#include "3d/render/dims3d.h"
#include "3d/render/foldmodelservices.h"
#include "3d/render/loftjoin.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/fold/foldtransform.h"
#include "core/fold/gluegroups.h"
#include "core/fold/rangefault.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "korvid/context.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int kMaxDesigns = 2990;

std::string name(const char* f, int a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}
// The code a member missing before left, kept over the reading of the
// next member (the store answers nothing while a code is set).
std::string takemsg() {
  const std::string kept = msgok() ? std::string() : std::string(gwork->messagecode, 6);
  clearmsg();
  return kept;
}

void putmsg(const std::string& kept) {
  if (!kept.empty()) setmsg(kept.c_str());
}

// A member that must be there: its absence leaves the store's message code
// and the member 0. The first such code is kept, and the members after it
// are still read.
bool required(zdoc_tag* src, const std::string& n, float* v) {
  *v = 0.0f;
  const std::string kept = takemsg();
  if (!varexists(src, n.c_str())) {
    putmsg(kept.empty() ? "UIVUND" : kept);
    return false;
  }
  getrealvarbyname(src, n.c_str(), v);
  const bool read = msgok();
  if (!read || !std::isfinite(*v)) *v = 0.0f;
  putmsg(kept);
  return read;
}

// An optional member leaves no message of its own and keeps the one a
// required member before it left.
float optional(zdoc_tag* src, const std::string& n, float fallback) {
  const std::string kept = takemsg();
  float v = fallback;
  bool read = false;
  if (varexists(src, n.c_str())) {
    getrealvarbyname(src, n.c_str(), &v);
    read = msgok();
    clearmsg();
  }
  putmsg(kept);
  return read && std::isfinite(v) ? v : fallback;
}

void optionaltext(zdoc_tag* src, const std::string& n, char* out, int size) {
  const std::string kept = takemsg();
  if (varexists(src, n.c_str())) {
    char b[kVarTextSize + 1] = {0};
    gettextvarbyname(src, n.c_str(), b, kVarTextSize);
    clearmsg();
    std::snprintf(out, static_cast<size_t>(size), "%.*s", size - 1, b);
  }
  putmsg(kept);
}

int16_t toshort(float v) { return v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : static_cast<int16_t>(v)); }

int countdesigns(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

void readmaterial(zdoc_tag* src, const std::string& rec, zfoldmaterial* m) {
  zcolourrec c{};
  const std::string kept = takemsg();
  const bool present = varexists(src, rec.c_str());
  putmsg(kept);
  if (present) {
    static const char* const inks[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
    for (int i = 0; i < 4; ++i) c.cmyk[i] = optional(src, rec + inks[i], 0.0f);
  } else {
    // The ink of a design saved without its colours, reported to the
    // restore's caller.
    c.cmyk[3] = 10.0f;
    if (msgok()) setmsg("UIVUND");
  }
  colourfromcmyk(&c);
  setmaterialfromcolour(m, c.base, 0.0f);
  std::memcpy(m->cmyk, c.cmyk, sizeof c.cmyk);
}

// The design and its faces from a design record of the older layout;
// false when the record lacks its face or fold count.
bool readoldfaces(zdoc_tag* src, int h, zfolddesign* d, int* folds) {
  const std::string rec = name("FOLD.BS%d.", h);
  float nfaces = 0, nfolds = 0;
  if (!required(src, rec + "NFACES", &nfaces) || !required(src, rec + "NFOLDS", &nfolds)) return false;
  const int faces = static_cast<int>(std::fmin(std::fmax(nfaces, 0.0f), 10000.0f));
  *folds = static_cast<int>(std::fmin(std::fmax(nfolds, 0.0f), 10000.0f));
  d->reals3[1] = optional(src, rec + "CAL", 0.0f);
  // The board's thickness and its half, as a design from the workspace
  // records has them.
  d->thickness = d->reals3[1];
  d->thickness2 = d->reals3[1] / 2.0f;
  d->grain = toshort(optional(src, rec + "GRAIN", 2.0f));
  optionaltext(src, rec + "FLU$", d->flutecode, 20);
  d->fluteflag = d->flutecode[0] != '\0' ? 1 : 0;
  optionaltext(src, rec + "BDD$", d->boarddesc, 60);
  zfoldface** slot = &d->facelist;
  for (int i = 0; i < faces; ++i) {
    zfoldface* f = newfoldface();
    *slot = f;
    slot = &f->next;
  }
  countfoldsfaces(d);
  return true;
}

void posedesign(zdoc_tag* target, zfolddesign* d, zfoldface* base);

// A design read back has faces without outlines: they come from its face
// sections. A design whose sections are missing keeps none and is judged
// by whether it can stand.
void takefaceoutlines(zdoc_tag* target, zfolddesign* d) {
  try {
    findfacesecs(target, d);
  } catch (const zrangefault&) {
  }
  clearmsg();
}

// The folds, base face and colours of a design whose faces are made.
void readoldfolds(zdoc_tag* target, zdoc_tag* src, int h, zfolddesign* d, int folds) {
  const std::string rec = name("FOLD.BS%d.", h);
  int faces = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++faces;
  zfold** fs = &d->foldlist;
  for (int k = 1; k <= folds; ++k) {
    const std::string fr = rec + name("FD%d.", k);
    zfold* f = newfold();
    float v = 0;
    required(src, fr + "STX", &f->start[0]);
    required(src, fr + "STY", &f->start[1]);
    required(src, fr + "ENX", &f->end[0]);
    required(src, fr + "ENY", &f->end[1]);
    if (required(src, fr + "ANGLE", &v)) f->angle = v;
    if (required(src, fr + "BROKEN", &v)) f->excluded = v != 0 ? 1 : 0;
    f->reversedangle = optional(src, fr + "REVCRE", 0.0f) > 0.5f ? 1 : 0;
    const float orig = optional(src, fr + "ORIG", 0.0f);
    if (orig > 0.5f) f->number = toshort(orig);
    float a = 0, b = 0;
    required(src, fr + "FACE1", &a);
    required(src, fr + "FACE2", &b);
    f->firstface = a >= 1 ? getfacebynumber(d, static_cast<int>(a)) : nullptr;
    f->secondface = b >= 1 ? getfacebynumber(d, static_cast<int>(b)) : nullptr;
    if (a >= 1 && a > faces) f->firstface = nullptr;
    if (b >= 1 && b > faces) f->secondface = nullptr;
    const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
    const float len = std::sqrt(dx * dx + dy * dy);
    f->direction[0] = len > 0.005f ? dx / len : 0.0f;
    f->direction[1] = len > 0.005f ? dy / len : 0.0f;
    *fs = f;
    fs = &f->masterlink;
  }
  float basenumber = 0;
  required(src, rec + "FACE1", &basenumber);
  zfoldface* base = basenumber >= 1 && basenumber <= faces ? getfacebynumber(d, static_cast<int>(basenumber)) : nullptr;
  if (base != nullptr) {
    static const char* const cells[12] = {"X1", "Y1", "Z1", "X2", "Y2", "Z2", "X3", "Y3", "Z3",
                                          "SHIFTX", "SHIFTY", "SHIFTZ"};
    zmatrix3d t = kIdentity3d;
    float v[12];
    for (int i = 0; i < 12; ++i) required(src, rec + cells[i], &v[i]);
    // Stored row by row; the placement keeps its columns together.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) t.m[c * 3 + r] = v[r * 3 + c];
    for (int i = 0; i < 3; ++i) t.m[9 + i] = v[9 + i];
    base->facetransform = t;
  }
  readmaterial(src, rec + "PCOL.", &d->outside);
  readmaterial(src, rec + "UPCOL.", &d->inside);
  const std::string code = msgok() ? "" : std::string(gwork->messagecode, 6);
  clearmsg();
  takefaceoutlines(target, d);
  posedesign(target, d, base);
  if (!code.empty()) setmsg(code.c_str());
}

// The working folds, the base face and the face placements of a design
// whose faces and folds are linked.
void posedesign(zdoc_tag* target, zfolddesign* d, zfoldface* base) {
  linkfolds(d);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == nullptr || f->secondface == nullptr) f->excluded = 1;
  // A stored design whose geometry does not hold together opens with the
  // folds that do: a fold the placement cannot be computed through counts
  // as broken, and a base face that cannot be made leaves the faces where
  // the folds put them.
  if (base != nullptr) {
    try {
      makebaseface(target, d, base, 1);
    } catch (const zrangefault&) {
    }
  }
  // Every fold that holds places its second face, with or without a base
  // face: a design saved without one still opens folded.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->excluded != 0) continue;
    try {
      calcft(target, d, f, true);
    } catch (const zrangefault&) {
      f->excluded = 1;
    }
  }
  clearmsg();
}

// Masters by their stored numbers: a copy shares the faces of the design
// it names when that one has as many faces; a design without faces has no
// master and any other is its own. A named master whose section holds
// nothing gives way to the highest master taken so far, which holds the
// flat design the copies were made from.
void linkstoredmasters(zdoc_tag* doc) {
  z3dstate* s = foldstate(doc);
  zitemtree* unfolded = findunfoldedsec(doc);
  clearmsg();
  // Faces that keep their outlines in the design's own record do not need
  // its section.
  auto emptysection = [&](int number, const zfolddesign* named) {
    if (unfolded == nullptr) return false;
    zitemtree* sec = findsubsection(unfolded, name("D%d", number).c_str());
    clearmsg();
    if (sec != nullptr && !treenodeempty(sec)) return false;
    for (const zfoldface* f = named->facelist; f != nullptr; f = f->next)
      if (f->outlineitems != nullptr) return false;
    return true;
  };
  int highest = 0;
  std::vector<zfolddesign*> all;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) all.push_back(d);
  auto faces = [](const zfolddesign* d) {
    int n = 0;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
    return n;
  };
  // Links are made afresh: a design not yet reached names no master.
  for (zfolddesign* d : all) d->masterp = nullptr;
  for (size_t i = 0; i < all.size(); ++i) {
    zfolddesign* d = all[i];
    const int n = faces(d);
    d->designnumber = 0;
    if (n == 0) continue;
    zfolddesign* m = d;
    if (d->master > 0 && static_cast<size_t>(d->master) <= all.size()) {
      zfolddesign* c = all[static_cast<size_t>(d->master - 1)];
      if (faces(c) == n) {
        m = c;
        // The copies share their master's faces: one of another count
        // cannot stand in for it.
        if (emptysection(d->master, c)) {
          zfolddesign* h = highest > 0 ? all[static_cast<size_t>(highest - 1)] : nullptr;
          m = h != nullptr && faces(h) == n ? h : d;
        }
      }
    }
    // A chain of masters ends at the first design that is its own.
    if (m != d && m->masterp != nullptr) m = m->masterp;
    d->masterp = m;
    d->designnumber = 1;
    for (size_t k = 0; k < all.size(); ++k)
      if (all[k] == m) d->designnumber = static_cast<int32_t>(k + 1);
    d->master = d->designnumber;
    highest = std::max(highest, d->master);
  }
}

int positionin(const std::vector<zfolddesign*>& all, const zfolddesign* d) {
  for (size_t k = 0; k < all.size(); ++k)
    if (all[k] == d) return static_cast<int>(k) + 1;
  return 0;
}

std::vector<zfolddesign*> designsof(z3dstate* s) {
  std::vector<zfolddesign*> all;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) all.push_back(d);
  return all;
}

bool placedmodel(const zfolddesign* d) { return d->model != 0 || d->vertexdata != nullptr; }

// The sections "D<a>" and "D<b>" trade names and numbers, so the content of
// the one is found under the other's name; a missing one is made empty.
void tradedesignsections(zdoc_tag* doc, int a, int b) {
  zitemtree* u = findunfoldedsec(doc);
  clearmsg();
  if (u == nullptr) return;
  const int step = unfoldednumstep(doc);
  // Taking a node out of the tree may move its neighbour into the parent's
  // place and let the neighbour's own node go: the second section is found
  // only after the first is out.
  zitemtree* na = findsubsection(u, name("D%d", a).c_str());
  clearmsg();
  if (na != nullptr) unlinktreenode(na);
  zitemtree* nb = findsubsection(u, name("D%d", b).c_str());
  clearmsg();
  if (nb != nullptr) unlinktreenode(nb);
  if (na == nullptr) na = newnamedtreenode(name("D%d", b).c_str());
  if (nb == nullptr) nb = newnamedtreenode(name("D%d", a).c_str());
  addsectionnode(na, name("D%d", b).c_str(), b * step, u);
  if (na->header != nullptr) na->header->parentnode = u;
  addsectionnode(nb, name("D%d", a).c_str(), a * step, u);
  if (nb->header != nullptr) nb->header->parentnode = u;
}

// Chains of masters are merged: a copy names the design at the end of its
// chain, and a copy that comes before its master takes the master's section
// under its own number and stands as the master of them all, so a master
// always comes first. True when anything changed.
bool mergemasterchains(zdoc_tag* doc) {
  z3dstate* s = foldstate(doc);
  const std::vector<zfolddesign*> all = designsof(s);
  bool changed = false;
  auto copy = [](const zfolddesign* d) { return !placedmodel(d) && d->masterp != nullptr && d->masterp != d; };
  for (zfolddesign* d : all) {
    if (!copy(d)) continue;
    zfolddesign* m = d->masterp;
    for (size_t guard = 0; guard < all.size() && m->masterp != nullptr && m->masterp != m; ++guard) m = m->masterp;
    if (m == d->masterp || m == d) continue;
    d->masterp = m;
    d->designnumber = d->master = positionin(all, m);
    d->facesection = m->facesection;
    changed = true;
  }
  for (zfolddesign* d : all) {
    if (!copy(d)) continue;
    zfolddesign* m = d->masterp;
    const int here = positionin(all, d), there = positionin(all, m);
    if (here <= 0 || there <= 0 || here >= there) continue;
    tradedesignsections(doc, here, there);
    zitemtree* u = findunfoldedsec(doc);
    zitemtree* sec = u != nullptr ? findsubsection(u, name("D%d", here).c_str()) : nullptr;
    clearmsg();
    for (zfolddesign* e : all) {
      if (e != m && e->masterp != m) continue;
      e->masterp = d;
      e->designnumber = e->master = here;
      e->facesection = sec;
    }
    d->masterp = d;
    d->designnumber = d->master = here;
    d->facesection = sec;
    changed = true;
  }
  if (changed) {
    findallfacesecs(doc, s->designlist);
    clearmsg();
  }
  return changed;
}

// A placed model without anything to draw, or a folded design without faces
// or whose master has neither a section that holds anything nor a face
// outline of its own, cannot stand. A placed model set
// down beyond every reach is brought back to the origin.
bool cannotstand(zdoc_tag* doc, const std::vector<zfolddesign*>& all, zfolddesign* d) {
  z3dstate* s = foldstate(doc);
  if (placedmodel(d)) {
    if (d->model > 0) {
      const size_t m = static_cast<size_t>(d->model - 1);
      if (m >= s->scene.models.size() || s->scene.models[m].meshes.empty()) return true;
    }
    bool far = false;
    for (int i = 9; i < 12; ++i) far = far || !(std::fabs(d->transform.m[i]) < 1e10f);
    if (far)
      for (int i = 9; i < 12; ++i) d->transform.m[i] = 0.0f;
    return false;
  }
  if (d->facelist == nullptr) return true;
  const zfolddesign* m = d->masterp != nullptr ? d->masterp : d;
  const int at = positionin(all, m);
  zitemtree* u = findunfoldedsec(doc);
  zitemtree* sec = u != nullptr && at > 0 ? findsubsection(u, name("D%d", at).c_str()) : nullptr;
  clearmsg();
  if (!treenodeempty(sec)) return false;
  // Faces that keep their outlines in the design's own record still stand.
  for (const zfoldface* f = m->facelist; f != nullptr; f = f->next)
    if (f->outlineitems != nullptr) return false;
  return true;
}

// The section "D<at>" goes and the sections after it move down by one
// place (a missing one made anew), numbered by the step between the first
// two new designs' sections.
void closedesignsection(zdoc_tag* doc, int at, int last, int step) {
  zitemtree* u = findunfoldedsec(doc);
  clearmsg();
  if (u == nullptr) return;
  if (zitemtree* gone = findsubsection(u, name("D%d", at).c_str())) {
    unlinktreenode(gone);
    // Nothing of a design that cannot stand uses the items its section
    // held, so they go with it.
    ideletetree_impl(&gone);
  }
  clearmsg();
  for (int k = at + 1; k <= last; ++k) {
    zitemtree* n = findsubsection(u, name("D%d", k).c_str());
    clearmsg();
    if (n != nullptr) unlinktreenode(n);
    else n = newnamedtreenode(name("D%d", k - 1).c_str());
    addsectionnode(n, name("D%d", k - 1).c_str(), (k - 1) * step, u);
    if (n->header != nullptr) n->header->parentnode = u;
  }
}

// The item-number step between two design sections.
int designsectionstep(zdoc_tag* doc, int first) {
  zitemtree* u = findunfoldedsec(doc);
  clearmsg();
  if (u == nullptr) return 10;
  zitemtree* a = findsubsection(u, name("D%d", first).c_str());
  zitemtree* b = findsubsection(u, name("D%d", first + 1).c_str());
  clearmsg();
  if (a == nullptr || b == nullptr || b->firstnum <= a->firstnum) return 10;
  return b->firstnum - a->firstnum;
}

// The new designs from the given one on that cannot stand are taken out
// with their sections; after a removal the masters are linked again and
// the design groups the restore brought are let go. The first new design
// left, or none.
zfolddesign* removeunstable(zdoc_tag* doc, zfolddesign* first) {
  z3dstate* s = foldstate(doc);
  std::vector<zfolddesign*> all = designsof(s);
  const int start = positionin(all, first);
  if (start == 0) return first;
  const int step = designsectionstep(doc, start);
  bool removed = false;
  for (int k = start; k <= static_cast<int>(all.size());) {
    zfolddesign* d = all[static_cast<size_t>(k - 1)];
    if (!cannotstand(doc, all, d)) {
      ++k;
      continue;
    }
    for (zfolddesign** at = &s->designlist; *at != nullptr; at = &(*at)->next)
      if (*at == d) {
        *at = d->next;
        break;
      }
    // Copies that named it stand alone now.
    for (zfolddesign* e : all)
      if (e->masterp == d) e->masterp = nullptr;
    closedesignsection(doc, k, static_cast<int>(all.size()), step);
    d->next = nullptr;
    freedesignlist(&d, 0);
    all.erase(all.begin() + (k - 1));
    removed = true;
  }
  if (!removed) return first;
  // Master numbers name places that moved: they are taken from the links.
  for (zfolddesign* d : all) {
    d->master = d->masterp != nullptr ? positionin(all, d->masterp) : 0;
    d->facesection = nullptr;
  }
  linkstoredmasters(doc);
  linkmasterdesigns(doc);
  findallfacesecs(doc, s->designlist);
  clearmsg();
  // The groups named designs by numbers that no longer hold.
  const int before = start - 1;
  for (zdesignrange** at = &s->ranges; *at != nullptr;) {
    zdesignrange* g = *at;
    if (g->last <= before) {
      at = &g->next;
      continue;
    }
    *at = g->next;
    delete g;
  }
  s->nbases = static_cast<int>(all.size());
  return start <= static_cast<int>(all.size()) ? all[static_cast<size_t>(start - 1)] : nullptr;
}

// The designs the workspace file left as records in the source's scene.
// The file's animations made live over the designs read (in file order);
// the current one is chosen as the save left it: the configurations record
// when its first-frame time marks it current, else the plain animation.
void restoredanimations(zdoc_tag* doc, const std::vector<zfolddesign*>& designs) {
  if (restoreanimationrecords(doc, designs) == 0) return;
  z3danimation* plain = findanimation(doc, 0);
  z3danimation* config = findanimation(doc, 1);
  if (plain != nullptr) choosestilldesign(doc, plain);
  foldstate(doc)->curanim = config != nullptr && config->firstduration == 1.0f ? config : plain;
}

std::vector<zfolddesign*> takestoreddesigns(zdoc_tag* target, zdoc_tag* src, int count,
                                           std::vector<zfolddesign> records) {
  z3dstate* s = foldstate(target);
  std::vector<zfolddesign*> added;
  for (const zfolddesign& r : records) {
    if (count + static_cast<int>(added.size()) >= kMaxDesigns) break;
    zfolddesign* d = designfromrecord(r);
    if (count > 0) {
      if (d->model != 0) d->master = 0;
      else if (d->master > 0) d->master += count;
    }
    appenddesign(s, d);
    added.push_back(d);
  }
  if (added.empty()) return added;
  // Every design owns a section "D%d"; one the file lacks is made empty.
  ensuredesignsecs(target, count, count + static_cast<int>(added.size()));
  findallfacesecs(target, added.front());
  clearmsg();
  for (size_t i = 0; i < added.size(); ++i) {
    zfolddesign* d = added[i];
    if (d->designname[0] == '\0') optionaltext(src, name("FOLD.E%d$", static_cast<int>(i) + 1), d->designname,
                                               sizeof d->designname);
    takefaceoutlines(target, d);
    posedesign(target, d, d->basefacep);
  }
  return added;
}

// The design groups of another document come with its designs, their
// design numbers following those the target held.
void takedesignranges(z3dstate* s, z3dstate* from, int count) {
  zdesignrange** tail = &s->ranges;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = from->ranges;
  from->ranges = nullptr;
  for (zdesignrange* g = *tail; g != nullptr; g = g->next) {
    g->first = static_cast<int16_t>(std::clamp(g->first + count, 0, 32767));
    g->last = static_cast<int16_t>(std::clamp(g->last + count, 0, 32767));
  }
}

// No group reaches past the designs there are.
void clampdesignranges(z3dstate* s) {
  const int n = std::clamp(s->nbases, 0, 32767);
  for (zdesignrange* g = s->ranges; g != nullptr; g = g->next) {
    if (g->first > n) g->first = static_cast<int16_t>(n);
    if (g->last > n) g->last = static_cast<int16_t>(n);
  }
}

// The picture stored with the file goes; the section itself stays, empty,
// since it is what the document's 3D views paint from (their working
// section), and a view already bound to it must not be left pointing at a
// freed node.
void emptyfolded(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* f = findsubsection(doc->rootsection, "FOLDED");
  clearmsg();
  if (f == nullptr) return;
  cleartreenode(f);
  clearextent(&f->extent);
}

}  // namespace

void readdimstyle3d(zdoc_tag* src, zdoc_tag* target) {
  if (src == nullptr || target == nullptr) return;
  z3dstate* s = foldstate(target);
  optionaltext(src, "FOLD.DIM.FONTN$", s->dimfont, sizeof s->dimfont);
  optionaltext(src, "FOLD.DIM.FONTW$", s->dimfontw, sizeof s->dimfontw);
  s->dimsize = optional(src, "FOLD.DIM.SIZE", s->dimsize);
  char format[2] = {s->dimformat, '\0'};
  optionaltext(src, "FOLD.DIM.FORMT$", format, sizeof format);
  if (format[0] != '\0') s->dimformat = format[0];
  s->dimndec = toshort(optional(src, "FOLD.DIM.NDEC", s->dimndec));
  s->dimtype = toshort(optional(src, "FOLD.DIM.TYPE", s->dimtype));
  if (!varexists(src, "FOLD.DIM.HSIZE")) return;
  s->dimheadsize = toshort(optional(src, "FOLD.DIM.HSIZE", s->dimheadsize));
  s->dimpostype = toshort(optional(src, "FOLD.DIM.POSTYP", s->dimpostype));
  s->dimheadwidth = toshort(optional(src, "FOLD.DIM.HWIDTH", s->dimheadwidth));
  s->dimlinewidth = toshort(optional(src, "FOLD.DIM.WIDTH", s->dimlinewidth));
  s->dimautorotate = toshort(optional(src, "FOLD.DIM.AUTOR", s->dimautorotate));
}

void readdims3d(zdoc_tag* src, zdoc_tag* target) {
  if (src == nullptr || target == nullptr) return;
  z3dstate* s = foldstate(target);
  if (src != target && src->foldmodel != nullptr) {
    // Another document's dimensions come over with its designs, numbered
    // on from the target's.
    z3dstate* from = src->foldmodel;
    from->dimsel.clear();
    from->dimselection = 0;
    for (z3ddim* d : from->dims3d) {
      d->number = nextdimnumber(target);
      s->dims3d.push_back(d);
    }
    from->dims3d.clear();
  }
  // A document restoring its own designs while its dimensions are live
  // has them already.
  const bool live = src == target && !s->dims3d.empty();
  const int count = live ? 0 : toshort(optional(src, "FOLD.DIM.NDIMS", 0.0f));
  char rec[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(rec, sizeof rec, "FOLD.DIM.D%d.", i);
    const std::string r = rec;
    if (!varexists(src, (r + "EXTSZ").c_str())) {
      clearmsg();
      continue;
    }
    auto point = [&](const char* stem, float p[3]) {
      p[0] = optional(src, r + stem + "X", 0.0f);
      p[1] = optional(src, r + stem + "Y", 0.0f);
      p[2] = optional(src, r + stem + "Z", 0.0f);
    };
    z3ddim* d = new z3ddim;
    d->twoln = toshort(optional(src, r + "TWOLN", 0.0f));
    point("EXTS", d->exts);
    point("EXTE", d->exte);
    std::memcpy(d->extpick, d->exte, sizeof d->extpick);
    point("START", d->start);
    point("END", d->end);
    d->divfac = optional(src, r + "DIVFAC", 0.5f);
    d->size = optional(src, r + "SIZE", s->dimsize);
    d->dimtyp = toshort(optional(src, r + "DIMTYP", s->dimtype));
    d->ndec = toshort(optional(src, r + "NDEC", s->dimndec));
    optionaltext(src, r + "TEXT$", d->text, sizeof d->text);
    d->textlen = static_cast<int16_t>(std::strlen(d->text));
    char format[2] = {s->dimformat, '\0'};
    optionaltext(src, r + "FORMT$", format, sizeof format);
    d->formt = format[0] != '\0' ? format[0] : s->dimformat;
    d->postyp = s->dimpostype;
    d->hsize = d->hwidth = d->width = 3;
    d->autor = 1;
    dimanchor(d, d->textpoint);
    d->number = nextdimnumber(target);
    s->dims3d.push_back(d);
  }
  measuredims3d(target);
}

void measuredims3d(zdoc_tag* target) {
  if (target == nullptr || target->foldmodel == nullptr) return;
  const float unitscale = target->unitscale > 0.0f ? target->unitscale : 1.0f;
  for (z3ddim* d : target->foldmodel->dims3d) {
    const float dx = d->end[0] - d->start[0], dy = d->end[1] - d->start[1], dz = d->end[2] - d->start[2];
    d->value = std::sqrt(dx * dx + dy * dy + dz * dz) / unitscale;
  }
}

namespace {

// A member missing from a design record of the older layout takes its
// default and comes back in membercode, apart from the message code,
// which a failed restore alone leaves.
zfolddesign* takedesigns(zdoc_tag* target, zdoc_tag* src, std::string* membercode) {
  z3dstate* s = foldstate(target);
  const int count = countdesigns(s);
  zfolddesign* first = nullptr;
  // Designs added to a scene that has some are set down beside them.
  zview_tag* view = getcurview();
  float place[3] = {0, 0, 0};
  const bool beside = count > 0 && designsreferencepoint(target, view, place);
  // A document's own joining tolerance comes back with its designs; one
  // brought from elsewhere keeps the target's.
  if (src == target && varexists(src, "FOLDA.TRES")) {
    float tres = 0.0f;
    getrealvarbyname(src, "FOLDA.TRES", &tres);
    if (std::isfinite(tres)) s->tolerance = tres;
  }
  clearmsg();
  // Another document's live designs are moved over.
  if (src != target && src->foldmodel != nullptr && src->foldmodel->designlist != nullptr) {
    first = src->foldmodel->designlist;
    src->foldmodel->designlist = nullptr;
    for (zfolddesign* d = first; d != nullptr;) {
      zfolddesign* next = d->next;
      if (count > 0) {
        if (d->model != 0) {
          d->master = 0;
        } else if (d->master > 0) {
          d->master += count;
        }
      }
      appenddesign(s, d);
      d = next;
    }
    takedesignranges(s, src->foldmodel, count);
  } else if (src->foldmodel != nullptr && !src->foldmodel->scene.designs.empty()) {
    std::vector<zfolddesign> records = std::move(src->foldmodel->scene.designs);
    src->foldmodel->scene.designs.clear();
    const std::vector<zfolddesign*> added = takestoreddesigns(target, src, count, std::move(records));
    first = added.empty() ? nullptr : added.front();
    if (src == target || count == 0) {
      linkstoredmasters(target);
      mergemasterchains(target);
    }
    first = removeunstable(target, first);
    // A document restoring its own designs takes the animations the file
    // kept for them, unless it has animations of its own.
    if (src == target) restoredanimations(target, added);
  } else {
    if (!varexists(src, "FOLD.NBASES")) {
      clearmsg();
      return nullptr;
    }
    float nb = 0;
    getrealvarbyname(src, "FOLD.NBASES", &nb);
    clearmsg();
    // Every design the count names must have its record: a missing one
    // fails the restore below rather than open part of the document.
    const int n = std::isfinite(nb) ? static_cast<int>(std::fmin(std::fmax(nb, 0.0f), kMaxDesigns)) : 0;
    std::vector<zfolddesign*> added;
    std::vector<int> folds;
    bool failed = false;
    for (int h = 1; h <= n && !failed; ++h) {
      zfolddesign* d = newfolddesign();
      appenddesign(s, d);
      added.push_back(d);
      int k = 0;
      failed = !readoldfaces(src, h, d, &k);
      folds.push_back(k);
    }
    if (!failed && !added.empty()) {
      // The face sections of all new designs at once.
      findallfacesecs(target, added.front());
      clearmsg();
      for (size_t i = 0; i < added.size(); ++i) {
        optionaltext(src, name("FOLD.E%d$", static_cast<int>(i) + 1), added[i]->designname,
                     sizeof added[i]->designname);
        readoldfolds(target, src, static_cast<int>(i) + 1, added[i], folds[i]);
        // A missing member of a fold, placement or colour is reported; the
        // restore goes on.
        if (!msgok()) {
          if (membercode->empty()) membercode->assign(gwork->messagecode, 6);
          clearmsg();
        }
      }
    }
    if (failed) {
      // A design record that cannot be read fails the restore: the designs
      // it added go, those the target held stay.
      const std::string code(gwork->messagecode, 6);
      for (zfolddesign* d : added) {
        for (zfolddesign** at = &s->designlist; *at != nullptr; at = &(*at)->next)
          if (*at == d) {
            *at = d->next;
            break;
          }
        d->next = nullptr;
        zfolddesign* one = d;
        freedesignlist(&one, 0);
      }
      setmsg(code.c_str());
      return nullptr;
    }
    first = removeunstable(target, added.empty() ? nullptr : added.front());
  }
  if (src == target || count == 0) {
    readdimstyle3d(src, target);
    readdims3d(src, target);
  }
  // Every dimension is measured again, those the target held too.
  measuredims3d(target);
  s->nbases = countdesigns(s);
  clampdesignranges(s);
  if (beside && first != nullptr) placedesignsfrom(target, view, first, place, false);
  emptyfolded(target);
  return first;
}

zfolddesign* restoredesigns(zdoc_tag* target, zdoc_tag* src, std::string* membercode) {
  zfolddesign* first = takedesigns(target, src, membercode);
  rebuildloftmodels(target);
  // Whatever came (or failed to come), the sections of every design are
  // found again and the floor shadow, cast by the old scene, is dropped;
  // the message code of the restore survives both.
  const std::string code = msgok() ? std::string() : std::string(gwork->messagecode, 6);
  placedesignsfrom(target, getcurview(), foldstate(target)->designlist, nullptr, true);
  // Designs moved over from another document bring their glue: the bodies
  // are formed where the designs are now.
  if (src != target) formgluegroups(src);
  formgluegroups(target);
  clearshadowgrid(target);
  if (!code.empty()) setmsg(code.c_str());
  return first;
}

}  // namespace

zfolddesign* restorefolddesigns(zdoc_tag* target, zdoc_tag* src, int) {
  if (target == nullptr || src == nullptr) return nullptr;
  std::string membercode;
  zfolddesign* first = restoredesigns(target, src, &membercode);
  if (msgok() && !membercode.empty()) setmsg(membercode.c_str());
  return first;
}

std::vector<zfolddesign*> adddesigncopies(zdoc_tag* target, zdoc_tag* src) {
  if (target == nullptr || src == nullptr || src == target || src->foldmodel == nullptr) return {};
  const int count = countdesigns(foldstate(target));
  std::vector<zfolddesign> records = designrecordsof(src);
  // A placed model comes with its model, appended to the target's models.
  std::vector<z3dmodel>& models = foldstate(target)->scene.models;
  const std::vector<z3dmodel>& from = src->foldmodel->scene.models;
  std::vector<int> moved(from.size(), 0);
  for (zfolddesign& r : records) {
    if (r.model <= 0) continue;
    const size_t m = static_cast<size_t>(r.model - 1);
    if (m >= from.size()) {
      r.model = 0;
      continue;
    }
    if (moved[m] == 0) {
      models.push_back(from[m]);
      moved[m] = static_cast<int>(models.size());
    }
    r.model = moved[m];
  }
  std::vector<zfolddesign*> added = takestoreddesigns(target, src, count, std::move(records));
  if (added.empty()) return added;
  // The copies name their masters among themselves; their numbers follow
  // the designs the target held.
  std::vector<zfolddesign*> all;
  for (zfolddesign* d = foldstate(target)->designlist; d != nullptr; d = d->next) all.push_back(d);
  for (zfolddesign* d : added) {
    zfolddesign* m = d->master > 0 && static_cast<size_t>(d->master) <= all.size()
                         ? all[static_cast<size_t>(d->master - 1)]
                         : d;
    const bool same = m->facelist != nullptr && d->facelist != nullptr && m->nfaces == d->nfaces;
    d->masterp = d->facelist == nullptr ? nullptr : (same ? m : d);
    if (d->masterp != nullptr && d->masterp->masterp != nullptr && d->masterp->masterp != d->masterp)
      d->masterp = d->masterp->masterp;
    d->designnumber = 0;
    for (size_t k = 0; k < all.size() && d->masterp != nullptr; ++k)
      if (all[k] == d->masterp) d->designnumber = static_cast<int32_t>(k + 1);
    d->master = d->designnumber;
  }
  foldstate(target)->nbases = countdesigns(foldstate(target));
  return added;
}

void rebuild3dstate() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return;
  foldstate(doc);
  // A pasted entry is clipboard content, never a design of the file.
  if (doc->rootsection != nullptr) {
    deletedocsection(doc, "PASTE");
    clearmsg();
  }
  // A file whose design records lack a member opens with the member's
  // default: only a restore that failed refuses it.
  std::string membercode;
  zfolddesign* first = restoredesigns(doc, doc, &membercode);
  if (first == nullptr || !msgok()) return;
  linkmasterdesigns(doc);
  // The masters may now show other designs' sections than the restore
  // found for them.
  findallfacesecs(doc, foldstate(doc)->designlist);
  clearmsg();
}
