#include "core/fold/replacedesign.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/fold/boardlook.h"
#include "core/fold/displaydata.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/editservices.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsecs.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/designupkeep.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/linkrecords.h"
#include "core/fold/mates.h"
#include "core/fold/modelediting.h"
#include "core/fold/picklines.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/teargroups.h"
#include "core/fold/unfolded.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/itemends.h"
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

// Undo and redo entries that name folds and faces of designs about to take
// new ones, with where each stood: once the old folds and faces are freed
// each entry names the new fold or face at that place instead.
struct zheldrefs {
  struct foldref {
    zundoangle* entry;
    zfolddesign* design;
    float refpoint[2];
  };
  struct faceref {
    zundobend* entry;
    zfolddesign* design;
    zcoord_tag centre;
  };
  std::vector<foldref> folds;
  std::vector<faceref> faces;
};

bool ownsfold(const zfolddesign* d, const zfold* f) {
  for (const zfold* g = d->foldlist; g != nullptr; g = g->masterlink)
    if (g == f) return true;
  return false;
}

bool ownsface(const zfolddesign* d, const zfoldface* f) {
  for (const zfoldface* g = d->facelist; g != nullptr; g = g->next)
    if (g == f) return true;
  return false;
}

zcoord_tag facecentre(const zfoldface* f) {
  if (f->outlinesection == nullptr) return {1e10f, 1e10f};
  const zsize_tag& e = f->outlinesection->extent;
  return {(e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f};
}

void holdrefs(z3dstate* s, const std::vector<zfolddesign*>& users, zheldrefs* held) {
  auto angles = [&](std::vector<zundoangle>& list) {
    for (zundoangle& e : list)
      for (zfolddesign* x : users)
        if (e.fold != nullptr && ownsfold(x, e.fold)) {
          held->folds.push_back({&e, x, {e.fold->refpoint[0], e.fold->refpoint[1]}});
          break;
        }
  };
  for (z3dundostep* head : {s->undohead, s->redohead})
    for (z3dundostep* u = head; u != nullptr; u = u->next) {
      angles(u->angles);
      for (zpendingundo* p = u->pending; p != nullptr; p = p->next) angles(p->angles);
      for (zundobend& b : u->bends)
        for (zfolddesign* x : users)
          if (b.face != nullptr && ownsface(x, b.face)) {
            held->faces.push_back({&b, x, facecentre(b.face)});
            break;
          }
    }
}

// A face lying under the point, of the centres nearest it.
zfoldface* faceat(zfolddesign* d, zcoord_tag p) {
  zfoldface* best = nullptr;
  float bd = 0.0f;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    if (f->outlinesection == nullptr) continue;
    const zsize_tag& e = f->outlinesection->extent;
    if (p.x < e.xmin || p.x > e.xmax || p.y < e.ymin || p.y > e.ymax) continue;
    const zcoord_tag c = facecentre(f);
    const float dist = std::hypot(c.x - p.x, c.y - p.y);
    if (best == nullptr || dist < bd) {
      best = f;
      bd = dist;
    }
  }
  return best;
}

void repointheld(const zheldrefs& held) {
  for (const zheldrefs::foldref& r : held.folds) {
    zfold probe;
    probe.refpoint[0] = r.refpoint[0];
    probe.refpoint[1] = r.refpoint[1];
    r.entry->design = r.design;
    // A design left without folds has nothing the entry could turn.
    r.entry->fold = nearestfoldto(r.design, &probe);
  }
  for (const zheldrefs::faceref& r : held.faces) {
    r.entry->design = r.design;
    r.entry->face = faceat(r.design, r.centre);
  }
}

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
    // A copy's faces name its master's sections, as the master's do.
    if (n->design != o && n->design->masterp != o) continue;
    zfolddesign scratch;
    scratch.facesection = o->facesection;
    scratch.facelist = n->faces;
    refindfacesecs(&scratch);
    for (zfoldface* f = n->faces; f != nullptr; f = f->next) f->outline2 = nullptr;
    scratch.facelist = nullptr;
  }
}

bool listedfold(const zfold* list, const zfold* f) {
  for (; list != nullptr; list = list->masterlink)
    if (list == f) return true;
  return false;
}

bool listedface(const zfoldface* list, const zfoldface* f) {
  for (; list != nullptr; list = list->next)
    if (list == f) return true;
  return false;
}

// The point lies in the face's outline or within the distance of it.
bool faceholds(const zfoldface* f, const float point[2], float distance) {
  if (f == nullptr || f->outlineitems == nullptr) return false;
  const zcoord_tag p{point[0], point[1]};
  if (pointinsidechain(f->outlineitems, p)) return true;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemends(i, &a, &b);
    const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    float t = l2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) <= distance) return true;
  }
  return false;
}

// A label moving to another face leaves the old face's label chain for the
// new one's.
void movelabel(zfoldmate* m, zfoldface* to) {
  if (m->face == to) return;
  bool onchain = false;
  if (m->face != nullptr)
    for (zfoldmate** slot = &m->face->labels; *slot != nullptr; slot = &(*slot)->facenext)
      if (*slot == m) {
        *slot = m->facenext;
        onchain = true;
        break;
      }
  m->facenext = nullptr;
  m->face = to;
  if (onchain && to != nullptr) {
    m->facenext = to->labels;
    to->labels = m;
  }
}

// The mate lets go of its partner through the mates code (its mate folds,
// solver links and glue going with the pair), then leaves the design.
void removemate(zdoc_tag* doc, zfolddesign* d, zfoldmate* m) {
  if (matetied(m)) unmatemate(doc, m, nullptr);
  for (zfoldmate** slot = &d->mates; *slot != nullptr; slot = &(*slot)->next)
    if (*slot == m) {
      *slot = m->next;
      break;
    }
  m->next = nullptr;
  freefoldmate(m);
}

void keepmatesbyplace(zdoc_tag* doc, zfoldface* oldfaces, zfolddesign* d) {
  std::vector<zfoldmate*> mates;
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next) mates.push_back(m);
  std::vector<zfoldmate*> gone;
  for (zfoldmate* m : mates) {
    zfoldface* at = nullptr;
    if (m->face != nullptr && listedface(oldfaces, m->face)) at = matchitembyplace(m->face, d->facelist);
    else if (listedface(d->facelist, m->face)) at = m->face;
    if (at == nullptr || !faceholds(at, m->point, 0.005f)) {
      gone.push_back(m);
      continue;
    }
    movelabel(m, at);
  }
  for (zfoldmate* m : gone) removemate(doc, d, m);
}

void releaseunmatchedmates(zdoc_tag* doc, zfolddesign* master, zfolddesign* d) {
  if (master == nullptr || d == nullptr) return;
  // An old mate without a new one near it, or tied by more than its
  // partner link, lets go while it is still the design's.
  std::vector<zfoldmate*> release;
  for (zfoldmate* o = d->mates; o != nullptr; o = o->next) {
    if (!matetied(o)) continue;
    const zfoldmate* n = nearestmate(master, o);
    const bool near = n != nullptr && std::hypot(n->point[0] - o->point[0], n->point[1] - o->point[1]) <= 0.1f;
    if (!near || o->partner == nullptr || !o->links.empty() || o->glue != nullptr || o->matefold != nullptr)
      release.push_back(o);
  }
  for (zfoldmate* o : release) unmatemate(doc, o, nullptr);
}

// The mates the carry would drop from the design (mode 1: no face of the
// new version holds them) or release (mode 2), let go of ahead of it.
void releasegoingmates(zdoc_tag* doc, int mode, zfolddesign* fresh, zfolddesign* d) {
  if (mode == 2) {
    releaseunmatchedmates(doc, fresh, d);
    return;
  }
  if (mode != 1) return;
  std::vector<zfoldmate*> gone;
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
    zfoldface* at = listedface(d->facelist, m->face) ? matchitembyplace(m->face, fresh->facelist) : nullptr;
    if (at == nullptr || !faceholds(at, m->point, 0.005f)) gone.push_back(m);
  }
  for (zfoldmate* m : gone) removemate(doc, d, m);
}

void takemastermates(zdoc_tag* doc, zfolddesign* master, zfolddesign* d) {
  releaseunmatchedmates(doc, master, d);
  zfoldmate* old = d->mates;
  d->mates = nullptr;
  copydesignmates(master, d);
  for (zfoldmate* o = old; o != nullptr; o = o->next) {
    zfoldmate* p = o->partner;
    if (p == nullptr) continue;
    zfoldmate* n = nearestmate(d, o);
    if (n == nullptr || std::hypot(n->point[0] - o->point[0], n->point[1] - o->point[1]) > 0.1f) continue;
    n->partner = p;
    n->partnerdesign = p->design;
    n->engaged = o->engaged;
    n->driving = o->driving;
    std::memcpy(n->transform, o->transform, sizeof n->transform);
    p->partner = n;
    p->partnerdesign = d;
    o->partner = nullptr;
    o->partnerdesign = nullptr;
    o->engaged = 0;
  }
  freematelist(&old);
}

}  // namespace

void movefacelabel(zfoldmate* mate, zfoldface* to) {
  if (mate != nullptr) movelabel(mate, to);
}

void carryattachments(zdoc_tag* doc, int mode, zfold* oldfolds, zfoldface* oldfaces, zfolddesign* master,
                      zfolddesign* design) {
  if (design == nullptr) return;
  // A face or fold that has no counterpart to go to (faces without a flat
  // place, a design left without folds) is left as it was.
  auto newface = [&](zfoldface* f) {
    zfoldface* g = f != nullptr && listedface(oldfaces, f) ? matchitembyplace(f, design->facelist) : nullptr;
    return g != nullptr ? g : f;
  };
  auto newfold = [&](zfold* f) {
    zfold* g = f != nullptr && oldfolds != nullptr && listedfold(oldfolds, f) ? nearestfoldto(design, f) : nullptr;
    return g != nullptr ? g : f;
  };
  // The folds first: a mate released below is told apart from the others
  // by the folds its mate folds and links name, compared with its own.
  for (zfoldmate* m = design->mates; m != nullptr; m = m->next) m->fold = newfold(m->fold);
  for (zfold* f = design->matefolds; f != nullptr; f = f->masterlink) {
    f->firstface = newface(f->firstface);
    f->secondface = newface(f->secondface);
    f->sourcefold = newfold(f->sourcefold);
  }
  for (zfoldjoint** slot = &design->joints; *slot != nullptr;) {
    zfoldjoint* j = *slot;
    for (int k = 0; k < j->nfaces && k < kJointFaces; ++k) j->faces[k] = newface(j->faces[k]);
    for (int k = 0; k < j->nfolds && k < kJointFolds; ++k) j->folds[k] = newfold(j->folds[k]);
    if (j->nfolds > 0 || mode == 0) {
      slot = &j->next;
      continue;
    }
    *slot = j->next;
    j->next = nullptr;
    for (zfoldmate* m = design->mates; m != nullptr; m = m->next) std::erase(m->links, j);
    givelinkrecord(&j);
  }
  if (mode == 1) keepmatesbyplace(doc, oldfaces, design);
  if (mode == 2 && master != nullptr && master != design) takemastermates(doc, master, design);
}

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
  shiftfoldlines(off, d->matefolds);
  // Glue flaps and labels are drawn on their faces' flat places.
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
    for (zitem* l : {m->shape, m->markers, m->items3}) translateitems(l, dx, dy);
    m->point[0] += dx;
    m->point[1] += dy;
  }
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

  findunfoldedsecs(doc);
  // A new version cut into tear-away pieces hands them on to the replaced
  // design's group (or to a group of its own when that has none).
  const int group = groupnumberfor(doc, old, fresh);
  bool oldgrouped = false;
  zfolddesign* groupmain = groupmaindesign(doc, old, &oldgrouped);
  const int oldgroup = old->teargroup;
  countboardimageuses(doc);
  // One undo step keeps every replaced master as it was, with its mates
  // and the pairs they are joined in, which the carry below may release
  // (the steps that were undone go, with the snapshots they held).
  push3dundo(s, 1);
  for (const zreplacepair& p : pairs) recorddesignsnapshot(doc, p.old, true);
  // So does every copy of theirs, whose mates the carry may release or
  // replace too. Taken after the masters', the copies' snapshots stand
  // ahead of them and trade first, mates and all; the masters' trades then
  // refresh the copies' faces from the masters' as they come back.
  for (const zreplacepair& p : pairs)
    for (zfolddesign* x = s->designlist; x != nullptr && x != fresh; x = x->next) {
      if (x == p.old || x->masterp != p.old || !recorddesignsnapshot(doc, x, true)) continue;
      for (zdesignsnapshot* n = getopenundo(doc)->snapshots; n != nullptr; n = n->next)
        if (n->design == x) n->followsmaster = true;
    }
  closependingundo(doc);
  // Earlier steps name the folds and faces the users are about to lose.
  zheldrefs held;
  {
    std::vector<zfolddesign*> users;
    for (const zreplacepair& p : pairs)
      for (zfolddesign* x = s->designlist; x != nullptr && x != fresh; x = x->next)
        if (x == p.old || x->masterp == p.old) users.push_back(x);
    holdrefs(s, users, &held);
  }
  for (const zreplacepair& p : pairs) {
    zfolddesign* o = p.old;
    // A new version drawn elsewhere on the sheet is laid onto the old one.
    if (std::fabs(p.offset[0]) > 0.005f || std::fabs(p.offset[1]) > 0.005f)
      shiftdesignflat(p.fresh, p.offset[0], p.offset[1]);
    std::vector<zfolddesign*> users;
    for (zfolddesign* x = s->designlist; x != nullptr && x != fresh; x = x->next)
      if (x == o || x->masterp == o) users.push_back(x);
    // The new version's mates win; else the old design keeps its own
    // where they still have a face.
    const int attachmode = p.fresh->mates != nullptr ? 2 : (o->mates != nullptr ? 1 : 0);
    // Letting go folds the design with all its placements again: done
    // while master and copies still stand alike, before any takes the new
    // faces, so that no placement is refreshed from its master in the
    // middle of a refresh.
    for (zfolddesign* x : users) releasegoingmates(doc, attachmode, p.fresh, x);
    // Their meshes and nodes go with the faces they stand on.
    releasemasterdisplay(doc, o);
    for (zfolddesign* x : users) freedesign3ddata(doc, x);
    // Each user takes the new faces and folds where its own faces stood, so
    // that every copy keeps its place and the folds their angles.
    for (zfolddesign* x : users) {
      refreshdesignfrom(doc, p.fresh, x, attachmode);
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
  // Of the designs just added only the pieces of the new version's own
  // group stay, as pieces of the replaced group; the rest go again.
  std::vector<zfolddesign*> added, pieces;
  for (zfolddesign* d = fresh; d != nullptr; d = d->next) added.push_back(d);
  for (zfolddesign* d : added)
    if (group != 0 && d != fresh && d->teargroup == fresh->teargroup) pieces.push_back(d);
  for (zfolddesign* d : pieces) d->teargroup = static_cast<int16_t>(group);
  s->newdesigns = nullptr;
  int carried = 0;
  if (group != 0) {
    // Each kept piece takes the state of the old piece lying where it does.
    // The replaced designs themselves stay: they are listed without a new
    // design, so that nothing of theirs is handed to one about to go.
    std::vector<zreplacepair> table;
    for (const zreplacepair& p : pairs) table.push_back({p.old, nullptr, {0, 0}, p.score});
    table.push_back({nullptr, fresh, {0, 0}, -1});
    carried = finishreplaceundo(doc, fresh, &table);
  }
  if (oldgrouped) {
    // The old pieces of the group give way to the new ones.
    std::vector<zfolddesign*> oldpieces;
    for (zfolddesign* d = s->designlist; d != nullptr && d != fresh; d = d->next)
      if (d->tearpart != 0 && d->teargroup == oldgroup) oldpieces.push_back(d);
    for (zfolddesign* d : oldpieces) {
      releasemasterdisplay(doc, d);
      freedesign3ddata(doc, d);
      deletedesign(doc, d, nullptr);
    }
  }
  if (group != 0 && groupmain != nullptr) {
    groupmain->teargroup = static_cast<int16_t>(group);
    groupmain->tearparts = fresh->tearparts;
  }
  for (zfolddesign* d : added) {
    releasemasterdisplay(doc, d);
    freedesign3ddata(doc, d);
    bool kept = false;
    for (const zfolddesign* k : pieces) kept = kept || k == d;
    // Deleting keeps the "D%d" sections dense: the kept pieces follow the
    // surviving designs in order.
    if (!kept) deletedesign(doc, d, nullptr);
  }
  findunfoldedsecs(doc);
  repointheld(held);
  for (const zreplacepair& p : pairs) {
    freedesign3ddata(doc, p.old);
    refolddesign(doc, p.old, false);
  }
  if (group != 0) {
    syncgroupstage(doc);
    for (zfolddesign* d : pieces) refolddesign(doc, d, false);
    // No piece found its old one: the group is laid onto its whole design.
    if (carried == 0 && groupmain != nullptr) placeteargroup(doc, groupmain, true);
  }
  // Glued bodies are built from the faces by number: those of the replaced
  // designs are formed again.
  if (s->designselection != nullptr) refreshgluegroups(doc);
  clear3dselection(doc, &s->designselection);
  pruneundorecord(doc, 1, s->undohead);
  repointundorecords(doc);
  repointframes(doc);
  trim3dundo(doc);
  clearmsg();
  return 1;
}

std::string solidcopyname(const std::string& name, const std::vector<std::string>& taken) {
  std::string base = name;
  const size_t slash = base.find_last_of("/\\");
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
  const size_t open = base.find('(', 1);
  if (open != std::string::npos && base.size() > open + 1 && base.back() == ')') {
    base.erase(open);
    while (!base.empty() && base.back() == ' ') base.pop_back();
  }
  for (int n = 1;; ++n) {
    const std::string candidate = base + " (" + std::to_string(n) + ")";
    bool used = false;
    for (const std::string& t : taken) used = used || t == candidate;
    if (!used) return candidate;
  }
}

int copysolidrecord(zdoc_tag* doc, zfolddesign* design) {
  z3dmodel* model = designsolid(doc, design);
  if (model == nullptr) return 0;
  std::vector<z3dmodel>& models = doc->foldmodel->scene.models;
  std::vector<std::string> taken;
  taken.reserve(models.size());
  for (const z3dmodel& m : models) taken.push_back(m.name);
  // The renderer's data is not copied: it builds the copy's own.
  z3dmodel copy = *model;
  copy.name = solidcopyname(model->name, taken);
  models.push_back(std::move(copy));
  return static_cast<int>(models.size());
}

zfolddesign* newdesigncopy(zdoc_tag* doc, zfolddesign* design, bool makesection, int model) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return nullptr;
  zfolddesign* c = newfolddesign();
  c->outside = design->outside;
  c->inside = design->inside;
  c->transform = design->transform;
  c->model = model;
  appenddesign(doc->foldmodel, c);
  if (makesection) {
    const int n = designcount(doc);
    ensuredesignsecs(doc, n - 1, n);
    findunfoldedsecs(doc);
  }
  return c;
}

zfolddesign* copydesignwithsolid(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return nullptr;
  return newdesigncopy(doc, design, true, copysolidrecord(doc, design));
}
