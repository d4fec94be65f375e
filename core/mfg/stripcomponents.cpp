/*
 * Makes numbered sections for components placed on the strip boards, maps component file names to
 * section classes through the document's text variables, and rebuilds the alignment marks below a
 * component. registercomponent drives this: it walks the section with zregister, which gathers
 * marks bottom up and closes each component level in finishcomponent, and then gives the top
 * section the class of its file. Items are copied out of the tree into new lists, and a list
 * handed to a tree belongs to that tree from then on. The remaining functions answer questions
 * about marks, outlines and extents.
 */
#include "core/mfg/stripcomponents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/func/listings.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/malecells.h"
#include "core/mfg/reseq.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;
constexpr int16_t kRuleMarkLower = 203;
constexpr int16_t kRuleMarkOther = 204;

// Include nodes are refused, so the walks below do not change sections inside an included design.
bool issection(const zitemtree* n) { return n != nullptr && n->header != nullptr && n->kind != TREE_INCLUDE; }
bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }
// Class 700 is the plain element and not a component; 701 and 799 are the first and last that
// pass.
bool iscomponentclass(int c) { return c > kClassPlainElement && c <= kClassPlainElement + kMaxComponentClasses; }

// Copies depth first, left branch before right, so the copies keep the order of the tree. A
// negative rule takes every line and bezier.
void copyrules(const zitemtree* node, int16_t rule, zitem** head, zitem** tail) {
  if (node == nullptr || node->kind == TREE_INCLUDE) return;
  if (node->kind == TREE_LEAF) {
    if (isrule(node->item) && (rule < 0 || ruleof(node->item) == rule))
      appenditemtail(icopyitem_impl(node->item), head, tail);
    return;
  }
  copyrules(node->left, rule, head, tail);
  copyrules(node->right, rule, head, tail);
}

// Starts at the two children, so the kind of the section node itself is not tested and an include
// node passed in is still read. The new list belongs to the caller and is null when nothing
// matches.
zitem* rulesbelow(const zitemtree* section, int16_t rule) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  if (section != nullptr) {
    copyrules(section->left, rule, &head, &tail);
    copyrules(section->right, rule, &head, &tail);
  }
  return head;
}

void transformall(zitem* list, const ztransform_tag& t) {
  for (zitem* it = list; it != nullptr; it = it->next) itranspitem_impl(&t, it);
}

float unitscale() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

// The file name without its directory and extension.
void basename(const char* file, char* out, size_t size) {
  const char* b = file;
  for (const char* p = file; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') b = p + 1;
  // The name is cut to the buffer before the dot is searched for, and the last dot is the one that
  // counts: "dir/box.v2.mfg" gives "box.v2".
  std::snprintf(out, size, "%s", b);
  if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

// Compares the start of the first item with the end of the last, each axis by itself, so the items
// must already be in running order.
bool closedchain(const zitem* list) {
  if (list == nullptr) return false;
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return std::fabs(s.x - e.x) <= kTol && std::fabs(s.y - e.y) <= kTol;
}

// After a deletion l stays on the same link, so several short items in a row all go.
void dropshort(zitem** list) {
  for (zitem** l = list; *l != nullptr;) {
    if (itemlength(*l) < kTol) {
      zitem* gone = *l;
      *l = gone->next;
      ideleteitem_impl(&gone);
    } else {
      l = &(*l)->next;
    }
  }
}

// The marks of one rule type in the component's frame, left to right.
zitem* sortedmarks(zitem** list, int16_t rule, const ztransform_tag& p) {
  zitem* marks = extractitemsbyrule(rule, list);
  if (marks == nullptr) return nullptr;
  // Left to right is meant in the component's own frame. For a component turned by 180 degrees
  // that is right to left in the document, so the marks are taken into the frame, ordered there
  // and brought back.
  transformall(marks, invertedtrans(p));
  orientlinesleftright(marks);
  sortlinesbyx(&marks);
  transformall(marks, p);
  return marks;
}

// Takes over the items in every case: with no parent, or a number outside 1 to 30000, they are
// deleted here and null is returned. Callers must not touch the list afterwards.
zitemtree* addlist(zdoc_tag* doc, zitemtree* parent, zitem* items, const char* name, int number, int16_t cls) {
  if (items == nullptr || parent == nullptr || number < 1 || number > 30000) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  zitemtree* t = nullptr;
  treeadditems(doc, items, 0, &t);
  if (t == nullptr) return nullptr;
  addsectionnode(t, name, number, parent);
  t->header->classcode = cls;
  return t;
}

// The state shared by one recursive walk: doc receives the classes, source is the document whose
// class numbers the placed sections still carry, placement leads from the component's frame to the
// document, and split asks for outline and marks in separate sections.
struct zregister {
  zdoc_tag* doc;
  zdoc_tag* source;
  ztransform_tag placement;
  bool split;

  // Finishes a component level: its marks rebuilt in a new "ALIGN".
  void finishcomponent(zitemtree* section, zitem* k) {
    // Short items go first, so that a mark of practically no length does not count as an existing
    // mark below.
    dropshort(&k);
    if (k == nullptr) return;
    zitem* own = extractitemsbyrule(kRuleMarkLower, &k);
    const bool hadmarks = own != nullptr;
    bool circle = false;
    if (!hadmarks) {
      zitem* outline = nullptr;
      zitem* tail = nullptr;
      for (const zitem* it = k; it != nullptr; it = it->next)
        if (ruleof(it) == kRuleElementOutline) appenditemtail(icopyitem_impl(it), &outline, &tail);
      // A circle encloses the largest area for its length, so an outline reaching 99.8 percent of
      // that area is taken as a circle. For length 100 the radius is 15.92 and the full area
      // 795.8: an outline with area 794.5 passes, a square with 625 does not.
      const float l = listlength(outline);
      const float r = l / (2.0f * kPi);
      circle = outline != nullptr && std::fabs(calcchainarea(outline)) >= kPi * r * r * 0.998f;
      idelitemlist_impl(&outline);
      if (!circle) {
        // The lower half is lower in the component's frame, not in the document. All of k moves
        // there and back together, so the new marks end up in document coordinates with the rest.
        transformall(k, invertedtrans(placement));
        iappitemlist_impl(componentlowermarks(k), &k);
        transformall(k, placement);
      }
    }
    iappitemlist_impl(own, &k);
    zitem* o = nullptr;
    // With split, the outline goes to "CL" and the remaining items to "AL". A circle without marks
    // stays whole in a single "ALIGN" section.
    if (split && !circle) o = extractitemsbyrule(kRuleElementOutline, &k);
    const int number = lastitemnum(section) + 10;
    if (o != nullptr) {
      zitemtree* align = addboardsection(section, "ALIGN", number);
      addlist(doc, align, o, "CL", 100, 0);
      if (k != nullptr) addlist(doc, align, k, "AL", 200, kBoardClassMarked);
    } else {
      addlist(doc, section, k, "ALIGN", number, circle && !hadmarks ? 0 : kBoardClassMarked);
    }
  }

  // The marks gathered below the section, in order of the sections left.
  void visit(zitemtree* section, bool component, zitem** k) {
    // Read before the class may be renumbered below. The later test on cls needs the class the
    // section came with.
    const int cls = section->header->classcode;
    if (iscomponentclass(cls)) {
      if (source != nullptr) {
        char var[40], name[kVarTextSize + 1];
        std::snprintf(var, sizeof var, "STCOM.C%d.W$", cls - kClassPlainElement);
        // The class number belongs to the source document and is translated by name. If class 703
        // there names "box" and "box" is class 701 here, the section becomes 701. When no class is
        // free the old number stays.
        if (gettextvarbyname(source, var, name) != 0) {
          const int n = componentclassof(doc, name);
          if (n >= 1 && n <= kMaxComponentClasses) section->header->classcode = static_cast<int16_t>(kClassPlainElement + n);
        }
        clearmsg();
      }
      component = true;
    }
    zitem* own = nullptr;  // the marks of a component level collect here
    // A component level, or the top call with its null k, collects into its own list; any other
    // level passes its marks up to the caller's list. The top call must therefore come with
    // component true, or there would be no list to collect into.
    zitem** into = component && (iscomponentclass(cls) || k == nullptr) ? &own : k;
    zitem* mine = nullptr;
    zitem* tail = nullptr;
    // Numbers are noted during the walk and acted on after it, because deleting items or visiting
    // children changes the tree being walked.
    std::vector<int> numbers;
    std::vector<int> sections;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        const zitem* it = n->item;
        if (it == nullptr || it->type != ITEM_LINE) return;
        const int16_t r = ruleof(it);
        if (r != kRuleElementOutline && r != kRuleMarkLower && r != kRuleMarkOther) return;
        // Copies are collected, since the originals are deleted by number further down.
        appenditemtail(icopyitem_impl(it), &mine, &tail);
        numbers.push_back(n->firstnum);
      } else if (issection(n)) {
        sections.push_back(n->firstnum);
      }
    });
    for (int number : sections) {
      zitemtree* c = nullptr;
      // Looked up afresh by number, as visiting an earlier child may have rearranged the nodes.
      finditembynum(section, number, &c);
      if (issection(c)) visit(c, component, into);
    }
    if (mine != nullptr) {
      for (int number : numbers) deleteitembynum(section, number);
      // The level's list is put together as the 203 marks, then the 204 marks, each left to right,
      // then what remains, the outline. The children have already added theirs, so inner marks
      // come first.
      zitem* lower = sortedmarks(&mine, kRuleMarkLower, placement);
      zitem* other = sortedmarks(&mine, kRuleMarkOther, placement);
      iappitemlist_impl(other, &lower);
      iappitemlist_impl(mine, &lower);
      iappitemlist_impl(lower, into);
    }
    // Runs after the children and after the originals are deleted, so the new section is numbered
    // behind what is left.
    if (into == &own) finishcomponent(section, own);
  }
};

}  // namespace

// Classes are taken to be filled from 1 without gaps, and the search ends at the first one not
// defined. With C1 "BOX" and C2 "LID", "lid" gives true and 702, while "tab" gives false and 703.
bool findcomponentclass(zdoc_tag* doc, const char* name, int* cls) {
  *cls = 0;
  char var[40], text[kVarTextSize + 1];
  for (int k = 1; k <= kMaxComponentClasses; ++k) {
    std::snprintf(var, sizeof var, "STCOM.C%d.W$", k);
    // Without a document nothing exists, so the answer is false with class 701.
    const bool exists = doc != nullptr && gettextvarbyname(doc, var, text) != 0;
    clearmsg();
    if (!exists) {
      *cls = kClassPlainElement + k;
      return false;
    }
    if (strcasecmp(text, name) == 0) {
      *cls = kClassPlainElement + k;
      return true;
    }
  }
  return false;
}

int componentclassof(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || name == nullptr || name[0] == '\0') return 0;
  int cls = 0;
  if (findcomponentclass(doc, name, &cls)) return cls - kClassPlainElement;
  // All classes hold other files: the new one gets none rather than
  // changing what an existing class names.
  if (cls == 0) return 0;
  const int k = cls - kClassPlainElement;
  char var[40];
  // The enclosing levels "STCOM." and "STCOM.C<k>." are defined before the text variable inside
  // them is set.
  definevarbyname(doc, "STCOM.");
  std::snprintf(var, sizeof var, "STCOM.C%d.", k);
  definevarbyname(doc, var);
  std::snprintf(var, sizeof var, "STCOM.C%d.W$", k);
  settextvarbyname(doc, var, name);
  clearmsg();
  return k;
}

bool getcomponentfile(zdoc_tag* doc, int cls, char* text, int capacity) {
  // The text is emptied first, so a caller that ignores the result reads an empty name. A capacity
  // of 0 leaves the buffer alone.
  if (capacity > 0) text[0] = '\0';
  if (cls <= kClassPlainElement) return false;
  const bool found = stripcompname(doc, cls, text, capacity);
  clearmsg();
  return found;
}

// Cuts the outline at half the height of its extent and keeps the pieces that reach below. For a
// 100 by 60 rectangle standing on y = 0 the cut is at y = 30, leaving the bottom side and the
// lower halves of the two upright sides. The given items are not changed and the result belongs to
// the caller.
zitem* componentlowermarks(const zitem* items) {
  zitem* outline = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it) && ruleof(it) == kRuleElementOutline && itemlength(it) >= kTol)
      appenditemtail(icopyitem_impl(it), &outline, &tail);
  if (outline == nullptr) return nullptr;
  // Puts the pieces in running order, which closedchain relies on.
  reseqbyrule(unitscale(), &outline);
  clearmsg();
  if (!closedchain(outline)) {
    idelitemlist_impl(&outline);
    return nullptr;
  }
  zsize_tag e{};
  itemlistextent(outline, &e);
  const float mid = (e.ymin + e.ymax) / 2.0f;
  zitemtree* a = nullptr;
  zitemtree* b = nullptr;
  // From here the tree owns the outline, and deleting the tree frees it.
  treeadditems(getcurdoc(), outline, 0, &a);
  treeadditems(getcurdoc(), newlinexy(e.xmin, mid, e.xmax, mid), 0, &b);
  intersecttrees(a, b, kTol);
  clearmsg();
  zitem* pieces = nullptr;
  gettreeitems(a, &pieces);
  zitem* lower = nullptr;
  tail = nullptr;
  for (const zitem* it = pieces; it != nullptr; it = it->next) {
    if (!isrule(it)) continue;
    zsize_tag pe{};
    iitemextent_impl(it, &pe);
    // Upper pieces start at mid itself; the tolerance keeps them from being counted as lower ones
    // through rounding.
    if (pe.ymin < mid - kTol) appenditemtail(icopyitem_impl(it), &lower, &tail);
  }
  ideletetree_impl(&a);
  ideletetree_impl(&b);
  reseqbyrule(unitscale(), &lower);
  clearmsg();
  for (zitem* it = lower; it != nullptr; it = it->next) {
    ashdr(it)->typecode = kRuleMarkLower;
    if (it->type == ITEM_LINE) {
      // The pieces are copies of outline items, so bridges they brought along are removed before
      // they serve as marks.
      asline(it)->bridgeset = 0;
      setitembridges(nullptr, it);
    }
  }
  orientlinesleftright(lower);
  sortlinesbyx(&lower);
  return lower;
}

// Marks that touch end to start form one run, and each run is reduced to the middle and direction
// of the straight line between its two ends. The lowest run gives the frame its origin and x axis.
// Touching marks must follow one another in the list to be seen as one run.
void componentframe(const zitem* marks, const zitem* others, zcoord_tag* point, ztransform_tag* transform) {
  zcoord_tag q{0, 0};
  zcoord_tag u{1, 0};
  bool first = true;
  const zitem* it = marks;
  while (it != nullptr) {
    zcoord_tag s{}, e{};
    itemstartpt(it, &s);
    const zitem* last = it;
    for (const zitem* n = it->next; n != nullptr; n = n->next) {
      zcoord_tag ls{}, pe{};
      itemendpt(last, &pe);
      itemstartpt(n, &ls);
      if (std::fabs(ls.x - pe.x) > kTol || std::fabs(ls.y - pe.y) > kTol) break;
      last = n;
    }
    itemendpt(last, &e);
    const zcoord_tag m{(s.x + e.x) / 2.0f, (s.y + e.y) / 2.0f};
    const float len = std::hypot(e.x - s.x, e.y - s.y);
    const zcoord_tag d = len < kTol ? zcoord_tag{0, 0} : zcoord_tag{(e.x - s.x) / len, (e.y - s.y) / len};
    // Negative when m lies to the right of the direction u through q, which is below for a run
    // going left to right. With q (50, 20), u (1, 0) and m (50, 5) the value is -15, so the new
    // run wins.
    if (first || (m.x - q.x) * (-u.y) + (m.y - q.y) * u.x < 0.0f) {
      q = m;
      u = d;
      first = false;
    }
    it = last->next;
  }
  // Without marks the frame is not turned and sits at the middle of the other items, or at the
  // origin when there are none.
  if (first) {
    zsize_tag e{};
    itemlistextent(others, &e);
    q = others != nullptr ? zcoord_tag{(e.xmin + e.xmax) / 2.0f, (e.ymin + e.ymax) / 2.0f} : zcoord_tag{0, 0};
    u = {1, 0};
  }
  *point = q;
  // This transform leads from the frame to the document; its inverse takes q to the origin and u
  // to the x axis.
  const ztransform_tag frame{q.x, q.y, u.x, -u.y, u.y, u.x};
  *transform = invertedtrans(frame);
}

// Needs at least one item of kRuleBoardMod or 181 and allows 203 marks beside them. Items that are
// neither line nor bezier are passed over, and an empty list gives false.
bool ispinsonly(const zitem* items) {
  bool pin = false;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (!isrule(it)) continue;
    const int16_t r = ruleof(it);
    if (r == kRuleBoardMod || r == 181) pin = true;
    else if (r != kRuleMarkLower) return false;
  }
  return pin;
}

// "MOD" is made when missing, but "FSTRIP" is not: without that board the result is null.
zitemtree* getfemalemodsection(zdoc_tag* doc) {
  zitemtree* board = boardchild(doc != nullptr ? doc->rootsection : nullptr, "FSTRIP");
  if (board == nullptr) return nullptr;
  if (zitemtree* mod = boardchild(board, "MOD")) return mod;
  return addboardsection(board, "MOD", lastitemnum(board) + 100);
}

zitem* getenvironitems(const zenviron* env) {
  if (env == nullptr) return nullptr;
  zitem* items = rulesbelow(env->node, -1);
  // A section inside an included design: its items in document coordinates.
  if (env->hastransform != 0) transformall(items, env->transform);
  return items;
}

zitem* getsectionitemsofrule(zdoc_tag* doc, zitemtree* section, int16_t rule) {
  (void)doc;
  return rulesbelow(section, rule);
}

// Compares bounding boxes, not shapes: a circle and the square around it are the same here. An
// empty list matches nothing.
bool sameextent(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr) return false;
  zsize_tag ea{}, eb{};
  itemlistextent(a, &ea);
  itemlistextent(b, &eb);
  return std::fabs(ea.xmin - eb.xmin) <= kTol && std::fabs(ea.xmax - eb.xmax) <= kTol &&
         std::fabs(ea.ymin - eb.ymin) <= kTol && std::fabs(ea.ymax - eb.ymax) <= kTol;
}

zitemtree* newcomponentsection(zdoc_tag* doc, const ztransform_tag& placement) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* board = boardchild(doc->rootsection, "MSTRIP");
  if (board == nullptr) board = addboardsection(doc->rootsection, "MSTRIP", lastitemnum(doc->rootsection) + 100);
  // Only the placement's origin decides between the two branches, not the extent of the component.
  const bool inhole = findstripinsection(doc, {placement.tx, placement.ty}) != nullptr;
  zitemtree* target = nullptr;
  if (inhole) {
    target = boardchild(board, "STRIPIN");
    if (target == nullptr) target = addboardsection(board, "STRIPIN", lastitemnum(board) + 100);
  } else {
    zitemtree* out = boardchild(board, "STRIPOUT");
    if (out == nullptr) out = addboardsection(board, "STRIPOUT", lastitemnum(board) + 100);
    target = boardchild(out, "GUL");
    if (target == nullptr) target = addboardsection(out, "GUL", lastitemnum(out) + 100);
  }
  // Name and number come from the same count: when the last number is 4, the new section is "GT5"
  // with number 5.
  const int n = lastitemnum(target) + 1;
  char name[16];
  std::snprintf(name, sizeof name, "GT%d", n);
  return addboardsection(target, name, n);
}

void registercomponent(zdoc_tag* doc, zdoc_tag* source, const char* file, const ztransform_tag& placement,
                       bool split, zitemtree* section) {
  if (doc == nullptr || file == nullptr) return;
  dropstripcomplist();
  char base[kVarTextSize + 1];
  basename(file, base, sizeof base);
  // Marks are rebuilt in documents of mode 3; the class below is set in the other modes too.
  if (doc->docmode == 3 && issection(section)) {
    zregister r{doc, source, placement, split};
    r.visit(section, true, nullptr);
  }
  if (issection(section)) {
    // Set after the walk, because visit reads the section's class as a number of the source
    // document. Set earlier, this document's number would be translated a second time.
    const int k = componentclassof(doc, base);
    if (k >= 1 && k <= kMaxComponentClasses) section->header->classcode = static_cast<int16_t>(kClassPlainElement + k);
  }
  clearmsg();
}
