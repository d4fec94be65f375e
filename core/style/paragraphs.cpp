// Paragraphs of text items and the PARAGraph command.
#include "core/style/paragraphs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/graphics/highlight.h"
#include "core/func/valuestack.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/unparser.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/textitems.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/handlers.h"
#include "core/style/textruns.h"
#include "korvid/context.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"

namespace {

// Lead of a paragraph that gives no spacing of its own: a single line, or a size of zero in
// applykeys. Size 3.6 gives a lead of about 5.
constexpr float kLeadFactor = 1.3888888f;
// Compared with lengths after unit scaling, on the absolute value; a length of exactly this size
// still passes.
constexpr float kLimit = 1000000.0f;

// Class 1000 counts too: it is a paragraph in colour 0, as fillparagraphgroup writes it. A node
// with a placement is refused whatever its class.
bool isparagroup(const zitemtree* n) {
  return n != nullptr && n->header != nullptr && n->header->placement == nullptr && n->header->classcode >= 1000 &&
         n->header->classcode <= 1999;
}

std::string textof(const ztextitem* t) {
  std::string s(static_cast<size_t>(longstrlen(t->text)), '\0');
  if (!s.empty()) copylongtext(t->text, s.data(), static_cast<int>(s.size()));
  return s;
}

// Where "{NL}" starts at or after from (N and L in either case), or npos.
size_t findnewline(const std::string& s, size_t from) {
  // The bound keeps s[i + 3] inside the string, and a text shorter than four characters makes no
  // pass at all.
  for (size_t i = from; i + 4 <= s.size(); ++i)
    if (s[i] == '{' && (s[i + 1] == 'N' || s[i + 1] == 'n') && (s[i + 2] == 'L' || s[i + 2] == 'l') && s[i + 3] == '}')
      return i;
  return std::string::npos;
}

// The difference a - b brought into (-pi, pi], so angles on both sides of the zero direction
// compare as close. For 359 and 1 degrees the raw 358 becomes -2. fmod leaves less than one full
// turn either way, so a single correction is enough.
float anglediff(float a, float b) {
  double d = std::fmod(static_cast<double>(a) - b, 2.0 * M_PI);
  if (d <= -M_PI) d += 2.0 * M_PI;
  if (d > M_PI) d -= 2.0 * M_PI;
  return static_cast<float>(d);
}

// Has to run again whenever a line's text, attributes or anchor change, since accountline and the
// refresh boxes rely on the measured cell.
void measureline(zdoc_tag* doc, ztextitem* t) {
  zfont* font = doc != nullptr ? getfont(doc, t->typecode) : nullptr;
  measuretextitem(font, t);
}

// The state of one analysis.
struct zparascan {
  zparagraph* para;
  int lines = 0;
  // The direction for text at angle 0; addtext replaces it with that of the first text.
  float dx = 0.0f, dy = -1.0f;  // down the page
  bool colourset = false;
  int flags = 0;
  std::vector<ztextitem*> order;
};

// The first line to arrive sets the paragraph's attributes, and later ones are compared with that
// line, not with their neighbour or with the topmost line. Differences only raise flags; the
// stored values stay those of the first line, except the width, which grows to the widest.
void accountline(zparascan* s, ztextitem* t) {
  zparagraph* p = s->para;
  if (s->lines++ == 0) {
    p->x = t->cell.anchorx;
    p->y = t->cell.anchory;
    p->textw = t->cell.width;
    p->texth = t->cell.height;
    p->size = t->cell.size;
    p->orient = t->cell.angle;
    p->just = t->justify;
    p->expand = t->expand;
    p->wscale = t->widthscale;
    p->slant = t->cell.slant;
    p->font = t->typecode;
  } else {
    // Angles may differ by one degree, and the size below by one percent of the first line's:
    // against size 10, 10.05 passes and 10.2 sets PARA_SIZE.
    if (std::fabs(anglediff(t->cell.angle, p->orient)) > kDegToRad) s->flags |= PARA_ORIENT;
    if (std::fabs(t->cell.size - p->size) > 0.01f * p->size) s->flags |= PARA_SIZE;
    if (t->typecode != p->font) s->flags |= PARA_FONT;
    if (std::fabs(t->cell.slant - p->slant) > kDegToRad) s->flags |= PARA_SLANT;
    if (std::fabs(t->expand - p->expand) > 0.01f) s->flags |= PARA_EXPAND;
    if (std::fabs(t->widthscale - p->wscale) > 0.005f) s->flags |= PARA_WSCALE;
    if (t->justify != p->just) s->flags |= PARA_JUST;
    if (t->cell.width > p->textw) p->textw = t->cell.width;
  }
  s->order.push_back(t);
}

// One text item as one or more lines; the item is consumed.
void addtext(zdoc_tag* doc, zparascan* s, ztextitem* t) {
  // Only the first text fixes the direction; later texts are measured along it even when their own
  // angle differs. At 0 degrees it is (0, -1), at 90 degrees (1, 0), so the lines then step to the
  // right. The lead set here survives only when the paragraph ends up with one line, as sortlines
  // computes its own.
  if (s->lines == 0) {
    s->para->lead = t->cell.size * kLeadFactor;
    s->dx = std::sin(t->cell.angle);
    s->dy = -std::cos(t->cell.angle);
  }
  const std::string text = textof(t);
  // Without a marker the item itself becomes the line and passes to s->order undeleted.
  if (findnewline(text, 0) == std::string::npos) {
    accountline(s, t);
    return;
  }
  std::vector<std::string> parts;
  size_t from = 0;
  // Moving on by 4 skips the marker itself. Two markers in a row give an empty part, which is kept
  // as a blank line: "A{NL}{NL}B" makes three lines.
  for (size_t at; (at = findnewline(text, from)) != std::string::npos; from = at + 4)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  const float k = static_cast<float>(parts.size());
  // The text's anchor belongs to the whole block, so the first part starts further up by the row
  // of the justification, justify / 3. With 3 parts, justify 4 and size 10, back is 2 * 1 * 0.75 *
  // 10 = 15; at steps of 1.5 * 10 the parts lie at -15, 0 and 15 around the anchor.
  const float back = (k - 1.0f) * static_cast<float>(t->justify / 3) * 0.75f * t->cell.size;
  float x = t->cell.anchorx - s->dx * back;
  float y = t->cell.anchory - s->dy * back;
  for (const std::string& part : parts) {
    zitem* copy = icopyitem_impl(t);
    copy->next = nullptr;
    ztextitem* c = static_cast<ztextitem*>(copy);
    // The copy arrives with the whole text, which must go before the part takes its place. An
    // empty part stores no text.
    freelongstr(&c->text);
    if (!part.empty()) makelongstr(part.data(), static_cast<int>(part.size()), &c->text);
    c->cell.anchorx = x;
    c->cell.anchory = y;
    measureline(doc, c);
    x += s->dx * 1.5f * t->cell.size;
    y += s->dy * 1.5f * t->cell.size;
    accountline(s, c);
  }
  // Deleted after the loop, because each pass still copies from t and reads its size.
  zitem* self = t;
  ideleteitem_impl(&self);
}

// Distance down the page along the paragraph's direction, so it grows from line to line: at angle
// 0, heights 100 and 93 give -100 and -93.
float projection(const zparascan* s, const ztextitem* t) { return s->dx * t->cell.anchorx + s->dy * t->cell.anchory; }

// Needs at least two lines: it reads v[1] and divides by the line count less one. Besides the
// order it settles the paragraph's position and lead.
void sortlines(zparascan* s) {
  std::vector<ztextitem*>& v = s->order;
  const float size = s->para->size;
  for (bool swapped = true; swapped;) {
    swapped = false;
    // Cleared on each pass so that the gaps of a half-sorted list don't count; the last pass swaps
    // nothing, and its result stands.
    s->flags &= ~PARA_SPACING;
    const float first = projection(s, v[1]) - projection(s, v[0]);
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      const float a = projection(s, v[i]);
      const float b = projection(s, v[i + 1]);
      // Each gap is held against the first one. With projections 0, 7 and 15 and size 5 the gaps
      // are 7 and 8, and the difference of 1 exceeds 0.05.
      if (std::fabs((b - a) - first) > 0.01f * size) s->flags |= PARA_SPACING;
      // Lines level within 0.005 keep the order in which they came.
      if (b < a - 0.005f) {
        std::swap(v[i], v[i + 1]);
        swapped = true;
      }
    }
  }
  s->para->x = v.front()->cell.anchorx;
  s->para->y = v.front()->cell.anchory;
  // The mean gap, also when the spacing is uneven: projections 0, 7 and 15 give 7.5.
  s->para->lead = (projection(s, v.back()) - projection(s, v.front())) / static_cast<float>(v.size() - 1);
}

}  // namespace

// Each item either ends up in para->lines or is deleted here, so the caller must hand over copies
// or items it no longer needs. What para held before is overwritten without being freed.
int analyseparagraphitems(zdoc_tag* doc, zitem* items, zparagraph* para) {
  zparascan s;
  s.para = para;
  *para = zparagraph{};
  while (items != nullptr) {
    zitem* item = items;
    // Read before the item is cut loose, since the steps below may delete it.
    items = items->next;
    item->next = nullptr;
    if (item->type == ITEM_TEXT) {
      addtext(doc, &s, static_cast<ztextitem*>(item));
      continue;
    }
    if (item->type == ITEM_SECTION) {
      const int cls = assection(item)->typecode;
      // Class 1000 is left out, so a section in colour 0 neither sets the colour nor counts as a
      // difference. With classes 1005 and then 1007 the colour is 5 and PARA_COLOUR is set.
      if (cls >= 1001 && cls <= 1999) {
        if (!s.colourset) {
          para->colour = static_cast<int16_t>(cls - 1000);
          s.colourset = true;
        } else if (cls - 1000 != para->colour) {
          s.flags |= PARA_COLOUR;
        }
      }
    } else if (item->type != ITEM_SECEND) {
      // Section ends come with the sections themselves and don't count as foreign items.
      s.flags |= PARA_OTHERITEMS;
    }
    ideleteitem_impl(&item);
  }
  if (s.order.size() > 1) sortlines(&s);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // The links follow the sorted order. Every line had its next pointer cleared on the way in, so
  // the last one ends the list.
  for (ztextitem* t : s.order) {
    if (tail != nullptr) tail->next = t;
    else head = t;
    tail = t;
  }
  para->lines = head;
  para->nlines = static_cast<int16_t>(s.order.size());
  // Moves the position from the first line to the anchor of the whole block: row 0 stays at the
  // first line, row 1 goes to the middle, row 2 to the last line. With just 4, 3 lines and lead 7
  // the shift is 1 * 2 * 0.5 * 7 = 7, one line down. fillparagraphgroup takes the same shift off
  // again, so the two formulas must agree.
  const float t = static_cast<float>(para->just / 3) * static_cast<float>(para->nlines - 1) * 0.5f * para->lead;
  para->x += t * s.dx;
  para->y += t * s.dy;
  return s.flags;
}

// The line is placed at the paragraph's own anchor, whatever its index; fillparagraphgroup gives
// it its final place. The caller owns the item.
zitem* newparagraphline(zdoc_tag* doc, const zparagraph* para, const char* text, int length) {
  zitem* item = nullptr;
  const ztextsas sas{para->size, para->orient, para->slant};
  zfont* font = doc != nullptr ? getfont(doc, para->font) : nullptr;
  newtextitem(font, para->expand, para->wscale, text, length, zcoord_tag{para->x, para->y}, sas, para->font,
              &item);
  static_cast<ztextitem*>(item)->justify = para->just;
  measureline(doc, static_cast<ztextitem*>(item));
  return item;
}

void freeparagraph(zparagraph* para) { idelitemlist_impl(&para->lines); }

// Greedy filling: the old line breaks count as mere gaps between words, and runs of blanks shrink
// to one space. Lines of blanks alone leave an empty paragraph with nlines 0.
void wrapparagraph(zdoc_tag* doc, zparagraph* para, float limit) {
  std::vector<std::string> words;
  for (const zitem* it = para->lines; it != nullptr; it = it->next) {
    const std::string text = textof(static_cast<const ztextitem*>(it));
    size_t i = 0;
    // Characters are compared as unsigned, so those above 127 count as parts of words where char
    // is signed.
    while (i < text.size()) {
      while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
      const size_t start = i;
      while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') ++i;
      // Nothing lies between start and i when the text ends in blanks.
      if (i > start) words.push_back(text.substr(start, i - start));
    }
  }
  zfont* font = doc != nullptr ? getfont(doc, para->font) : nullptr;
  auto widthof = [&](const std::string& line) {
    float w = 0.0f, h = 0.0f;
    measuretextlines(font, line.data(), para->expand, static_cast<int>(line.size()), para->size, 0, &w, &h);
    return para->wscale != 1.0f ? scaledtextwidth(w, para->size, para->wscale) : w;
  };
  zitem* head = nullptr;
  zitem* tail = nullptr;
  int count = 0;
  auto emit = [&](const std::string& line) {
    zitem* item = newparagraphline(doc, para, line.data(), static_cast<int>(line.size()));
    if (tail != nullptr) tail->next = item;
    else head = item;
    tail = item;
    ++count;
  };
  std::string line;
  for (const std::string& word : words) {
    const std::string longer = line.empty() ? word : line + " " + word;
    // A word wider than the limit still gets a line of its own, because an empty line takes any
    // word. With limit 50 and two words of width 30, the second opens a new line.
    if (!line.empty() && widthof(longer) > limit) {
      emit(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) emit(line);
  // The old lines can go now, as the words were copied out of them.
  idelitemlist_impl(&para->lines);
  para->lines = head;
  para->nlines = static_cast<int16_t>(count);
}

void fillparagraphgroup(zdoc_tag* doc, zparagraph* para, zitemtree* group) {
  // Everything the group held goes; its class carries the colour.
  std::vector<int> numbers;
  // The numbers are gathered before anything is deleted, so the search doesn't run over a changing
  // section. A result below n means that nothing follows.
  for (int n = 1;;) {
    int num = 0;
    nextitemnum(group, n, &num);
    if (num < n || num > 30000) break;
    numbers.push_back(num);
    n = num + 1;
  }
  for (int num : numbers) deleteitembynum(group, num);
  // Colour 5 gives class 1005 and colour 0 gives 1000, both of which isparagroup recognises later.
  group->header->classcode = static_cast<int16_t>(para->colour % 1000 + 1000);
  const float dx = std::sin(para->orient), dy = -std::cos(para->orient);
  // From the block's anchor back to its first line, the reverse of the shift in
  // analyseparagraphitems. With just 8, 4 lines and lead 7 it is 2 * 3 * 0.5 * 7 = 21, the full
  // way up from the last line.
  const float t = static_cast<float>(para->just / 3) * static_cast<float>(para->nlines - 1) * 0.5f * para->lead;
  float x = para->x - t * dx;
  float y = para->y - t * dy;
  zview_tag* view = getcurview();
  const int preferred = view != nullptr ? view->itemstep : 0;
  int step = 0;
  // The step depends on how many lines must fit between 100 and the upper bound, so nlines has to
  // match the list by now.
  itemnumberstep(100, 30001, para->nlines, preferred, &step);
  if (!msgok()) {
    freeparagraph(para);
    return;
  }
  int number = 100;
  while (para->lines != nullptr && msgok()) {
    zitem* line = para->lines;
    // Each line is unlinked before it enters the tree, so the closing freeparagraph frees just
    // those that a failure left behind.
    para->lines = line->next;
    line->next = nullptr;
    ztextitem* t2 = static_cast<ztextitem*>(line);
    t2->itemnum = static_cast<uint16_t>(number);
    t2->cell.anchorx = x;
    t2->cell.anchory = y;
    measureline(doc, t2);
    zitemtree* node = nullptr;
    additemnode(doc, line, group, &node);
    if (node != nullptr) growrefreshbybox(&node->extent);
    number += step;
    x += para->lead * dx;
    y += para->lead * dy;
  }
  freeparagraph(para);
}

namespace {

// --- The command.

template <class F>
void forleaves(zitemtree* node, F fn) {
  // Walks with its own stack instead of recursion; the right child is pushed first so that the
  // left one is visited first. Despite the name, fn also gets the section nodes below the start,
  // though not the start node itself. An included design is passed to fn but not entered.
  std::vector<zitemtree*> stack{node};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) fn(n);
      continue;
    }
    if (n->header != nullptr && n != node) {
      fn(n);
      if (n->header->placement != nullptr) continue;
    }
    stack.push_back(n->right);
    stack.push_back(n->left);
  }
}

// A copy of what a node stands for: its item, or a section item.
zitem* copyofnode(const zitemtree* n) {
  // The analysis deletes or rearranges what it is given, so it gets copies and the tree keeps its
  // own items.
  if (n->kind == TREE_LEAF) {
    zitem* c = icopyitem_impl(n->item);
    if (c != nullptr) c->next = nullptr;
    return c;
  }
  zitem* c = sectionitemfromnode(n);
  if (c != nullptr) c->next = nullptr;
  return c;
}

// Filled by findtarget. The first text met decides firstnum, parent and group; later ones only add
// to nodes and texts.
struct ztarget {
  zitemtree* parent = nullptr;   // the section that holds the new paragraph
  zitemtree* group = nullptr;    // the paragraph group met, if any
  int firstnum = 0;              // number of the first text
  std::vector<zitemtree*> nodes; // the referenced nodes, in order
  // Referenced texts outside a group, each with the section holding it.
  std::vector<std::pair<zitemtree*, int>> texts;
};

struct zheldtext {
  zitemtree* holder;  // the section holding the text
  int number;
  zitemtree* group;   // the innermost paragraph group around it, or none
};

// The texts below a section in walk order, included designs left out.
std::vector<zheldtext> textsbelow(zitemtree* top) {
  std::vector<zheldtext> out;
  if (top->header != nullptr && top->header->placement != nullptr) return out;
  // Each entry pairs a node with the nearest section above it, since the inner nodes of the tree
  // don't name the section they belong to.
  std::vector<std::pair<zitemtree*, zitemtree*>> stack{{top, top}};
  while (!stack.empty()) {
    auto [n, section] = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_TEXT) {
        zitemtree* group = nullptr;
        // Climbs from the holding section and stops at top, so a paragraph group further out is
        // not reported.
        for (zitemtree* g = section; g != nullptr && group == nullptr; g = g == top ? nullptr : g->header->parentnode)
          if (isparagroup(g)) group = g;
        out.push_back({section, n->firstnum, group});
      }
      continue;
    }
    // A node with a header opens a section of its own for what lies below it; one without only
    // branches the current section.
    if (n->header != nullptr && n != top) {
      if (n->header->placement != nullptr) continue;
      section = n;
    }
    stack.push_back({n->right, section});
    stack.push_back({n->left, section});
  }
  return out;
}

// Goes from references to number ranges to the members of each section, and looks inside members
// that are sections. Returns false when no text turns up, even if other items were referenced.
bool findtarget(zselitemref* refs, ztarget* t) {
  bool found = false;
  for (zselitemref* r = refs; r != nullptr; r = r->next) {
    zitemtree* section = r->env.node;
    if (section == nullptr) continue;
    for (zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      const int from = range->from;
      // An upper end below the lower one means a single number: from 5 with to 0 selects 5 alone.
      const int to = range->to < range->from ? range->from : range->to;
      std::vector<zitemtree*> direct;
      // The direct members of the section whose numbers lie in the range.
      std::vector<zitemtree*> stack{section};
      while (!stack.empty()) {
        zitemtree* n = stack.back();
        stack.pop_back();
        if (n == nullptr) continue;
        // Leaves and sections are members and are not descended into here, as the numbers inside a
        // section are its own. Other nodes only branch the tree and are passed through.
        if (n != section && (n->kind == TREE_LEAF || n->header != nullptr)) {
          const bool empty = n->kind == TREE_LEAF && n->item == nullptr;
          if (!empty && n->firstnum >= from && n->firstnum <= to) direct.push_back(n);
          continue;
        }
        if (n->kind == TREE_LEAF) continue;
        stack.push_back(n->right);
        stack.push_back(n->left);
      }
      for (zitemtree* n : direct) {
        t->nodes.push_back(n);
        if (n->kind == TREE_LEAF && n->item->type == ITEM_TEXT) {
          if (!found) {
            found = true;
            t->firstnum = n->firstnum;
            t->parent = section;
            if (isparagroup(section)) t->group = section;
          }
          // Texts in a paragraph group aren't listed, because the list names texts to be removed
          // one by one, while a group is emptied as a whole when it is rebuilt.
          if (!isparagroup(section)) t->texts.push_back({section, n->firstnum});
        } else if (n->header != nullptr) {
          // The paragraph takes the place of the first text inside, in the
          // section that holds it; the texts it gathers leave their places.
          for (const zheldtext& h : textsbelow(n)) {
            if (!found) {
              found = true;
              t->firstnum = h.number;
              t->parent = h.holder;
              t->group = h.group;
            }
            if (h.group == nullptr) t->texts.push_back({h.holder, h.number});
          }
        }
      }
    }
  }
  // A paragraph goes where its group lies.
  if (found && t->group != nullptr && t->group->header->parentnode != nullptr)
    t->parent = t->group->header->parentnode;
  return found;
}

// The items the analysis sees: everything inside the group, or the
// referenced items with the contents of referenced sections.
zitem* collectitems(const ztarget& t) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* c) {
    if (c == nullptr) return;
    if (tail != nullptr) tail->next = c;
    else head = c;
    tail = c;
  };
  if (t.group != nullptr) {
    // forleaves doesn't pass its start node, so the group's own section item is added first; its
    // class gives the analysis the colour.
    add(sectionitemfromnode(t.group));
    if (tail != nullptr) tail->next = nullptr;
    forleaves(t.group, [&](zitemtree* n) { add(copyofnode(n)); });
    return head;
  }
  for (zitemtree* n : t.nodes) {
    add(copyofnode(n));
    if (n->header != nullptr) forleaves(n, [&](zitemtree* m) { add(copyofnode(m)); });
  }
  return head;
}

// Factor between the lengths in commands and records and those in the items: multiplied on the way
// in, divided on the way out.
float unitscale() { return getcurdoc() != nullptr ? getcurdoc()->unitscale : 25.4f; }

// Does nothing while a message is pending, so writequery can call it in a row and the first
// failure stops the rest.
void setmember(zdoc_tag* doc, const zvarname& record, const char* member, float value) {
  if (!msgok()) return;
  zvarname path;
  definememberbyname(doc, &record, member, &path);
  if (msgok()) setrealvar(doc, &path, 0, value);
}

void setmembertext(zdoc_tag* doc, const zvarname& record, const char* member, const std::string& text) {
  if (!msgok()) return;
  zvarname path;
  definememberbyname(doc, &record, member, &path);
  if (msgok()) settextvar(doc, &path, 0, text.data(), static_cast<int>(text.size()));
}

void writequery(zdoc_tag* doc, const zvarname& record, const zparagraph& p, int flags) {
  const float u = unitscale();
  // The record is made when missing.
  zvarname name = record;
  definevariable(doc, &name);
  // A record that exists already is no error here and is written into as it is.
  if (msgis("UIVDEF")) clearmsg();
  int i = 0;
  for (const zitem* it = p.lines; it != nullptr && msgok(); it = it->next) {
    char name[16];
    std::snprintf(name, sizeof name, "L%d$", ++i);
    setmembertext(doc, record, name, textof(static_cast<const ztextitem*>(it)));
  }
  setmember(doc, record, "NLINES", p.nlines);
  // Without lines only NLINES is written.
  if (p.nlines < 1) return;
  setmember(doc, record, "COLOR", p.colour);
  setmember(doc, record, "SIZE", p.size / u);
  setmember(doc, record, "ORIENT", p.orient / kDegToRad);
  setmember(doc, record, "SLANT", p.slant / kDegToRad);
  setmember(doc, record, "EXPAND", p.expand);
  setmember(doc, record, "WSCALE", p.wscale);
  // Stored as a ratio to the size: lead 7 at size 5 gives 1.4. readrecord multiplies it back.
  setmember(doc, record, "LEAD", p.size != 0.0f ? p.lead / p.size : 0.0f);
  // Records count justifications from 1 to 9, the struct from 0 to 8.
  setmember(doc, record, "JUST", static_cast<float>(p.just + 1));
  setmember(doc, record, "TYPE", p.font);
  setmember(doc, record, "POSX", p.x / u);
  setmember(doc, record, "POSY", p.y / u);
  setmember(doc, record, "TEXTW", p.textw / u);
  // Height of the whole block: the first line's box plus one lead for each further line. With
  // height 4, 3 lines and lead 7 it is 18.
  setmember(doc, record, "TEXTH", (p.texth + static_cast<float>(p.nlines - 1) * p.lead) / u);
  setmember(doc, record, "ERROR", static_cast<float>(flags));
}

bool checklimit(float value) {
  if (std::fabs(value) > kLimit) {
    setmsg("UILSIZ");
    return false;
  }
  return true;
}

// The keywords' changes to the paragraph; false when a keyword fails.
bool applykeys(zdoc_tag* doc, zparagraph* p) {
  const float u = unitscale();
  const zparsedcmd& pc = gwork->parsedcmd;
  // Taken before the size changes, so a new size alone keeps the proportions: size 5 with lead 7
  // becomes size 10 with lead 14. The step value is a ratio too and is not unit scaled.
  float ratio = p->size != 0.0f ? p->lead / p->size : kLeadFactor;
  if (haskey(KEY_STEP)) ratio = pc.values[keyslot(KEY_STEP).firstvalue];
  if (haskey(KEY_SIZE)) {
    float s = 0.0f;
    getkeylength(KEY_SIZE, u, &s);
    if (!msgok()) return false;
    p->size = s;
  }
  if (haskey(KEY_SIZE) || haskey(KEY_STEP)) p->lead = p->size * ratio;
  if (haskey(KEY_ORIENT)) getkeyangle(KEY_ORIENT, u, &p->orient);
  if (haskey(KEY_SLANT) && msgok()) getkeyangle(KEY_SLANT, u, &p->slant);
  if (!msgok()) return false;
  if (haskey(KEY_EXPAND)) p->expand = pc.values[keyslot(KEY_EXPAND).firstvalue];
  if (haskey(KEY_WSCALE)) p->wscale = pc.values[keyslot(KEY_WSCALE).firstvalue];
  if (haskey(KEY_COLOR)) {
    int16_t colour = 0;
    getkeycount(keyslot(KEY_COLOR).firstvalue, &colour);
    if (!msgok()) return false;
    p->colour = static_cast<int16_t>(colour % 1000);
  }
  if (haskey(KEY_FONT) || haskey(KEY_TYPE)) {
    int16_t number = p->font;
    fontfromkeyword(doc, &number);
    if (!msgok()) return false;
    p->font = number;
  }
  // Has to come before the position, which picks its point by the column of the new justification.
  getjustification(&p->just);
  if (!msgok()) return false;
  if (haskey(KEY_POSITION)) {
    const zkeyslot& k = keyslot(KEY_POSITION);
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < k.valuecount; ++i) {
      v[i] = pc.values[k.firstvalue + i] * u;
      if (std::fabs(v[i]) > kLimit) {
        unparsekeyword(KEY_POSITION, u);
        setmsg("UILSIZ");
        return false;
      }
    }
    // Four values are two points, and the column chooses the first, the midpoint or the second.
    // With x values 0 and 100 and just 4, column 1 gives 50.
    if (k.valuecount >= 4) {
      const int column = p->just % 3;
      p->x = column == 0 ? v[0] : column == 1 ? (v[0] + v[2]) / 2 : v[2];
      p->y = column == 0 ? v[1] : column == 1 ? (v[1] + v[3]) / 2 : v[3];
    } else {
      p->x = v[0];
      p->y = v[1];
    }
  }
  return true;
}

// Call only with a width given or a position of four values; without a width, the third and fourth
// position values are read unchecked. On a bad width it returns 0 with a message set, so the
// caller must test msgok before using the result.
float wraplimit() {
  const float u = unitscale();
  const zparsedcmd& pc = gwork->parsedcmd;
  if (haskey(KEY_WIDTH)) {
    const float w = pc.values[keyslot(KEY_WIDTH).firstvalue] * u;
    if (!checklimit(w)) return 0.0f;
    // The small allowance lets a line exactly as wide as the limit fit in spite of rounding.
    return w + 0.005f;
  }
  const zkeyslot& k = keyslot(KEY_POSITION);
  const float dx = std::fabs(pc.values[k.firstvalue + 2] - pc.values[k.firstvalue]) * u;
  const float dy = std::fabs(pc.values[k.firstvalue + 3] - pc.values[k.firstvalue + 1]) * u;
  float d;
  // Along an axis the distance is taken directly, without the rounding of the square root;
  // otherwise offsets of 30 and 40 give 50.
  if (dy < 1e-6f * dx) d = dx;
  else if (dx < 1e-6f * dy) d = dy;
  else d = std::sqrt(dx * dx + dy * dy);
  return d + 0.005f;
}

// The paragraph as the record holds it; false on a failure.
bool readrecord(zdoc_tag* doc, zvarnode* chain, zparagraph* p) {
  const float u = unitscale();
  int16_t colour = 0, just = 0, type = 0, nlines = 0;
  float size = 0, orient = 0, slant = 0, expand = 0, wscale = 1, lead = 0, x = 0, y = 0;
  getrecintfield(doc, chain, "COLOR", &colour);
  if (msgok()) getrecrealfield(doc, chain, "SIZE", &size);
  if (msgok()) getrecrealfield(doc, chain, "ORIENT", &orient);
  if (msgok()) getrecrealfield(doc, chain, "SLANT", &slant);
  if (msgok()) getrecrealfield(doc, chain, "EXPAND", &expand);
  if (msgok()) getrecrealfield(doc, chain, "WSCALE", &wscale);
  if (msgok()) getrecrealfield(doc, chain, "LEAD", &lead);
  if (msgok()) getrecintfield(doc, chain, "JUST", &just);
  if (msgok()) getrecintfield(doc, chain, "TYPE", &type);
  if (msgok()) getrecrealfield(doc, chain, "POSX", &x);
  if (msgok()) getrecrealfield(doc, chain, "POSY", &y);
  if (msgok()) getrecintfield(doc, chain, "NLINES", &nlines);
  if (!msgok()) return false;
  // Scaled before use, because the lead below is a multiple of the final size.
  size *= u;
  if (!checklimit(size) || !checklimit(x * u) || !checklimit(y * u)) return false;
  if (just < 1 || just > 9 || nlines < 0) {
    setmsg("UIDVAL");
    return false;
  }
  // Brings any number, negative ones included, into 0..999: 1005 gives 5 and -5 gives 995.
  p->colour = static_cast<int16_t>(((colour % 1000) + 1000) % 1000);
  p->size = size;
  p->orient = orient * kDegToRad;
  p->slant = slant * kDegToRad;
  p->expand = expand;
  p->wscale = wscale;
  p->lead = lead * size;
  p->just = static_cast<int16_t>(just - 1);
  p->font = type;
  p->x = x * u;
  p->y = y * u;
  p->record = chain;
  zitem* tail = nullptr;
  // One buffer shared by all calls and refilled for each line, so its content must be turned into
  // an item before the next read.
  static char buffer[kVarTextSize + 1];
  // The attributes must be set by now, as newparagraphline takes them from p. The names L1$, L2$
  // and so on match those of writequery.
  for (int i = 1; i <= nlines; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "L%d$", i);
    int length = 0;
    getrectextfield(doc, chain, name, buffer, &length);
    if (!msgok()) {
      // The lines made so far are freed here, so the caller can simply return on false.
      freeparagraph(p);
      return false;
    }
    zitem* line = newparagraphline(doc, p, buffer, length);
    if (tail != nullptr) tail->next = line;
    else p->lines = line;
    tail = line;
  }
  p->nlines = nlines;
  return true;
}

// Makes the analysed lines uniform, whatever differences the flags reported. Without rewrapping
// these same items go into the group, so changing the paragraph alone would not reach them.
void copyattrs(zdoc_tag* doc, zparagraph* p) {
  for (zitem* it = p->lines; it != nullptr; it = it->next) {
    ztextitem* t = static_cast<ztextitem*>(it);
    t->typecode = p->font;
    t->justify = p->just;
    t->expand = p->expand;
    t->widthscale = p->wscale;
    t->cell.size = p->size;
    t->cell.angle = p->orient;
    t->cell.slant = p->slant;
    measureline(doc, t);
  }
}

}  // namespace

// Finds the target, then either reports on it or rebuilds it. A query works on copies and leaves
// the section tree alone. Otherwise the paragraph comes from the record, or from the texts with
// the keywords applied, and is written into the group met or a new one. After para holds lines,
// each early return has to free them.
void cmdparagraph() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zparsedcmd& pc = gwork->parsedcmd;
  const bool query = haskey(KEY_VARIABLE);
  const bool fromrecord = haskey(KEY_TEXT);
  const bool wrap = haskey(KEY_WIDTH) || (haskey(KEY_POSITION) && keyslot(KEY_POSITION).valuecount >= 4);
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (refs == nullptr || !msgok()) {
    if (refs != nullptr) idelselitemlst_impl(&refs);
    setmsg("UILNEX");
    return;
  }
  ztarget target;
  const bool found = findtarget(refs, &target);
  // The target keeps node pointers and numbers, so the references are no longer needed.
  idelselitemlst_impl(&refs);
  if (!found || target.parent == nullptr) {
    setmsg("UILNEX");
    return;
  }
  if ((query || fromrecord) && pc.varnamecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  zparagraph para;
  if (query) {
    const int flags = analyseparagraphitems(doc, collectitems(target), &para);
    writequery(doc, pc.varnames[0], para, flags);
    if (msgok() && haskey(KEY_SELECTION) && doc->templist == nullptr && para.lines != nullptr) {
      // The analysed lines become the temporary display, drawn in the
      // paragraph's colour.
      for (zitem* it = para.lines; it != nullptr; it = it->next) {
        ztextitem* t = static_cast<ztextitem*>(it);
        if (para.colour <= 0) continue;
        const int code = t->typecode;
        // Font and colour share the one typecode of a temporary line. Code 41 with colour 5 gives
        // 2005. Code 71 with colour 999 would give 32999, too large for 16 bits, so it falls back
        // to 1999, as do codes outside 41 to 79 with that colour.
        const int coded = (code - 39) * 1000 + para.colour;
        t->typecode = static_cast<int16_t>(code >= 41 && code <= 79 && coded <= 32767 ? coded : 1000 + para.colour);
      }
      doc->templist = para.lines;
      // The temporary display owns the lines now; without this the freeparagraph below would
      // delete them under it.
      para.lines = nullptr;
      redrawtemplists(1);
    }
    freeparagraph(&para);
    return;
  }
  iclearrefreshlists();
  if (fromrecord) {
    zvarnode* chain = nullptr;
    getrecvar(doc, &pc.varnames[0], &chain);
    if (!msgok()) return;
    if (!readrecord(doc, chain, &para)) return;
  } else {
    // The difference flags are of no use here, since copyattrs evens out the lines.
    analyseparagraphitems(doc, collectitems(target), &para);
    if (!applykeys(doc, &para)) {
      freeparagraph(&para);
      return;
    }
    // Follows applykeys, whose new values it spreads, and precedes the wrapping.
    copyattrs(doc, &para);
    if (wrap) {
      const float limit = wraplimit();
      if (!msgok()) {
        freeparagraph(&para);
        return;
      }
      wrapparagraph(doc, &para, limit);
    }
  }
  // Opened after keywords and record have been read, so a bad value there returns with the section
  // tree unchanged.
  openundostep(doc);
  zitemtree* parent = target.parent;
  zitemtree* group = target.group;
  zenviron parentenv;
  initenviron(doc, parent, &parentenv);
  beginsectionrefresh(&parentenv);
  if (group != nullptr) {
    // Both steps need the group as it was: its content for undo, and its old extent so that the
    // place it leaves is repainted.
    undosavesection(doc, group);
    growrefreshbybox(&group->extent);
  } else {
    // Every referenced text outside a group went into the paragraph, so
    // each one leaves its place, in its own section; the group takes the
    // first one's number.
    for (const auto& [section, number] : target.texts) {
      zenviron env;
      initenviron(doc, section, &env);
      // All texts are recorded before the first is deleted, as the record needs them still in
      // place.
      undorecorditems(doc, &env, number, number, true, false);
    }
    zitemtree* first = nullptr;
    // The extent has to be read before the deletion below removes the node.
    finditemnode(parent, parent, target.firstnum, &first);
    if (first != nullptr) growrefreshbybox(&first->extent);
    for (const auto& [section, number] : target.texts) deleteitembynum(section, number);
    if (!msgok()) {
      freeparagraph(&para);
      return;
    }
    zitem* sec = newsectionitem();
    zsectionitem* s = assection(sec);
    char name[10];
    // The name is a fixed field of ten characters padded with blanks, without a terminating zero,
    // so it is copied by size and not as a string.
    std::memset(name, ' ', sizeof name);
    name[0] = 'T';
    zenviron env;
    initenviron(doc, parent, &env);
    uniquesectionname(1, &env, name);
    if (!msgok()) {
      // The section item is not in the tree yet, so it has to be freed here.
      zitem* slot = sec;
      ideleteitem_impl(&slot);
      freeparagraph(&para);
      return;
    }
    std::memcpy(s->name, name, sizeof name);
    s->itemnum = static_cast<uint16_t>(target.firstnum);
    s->typecode = static_cast<int16_t>(para.colour % 1000 + 1000);
    // Hands back the new node in group, so from here on both cases run the same way.
    additemnode(doc, sec, parent, &group);
    if (group != nullptr) updateancestors(group);
  }
  if (group == nullptr || !msgok()) {
    freeparagraph(&para);
    return;
  }
  fillparagraphgroup(doc, &para, group);
  // The group's content has changed by now, so the sections above it are brought up to date before
  // the result is recorded and painted.
  updateancestors(group);
  undorecordnode(doc, group);
  repaintdamaged();
}
