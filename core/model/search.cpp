#include "core/model/search.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/outstages.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

// Free lists of the core thread; released only at shutdown.
zsearch* gstatepool = nullptr;
zfilterlevel* glevelpool = nullptr;
int gpooledstates = 0;
int glivestates = 0;
// Nodes the searches have walked, for callers that weigh a search's cost.
uint64_t gnodeswalked = 0;

constexpr float kWindowGrow = 0.005f;

zsize_tag emptybox() { return zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT}; }

zsize_tag growbox(const zsize_tag& e, float d) {
  if (e.xmin >= UNSETEXTENT) return e;
  return zsize_tag{e.xmin - d, e.xmax + d, e.ymin - d, e.ymax + d};
}

bool boxinside(const zsize_tag& inner, const zsize_tag& outer) {
  return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
         inner.ymax <= outer.ymax;
}

zfilterlevel* takelevel() {
  zfilterlevel* l = glevelpool;
  if (l != nullptr) {
    glevelpool = l->outer;
  } else {
    l = new zfilterlevel();
  }
  l->transform = identitytrans;
  l->placementkind = 0;
  l->scale = 1.0f;
  l->reexpressed = 0;
  iinitseldata_impl(&l->selection);
  l->tolerance = 0.0f;
  l->window = emptybox();
  l->geometry = zgeomline{};
  l->linepoint = zcoord_tag{0.0f, 0.0f};
  l->linedir = zcoord_tag{1.0f, 0.0f};
  l->outer = nullptr;
  l->document = nullptr;
  l->savedfilterdoc = nullptr;
  l->savedoverlay.clear();
  l->savedenvdoc = nullptr;
  l->savedhastransform = 0;
  l->savedenvtransform = identitytrans;
  return l;
}

void poollevel(zfilterlevel* l) {
  idelseldata_impl(&l->selection);
  l->savedoverlay.clear();
  l->outer = glevelpool;
  glevelpool = l;
}

// Drops the top filter level (an include is left or not entered) and gives
// the search back the filter document and overlay of the level below.
void droplevel(zsearch* s) {
  zfilterlevel* l = s->filterlevel;
  if (l == nullptr || l->outer == nullptr) return;
  s->filterdoc = l->savedfilterdoc;
  s->overlay.swap(l->savedoverlay);
  s->overlayactive = s->overlay.empty() ? 0 : 1;
  s->filterlevel = l->outer;
  poollevel(l);
}

void freeitemchain(zitem** head) {
  while (*head != nullptr) {
    zitem* next = (*head)->next;
    ideleteitem_impl(head);
    *head = next;
  }
}

void clearstate(zsearch* s) {
  s->sectionlevel = 0;
  s->kind = SEARCH_SECTION;
  s->fresh = 0;
  s->filterlevel = nullptr;
  s->top = 0;
  s->descendpending = 0;
  s->skipnode = 0;
  s->copyitems = 0;
  s->spare = nullptr;
  s->cliptowindow = 0;
  s->partlyoutside = 0;
  s->readahead = 0;
  s->aheadcount = 0;
  s->aheadfirst = 0;
  std::memset(&s->environment, 0, sizeof s->environment);
  s->nodes.assign(2, nullptr);
  s->silent.assign(2, 0);
  s->refcount = 0;
  s->windowsearch = 0;
  s->graphicsmode = 0;
  s->wantfills = s->wantstrokes = s->wantimages = 0;
  s->acceptmode = 0;
  s->haswidths = s->hasclasses = 0;
  s->groupdepth = 0;
  s->overlay.clear();
  s->overlayactive = 0;
  s->filterdoc = nullptr;
  std::memset(&s->startenv, 0, sizeof s->startenv);
  s->refline = zsearchrefline{};
  s->unloadimages = 0;
  s->count = 0;
  s->pending = 0;
  s->done = 0;
  s->window = emptybox();
  s->grownwindow = emptybox();
  s->pendingout = nullptr;
  s->overridecount = 0;
  s->ruleoverride = zruleoverride{};
  s->mode = 0;
  s->savingepsf = 0;
  s->sectionsearch = 0;
  iinitseldata_impl(&s->selection);
  s->rangesmode = 0;
  s->searchtransform = identitytrans;
  s->references = nullptr;
  s->nextref = nullptr;
  s->nextrange = nullptr;
  s->ownsreferences = 0;
  s->stages = nullptr;
  s->stagesinput = nullptr;
  s->stagesconvert = 0;
  s->stagesclip = 0;
  s->view = nullptr;
  s->document = nullptr;
  s->textmode = 0;
  s->bridgemode = 0;
  s->nickcut = 0;
  s->marknicks = 0;
  s->nickmarking = nullptr;
  s->outlineflag = 0;
  s->scaledoutput = 0;
  s->limit = 0;
  s->fillcode = 0;
  s->fillclass = 0;
  s->savedoutline = nullptr;
  s->lasttaken = 0;
  s->stagesran = 0;
  s->prepared = 0;
  s->firstchildplain = 0;
  s->expanded = 0;
  s->rulechain = nullptr;
  s->rulechaintail = nullptr;
  s->rulechainsection = nullptr;
  s->lastrulecode = 0;
  s->chainstart = s->chainend = s->chaintangent = zcoord_tag{};
  s->carriedphase = 0.0f;
  s->rulebridgemode = 0;
  s->patternlevel = 0;
  s->poolnext = nullptr;
}

zsearch* takestate() {
  zsearch* s = gstatepool;
  if (s != nullptr) {
    gstatepool = s->poolnext;
    --gpooledstates;
  } else {
    s = new zsearch();
  }
  ++glivestates;
  clearstate(s);
  return s;
}

void poolstate(zsearch* s) {
  s->poolnext = gstatepool;
  gstatepool = s;
  ++gpooledstates;
  --glivestates;
}

// The caller's pending message is kept aside while a step of the search runs,
// so that only what the step itself reports counts as its failure.
struct zmsgguard {
  char saved[6];
  zmsgguard() {
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
  }
  // True when the step failed; otherwise the caller's message comes back.
  bool failed() {
    if (!msgok()) return true;
    std::memcpy(gwork->messagecode, saved, 6);
    return false;
  }
};

// A node is a section of the walk when it has a header and is the start or
// lies in a parent section; an included document's root is not one.
bool issection(const zitemtree* n, int index) {
  if (n == nullptr || n->header == nullptr) return false;
  return index == 1 || n->header->parentnode != nullptr;
}

bool isinclude(const zitemtree* n) {
  return n != nullptr && n->header != nullptr && n->header->placement != nullptr;
}

zitem* endmarker() {
  zitem* m = nullptr;
  allocitem(&m, ITEM_SECEND);
  return m;
}

// After a section at the current level was not entered, a graphics group it
// opened closes again.
void closeunenteredgroup(zsearch* s) {
  if (s->groupdepth != 0 && s->groupdepth >= s->sectionlevel) s->groupdepth = 0;
}

// The environment climbs out of a section that the walk leaves.
void leavesectionenv(zsearch* s, zitemtree* n, int index) {
  if (index == 1) {
    icopyenviron_impl(&s->startenv, &s->environment);
    return;
  }
  if (isinclude(n)) {
    const zfilterlevel* l = s->filterlevel;
    zdoc_tag* outerdoc = l->savedenvdoc;
    const uint8_t hastransform = l->savedhastransform;
    const ztransform_tag transform = l->savedenvtransform;
    droplevel(s);
    if (s->environment.depth > s->startenv.depth) leaveenvinclude(&s->environment, outerdoc);
    s->environment.hastransform = hastransform;
    s->environment.transform = transform;
    return;
  }
  if (n->header->parentnode != nullptr) s->environment.node = n->header->parentnode;
}

// Moves past the current node: to the right sibling, or up, leaving sections
// on the way. A window search hands out the end marker of each section it
// leaves; the result is that marker, or none.
zitem* advance(zsearch* s) {
  while (s->top > 0) {
    const int t = s->top;
    zitemtree* n = s->nodes[t];
    if (t > 1 && n != nullptr) {
      zitemtree* p = s->nodes[t - 1];
      if (p != nullptr && !isinclude(p) && p->left == n && p->right != nullptr) {
        s->nodes[t] = p->right;
        s->silent[t] = 0;
        return nullptr;
      }
    }
    s->top = static_cast<int16_t>(t - 1);
    if (s->top == 0) return nullptr;
    const int i = s->top;
    zitemtree* q = s->nodes[i];
    if (issection(q, i)) {
      const bool silent = s->silent[i] != 0;
      s->silent[i] = 0;
      leavesectionenv(s, q, i);
      if (s->sectionlevel > 0) --s->sectionlevel;
      if (s->groupdepth != 0 && s->groupdepth >= s->sectionlevel) s->groupdepth = 0;
      if (s->windowsearch && !silent) return endmarker();
    }
  }
  return nullptr;
}

void pushnode(zsearch* s, zitemtree* child) {
  const size_t want = static_cast<size_t>(s->top) + 2;
  if (s->nodes.size() < want) {
    s->nodes.resize(want, nullptr);
    s->silent.resize(want, 0);
  }
  ++s->top;
  s->nodes[s->top] = child;
  s->silent[s->top] = 0;
}

// Enters the section or inner node at the top of the stack. Returns false
// when a section is not entered (empty, or below the filter's level limit):
// its end marker is then due; an include's filter level is dropped.
bool enternode(zsearch* s, bool section, bool silent) {
  zitemtree* n = s->nodes[s->top];
  const bool include = isinclude(n);
  zitemtree* child = n->left;
  if (include) {
    zdoc_tag* doc = n->header->placement->document;
    child = doc != nullptr ? doc->rootsection : nullptr;
  }
  if (!section) {
    if (child == nullptr) return false;
    // The right half is walked after the left one: its node is fetched
    // from memory meanwhile.
    if (!include && n->right != nullptr) __builtin_prefetch(n->right);
    pushnode(s, child);
    return true;
  }
  const int16_t limit = s->filterlevel->selection.level;
  if (child == nullptr || (limit != 0 && limit <= s->sectionlevel)) {
    if (include) droplevel(s);
    return false;
  }
  if (include) {
    if (!enterenvinclude(&s->environment, n)) return false;  // its message stops the walk
    zenviron& env = s->environment;
    const ztransform_tag outer = env.hastransform ? env.transform : identitytrans;
    iaddtrans_impl(n->header->placement->transform, outer, &env.transform);
    env.hastransform = 1;
  } else {
    s->environment.node = n;
  }
  const int index = s->top;
  s->silent[index] = silent ? 1 : 0;
  ++s->sectionlevel;
  pushnode(s, child);
  return true;
}

// A new filter level for an include about to be walked: "RECINC" when its
// document is already being walked on the include stack.
bool enterinclude(zsearch* s, zitemtree* n) {
  zplacement* pl = n->header->placement;
  zdoc_tag* doc = pl->document;
  for (zfilterlevel* l = s->filterlevel; l != nullptr && l->outer != nullptr; l = l->outer) {
    if (l->document == doc) {
      setmsg("RECINC");
      return false;
    }
  }
  zfilterlevel* cur = s->filterlevel;
  zfilterlevel* l = takelevel();
  l->transform = cur->transform;
  l->placementkind = cur->placementkind;
  l->scale = cur->scale;
  l->reexpressed = cur->reexpressed;
  icopyseldata_impl(&cur->selection, &l->selection);
  l->tolerance = cur->tolerance;
  l->window = cur->window;
  l->geometry = cur->geometry;
  l->linepoint = cur->linepoint;
  l->linedir = cur->linedir;
  l->document = doc;
  l->outer = cur;
  l->savedfilterdoc = s->filterdoc;
  l->savedenvdoc = s->environment.document;
  l->savedhastransform = s->environment.hastransform;
  l->savedenvtransform = s->environment.transform;
  l->savedoverlay.swap(s->overlay);
  s->overlay.clear();
  s->overlayactive = 0;
  s->filterlevel = l;
  s->filterdoc = doc;

  // During SAVe an include's overlay counts only for EPSF output.
  const bool saving = gwork->parsedcmd.cmdcode == VERB_SAVE;
  if (doc != nullptr && (!saving || haskey(KEY_EPSF))) {
    int count = 0;
    getprintitemoverlay(doc, n->header->classcode, &s->overlay, &count);
    if (!msgok()) return false;
    s->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    s->overlayactive = count > 0 ? 1 : 0;
  }
  setsearchtransform(s, &pl->transform);
  return true;
}

bool inrealranges(const zseldata& sel, int kind, float v, float grow) {
  for (const zselblock* b = sel.blocks; b != nullptr; b = b->nextblock) {
    if (b->kind != kind) continue;
    for (const zselblock* r = b; r != nullptr; r = r->nextrange)
      if (v >= r->u.r.rangefrom - grow && v <= r->u.r.rangeto + grow) return true;
  }
  return false;
}

bool inintranges(const zseldata& sel, int kind, int v) {
  for (const zselblock* b = sel.blocks; b != nullptr; b = b->nextblock) {
    if (b->kind != kind) continue;
    for (const zselblock* r = b; r != nullptr; r = r->nextrange)
      if (v >= r->u.i.rangefrom && v <= r->u.i.rangeto) return true;
  }
  return false;
}

// Printed-graphics sections (classes 992-1999): whether the walk takes the
// section; a section taken as a group sets groupdepth.
bool graphicssectionpasses(zsearch* s, const zitemtree* n) {
  const zsechead* h = n->header;
  const int cls = h->classcode;
  if (s->graphicsmode == 0 || isinclude(n) || cls < 992 || cls > 1999) return true;
  const zseldata& sel = s->filterlevel->selection;
  if (cls == kSectionClassImages) {
    if (!s->wantimages) return false;
    if (s->groupdepth == 0) s->groupdepth = s->sectionlevel;
    return true;
  }
  const int num = cls - 1000;
  const int stroke = h->stroke;
  if (stroke == 0) {
    if (s->groupdepth == 0 && num > 0 && s->acceptmode != 2) {
      if (s->acceptmode == 0) return false;
      s->groupdepth = s->sectionlevel;
    }
    return true;
  }
  if (s->groupdepth != 0 || !(num > 0 || stroke == 10)) return true;
  if (s->hasclasses && !inintranges(sel, SELK_GCLASSES, num)) return false;
  if (stroke >= 10 && s->wantfills) {
    s->groupdepth = s->sectionlevel;
    return true;
  }
  if (stroke % 10 != 0 && s->wantstrokes) {
    if (s->haswidths && !inrealranges(sel, SELK_SWIDTHS, h->strokewidth, 0.005f)) return false;
    s->groupdepth = s->sectionlevel;
    return true;
  }
  return false;
}

// Kinds 1-5 skip nodes that cannot hold a hit; construction items have no
// extent and are never skipped.
bool prunedbygeometry(const zsearch* s, const zitemtree* n) {
  if (s->kind == SEARCH_SECTION || n->hasconstr) return false;
  const zfilterlevel* l = s->filterlevel;
  if (s->kind != SEARCH_CONLINE) return !extentsoverlap(&n->extent, &l->window);
  if (n->extent.xmin >= UNSETEXTENT) return true;
  const zsize_tag e = growbox(n->extent, l->tolerance);
  const float xs[2] = {e.xmin, e.xmax};
  const float ys[2] = {e.ymin, e.ymax};
  int pos = 0, neg = 0;
  for (float x : xs)
    for (float y : ys) {
      const float side = l->linedir.x * (y - l->linepoint.y) - l->linedir.y * (x - l->linepoint.x);
      if (side > 0.0f) ++pos;
      else if (side < 0.0f) ++neg;
    }
  return pos == 4 || neg == 4;
}

bool inrefranges(const zsearch* s, const zitemtree* n) {
  for (int i = 0; i < s->refcount; ++i)
    if (n->lastnum >= static_cast<int>(s->reffrom[i]) && n->firstnum <= static_cast<int>(s->refto[i]))
      return true;
  return false;
}

// Kinds whose copy is the record itself (a line also holds one use of its
// bridge record): a given-back copy of these can be written over.
bool plaincopykind(int type) { return type == ITEM_LINE || type == ITEM_BEZIER || type == ITEM_CONLINE; }

// A copy of a leaf's item, into the given-back record when it is of the same
// kind: the same bytes and bridge use as a fresh copy.
zitem* copyleafitem(zsearch* s, const zitem* item) {
  zitem* copy = s->spare;
  if (copy == nullptr || copy->type != item->type) return icopyitem_impl(item);
  s->spare = nullptr;
  // Sizes known at compile time let the copy be a few moves.
  switch (item->type) {
    case ITEM_LINE: {
      zlineitem* l = asline(copy);
      std::memcpy(static_cast<void*>(l), item, sizeof(zlineitem));
      if (l->bridge != nullptr) ++l->bridge->refcount;
      break;
    }
    case ITEM_BEZIER:
      std::memcpy(static_cast<void*>(copy), item, sizeof(zbezieritem));
      break;
    default:
      std::memcpy(static_cast<void*>(copy), item, sizeof(zconitem));
      break;
  }
  copy->next = nullptr;
  return copy;
}

// The leaf's item when it is to be handed out (a copy with copyitems), else none.
zitem* takeleaf(zsearch* s, zitemtree* n) {
  zitem* item = n->item;
  if (item == nullptr) return nullptr;
  const int type = item->type;
  if (type == ITEM_SECEND || type == ITEM_SECTION) return nullptr;
  if (s->kind != SEARCH_WINDOW && s->kind != SEARCH_SECTION && type != ITEM_LINE &&
      type != ITEM_CONLINE && type != ITEM_BEZIER)
    return nullptr;
  zfilterlevel* l = s->filterlevel;
  if (s->windowsearch && type == ITEM_CONLINE && l->outer != nullptr) return nullptr;
  bool pass;
  if (s->groupdepth != 0)
    pass = s->graphicsmode < 2;
  else if (type == ITEM_IMAGE)
    pass = s->graphicsmode == 2   ? false
           : s->graphicsmode == 1 ? true
                                  : itempassesselfilter(s->filterdoc, l->selection, item);
  else
    pass = itempassesselfilter(s->filterdoc, l->selection, item);
  if (!pass) return nullptr;
  // Inside a graphics group too, decoded pixels go only when the caller asks:
  // the copy handed out shares the image record, and whoever draws it would
  // otherwise decode the picture again for every search.
  if (type == ITEM_IMAGE && s->unloadimages) unloadimagedata(asimage(item));
  s->partlyoutside = 0;
  if (s->kind == SEARCH_WINDOW && !boxinside(n->extent, l->window)) {
    if (s->cliptowindow) {
      s->partlyoutside = 1;
    } else if (type == ITEM_LINE) {
      const zgeomline& g = asline(item)->geom;
      const bool meets = g.radius < 0.0f ? segmentinextent(&g, &l->window)
                                         : segmentnearextent(&g, &l->window);
      if (!meets) return nullptr;
    }
  }
  if (!s->copyitems) return item;
  zitem* copy = copyleafitem(s, item);
  // An unplaced copy is already in its final form.
  if (l->placementkind != 0) {
    if (type == ITEM_LINE)
      placelineitem(asline(item), &l->transform, l->placementkind, true, asline(copy), l->scale);
    else
      itranspitem_impl(&l->transform, copy);
  }
  ++s->count;
  return copy;
}

// A window search's reference item for the section at the top of the stack;
// none when it fails the filter and is to be entered silently.
zitem* sectionreference(zsearch* s, zitemtree* n) {
  zitem* item = sectionitemfromnode(n);
  if (item == nullptr) return nullptr;
  zsectionitem* si = assection(item);
  const bool include = isinclude(n);
  // An include's node box lies in the coordinates of the level it sits in.
  const zfilterlevel* boxlevel = include && s->filterlevel->outer != nullptr ? s->filterlevel->outer
                                                                            : s->filterlevel;
  if (boxlevel->placementkind != 0 && si->extent.xmin < UNSETEXTENT)
    itransextent_impl(&boxlevel->transform, &si->extent, &si->extent);
  zfilterlevel* l = s->filterlevel;
  if (!itempassesselfilter(s->filterdoc, l->selection, item) && si->name[0] != ' ') {
    ideleteitem_impl(&item);
    return nullptr;
  }
  si->placement = l->transform;
  if (!include) si->u.sub.strokewidth *= l->scale;
  return item;
}

// The leaf after n in tree order inside n's section; none at the section's
// end or where a sub-section or include comes first (the ring starts again
// behind it).
zitemtree* leafafter(zitemtree* n) {
  zitemtree* x = n;
  for (;;) {
    zitemtree* p = x->parent;
    if (p == nullptr) return nullptr;
    if (p->left == x && p->right != nullptr && !isinclude(p)) {
      x = p->right;
      break;
    }
    if (p->header != nullptr) return nullptr;
    x = p;
  }
  while (x->kind != TREE_LEAF) {
    if (x->header != nullptr) return nullptr;
    if (x->right != nullptr) __builtin_prefetch(x->right);
    x = x->left;
    if (x == nullptr) return nullptr;
  }
  return x;
}

// Big sections lie scattered in memory, and the walk otherwise waits for
// each leaf and then for its item. A few leaves ahead of the walk are found
// and their items fetched while the walk is busy with the current one. Only
// the tree order is followed: where the walk goes elsewhere (pruned subtrees,
// sub-sections, reference ranges) the ring no longer starts with the walk's
// leaf and is found again from there.
void readahead(zsearch* s, zitemtree* n) {
  int count = s->aheadcount;
  int first = s->aheadfirst;
  if (count > 0 && s->ahead[first] == n) {
    first = (first + 1) % kSearchReadAhead;
    --count;
  } else {
    count = 0;
    first = 0;
  }
  zitemtree* last = count > 0 ? s->ahead[(first + count - 1) % kSearchReadAhead] : n;
  while (count < kSearchReadAhead) {
    zitemtree* next = leafafter(last);
    if (next == nullptr) break;
    if (next->item != nullptr) {
      __builtin_prefetch(next->item);
      __builtin_prefetch(reinterpret_cast<const char*>(next->item) + 64);
    }
    s->ahead[(first + count) % kSearchReadAhead] = next;
    ++count;
    last = next;
  }
  s->aheadcount = static_cast<uint8_t>(count);
  s->aheadfirst = static_cast<uint8_t>(first);
}

// Fetching ahead of a tree walk. Each inner node the walk goes down through
// asks for both children at once and then for their children (for a leaf,
// its item), so that nodes are waited for two at a time rather than one
// after the other, and a right half's first nodes are at hand when the walk
// gets there. Helpers made of prefetches alone are dropped as pure by the
// compiler unless inlined.
[[gnu::always_inline]] inline void aheadofchildren(const zitemtree* left, const zitemtree* right) {
  if (right != nullptr) __builtin_prefetch(right);
  if (left->left != nullptr) __builtin_prefetch(left->left);
  if (left->right != nullptr) __builtin_prefetch(left->right);
  if (right == nullptr) return;
  if (right->left != nullptr) __builtin_prefetch(right->left);
  if (right->right != nullptr) __builtin_prefetch(right->right);
}

// At a leaf that ends a subtree (a right child), the subtree the walk enters
// next is the right half beside the nearest node it went left at: its root
// and first child are at hand, and what lies below that is asked for now.
[[gnu::always_inline]] inline void aheadofnextsubtree(const zsearch* s) {
  int i = s->top;
  while (i > 1) {
    const zitemtree* p = s->nodes[i - 1];
    if (p->header != nullptr) return;
    if (p->left == s->nodes[i]) break;
    --i;
  }
  if (i <= 1 || i == s->top) return;
  const zitemtree* u = s->nodes[i - 1]->right;
  if (u == nullptr || u->kind == TREE_LEAF || u->header != nullptr) return;
  const zitemtree* first = u->left;
  if (first == nullptr) return;
  if (first->left != nullptr) __builtin_prefetch(first->left);
  if (first->right != nullptr) __builtin_prefetch(first->right);
}

// The walk proper: from the current position to the next item that is ready.
zitem* walk(zsearch* s) {
  zitem* ready = nullptr;
  while (ready == nullptr && s->top > 0) {
    if (gwork->stopflag != 0) return nullptr;
    const int index = s->top;
    zitemtree* n = s->nodes[index];
    ++gnodeswalked;
    if (n == nullptr || prunedbygeometry(s, n) ||
        (s->sectionlevel == 1 && s->refcount > 0 && !inrefranges(s, n))) {
      ready = advance(s);
      continue;
    }
    // Most nodes of a big section are plain inner nodes: nothing about them
    // but their children matters, so the section and include tests are left
    // to the nodes that carry a header.
    if (n->header == nullptr && n->kind != TREE_LEAF) {
      if (!msgok()) return nullptr;
      zitemtree* child = n->left;
      if (child == nullptr) {
        ready = advance(s);
        continue;
      }
      aheadofchildren(child, n->right);
      pushnode(s, child);
      continue;
    }
    const bool section = issection(n, index);
    if (section && index > 1 && s->sectionlevel >= 1) {
      const zseldata& sel = s->filterlevel->selection;
      if (!sectionclasspasses(&sel, n) ||
          (s->overlayactive &&
           !layerinlist(n, s->overlay.data(), static_cast<int>(s->overlay.size()))) ||
          !graphicssectionpasses(s, n)) {
        ready = advance(s);
        continue;
      }
    }
    if (n->kind == TREE_LEAF) {
      aheadofnextsubtree(s);
      if (s->readahead) readahead(s, n);
      ready = takeleaf(s, n);
      if (!msgok()) {
        if (ready != nullptr && s->copyitems) ideleteitem_impl(&ready);
        return nullptr;
      }
      if (ready == nullptr) ready = advance(s);
      continue;
    }
    if (section && isinclude(n) && !enterinclude(s, n)) return nullptr;
    if (!msgok()) return nullptr;
    bool silent = false;
    if (section && s->windowsearch) {
      ready = sectionreference(s, n);
      if (ready != nullptr) {
        s->descendpending = 1;
        break;
      }
      silent = true;
    }
    if (enternode(s, section, silent)) continue;
    if (!msgok()) return nullptr;
    if (section) closeunenteredgroup(s);
    if (section && s->windowsearch && !silent) {
      ready = endmarker();
      break;
    }
    ready = advance(s);
  }
  return ready;
}

}  // namespace

// --- Starting and ending ----------------------------------------------------

int classifytransform(const ztransform_tag* t, float* scale) {
  float product;
  int kind;
  if (t->m21 == 0.0f && t->m12 == 0.0f) {
    if (t->m11 == 1.0f && t->m22 == 1.0f) {
      *scale = 1.0f;
      return (t->tx == 0.0f && t->ty == 0.0f) ? 0 : 1;
    }
    kind = 2;
    product = t->m11 * t->m22;
  } else if (t->m11 == 0.0f && t->m22 == 0.0f) {
    kind = 3;
    product = t->m12 * t->m21;
  } else {
    kind = 4;
    product = t->m11 * t->m22 - t->m12 * t->m21;
  }
  *scale = std::sqrt(std::fabs(product));
  return kind;
}

int selectionkindflags(const zseldata* selection) {
  int flags = 0;
  if (selection == nullptr) return 0;
  for (const zselblock* b = selection->blocks; b != nullptr; b = b->nextblock) {
    if (b->kind == SELK_SIZES || b->kind == SELK_LENGTHS || b->kind == SELK_RADIUSS ||
        b->kind == SELK_WIDTHS)
      flags |= 1;
    if (b->kind == SELK_ORIENTS) flags |= 2;
  }
  return flags;
}

void setsearchtransform(zsearch* s, const ztransform_tag* t) {
  zfilterlevel* l = s->filterlevel;
  if (l == nullptr) return;
  const ztransform_tag T = t != nullptr ? *t : identitytrans;
  float tscale = 1.0f;
  const int tkind = classifytransform(&T, &tscale);
  if (tkind != 0) {
    ztransform_tag composed;
    iaddtrans_impl(T, l->transform, &composed);
    l->transform = composed;
    const int flags = selectionkindflags(&l->selection);
    if (((flags & 1) && tscale != 1.0f) || ((flags & 2) && tkind >= 3)) {
      zseldata rewritten;
      iinitseldata_impl(&rewritten);
      transformseldata(l->selection, &T, &rewritten);
      idelseldata_impl(&l->selection);
      l->selection = rewritten;
      l->reexpressed = 1;
    }
    if (tscale > 0.0f) l->tolerance /= tscale;
  }
  l->placementkind = classifytransform(&l->transform, &l->scale);
  switch (s->kind) {
    case SEARCH_WINDOW:
      if (l->placementkind != 0 && l->window.xmin < UNSETEXTENT)
        transextentbyview(&T, &l->window, &l->window);
      break;
    case SEARCH_SECTION:
      break;
    default:
      untransgeomline(&T, &l->geometry);
      if (s->kind == SEARCH_CONLINE) {
        const zgeomline& g = l->geometry;
        l->linepoint = zcoord_tag{g.startx, g.starty};
        const float dx = g.endx - g.startx, dy = g.endy - g.starty;
        const float len = std::sqrt(dx * dx + dy * dy);
        l->linedir = len > 1e-6f ? zcoord_tag{dx / len, dy / len} : zcoord_tag{1.0f, 0.0f};
      } else {
        zsize_tag e;
        segmentextent(&l->geometry, &e);
        l->window = growbox(e, l->tolerance);
      }
      break;
  }
}

zsearch* startnearsearch(const zenviron* env, const zitem* item, float tolerance,
                         const zseldata* selection, int rangesmode, const ztransform_tag* transform,
                         int copyitems, zsearch** result) {
  zsearch* s = takestate();
  s->fresh = 1;
  s->top = 1;
  s->nodes[1] = env->node;
  icopyenviron_impl(env, &s->environment);
  icopyenviron_impl(env, &s->startenv);
  s->copyitems = copyitems ? 1 : 0;
  s->filterdoc = env->document;

  zseldata all;
  iinitseldata_impl(&all);
  const zseldata* sel = selection != nullptr ? selection : &all;
  s->graphicsmode = sel->graphicsmode;
  s->haswidths = findselblock(sel, SELK_SWIDTHS) != nullptr ? 1 : 0;
  s->hasclasses = findselblock(sel, SELK_GCLASSES) != nullptr ? 1 : 0;
  if (s->graphicsmode == 0 && (s->haswidths || s->hasclasses)) s->graphicsmode = 1;
  s->wantfills = sel->kindflags[SELF_FILL];
  s->wantstrokes = sel->kindflags[SELF_STROKE];
  s->wantimages = sel->kindflags[SELF_IMAGE];
  s->acceptmode = sel->kindflags[SELF_GRAPHICS] == sel->kindflags[SELF_TEXT] ? 2
                  : sel->kindflags[SELF_GRAPHICS]                            ? 1
                                                                             : 0;
  zfilterlevel* l = takelevel();
  icopyseldata_impl(sel, &l->selection);
  l->tolerance = tolerance;
  l->transform = transform != nullptr ? *transform : identitytrans;
  l->placementkind = classifytransform(&l->transform, &l->scale);
  l->document = env->document;
  s->filterlevel = l;

  if (rangesmode == 1 && selection != nullptr) {
    zmsgguard guard;
    getselblockitems(s, 1, selection);
    if (guard.failed()) {
      endsearch(&s);
      if (result != nullptr) *result = nullptr;
      return nullptr;
    }
  }

  if (item != nullptr && item->type == ITEM_MASK) {
    const zmaskitem* m = static_cast<const zmaskitem*>(item);
    s->kind = SEARCH_WINDOW;
    s->window = zsize_tag{m->pos.x - m->width / 2, m->pos.x + m->width / 2,
                          m->pos.y - m->length / 2, m->pos.y + m->length / 2};
    l->window = growbox(s->window, tolerance);
  } else if (item != nullptr) {
    zgeomline g{};
    if (item->type == ITEM_CONLINE) {
      const zconline con = conlineofitem(static_cast<const zconitem*>(item));
      icongeomline_impl(&con, &g);
      s->kind = con.kind != 0 ? SEARCH_ARC : SEARCH_CONLINE;
    } else {
      if (item->type == ITEM_LINE) {
        g = asline(item)->geom;
      } else if (item->type == ITEM_BEZIER) {
        const zbezieritem* b = static_cast<const zbezieritem*>(item);
        makegeomline(&b->p[0], &b->p[3], &g);
      } else {
        // Items without a geometric line are searched near their extent.
        zsize_tag e;
        itemextent(env->document, item, 0, &e);
        s->kind = SEARCH_WINDOW;
        s->window = e;
        l->window = growbox(e, tolerance);
      }
      if (s->kind != SEARCH_WINDOW)
        s->kind = g.length == 0.0f ? SEARCH_POINT : g.radius < 0.0f ? SEARCH_LINE : SEARCH_ARC;
    }
    l->geometry = g;
  } else {
    const zselblock* w = sel->windows;
    if (w != nullptr) {
      s->kind = SEARCH_WINDOW;
      s->window = w->u.box;
    } else {
      s->kind = SEARCH_SECTION;
      s->window = env->node != nullptr ? env->node->extent : emptybox();
    }
    l->window = growbox(s->window, tolerance);
  }
  s->grownwindow = l->window;
  s->windowsearch = (s->kind == SEARCH_WINDOW || s->kind == SEARCH_SECTION) ? 1 : 0;
  setsearchtransform(s, env->hastransform ? &env->transform : &identitytrans);
  if (result != nullptr) *result = s;
  return s;
}

zsearch* startnearsearchin(zdoc_tag* doc, zitemtree* section, const zitem* item, float tolerance,
                           const ztransform_tag* transform, zsearch** result) {
  zenviron env;
  initenviron(doc, section, &env);
  return startnearsearch(&env, item, tolerance, nullptr, 0, transform, 0, result);
}

zsearch* newdocsearchstate(zdoc_tag* doc, const ztransform_tag* transform) {
  zenviron env;
  initenviron(doc, doc != nullptr ? doc->rootsection : nullptr, &env);
  return startnearsearch(&env, nullptr, kWindowGrow, nullptr, 0, transform, 0, nullptr);
}

zsearch* nextnearitem(zsearch** stateslot, zitem** itemslot) {
  *itemslot = nullptr;
  zsearch* s = *stateslot;
  if (s == nullptr) return nullptr;
  if (s->done) return s;
  zmsgguard guard;
  zitem* ready = nullptr;
  if (s->fresh) {
    s->fresh = 0;
  } else if (!s->descendpending) {
    ready = advance(s);
  } else {
    const bool skip = s->skipnode != 0;
    s->descendpending = 0;
    s->skipnode = 0;
    if (skip || !enternode(s, true, false)) {
      closeunenteredgroup(s);
      if (msgok()) ready = endmarker();
    }
  }
  if (ready == nullptr && msgok()) ready = walk(s);
  if (gwork->stopflag != 0) setmsg("ZZSTOP");

  const bool marker = ready != nullptr && (ready->type == ITEM_SECEND || ready->type == ITEM_SECTION);
  if (guard.failed()) {
    if (ready != nullptr && (s->copyitems || marker)) ideleteitem_impl(&ready);
    endsearch(stateslot);
    return nullptr;
  }
  if (ready == nullptr) {
    if (s->pending != 0) {
      s->done = 1;
      return s;
    }
    endsearch(stateslot);
    return nullptr;
  }
  *itemslot = ready;
  return s;
}

void skipsearchnode(zsearch* s) {
  if (s == nullptr || !s->descendpending) return;
  s->skipnode = 1;
  if (s->top > 0 && isinclude(s->nodes[s->top])) droplevel(s);
}

void resetsearch(zsearch* s) {
  if (s == nullptr) return;
  while (s->filterlevel != nullptr) {
    zfilterlevel* l = s->filterlevel;
    s->filterlevel = l->outer;
    poollevel(l);
  }
  s->top = 0;
  s->descendpending = 0;
  s->skipnode = 0;
  freeitemchain(&s->pendingout);
  freeitemchain(&s->rulechain);
  if (s->spare != nullptr) ideleteitem_impl(&s->spare);
  releasesectionsearch(s);
}

void givebacksearchitem(zsearch* s, zitem** slot) {
  zitem* item = *slot;
  if (item == nullptr) return;
  *slot = nullptr;
  // A line's bridge use is released by the full delete.
  const bool plain = plaincopykind(item->type) && item->next == nullptr &&
                     (item->type != ITEM_LINE || asline(item)->bridge == nullptr);
  if (s == nullptr || s->spare != nullptr || !plain) {
    ideleteitem_impl(&item);
    return;
  }
  s->spare = item;
}

void endsearch(zsearch** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  resetsearch(*slot);
  poolstate(*slot);
  *slot = nullptr;
}

void freesearchpools() {
  freestagepool();
  while (gstatepool != nullptr) {
    zsearch* s = gstatepool;
    gstatepool = s->poolnext;
    delete s;
  }
  gpooledstates = 0;
  while (glevelpool != nullptr) {
    zfilterlevel* l = glevelpool;
    glevelpool = l->outer;
    delete l;
  }
}

int pooledsearchstates() { return gpooledstates; }
int livesearchstates() { return glivestates; }
uint64_t searchnodeswalked() { return gnodeswalked; }

// --- Search geometry --------------------------------------------------------

void setsearchwindow(const zsize_tag* extent, zsearch* s) {
  s->kind = SEARCH_WINDOW;
  s->windowsearch = 1;
  s->window = *extent;
  s->grownwindow = growbox(*extent, kWindowGrow);
  if (s->filterlevel != nullptr) s->filterlevel->window = s->grownwindow;
}

void setsearchpoint(zcoord_tag p, float half, zsearch* s) {
  const zsize_tag box{p.x - half, p.x + half, p.y - half, p.y + half};
  setsearchwindow(&box, s);
}

void setsearchpointwin(const zenviron* env, zsearch* s, zcoord_tag p, float tolerance) {
  setsearchpoint(p, tolerance, s);
  setsearchtransform(s, env != nullptr && env->hastransform ? &env->transform : &identitytrans);
}

zitem* windowitemfromextent(const zsize_tag* e) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_MASK);
  zmaskitem* m = asmask(item);
  m->pos = zcoord_tag{(e->xmin + e->xmax) / 2, (e->ymin + e->ymax) / 2};
  m->dir = zcoord_tag{1.0f, 0.0f};
  m->width = e->xmax - e->xmin;
  m->length = e->ymax - e->ymin;
  return item;
}

float searchscale(const zsearch* s) {
  if (s == nullptr || s->filterlevel == nullptr) return 1.0f;
  return iscalefact_impl(&s->filterlevel->transform);
}

bool searchmirrored(const zsearch* s) {
  if (s == nullptr || s->filterlevel == nullptr) return false;
  return transmirrors(&s->filterlevel->transform);
}

void setsearchrefline(zsearch* s, const zitem* item) {
  if (s == nullptr || item == nullptr) return;
  zsearchrefline& r = s->refline;
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    r.type = ITEM_LINE;
    r.start = zcoord_tag{g.startx, g.starty};
    r.end = zcoord_tag{g.endx, g.endy};
    itangentvec_impl(&g, &r.end, &r.tangent);
  } else if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = asbezier(item);
    r.type = ITEM_BEZIER;
    r.start = b->p[0];
    r.end = b->p[3];
    itemtangentat(item, 1, &r.tangent);
  }
}

// --- Position of the walk ---------------------------------------------------

zitemtree* searchsectionnode(const zsearch* s) {
  if (s == nullptr) return nullptr;
  for (int i = s->top; i >= 1; --i)
    if (s->nodes[i] != nullptr && s->nodes[i]->header != nullptr) return s->nodes[i];
  return nullptr;
}

bool positionsearchat(zsearch* s, zitemtree* section, zitemtree* target) {
  if (s == nullptr || section == nullptr || target == nullptr || s->top <= 0 || s->done) return false;
  int index = 0;
  for (int i = s->top; i >= 1; --i) {
    if (s->nodes[i] == section) {
      index = i;
      break;
    }
  }
  if (index == 0) return false;
  const bool pendingthis = index == s->top && s->descendpending && !s->skipnode && !isinclude(section);
  if (index == s->top && !pendingthis) return false;
  // The nodes from target up to the section: headerless inner nodes only.
  std::vector<zitemtree*> path;
  for (zitemtree* n = target; n != section; n = n->parent) {
    if (n == nullptr || (n != target && n->header != nullptr)) return false;
    path.push_back(n);
  }
  if (path.empty()) return false;
  if (pendingthis) {
    s->descendpending = 0;
    if (!enternode(s, true, false)) return false;
    --s->top;
  } else {
    if (s->descendpending && isinclude(s->nodes[s->top])) droplevel(s);
    s->descendpending = 0;
    s->skipnode = 0;
    for (int j = s->top; j > index; --j) {
      zitemtree* q = s->nodes[j];
      bool entered = false;
      if (isinclude(q)) {
        const zenviron& env = s->environment;
        entered = env.depth > s->startenv.depth && env.includes[env.depth] == q;
      } else {
        entered = issection(q, j) && s->environment.node == q;
      }
      if (!entered) continue;
      leavesectionenv(s, q, j);
      if (s->sectionlevel > 0) --s->sectionlevel;
      if (s->groupdepth != 0 && s->groupdepth >= s->sectionlevel) s->groupdepth = 0;
    }
  }
  s->top = static_cast<int16_t>(index);
  for (auto it = path.rbegin(); it != path.rend(); ++it) pushnode(s, *it);
  s->fresh = 0;
  return true;
}

void searchsectiondepth(zsearch* s) {
  const zitemtree* n = s->environment.node;
  int depth = s->environment.depth;
  int levels = 0;
  for (int guard = 0; guard < 200 && n != nullptr; ++guard) {
    if (n == s->startenv.node && depth == s->startenv.depth) {
      // The walk counts the starting section itself while it is inside it
      // (its node stack reaches below the start).
      s->sectionlevel = static_cast<int16_t>(levels + (s->top >= 2 ? 1 : 0));
      return;
    }
    const zitemtree* up = n->header != nullptr ? n->header->parentnode : nullptr;
    if (up == nullptr && depth > 0) {
      up = s->environment.includes[depth];
      --depth;
      // The include node is the section of the outer document; the included
      // root counts with it.
      n = up;
      ++levels;
      continue;
    }
    n = up;
    ++levels;
  }
}

// --- Section queries --------------------------------------------------------

int searchextent(const zenviron* env, const zseldata* selection, zsize_tag* extent) {
  zseldata sel;
  iinitseldata_impl(&sel);
  if (selection != nullptr) icopyseldata_impl(selection, &sel);
  sel.level = 1;
  zsize_tag total = emptybox();
  zdoc_tag* doc = env->document;
  const bool layoutdoc = doc != nullptr && (doc->docmode == 3 || doc->docmode == 6);
  zsearch* s = nullptr;
  startnearsearch(env, nullptr, 0.0f, &sel, 0, &identitytrans, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    zsize_tag e = emptybox();
    if (item->type == ITEM_SECTION) {
      if (s != nullptr && s->sectionlevel >= 1) {
        const zsectionitem* si = assection(item);
        if (layoutdoc && std::memcmp(si->name, "L1        ", 10) == 0)
          igetl1size_impl(doc, &e);
        else
          e = si->extent;
      }
    } else if (item->type != ITEM_SECEND) {
      itemextent(doc, item, 0, &e);
    }
    if (e.xmin < UNSETEXTENT) unionextent(&e, &total);
    ideleteitem_impl(&item);
    if (!msgok()) {
      endsearch(&s);
      break;
    }
  }
  idelseldata_impl(&sel);
  if (total.xmin >= UNSETEXTENT) {
    *extent = zsize_tag{-1.0f, 1.0f, -1.0f, 1.0f};
    return 0;
  }
  *extent = total;
  return 1;
}

namespace {
int countincludesbelow(const zitemtree* n) {
  if (n == nullptr) return 0;
  if (n->kind == TREE_INCLUDE || isinclude(n)) return 1;
  if (n->kind != TREE_SECTION) return 0;
  return countincludesbelow(n->left) + countincludesbelow(n->right);
}
}  // namespace

int countincludes(zdoc_tag*, zitemtree* section) {
  if (section == nullptr) return 0;
  return countincludesbelow(section->left) + countincludesbelow(section->right);
}
