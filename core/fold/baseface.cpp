#include "core/fold/baseface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/deletedesigns.h"
#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/itemgroups.h"
#include "core/fold/mates.h"
#include "core/fold/refold.h"
#include "core/fold/refoldservices.h"
#include "core/fold/render3d.h"
#include "core/fold/storedclosures.h"
#include "core/fold/tearbase.h"
#include "core/fold/teargroups.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

// The base faces noted before a change is confirmed: each design once, with
// the 1-based place of its first base face. It grows as needed, so that the
// undo of a large conversion gives every design its base face back.
struct zbaseundo {
  zfolddesign* design;
  int place;
};
std::vector<zbaseundo>* gbaseundo = nullptr;

bool indesignlist(const z3dstate* s, const zfolddesign* d) {
  for (const zfolddesign* e = s->designlist; e != nullptr; e = e->next)
    if (e == d) return true;
  return false;
}

bool inlist(const zfolddesign* list, const zfolddesign* d) {
  for (const zfolddesign* e = list; e != nullptr; e = e->next)
    if (e == d) return true;
  return false;
}

bool hasface(const zfolddesign* d, const zfoldface* face) {
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f == face) return true;
  return false;
}

void centre(const zitem* outline, float* cx, float* cy) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    x0 = std::fmin(x0, std::fmin(g.startx, g.endx));
    x1 = std::fmax(x1, std::fmax(g.startx, g.endx));
    y0 = std::fmin(y0, std::fmin(g.starty, g.endy));
    y1 = std::fmax(y1, std::fmax(g.starty, g.endy));
  }
  *cx = x0 <= x1 ? (x0 + x1) / 2 : 0.0f;
  *cy = y0 <= y1 ? (y0 + y1) / 2 : 0.0f;
}

void releasedisplay(zdoc_tag* doc, zfolddesign* d) {
  releasedesignfaces(doc, d);
  leaveposebuffers(doc, d, true);
}

}  // namespace

void savebaseundo(zfolddesign* design) {
  if (design == nullptr || design->basefacep == nullptr) return;
  const int place = getfacenumber(design, design->basefacep);
  if (place <= 0) return;
  if (gbaseundo == nullptr) gbaseundo = new std::vector<zbaseundo>;
  for (const zbaseundo& e : *gbaseundo)
    if (e.design == design) return;
  gbaseundo->push_back({design, place});
}

int baseundocount() { return gbaseundo != nullptr ? static_cast<int>(gbaseundo->size()) : 0; }

void clearbaseundo() {
  delete gbaseundo;
  gbaseundo = nullptr;
}

namespace {
// The document whose design is on offer, while a choice runs.
zdoc_tag* gofferdoc = nullptr;
}  // namespace

void offerbaseface(zdoc_tag* doc, zfolddesign* design) {
  if (gofferdoc != nullptr && gofferdoc != doc) endbasefacechoice(gofferdoc);
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  doc->foldmodel->basefacedesign = design;
  doc->foldmodel->basefacemode = design != nullptr ? 1 : 0;
  gofferdoc = design != nullptr ? doc : nullptr;
}

void endbasefacechoice(zdoc_tag* doc) {
  if (doc == nullptr) doc = gofferdoc;
  if (doc == gofferdoc) gofferdoc = nullptr;
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  doc->foldmodel->basefacedesign = nullptr;
  doc->foldmodel->basefacemode = 0;
}

void forgetbasefacechoice(const zdoc_tag* doc) {
  if (doc == gofferdoc) gofferdoc = nullptr;
}

z3dchangedesign* newdesignnode(zfolddesign* design, z3dchange* record) {
  z3dchangedesign* e = newchangedesign();
  e->design = design;
  const int place = design->basefacep != nullptr ? getfacenumber(design, design->basefacep) : 0;
  e->basefacenumber = static_cast<int16_t>(place > 0 ? place : 0);
  e->invisible = design->invisible;
  if (design->vertexdata != nullptr || design->basefacep == nullptr) {
    e->placement = design->transform;
    for (int k = 0; k < 3; ++k) e->refpoint[k] = design->transform.m[9 + k];
  } else {
    const zmatrix3d& t = design->basefacep->facetransform;
    e->placement = t;
    float cx = 0, cy = 0;
    centre(design->basefacep->outlineitems, &cx, &cy);
    for (int k = 0; k < 3; ++k) e->refpoint[k] = t.m[k] * cx + t.m[3 + k] * cy + t.m[9 + k];
  }
  z3dchangedesign** tail = &record->designs;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
  return e;
}

void restorebaseundo(zdoc_tag* doc) {
  if (gbaseundo == nullptr) return;
  if (doc == nullptr || doc->foldmodel == nullptr) {
    clearbaseundo();
    return;
  }
  z3dstate* s = doc->foldmodel;
  // The change becomes a step of the 3D undo list: each design's first
  // base face where it stood, and the fold values it had, so that undo
  // folds it from that face again in the same pose.
  const bool own = s->undoopen == 0;
  z3dundostep* step = own ? push3dundo(s, 1) : getopenundo(doc);
  if (step != nullptr) {
    for (const zbaseundo& e : *gbaseundo) {
      zfolddesign* d = e.design;
      if (!indesignlist(s, d) || d->foldlist == nullptr) continue;
      zfoldface* face = d->facelist;
      for (int k = 1; face != nullptr && k < e.place; ++k) face = face->next;
      if (face == nullptr) continue;
      zundopose pose = currentpose(d);
      pose.baseface = static_cast<int16_t>(e.place);
      pose.placement = face->facetransform;
      step->poses.push_back(pose);
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) recordfold(step, d, f);
    }
    if (!step->poses.empty()) step->posestaken = 1;
    // An empty step of its own goes again as the list is trimmed.
    if (own) trim3dundo(doc);
  }
  clearbaseundo();
}

void addbaddesign(zfolddesign* design, zdoc_tag* doc, zfoldface* face, bool repair) {
  if (design == nullptr || doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  for (int k = 0; k < s->nbaddesigns; ++k)
    if (s->baddesigns[k] == design) return;
  if (s->nbaddesigns >= 4) return;
  design->badface = face;
  s->baddesigns[s->nbaddesigns++] = design;
  if (!repair || face == nullptr || face->outlineitems == nullptr) return;
  // The outline falls into its chains, which are joined where their ends
  // nearly meet, then across the closest gaps, and put together again.
  zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
  zitemgroup* groups = groupitemchains(doc, &copy, 0, 0.0f, 0.005f);
  idelitemlist_impl(&copy);
  for (int k = 0; k < 1000 && joinneargroups(&groups, 0.02f); ++k) {
  }
  for (int k = 0; k < 1000 && joinclosestgroups(&groups, 10.0f); ++k) {
  }
  zitem* outline = mergeitemgroups(&groups);
  if (outline == nullptr) return;
  if (face->outlinesection == nullptr) {
    idelitemlist_impl(&face->outlineitems);
    face->outlineitems = outline;
  } else {
    idelitemlist_impl(&outline);
  }
}

int checkdegeneratefaces(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return 0;
  int n = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    const bool degenerate =
        f->outlineitems == nullptr || std::fabs(calcchainarea(f->outlineitems)) < 0.005f * listlength(f->outlineitems);
    if (!degenerate) continue;
    ++n;
    addbaddesign(design, doc, f, true);
  }
  return n;
}

zfolddesign* getbaddesign(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  z3dstate* s = doc->foldmodel;
  for (int k = 0; k < s->nbaddesigns;) {
    zfolddesign* d = s->baddesigns[k];
    if (indesignlist(s, d) && d->badface != nullptr && hasface(d, d->badface)) return d;
    for (int j = k + 1; j < s->nbaddesigns; ++j) s->baddesigns[j - 1] = s->baddesigns[j];
    s->baddesigns[--s->nbaddesigns] = nullptr;
  }
  return nullptr;
}

void removebaseless(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  zdoc_tag* source = s->sourcedocument;
  // The designs go through the ordinary deletion, so that their sections,
  // mates, selections and frames go with them; the user's own design
  // selection is set aside meanwhile and keeps what stays.
  zselnode3d* kept = s->designselection;
  s->designselection = nullptr;
  for (zfolddesign* d = s->newdesigns; d != nullptr; d = d->next) {
    if (d->basefacep != nullptr) continue;
    zselnode3d* n = newselnode();
    n->design = d;
    n->next = s->designselection;
    s->designselection = n;
    if (s->newdesigns == d) s->newdesigns = d->next;
  }
  if (s->designselection == nullptr) {
    s->designselection = kept;
    return;
  }
  std::vector<zfolddesign*> gone;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) gone.push_back(n->design);
  for (int k = 0; k < s->nbaddesigns; ++k)
    if (std::find(gone.begin(), gone.end(), s->baddesigns[k]) != gone.end()) s->baddesigns[k] = nullptr;
  deletedesigns(doc, nullptr);
  s->sourcedocument = source;
  freesellist(&s->designselection);
  s->designselection = kept;
  for (zselnode3d** at = &s->designselection; *at != nullptr;) {
    if (std::find(gone.begin(), gone.end(), (*at)->design) != gone.end()) {
      zselnode3d* n = *at;
      *at = n->next;
      releaseselnode(&n);
    } else {
      at = &(*at)->next;
    }
  }
  getbaddesign(doc);
}

void reversefolddirs(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->foldkind == 2 || !foldagainstfaces(f)) continue;
    std::swap(f->start[0], f->end[0]);
    std::swap(f->start[1], f->end[1]);
    f->direction[0] = -f->direction[0];
    f->direction[1] = -f->direction[1];
    f->angle2 = -f->angle2;
    reverseitemlist(&f->items);
    reverseitemlist(&f->items2);
  }
}

zfolddesign* iGetBadDesign_impl(zdoc_tag* doc) { return getbaddesign(doc); }

void iClearUndoBaseFace_impl() {
  clearbaseundo();
  // Trial clicks are forgotten with the choice they made.
  endbasefacechoice(nullptr);
}

namespace {

// The run from first on is set down beside the designs before it, on the
// side away from the view: a run already there stays where it is.
void placebesideearlier(zdoc_tag* doc, const zview_tag* view, zfolddesign* first) {
  z3dstate* s = doc->foldmodel;
  if (first == nullptr || first == s->designlist) return;
  zfolddesign* before = s->designlist;
  while (before != nullptr && before->next != first) before = before->next;
  if (before == nullptr) return;
  findunfoldedsecs(doc);
  float point[3];
  designsidepoint(doc, viewturnangle(view), s->designlist, before, true, point);
  placedesignsbeside(doc, view, first, point);
  clearmsg();
}

// The view is centred on the origin: its target goes there, the eye
// keeping its distance and angles. The designs stay where they stand.
void centresceneonorigin(zview_tag* view) {
  if (view == nullptr) return;
  z3dcamera& c = view->camera;
  for (float& t : c.target) t = 0.0f;
  placeeye(&c);
  setviewmatrix(&c);
}

}  // namespace

bool isetbaseface_impl(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int keep, int keepangles, int connected,
                       int select, int mode) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return false;
  z3dstate* s = doc->foldmodel;
  zfolddesign*& N = s->newdesigns;
  int k = 0;
  for (zfolddesign* d = N; d != nullptr; d = d->next)
    if (d->tearpart <= 0) ++k;
  const bool many = k > 1;
  const bool confirm = mode == 1 || mode == 2;
  const bool head = design == N && N != nullptr;
  const bool notfirst = design != s->designlist;
  // 1. The design whose face was clicked.
  zfolddesign* T = design;
  if (head) {
    for (zfolddesign* d = N; d != nullptr; d = d->next)
      if (d->tearpart <= 0 && face != nullptr && hasface(d, face)) {
        T = d;
        break;
      }
  }
  // A trial click offers the design: windows mark its board edges and show
  // the scene see-through until the choice is confirmed or given up.
  if (confirm) endbasefacechoice(doc);
  else offerbaseface(doc, T);
  const bool fresh = T->basefacep == nullptr && (!confirm || !many);
  if (face == nullptr && T->next == nullptr) face = fresh ? T->facelist : T->basefacep;
  if (head) {
    if (confirm && many) {
      removebaseless(doc);
      if (!inlist(N, T)) {
        T = N;
        if (T != nullptr) face = T->basefacep;
      }
      if (N == nullptr) return false;
    } else if (!confirm && many && face != nullptr && face == T->basefacep) {
      // A second click on the chosen face takes the choice back.
      T->basefacep = nullptr;
      T->baseface = 0;
      return true;
    }
  }
  bool tearpart = false;
  for (zfolddesign* d = N; d != nullptr; d = d->next) tearpart = tearpart || d->tearpart > 0;
  zfolddesign* teardesign = tearpart ? T : nullptr;
  zfoldface* tearface = tearpart ? face : nullptr;
  if (mode == 0 || mode == 1) clearbaseundo();
  if (fresh) {
    excludeonefacefolds(T);
  } else if (mode == 3) {
    savebaseundo(T);
  } else if (mode == 2) {
    restorebaseundo(doc);
  }
  const bool all = head && confirm && select == 0;
  bool reset = false;
  if (face != nullptr) {
    reset = fresh || keep != 0 || head;
    const auto copyplacements = [&] {
      for (zfolddesign* d = N; d != nullptr; d = d->next)
        if (d->basefacep != nullptr) d->basefacep->facetransform = d->transform;
    };
    // A placement read back from the saved base transform is kept; every
    // step with a face takes the mark away.
    bool restored = false;
    for (zfolddesign* d = N; d != nullptr; d = d->next) restored = restored || d->placementrestored != 0;
    if (restored) copyplacements();
    else if (reset && !many) face->facetransform = kIdentity3d;
    else if (fresh) copyplacements();
    for (zfolddesign* d = N; d != nullptr; d = d->next) d->placementrestored = 0;
    const int foldmode = fresh || confirm ? 2 : 0;
    if (all) {
      for (zfolddesign* e = N; e != nullptr; e = e->next) {
        if (connected > 0) e->ignoreconnected = connected == 2 ? 1 : 0;
        zfoldface* b = e->basefacep != nullptr ? e->basefacep : e->facelist;
        if (b == nullptr) continue;
        if (keepangles == 0)
          for (zfold* f = e->foldlist; f != nullptr; f = f->masterlink) f->angle = kPi;
        makebaseface(doc, e, b, foldmode);
        reversefolddirs(e);
      }
    } else if (confirm) {
      makebaseface(doc, T, face, foldmode);
    } else {
      T->basefacep = face;
      T->baseface = static_cast<int16_t>(getfacenumber(T, face));
    }
  }
  const bool refold = s->refoldrequested != 0;
  s->refoldrequested = 0;
  if (keepangles != 0) {
    // The folds keep the angles the flat design was saved with: so does
    // the view it was seen in.
    if (design == s->designlist && s->sourcedocument != nullptr && getcurview() != nullptr) {
      adoptdesignview3d(s->sourcedocument, doc, getcurview());
      clearmsg();
    }
  } else if (all) {
    for (zfolddesign* d = N; d != nullptr; d = d->next) {
      if (d->basefacep != nullptr) d->basefacep->facetransform = kIdentity3d;
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = kPi;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
        if (f->bendrecord != nullptr) {
          std::free(f->bendrecord);
          f->bendrecord = nullptr;
        }
      for (zfoldmate* m = d->mates; m != nullptr; m = m->next) m->pending = 0;
    }
  }
  if (refold || reset || !fresh) {
    std::vector<zfolddesign*> targets;
    if (all) {
      for (zfolddesign* d = N; d != nullptr; d = d->next) targets.push_back(d);
    } else {
      for (zfold* f = T->foldlist; f != nullptr; f = f->masterlink)
        if (f->sideflag != 0) f->excluded = 1;
      targets.push_back(T);
    }
    for (zfolddesign* d : targets) {
      releasedisplay(doc, d);
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
        if (f->excluded != 1) calcft(doc, d, f, false);
    }
  }
  // The pieces torn from the design stand on the face of theirs that
  // matches the chosen one; a piece with no such face takes the one under
  // the chosen face, or its far end from it. Each piece is posed from its
  // new base face with its folds turning the way the design's do, and
  // without a face the pieces lose theirs.
  if (teardesign != nullptr) {
    if (tearface != nullptr)
      for (zfolddesign* d = N; d != nullptr; d = d->next) {
        if (d == teardesign || d->tearpart <= 0 || d->teargroup != teardesign->teargroup) continue;
        zfoldface* b = matchface(d, tearface->outlineitems);
        d->basefacep = b;
        d->baseface = b != nullptr ? static_cast<int16_t>(getfacenumber(d, b)) : 0;
      }
    propagatebaseface(doc, teardesign, tearface);
  }
  if (all) {
    for (zfolddesign* d = N; d != nullptr; d = d->next) releasedisplay(doc, d);
  } else {
    releasedisplay(doc, T);
  }
  zview_tag* view = getcurview();
  bool inbox = false;
  if (select != 0) {
    if (s->viewmode != 1 && s->viewmode != 4) {
      s->focusdesign = T;
      s->focusmode = 2;
      if (view != nullptr) view->camera.transparency = 1;
    }
    // A scene with a box to stand in takes the design into it rather than
    // beside the others.
    if (face != nullptr && s->sceneextent[0] <= s->sceneextent[3]) {
      fitdesigninscene(T, T->basefacep != nullptr ? T->basefacep : face);
      inbox = true;
    }
  }
  if (!inbox && notfirst && confirm) placebesideearlier(doc, view, head ? N : (fresh ? T : nullptr));
  if (confirm) {
    const int saved = notfirst ? 0 : animtearpieces(doc, s->sourcedocument);
    if (saved == 0) centresceneonorigin(view);
    if (tearpart && saved <= 1)
      for (zfolddesign* d = N; d != nullptr; d = d->next) placeteargroupof(doc, d, keepangles != 0);
  }
  if (view != nullptr && keepangles != 0 && design == s->designlist && view->camera.distance != 0.0f) {
    const float distance = view->camera.distance;
    setcamera3d(doc, view, view->winwidth, view->winheight, 1, 0.3f);
    view->camera.distance = distance;
  }
  const bool replacecamera =
      N != nullptr ? confirm : (fresh || notfirst || T->foldscleared != 0);
  iClearShadow_impl(doc);
  if (replacecamera && view != nullptr) {
    view->camera.distance = designsdiagonal(doc);
    setperspective(doc, view, view->camera.perspective, 0.5f);
    setcamera3d(doc, view, view->winwidth, view->winheight, 1, 0.3f);
    invalidateframezoom(doc);
  }
  if (notfirst) {
    s->sourcedocument = nullptr;
  } else if (keepangles != 0 && s->sourcedocument != nullptr) {
    // Its animations come with it (none when the document has some).
    zdoc_tag* was = getcurdoc();
    setcurdoc(doc);
    restoreanimvars(s->sourcedocument);
    setcurdoc(was);
    clearmsg();
  }
  if (confirm) {
    rebuildalloutlines(doc);
    std::vector<zfolddesign*> set;
    for (zfolddesign* d = N; d != nullptr; d = d->next) set.push_back(d);
    refoldset(doc, set, s->designlist, true);
    // A closure stored with the flat design is set up again on the faces
    // as they now are.
    if (s->failface == nullptr) applystoredclosures(doc);
    if (s->failface == nullptr) refoldclosures(doc);
    rematchmates(doc);
    N = nullptr;
  }
  return s->failface == nullptr;
}
