// The one-up sequence tool: the one-ups of layer "L1" (100, 200, ...) put in
// order by picks or by a start corner and a row or column pattern, the
// knife sections regrouped after every change behind the one-up they lie
// on ("KNIFE%d", the one-up's number plus 1).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/tempoutput.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/nearitem.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "mfg/stripping/sequence.h"

namespace {

// A one-up is an inner node whose header carries a placement, a knife section one whose header has
// none. Leaves and nodes without a header are neither, so both tests check the header before they
// read the placement.
bool isoneup(const zitemtree* n) {
  return n->kind != TREE_LEAF && n->header != nullptr && n->header->placement != nullptr;
}

bool isknife(const zitemtree* n) {
  return n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr;
}

// The array is handed on to putmembers, which deletes it, so it must come from new[]. An empty
// vector still gets one element.
zitemtree** arrayof(const std::vector<zitemtree*>& v) {
  zitemtree** a = new zitemtree*[v.size() > 0 ? v.size() : 1];
  std::copy(v.begin(), v.end(), a);
  return a;
}

// With nothing to put back the section stays as empty as takeall left it.
void putback(zitemtree* section, const std::vector<zitemtree*>& v) {
  if (v.empty()) return;
  putmembers(section, arrayof(v), static_cast<int>(v.size()));
}

// The members come out detached from the section and belong to the caller until putback links them
// in again. The array from takemembers is null when there are none, which gives an empty vector.
std::vector<zitemtree*> takeall(zitemtree* section) {
  zitemtree** members = nullptr;
  int count = 0;
  takemembers(section, &members, &count);
  std::vector<zitemtree*> out(members, members + count);
  delete[] members;
  return out;
}

// Measures how much the width plus height of the one-up's box grows when the knife's box is added.
// A one-up of 0..10 by 0..10 and a knife of 8..12 by 2..4 give 0..12 by 0..10, so 22 - 20 = 2; a
// knife wholly inside gives 0.
float growth(const zsize_tag& oneup, const zsize_tag& knife) {
  zsize_tag u = oneup;
  u.xmin = std::min(u.xmin, knife.xmin);
  u.xmax = std::max(u.xmax, knife.xmax);
  u.ymin = std::min(u.ymin, knife.ymin);
  u.ymax = std::max(u.ymax, knife.ymax);
  return (u.xmax - u.xmin + u.ymax - u.ymin) - (oneup.xmax - oneup.xmin + oneup.ymax - oneup.ymin);
}

// The first one-up on the search's way down from L1 (entry 1).
zitemtree* oneupofsearch(const zsearch* state) {
  for (int k = 2; k <= state->top; ++k)
    if (state->nodes[k] != nullptr && isoneup(state->nodes[k])) return state->nodes[k];
  return nullptr;
}

// The extent of the lines and curves of each one-up of L1 in the layout's
// coordinates, as the layout's kind filters them; a one-up without any has
// no entry. A one-up's box alone would take in its texts and marks too.
std::vector<std::pair<zitemtree*, zsize_tag>> oneuplineextents(zdoc_tag* doc, const zenviron& l1) {
  // Few one-ups are expected to match an item, so a plain list searched from the front holds the
  // boxes. Its order is that in which the search first meets a line of each one-up, which decides
  // ties in PickOneup and PlaceKnifeSections.
  std::vector<std::pair<zitemtree*, zsize_tag>> out;
  zseldata filter;
  iinitseldata_impl(&filter);
  if (doc != nullptr && doc->docmode == 6) makeseltyperange(&filter, 0);
  zsearch* state = nullptr;
  startnearsearch(&l1, nullptr, 0.005f, &filter, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    // Other item types are left out here even when the filter lets them through; a line that lies
    // directly in L1 has no one-up on its path and is skipped too.
    zitemtree* oneup = item->type == ITEM_LINE || item->type == ITEM_BEZIER ? oneupofsearch(state) : nullptr;
    if (oneup != nullptr) {
      zsize_tag e{};
      itemextent(doc, item, 0, &e);
      if (e.xmin < UNSETEXTENT) {
        auto at = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == oneup; });
        if (at == out.end()) out.emplace_back(oneup, e);
        else unionextent(&e, &at->second);
      }
    }
    // Each item the search hands out is deleted here before the next is asked for.
    ideleteitem_impl(&item);
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  clearmsg();
  return out;
}

// The pointer leads into the vector, so it holds as long as the vector is neither changed nor
// destroyed.
const zsize_tag* extentof(const std::vector<std::pair<zitemtree*, zsize_tag>>& extents, const zitemtree* oneup) {
  for (const auto& p : extents)
    if (p.first == oneup) return &p.second;
  return nullptr;
}

}  // namespace

// Succeeds when there is something to put in order: document mode 3 or 6, a section L1, and a last
// number of at least 200, which with steps of 100 means a second place. The environment is filled
// on success alone and may be null for a plain test.
int findoneupsection(zdoc_tag* doc, zenviron* env) {
  if (doc == nullptr || (doc->docmode != 3 && doc->docmode != 6) || doc->rootsection == nullptr) return 0;
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  if (l1 == nullptr) {
    clearmsg();
    return 0;
  }
  if (lastitemnum(l1) < 200) return 0;
  if (env != nullptr) initenviron(doc, l1, env);
  return 1;
}

int iCanUseSeqOneupsTool(zdoc_tag* doc) { return findoneupsection(doc, nullptr); }

CISequenceOneups::CISequenceOneups()
    : document(nullptr),
      view(nullptr),
      window(nullptr),
      outdevice(nullptr),
      l1env{},
      knives(nullptr),
      place(0),
      picks(0),
      undoopen(0) {}

// The undo step is closed first, while the document and L1 are still at hand. The knives list is
// normally empty by now, as each CollectKnifeSections is followed by a PlaceKnifeSections that
// uses it up.
CISequenceOneups::~CISequenceOneups() {
  CloseUndo();
  while (knives != nullptr) {
    zknife* next = knives->next;
    delete knives;
    knives = next;
  }
}

// On failure no field is set and no undo step is opened. On success one step stays open until
// CloseUndo, so all picks made in between are undone together; the old state of L1 is saved before
// any pick can change it.
int CISequenceOneups::Init(zdoc_tag* doc, zview_tag* v, zwnddata_tag* wnd) {
  zenviron env{};
  if (findoneupsection(doc, &env) == 0) return 0;
  document = doc;
  view = v;
  window = wnd != nullptr ? *reinterpret_cast<void**>(wnd) : nullptr;
  icopyenviron_impl(&env, &l1env);
  beginundostep(doc);
  openundostep(doc);
  undosaverangein(nullptr, doc, l1env.node, 1, lastitemnum(l1env.node));
  undoopen = 1;
  return 1;
}

// Records L1 up to the highest number, as renumbering and new knife sections may have left members
// outside the range saved at the start. The flag makes a second call, such as the one from the
// destructor, do nothing.
void CISequenceOneups::CloseUndo() {
  if (undoopen == 0 || document == nullptr) return;
  undorecordrangein(nullptr, document, l1env.node, 0, kNoItemAbove);
  endundostep(document);
  undoopen = 0;
}

// The one-up of L1 holding the line nearest to the point within the
// tolerance; none when no one-up's line comes that near.
zitemtree* CISequenceOneups::nearestoneup(zcoord_tag point, float tolerance) {
  zseldata filter;
  // Lines, arcs and curves only: texts, construction lines and dimensions
  // are not what a one-up is picked by.
  parsetypeset(&filter, document != nullptr && document->docmode == 6 ? "0,9,100.." : "0..2,100..", nullptr);
  // A line of zero length at the point serves as the probe that the search measures from.
  zlineitem* probe = newlinexy(point.x, point.y, point.x, point.y);
  zsearch* state = nullptr;
  startnearsearch(&l1env, probe, tolerance, &filter, 0, &identitytrans, 1, &state);
  zitemtree* best = nullptr;
  // Distances are compared squared, so a tolerance of 0.1 becomes a limit of 0.01.
  float bestsq = tolerance * tolerance;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    zitemtree* oneup = oneupofsearch(state);
    const float d = iitemdistsq_impl(item, point);
    ideleteitem_impl(&item);
    // A line exactly at the tolerance counts as long as nothing has been found yet; after that a
    // line must be strictly nearer, so of two equally near one-ups the first met stays.
    if (oneup != nullptr && (d < bestsq || (d <= bestsq && best == nullptr))) {
      bestsq = d;
      best = oneup;
    }
  }
  if (state != nullptr) endsearch(&state);
  zitem* p = probe;
  ideleteitem_impl(&p);
  idelseldata_impl(&filter);
  clearmsg();
  return best;
}

// Returns the one-up's number (100, 200, ...), or 0 when nothing is hit; the node is cleared
// first, so the caller never sees an old one.
int CISequenceOneups::PickOneup(zcoord_tag point, float tolerance, zitemtree** node) {
  if (node != nullptr) *node = nullptr;
  if (l1env.node == nullptr) return 0;
  zitemtree* found = nearestoneup(point, tolerance);
  // Failing a line, the first one-up whose lines' box holds the point.
  if (found == nullptr)
    for (const auto& [n, e] : oneuplineextents(document, l1env))
      if (point.x >= e.xmin && point.x <= e.xmax && point.y >= e.ymin && point.y <= e.ymax) {
        found = n;
        break;
      }
  if (found == nullptr) return 0;
  if (node != nullptr) *node = found;
  return found->firstnum;
}

// Builds one section item for each one-up that has lines, for sequenceoneups to sort; the caller
// frees the list. As a side effect the one-ups are renamed after their present number, so number
// 300 becomes N3.
zitem* CISequenceOneups::OneupExtents() {
  zitem* head = nullptr;
  if (l1env.node == nullptr) return nullptr;
  const auto extents = oneuplineextents(document, l1env);
  foreachsectionentry(l1env.node, [&](zitemtree* n) {
    const zsize_tag* lines = isoneup(n) ? extentof(extents, n) : nullptr;
    if (lines == nullptr) return;
    char name[16];
    std::snprintf(name, sizeof name, "N%d", n->firstnum / 100);
    // Header names are padded with blanks and carry no terminating zero, hence the fill before the
    // copy.
    std::fill(n->header->name, n->header->name + sizeof n->header->name, ' ');
    std::copy(name, name + std::min<size_t>(std::strlen(name), sizeof n->header->name),
              n->header->name);
    zitem* item = sectionitemfromnode(n);
    if (item == nullptr) return;
    // The box of the lines replaces the section's own, and the item keeps the one-up's number, by
    // which AutoSequence finds the node again.
    assection(item)->extent = *lines;
    assection(item)->itemnum = static_cast<uint16_t>(n->firstnum);
    item->next = nullptr;
    appenditem(&head, item);
  });
  return head;
}

// Moves the knife sections out of L1 into the knives list and puts the rest back. Must be followed
// by PlaceKnifeSections, which returns their members to L1.
void CISequenceOneups::CollectKnifeSections() {
  if (l1env.node == nullptr) return;
  std::vector<zitemtree*> keep;
  for (zitemtree* n : takeall(l1env.node)) {
    if (isknife(n)) knives = new zknife{n, 0, knives};
    else keep.push_back(n);
  }
  putback(l1env.node, keep);
}

// First each knife section gets a target, the one-up whose box it enlarges least, then the
// sections of equal target are merged into one. It reads the one-ups' numbers, so it must run
// after they have been changed and put back.
void CISequenceOneups::PlaceKnifeSections() {
  if (l1env.node == nullptr) return;
  const auto oneups = oneuplineextents(document, l1env);
  for (zknife* k = knives; k != nullptr; k = k->next) {
    float best = 1e10f;
    int target = 0;
    for (const auto& [o, extent] : oneups) {
      const float g = growth(extent, k->node->extent);
      if (g < best) {
        best = g;
        // The number behind the one-up: a knife on one-up 200 goes to 201. On equal growth the
        // first one-up in the list stays.
        target = o->firstnum + 1;
      }
    }
    k->target = static_cast<int16_t>(target);
  }
  int counter = 0;
  for (;;) {
    // Each round takes the lowest target left and marks the sections it used with 0x7FFF; the loop
    // ends when all are marked.
    int t = 0x7FFF;
    for (zknife* k = knives; k != nullptr; k = k->next) t = std::min<int>(t, k->target);
    if (t == 0x7FFF) break;
    std::vector<zitemtree*> members;
    for (zknife* k = knives; k != nullptr; k = k->next) {
      if (k->target != t) continue;
      // The members are taken out before the old section is deleted, so they live on in the merged
      // one.
      for (zitemtree* m : takeall(k->node)) members.push_back(m);
      ideletetree_impl(&k->node);
      k->target = 0x7FFF;
    }
    // The name counts the sections made, while the section's number is the target: knives on
    // one-ups 100 and 300 give KNIFE1 with number 101 and KNIFE2 with number 301.
    ++counter;
    const std::string name = "KNIFE" + std::to_string(counter);
    zitemtree* section = newnamedtreenode(name.c_str());
    section->firstnum = section->lastnum = static_cast<int16_t>(t);
    const int step = autostepforcount(static_cast<int>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) setmembernumber(members[i], 100 + static_cast<int>(i) * step);
    putback(section, members);
    ijointree_impl(section, l1env.node);
  }
  while (knives != nullptr) {
    zknife* next = knives->next;
    if (knives->node != nullptr) ideletetree_impl(&knives->node);
    delete knives;
    knives = next;
  }
}

// The one-up taken out gets `number`; the numbers from..to of the other
// one-ups move by delta; the knives follow.
void CISequenceOneups::renumber(zitemtree* oneup, int from, int to, int delta, int number) {
  CollectKnifeSections();
  std::vector<zitemtree*> all = takeall(l1env.node);
  for (zitemtree* n : all) {
    if (n == oneup) continue;
    if (n->firstnum >= from && n->firstnum <= to) setmembernumber(n, n->firstnum + delta);
  }
  setmembernumber(oneup, number);
  putback(l1env.node, all);
  PlaceKnifeSections();
}

// The picked one-up becomes the first and those before it move up by one place: picking 300 turns
// 100, 200, 300 into 200, 300, 100. Picking 100 gives the empty range 100..99. A missed pick
// leaves place at 0, which keeps SequenceNext from acting.
int CISequenceOneups::StartSequenceAll(zcoord_tag* point, float tolerance) {
  place = 0;
  zitemtree* node = nullptr;
  if (point == nullptr || PickOneup(*point, tolerance, &node) == 0) return 0;
  const int n = node->firstnum;
  renumber(node, 100, n - 1, n / 100 > 1 ? 100 : 0, 100);
  place = 1;
  picks = 1;
  return 1;
}

// Sequencing goes on from the picked one-up, which keeps its number.
int CISequenceOneups::StartSequenceRange(zcoord_tag* point, float tolerance) {
  zitemtree* node = nullptr;
  if (point == nullptr || PickOneup(*point, tolerance, &node) == 0) return 0;
  picks = 1;
  place = node->firstnum / 100;
  return 1;
}

// place is the position k of the last one-up in order, p that of the picked one. With k = 1 and p
// = 4, number 400 becomes 200 and 200, 300 become 300, 400.
int CISequenceOneups::SequenceNext(zcoord_tag* point, float tolerance) {
  zitemtree* node = nullptr;
  if (point == nullptr || place == 0 || PickOneup(*point, tolerance, &node) == 0) return 0;
  const int p = node->firstnum / 100;
  const int k = place;
  if (p == k + 1) {
    place = k + 1;
  } else if (p > k + 1) {
    renumber(node, 100 * (k + 1), 100 * p - 1, 100, 100 * (k + 1));
    place = k + 1;
  } else {
    // The picked one-up already lies in the ordered part: it moves to the end of that part and
    // place stays. With k = 3 and p = 1, numbers 200 and 300 become 100 and 200 and the picked one
    // gets 300.
    renumber(node, 100 * p, 100 * k, -100, 100 * k);
  }
  ++picks;
  return 1;
}

// The boxes are measured while the tree is whole; after that the members are out until putback,
// and the sorted list is matched to them by their old numbers. All matches are therefore made
// before the first new number is set.
int CISequenceOneups::AutoSequence(int corner, int pattern) {
  zitem* list = OneupExtents();
  if (list == nullptr) return 0;
  list = sequenceoneups(corner, pattern, list);
  CollectKnifeSections();
  std::vector<zitemtree*> all = takeall(l1env.node);
  std::vector<zitemtree*> ordered;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const int number = assection(i)->itemnum;
    for (zitemtree* n : all)
      if (isoneup(n) && n->firstnum == number && std::find(ordered.begin(), ordered.end(), n) == ordered.end()) {
        ordered.push_back(n);
        break;
      }
  }
  idelitemlist_impl(&list);
  // A one-up with no lines to measure (a design without extent) has no
  // place in the bands: it follows the others in its old order, or it would
  // keep a number one of them is given.
  for (zitemtree* n : all)
    if (isoneup(n) && std::find(ordered.begin(), ordered.end(), n) == ordered.end()) ordered.push_back(n);
  for (size_t i = 0; i < ordered.size(); ++i) setmembernumber(ordered[i], 100 * (static_cast<int>(i) + 1));
  putback(l1env.node, all);
  PlaceKnifeSections();
  return ordered.empty() ? 0 : 1;
}
