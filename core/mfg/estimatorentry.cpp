// The layout search as the front end starts it (progress posted to a
// window, stopped through an event of another thread), the current layout
// chosen from what it found, and the manual nests the user fixes one-up by
// one-up.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/estimatorquantities.h"
#include "core/mfg/layoutrepack.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "platform/base/crossthread.h"
#include "korvid/context.h"

namespace {

// What the search hands its progress and stop test to.
struct zsearchtarget {
  // The struct lives on the stack of iILRebuildLayouts, so a handle to it is good only while that
  // call runs.
  qb::windowid window;
  uint32_t message;
  // May be null, in which case the search cannot be asked to stop.
  qb::syncevent* stop;
};

// The handle is the zsearchtarget that the context carries as progresshandle. The stage number
// travels in the first message parameter and the count of layouts found in the second.
void postprogress(void* handle, int stage, int found) {
  const auto* t = static_cast<const zsearchtarget*>(handle);
  qb::postfromanythread(t->window, t->message, static_cast<uintptr_t>(stage), found);
}

// A wait of zero only polls the event, so the search can ask often without being held up.
bool stopasked(void* handle) {
  const auto* t = static_cast<const zsearchtarget*>(handle);
  return t->stop != nullptr && t->stop->wait(0);
}


}  // namespace

// A layout of n one-ups of the first item, none placed yet.
zlayout* newlayout(zlayestim* c, int n, float width, int run, float height) {
  zlayout* r = newlayoutrecord();
  // newlayoutrecord may hand back a recycled record that still holds an earlier layout and resets
  // only its link, so the whole record is cleared here.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->nups = static_cast<int16_t>(n);
  r->itemups[0] = static_cast<int16_t>(n);
  if (c->nitems > 0) r->groupups[c->items[0]->group] = static_cast<int16_t>(n);
  r->setwords = kLaySetWords;
  // The composition is a bit set in which each group owns the bits from groupfirst on. Three
  // one-ups of a group whose first bit is 5 set bits 5, 6 and 7, provided groupmax allows three.
  // Bits past the end of the set are dropped.
  for (int g = 0; g < c->ngroups && g < kEstMaxGroups; ++g)
    for (int k = 0; k < r->groupups[g] && k < c->groupmax[g]; ++k) {
      const int bit = c->groupfirst[g] + k;
      if (bit < kLaySetWords * 32) r->composition[bit / 32] |= 1u << (bit % 32);
    }
  r->run = run;
  r->sizeacross = width;
  r->sizealong = height;
  r->offered = 1;
  return r;
}

// Runs the whole search in the calling thread. The order matters: the sheet estimate makes the
// groups and their totals, the nests are prepared before they are chosen, and ordergroups needs
// the totals before layorder plans the search. Without a document or an estimate context nothing
// is posted at all.
void iILRebuildLayouts(qb::windowid window, qb::syncevent* stop, zdoc_tag* doc, uint32_t message) {
  zlayestim* c = doc != nullptr ? getestimatecontext(doc) : nullptr;
  if (c == nullptr) return;
  zsearchtarget target{window, message, stop};
  c->costrun = 0;
  c->progress = postprogress;
  c->progresshandle = &target;
  c->stoprequested = stopasked;
  c->stophandle = &target;
  c->stopped = 0;
  // The old layouts are about to be cleared, so no current layout or quantity may go on pointing
  // into them.
  c->curlayout = 0;
  c->curquant = 0;
  clearsearchresults(doc);
  postprogress(&target, 1, 0);
  // A one-up count of 0 asks for the full estimate, which evaluates the centres' expressions.
  // Later estimates with a count above 0 reuse those values.
  estimatesheets(doc, 0);
  postprogress(&target, 3, 0);
  preparenests(doc);
  choosenests(c);
  nestgains(c);
  postprogress(&target, 19, 0);
  // The second round starts with the node count at zero again but works on the nests already
  // prepared.
  c->nodes = 0;
  choosenests(c);
  nestgains(c);
  postprogress(&target, 20, 0);
  ordergroups(doc);
  const int planned = layorder(doc);
  if (msgok() && planned == 1 && c->plans != nullptr) {
    searchlayouts(doc);
    // A stopped search keeps what it found, priced and chosen among as a
    // finished one is.
    if (c->stopped != 0 && msgok()) finishlayoutsearch(doc);
  }
  // A single quantity leaves the search's code (LAYORD: nothing ordered can
  // take a one-up) for the caller; several quantities settle below.
  const int found = layoutcount(c->layouts);
  // Stages 99 and 100 are posted only for a search that ran to its end, so a stopped one never
  // reports completion.
  if (c->stopped == 0) postprogress(&target, 99, found);
  if (c->layouts != nullptr) rotatelayouts(doc, c->layouts);
  if (c->nquant > 1) {
    if (c->layouts == nullptr) {
      // Nothing found: each quantity starts from one one-up on the margins.
      clearmsg();
      float x = 0.0f, y = 0.0f;
      bool turned = false;
      firstdesignorigin(doc, &x, &y, &turned);
      // With nupopt 1 one layout serves all the quantities. Otherwise each quantity gets its own,
      // up to kEstMaxQuantities.
      const int count = c->nupopt == 1 ? 1 : std::min(c->nquant, kEstMaxQuantities);
      // The tail always points at the link to fill next, so the layouts stand in the order of the
      // quantities.
      zlayout** tail = &c->layouts;
      for (int q = 0; q < count; ++q) {
        zlayout* r = newlayout(c, 1, c->usable[USE_MAXACROSS], 0, c->usable[USE_MAXALONG]);
        r->positions[0].group = c->nitems > 0 ? c->items[0]->group : 0;
        r->positions[0].across = x;
        r->positions[0].along = y;
        r->positions[0].reversed = turned ? 1 : 0;
        *tail = r;
        tail = &r->next;
      }
    } else {
      // All quantities are released before any is settled, so a choice fixed for the earlier
      // layouts cannot carry over to the new list. Quantities are numbered from 1 here.
      for (uint8_t& f : c->quantityfixed) f = 0;
      c->curquant = 0;
      for (int q = 1; q <= c->nquant; ++q) setquantitylayoutof(doc, q);
    }
  }
  if (c->stopped == 0) postprogress(&target, 100, layoutcount(c->layouts));
  // The window and the event were the caller's for this search only.
  c->progress = nullptr;
  // The target goes out of scope on return, and a later use of the context would otherwise call
  // through a dangling handle.
  c->progresshandle = nullptr;
  c->stoprequested = nullptr;
  c->stophandle = nullptr;
}

// Choosing the layout that is already current reads it back from the sheet instead of setting it
// again, and any other number goes through setcurrentlayout. Returns 0 only when there is no
// estimate context.
int iILSetCurLayout(zdoc_tag* doc, int n) {
  zlayestim* c = doc != nullptr ? getestimatecontext(doc) : nullptr;
  if (c == nullptr) return 0;
  if (n == c->curlayout)
    readsheetlayout(doc, n);
  else
    setcurrentlayout(doc, n, true);
  c->curlayout = n;
  clearmsg();
  loadquantitylayout(doc, n);
  return 1;
}

// ---- manual nests

namespace {

// Cuts at the last dot only, so "box.v2.krv" gives "box.v2" and a name without a dot stays whole.
// A nest without a design or document gives an empty name.
std::string designname(const zlaydesign* d) {
  if (d == nullptr || d->document == nullptr) return "";
  std::string name = d->document->docfilename;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// Manual nest k of the context (from 0), none beyond the list.
zlaynest** mannestlink(zlayestim* c, int k) {
  // The address of the link is returned, not the record, so that a caller can unlink the first
  // nest just as it does a later one. For k = 2 it is the next field of the second nest. A
  // negative k or one past the end gives null.
  zlaynest** link = &c->mannests;
  for (int i = 0; *link != nullptr && i < k; ++i) link = &(*link)->next;
  return *link != nullptr && k >= 0 ? link : nullptr;
}

// Opens the estimator for one operation with its manual nests read.
zlayestim* openwithnests(zdoc_tag* doc) {
  openestimator(doc);
  zlayestim* c = getestimatecontext(doc);
  if (c != nullptr && c->opened != 0) loadmannests(doc);
  clearmsg();
  return c;
}

// Tells whether the selection suits the command: 0 for no picked one-up, 2 for more than one, 1
// when the command can go ahead and 3 when the one-up's place in its column rules it out.
int checkmannest(zdoc_tag* doc, int mode, zselection* pick) {
  if (doc == nullptr || pick == nullptr || pick->mode != 20) return 0;
  int list[kMaxSelOneUps];
  const int count = listseloneups(doc, pick->refs, list);
  clearmsg();
  if (count == 0) return 0;
  if (count > 1) return 2;
  const int p = findrecordindex(oneupcolumnof(layoutoneups(doc), list[0]), list[0]);
  clearmsg();
  // Positions count from 1. Mode 1 needs position 2 or higher, because a nest relates a one-up to
  // the one before it in the column, while mode 2 accepts position 1 as well.
  return p > 2 - mode ? 1 : 3;
}

// Fixes by hand how the picked one-up follows the one below it (mode 1:
// from how far it was moved across) or moves it in its column (mode 2),
// and re-packs the layout round it.
int placemannest(zdoc_tag* doc, int mode, zselection* pick, const float* from, const float* to) {
  if (doc == nullptr || pick == nullptr || from == nullptr || to == nullptr) return 0;
  int list[kMaxSelOneUps];
  const int count = listseloneups(doc, pick->refs, list);
  clearmsg();
  if (count < 1) return 0;
  // Only the first picked one-up is used. Callers are expected to have ruled out several through
  // checkmannest.
  const int item = list[0];
  zlayestim* c = openwithnests(doc);
  if (c == nullptr) return 0;
  preparenests(doc);
  choosenests(c);
  nestgains(c);
  readsheetlayout(doc, c->curlayout);
  clearmsg();
  if (const zlayout* r = getlayout(doc, c->curlayout)) c->searchups = r->nups;
  std::vector<zrepackup> all = layoutoneups(doc);
  zplacement* moved = nullptr;
  float oldx = 0.0f;
  for (const zrepackup& u : all)
    if (u.item == item) moved = u.node->header->placement;
  if (moved == nullptr) {
    closeestimator(doc);
    return 0;
  }
  // Undoes the trial move of mode 1 on the paths that give up. The extent and the ancestors are
  // brought up to date too, since they depend on the placement. Mode 2 has moved nothing by then,
  // so there is nothing to undo.
  auto putback = [&] {
    if (mode != 1) return;
    moved->transform.tx = oldx;
    for (const zrepackup& u : all)
      if (u.item == item) {
        includeextent(moved->document, u.node, moved);
        updateancestors(u.node);
      }
  };
  if (mode == 1) {
    oldx = moved->transform.tx;
    // Only the across part of the drag counts. A drag from 100 to 130 adds 30 to the placement,
    // whatever happened along the sheet.
    moved->transform.tx += to[0] - from[0];
    // The list was taken before the move, so it is read again for the column and the offsets below
    // to see the new position.
    all = layoutoneups(doc);
  }
  const std::vector<zrepackup> column = oneupcolumnof(all, item);
  const int at = findrecordindex(column, item);
  if (mode == 1) {
    // The first one-up of a column has none before it to nest with, and the indexing below would
    // run off the front of the column.
    if (at <= 1) {
      putback();
      closeestimator(doc);
      return 0;
    }
    const zrepackup& leader = column[static_cast<size_t>(at - 2)];
    const zrepackup& follower = column[static_cast<size_t>(at - 1)];
    // Design numbers count from 1, and one below 1 means that no design is known for the one-up.
    zlaydesign* d1 = leader.design >= 1 ? c->designrecs[leader.design - 1] : nullptr;
    zlaydesign* d2 = follower.design >= 1 ? c->designrecs[follower.design - 1] : nullptr;
    bool conflict = false, reverse = false;
    zlaynest* n = d1 != nullptr && d2 != nullptr ? findmannest(c, d1, d2, leader.turned, &conflict, &reverse) : nullptr;
    if (d1 == nullptr || d2 == nullptr || conflict || !msgok()) {
      clearmsg();
      putback();
      closeestimator(doc);
      return 0;
    }
    // A nest already fixed for this pair is overwritten in place. A new record is linked only
    // after all the checks have passed, so a refused move leaves the list as it was.
    if (n == nullptr) {
      n = newnestrecord();
      n->gap = -1.0f;
      n->next = c->mannests;
      c->mannests = n;
    }
    // Stored as the distance from leader to follower, not as a position on the sheet: a leader at
    // 200 and a follower at 230 give 30.
    n->across = follower.tx - leader.tx;
    n->leaderrev = leader.turned;
    n->followerrev = follower.turned;
    n->design1 = d1;
    n->design2 = d2;
    n->manual = 1;
    savemannests(doc);
    if (msgok()) {
      // The nests were chosen before this one existed or had its new values, so they are worked
      // out again before the layout is packed with them.
      preparenests(doc);
      choosenests(c);
      nestgains(c);
    }
  }
  if (msgok()) {
    repacklayout(doc, mode, item, to);
    savemannests(doc);
  }
  clearmsg();
  closeestimator(doc);
  return 1;
}

}  // namespace

int iILspecifynest(zdoc_tag* doc, zselection* pick, float* from, float* to) {
  return placemannest(doc, 1, pick, from, to);
}

int iILmovenest(zdoc_tag* doc, zselection* pick, float* from, float* to) {
  return placemannest(doc, 2, pick, from, to);
}

int iILcheckspecifynest(zdoc_tag* doc, zselection* pick) { return checkmannest(doc, 1, pick); }

int iILcheckmovenest(zdoc_tag* doc, zselection* pick) { return checkmannest(doc, 2, pick); }

// Reads the saved count from the document's variables and does not open the estimator. A missing
// variable counts as no nests.
int iILgetnmannests(zdoc_tag* doc) {
  zcoreguard lock;
  float v = 0.0f;
  if (doc == nullptr || getrealvarbyname(doc, "LAY.NEST.NNESTS", &v) == 0) v = 0.0f;
  clearmsg();
  return static_cast<int>(v);
}

// Both buffers must hold 260 bytes. They are blanked first, so the caller has two empty strings
// whenever the result is 0. Nests are numbered from 0.
int iILgetmannesttext(zdoc_tag* doc, int k, char* first, char* second) {
  first[0] = second[0] = '\0';
  if (doc == nullptr) return 0;
  zlayestim* c = openwithnests(doc);
  int result = 0;
  if (c != nullptr) {
    if (zlaynest** link = mannestlink(c, k)) {
      std::snprintf(first, 260, "%s", designname((*link)->design1).c_str());
      std::snprintf(second, 260, "%s", designname((*link)->design2).c_str());
      result = 1;
    }
  }
  closeestimator(doc);
  return result;
}

int iILdeletemannest(zdoc_tag* doc, int k) {
  if (doc == nullptr) return 0;
  zlayestim* c = openwithnests(doc);
  int result = 0;
  if (c != nullptr) {
    if (zlaynest** link = mannestlink(c, k)) {
      zlaynest* n = *link;
      *link = n->next;
      // Detached from the rest first, because releasenestlist takes a whole list and would
      // otherwise release the nests that follow as well.
      n->next = nullptr;
      releasenestlist(&n);
      // The nests are loaded from the document each time the estimator opens, so without saving
      // here the deleted one would come back.
      savemannests(doc);
      clearmsg();
      result = 1;
    }
  }
  closeestimator(doc);
  return result;
}
