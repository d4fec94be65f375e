#include "core/fold/replacedesign.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/fold/displaydata.h"
#include "core/fold/editservices.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/picklines.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectioncopy.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"

namespace {

const char* leafname(const char* path) {
  const char* s = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') s = p + 1;
  return s;
}

bool samefile(const char* a, const char* b) { return strcasecmp(leafname(a), leafname(b)) == 0; }

struct zflatbox {
  float x0, y0, w, h;
};

std::vector<zflatbox> flatboxes(zfolddesign* d) {
  std::vector<zflatbox> out;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    float b[4];
    if (faceflatbox(f, b)) out.push_back({b[0], b[1], b[2] - b[0], b[3] - b[1]});
  }
  return out;
}

bool samesize(const zflatbox& a, const zflatbox& b) {
  return std::fabs(a.w - b.w) <= 0.05f && std::fabs(a.h - b.h) <= 0.05f;
}

// The graft freed the sections the undo step's copy of the old faces
// pointed at: they take the new sections of the same names, so that taking
// the replacement back finds its faces' sections again.
void keepsnapshotsections(zdoc_tag* doc, zfolddesign* o) {
  z3dundostep* step = getopenundo(doc);
  for (zdesignsnapshot* n = step != nullptr ? step->snapshots : nullptr; n != nullptr; n = n->next) {
    if (n->design != o) continue;
    zfolddesign scratch;
    scratch.facesection = o->facesection;
    scratch.facelist = n->faces;
    refindfacesecs(&scratch);
    for (zfoldface* f = n->faces; f != nullptr; f = f->next) f->outline2 = nullptr;
    scratch.facelist = nullptr;
  }
}

}  // namespace

void shiftdesignflat(zfolddesign* d, float dx, float dy) {
  if (d == nullptr || (dx == 0.0f && dy == 0.0f)) return;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    translateitems(f->outlineitems, dx, dy);
    translateitems(f->insidelines, dx, dy);
    const ztransform_tag t{dx, dy, 1, 0, 0, 1};
    for (zholesec* l = f->loops; l != nullptr; l = l->next) {
      // A loop's tree owns its items: moved through it, its extents follow.
      if (l->tree != nullptr)
        transformsectiontree(&t, l->tree);
      else
        translateitems(l->items, dx, dy);
    }
  }
  const float off[2] = {dx, dy};
  shiftfoldlines(off, d->foldlist);
  d->flatorigin[0] += dx;
  d->flatorigin[1] += dy;
  const ztransform_tag t{dx, dy, 1, 0, 0, 1};
  if (d->facesection != nullptr) transformsectiontree(&t, d->facesection);
}

int facematchscore(zfolddesign* old, zfolddesign* fresh, float offset[2]) {
  offset[0] = offset[1] = 0.0f;
  if (old == nullptr || fresh == nullptr) return 0;
  const std::vector<zflatbox> a = flatboxes(old), b = flatboxes(fresh);
  int best = 0;
  // Every pair of faces of one size proposes an offset; the offset under
  // which most faces coincide wins, the first of equals.
  for (const zflatbox& p : a)
    for (const zflatbox& q : b) {
      if (!samesize(p, q)) continue;
      const float dx = p.x0 - q.x0, dy = p.y0 - q.y0;
      int n = 0;
      for (const zflatbox& u : b)
        for (const zflatbox& v : a)
          if (samesize(u, v) && std::fabs(u.x0 + dx - v.x0) <= 0.05f && std::fabs(u.y0 + dy - v.y0) <= 0.05f) {
            ++n;
            break;
          }
      if (n > best) {
        best = n;
        offset[0] = dx;
        offset[1] = dy;
      }
    }
  return best;
}

zfolddesign* bestmatchdesign(zdoc_tag* doc, zfolddesign* stop, const char* name, zfolddesign* fresh,
                             const std::vector<zfolddesign*>& exclude, int* score, float offset[2]) {
  *score = -1;
  offset[0] = offset[1] = 0.0f;
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  zfolddesign* best = nullptr;
  bool bestnamed = false;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr && d != stop; d = d->next) {
    if (d->masterp != nullptr && d->masterp != d) continue;
    bool excluded = false;
    for (const zfolddesign* e : exclude) excluded = excluded || e == d;
    if (excluded) continue;
    float off[2];
    const int s = facematchscore(d, fresh, off);
    const bool named = name != nullptr && samefile(d->designname, name);
    if (s > *score || (s == *score && s > 0 && named && !bestnamed)) {
      best = d;
      *score = s;
      bestnamed = named;
      offset[0] = off[0];
      offset[1] = off[1];
    }
  }
  return best;
}

std::vector<zreplacepair> pairreplacementdesigns(zdoc_tag* doc, const char* name, zfolddesign* first) {
  std::vector<zreplacepair> pairs;
  for (zfolddesign* n = first; n != nullptr; n = n->next) {
    if (n->tearpart != 0) continue;
    zreplacepair p;
    p.fresh = n;
    p.old = bestmatchdesign(doc, first, name, n, {}, &p.score, p.offset);
    p.old = groupmaindesign(doc, p.old, nullptr);
    pairs.push_back(p);
  }
  // A shared old design goes to the higher score (the earlier on equal ones).
  for (size_t i = 0; i < pairs.size(); ++i)
    for (size_t j = i + 1; j < pairs.size(); ++j)
      if (pairs[i].old != nullptr && pairs[i].old == pairs[j].old) {
        zreplacepair& loser = pairs[j].score > pairs[i].score ? pairs[i] : pairs[j];
        loser.old = nullptr;
      }
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].old != nullptr) continue;
    std::vector<zfolddesign*> taken;
    for (size_t k = 0; k < pairs.size(); ++k)
      if (k != i && pairs[k].old != nullptr) taken.push_back(pairs[k].old);
    int s = -1;
    float off[2];
    zfolddesign* d = groupmaindesign(doc, bestmatchdesign(doc, first, name, pairs[i].fresh, taken, &s, off), nullptr);
    bool free = true;
    for (zfolddesign* t : taken) free = free && t != d;
    if (d != nullptr && s > 0 && free) {
      pairs[i].old = d;
      pairs[i].score = s;
      pairs[i].offset[0] = off[0];
      pairs[i].offset[1] = off[1];
    }
  }
  std::vector<zreplacepair> kept;
  for (const zreplacepair& p : pairs)
    if (p.old != nullptr && p.score >= 0) kept.push_back(p);
  return kept;
}

int iReplace3dDesign_impl(zdoc_tag* doc, const char* filename) {
  if (doc == nullptr || doc->foldmodel == nullptr || filename == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  zfolddesign* fresh = s->newdesigns != nullptr ? s->newdesigns : s->designlist;
  if (fresh == nullptr) return 0;
  const char* name = leafname(filename);
  int score = -1;
  float offset[2];
  zfolddesign* old = bestmatchdesign(doc, fresh, name, fresh, {}, &score, offset);
  if (old == nullptr || old == fresh || old->masterp == nullptr || fresh->masterp == nullptr ||
      old->masterp == fresh->masterp)
    return 0;
  std::vector<zreplacepair> pairs = pairreplacementdesigns(doc, name, fresh);
  if (pairs.empty()) return 0;

  // One undo step keeps every replaced master as it was.
  push3dundo(s, 1);
  for (const zreplacepair& p : pairs) recorddesignsnapshot(doc, p.old);
  for (const zreplacepair& p : pairs) {
    zfolddesign* o = p.old;
    // A new version drawn elsewhere on the sheet is laid onto the old one.
    if (std::fabs(p.offset[0]) > 0.005f || std::fabs(p.offset[1]) > 0.005f)
      shiftdesignflat(p.fresh, p.offset[0], p.offset[1]);
    std::vector<zfolddesign*> users;
    for (zfolddesign* x = s->designlist; x != nullptr && x != fresh; x = x->next)
      if (x == o || x->masterp == o) users.push_back(x);
    // Their meshes and nodes go with the faces they stand on.
    releasemasterdisplay(doc, o);
    for (zfolddesign* x : users) freedesign3ddata(doc, x);
    // Each user takes the new faces and folds where its own faces stood, so
    // that every copy keeps its place and the folds their angles.
    for (zfolddesign* x : users) {
      refreshdesignfrom(doc, p.fresh, x);
      std::snprintf(x->designname, sizeof x->designname, "%s", p.fresh->designname);
      x->outside = p.fresh->outside;
      x->inside = p.fresh->inside;
    }
    // The old master's flat section takes the new content; the faces find
    // their sections in it again.
    if (p.fresh->facesection != nullptr && o->facesection != nullptr) graftsection(p.fresh->facesection, o->facesection);
    refindfacesecs(o);
    keepsnapshotsections(doc, o);
    for (zfolddesign* x : users) {
      if (x != o) sharemasterfacesecs(x);
      // A second outline lay in the new design's sections, which go.
      for (zfoldface* f = x->facelist; f != nullptr; f = f->next) f->outline2 = nullptr;
    }
  }
  // The designs just added are gone again; the list stays dense.
  zfolddesign* added = fresh;
  s->newdesigns = nullptr;
  std::vector<zfolddesign*> doomed;
  for (zfolddesign* d = added; d != nullptr; d = d->next) doomed.push_back(d);
  for (zfolddesign* d : doomed) {
    releasemasterdisplay(doc, d);
    freedesign3ddata(doc, d);
    deletedesign(doc, d, nullptr);
  }
  for (const zreplacepair& p : pairs) {
    freedesign3ddata(doc, p.old);
    refolddesign(doc, p.old, false);
  }
  clear3dselection(doc, &s->designselection);
  trim3dundo(doc);
  clearmsg();
  return 1;
}
