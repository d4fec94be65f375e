/*
 * Answers questions about item lists, section trees and selections, and edits lists in place by
 * splitting long lines or unlinking items of one rule code. The fold tests build on each other:
 * the bare code first, then the item's rule record, and last a geometric check against the groups'
 * chains. Part settings are parsed from the names and first members of numbered sections. Rule
 * lookup and splitting report failure through the message code, so callers have to look there as
 * well as at the result.
 */
#include "core/geom/listhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/style/ruletypes.h"

namespace {

constexpr int kMostParts = 30000;
constexpr int16_t kPlainCut = 1;
constexpr int16_t kNoRecordCode = 13;
constexpr int16_t kHiddenText = 99;

bool isspecial(int code) { return code >= 41 && code <= 79; }

// The section's name as text (blank padding dropped).
void nameof(const zitemtree* node, char out[11]) {
  std::memcpy(out, node->header->name, 10);
  out[10] = '\0';
  for (int i = 9; i >= 0 && out[i] == ' '; --i) out[i] = '\0';
}

// The attribute section of the number when its name begins with the prefix.
const zitemtree* attrsection(zitemtree* tree, int number, const char* prefix, char name[11]) {
  zitemtree* node = nullptr;
  finditembynum(tree, number, &node);
  if (node == nullptr || node->header == nullptr || node->kind == TREE_LEAF) return nullptr;
  nameof(node, name);
  if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) return nullptr;
  return node;
}

// The first member of a section (a leaf or a sub-section), or none.
const zitemtree* firstmember(const zitemtree* section) {
  // Nodes that are neither leaves nor carry a header are passed through to the left until a real
  // member turns up; an empty section gives null.
  const zitemtree* n = section->left;
  while (n != nullptr && n->kind != TREE_LEAF && n->header == nullptr) n = n->left;
  return n;
}

// The item of a first member that is a leaf; none for a sub-section.
const zitem* memberitem(const zitemtree* member) {
  return member != nullptr && member->kind == TREE_LEAF ? member->item : nullptr;
}

bool istext(const zitem* item) { return item != nullptr && item->type == ITEM_TEXT; }

}  // namespace

int isfoldtype(int c) {
  switch (c) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 15: case 206: case 223: case 224:
      return 1;
    default:
      return c >= 251 && c <= 256 ? 1 : 0;
  }
}

bool itemisfold(const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return false;
  return isfoldtype(static_cast<const zitemhdr*>(item)->typecode) != 0;
}

bool itemfoldflag(zdoc_tag* doc, const zitemgroup* groups, const zitem* item, int* code,
                  const void** record) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) {
    *code = 0;
    if (record != nullptr) *record = item;
    return false;
  }
  int c = static_cast<const zitemhdr*>(item)->typecode;
  const zruletype* r = nullptr;
  if (isspecial(c)) {
    r = findruletype(doc, c);
    // This return comes before *code and *record are written, so a caller must check the message
    // code before reading either.
    if (!msgok()) return false;
    // From here the base code stands in for the special one: code 45 with a record of gentype 2 is
    // looked at as 2, a fold, while 45 without a record becomes 13, which is none.
    c = r != nullptr ? r->gentype : kNoRecordCode;
  }
  bool flag = isfoldtype(c) != 0;
  // This adds types 1 and 7, which are not fold codes by themselves but count when they come from
  // a special rule's record.
  if (r != nullptr && r->gentype >= 1 && r->gentype <= 9) flag = true;
  // A special rule of gentype 1 already has its flag, so the search through the groups runs only
  // for items whose own code is 1.
  if (c == kPlainCut && !flag) flag = midpointcovered(groups, item);
  *code = c;
  if (record != nullptr) *record = r;
  return flag;
}

bool midpointcovered(const zitemgroup* groups, const zitem* item) {
  zcoord_tag mid{};
  igetmidpt_impl(item, &mid);
  zsize_tag box{};
  iitemextent_impl(item, &box);
  // A level or upright line has an extent without thickness; growing it by the tolerance keeps
  // groups that just touch it from being passed over.
  expandextent(&box, GEOMTOL, &box);
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (!extentsoverlap(&g->extent, &box)) continue;
    zcoord_tag on{};
    if (nearestitem(g->items, mid, &on, nullptr) != nullptr && samepoint(on, mid)) return true;
  }
  return false;
}

float listlengthoftype(const zitem* list, int rulecode) {
  float sum = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if ((i->type == ITEM_LINE || i->type == ITEM_BEZIER) && static_cast<const zitemhdr*>(i)->typecode == rulecode)
      sum += itemlength(i);
  }
  return sum;
}

void splitlonglines(float m, zitem* list) {
  // Written as a negated test so that a NaN length is refused along with zero and negative ones.
  if (!(m > 0.0f)) {
    setmsg("UIDVAL");
    return;
  }
  // The whole list is checked before anything is split, so a refusal leaves every item as it was.
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE && static_cast<double>(asline(i)->geom.length) / m + 1.0 > kMostParts) {
      setmsg("UIDVAL");
      return;
    }
  }
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    // A copy, because the item's own geometry is trimmed below while the later split points are
    // still worked out from the full line.
    const zgeomline g = asline(i)->geom;
    // Length 10 with m 4 gives 3 parts of 3.33. An exact multiple gets one part more than it
    // needs: 8 with m 4 also gives 3.
    const int n = static_cast<int>(g.length / m) + 1;
    if (n <= 1) continue;
    float r = 0.0f, a0 = 0.0f;
    if (g.radius > 0.0f) distangle({g.centrex, g.centrey}, {g.startx, g.starty}, &r, &a0);
    zitem* piece = i;
    for (int k = 1; k < n; ++k) {
      const float f = static_cast<float>(k) / static_cast<float>(n);
      zcoord_tag p{};
      if (g.radius > 0.0f && r > 0.0f) {
        // Arc length over radius is the angle turned from the start; the sign of the sweep chooses
        // the direction.
        const float turn = f * g.length / r;
        icoordbyang_impl({g.centrex, g.centrey}, r, g.sweep < 0.0f ? a0 - turn : a0 + turn, &p);
      } else {
        p = {g.startx + f * (g.endx - g.startx), g.starty + f * (g.endy - g.starty)};
      }
      // Copied before trimming, so the copy keeps the original far end; then the piece ends and
      // the copy starts at the same point p.
      zitem* copy = icopyitem_impl(piece);
      copy->next = piece->next;
      piece->next = copy;
      setgeomlineend(1, &p, &asline(piece)->geom);
      setgeomlineend(2, &p, &asline(copy)->geom);
      piece = copy;
    }
    // Steps over the new parts, so the loop goes on with the item that followed the original.
    i = piece;
  }
}

zitem* removeitemsoftype(int rulecode, zitem** list) {
  zitem* kept = nullptr;
  // Points at the link leading to the current item, so removing the head of the list needs no case
  // of its own.
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN && static_cast<zitemhdr*>(i)->typecode == rulecode) {
      *link = i->next;
      ideleteitem_impl(&i);
    } else {
      kept = i;
      link = &i->next;
    }
  }
  return kept;
}

// Everything but the level gets a default first, so an early false leaves the values read so far
// beside defaults. The W section alone may be missing without ending the read.
bool readpartattrs(zitemtree* tree, zpartattrs* out) {
  out->name[0] = '\0';
  out->namenumber = 1;
  out->textruletype = 0;
  out->textsize = 0.0f;
  out->sidenumber = 0;
  out->nameflag = false;
  out->sideflag = false;
  out->width = 0.0f;
  out->colour = 0;
  if (tree == nullptr) return false;
  char name[11];
  const zitemtree* s = attrsection(tree, 100, "L", name);
  if (s == nullptr) return false;
  int level = 0;
  if (std::sscanf(name, "L%d", &level) == 1) out->level = level;

  if ((s = attrsection(tree, 200, "W", name)) != nullptr) {
    unsigned colour = 0;
    if (std::sscanf(name, "W%x", &colour) == 1) out->colour = colour;
    const zitem* first = memberitem(firstmember(s));
    // The width is not in the section's name but is the length of the line that is its first
    // member.
    if (first != nullptr && first->type == ITEM_LINE) out->width = asline(first)->geom.length;
  }

  if ((s = attrsection(tree, 300, "NAME", name)) == nullptr) return false;
  int number = 0;
  if (std::sscanf(name, "NAME%d", &number) == 1) out->namenumber = number;
  const zitemtree* member = firstmember(s);
  const zitem* first = memberitem(member);
  // An empty NAME section keeps the blank name and reading goes on; a first member that is a
  // sub-section or not text ends it.
  if (member != nullptr) {
    if (!istext(first)) return false;
    const ztextitem* t = static_cast<const ztextitem*>(first);
    std::vector<char> text(static_cast<size_t>(longstrlen(t->text)) + 1, '\0');
    int16_t length = 0;
    igettextstr_impl(t->text, text.data(), &length);
    const size_t n = std::min<size_t>(static_cast<size_t>(length < 0 ? 0 : length), kPartNameSize - 1);
    std::memcpy(out->name, text.data(), n);
    out->name[n] = '\0';
    out->nameflag = t->typecode != kHiddenText && length > 0;
  }

  if ((s = attrsection(tree, 400, "SIDE", name)) == nullptr) return false;
  // The variable may still hold the number from the NAME section, so it is used only when the scan
  // matched.
  if (std::sscanf(name, "SIDE%d", &number) == 1) out->sidenumber = number;
  first = memberitem(firstmember(s));
  out->sideflag = istext(first) && static_cast<const ztextitem*>(first)->typecode != kHiddenText;

  if ((s = attrsection(tree, 500, "TEXTA", name)) == nullptr) return false;
  first = memberitem(firstmember(s));
  if (istext(first)) {
    const ztextitem* t = static_cast<const ztextitem*>(first);
    out->textruletype = t->typecode;
    out->textsize = t->cell.size;
  }
  return true;
}

bool icheckselclassdocplot_impl(const zselection* selection) {
  if (selection == nullptr) return false;
  for (const zselitemref* r = selection->refs; r != nullptr; r = r->next) {
    const zitemtree* node = r->env.node;
    if (node == nullptr) continue;
    const zitemtree* holder = node->header != nullptr ? node->header->parentnode : nullptr;
    // A node with no parent in its own tree is held by the include at the current depth; at depth
    // 0 there is none.
    if (holder == nullptr && r->env.depth > 0) holder = r->env.includes[r->env.depth];
    if (holder == nullptr || holder->header == nullptr) continue;
    const int16_t c = holder->header->classcode;
    if (c == 11 || c == 13) return true;
  }
  return false;
}

bool inselranges(const zselitemref* entries, const zenviron* env, int number) {
  for (const zselitemref* e = entries; e != nullptr; e = e->next) {
    const int d = e->env.depth;
    if (d > env->depth || d < 0) continue;
    bool samepath = true;
    // The entry's include path, counted from 1, must be the beginning of the environment's path.
    for (int k = 1; k <= d && samepath; ++k) samepath = e->env.includes[k] == env->includes[k];
    if (!samepath) continue;
    // For an entry at a shallower depth the climb starts at the include where the environment's
    // path goes deeper.
    const zitemtree* at = d == env->depth ? env->node : env->includes[d + 1];
    int tested = number;
    while (at != nullptr && at != e->env.node) {
      // On leaving a section its first number takes the place of the item's, so a range covering
      // the section covers all it holds. Item 57 in a section with first number 50 is tested as 50
      // in the parent, and a range of 40 to 52 there matches.
      tested = at->firstnum;
      at = at->header != nullptr ? at->header->parentnode : nullptr;
    }
    // The climb ran off the top, so the entry's section does not hold the item.
    if (at == nullptr) continue;
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next) {
      if (r->from <= tested && tested <= r->to) return true;
    }
  }
  return false;
}
