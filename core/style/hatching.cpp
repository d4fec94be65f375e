/*
 * Builds hatching inside closed loops and keeps the parts of a hatch section: its lines, outline
 * and text. hatchloops is the way in: it sends loop trees either to the line hatcher or to
 * patternhatch, which tiles a design over the area and clips it to the loops. The loop trees are
 * used up on the way. The other functions choose boundary items, find a label point and manage the
 * named sub-sections under the hatch.
 */
#include "core/style/hatching.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/hatchlines.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/textitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/style/fonts.h"
#include "core/ws/tempdocs.h"

namespace {

constexpr float kTol = 0.005f;

// Starts inverted, so the first real extent sets all four sides; items whose extent was never set
// are skipped. A list with none stays inverted, with xmin above xmax.
void listextent(const zitem* list, zsize_tag* e) {
  *e = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag x;
    itemextent(nullptr, i, 1, &x);
    if (x.xmin >= 1e10f) continue;
    if (x.xmin < e->xmin) e->xmin = x.xmin;
    if (x.xmax > e->xmax) e->xmax = x.xmax;
    if (x.ymin < e->ymin) e->ymin = x.ymin;
    if (x.ymax > e->ymax) e->ymax = x.ymax;
  }
}

void transformlist(const ztransform_tag* t, zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(t, i);
}

// The items of a tree taken over; the nodes are released.
zitem* takeitems(zitemtree** tree) {
  if (tree == nullptr || *tree == nullptr) return nullptr;
  zitem* items = nullptr;
  gettreeitems(*tree, &items);
  releasetree(tree);
  return items;
}

// Other item types and a null item leave the three values alone, so the caller's defaults stand.
void codesof(const zitem* item, int* rulecode, int* pointage, int* subtype) {
  if (item == nullptr) return;
  if (item->type == ITEM_LINE) {
    *rulecode = asline(item)->typecode;
    *pointage = asline(item)->pointage;
    *subtype = asline(item)->bridgeset;
  } else if (item->type == ITEM_BEZIER) {
    *rulecode = asbezier(item)->typecode;
    *pointage = asbezier(item)->pointage;
    *subtype = asbezier(item)->flag;
  }
}

}  // namespace

// Writes each run of accepted numbers as "from..to", a single number included: true, true, false,
// true becomes " 0..1  3..3". Text longer than size is cut off.
void formatrangeset(const bool* accepted, int count, char* out, int size) {
  std::string text;
  for (int i = 0; i < count;) {
    if (!accepted[i]) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 < count && accepted[j + 1]) ++j;
    if (!text.empty()) text.push_back(' ');
    text += " " + std::to_string(i) + ".." + std::to_string(j);
    i = j + 1;
  }
  std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

// The boundary may use rule types 0 to 272 except those listed, and item classes from the short
// list or from 1000 up.
void loopboundaryfilter(zseldata* filter) {
  bool types[273];
  for (int t = 0; t <= 272; ++t)
    types[t] = !(t == 17 || t == 23 || t == 24 || (t >= 31 && t <= 34) || t == 215);
  bool classes[26] = {};
  for (int c : {0, 1, 2, 7, 10, 14, 15, 16, 18}) classes[c] = true;
  char typetext[256];
  char classtext[256];
  formatrangeset(types, 273, typetext, sizeof typetext);
  // Ten bytes are held back for the open range appended next, which needs nine with its
  // terminator.
  formatrangeset(classes, 26, classtext, sizeof classtext - 10);
  std::strcat(classtext, "  1000..");
  parsetypeset(filter, classtext, typetext);
}

bool chainendsmeet(const zitem* chain) {
  if (chain == nullptr) return false;
  zcoord_tag start, end;
  chainends(chain, &start, &end);
  // The gap is judged in x and y separately: ends 0.004 apart in both directions still meet.
  return std::fabs(end.x - start.x) < kTol && std::fabs(end.y - start.y) < kTol;
}

// A lone full circle gives the centre of its extent, a closed chain a point inside it, and an open
// chain the point at half its length. A null chain gives the origin.
zcoord_tag chainlabelpoint(const zitem* chain) {
  zcoord_tag p{0.0f, 0.0f};
  if (chain == nullptr) return p;
  if (chain->next == nullptr && isfullcircle(chain)) {
    zsize_tag e;
    itemextent(nullptr, chain, 1, &e);
    return zcoord_tag{(e.xmin + e.xmax) / 2.0f, (e.ymin + e.ymax) / 2.0f};
  }
  if (chainendsmeet(chain)) {
    findinsidepointchain(chain, &p);
    return p;
  }
  pointalongchain(const_cast<zitem*>(chain), listlength(chain) / 2.0f, &p);
  return p;
}

// Follows left links through inner nodes only. When a sub-section comes first, the result is null
// rather than an item from inside it.
zitem* firstsectionitem(zitemtree* section) {
  if (section == nullptr) return nullptr;
  zitemtree* n = section->left;
  while (n != nullptr && n->kind == TREE_INNER) n = n->left;
  return n != nullptr && n->kind == TREE_LEAF ? n->item : nullptr;
}

zitem* lastsectionitem(zitemtree* section) {
  if (section == nullptr) return nullptr;
  // A node without a right child has its last entry on the left.
  zitemtree* n = section->right != nullptr ? section->right : section->left;
  while (n != nullptr && n->kind == TREE_INNER) n = n->right != nullptr ? n->right : n->left;
  return n != nullptr && n->kind == TREE_LEAF ? n->item : nullptr;
}

// Looks a part up without a trace: the present message is set aside and put back, so a part that
// is not there raises no error.
zitemtree* findhatchpart(zitemtree* node, const char* name) {
  if (node == nullptr) return nullptr;
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  clearmsg();
  zitemtree* found = findsubsection(node, name);
  std::memcpy(gwork->messagecode, keep, 6);
  return found;
}

zitemtree* addhatchsubsection(zitemtree* section, const char* name, zitemtree* node, int number) {
  if (section == nullptr) return nullptr;
  if (node == nullptr) node = newtreenode();
  // Without a number given, the new section goes 100 after the last one: after 300 comes 400.
  if (number <= 0) number = lastitemnum(section) + 100;
  addsectionnode(node, name, number, section);
  if (node->header != nullptr) node->header->parentnode = section;
  updateancestors(node);
  return node;
}

// Gives every line and Bezier of the outline rule type 99 and the pointage of its first item, and
// takes the bridges off.
void hidehatchoutline(zitemtree* outline) {
  if (outline == nullptr) return;
  zitem* first = nullptr;
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(outline, ht);
  // Ends the chain at the flattened tail, so the loops below cannot run on past the outline.
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  first = ht[0];
  int rulecode = 0, pointage = 0, subtype = 0;
  codesof(first, &rulecode, &pointage, &subtype);
  for (zitem* i = first; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      zlineitem* l = asline(i);
      l->typecode = 99;
      l->pointage = static_cast<int16_t>(pointage);
      l->bridgeset = 0;
      setitembridges(nullptr, i);
    } else if (i->type == ITEM_BEZIER) {
      zbezieritem* b = asbezier(i);
      b->typecode = 99;
      b->pointage = static_cast<int16_t>(pointage);
      b->flag = 0;
    }
  }
  // The tree owns the items: their links are its business again.
  for (zitem* i = first; i != nullptr;) {
    // The next item is fetched before the link is cleared, or the walk would stop after one item.
    zitem* n = i->next;
    i->next = nullptr;
    i = n;
  }
}

namespace {

// Stores one value as a text item of height 0 in a sub-section of its own. Numbers travel in the
// item's angle and width scale, not in its text.
void addcarrier(zdoc_tag* doc, zitemtree* text, const char* name, const char* value, float angle, float widthscale,
                zcoord_tag at) {
  zitem* item = nullptr;
  const ztextsas sas{0.0001f, angle, 0.0f};
  newtextitem(getfont(doc, 99), 0.0f, widthscale, value, static_cast<int>(std::strlen(value)), at, sas, 99, &item);
  if (item == nullptr) return;
  zitemtree* holder = addhatchsubsection(text, name);
  ashdr(item)->itemnum = 100;
  additemnode(doc, item, holder, nullptr);
}

}  // namespace

void puthatchtext(const zitem* boundary, zitemtree* hatch, const char* name, const char* patternfile, bool nohatch,
                  float angle, bool cross, float crossangle, float scale) {
  if (boundary == nullptr || hatch == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(boundary, &tail);
  // All carriers share the label point of the boundary.
  const zcoord_tag at = chainlabelpoint(copy);
  idelitemlist_impl(&copy);
  zitemtree* text = findhatchpart(hatch, "TEXT");
  // An existing text section is emptied and used again, so a second call replaces the values
  // instead of adding to them.
  if (text != nullptr) {
    cleartreenode(text);
    updateancestors(text);
  } else {
    text = addhatchsubsection(hatch, "TEXT");
  }
  if (name != nullptr && name[0] != '\0') addcarrier(doc, text, "NAME", name, 0.0f, 1.0f, at);
  if (patternfile != nullptr && patternfile[0] != '\0') addcarrier(doc, text, "PFILE", patternfile, 0.0f, 1.0f, at);
  // The text is just the word; the hatch angle is the item's angle and the scale its width scale.
  if (!nohatch) addcarrier(doc, text, "HATANG", "HATANG", angle, scale, at);
  if (cross) addcarrier(doc, text, "CRSANG", "CRSANG", crossangle, 1.0f, at);
}

// Cuts rows first, then columns, to keep items * columns * rows within the limit. If the limit
// were 1000, 10 items in 20 columns and 30 rows would be cut to 1000 / 200 = 5 rows, and the
// columns would then fit at 1000 / 50 = 20.
void patterngrid(unsigned items, unsigned* columns, unsigned* rows) {
  if (items < 1) return;
  if (*columns != 0) {
    const unsigned cap = kMaxPatternItems / (items * *columns);
    if (*rows > cap) *rows = cap;
  }
  if (*rows != 0) {
    const unsigned cap = kMaxPatternItems / (items * *rows);
    if (*columns > cap) *columns = cap;
  }
}

// Lays the pattern as an upright grid: the loops are turned by -angle, the tiles are laid and
// clipped there, and the result is turned back. The loop tree is taken over at once, even when
// nothing gets hatched.
void patternhatch(zitemtree** loops, zitemtree* target, float scale, float gap, float angle, bool cross,
                  bool takecodes, int rulecode, int pointage, int subtype, const char* patternfile) {
  zdoc_tag* doc = getcurdoc();
  zitem* items = takeitems(loops);
  if (doc == nullptr || target == nullptr || items == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  ztransform_tag turn;
  rottransf(-angle, &turn);
  transformlist(&turn, items);
  zsize_tag big;
  listextent(items, &big);
  // The codes must be read now, while the boundary is still a plain list; the first item decides
  // for the whole hatch.
  if (takecodes) codesof(items, &rulecode, &pointage, &subtype);
  zitemtree* tree = nullptr;
  buildlooptree(&items, &tree);
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t openparts = 0;
  zholesec* groups = nullptr;
  int16_t count = 0, strokeflag = 0;
  formloops(0, gap, &tree, &gapitems, &gross, &net, &openparts, &groups, &count, &strokeflag);
  ideletetree_impl(&tree);
  idelitemlist_impl(&gapitems);
  if (groups == nullptr) return;
  mergeloopgroups(groups);
  zitem* pattern = patternfile != nullptr && patternfile[0] != '\0' ? loadtempdesign(patternfile, 3) : nullptr;
  // Cleared whether or not the design was loaded, so a missing pattern gives no hatch and no
  // message.
  clearmsg();
  if (pattern == nullptr) {
    deletelooplist(&groups);
    return;
  }
  ztransform_tag grow = identitytrans;
  scaletransmatrix(scale, &grow);
  transformlist(&grow, pattern);
  zsize_tag tile;
  // Measured before the frame items are removed, so the frame sets the tile size and with it any
  // space around the drawn items.
  listextent(pattern, &tile);
  ztransform_tag tocorner = identitytrans;
  tocorner.tx = -tile.xmin;
  // The tile's top left corner goes to the origin, so a copy moved to the top left of the area
  // hangs down and to the right from there.
  tocorner.ty = -tile.ymax;
  transformlist(&tocorner, pattern);
  // Rule type 0 frames the tile without being laid.
  zitem* frame = extractitemsbyrule(0, &pattern);
  idelitemlist_impl(&frame);
  const float w = std::fabs(tile.xmax - tile.xmin);
  const float h = std::fabs(tile.ymax - tile.ymin);
  const unsigned n = static_cast<unsigned>(countlist(pattern));
  if (n == 0 || w <= 0.0f || h <= 0.0f) {
    idelitemlist_impl(&pattern);
    deletelooplist(&groups);
    return;
  }
  // The cast cuts the fraction off and the extra tile covers the rest: an area 10 wide with tiles
  // of 3 gets 3 + 1 = 4 columns, reaching 12.
  unsigned nc = static_cast<unsigned>((big.xmax - big.xmin) / w) + 1;
  unsigned nr = static_cast<unsigned>((big.ymax - big.ymin) / h) + 1;
  patterngrid(n, &nc, &nr);
  zitem* laid = nullptr;
  zitem* laidtail = nullptr;
  for (unsigned c = 0; c < nc; ++c) {
    for (unsigned r = 0; r < nr; ++r) {
      zitem* tail = nullptr;
      zitem* copy = icopyitemlist_impl(pattern, &tail);
      ztransform_tag move = identitytrans;
      move.tx = big.xmin + static_cast<float>(c) * w;
      move.ty = big.ymax - static_cast<float>(r) * h;
      transformlist(&move, copy);
      // Laid items take the hatch's codes in place of those of the pattern design.
      setlistattrs(copy, pointage, rulecode, subtype);
      if (laid == nullptr) laid = copy;
      else laidtail->next = copy;
      laidtail = tail;
    }
  }
  idelitemlist_impl(&pattern);
  // Clipped in runs so that no one clip works on more than a batch.
  zitem* result = nullptr;
  while (laid != nullptr) {
    zitem* run = laid;
    zitem* last = laid;
    for (int k = 1; k < kPatternClipBatch && last->next != nullptr; ++k) last = last->next;
    laid = last->next;
    last->next = nullptr;
    zitem* kept = nullptr;
    for (zholesec* g = groups; g != nullptr; g = g->next) {
      zitem* t2 = nullptr;
      // Clipping changes the list it is given, so each loop group gets its own copy of the run and
      // the last one takes the run itself.
      zitem* piece = g->next != nullptr ? icopyitemlist_impl(run, &t2) : run;
      if (g->next == nullptr) run = nullptr;
      clipitemsbyloops(g->items, 1, &piece);
      iappitemlist_impl(piece, &kept);
    }
    idelitemlist_impl(&run);
    iappitemlist_impl(kept, &result);
  }
  deletelooplist(&groups);
  if (result == nullptr) return;
  // Only now do the items return to the real position of the boundary.
  ztransform_tag back;
  rottransf(angle, &back);
  transformlist(&back, result);
  zitemtree* made = treefromitems(doc, result);
  if (made == nullptr) return;
  addhatchsubsection(target, cross ? "CROSSL" : "HATL", made);
  // When the current view is working in this very section, its item number moves past the new
  // sub-section.
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node == target) advancecuritemnum(target);
}

// Runs the wanted hatch and cross hatch, each on its own loop tree because each uses its tree up.
void hatchloops(const zhatchargs& a, zitemtree** loops, zitemtree* target, zitemtree** crossloops) {
  // A scale of 0, a negative one or one too small to use counts as 1.
  const float scale = a.scale < 0.005f ? 1.0f : a.scale;
  if (a.patternmode) {
    if (a.cross)
      patternhatch(crossloops, target, scale, a.gap, a.crossangle, true, a.takecodes, a.rulecode, a.pointage,
                   a.subtype, a.patternfile);
    if (a.draw)
      patternhatch(loops, target, scale, a.gap, a.angle, false, a.takecodes, a.rulecode, a.pointage, a.subtype,
                   a.patternfile);
  } else if (a.draw || a.cross) {
    if (a.draw)
      hatchlinesinloops(loops, target, a.spacing * scale, a.angle, a.gap, false, a.takecodes, a.rulecode, a.pointage,
                        a.subtype);
    // Cross lines are left out once the first set has raised a message.
    if (a.cross && msgok())
      hatchlinesinloops(crossloops, target, a.spacing * scale, a.crossangle, a.gap, true, a.takecodes, a.rulecode,
                        a.pointage, a.subtype);
  }
  // Deletes the trees that no branch took, so the caller gives up both in every case.
  if (loops != nullptr) ideletetree_impl(loops);
  if (crossloops != nullptr) ideletetree_impl(crossloops);
}
