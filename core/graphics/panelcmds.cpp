/*
 * Builds panel sections with print areas from die lines, and compares existing print areas with
 * the die lines around them. The command takes closed outlines either from selected items or from
 * the flap search, has print areas made from them and hangs the results as a section tree under a
 * new holder item. The comparison runs the other way: it reads the lines of a panel's print-area
 * section, finds the die outline around them and measures the gap line by line. A weighted
 * histogram turns those gaps into one cut and one crease distance. Failures travel through the
 * shared message state, so most steps test it before going on, and item lists are freed by whoever
 * holds them last.
 */
#include "core/graphics/panelcmds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flappanels.h"
#include "core/graphics/handlers.h"
#include "core/graphics/printareas.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/plothints.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "korvid/context.h"

namespace {

// Lengths without a unit of their own are scaled by the document; 25.4 stands in when there is no
// document or its scale is zero or negative.
float unitfactor(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f; }

// A section node named and numbered, holding the items (numbered from 100)
// and then the child sections.
zitemtree* makesection(zdoc_tag* doc, const char* name, int number, int16_t cls, zitem* items,
                       std::initializer_list<zitemtree*> children) {
  zitemtree* t = nullptr;
  // With items the tree comes from treeadditems; without them t stays null and an empty inner node
  // is made below, so that name and children always have a node to go on.
  if (items != nullptr) treeadditems(doc, items, 0, &t);
  if (t == nullptr) {
    t = newtreenode();
    t->kind = TREE_INNER;
  }
  addsectionnode(t, name, number, nullptr);
  t->header->classcode = cls;
  // Null children are skipped, which lets a caller pass an optional part, such as a missing arrow,
  // without testing it first.
  for (zitemtree* c : children)
    if (c != nullptr) ijointree_impl(c, t);
  return t;
}

}  // namespace

// Returns how many closed loops the selection forms, 0 on failure. With outlines null it only
// counts. Otherwise outlines must have kMaxPanels slots, each null or a list that may be freed,
// because a count of 0 clears them all; the lists left there belong to the caller.
int iGetSelectPanels_impl(zdoc_tag* doc, const zenviron* base, const zselitemref* selection, zitem** outlines) {
  if (doc == nullptr || base == nullptr || selection == nullptr) return 0;
  zsearch* state = nullptr;
  startsearch(base, nullptr, const_cast<zselitemref*>(selection), 0, &identitytrans, nullptr, 2, &state);
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  bool other = false;
  zitem* it = nullptr;
  while (state != nullptr) {
    nextsearchitem(&state, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
      // The found item is kept rather than deleted, so its link is cut first and the list ends at
      // it.
      it->next = nullptr;
      appenditemtail(it, &lines, &tail);
      continue;
    }
    // One item that is neither a line, a bezier nor a section mark spoils the whole selection: the
    // loop still runs on to free the rest, but the result is 0.
    if (it->type != ITEM_SECTION && it->type != ITEM_SECEND) other = true;
    ideleteitem_impl(&it);
  }
  if (state != nullptr) endsearch(&state);
  if (!msgok() || other || lines == nullptr) {
    idelitemlist_impl(&lines);
    return 0;
  }
  expandbeziers(doc, &lines);
  // Cut and crease lines alike get type 1 and no bridges on these working items, so the loops are
  // formed from geometry without regard to what kind of line each was.
  for (zitem* i = lines; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    asline(i)->typecode = 1;
    asline(i)->bridgeset = 0;
  }
  joinitemchains(0.005f, &lines);
  zholesec* loops = listtoloops(lines);
  int count = 0;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    zcoord_tag a{}, b{};
    chainends(l->items, &a, &b);
    // Open chains are passed over without a message. Ends at x 10 and 10.004 count as closed, 10
    // and 10.01 do not; x and y are tested separately.
    if (std::fabs(a.x - b.x) > 0.005f || std::fabs(a.y - b.y) > 0.005f) continue;
    // Too many loops is a failure of the whole call, not a cut-off list: the count goes back to 0,
    // which also frees the copies already handed out below.
    if (count >= kMaxPanels) {
      setmsg("UIDSUR");
      count = 0;
      break;
    }
    if (outlines != nullptr) {
      zitem* copy = icopyitemlist_impl(l->items, nullptr);
      // A negative area means a clockwise chain; turning it round gives callers counter-clockwise
      // outlines only.
      if (calcchainarea(copy) < 0.0f) reverseitemlist(&copy);
      outlines[count] = copy;
    }
    ++count;
  }
  if (count == 0 && outlines != nullptr)
    for (int i = 0; i < kMaxPanels; ++i) idelitemlist_impl(&outlines[i]);
  CleanUpHoleSecStruct_impl(&loops);
  return count;
}

// Adds weight to the entry within 0.005 of the distance, or starts a new one. An entry keeps the
// distance it began with: 3.000 followed by 3.004 stays 3.000 with both weights. When several
// entries are near enough, the last one takes the weight.
void zdisthist::add(float distance, float weight) {
  int match = -1;
  for (size_t i = 0; i < entries.size(); ++i)
    if (std::fabs(entries[i].first - distance) <= 0.005f) match = static_cast<int>(i);
  if (match >= 0) {
    entries[static_cast<size_t>(match)].second += weight;
    return;
  }
  entries.emplace_back(distance, weight);
  // Over the limit the lightest entry is dropped. The sort is stable, so a new entry that only
  // ties with the lightest is the one to go.
  if (entries.size() > kHistMax) {
    sortbyweight();
    entries.pop_back();
  }
}

void zdisthist::sortbyweight() {
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

// Expects entries sorted by weight. The leader must weigh more than twice the second: 100 against
// 40 decides, 100 against 50 does not. An empty histogram never decides.
bool zdisthist::decisive() const {
  return entries.size() == 1 || (entries.size() >= 2 && entries[0].second > 2.0f * entries[1].second);
}

// Sorts both histograms, then takes the leading distance of each. If only one is decisive, its
// distance serves for both cut and crease; if neither is, the outputs are left as they were.
bool printareadistances(zdisthist* cuts, zdisthist* others, float* cut, float* crease) {
  cuts->sortbyweight();
  others->sortbyweight();
  const bool c = cuts->decisive(), o = others->decisive();
  if (c && o) {
    *cut = cuts->entries[0].first;
    *crease = others->entries[0].first;
  } else if (c) {
    *cut = *crease = cuts->entries[0].first;
  } else if (o) {
    *cut = *crease = others->entries[0].first;
  } else {
    return false;
  }
  return true;
}

namespace {

// Walks with its own stack instead of recursion, so a deep tree cannot exhaust the call stack.
template <class F>
void eachleaf(zitemtree* node, F&& visit) {
  if (node == nullptr) return;
  std::vector<zitemtree*> work{node};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    // A node with a header starts another section; its items are not part of this one. The
    // starting node is exempt, since it normally has a header itself.
    if (n != node && n->header != nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) visit(n->item);
      continue;
    }
    // Right is pushed before left so that left is taken off first and the items come in tree
    // order.
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
  }
}

zitemtree* childnamed(zitemtree* panel, const char* name) {
  if (panel == nullptr) return nullptr;
  zenviron found;
  initenviron(getcurdoc(), panel, &found);
  char padded[10];
  // Section names are compared as ten characters padded with blanks, with no terminating zero;
  // longer names are cut at ten.
  std::memset(padded, ' ', 10);
  std::memcpy(padded, name, std::min<size_t>(std::strlen(name), 10));
  char code[6];
  std::memcpy(code, "      ", 6);
  return findchildsection(panel, padded, &found, code) ? found.node : nullptr;
}

// The print area's unit tangent at an item's midpoint.
zcoord_tag tangentat(const zitem* item, zcoord_tag mid) {
  const zgeomline& g = asline(item)->geom;
  if (g.radius > 0.0f) {
    // On an arc the tangent is the radius turned by a quarter: a midpoint straight right of the
    // centre gives (0, 1). Its sign does not matter to dieacross, which uses absolute values.
    float rx = mid.x - g.centrex, ry = mid.y - g.centrey;
    const float l = std::hypot(rx, ry);
    if (l > 0.0f) return {-ry / l, rx / l};
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float l = std::hypot(dx, dy);
  // An item without length has no direction; (1, 0) avoids a division by zero.
  return l > 0.0f ? zcoord_tag{dx / l, dy / l} : zcoord_tag{1.0f, 0.0f};
}

}  // namespace

zitemtree* printareasection(zitemtree* panel) {
  // cmdpanel names the section L1 instead of L when the area carries the second mark, so both
  // names are tried.
  zitemtree* l = childnamed(panel, "L");
  if (l == nullptr) l = childnamed(panel, "L1");
  return l;
}

namespace {

// The die lines around a print area: the fill-panel outline through a point
// inside it.
zitem* dieoutline(zdoc_tag* doc, zview_tag* view, const zitem* items) {
  // The loop tree takes over the items it is built from, so a copy is used and the caller's list
  // stays whole. Afterwards either the tree or the copy is freed, not both.
  zitem* copy = icopyitemlist_impl(items, nullptr);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  zcoord_tag inside{};
  if (tree != nullptr) {
    findinsidepointex(tree, false, &inside);
    ideletetree_impl(&tree);
  } else {
    idelitemlist_impl(&copy);
  }
  if (!msgok()) clearmsg();
  zfillpanelrequest r;
  r.doc = doc;
  r.view = view;
  r.point = inside;
  char text[kFillRefSize];
  r.text = text;
  zitem* outline = nullptr;
  r.outlist = &outline;
  igetfillpanelpoint_impl(r);
  // A failed search is no error for the callers: the message is cleared and they see a null
  // outline.
  if (!msgok()) clearmsg();
  return outline;
}

// The die item lying squarely across from the print-area item's midpoint
// (the nearest when none does) and the distance to it.
const zitem* dieacross(const zitem* i, const zitem* outline, float* distance) {
  // The vector from the midpoint to its foot on each die item is split into a part along the print
  // line and a part across it. The outline may be null; then the result is null and the distance
  // 1e30.
  zcoord_tag mid{};
  igetmidpt_impl(i, &mid);
  const zcoord_tag t = tangentat(i, mid);
  const zitem* best = nullptr;
  float bestacross = 1e30f;
  const zitem* nearest = nullptr;
  float nearestdist = 1e30f;
  for (const zitem* d = outline; d != nullptr; d = d->next) {
    zcoord_tag foot{};
    float pos = 0.0f, dist = 0.0f;
    if (!projpointitem(mid, d, &foot, &pos, &dist)) continue;
    const float vx = foot.x - mid.x, vy = foot.y - mid.y;
    const float along = std::fabs(vx * t.x + vy * t.y);
    const float across = std::fabs(-vx * t.y + vy * t.x);
    // Squarely across allows a slant of about 5 percent plus 0.005: with 3 across, the foot may
    // lie less than 0.155 along. This keeps a nearby die line at a corner from winning over the
    // one opposite.
    if (along < 0.05f * across + 0.005f && across < bestacross) {
      bestacross = across;
      best = d;
    }
    if (std::fabs(dist) < nearestdist) {
      nearestdist = std::fabs(dist);
      nearest = d;
    }
  }
  if (best == nullptr) {
    best = nearest;
    bestacross = nearestdist;
  }
  *distance = bestacross;
  return best;
}

// Gives copies of the lines lying directly in the print-area section, in tree order; the caller
// frees them. Null when the section is missing or empty.
zitem* printareaitems(const zenviron* panel) {
  zitemtree* area = printareasection(panel->node);
  if (area == nullptr || area->left == nullptr) return nullptr;
  zitem* items = nullptr;
  zitem* tail = nullptr;
  eachleaf(area, [&](zitem* i) {
    if (i->type == ITEM_LINE) appenditemtail(icopyitem_impl(i), &items, &tail);
  });
  return items;
}

}  // namespace

bool getprintareaoffsets(zdoc_tag* doc, zview_tag* view, const zenviron* panel, float* cut, float* crease) {
  *cut = *crease = 0.0f;
  if (doc == nullptr || panel == nullptr || panel->node == nullptr) return false;
  zitem* items = printareaitems(panel);
  if (items == nullptr) return false;
  zitem* outline = dieoutline(doc, view, items);
  bool found = false;
  if (outline != nullptr) {
    zdisthist cuts, others;
    // Each gap is weighted by the length of its print line, so a few long sides outvote many short
    // corner pieces.
    for (const zitem* i = items; i != nullptr; i = i->next) {
      float across = 0.0f;
      const zitem* best = dieacross(i, outline, &across);
      if (best == nullptr) continue;
      (ashdr(const_cast<zitem*>(best))->typecode == 1 ? cuts : others).add(across, itemlength(i));
    }
    found = printareadistances(&cuts, &others, cut, crease);
  }
  idelitemlist_impl(&outline);
  idelitemlist_impl(&items);
  return found;
}

zitem* printareaatdies(zdoc_tag* doc, zview_tag* view, const zenviron* panel, float cut, float crease) {
  if (doc == nullptr || panel == nullptr || panel->node == nullptr) return nullptr;
  zitem* items = printareaitems(panel);
  if (items == nullptr) return nullptr;
  // The offsets move a counter-clockwise chain outward.
  if (calcchainarea(items) < 0.0f) reverseitemlist(&items);
  zitem* outline = dieoutline(doc, view, items);
  for (zitem* i = items; i != nullptr; i = i->next) {
    float across = 0.0f;
    const zitem* die = outline != nullptr ? dieacross(i, outline, &across) : nullptr;
    // The copy takes the type of the die line across from it, 0 when there is none. Its pointage
    // then tells whether the gap fits the given offset for that type: with cut 3 and crease 1.5, a
    // gap of 3.004 gives 1 at a cut line and 0 at a crease.
    const int code = die != nullptr ? ashdr(const_cast<zitem*>(die))->typecode : 0;
    asline(i)->typecode = static_cast<int16_t>(code);
    asline(i)->pointage = die != nullptr && std::fabs(across - (code == 1 ? cut : crease)) <= 0.005f ? 1 : 0;
  }
  idelitemlist_impl(&outline);
  return items;
}

void cmdpanel() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  openundostep(doc);
  const float f = unitfactor(doc);
  const bool selection = haskey(KEY_SELECTION);
  // Margins not given are 0, never an earlier command's values.
  float margin = 0.0f, margin2 = 0.0f;
  if (haskey(KEY_OFFSET)) {
    const zkeyslot& k = keyslot(KEY_OFFSET);
    if (k.valuecount >= 1) getvaluelength(k.firstvalue, &margin, f);
    if (k.valuecount >= 2) getvaluelength(k.firstvalue + 1, &margin2, f);
    if (!msgok()) {
      unparsekeyword(KEY_OFFSET, f);
      return;
    }
  }
  if (!selection && !haskey(KEY_LOOP)) {
    setmsg("UIDMIS");
    return;
  }
  int16_t cls = 1000;
  if (haskey(KEY_CMYK)) {
    const zkeyslot& k = keyslot(KEY_CMYK);
    // Components that were not given count as 0.
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < k.valuecount; ++i) v[i] = cmdvalue(k.firstvalue + i);
    cls = static_cast<int16_t>(1000 + igetcmykcolor_impl(doc, v[0], v[1], v[2], v[3]));
    if (!msgok()) return;
  }
  // The panels are looked for only among the die lines the keywords let
  // through.
  buildselfilter(doc);
  if (!msgok()) {
    idelseldata_impl(&commandfilter);
    return;
  }
  dieruleselfilter(&commandfilter);
  // Sized to the full limit and filled with null because iGetSelectPanels_impl and the clean-up
  // below go through all kMaxPanels slots, whatever the count.
  std::vector<zitem*> outlines(kMaxPanels, nullptr), areas(kMaxPanels, nullptr);
  std::vector<int> kinds(kMaxPanels, 0), sides(kMaxPanels, -1);
  std::vector<float> angles(kMaxPanels, 0.0f);
  int count = 0;
  int marked = -1;
  zselitemref* refs = nullptr;
  if (selection) {
    refs = getkeyitemrefs(KEY_SELECTION, 0, &view->workenv);
    if (msgok()) count = iGetSelectPanels_impl(doc, &view->workenv, refs, outlines.data());
    for (int i = 0; i < count; ++i) kinds[i] = 1;
  } else {
    const zkeyslot& k = keyslot(KEY_LOOP);
    // Without a value, -1 stands for no marked point, and marked stays -1 too.
    int markedpoint = k.valuecount > 0 ? static_cast<int>(cmdvalue(k.firstvalue)) : -1;
    zflapoutputs flaps;
    panelswithflaps(&commandfilter, doc, nullptr, nullptr, true, false, &flaps, &markedpoint);
    const size_t groups = flaps.groupkinds.size();
    // The message also stops the loop below before its first round, which keeps the fixed-size
    // arrays from being overrun.
    if (msgok() && groups > static_cast<size_t>(kMaxPanels)) setmsg("UIDSUR");
    for (size_t g = 0; msgok() && g < groups; ++g) {
      // A negative index means the group has no outline to use as its print area; the slot stays
      // null.
      const int o = flaps.groupoutput[g];
      areas[count] = o >= 0 ? flaps.outlines[static_cast<size_t>(o)] : nullptr;
      // Lists moved into the local arrays are cleared here, as freeflapoutputs would otherwise
      // free them a second time.
      if (o >= 0) flaps.outlines[static_cast<size_t>(o)] = nullptr;
      outlines[count] = flaps.copies[g];
      flaps.copies[g] = nullptr;
      kinds[count] = flaps.groupkinds[g];
      angles[count] = flaps.angles[g];
      sides[count] = flaps.sides[g];
      if (markedpoint >= 0 && flaps.grouppoints[g] == markedpoint) marked = count;
      ++count;
    }
    freeflapoutputs(&flaps);
  }
  std::vector<zprintarea> made;
  if (msgok() && count > 0) {
    // A selection's panels are their own print areas.
    for (int i = 0; i < count && selection; ++i) areas[i] = icopyitemlist_impl(outlines[i], nullptr);
    makeprintareas(doc, false, count, kinds.data(), areas.data(), outlines.data(), angles.data(), sides.data(),
                   marked, margin, margin2, &made);
  }
  for (int i = 0; i < kMaxPanels; ++i) {
    idelitemlist_impl(&outlines[i]);
    idelitemlist_impl(&areas[i]);
  }
  idelseldata_impl(&commandfilter);
  if (!msgok() || made.empty()) {
    freeprintareas(&made);
    idelselitemlst_impl(&refs);
    return;
  }
  // The selected originals go only once print areas have been made, so an earlier failure leaves
  // the drawing's items in place.
  if (selection) deleteitemsbyrefs(doc, refs);
  idelselitemlst_impl(&refs);
  if (!msgok()) {
    freeprintareas(&made);
    return;
  }
  // The panels' holder goes where a new item would (ITEMREF included).
  int number = 0;
  zitemtree* parent = additematcurrent(1, "PA", nullptr, 0, 1, &number);
  zitemtree* pa = nullptr;
  // The new holder is known only by its number under the parent, so its node has to be looked up
  // before anything can hang on it.
  if (parent != nullptr && msgok()) finditembynum(parent, number, &pa);
  if (pa == nullptr || pa->header == nullptr) {
    freeprintareas(&made);
    return;
  }
  for (size_t k = 0; k < made.size(); ++k) {
    zprintarea& a = made[k];
    char label[16];
    std::snprintf(label, sizeof label, "T%d", a.areacode);
    zitemtree* arrow = nullptr;
    // The arrow's items sit two levels deep, an A numbered 100 inside an A numbered 300.
    if (a.arrow != nullptr) arrow = makesection(doc, "A", 300, cls, nullptr, {makesection(doc, "A", 100, cls, a.arrow, {})});
    zitemtree* l = makesection(doc, a.secondmark ? "L1" : "L", 100, 0, a.outline, {});
    zitemtree* t = makesection(doc, label, 200, cls, a.labels, {});
    char name[16];
    std::snprintf(name, sizeof name, "P%d", static_cast<int>(k + 1));
    // The third area with area code 2 becomes P3, numbered 300, holding L (100), T2 (200) and, if
    // there is one, A (300).
    ijointree_impl(makesection(doc, name, static_cast<int>(k + 1) * 100, 908, nullptr, {l, t, arrow}), pa);
    // The tree now holds these lists; clearing the pointers keeps freeprintareas from freeing them
    // under it.
    a.outline = a.labels = a.arrow = nullptr;
  }
  freeprintareas(&made);
  undorecordnode(doc, pa);
  hintredrawall();
}

