/*
 * Ties the designs of a 3D document to the flat documents they were made from. One group of
 * functions lists those sources and the distinct design names, and these lists also number the
 * fold records written back into each source. ibfoldanglesaved_impl goes the other way: it reads
 * such records for newly added designs, picks each one's base face and restores its placing. Other
 * functions grade how much 3D and animation data a save needs and keep the extent marks of designs
 * and ranges. They share the document's z3dstate, reached through stateof, and above all its
 * linked design list, whose order decides which design counts as first of its name.
 */
#include "core/fold/sourcedocs3d.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fold/boardtexture.h"
#include "core/fold/choosebase.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldmodel.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldvars.h"
#include "core/fold/measure3d.h"
#include "core/fold/surfaces3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Gives null for a null document as well as for one without 3D state, so callers need the one
// test.
z3dstate* stateof(const zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

// A design is its own master when its master link is null or points back at itself; the name
// searches use this to pass over designs that hang on another one.
bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

// The result points into the given path, so it lives no longer than the path does; "a/b.x" gives
// "b.x", and a path without a separator comes back whole.
const char* filepart(const char* path) {
  const char* b = path;
  for (const char* p = path; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // The test on the next byte keeps a lead byte at the very end from carrying the loop past the
    // nul.
    if (c >= 0x81 && p[1] != '\0') {
      ++p;  // the trail byte of a double-byte character is never a separator
      continue;
    }
    if (c == '\\' || c == '/') b = p + 1;
  }
  return b;
}

// The first nine entries must agree within 1e-5 and the last three within 0.015, a much looser
// limit.
bool sameplace(const zmatrix3d& a, const zmatrix3d& b) {
  for (int i = 0; i < 9; ++i)
    if (std::fabs(a.m[i] - b.m[i]) >= 1e-5f) return false;
  for (int i = 9; i < 12; ++i)
    if (std::fabs(a.m[i] - b.m[i]) >= 0.015f) return false;
  return true;
}

// Returns a reference into the base face or the design, so it must not outlive either of them.
const zmatrix3d& baseplace(const zfolddesign* d) {
  return d->basefacep != nullptr ? d->basefacep->facetransform : d->transform;
}

// The design made from a source document, found by its file name, and
// whether it was found by a name.
zfolddesign* designfromsource(zdoc_tag* doc, zdoc_tag* source, bool* named) {
  *named = false;
  zfolddesign* q = source != nullptr && source->docfilename[0] != '\0' ? findembeddesign(doc, source->docfilename)
                                                                        : nullptr;
  // A match with vertex data is still returned, but with named false, so callers do not go on to
  // other designs of that name.
  if (q != nullptr) {
    *named = q->designname[0] != '\0' && q->vertexdata == nullptr;
    return q;
  }
  // Without a match by name, the choice is clear only when the document has exactly one design;
  // with two or more the result is null.
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->designlist == nullptr || s->designlist->next != nullptr) return nullptr;
  return s->designlist;
}

// Walks the tree down to its leaves and compares the shared image by address, so an equal picture
// held in another object does not match.
bool imageinsection(zitemtree* n, const zimage* image) {
  if (n == nullptr) return false;
  if (n->kind == TREE_LEAF) {
    const zitem* it = n->item;
    if (it == nullptr || it->type != ITEM_IMAGE) return false;
    const zimageitem* im = static_cast<const zimageitem*>(it);
    return im->itemnum <= 30000 && im->shared == image;
  }
  return imageinsection(n->left, image) || imageinsection(n->right, image);
}

}  // namespace

// Sources come in the order of the design list, each paired with the first design made from it.
// The linear search per design keeps that order, which sorting by address would lose.
std::vector<zsourcedocentry> distinctsourcedocs(zdoc_tag* doc) {
  std::vector<zsourcedocentry> out;
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->nbases <= 0) return out;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->sourcedoc == nullptr) continue;
    bool listed = false;
    for (const zsourcedocentry& e : out) listed = listed || e.doc == d->sourcedoc;
    // The base count caps the list, so sources found after that many entries are left out.
    if (!listed && static_cast<int>(out.size()) < s->nbases) out.push_back({d->sourcedoc, d});
  }
  return out;
}

void countsourcedocs(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  s->nsourcedocs = s->nbases <= 0 ? 0 : static_cast<int32_t>(distinctsourcedocs(doc).size());
}

// Unhooks a flat document from the designs that point at it, then counts again so that nsourcedocs
// agrees with the links that remain.
int iClearUnfolddocPtr_impl(zdoc_tag* doc, zdoc_tag* flat) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (d->sourcedoc == flat) d->sourcedoc = nullptr;
  countsourcedocs(doc);
  return 0;
}

// Joins the file parts of the source names with commas and returns how many were written, which
// can be fewer than there are sources.
int iGetUnfoldDesNames_impl(zdoc_tag* doc, char* text) {
  if (text == nullptr) return 0;
  text[0] = '\0';
  int n = 0;
  size_t len = 0;
  for (const zsourcedocentry& e : distinctsourcedocs(doc)) {
    // The separator is not counted: a name that fits takes the text to 259
    // characters at most, which the caller's 260 hold with the nul.
    const char* name = filepart(e.doc->docfilename);
    // A name that does not fit is passed over rather than ending the loop, so a shorter one later
    // may still go in. With 250 characters written, a name of 8 makes 258 and fits: with its comma
    // the text is 259 long.
    if (len + std::strlen(name) > 258) continue;
    std::snprintf(text + len, 260 - len, n == 0 ? "%s" : ",%s", name);
    len += std::strlen(name) + (n == 0 ? 0 : 1);
    ++n;
  }
  return n;
}

// The search starts behind the given design, so feeding each result back in visits the remaining
// designs of that name once each and ends with null.
zfolddesign* nextcopywithname(zfolddesign* design) {
  if (design == nullptr) return nullptr;
  for (zfolddesign* d = design->next; d != nullptr; d = d->next)
    if (ownmaster(d) && samedesignname(d->designname, design->designname)) return d;
  return nullptr;
}

// Folds on the design found are enough for a yes. Failing that, and only for a design found by
// name, a further design of the same name counts if it has folds or if its base stands elsewhere
// than the first one's.
int iHasFoldAngles_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->sourcedocument == nullptr) return 0;
  bool named = false;
  zfolddesign* q = designfromsource(doc, s->sourcedocument, &named);
  if (q == nullptr) return 0;
  if (q->foldlist != nullptr) return 1;
  if (!named) return 0;
  for (zfolddesign* c = nextcopywithname(q); c != nullptr; c = nextcopywithname(c)) {
    if (c->foldlist != nullptr) return 1;
    if (!sameplace(baseplace(c), baseplace(q))) return 1;
  }
  return 0;
}

// Keeps the first master design for each distinct name, in list order. Position in this vector is
// the number that iget3dEmbedDesign_impl takes, so changing the order renumbers the names for its
// callers.
std::vector<zfolddesign*> embeddednames(zdoc_tag* doc) {
  std::vector<zfolddesign*> out;
  z3dstate* s = stateof(doc);
  if (s == nullptr) return out;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (!ownmaster(d) || d->designname[0] == '\0') continue;
    bool listed = false;
    for (const zfolddesign* e : out) listed = listed || samedesignname(e->designname, d->designname);
    if (!listed) out.push_back(d);
  }
  return out;
}

int iget3dNumberEmbed_impl(zdoc_tag* doc) { return static_cast<int>(embeddednames(doc).size()); }

// The number counts distinct names from 1, while the result is the design's own number in the
// document; the two differ once a name repeats. The text, when given, must hold 260 characters and
// is empty when the number is out of range.
int iget3dEmbedDesign_impl(zdoc_tag* doc, int number, char* text) {
  if (text != nullptr) text[0] = '\0';
  const std::vector<zfolddesign*> names = embeddednames(doc);
  if (number < 1 || number > static_cast<int>(names.size())) return 0;
  zfolddesign* d = names[static_cast<size_t>(number - 1)];
  if (text != nullptr) std::snprintf(text, 260, "%s", d->designname);
  return getdesignnumber(doc, d);
}

// Unnamed designs never match, and of several designs with the name the first in the list is
// returned.
zfolddesign* findembeddesign(zdoc_tag* doc, const char* filename) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || filename == nullptr) return nullptr;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (ownmaster(d) && d->designname[0] != '\0' && samedesignname(d->designname, filename)) return d;
  return nullptr;
}

int iCompareEmbedNames_impl(zdoc_tag* doc, const char* filename) {
  if (filename == nullptr) return 0;
  for (const zfolddesign* d : embeddednames(doc))
    if (samedesignname(d->designname, filename)) return 1;
  return 0;
}

// Returns the number of designs renamed. The check through iCompareEmbedNames_impl also proves
// that the document has a 3D state, which the loop below then uses without testing.
int iUpdateEmbedNames_impl(zdoc_tag* doc, const char* oldname, const char* newname) {
  if (newname == nullptr || iCompareEmbedNames_impl(doc, oldname) == 0) return 0;
  int n = 0;
  for (zfolddesign* d = stateof(doc)->designlist; d != nullptr; d = d->next) {
    // Copies follow their master's name as well.
    if (d->designname[0] == '\0' || !samedesignname(d->designname, oldname)) continue;
    // A new name longer than the field is cut to fit.
    std::snprintf(d->designname, sizeof d->designname, "%s", newname);
    ++n;
  }
  return n;
}

int iHasLabelGraphics_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  // The selection is a list of lists: next leads to the next entry and chain to the records
  // hanging on it, so both directions have to be followed.
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    for (const zselnode3d* c = n; c != nullptr; c = c->chain) {
      const zselextra3d* x = static_cast<const zselextra3d*>(c->second);
      if (x != nullptr && x->graphics != nullptr) return 1;
    }
  return 0;
}

void deletefoldarecords(zdoc_tag* source, int n) {
  if (source == nullptr) return;
  // Records are numbered without gaps, so the first missing number ends the search. With n = 2
  // deletion begins at "FOLDA.D3.".
  for (int k = n + 1; k < 32767; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "FOLDA.D%d.", k);
    if (!varexists(source, name) || deletevarbyname(source, name) == 0) break;
  }
  clearmsg();
}

// Writes each source's fold state and then removes the higher-numbered records left from an
// earlier save with more copies.
int isavefoldanglesindes_impl(zdoc_tag* doc, zview_tag* view) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  for (const zsourcedocentry& e : distinctsourcedocs(doc)) {
    bool named = false;
    zfolddesign* q = designfromsource(doc, e.doc, &named);
    if (q == nullptr) continue;
    savedesignfoldvars(doc, view, q, e.doc, 1);
    // Stays 0 for a design not found by name, so the clean-up then starts at record 1.
    int k = 0;
    if (named) {
      k = 1;
      // The first design was saved as number 1, so the copies take 2, 3 and so on in list order.
      // Three designs of one name leave k at 3, and the clean-up starts at 4.
      for (zfolddesign* c = nextcopywithname(q); c != nullptr; c = nextcopywithname(c))
        savedesignfoldvars(doc, nullptr, c, e.doc, ++k);
    }
    deletefoldarecords(e.doc, k);
  }
  return 0;
}

namespace {

// Appends copies of the section's line items to one chain, left branch before right; items of
// other types are left out.
void collectitems(zitemtree* n, zitem** head, zitem** tail) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_LINE) return;
    zitem* one = n->item;
    // The copy routine takes a whole list, so the item is cut from its successor for the call and
    // joined again after it. Without that, each leaf would bring its followers along, and without
    // the restore the document's own list would be broken.
    zitem* keep = one->next;
    one->next = nullptr;
    zitem* t = nullptr;
    zitem* c = icopyitemlist_impl(one, &t);
    one->next = keep;
    if (c == nullptr) return;
    if (*tail == nullptr) *head = c;
    else (*tail)->next = c;
    *tail = t != nullptr ? t : c;
    return;
  }
  collectitems(n->left, head, tail);
  collectitems(n->right, head, tail);
}

// The area the items of a section enclose: outside loops less holes.
double enclosedarea(zitemtree* sec) {
  // Works on copies throughout, so building loops leaves the document's items alone; both the
  // loops and the copied chain are released before returning.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  collectitems(sec, &head, &tail);
  if (head == nullptr) return 0.0;
  zholesec* loops = nullptr;
  chainstoloops(false, 0, false, head, &loops);
  double area = 0.0;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* items = l->items;
    const double a = std::fabs(calcchainarea(items));
    // Class 2 loops count as holes. An outline of 10 by 10 with a hole of 2 by 3 gives 100 - 6 =
    // 94; absolute values make the result independent of the direction a loop runs in.
    area += l->cls == 2 ? -a : a;
  }
  CleanUpHoleSecStruct_impl(&loops);
  idelitemlist_impl(&head);
  clearmsg();
  return area;
}

// Goes on below a section it has taken, so references nested in one another are all gathered, the
// outer one first.
void layoutrefs(zitemtree* n, std::vector<zitemtree*>* out) {
  if (n == nullptr || n->kind == TREE_LEAF) return;
  if (n->header != nullptr && n->header->classcode == 908) out->push_back(n);
  layoutrefs(n->left, out);
  layoutrefs(n->right, out);
}

}  // namespace

// Takes the layout reference enclosing the largest area and returns the face its point falls on,
// or null when no reference qualifies or no face lies there.
zfoldface* faceunderlayoutref(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || design == nullptr || doc->rootsection == nullptr) return nullptr;
  std::vector<zitemtree*> refs;
  layoutrefs(doc->rootsection, &refs);
  double best = 0.0;
  zcoord_tag point{};
  bool found = false;
  for (zitemtree* r : refs) {
    // The subsection named "L" is preferred, and "L1" is tried only when that is absent.
    zitemtree* sub = findsubsection(r, "L");
    if (sub == nullptr) sub = findsubsection(r, "L1");
    clearmsg();
    int kind = 0;
    zcoord_tag p{};
    const int read = readlayoutref(doc, r, &kind, &p);
    if (read == 0 || kind != 5 || sub == nullptr) continue;
    const double area = enclosedarea(sub);
    // Starting from zero, a reference that encloses nothing is never chosen, and of two equal
    // areas the earlier stays.
    if (area > best) {
      best = area;
      point = p;
      found = true;
    }
  }
  if (!found) return nullptr;
  float side = 0.0f;
  getrealvarbyname(doc, "SIDE", &side);
  // A negative SIDE mirrors the point in x before it is compared with the face outlines.
  if (side < 0.0f) point.x = -point.x;
  zfoldface* result = nullptr;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlinesection == nullptr) continue;
    const zsize_tag& e = f->outlinesection->extent;
    // A cheap test on the outline's box, widened by the same 0.005 as the exact test below, so
    // that no point on the edge is lost here.
    if (point.x < e.xmin - 0.005f || point.x > e.xmax + 0.005f || point.y < e.ymin - 0.005f ||
        point.y > e.ymax + 0.005f)
      continue;
    // Inside, or on the outline within the tolerance.
    const int16_t in = pointinloop(&point, f->outlinesection, 0.005f);
    // The loop does not stop at a hit: where outlines share an edge or overlap, the last such face
    // in the list wins.
    if (in == 1 || in == 0) result = f;
    clearmsg();
  }
  return result;
}

// Grades the save as 0 for nothing beyond the ordinary data, 1 for the plain 3D save and 2 for the
// extended one. The checks only ever raise the level, so the loop over designs can stop at 2.
int threedsavelevel(const zdoc_tag* doc) {
  const z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  int level = 0;
  // A design not drawn since it was built has not evaluated its reboard
  // faces yet; the level asks for them, so the set-up runs here (it only
  // fills in the design's reboard state and texture).
  zdoc_tag* live = const_cast<zdoc_tag*>(doc);
  for (zfolddesign* d = s->designlist; d != nullptr && level < 2; d = d->next) {
    // Has to come before the reboardstate test further down, which would otherwise read a state
    // not yet worked out.
    reboardsetup(live, d);
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (f->bendrecord != nullptr && f->bendshaped != 0) level = 2;
    for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
      if (std::fabs(f->angle2) > 1e-4f || std::fabs(f->value3) > 1e-4f) level = 2;
    if (d->mates != nullptr || d->ignoreconnected != 0 || d->reboardstate == 1 || d->teargroup > 0 ||
        d->edgecrush != 0)
      level = 2;
    // A layered board draws its edge from the build-up, which only the
    // extended save keeps.
    if (d->board.nliners > 0 && d->board.liners[0].caliper > 0.005f) level = 2;
    // Construction lines of the 3D editing tools stand on the designs'
    // faces: only the extended save keeps what they are built on.
    if (s->conlines[0] != nullptr || s->conlines[1] != nullptr) level = 2;
  }
  // Without a design asking for more, the 3D dimensions set the level: one
  // measured from an edge needs the extended save, any other the plain one.
  if (level == 0)
    for (const z3ddim* m : s->dims3d) {
      if (m == nullptr) continue;
      // The level is never lowered here, so one dimension with twoln set keeps 2 whatever
      // dimensions follow.
      if (m->twoln != 0) level = 2;
      else if (m->textlen > 0 && level < 1) level = 1;
    }
  // What a restored document holds until its designs are built again.
  const z3dscene& sc = s->scene;
  if (!sc.bases.empty() || !sc.listm.empty() || !sc.listn.empty()) level = 2;
  for (const z3dmodel& m : sc.models)
    if (!m.name.empty()) level = 2;
  for (const zfolddesign& d : sc.designs) {
    if (d.fflag || d.rflag || d.haslines || d.lengthvalue > 0.005f || d.ovalue > 0 || d.qvalues[0] > 0 ||
        !d.groups.empty() || d.model > 32767 || d.master > 32767)
      level = 2;
    for (const zfoldface& f : d.faces)
      if (f.marker) level = 2;
    for (const zfold& f : d.folds)
      if (std::fabs(f.ext[0]) > 1e-5f || std::fabs(f.ext[1]) > 1e-5f || std::fabs(f.ext[2]) > 1e-4f ||
          std::fabs(f.ext[3]) > 1e-4f)
        level = 2;
  }
  return level;
}

// Uses the same scale for animations: 1 as soon as a change bends a curve or turns a fold, 2 when
// one of the further values differs from zero by more than its tolerance.
int animsavelevel(const zdoc_tag* doc) {
  const z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  int level = 0;
  for (const z3danimation* a = s->animlist; a != nullptr && level < 2; a = a->next) {
    // An animation of fewer than two frames has no movement to save and does not count.
    if (a->framecount < 2) continue;
    for (const z3dchange* list : {a->behind, a->ahead})
      for (const z3dchange* r = list; r != nullptr && level < 2; r = r->next) {
        // The inner choice keeps a level already reached, so a plain curve after an extended one
        // does not bring 2 back to 1.
        for (const z3dchangecurve* c = r->curves; c != nullptr; c = c->next)
          level = c->bend[0] > 0.005f || c->bend[1] > 0.005f ? 2 : (level < 1 ? 1 : level);
        for (const z3dchangefold* f = r->folds; f != nullptr && level < 2; f = f->next)
          level = std::fabs(f->values[1]) > 1e-4f || std::fabs(f->values[2]) > 1e-4f ? 2 : (level < 1 ? 1 : level);
      }
  }
  // The animations of a restored document as its workspace keeps them.
  for (const zanimation& a : s->scene.animations) {
    if (a.frames.size() < 2) continue;
    for (const auto* list : {&a.groups1, &a.groups2})
      for (const zanimgroup& g : *list) {
        // Fold or face entries alone give level 1; the loops below then look for values that need
        // 2.
        if (!g.folds.empty() || !g.faces.empty()) level = level < 1 ? 1 : level;
        for (const zanimface& f : g.faces)
          if (f.values[1] > 0.005f || f.values[2] > 0.005f) level = 2;
        for (const zanimfold& f : g.folds)
          if (std::fabs(f.value2) > 1e-4f || std::fabs(f.value3) > 1e-4f) level = 2;
      }
  }
  return level;
}

// ---------------------------------------------------------------- extent marks

zfolddesign* designbynumber(zfolddesign* first, int n) {
  // Counts from 1 and stops at the last design: with three designs, 5 gives the third, and numbers
  // below 1 give the first. Callers that must refuse such numbers have to check the count
  // themselves.
  zfolddesign* d = first;
  for (int k = 2; k <= n && d != nullptr && d->next != nullptr; ++k) d = d->next;
  return d;
}

// Finds the widest range holding the number; ranges of a single design are ignored. For number 3,
// a range 1 to 4 is chosen over 2 to 3, and of equally wide ones the first is kept.
zdesignrange* finddesignrange(zdoc_tag* doc, int n) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return nullptr;
  zdesignrange* best = nullptr;
  for (zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
    if (r->first == r->last || n < r->first || n > r->last) continue;
    if (best == nullptr || r->last - r->first > best->last - best->first) best = r;
  }
  return best;
}

void dropextendnodes(zdoc_tag* doc, zfolddesign* design) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || design == nullptr) return;
  // Holds the address of the link rather than the node, so the head of the list is unlinked like
  // any other node. The pointer moves on only when a node stays, since after a removal it already
  // leads to the next one.
  for (zextentnode** p = &s->extents; *p != nullptr;) {
    if ((*p)->design == design) {
      zextentnode* e = *p;
      *p = e->next;
      delete e;
    } else {
      p = &(*p)->next;
    }
  }
  design->extentflag = 0;
}

void iclear3dextend_impl(zdoc_tag* doc, int) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) d->extentflag = 0;
  for (zdesignrange* r = s->ranges; r != nullptr; r = r->next) r->extentflag = 0;
  while (s->extents != nullptr) {
    // The head is moved on before the node is deleted, because its next link is gone afterwards.
    zextentnode* e = s->extents;
    s->extents = e->next;
    delete e;
  }
}

void iclear3dextend1_impl(const char* text) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = stateof(doc);
  if (s == nullptr || text == nullptr) return;
  int n = 0;
  // Accepts "D3" as well as "(D3)"; the conversion count is reached at the number, before the
  // closing bracket is looked at.
  if (std::sscanf(text, text[0] == '(' ? "(D%d)" : "D%d", &n) != 1) return;
  int count = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++count;
  // A number that names no design of the list clears nothing.
  if (n < 1 || n > count) return;
  zfolddesign* d = designbynumber(s->designlist, n);
  // The design's own mark goes first and leaves a range's mark standing; only a design without a
  // mark of its own clears the widest range around it.
  if (d->extentflag != 0) {
    d->extentflag = 0;
    return;
  }
  if (zdesignrange* r = finddesignrange(doc, n)) r->extentflag = 0;
}

// Looks in the current document, and only at master designs' face sections.
bool graphicin3d(const zimage* image) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = stateof(doc);
  if (image == nullptr || s == nullptr) return false;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (ownmaster(d) && imageinsection(d->facesection, image)) return true;
  return false;
}

// ---------------------------------------------------------------- restore of new designs

int ibfoldanglesaved_impl(zdoc_tag* doc, zfoldface** outbase) {
  // Returns 2 when the last design carries vertex data, 1 when at least one new design had saved
  // fold records and 0 otherwise. The base face found for copy 1 is also handed out through
  // outbase, which is null until then.
  if (outbase != nullptr) *outbase = nullptr;
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->designlist == nullptr) return 0;
  zfolddesign* last = s->designlist;
  while (last->next != nullptr) last = last->next;
  if (last->vertexdata != nullptr) return 2;
  if (s->refoldrequested == 0) return 0;
  zdoc_tag* src = s->sourcedocument;
  zfolddesign* news = s->newdesigns != nullptr ? s->newdesigns : nullptr;
  if (news == nullptr || src == nullptr) return 0;
  // Once a new design carries a restore mark, only marked ones read their fold records; with no
  // marks at all every new design does. Designs left out still get a base face below.
  int marked = 0;
  for (zfolddesign* d = news; d != nullptr; d = d->next)
    if (d->restoremark > 0) ++marked;
  int saved = 0, restored = 0;
  // One buffer serves all designs in turn, so only its first nl entries belong to the design at
  // hand.
  std::vector<zfold*> listed(1200);
  for (zfolddesign* d = news; d != nullptr; d = d->next) {
    const int copy = d->copynumber < 1 ? 1 : d->copynumber;
    const std::string p = foldprefix(copy);
    const bool allowed = marked == 0 || d->restoremark > 0;
    int nl = 0;
    if (allowed) {
      std::vector<char> text(static_cast<size_t>(kVarTextSize) + 1);
      const bool hasbase = gettextvarbyname(src, (p + "BASEF$").c_str(), text.data(), kVarTextSize) != 0;
      float v = 0.0f;
      const bool hasn = getrealvarbyname(src, (p + "NFOLDS").c_str(), &v) != 0;
      if (hasbase || hasn) ++saved;
      // ECRUSH can only switch edge crush on, while INVIS, when present, sets the flag either way.
      if (getrealvarbyname(src, (p + "ECRUSH").c_str(), &v) != 0 && v > 0.0f) d->edgecrush = 1;
      if (getrealvarbyname(src, (p + "INVIS").c_str(), &v) != 0) d->invisible = v > 0.0f ? 1 : 0;
      if (hasbase) nl = foldsfromnumbers(src, d, copy, text.data(), listed.data(), 1200);
    }
    zfoldface* chosen = nullptr;
    bool skipchoice = false;
    // With no folds listed, the first copy takes the face under the largest layout reference, and
    // the vote among faces is skipped.
    if (nl == 0 && copy == 1) {
      if (zfoldface* f = faceunderlayoutref(src, d)) {
        if (outbase != nullptr) *outbase = f;
        d->basefacep = f;
        chosen = f;
        skipchoice = true;
      }
    }
    int nfolds = 0;
    for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++nfolds;
    if (!skipchoice) {
      // The number of listed folds a face must touch: all of them up to two, more than half beyond
      // that. So 1, 2, 3, 4 and 5 folds need 1, 2, 2, 3 and 3.
      const int threshold = nl == 0 ? 1 : (nl <= 2 ? nl : nl / 2 + 1);
      float basefr = 0.0f;
      const bool hasfr = nfolds == 1 && getrealvarbyname(src, (p + "BASEFR").c_str(), &basefr) != 0;
      zfoldface* best = nullptr;
      int bestc = 0, besto = 100;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
        int c = 0, n1 = 0, all = 0;
        for (int i = 0; i < nl; ++i) {
          if (listed[static_cast<size_t>(i)]->firstface == f || listed[static_cast<size_t>(i)]->secondface == f) ++c;
          if (listed[static_cast<size_t>(i)]->firstface == f) ++n1;
        }
        for (const zfold* g = d->foldlist; g != nullptr; g = g->masterlink)
          if (g->firstface == f || g->secondface == f) ++all;
        // Counts the face's folds that are not listed, taken before the BASEFR bonus so that the
        // bonus cannot change it.
        const int o = all - c;
        if (hasfr && (n1 == 0) == (basefr > 0.0f)) ++c;
        // The most listed folds win, and a tie goes to the face with fewer unlisted ones. With
        // three listed, a face touching two of them and four folds in all has o = 2 and loses to
        // one touching two of three, with o = 1.
        if (c >= bestc && c >= threshold && (c > bestc || o < besto)) {
          best = f;
          bestc = c;
          besto = o;
          if (copy == 1 && outbase != nullptr) *outbase = f;
        }
      }
      bool keep = false;
      // A torn part that already has a base face keeps it when its first I1$ text begins with T,
      // whatever the vote gave.
      if (d->tearpart > 0 && d->basefacep != nullptr) {
        std::vector<char> t(static_cast<size_t>(kVarTextSize) + 1);
        keep = gettextvarbyname(src, (p + "I1$").c_str(), t.data(), kVarTextSize) != 0 && t[0] == 'T';
      }
      if (keep) {
        chosen = d->basefacep;
      } else if (nfolds == 1) {
        // With a single fold the vote does not decide: the base is the first face of the list, or
        // the second when the saved data says they are swapped.
        chosen = basefaceswapped(src, d, p.c_str(), nullptr) == 1 && d->facelist != nullptr ? d->facelist->next
                                                                                              : d->facelist;
      } else {
        chosen = best;
      }
      if (chosen == nullptr && d->facelist != nullptr && d->facelist->next == nullptr) chosen = d->facelist;
    }
    if (chosen != nullptr) {
      // A design not allowed to restore still receives its chosen face, but no saved placing.
      const bool found = allowed && restorebasetransform(src, (p + "BS").c_str(), d) != 0;
      d->basefacep = chosen;
      if (found) {
        ++restored;
        d->placementrestored = 1;
      }
    }
    if (d->mates != nullptr) {
      float nm = 0.0f;
      getrealvarbyname(src, (p + "NMATE").c_str(), &nm);
      // The range is tested before the conversion to an integer; a count outside it reads as no
      // mates at all.
      const int count = nm > 0.0f && nm < 32767.0f ? static_cast<int>(nm) : 0;
      for (int i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%sMI%d$", p.c_str(), i);
        char text[64];
        if (gettextvarbyname(src, name, text, 60) == 0) continue;
        // Runs through the whole list, so every mate bearing the saved name becomes pending.
        for (zfoldmate* m = d->mates; m != nullptr; m = m->next)
          if (std::strncmp(m->name, text, sizeof m->name) == 0) m->pending = 1;
      }
    }
    std::vector<char> clos(static_cast<size_t>(kVarTextSize) + 1);
    if (gettextvarbyname(src, (p + "CLOS$").c_str(), clos.data(), kVarTextSize) != 0) {
      // The closure text is owned by the design and comes from strdup, so it is released with
      // free. Without a saved text the old one stays.
      std::free(d->closure);
      d->closure = strdup(clos.data());
    }
  }
  // The source link is dropped only when the new designs joined older ones; when they are the
  // whole list it stays, and iHasFoldAngles_impl goes on using it.
  if (news != s->designlist) s->sourcedocument = nullptr;
  choosebasefaces(doc, restored);
  bool allhidden = true;
  for (zfolddesign* d = news; d != nullptr; d = d->next) {
    // The mark serves only until the base faces are chosen, so it is reset straight after that
    // call.
    d->placementrestored = 0;
    if (d->invisible == 0) allhidden = false;
  }
  // If every new design were invisible nothing of them would show, so in that case all are made
  // visible again.
  if (allhidden) {
    for (zfolddesign* d = news; d != nullptr; d = d->next) d->invisible = 0;
  } else {
    refreshboardlook(doc);
  }
  return saved > 0 ? 1 : 0;
}
