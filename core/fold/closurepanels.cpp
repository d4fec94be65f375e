/*
 * Finds the closure of a folded design, hands it to the style recogniser, and can flatten it or
 * save it as a text variable. findclosure is the centre: it builds a panel from each seam fold,
 * fills up with flat panels lying among them, orders them by area and asks for the style. Its
 * return value tells whether a panel is flexed, while the style travels in the result, so callers
 * must not mistake one for the other. The panels point to faces and folds of the design and do not
 * own them; their outlines are temporary copies.
 */
#include "core/fold/closurepanels.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/fold/bendpose.h"
#include "core/fold/closureflaps.h"
#include "core/fold/closurestyles.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kPif = 3.1415927f;

bool borders(const zfold* f, const zfoldface* face) { return f->firstface == face || f->secondface == face; }

// One NaN or infinity in the placement would spread into the computed points and make the
// comparisons on them meaningless, so such a face is refused beforehand.
bool finitematrix(const zmatrix3d& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

// The 3D point and normal of a 2D point of the face; false when the face's
// placement or the point is not finite.
bool facepoint(zfolddesign* d, zfoldface* face, const float p[2], zpt3* point, zpt3* normal) {
  if (face == nullptr || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !finitematrix(face->facetransform))
    return false;
  getfacepoint3d(d, face, p, point, normal);
  return std::isfinite(point->x) && std::isfinite(point->y) && std::isfinite(point->z);
}

float dot(const zpt3& a, const zpt3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

zpt3 cross(const zpt3& a, const zpt3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float norm(const zpt3& a) { return std::sqrt(dot(a, a)); }

// A face is taken if it is a panel's own face, its flap or one of its side faces, which keeps it
// from becoming a second panel.
bool isused(const zclosurepanel* panels, int n, const zfoldface* face) {
  for (int i = 0; i < n; ++i) {
    if (panels[i].face == face || panels[i].flapface == face) return true;
    for (int k = 0; k < panels[i].nside; ++k)
      if (panels[i].sidefaces[k] == face) return true;
  }
  return false;
}

void addside(zclosurepanel* p, zfold* f) {
  if (p->nside >= kMaxSideFolds) return;  // room for four; more are not recorded
  p->sidefolds[p->nside] = f;
  p->sidefaces[p->nside] = f->secondface;
  ++p->nside;
}

// The panels lying in the plane of those found so far, appended.
void findflatpanels(zdoc_tag*, zfolddesign* d, zclosurepanel* panels, int* count) {
  // The count on entry is kept, because the entries up to n are the reference and the ones added
  // later must not influence it.
  const int n = *count;
  zpt3 normals{0, 0, 0};
  zpt3 pts[2 * kClosurePanels];
  int npts = 0;
  for (int i = 0; i < n; ++i) {
    if (panels[i].hinge == nullptr) continue;
    for (const float* e : {panels[i].hinge->start, panels[i].hinge->end}) {
      zpt3 q{}, nn{};
      if (!facepoint(d, panels[i].face, e, &q, &nn)) continue;
      pts[npts++] = q;
      // The normals are summed, not averaged; the level below is measured with the same sum, so
      // the two can be compared.
      normals = {normals.x + nn.x, normals.y + nn.y, normals.z + nn.z};
    }
  }
  if (npts < 2 || panels[0].hinge == nullptr) return;
  zpt3 a{}, b{}, nn{};
  if (!facepoint(d, panels[0].face, panels[0].hinge->start, &a, &nn) ||
      !facepoint(d, panels[0].face, panels[0].hinge->end, &b, &nn))
    return;
  // u runs along the first panel's hinge and v lies across it in the common plane. Together they
  // form the axes in which the hinge ends span a rectangle. A length near zero is not divided by.
  zpt3 u{b.x - a.x, b.y - a.y, b.z - a.z};
  const float ul = norm(u);
  if (ul >= 1e-6f) u = {u.x / ul, u.y / ul, u.z / ul};
  zpt3 v = cross(u, normals);
  const float vl = norm(v);
  if (vl > 1e-7f) v = {v.x / vl, v.y / vl, v.z / vl};
  float umin = 1e11f, umax = -1e11f, vmin = 1e11f, vmax = -1e11f, level = 0.0f;
  for (int i = 0; i < npts; ++i) {
    const float du = dot(pts[i], u), dv = dot(pts[i], v);
    umin = std::min(umin, du);
    umax = std::max(umax, du);
    vmin = std::min(vmin, dv);
    vmax = std::max(vmax, dv);
    level += dot(pts[i], normals);
  }
  level /= static_cast<float>(npts);
  // The thickness of the board lets stacked panels differ in height: a caliper of 0.5 allows 1.52.
  const float reach = 3.0f * d->caliper() + 0.02f;
  zfoldface* candidates[kClosurePanels];
  int nc = 0;
  for (zfoldface* f = d->facelist; f != nullptr && nc < kClosurePanels; f = f->next) {
    // Faces already in a panel, faces with bend data and faces without an outline cannot become
    // flat panels.
    if (isused(panels, n, f) || f->benddata != nullptr || closureoutline(f) == nullptr) continue;
    zcoord_tag inside{};
    findinsidepointchain(closureoutline(f), &inside);
    const float p[2] = {inside.x, inside.y};
    zpt3 q{}, qn{};
    if (!facepoint(d, f, p, &q, &qn)) continue;
    const float du = dot(q, u), dv = dot(q, v);
    // A single inner point stands for the face: it must fall in the rectangle of the hinge ends,
    // widened by 0.005, and near their level.
    if (du >= umin - 0.005f && du <= umax + 0.005f && dv >= vmin - 0.005f && dv <= vmax + 0.005f &&
        std::fabs(dot(q, normals) - level) < reach)
      candidates[nc++] = f;
  }
  if (nc == 0) return;
  bool used[kClosurePanels] = {};
  int added = n;
  for (int i = 0; i < nc; ++i) {
    // Two candidates joined by a fold make one panel, with that fold as its side fold; the inner
    // loop stops once candidate i has been paired.
    for (int j = i + 1; j < nc && !used[i]; ++j) {
      if (used[j]) continue;
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
        if (!((f->firstface == candidates[i] && f->secondface == candidates[j]) ||
              (f->firstface == candidates[j] && f->secondface == candidates[i])))
          continue;
        // One entry beyond kClosurePanels may be filled. The surplus makes the count differ from
        // kClosurePanels, and findclosure then rejects the design instead of silently dropping a
        // panel.
        if (added >= kClosurePanels + 1) break;
        zclosurepanel& p = panels[added++];
        p = zclosurepanel{};
        p.face = f->firstface;
        addside(&p, f);
        used[i] = used[j] = true;
        break;
      }
    }
  }
  for (int i = 0; i < nc; ++i) {
    if (used[i] || added >= kClosurePanels + 1) continue;
    zclosurepanel& p = panels[added++];
    p = zclosurepanel{};
    p.face = candidates[i];
  }
  for (int i = n; i < added; ++i) {
    zclosurepanel& p = panels[i];
    const zfold* firstside = p.nside > 0 ? p.sidefolds[0] : nullptr;
    // The last bordering fold in the list becomes the hinge. The fold that joined a pair is left
    // out, since it lies inside the panel.
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
      if (borders(f, p.face) && f != firstside) p.hinge = f;
  }
  *count = added;
}

// The face's outline with its seam run cut out, appended to the list.
void appendopened(zdoc_tag* doc, const zfoldface* face, zitem** combined) {
  if (face == nullptr || closureoutline(face) == nullptr) return;
  zitem* copy = icopyitemlist_impl(closureoutline(face), nullptr);
  // Code 102 is treated as seam too. The change is made on the copy, so the face keeps its codes.
  for (zitem* i = copy; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode == 102) asline(i)->typecode = 101;
  zitem* seam = copyitemsoftype(101, copy);
  if (seam == nullptr) {
    idelitemlist_impl(&copy);
    return;
  }
  zitemgroup* groups = additemstosection(doc, seam, 0, 0.005f);
  zitem* run = mergeitemgroups(&groups);
  zcoord_tag s{}, e{};
  chainends(run, &s, &e);
  idelitemlist_impl(&run);
  // The outline is cut at both ends of the seam run, first at s and then at the point nearest e,
  // which leaves a seam piece and the rest.
  splitchainatpoint(s, &copy);
  float fraction = 0.0f;
  zcoord_tag near{};
  zitem* at = nearestchainitem(copy, e, &fraction, &near);
  zitem* before = nullptr;
  zitem* after = nullptr;
  if (at != nullptr) splitchainatitem(copy, near, fraction, at, &before, &after);
  idelitemlist_impl(&copy);
  // The seam is the piece that is mostly seam items; the other one stays.
  auto seamlength = [](const zitem* l) {
    float t = 0.0f;
    for (const zitem* i = l; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && asline(i)->typecode == 101) t += itemlength(i);
    return t;
  };
  // Which piece comes first depends on where the outline starts, so seam length decides. If
  // nothing was split, both are null and nothing is appended.
  const bool beforeisseam = seamlength(before) >= seamlength(after);
  zitem* keep = beforeisseam ? after : before;
  zitem* drop = beforeisseam ? before : after;
  idelitemlist_impl(&drop);
  // Opened this way, a panel and its flap add up to one outline without the seam between them, and
  // their area is measured as one.
  if (keep != nullptr) iappitemlist_impl(keep, combined);
}

bool flexedpanel(const zclosurepanel& p) { return faceflexed(p.face) || faceflexed(p.flapface); }

void freeoutlines(zclosurepanel* panels, int n) {
  for (int i = 0; i < n; ++i) idelitemlist_impl(&panels[i].outline);
}

void markposedirty(zfold* f) {
  markfoldfaceschanged(f);
  f->posedue = 1;
}

}  // namespace

bool isclosurefold(const zfold* f) {
  return f != nullptr && (f->foldkind == 5 || f->linekind == 5) && f->items != nullptr && f->items->type == ITEM_LINE &&
         asline(f->items)->typecode == 101;
}

// Sorts by area, largest first. Entries of equal area keep their order because the comparison is
// strict.
void sortclosurepanels(zclosurepanel* entries, int count) {
  if (entries == nullptr) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < count; ++i) {
      if (entries[i + 1].area > entries[i].area) {
        std::swap(entries[i], entries[i + 1]);
        swapped = true;
      }
    }
  }
}

// Returns 1 when a panel or its flap is flexed, else 0, even if a style was recognised. When the
// seam or panel count does not fit, the style stays 0 and the result's panels are not written.
int findclosure(zdoc_tag* doc, zfolddesign* d, int mode, zclosure* result) {
  if (result != nullptr) result->style = 0;
  if (d == nullptr) return 0;
  zfold* seams[5];
  int nseams = 0;
  int total = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (!isclosurefold(f)) continue;
    ++total;
    // All seams are counted but at most five kept; the test below lets through no more than four,
    // so none is missing from the array.
    if (nseams < 5) seams[nseams++] = f;
  }
  if (total < 2 || total > 4) return 0;
  zclosurepanel panels[kClosurePanels + 1];
  int n = 0;
  for (int k = 0; k < nseams; ++k) {
    zfold* c = seams[k];
    zclosurepanel& p = panels[n++];
    p.face = c->firstface;
    p.flapface = c->secondface;
    p.closurefold = c;
    float longest = 0.0f;
    zfold* others[64];
    int no = 0;
    for (zfold* s = d->foldlist; s != nullptr; s = s->masterlink) {
      if (s == c) continue;
      if (!(s->firstface == c->firstface || s->secondface == c->firstface || s->firstface == c->secondface)) continue;
      const float l = s->items != nullptr ? listlength(s->items) : 0.0f;
      // The longest fold touching the panel becomes its hinge. Folds of 80, 30 and 120 in list
      // order move the hinge from 80 to 120, and the other two become side folds. The null test
      // accepts a first fold of length 0.
      if (p.hinge == nullptr || l > longest) {
        p.hinge = s;
        longest = l;
      }
      if (no < 64) others[no++] = s;
    }
    for (int i = 0; i < no; ++i)
      if (others[i] != p.hinge) addside(&p, others[i]);
  }
  if (n < kClosurePanels) findflatpanels(doc, d, panels, &n);
  if (n != kClosurePanels) return 0;
  for (zclosurepanel& p : panels) {
    // The array has one spare entry, which is not part of the closure and must not be measured.
    if (&p - panels >= kClosurePanels) break;
    if (p.flapface != nullptr) {
      appendopened(doc, p.face, &p.outline);
      appendopened(doc, p.flapface, &p.outline);
    } else if (p.face != nullptr) {
      p.outline = icopyitemlist_impl(closureoutline(p.face), nullptr);
    }
    p.area = calcchainarea(p.outline);
    // A NaN area would compare false with its neighbours and block the sorting, so it counts as 0.
    if (!std::isfinite(p.area)) p.area = 0.0f;
  }
  sortclosurepanels(panels, kClosurePanels);
  zclosurereq requests[kClosurePanels];
  // Requests are built after the sort, so their index matches that of the panels, largest first.
  for (int i = 0; i < kClosurePanels; ++i) requests[i] = {panels[i].face, d, panels[i].hinge};
  const int style = recogniseclosure(doc, requests, kClosurePanels, mode, true, panels);
  // The outlines are freed before the panels are copied to the result, so callers may use its
  // faces and folds but not its outlines.
  freeoutlines(panels, kClosurePanels);
  if (result != nullptr) {
    result->style = style;
    result->npanels = kClosurePanels;
    for (int i = 0; i < kClosurePanels; ++i) result->panels[i] = panels[i];
  }
  for (int i = 0; i < kClosurePanels; ++i)
    if (flexedpanel(panels[i])) return 1;
  return 0;
}

int closureforpriority(zdoc_tag* doc, const zclosurereq* requests, int count, int apply, zclosure* result) {
  if (result == nullptr) return 0;
  result->style = 0;
  if (requests == nullptr || count < 1 || requests[0].design == nullptr) return 0;
  // The first request's design stands for the whole call; faces of further requests are looked up
  // in its closure.
  zfolddesign* d = requests[0].design;
  const int flexed = findclosure(doc, d, 0, result);
  // The first search, in mode 0, merely detects. A second one in mode 1 follows when apply is set
  // and a requested face is a panel or flap of the closure; in all other cases the style is put
  // back to 0.
  if ((flexed != 0 || result->style != 0) && apply != 0) {
    for (int r = 0; r < count; ++r) {
      for (int i = 0; i < kClosurePanels; ++i) {
        const zclosurepanel& p = result->panels[i];
        if (requests[r].face != nullptr && (requests[r].face == p.face || requests[r].face == p.flapface))
          return findclosure(doc, d, 1, result);
      }
    }
  }
  result->style = 0;
  return 0;
}

// The saved outline goes before the current one, so a face that has one is measured by it.
const zitem* closureoutline(const zfoldface* face) {
  if (face == nullptr) return nullptr;
  return face->savedoutline != nullptr ? face->savedoutline : face->outlineitems;
}

void flattenclosurepanels(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zselnode3d* group = doc->foldmodel->foldselection; group != nullptr; group = group->next) {
    zfolddesign* d = group->design;
    zclosure c;
    // Only a flexed closure is flattened, and the group must also hold a selected fold that is the
    // hinge of one of its panels.
    if (d == nullptr || findclosure(doc, d, 0, &c) != 1) continue;
    bool hit = false;
    for (zselnode3d* s = group; s != nullptr && !hit; s = s->chain)
      for (const zclosurepanel& p : c.panels)
        if (p.hinge != nullptr && s->fold == p.hinge) hit = true;
    if (!hit) continue;
    for (zclosurepanel& p : c.panels) {
      for (zfoldface* face : {p.face, p.flapface}) {
        if (!faceflexed(face)) continue;
        float* r = face->bendrecord;
        // With the start at pi faceflexed turns false, so a later search no longer reports this
        // face. The record exists here, as faceflexed has tested it.
        r[kFlexStart] = r[kFlexEnd] = r[kFlexRest] = kPif;
        r[kFlexHalfLength] = r[kFlexLength] = 0.0f;
        updatebendfaces(doc, d);
        releasefacenode(doc, d, face);
        makeref(doc, d, face, 1);
      }
      for (zfold* f : {p.hinge, p.closurefold}) {
        if (f == nullptr || !(std::fabs(f->value3) > 1e-5f)) continue;
        f->value3 = f->angle2 = 0.0f;
        markposedirty(f);
      }
      for (int k = 0; k < p.nside; ++k) {
        zfold* f = p.sidefolds[k];
        // Side folds are set to pi and marked in any case, whereas hinges and closure folds are
        // touched only if they carry a value.
        f->angle = kPif;
        if (std::fabs(f->value3) > 1e-5f) f->value3 = f->angle2 = 0.0f;
        markposedirty(f);
      }
    }
  }
}

// Stores the closure when it is flexed and returns 1; otherwise the variable is deleted, so no
// earlier closure stays behind under that name. Part 1 has no number in its name, part 2 uses
// FOLDA.D2.CLOS$.
int saveclosurevar(zdoc_tag* doc3d, zdoc_tag* vars, zfolddesign* d, int partnumber) {
  if (vars == nullptr || d == nullptr) return 0;
  char name[48];
  if (partnumber == 1) std::snprintf(name, sizeof name, "FOLDA.CLOS$");
  else std::snprintf(name, sizeof name, "FOLDA.D%d.CLOS$", partnumber);
  zclosure c;
  if (findclosure(doc3d, d, 0, &c) == 0) {
    deletevarbyname(vars, name);
    clearmsg();
    return 0;
  }
  std::string text;
  for (int i = 0; i < kClosurePanels; ++i) {
    const zclosurepanel& p = c.panels[i];
    if (i > 0) text += ' ';
    // Each panel gives its hinge number, 0 if it has none, then its side folds, with a colon
    // between panels. Hinge 3 with sides 7 and 8, followed by hinge 5 alone, starts the text as "3
    // 7 8: 5:".
    text += std::to_string(p.hinge != nullptr ? p.hinge->number : 0);
    for (int k = 0; k < p.nside; ++k) text += ' ' + std::to_string(p.sidefolds[k]->number);
    if (i + 1 < kClosurePanels) text += ':';
  }
  settextvarbyname(vars, name, text.c_str());
  return 1;
}
