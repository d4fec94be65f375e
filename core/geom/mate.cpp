/*
 * Builds and updates mates, sections of class 907 whose settings are kept in the names and items
 * of five numbered parts. matecmd reads the keywords and gets an outline, either by offsetting the
 * loop round a point or from the referenced items. matelabel turns it into a label, and
 * makematesection puts the label into parts 100 to 500. For an update, updatemates collects the
 * existing mates, reads their settings back, merges in what the command gave and relabels them.
 * Errors are passed on in the shared message state, and a list changes owner when it goes into a
 * part.
 */
#include "core/geom/mate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/chainhelpers.h"
#include "core/geom/chainsearch.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/loopwindows.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "core/style/labeltables.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

constexpr int16_t kMateClass = 907;
// Item numbers inside a mate's parts stay below this.
constexpr int kMatePartUpper = 29900;

zitem* copylist(const zitem* l) {
  zitem* tail = nullptr;
  return l != nullptr ? icopyitemlist_impl(l, &tail) : nullptr;
}

zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

void appendlist(zitem** head, zitem* list) {
  if (list == nullptr) return;
  zitem** link = head;
  while (*link != nullptr) link = &(*link)->next;
  *link = list;
}

std::string nameof(const zitemtree* node) {
  // The name field is ten characters filled up with blanks and has no end mark. For an all-blank
  // name find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is erased.
  std::string n(node->header->name, 10);
  n.erase(n.find_last_not_of(' ') + 1);
  return n;
}

zitemtree* partof(zitemtree* mate, int number) {
  zitemtree* node = nullptr;
  finditembynum(mate, number, &node);
  return node != nullptr && node->header != nullptr ? node : nullptr;
}

bool startswith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The chain returned still belongs to the part. Callers read it or change its codes, but must not
// free it.
zitem* partitems(zitemtree* part) {
  zitem* ht[2] = {nullptr, nullptr};
  if (part->left != nullptr) flattentree(part->left, ht);
  if (part->right != nullptr) flattentree(part->right, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  return ht[0];
}

void setname(zitemtree* node, const char name[10]) { std::memcpy(node->header->name, name, 10); }

// A new sub-section of the parent with the name, number and class.
zitemtree* addpart(zitemtree* parent, const char name[10], int number, int16_t cls) {
  char text[11];
  std::memcpy(text, name, 10);
  text[10] = '\0';
  zitemtree* n = newnamedtreenode(text);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  n->header->classcode = cls;
  ijointree_impl(n, parent);
  return n;
}

// The list numbered into a part; a part with no room left refuses the whole
// list ("UILSPA"), which is then freed here.
void fillpart(zdoc_tag* doc, zitem* items, zitemtree* part) {
  if (items == nullptr) return;
  // The list is freed when this very insertion raised the message; an older message says nothing
  // about who owns the items.
  const bool wasok = msgok();
  insertitems(doc, items, part, kMatePartUpper);
  if (wasok && !msgok()) idelitemlist_impl(&items);
}

// The part's items replaced by the list (a missing part is made).
void replacepart(zdoc_tag* doc, zitemtree* mate, int number, const char name[10], zitem* items) {
  zitemtree* part = partof(mate, number);
  if (part == nullptr) {
    part = addpart(mate, name, number, 0);
  } else {
    cleartreenode(part);
    setname(part, name);
  }
  fillpart(doc, items, part);
}

// The label point of an outline.
zcoord_tag chainlabelpoint(const zitem* list) {
  zsize_tag e;
  itemlistextent(list, &e);
  const zcoord_tag centre{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  if (ischainclosed(list)) return centre;
  zcoord_tag s, t;
  chainends(list, &s, &t);
  if (std::fabs(s.x - t.x) < 0.005f && std::fabs(s.y - t.y) < 0.005f) {
    zcoord_tag p = centre;
    findinsidepointchain(list, &p);
    return p;
  }
  zcoord_tag p;
  // An open chain is labelled half-way along it: at 15 on a chain of length 30, with no sideways
  // offset.
  pointalongoffset(list, &p, listlength(list) / 2, 0);
  return p;
}

zitem* maketext(zdoc_tag* doc, const char* text, int length, zcoord_tag at, float size, int16_t fonttype) {
  zitem* t = nullptr;
  const ztextsas sas{size, 0.0f, 0.0f};
  // Measured in its own font, so that the two texts can be set apart by
  // their real heights; code 99 has no font.
  zfont* font = fonttype != 99 ? getfont(doc, fonttype) : nullptr;
  newtextitem(font, 0.0f, 1.0f, text, length, at, sas, fonttype, &t);
  // Centred on the label point, not hung from it.
  if (t != nullptr) astext(t)->justify = 4;
  return t;
}

void textbox(const zitem* t, zsize_tag* box) {
  const ztextitem* x = static_cast<const ztextitem*>(t);
  textcellextent(&x->cell, x->justify, 1, box);
}

void movetext(zitem* t, float dy) { astext(t)->cell.anchory += dy; }

}  // namespace

void defaultmatesettings(zmatesettings* s) {
  *s = zmatesettings{};
  s->width = 0.5f;
  s->offset = 0;
  s->offset2 = 0;
  s->size = 3;
  s->linekind = 1;
  s->side = 2;
  s->transparency = 50;
  s->colour = 65535;
  s->font = 0;
}

// Packs a setting into the name of the part with this number; readmatesettings takes it apart
// again, so the prefixes have to agree in both. The defaults give L50, WFFFF, NAME1 and SIDE2. The
// result is padded to ten characters and has no end mark.
void matesubsectionname(int number, const zmatesettings* s, char name[10]) {
  char text[32];
  switch (number) {
    case 100: std::snprintf(text, sizeof text, "L%d", s->transparency); break;
    case 200: std::snprintf(text, sizeof text, "W%X", static_cast<unsigned>(s->colour)); break;
    case 300: std::snprintf(text, sizeof text, "NAME%d", s->linekind); break;
    case 400: std::snprintf(text, sizeof text, "SIDE%d", s->side); break;
    default: std::snprintf(text, sizeof text, "TEXTA"); break;
  }
  std::memset(name, ' ', 10);
  const size_t n = std::strlen(text);
  std::memcpy(name, text, n < 10 ? n : 10);
}

// The reverse of matesubsectionname and matelabel: numbers come from the part names; text, size,
// font and width come from the items in them. It returns false when a part other than 200 is
// missing or a prefix does not fit, and the callers then leave the section alone. The offsets are
// not stored, so they stay at 0.
bool readmatesettings(zitemtree* mate, zmatesettings* s) {
  defaultmatesettings(s);
  zitemtree* p100 = partof(mate, 100);
  zitemtree* p200 = partof(mate, 200);
  zitemtree* p300 = partof(mate, 300);
  zitemtree* p400 = partof(mate, 400);
  zitemtree* p500 = partof(mate, 500);
  if (p100 == nullptr || p300 == nullptr || p400 == nullptr || p500 == nullptr) return false;
  const std::string n100 = nameof(p100), n300 = nameof(p300), n400 = nameof(p400), n500 = nameof(p500);
  if (!startswith(n100, "L") || !startswith(n300, "NAME") || !startswith(n400, "SIDE") || !startswith(n500, "TEXTA"))
    return false;
  if (p200 != nullptr && !startswith(nameof(p200), "W")) return false;
  s->transparency = static_cast<int16_t>(std::atoi(n100.c_str() + 1));
  s->linekind = static_cast<int16_t>(std::atoi(n300.c_str() + 4));
  s->side = static_cast<int16_t>(std::atoi(n400.c_str() + 4));
  if (p200 != nullptr) {
    s->colour = static_cast<int32_t>(std::strtol(nameof(p200).c_str() + 1, nullptr, 16));
    // The width is not in a part name; it is read from the length of the separator line, which
    // mateseparator makes for line kind 2.
    if (zitem* sep = partitems(p200); sep != nullptr && sep->type == ITEM_LINE) s->width = asline(sep)->geom.length;
  }
  if (zitem* d = partitems(p300); d != nullptr && d->type == ITEM_TEXT) {
    int16_t len = 0;
    char text[32768 + 2];
    if (astext(d)->text != nullptr) igettextstr_impl(astext(d)->text, text, &len);
    s->desclen = static_cast<int16_t>(len > kMateDescSize ? kMateDescSize : len);
    std::memcpy(s->desc, text, s->desclen);
    s->desc[s->desclen] = '\0';
    s->size = astext(d)->cell.size;
    // Code 99 is what matelabel gives a description without a font of its own, so here it means
    // that keep1 is off.
    s->keep1 = astext(d)->typecode != 99 ? 1 : 0;
    if (s->keep1) s->font = astext(d)->typecode;
  }
  if (zitem* t = partitems(p400); t != nullptr && t->type == ITEM_TEXT) {
    s->keep2 = 1;
    s->font = astext(t)->typecode;
  }
  // Read last, so it overrides the two above: matelabel gives the empty text the font even when no
  // visible text carries it.
  if (zitem* e = partitems(p500); e != nullptr && e->type == ITEM_TEXT) s->font = astext(e)->typecode;
  return true;
}

void freematelabel(zmatelabel* l) {
  idelitemlist_impl(&l->outline);
  idelitemlist_impl(&l->desc);
  idelitemlist_impl(&l->sidetext);
  idelitemlist_impl(&l->empty);
  idelitemlist_impl(&l->separator);
}

// Besides making the line, this recodes the given outline itself: to 211 for line kind 2 and to 84
// otherwise. For kind 2 the line is level and centred on p, so p.x 10 and width 0.5 give 9.75 to
// 10.25; other kinds get null.
zitem* mateseparator(zitem* outline, zcoord_tag p, const zmatesettings* s) {
  zitem* sep = nullptr;
  int16_t code = 84;
  if (s->linekind == 2) {
    const zcoord_tag a{p.x - s->width / 2, p.y}, b{p.x + s->width / 2, p.y};
    zlineitem* l = newlineitem(&a, &b);
    l->typecode = 99;
    sep = l;
    code = 211;
  }
  setitemscodes(outline, 0, code, 0);
  return sep;
}

// Overwrites out without freeing what it held, so it must own nothing on entry. The outline stays
// the caller's, and a joined copy goes into the label. On a message before the texts are made, out
// is left empty.
void matelabel(zdoc_tag* doc, zitem* outline, const zmatesettings* s, zmatelabel* out) {
  *out = zmatelabel{};
  zitem* joined = copylist(outline);
  joinitemchains(0.02f, &joined);
  if (!msgok()) {
    idelitemlist_impl(&joined);
    return;
  }
  const zcoord_tag p = chainlabelpoint(joined);
  if (!msgok()) {
    idelitemlist_impl(&joined);
    return;
  }
  if (s->desclen > 0) out->desc = maketext(doc, s->desc, s->desclen, p, s->size, s->keep1 ? s->font : 99);
  if (s->keep2) {
    const char* word = getguilabel(s->side == 1 ? kLabelInside : kLabelOutside);
    if (word == nullptr) word = s->side == 1 ? "inside" : "outside";
    out->sidetext = maketext(doc, word, static_cast<int>(std::strlen(word)), p, s->size, s->font);
  }
  if (out->desc != nullptr && out->sidetext != nullptr) {
    zsize_tag db, sb;
    textbox(out->desc, &db);
    textbox(out->sidetext, &sb);
    // Both texts are centred on p and are moved apart until they touch. With heights 4 and 3, d is
    // (2 + 1.5) / 2 = 1.75: the bottom of the description goes from -2 to -0.25, and the top of
    // the side text from 1.5 to -0.25.
    const float d = (db.ymax - sb.ymin) / 2;
    movetext(out->desc, d);
    movetext(out->sidetext, -d);
  }
  out->empty = maketext(doc, "", 0, p, s->size, s->font);
  out->separator = mateseparator(outline, p, s);
  setitemscodes(joined, 0, s->linekind == 2 ? 211 : 84, 0);
  out->outline = joined;
}

// Makes the mate with its five parts and takes over the label's lists. With itemref the section
// comes from newsubsection; otherwise it goes into parent, numbered 100 past the last item: after
// 250 it becomes number 350 with the name MATE350.
zitemtree* makematesection(zdoc_tag* doc, zview_tag* view, zitemtree* parent, zmatelabel* label,
                           const zmatesettings* s, bool itemref) {
  zitemtree* mate;
  if (itemref) {
    mate = newsubsection("MATE");
    if (mate == nullptr || !msgok()) return nullptr;
    mate->header->classcode = kMateClass;
  } else {
    const int n = lastitemnum(parent) + 100;
    char name[16];
    std::snprintf(name, sizeof name, "MATE%d", n);
    char padded[10];
    std::memset(padded, ' ', 10);
    std::memcpy(padded, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
    mate = addpart(parent, padded, n, kMateClass);
  }
  char name[10];
  const int numbers[5] = {100, 200, 300, 400, 500};
  zitem** lists[5] = {&label->outline, &label->separator, &label->desc, &label->sidetext, &label->empty};
  for (int i = 0; i < 5; ++i) {
    matesubsectionname(numbers[i], s, name);
    zitemtree* part = addpart(mate, name, numbers[i], 0);
    // fillpart either stores the list or frees it, so the label must let go of it to keep
    // freematelabel from freeing it a second time.
    fillpart(doc, *lists[i], part);
    *lists[i] = nullptr;
  }
  if (view != nullptr && view->workenv.node == parent) {
    int last = 0;
    curlastitemnum(&last);
    view->curitem = static_cast<uint16_t>(last + view->itemstep);
  }
  return mate;
}

void relabelmate(zdoc_tag* doc, zitemtree* mate, const zmatesettings* s) {
  zmatesettings old;
  // A section that does not have the form of a mate is left as it is and no message is set.
  if (!readmatesettings(mate, &old)) return;
  zitemtree* p100 = partof(mate, 100);
  zitem* outline = partitems(p100);
  zmatelabel label;
  matelabel(doc, outline, s, &label);
  if (!msgok()) return;
  // The outline stays in part 100, where matelabel has already recoded it, so the joined copy is
  // not needed and that part is merely renamed below.
  idelitemlist_impl(&label.outline);
  char name[10];
  matesubsectionname(400, s, name);
  replacepart(doc, mate, 400, name, label.sidetext);
  matesubsectionname(100, s, name);
  setname(p100, name);
  matesubsectionname(300, s, name);
  replacepart(doc, mate, 300, name, label.desc);
  matesubsectionname(500, s, name);
  replacepart(doc, mate, 500, name, label.empty);
  matesubsectionname(200, s, name);
  replacepart(doc, mate, 200, name, label.separator);
  label = zmatelabel{};
}

// Moves the mates out of their places into a new section: a single one is replaced by a new MATE,
// several are gathered in one MG and renumbered 100, 200, 300 with the names MATE1, MATE2, MATE3.
// After a single mate has been replaced its old pointer is dead, since that node is freed.
void groupmates(zdoc_tag* doc, zview_tag* view, zitemtree** mates, int count) {
  if (count <= 0) return;
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    char text[4096];
    // The paths are written down while the mates still sit in their places; with several mates,
    // the nodes are later looked up by them from the root.
    nodepathtext(mates[i], text);
    std::string p = text;
    if (p.empty() || p[0] != ':') p = ":" + p;
    paths.push_back(p);
  }
  if (count == 1) {
    zitemtree* old = mates[0];
    zitemtree* holder = old->header != nullptr ? old->header->parentnode : nullptr;
    unlinktreenode(old);
    zitemtree* mate = newsubsection("MATE");
    if (mate == nullptr || !msgok()) {
      // No new section to take the mate over: it goes back where it was.
      if (holder != nullptr) {
        ijointree_impl(old, holder);
      } else {
        ideletetree_impl(&old);
      }
      return;
    }
    mate->header->classcode = kMateClass;
    if (old->left != nullptr) ijointree_impl(old->left, mate);
    if (old->right != nullptr) ijointree_impl(old->right, mate);
    // The contents hang on the new section now; without clearing the two links, freeing the old
    // node would take them along.
    old->left = old->right = nullptr;
    ideletetree_impl(&old);
    if (view != nullptr) undorecorditems(doc, &view->workenv, mate->firstnum, mate->firstnum, false, true);
    return;
  }
  zitemtree* group = newsubsection("MG");
  if (group == nullptr || !msgok()) return;
  zenviron root;
  initenviron(doc, doc->rootsection, &root);
  for (int i = 0; i < count; ++i) {
    zenviron env;
    char code[6];
    lookupsection(static_cast<int>(paths[i].size()), paths[i].c_str(), &root, &env, code);
    if (code[0] != ' ' || env.node == nullptr) continue;
    zitemtree* m = env.node;
    unlinktreenode(m);
    char name[16];
    std::snprintf(name, sizeof name, "MATE%d", i + 1);
    char padded[10];
    std::memset(padded, ' ', 10);
    std::memcpy(padded, name, std::strlen(name));
    setname(m, padded);
    m->firstnum = m->lastnum = static_cast<int16_t>((i + 1) * 100);
    m->header->classcode = kMateClass;
    ijointree_impl(m, group);
  }
  if (view != nullptr) undorecorditems(doc, &view->workenv, group->firstnum, group->firstnum, false, true);
}

// --- The inward offset outline of a panel

void dropshortends(float distance, zitem** chain) {
  if (*chain == nullptr) return;
  // The limit is half the distance, capped at 0.4 of the chain: distance 2 on a length of 10 gives
  // 1, and on a length of 1 it gives 0.4. Two dropped ends are together shorter than 0.8 of the
  // chain, so part of it remains.
  const float d = std::fmin(std::fabs(distance) / 2, 0.4f * listlength(*chain));
  if (itemlength(*chain) < d) delfirstitem(chain);
  if (*chain != nullptr && itemlength(lastof(*chain)) < d)
    dellastitem(chain);
}

void dropemptynodes(zitemlistnode** runs) {
  zitemlistnode** link = runs;
  while (*link != nullptr) {
    zitemlistnode* n = *link;
    if (n->items == nullptr) {
      *link = n->next;
      delete n;
    } else {
      link = &n->next;
    }
  }
}

namespace {

bool runclosed(const zitemlistnode* n) { return n->value != 0; }

// Moves an end of the item by the distance along it (start backwards).
void lengthen(zitem* item, bool atend, float by) {
  if (item->type != ITEM_LINE) return;
  const zgeomline& g = asline(item)->geom;
  zcoord_tag p;
  // Positions count from the start of the line: with length 10 and by 3, the end moves to 13 and
  // the start to -3. Beziers are left alone.
  ipointonline_impl(&g, atend ? g.length + by : -by, &p);
  setitemend(atend ? 1 : 2, &p, item);
}

}  // namespace

// Joins each run to the next in a ring, the last to the first, changing the items in place. It
// returns true when a run was or became empty; the caller then drops such runs and calls it again,
// because their neighbours have not been joined to each other yet.
bool joinoffsetruns(zitemlistnode* runs, float tolerance, float extension) {
  bool empty = false;
  for (zitemlistnode* r = runs; r != nullptr; r = r->next) {
    zitemlistnode* s = r->next != nullptr ? r->next : runs;
    if (r->items == nullptr || s->items == nullptr) {
      empty = true;
      continue;
    }
    // The best crossing of the two runs.
    float best = 1e10f;
    zcoord_tag at{0, 0};
    const float rlen = listlength(r->items);
    for (zitem* a = r->items; a != nullptr; a = a->next) {
      for (zitem* b = s->items; b != nullptr; b = b->next) {
        if (a->type != ITEM_LINE || b->type != ITEM_LINE) continue;
        int16_t count = 0;
        zcoord_tag p1, p2;
        iintersect_impl(&asline(a)->geom, &asline(b)->geom, &count, &p1, &p2);
        if (count <= 0) continue;
        zcoord_tag q;
        float pr, ps;
        nearestlinepos(r->items, p1, &q, &pr);
        nearestlinepos(s->items, p1, &q, &ps);
        if (!msgok()) return empty;
        // What would be cut off: the rest of r after the crossing plus the start of s before it.
        // With r 20 long and the crossing at 18 on r and at 3 on s, that is 2 + 3 = 5. The
        // crossing with the least loss wins.
        const float left = rlen - pr + ps;
        if (left < best) {
          best = left;
          at = p1;
        }
      }
    }
    // Trimming needs two open runs and a loss below half their joint length: the 5 above passes
    // when s is 10 long, as the limit is then 15. r keeps the part before the crossing and s the
    // part after it.
    if (!runclosed(r) && !runclosed(s) && best < (rlen + listlength(s->items)) / 2) {
      zitem* before = nullptr;
      zitem* after = nullptr;
      // The split goes through the item holding the crossing.
      float fraction = 0.0f;
      zcoord_tag onitem;
      zitem* holder = nearestchainitem(r->items, at, &fraction, &onitem);
      splitchainatitem(r->items, at, fraction, holder != nullptr ? holder : r->items, &before, &after);
      if (!msgok()) return empty;
      idelitemlist_impl(&r->items);
      idelitemlist_impl(&after);
      r->items = before;
      holder = nearestchainitem(s->items, at, &fraction, &onitem);
      splitchainatitem(s->items, at, fraction, holder != nullptr ? holder : s->items, &before, &after);
      if (!msgok()) return empty;
      idelitemlist_impl(&s->items);
      idelitemlist_impl(&before);
      s->items = after;
    }
    if (r->items == nullptr || s->items == nullptr) {
      empty = true;
      continue;
    }
    // An end that faces a closed run is lengthened by extension, the gap between the ends of such
    // a run, so that the two lines can reach each other.
    if (!runclosed(r) && runclosed(s)) lengthen(lastof(r->items), true, extension);
    if (runclosed(r)) lengthen(s->items, false, extension);
    zitem* w = lastof(r->items);
    zitem* f = s->items;
    if (w->type != ITEM_LINE || f->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag p1, p2;
    intwithin(&asline(w)->geom, &asline(f)->geom, tolerance, &count, &p1, &p2);
    zcoord_tag we, fs;
    itemendpt(w, &we);
    itemstartpt(f, &fs);
    if (count <= 0) {
      appenditem(&r->items, newlineitem(&we, &fs));
      continue;
    }
    zcoord_tag c = p1;
    if (count == 2 && pointdistance(p2, we) + pointdistance(p2, fs) < pointdistance(p1, we) + pointdistance(p1, fs))
      c = p2;
    zcoord_tag pw, pf;
    float pos, sd;
    // With a tolerance the crossing may lie off the lines, so it is projected onto each.
    // Projections that differ by 0.005 or more in x or y get a short line between them; w was
    // taken before that, so it is still the item to be trimmed.
    iprojpoint_impl(c, &asline(w)->geom, &pw, &pos, &sd);
    iprojpoint_impl(c, &asline(f)->geom, &pf, &pos, &sd);
    if (std::fabs(pw.x - pf.x) >= 0.005f || std::fabs(pw.y - pf.y) >= 0.005f) appenditem(&r->items, newlineitem(&pw, &pf));
    setitemend(1, &pw, w);
    setitemend(2, &pf, f);
  }
  return empty;
}

// Takes a self-crossing loop apart into simple ones and replaces *loop by a copy of one of them:
// the nearest to point when bypoint is set, otherwise the longest. *loop ends up null when nothing
// usable is left.
void pickloop(zcoord_tag point, bool bypoint, zitem** loop) {
  std::vector<zitem*> results;
  zitem* search = copylist(*loop);
  for (;;) {
    const int n = countlist(search);
    if (n < 4) break;
    std::vector<zitem*> items;
    for (zitem* it = search; it != nullptr; it = it->next) items.push_back(it);
    int ci = -1, oi = -1;
    zcoord_tag cross{0, 0};
    for (int c = 0; c < n && ci < 0; ++c) {
      // k from 2 to n - 2 leaves out the item itself and its two neighbours, which it touches
      // anyway: with 6 items, item 0 is tested against 2, 3 and 4. Below 4 items no such pair
      // exists.
      for (int k = 2; k <= n - 2; ++k) {
        const int o = (c + k) % n;
        if (items[c]->type != ITEM_LINE || items[o]->type != ITEM_LINE) continue;
        int16_t count = 0;
        zcoord_tag p1, p2;
        iintersect_impl(&asline(items[c])->geom, &asline(items[o])->geom, &count, &p1, &p2);
        if (count <= 0) continue;
        // The positions come from the shared intstage that the last intersection filled, so they
        // must be read before another one is made.
        float pa = intstage.posa1, pb = intstage.posb1;
        if (std::fabs(pa) < 1e-5f) pa = 0;
        if (std::fabs(pb) < 1e-5f) pb = 0;
        // The start of an item counts and its end does not, so a crossing at a corner is met with
        // the item that begins there and not with both.
        if (pa >= 0 && pa < itemlength(items[c]) - 0.005f && pb >= 0 && pb < itemlength(items[o]) - 0.005f) {
          ci = c;
          oi = o;
          cross = p1;
          break;
        }
      }
    }
    if (ci < 0) break;
    // Both items split at the crossing; two loops go round from it.
    zitem* cafter = icopyitem_impl(items[ci]);
    // The copies are taken while both items still have their full length; they become the parts
    // after the crossing and the originals the parts before it.
    zitem* oafter = icopyitem_impl(items[oi]);
    setitemend(1, &cross, items[ci]);
    setitemend(2, &cross, cafter);
    setitemend(1, &cross, items[oi]);
    setitemend(2, &cross, oafter);
    zitem* a = nullptr;
    zitem* b = nullptr;
    cafter->next = nullptr;
    oafter->next = nullptr;
    // With 6 items, ci 1 and oi 4, a runs through the rest of 1, then 2, 3 and the start of 4, and
    // b through the rest of 4, then 5, 0 and the start of 1.
    appenditem(&a, cafter);
    for (int i = (ci + 1) % n; i != oi; i = (i + 1) % n) {
      items[i]->next = nullptr;
      appenditem(&a, items[i]);
    }
    items[oi]->next = nullptr;
    appenditem(&a, items[oi]);
    appenditem(&b, oafter);
    for (int i = (oi + 1) % n; i != ci; i = (i + 1) % n) {
      items[i]->next = nullptr;
      appenditem(&b, items[i]);
    }
    items[ci]->next = nullptr;
    appenditem(&b, items[ci]);
    // The loop with the smaller area is set aside and the other searched on. Areas are signed, so
    // a loop that runs the opposite way counts as smaller.
    if (calcchainarea(b) < calcchainarea(a)) {
      results.push_back(b);
      search = a;
    } else {
      results.push_back(a);
      search = b;
    }
  }
  results.push_back(search);
  zitem* chosen = nullptr;
  float best = 0;
  bool first = true;
  for (zitem* r : results) {
    if (bypoint) {
      zcoord_tag q;
      float pos;
      nearestlinepos(r, point, &q, &pos);
      if (!msgok()) break;
      const float d = pointdistance(point, q);
      if (first || d < best) {
        best = d;
        chosen = r;
      }
    } else {
      const float l = listlength(r);
      if (first || l > best) {
        best = l;
        chosen = r;
      }
    }
    first = false;
  }
  idelitemlist_impl(loop);
  if (chosen != nullptr && msgok()) *loop = copylist(chosen);
  for (zitem* r : results) idelitemlist_impl(&r);
  // Slivers and loops with negative area are dropped: at length 40 the area has to reach 0.4.
  if (*loop != nullptr && calcchainarea(*loop) < 0.01f * listlength(*loop)) idelitemlist_impl(loop);
}

// Offsets the loop by b along items that are not folds and by c along folds. Neighbouring items of
// one kind form a run that is offset as a whole. The runs are then joined, and the loop picked
// from them is combined with the fallback, a plain offset by the smaller distance. It can return
// null without a message, a case that matecmd reports itself.
zitem* mateoutline(zcoord_tag point, zdoc_tag* doc, bool bypoint, const zitem* loop, float b, float c) {
  zitem* fallback = offsetchaincopy(-std::fmin(b, c), 0, 0, loop);
  if (!msgok()) return nullptr;
  // Fold flags of the items.
  std::vector<const zitem*> items;
  std::vector<int> folds;
  for (const zitem* it = loop; it != nullptr; it = it->next) {
    int code = static_cast<const zitemhdr*>(it)->typecode;
    // Codes 41 to 79 are looked up among the document's rule types, and the code of the type found
    // decides whether the item is a fold.
    if (code >= 41 && code <= 79) {
      if (zruletype* rt = findruletype(doc, code); rt != nullptr) code = rt->code;
    }
    items.push_back(it);
    folds.push_back(it->type == ITEM_LINE || it->type == ITEM_BEZIER ? isfoldtype(code) : 0);
  }
  bool same = true;
  for (int f : folds) same = same && f == folds.front();
  if (same) {
    idelitemlist_impl(&fallback);
    return offsetchaincopy(folds.empty() || folds.front() == 0 ? -b : -c, 0, 0, loop);
  }
  const size_t n = items.size();
  size_t start = 0;
  // Starts at the first item whose kind differs from the one before it, going round, so that no
  // run is split by the list's start. Flags 1, 0, 0, 1 give start 1 and the runs of items 1, 2 and
  // 3, 0.
  for (size_t i = 0; i < n; ++i)
    if (folds[i] != folds[(i + n - 1) % n]) {
      start = i;
      break;
    }
  zitemlistnode* runs = nullptr;
  float extension = 0;
  bool failed = false;
  for (size_t k = 0; k < n && !failed;) {
    const size_t first = (start + k) % n;
    zitem* run = nullptr;
    size_t m = 0;
    while (k + m < n && folds[(start + k + m) % n] == folds[first]) {
      zitem* c1 = icopyitem_impl(items[(start + k + m) % n]);
      c1->next = nullptr;
      appenditem(&run, c1);
      ++m;
    }
    k += m;
    const float d = folds[first] != 0 ? -c : -b;
    zitem* off = copylist(run);
    offsetchain(d, 0, 0, &off);
    if (!msgok()) {
      idelitemlist_impl(&run);
      failed = true;
      break;
    }
    // An empty offset without a message gets two more tries: first with short end items dropped,
    // then with the run reversed and the distance negated, which is the same side, and the result
    // turned back.
    if (off == nullptr) {
      off = copylist(run);
      dropshortends(d, &off);
      offsetchain(d, 0, 0, &off);
    }
    if (off == nullptr && msgok()) {
      off = copylist(run);
      reverseitemlist(&off);
      offsetchain(-d, 0, 0, &off);
      if (off != nullptr) reverseitemlist(&off);
    }
    zcoord_tag s, e;
    chainends(run, &s, &e);
    // A run whose ends meet but which encloses next to nothing goes in and comes back on itself,
    // so it is handled as a closed run.
    const bool slit = std::fabs(s.x - e.x) <= 0.005f && std::fabs(s.y - e.y) <= 0.005f &&
                      calcchainarea(run) < 0.01f * listlength(run);
    idelitemlist_impl(&run);
    if (off == nullptr || !msgok()) {
      failed = true;
      break;
    }
    zitemlistnode* node = new zitemlistnode{};
    if (slit) {
      zitem* loopcopy = copylist(loop);
      // The offset is clipped by the loop and the first group of what is left is kept. The
      // distance between the ends of that group is how far joinoffsetruns lengthens the lines next
      // to it.
      clipitemsbyloops(loopcopy, 1, &off);
      idelitemlist_impl(&loopcopy);
      setitemscodes(off, 0, 2, 0);
      zitemgroup* groups = additemstosection(nullptr, off, 0, 0.005f);
      off = nullptr;
      if (groups == nullptr || !msgok()) {
        delete node;
        failed = true;
        break;
      }
      off = groups->items;
      groups->items = nullptr;
      freeitemgroups(groups);
      node->value = 1;
      zcoord_tag a, z;
      chainends(off, &a, &z);
      extension = pointdistance(a, z);
    }
    node->items = off;
    appendchain(&runs, node);
  }
  zitem* result = nullptr;
  if (!failed && msgok()) {
    int closedcount = 0;
    for (zitemlistnode* r = runs; r != nullptr; r = r->next) closedcount += runclosed(r) ? 1 : 0;
    if (runs != nullptr && runs->next != nullptr && closedcount > 0) {
      zitemlistnode* keep = nullptr;
      for (zitemlistnode* r = runs; r != nullptr; r = r->next)
        if (runclosed(r)) keep = r;
      for (zitemlistnode* r = runs; r != nullptr;) {
        zitemlistnode* next = r->next;
        if (r != keep) {
          idelitemlist_impl(&r->items);
          delete r;
        }
        r = next;
      }
      keep->next = nullptr;
      runs = keep;
    }
    // The tolerance grows with the step between the two offsets: 3 and 1 give 4 * 2 + 0.005 =
    // 8.005.
    const float tol = 4 * std::fabs(b - c) + 0.005f;
    // Dropping an empty run makes its neighbours adjacent, so they are joined in a second pass.
    if (joinoffsetruns(runs, tol, extension) && msgok()) {
      dropemptynodes(&runs);
      joinoffsetruns(runs, tol, extension);
    }
    for (zitemlistnode* r = runs; r != nullptr; r = r->next) {
      appendlist(&result, r->items);
      r->items = nullptr;
    }
    if (msgok()) pickloop(point, bypoint, &result);
    zholesec* combined = nullptr;
    if (msgok() && result != nullptr) {
      // The fallback is only read by the combination: it is freed below.
      combineloops(fallback, nullptr, result, nullptr, 0, &combined);
      result = nullptr;
      if (msgok()) keeplargestloop(&combined);
      if (msgok() && combined != nullptr) {
        // The records go back to their pool with their items taken.
        result = loopstoitems(combined);
        combined = nullptr;
      }
      CleanUpHoleSecStruct_impl(&combined);
    }
  }
  while (runs != nullptr) {
    zitemlistnode* next = runs->next;
    idelitemlist_impl(&runs->items);
    delete runs;
    runs = next;
  }
  idelitemlist_impl(&fallback);
  if (!msgok()) idelitemlist_impl(&result);
  return result;
}

// --- The command

namespace {

// What the command line asks for. given tells set values from defaults, with one slot for each
// name of the enum below, so the two have to grow together.
struct zmatecmd {
  zmatesettings s;
  bool position = false;
  zcoord_tag point{0, 0};
  bool update = false;
  bool itemref = false;
  bool sizeerror = false;
  // What the command line gave (an update keeps the rest as stored).
  bool given[11] = {};
};

enum { kGWidth, kGLn, kGSide, kGTransp, kGColour, kGDesc, kGKeep1, kGKeep2, kGFont, kGSize, kGOffset };

// A length that raises UILSIZ does not stop the command: it is noted in sizeerror and cleared, and
// matecmd sets the message again at its end if nothing else failed.
void readlength(zmatecmd* c, int key, float f, float* out) {
  getkeylength(key, f, out);
  if (msgis("UILSIZ")) {
    c->sizeerror = true;
    clearmsg();
  }
}

bool readmatekeywords(zdoc_tag* doc, zmatecmd* c) {
  defaultmatesettings(&c->s);
  const float f = doc != nullptr ? doc->unitscale : 25.4f;
  zmatesettings& s = c->s;
  if (haskey(KEY_POSITION)) {
    c->position = true;
    getkeypoint(KEY_POSITION, f, &c->point);
    if (!msgok()) return false;
  }
  if (haskey(KEY_SWIDTH)) {
    readlength(c, KEY_SWIDTH, f, &s.width);
    c->given[kGWidth] = true;
  }
  if (haskey(KEY_OFFSET)) {
    readlength(c, KEY_OFFSET, f, &s.offset);
    c->given[kGOffset] = true;
  }
  // Has to come after OFFSET and before OFFSET2 is read: OFFSET 3 alone gives 3 for both, and then
  // one plain offset is enough.
  s.offset2 = s.offset;
  if (haskey(KEY_OFFSET2)) readlength(c, KEY_OFFSET2, f, &s.offset2);
  if (haskey(KEY_SIZE)) {
    readlength(c, KEY_SIZE, f, &s.size);
    c->given[kGSize] = true;
  }
  if (!msgok()) return false;
  if (haskey(KEY_LN)) {
    getkeyinteger(KEY_LN, &s.linekind);
    c->given[kGLn] = true;
  }
  if (haskey(KEY_WSIDE)) {
    getkeyinteger(KEY_WSIDE, &s.side);
    c->given[kGSide] = true;
  }
  if (haskey(KEY_TRANSPT)) {
    getkeyinteger(KEY_TRANSPT, &s.transparency);
    c->given[kGTransp] = true;
  }
  if (haskey(KEY_RGBCOLOR)) {
    getkeycount32(KEY_RGBCOLOR, &s.colour);
    c->given[kGColour] = true;
  }
  if (!msgok()) return false;
  if (haskey(KEY_DESC)) {
    char text[kDimTextSize + 1];
    int16_t count = 0;
    getkeyline(KEY_DESC, text, &count);
    if (!msgok()) return false;
    // A description of 132 characters is cut to the 131 a label holds.
    s.desclen = static_cast<int16_t>(count > kMateDescSize ? kMateDescSize : count);
    std::memcpy(s.desc, text, s.desclen);
    s.desc[s.desclen] = '\0';
    c->given[kGDesc] = true;
  }
  if (haskey(KEY_KEEP)) {
    const zkeyslot& k = keyslot(KEY_KEEP);
    // A value left out counts as 0, so KEEP 1 turns the first flag on and the second off, while
    // KEEP 1 2 leaves the second untouched.
    const int v1 = k.valuecount >= 1 ? static_cast<int>(cmdvalue(k.firstvalue)) : 0;
    const int v2 = k.valuecount >= 2 ? static_cast<int>(cmdvalue(k.firstvalue + 1)) : 0;
    // 2 leaves a stored flag as it is.
    if (v1 != 2) {
      s.keep1 = v1 != 0 ? 1 : 0;
      c->given[kGKeep1] = true;
    }
    if (v2 != 2) {
      s.keep2 = v2 != 0 ? 1 : 0;
      c->given[kGKeep2] = true;
    }
  }
  if (haskey(KEY_FONT)) {
    getcmdfont(doc, &s.font);
    if (!msgok()) return false;
    s.hasfont = 1;
    c->given[kGFont] = true;
  }
  c->update = haskey(KEY_UPDATE);
  c->itemref = haskey(KEY_ITEMREF);
  return true;
}

// Settings given on the command line take the place of the stored ones.
void mergesettings(const zmatecmd& c, zmatesettings* stored) {
  const zmatesettings& s = c.s;
  if (c.given[kGWidth]) stored->width = s.width;
  if (c.given[kGLn]) stored->linekind = s.linekind;
  if (c.given[kGSide]) stored->side = s.side;
  if (c.given[kGTransp]) stored->transparency = s.transparency;
  if (c.given[kGColour]) stored->colour = s.colour;
  if (c.given[kGDesc]) {
    std::memcpy(stored->desc, s.desc, sizeof s.desc);
    stored->desclen = s.desclen;
  }
  if (c.given[kGKeep1]) stored->keep1 = s.keep1;
  if (c.given[kGKeep2]) stored->keep2 = s.keep2;
  if (c.given[kGFont]) stored->font = s.font;
  if (c.given[kGSize]) stored->size = s.size;
}

// Without references, or with a position, the search covers the whole document, so mates away from
// the point are updated too.
void updatemates(zdoc_tag* doc, zview_tag* view, const zmatecmd& c, zselitemref* refs, const zenviron* base) {
  // The mates are found first: relabelling them changes the trees a search
  // would still be walking.
  std::vector<zitemtree*> mates;
  zenviron whole{};
  const bool everywhere = refs == nullptr || c.position;
  if (everywhere && doc->rootsection == nullptr) return;
  if (everywhere) initenviron(doc, doc->rootsection, &whole);
  zsearchholder holder{};
  startsearchholder(everywhere ? &whole : base, nullptr, everywhere ? nullptr : refs, kMateClass, &holder);
  zenviron env{};
  while (msgok() && nextsectionofclass(&holder, &env))
    if (env.node != nullptr) mates.push_back(env.node);
  if (holder.state != nullptr) endsearch(&holder.state);
  if (!msgok()) return;
  std::vector<zitemtree*> done;
  for (zitemtree* m : mates) {
    zmatesettings stored;
    if (!readmatesettings(m, &stored)) continue;
    openundostep(doc);
    // The undo copy is taken before relabelling, while the old parts are still there.
    undosavesection(doc, m);
    if (!msgok()) return;
    mergesettings(c, &stored);
    relabelmate(doc, m, &stored);
    if (!msgok()) return;
    done.push_back(m);
  }
  if (c.itemref && !done.empty()) {
    groupmates(doc, view, done.data(), static_cast<int>(done.size()));
  } else {
    // A mate found anywhere in the document is recorded in its own section.
    for (zitemtree* m : done) undorecordnode(doc, m);
  }
}

void recordrefsundo(zdoc_tag* doc, zselitemref* refs) {
  if (doc->undo.undoon == 0) return;
  openundostep(doc);
  for (zselitemref* r = refs; r != nullptr && msgok(); r = r->next)
    for (zitemrangenode* g = r->ranges; g != nullptr && msgok(); g = g->next)
      undorecorditems(doc, &r->env, g->from, g->to, true, true);
}

// The command's item references read once more, item by item, and let go:
// a reference that no longer reads leaves its message code.
void readrefgeometry(const zenviron* base) {
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, base);
  zsearch* state = nullptr;
  if (refs != nullptr && msgok()) startsearch(base, nullptr, refs, 0, nullptr, nullptr, 0, &state);
  zitem* it = nullptr;
  while (state != nullptr && msgok()) {
    nextsearchitem(&state, &it);
    if (it == nullptr) break;
    ideleteitem_impl(&it);
  }
  if (state != nullptr) endsearch(&state);
  idelselitemlst_impl(&refs);
}

}  // namespace

// Runs in two stages. First an outline is gathered, from the loop round the position or from the
// referenced lines and Beziers. Then either existing mates are updated, where the outline is
// thrown away, or a new mate is made from it. An exit has to free whichever of outline and refs it
// holds.
void matecmd() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zmatecmd c;
  if (!readmatekeywords(doc, &c)) return;
  zitem* outline = nullptr;
  zselitemref* refs = nullptr;
  zenviron base{};
  if (view != nullptr) icopyenviron_impl(&view->workenv, &base);
  if (c.position) {
    zitemtree* tree = looparoundpoint(doc, c.point, false);
    if (!msgok()) return;
    if (tree == nullptr) {
      setmsg("UINPTH");
      return;
    }
    zitem* items = nullptr;
    gettreeitems(tree, &items);
    releasetree(&tree);
    if (ischainclosed(items)) {
      zitemtree* t = nullptr;
      treeadditems(doc, items, 1, &t);
      zitem* gapitems = nullptr;
      float gross, net;
      int32_t open;
      zholesec* loops = nullptr;
      int16_t count = 0, stroke = 0;
      formloops(8, 0.005f, &t, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
      idelitemlist_impl(&gapitems);
      if (t != nullptr) ideletetree_impl(&t);
      if (msgok()) keeplargestloop(&loops);
      items = msgok() ? loopstoitems(loops) : nullptr;
      CleanUpHoleSecStruct_impl(&loops);
      if (!msgok()) return;
    }
    // An update by position still needs a panel there that offsets to an
    // outline, though it relabels the existing mates.
    if (std::fabs(c.s.offset - c.s.offset2) > 0.005f) {
      outline = mateoutline(c.point, doc, true, items, c.s.offset, c.s.offset2);
    } else {
      outline = offsetchaincopy(-c.s.offset, 0, 0, items);
    }
    idelitemlist_impl(&items);
    if (!msgok()) {
      idelitemlist_impl(&outline);
      return;
    }
    if (outline == nullptr) {
      setmsg("UIKNON");
      return;
    }
  } else {
    refs = getkeyitemrefs(kFreeValuesKey, 0, &base);
    if (!msgok()) {
      idelselitemlst_impl(&refs);
      return;
    }
    if (refs == nullptr && !c.update) {
      setmsg("UIDMIS");
      return;
    }
    if (!c.update) {
      zsearch* state = nullptr;
      startsearch(&base, nullptr, refs, 0, nullptr, nullptr, 0, &state);
      zitem* it = nullptr;
      while (state != nullptr && msgok()) {
        nextsearchitem(&state, &it);
        if (it == nullptr) break;
        it->next = nullptr;
        if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
          appenditem(&outline, it);
        } else {
          ideleteitem_impl(&it);
        }
      }
      if (msgok()) recordrefsundo(doc, refs);
      if (!msgok()) {
        idelitemlist_impl(&outline);
        idelselitemlst_impl(&refs);
        return;
      }
    }
  }
  if (c.update) {
    idelitemlist_impl(&outline);
    updatemates(doc, view, c, refs, &base);
    idelselitemlst_impl(&refs);
    if (msgok() && c.sizeerror) setmsg("UILSIZ");
    return;
  }
  zmatelabel label;
  matelabel(doc, outline, &c.s, &label);
  idelitemlist_impl(&outline);
  if (!msgok()) {
    freematelabel(&label);
    idelselitemlst_impl(&refs);
    return;
  }
  zitemtree* parent = view != nullptr && view->workenv.node != nullptr ? view->workenv.node : doc->rootsection;
  openundostep(doc);
  zitemtree* mate = makematesection(doc, view, parent, &label, &c.s, c.itemref);
  // Lists handed over are null by now; if no section was made, the label still holds them and they
  // are freed here.
  freematelabel(&label);
  if (mate != nullptr && view != nullptr && msgok())
    undorecorditems(doc, &view->workenv, mate->firstnum, mate->firstnum, false, true);
  idelselitemlst_impl(&refs);
  if (!c.position && msgok()) readrefgeometry(&base);
  if (msgok() && c.sizeerror) setmsg("UILSIZ");
}
