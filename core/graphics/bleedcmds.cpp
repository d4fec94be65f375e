/*
 * Builds bleed and varnish items from the keys of the current command and files them as sections,
 * and moves a chosen item to the bottom of the artwork stack. The bleed command leaves the
 * geometry to makebleedoutline, while makevarnish works out its regions here by offsetting loops
 * and subtracting them. Control runs through the shared message code: a failed step leaves a code,
 * later steps test msgok(), and a failure that can be tolerated is cleared on the spot. The global
 * commandfilter must be filled by buildselfilter before a search and released on the ways out
 * after it.
 */
#include "core/graphics/bleedcmds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/graphics/bleedoutline.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flappanels.h"
#include "core/graphics/handlers.h"
#include "core/graphics/panellines.h"
#include "core/graphics/panelset.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/layout.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/extent.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kMaxLength = 1000000.0f;

// Falls back to 25.4 without a document or with a scale of zero or less, so a typed length is
// never multiplied by zero.
float unitfactor(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f; }

// The positional values as points (pairs times the unit factor): false with
// "UIDSUR" beyond the point table, "UILSIZ" beyond the length limit.
bool readpoints(float f, std::vector<zcoord_tag>* points) {
  // Cleared before the key test, so a command without free values gets true and an empty list; the
  // caller decides whether that will do.
  points->clear();
  if (!haskey(kFreeValuesKey)) return true;
  const zkeyslot& k = keyslot(kFreeValuesKey);
  // Counts values, two to a point: 201 values make 100 pairs and pass, 202 make 101 and are
  // refused.
  if (k.valuecount / 2 > kMaxArtPoints) {
    setmsg("UIDSUR");
    return false;
  }
  // A last value without a partner is left out: with 5 values i takes 0 and 2, which gives two
  // points.
  for (int i = 0; i + 1 < k.valuecount; i += 2) {
    zcoord_tag p{};
    getvaluelength(k.firstvalue + i, &p.x, f);
    getvaluelength(k.firstvalue + i + 1, &p.y, f);
    if (!msgok()) return false;
    points->push_back(p);
  }
  return true;
}

// The tree takes the items over. The result is null for an empty list, so callers test it before
// they use it.
zitemtree* treeof(zdoc_tag* doc, zitem* items) {
  zitemtree* t = nullptr;
  if (items != nullptr) treeadditems(doc, items, 0, &t);
  return t;
}

// The reverse of treeof: the list is fetched first and the tree released after it, which keeps the
// items alive, whereas ideletetree_impl is used where they are to go too.
zitem* itemsof(zitemtree** tree) {
  zitem* items = nullptr;
  if (*tree != nullptr) {
    gettreeitems(*tree, &items);
    releasetree(tree);
  }
  return items;
}

// Regions too thin for varnish (area under 0.9 times their perimeter) go.
zitem* dropthinregions(zitem* items) {
  if (items == nullptr) return nullptr;
  joinitemchains(0.005f, &items);
  zholesec* loops = listtoloops(items);
  zitem* kept = nullptr;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    // A strip of 100 by 1 has area 100 and perimeter 202; 100 is under 181.8, so it goes. A square
    // of 10 by 10 has 100 against 36 and stays.
    if (std::fabs(calcchainarea(l->items)) < 0.9f * listlength(l->items)) continue;
    iappitemlist_impl(l->items, &kept);
    // The items now belong to kept; without this the clean-up below would free them along with the
    // dropped loops.
    l->items = nullptr;
  }
  CleanUpHoleSecStruct_impl(&loops);
  return kept;
}

// The tree's loops offset by the distance; nothing for a distance too small
// to move them, and a failed offset leaves them as they were.
void offsettreeloops(float d, zitemtree* tree) {
  if (tree == nullptr || std::fabs(d) < 0.005f) return;
  offsetlocalloops(d, 0.01f, 0, tree);
  // Callers go on testing msgok(), so a code left here would look like a failure of the whole
  // command.
  if (!msgok()) clearmsg();
}

// The loops of the list taken out of the tree's loops one by one (a loop
// sharing an edge with the tree's comes out clean this way); the tree is
// consumed, the list only read.
zitemtree* takeout(zdoc_tag* doc, zitemtree* tree, const zitem* list) {
  // area is the running remainder: each hole is cut from what the holes before it left, and the
  // loop ends early once nothing remains.
  zitem* area = itemsof(&tree);
  zitem* copy = icopyitemlist_impl(list, nullptr);
  joinitemchains(0.005f, &copy);
  zholesec* holes = listtoloops(copy);
  for (zholesec* h = holes; h != nullptr && area != nullptr; h = h->next) {
    if (h->items == nullptr) continue;
    joinitemchains(0.005f, &area);
    zholesec* parts = listtoloops(area);
    area = nullptr;
    for (zholesec* p = parts; p != nullptr; p = p->next) {
      if (p->items == nullptr) continue;
      zholesec* out = nullptr;
      // The first list is only read and the third is used up, hence a fresh copy of the hole for
      // each part while the part stays with its record.
      combineloops(p->items, nullptr, icopyitemlist_impl(h->items, nullptr), nullptr, 1, &out);
      if (!msgok()) {
        // The two do not combine: the part stays as it was.
        clearmsg();
        CleanUpHoleSecStruct_impl(&out);
        iappitemlist_impl(icopyitemlist_impl(p->items, nullptr), &area);
        continue;
      }
      // No loops and no message means that nothing of the part remains, so nothing goes back into
      // area.
      if (out != nullptr) iappitemlist_impl(loopstoitems(out), &area);
    }
    CleanUpHoleSecStruct_impl(&parts);
  }
  CleanUpHoleSecStruct_impl(&holes);
  return treeof(doc, area);
}

}  // namespace

int varnishrulecode(zdoc_tag* doc) {
  const zview_tag* view = getcurview();
  // The view's working place comes before the document's. With sections root, A, B, C nested and C
  // the working one, the climb goes C, B, A and stops at A, whose parent is the root.
  const zitemtree* n = view != nullptr ? view->workenv.node : (doc != nullptr ? doc->workenv.node : nullptr);
  // The layer: the section on the working path just below the root.
  while (n != nullptr && n->header != nullptr && n->header->parentnode != nullptr &&
         n->header->parentnode->header != nullptr && n->header->parentnode->header->parentnode != nullptr)
    n = n->header->parentnode;
  // The root itself has no parent and therefore gives 85 whatever its class.
  return n != nullptr && n->header != nullptr && n->header->parentnode != nullptr && n->header->classcode == 18 ? 213
                                                                                                               : 85;
}

// d1 counts by size, d2 with its sign: 2 and 3 give 0.4 * 3 + 0.0254 = 1.2254. Even two zeros
// leave 0.0254, which is above the 0.005 that offsettreeloops ignores.
float varnishshrink(float d1, float d2) { return 0.4f * std::max(std::fabs(d1), d2) + 0.0254f; }

// Takes one of two ways by the signs of the distances: each loop pulled in by itself, or each
// panel grown and then cut back where the rest of the design stands in the way. The loops and the
// outline are freed here; the result goes to the caller.
int makevarnish(zdoc_tag* doc, const std::vector<zcoord_tag>& points, const zseldata* filter, float d1, float d2,
                zitem** result) {
  *result = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  std::vector<zitem*> loops;
  auto freeloops = [&]() {
    for (zitem*& l : loops) idelitemlist_impl(&l);
  };
  // The panels are the design's own: an earlier varnish runs along the cuts
  // and a bleed outside them, and either would be found as the loop.
  zseldata own;
  // A copy, because hideartworkrules changes the filter and the caller's must stay as it was.
  iinitseldata_impl(&own);
  if (filter != nullptr) icopyseldata_impl(filter, &own);
  hideartworkrules(&own);
  for (size_t i = 0; i < points.size() && i < static_cast<size_t>(kMaxArtPoints) && msgok(); ++i) {
    // A point without a loop ends the search but not the work: loops found before it are used,
    // later points are not tried. Only a message code makes the whole call give 0.
    zitem* loop = loopatpoint(doc, nullptr, points[i], &own);
    if (!msgok() || loop == nullptr) {
      idelitemlist_impl(&loop);
      break;
    }
    loops.push_back(loop);
  }
  idelseldata_impl(&own);
  if (!msgok()) {
    freeloops();
    return 0;
  }
  zitem* outline = designoutlineitems(doc);
  if (outline == nullptr) {
    freeloops();
    return 2;
  }
  zitem* made = nullptr;
  // With d1 = 1 and d2 = -3, -1 > -3 holds and the panels are inset. With d1 = 5 and d2 = -3, -5 >
  // -3 fails, and the other branch runs with panels pulled in by 3.
  if (d2 < 0.0f && -d1 > d2) {
    // Inset varnish: each loop pulled in, then kept off the die lines by
    // its own rules.
    for (zitem*& l : loops) {
      zitem* chain = offsetchaincopy(d2, 0, 0, l);
      if (!msgok()) clearmsg();
      // A loop whose offset gives no chain is passed over; the others still get their varnish.
      if (chain == nullptr) continue;
      for (zitem* it = chain; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE) asline(it)->pointage = 1;
      perrulebleedoutline(&chain, d2, d2, -d1, -d1);
      if (!msgok()) clearmsg();
      iappitemlist_impl(chain, &made);
    }
    // Freed here because this branch does not use it; in the other branch the tree takes it over.
    idelitemlist_impl(&outline);
  } else {
    // The rest of the design grown by d1 is kept clear of each panel grown
    // by d2; slivers are shrunk away.
    zitemtree* rest = treeof(doc, outline);
    zitem* all = nullptr;
    for (zitem* l : loops) iappitemlist_impl(icopyitemlist_impl(l, nullptr), &all);
    zitemtree* taken = treeof(doc, all);
    // subtractitemtree uses up taken, so it is deleted by hand only when there was nothing to
    // subtract it from.
    if (taken != nullptr && rest != nullptr) subtractitemtree(0.01f, taken, rest);
    else if (taken != nullptr) ideletetree_impl(&taken);
    if (!msgok()) clearmsg();
    // Must follow the subtraction: only then does rest have edges along the chosen panels, and a
    // positive d1 moves those into the panels, which makes the clear strip.
    offsettreeloops(d1, rest);
    const float b = varnishshrink(d1, d2);
    zitemtree* merged = nullptr;
    for (zitem* l : loops) {
      zitemtree* t = treeof(doc, icopyitemlist_impl(l, nullptr));
      if (t == nullptr) continue;
      offsettreeloops(d2, t);
      if (rest != nullptr) {
        zitem* ri = nullptr;
        // The list still belongs to rest; takeout only reads it, so the same tree serves the next
        // panel.
        gettreeitems(rest, &ri);
        t = takeout(doc, t, ri);
      }
      // Shrink, drop what is thin, grow back. With d1 = d2 = 2, b is 0.8254, so a strip narrower
      // than about 1.65 closes up while wider areas get their edges back.
      offsettreeloops(-b, t);
      zitem* kept = dropthinregions(itemsof(&t));
      t = treeof(doc, kept);
      offsettreeloops(b, t);
      // A panel may be gone altogether by now; the helpers above pass a null tree through, and the
      // round ends here.
      if (t == nullptr) continue;
      if (merged == nullptr) {
        merged = t;
      } else {
        mergeitemtrees(0.01f, t, merged);
        if (!msgok()) clearmsg();
      }
    }
    if (rest != nullptr) ideletetree_impl(&rest);
    made = itemsof(&merged);
  }
  freeloops();
  const int rule = varnishrulecode(doc);
  // Both branches meet here, so the rule, the pointage of 1 set for the inset and the bridges are
  // put right in one place. The rule goes on before the bridges are reset.
  for (zitem* it = made; it != nullptr; it = it->next) {
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
      ashdr(it)->typecode = static_cast<int16_t>(rule);
      if (it->type == ITEM_BEZIER) asbezier(it)->flag = 0;
      else asline(it)->pointage = 0;
    }
    if (it->type == ITEM_LINE) resetitembridges(doc, it);
  }
  *result = made;
  return made != nullptr ? 1 : 0;
}

// Works without the command's state: the points come from text and the filter is a local copy, so
// commandfilter is not touched. Text that does not parse or holds over 100 points gives 0, and
// since the code is cleared, the return value has to be checked.
int imakevarnish_impl(zdoc_tag* doc, zview_tag* view, float d1, float d2, const char* pointtext, zitem** result) {
  *result = nullptr;
  std::vector<zcoord_tag> points;
  int made = 0;
  if (parsepointlist(pointtext, &points) && points.size() <= static_cast<size_t>(kMaxArtPoints)) {
    zseldata filter;
    iinitseldata_impl(&filter);
    if (view != nullptr) icopyseldata_impl(&view->viewfilter, &filter);
    made = makevarnish(doc, points, &filter, d1, d2, result);
    idelseldata_impl(&filter);
  }
  clearmsg();
  return made;
}

// Reads and checks the distances before anything is built, takes the panels from the selection
// (LOOP) or from typed points, and adds the finished chain as one section.
void cmdbleed() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  openundostep(doc);
  const float f = unitfactor(doc);
  // Without OFFset there are no distances to build from.
  if (!haskey(KEY_OFFSET) || keyslot(KEY_OFFSET).valuecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  const zkeyslot& o = keyslot(KEY_OFFSET);
  const bool four = o.valuecount >= 4;
  float d1 = 0, d2 = 0, d3 = 0, d4 = 0, join = 0;
  getvaluelength(o.firstvalue, &d1, f);
  // One value serves for three distances, and a second is used only together with a third: 3 gives
  // 3, 3, 3, while 3, 2, 1 gives 3, 2, 1. d4 stays 0 without a fourth value.
  d2 = d3 = d1;
  if (o.valuecount >= 3) {
    getvaluelength(o.firstvalue + 1, &d2, f);
    getvaluelength(o.firstvalue + 2, &d3, f);
  }
  if (four) getvaluelength(o.firstvalue + 3, &d4, f);
  if (!msgok()) {
    unparsekeyword(KEY_OFFSET, f);
    return;
  }
  if (haskey(KEY_JOIN) && keyslot(KEY_JOIN).valuecount > 0) {
    getvaluelength(keyslot(KEY_JOIN).firstvalue, &join, f);
    if (!msgok()) {
      unparsekeyword(KEY_JOIN, f);
      return;
    }
  }
  buildselfilter(doc);
  if (!msgok()) {
    idelseldata_impl(&commandfilter);
    return;
  }
  dieruleselfilter(&commandfilter);
  // Overlay types are let through only with a fourth distance, which makebleedoutline uses to
  // inset varnish outlines.
  if (four) addoverlayfiltertypes(&commandfilter);
  const bool loop = haskey(KEY_LOOP);
  std::vector<zcoord_tag> points;
  zflapoutputs flaps;
  if (loop) {
    int marked = -1;
    panelswithflaps(&commandfilter, doc, nullptr, nullptr, false, four, &flaps, &marked);
    // Panels found by LOOP are held to the limit that readpoints sets for typed points.
    if (msgok() && flaps.outlines.size() > static_cast<size_t>(kMaxArtPoints)) setmsg("UIDSUR");
  } else {
    // The result needs no test: false comes with a message code, and the msgok() below then skips
    // the building.
    readpoints(f, &points);
  }
  std::vector<zitem*> panels;
  zitem* chain = nullptr;
  int made = 0;
  if (msgok()) {
    zbleedrequest r;
    r.filter = &commandfilter;
    r.perrule = true;
    if (loop) {
      // Only borrowed: makebleedoutline copies the outlines, and flaps frees its own afterwards.
      r.outlines = flaps.outlines.data();
      r.count = static_cast<int>(flaps.outlines.size());
      r.usegiven = true;
    } else {
      // No points is a valid request: the bleed then runs round the design with no panel taken
      // out.
      r.points = points.empty() ? nullptr : points.data();
      r.count = static_cast<int>(points.size());
    }
    r.d1 = d1;
    r.d2 = d2;
    r.d3 = d3;
    r.d4 = d4;
    r.reach = join;
    r.fourdistances = four;
    made = makebleedoutline(doc, r, &panels, &chain);
  }
  idelseldata_impl(&commandfilter);
  freeflapoutputs(&flaps);
  for (zitem*& p : panels) idelitemlist_impl(&p);
  if (made != 1 || chain == nullptr || !msgok()) {
    idelitemlist_impl(&chain);
    return;
  }
  int number = 0;
  zitemtree* parent = additematcurrent(1, "BL", chain, 1000, 1, &number);
  if (parent == nullptr || !msgok()) return;
  zitemtree* node = nullptr;
  finditembynum(parent, number, &node);
  // The class goes on before undorecordnode, so that the recorded node carries it.
  setbleedsectionclass(node);
  if (node != nullptr) undorecordnode(doc, node);
  hintredrawall();
}

// Unlike the bleed command this one needs points, while OFFset may be missing; both distances are
// then 0 and the panels are neither grown nor inset.
void cmdvarnish() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  openundostep(doc);
  const float f = unitfactor(doc);
  std::vector<zcoord_tag> points;
  if (!readpoints(f, &points)) return;
  if (points.empty()) {
    setmsg("UIDMIS");
    return;
  }
  float d1 = 0, d2 = 0;
  if (haskey(KEY_OFFSET) && keyslot(KEY_OFFSET).valuecount > 0) {
    const zkeyslot& o = keyslot(KEY_OFFSET);
    getvaluelength(o.firstvalue, &d1, f);
    // One value serves both: -2 gives d1 = d2 = -2, and as 2 > -2 makevarnish takes its inset
    // branch.
    d2 = d1;
    if (o.valuecount >= 2) getvaluelength(o.firstvalue + 1, &d2, f);
    if (!msgok()) {
      unparsekeyword(KEY_OFFSET, f);
      return;
    }
  }
  buildselfilter(doc);
  zitem* items = nullptr;
  int made = 0;
  if (msgok()) made = makevarnish(doc, points, &commandfilter, d1, d2, &items);
  idelseldata_impl(&commandfilter);
  if (made != 1 || items == nullptr || !msgok()) {
    idelitemlist_impl(&items);
    return;
  }
  int number = 0;
  zitemtree* parent = additematcurrent(1, "VA", items, 1000, 1, &number);
  if (parent == nullptr || !msgok()) return;
  zitemtree* node = nullptr;
  finditembynum(parent, number, &node);
  setbleedsectionclass(node);
  if (node != nullptr) undorecordnode(doc, node);
  hintredrawall();
}

namespace {

// kStackFirst is where the stack's sub-sections begin in the parent; kStackLast is the number
// inside a sub-section from which an item can no longer be moved up by 100.
constexpr int kStackFirst = 15000;
constexpr int kStackLast = 29500;

// The direct content of a section (leaves, sections and includes) in
// number order; the inner nodes that held them go back to the pool and the
// section is left empty.
std::vector<zitemtree*> takecontent(zitemtree* section) {
  std::vector<zitemtree*> out;
  std::vector<zitemtree*> inner;
  std::vector<zitemtree*> work;
  // Right before left, because the last one pushed is popped first; this is what gives number
  // order.
  if (section->right != nullptr) work.push_back(section->right);
  if (section->left != nullptr) work.push_back(section->left);
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    // A node with a header is a section and is taken whole, its own content unopened.
    if (n->kind == TREE_LEAF || n->header != nullptr) {
      n->parent = nullptr;
      out.push_back(n);
      continue;
    }
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
    inner.push_back(n);
  }
  // The links are cleared before pooling, so that a pooled node no longer points at content now
  // held in out.
  for (zitemtree* n : inner) {
    n->left = n->right = nullptr;
    n->kind = TREE_INNER;
    pooltreenode(&n);
  }
  section->left = section->right = nullptr;
  clearextent(&section->extent);
  section->hasconstr = 0;
  return out;
}

// The node's range and the number on a leaf's item have to agree; a section end item is left as it
// is.
void setnodenumber(zitemtree* n, int number) {
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type != ITEM_SECEND) {
    ashdr(n->item)->itemnum = static_cast<uint16_t>(number);
  }
}

}  // namespace

// With items 100, 200, 300 and 300 chosen, 100 and 200 become 200 and 300 and the chosen one
// becomes 100. An item too high to move up is carried into the next sub-section of the stack.
void cmdsendback() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  openundostep(doc);
  zview_tag* view = getcurview();
  if (!haskey(kFreeValuesKey)) {
    setmsg("UIDMIS");
    return;
  }
  // The item as a reference: its section relative to the working section
  // and its number.
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, view != nullptr ? &view->workenv : &doc->workenv);
  if (!msgok() || refs == nullptr || refs->ranges == nullptr) {
    idelselitemlst_impl(&refs);
    if (msgok()) setmsg("UIDMIS");
    return;
  }
  zenviron env;
  // Place and number are copied out before the reference list that holds them is deleted.
  icopyenviron_impl(&refs->env, &env);
  const int number = refs->ranges->from;
  idelselitemlst_impl(&refs);
  zitemtree* section = env.node;
  zitemtree* parent = section != nullptr && section->header != nullptr ? section->header->parentnode : nullptr;
  zitemtree* node = nullptr;
  if (section != nullptr) finditembynum(section, number, &node);
  if (node == nullptr || parent == nullptr) {
    setmsg("UILNEX");
    return;
  }
  const int last = lastitemnum(parent);
  std::vector<zitemtree*> stack;
  for (int n = nextitemnum(parent, kStackFirst, nullptr); n <= last && n <= 30000;
       n = nextitemnum(parent, n + 1, nullptr)) {
    zitemtree* sub = nullptr;
    finditembynum(parent, n, &sub);
    // Leaves and includes in this range are not part of the stack and keep their numbers.
    if (sub != nullptr && sub->header != nullptr && sub->kind != TREE_INCLUDE) stack.push_back(sub);
  }
  if (stack.empty()) {
    setmsg("UILNEX");
    return;
  }
  // The stack's last sub-section has nowhere to pass its last item on to.
  int lastnum = lastitemnum(stack.back());
  // When the chosen item is itself the last, its place falls free and the one before it decides:
  // with 100 and 29500 and 29500 chosen, lastnum is 100 and the move goes ahead.
  if (stack.back() == section && lastnum == number) lastnum = previtemnum(section, number - 1, nullptr);
  if (lastnum >= kStackLast) {
    setmsg("UILEXT");
    return;
  }
  // Saved before the first change and recorded after the last one; every change to the tree has to
  // stay between the two calls.
  undosaverangein(nullptr, doc, parent, kStackFirst, last);
  unlinktreenode(node);
  zitemtree* carried = node;
  for (zitemtree* sub : stack) {
    std::vector<zitemtree*> content = takecontent(sub);
    zitemtree* overflow = nullptr;
    // An item at 29500 or above leaves its sub-section and becomes number 100 of the next.
    if (!content.empty() && content.back()->firstnum >= kStackLast) {
      overflow = content.back();
      content.pop_back();
    }
    // Moved up before the carried item is numbered, or 100 could occur twice.
    for (zitemtree* c : content) setnodenumber(c, c->firstnum + 100);
    if (carried != nullptr) {
      setnodenumber(carried, 100);
      content.insert(content.begin(), carried);
    }
    buildsectioncontent(sub, content.data(), static_cast<int>(content.size()));
    carried = overflow;
  }
  undorecordrangein(nullptr, doc, parent, kStackFirst, last);
  hintredrawall();
}
