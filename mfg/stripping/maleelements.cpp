// The element sections of the male board (push rules, pins, blocks and the
// pins of blocks), the male elements standing in a waste region and the
// part of the region they leave free.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/componentrecode.h"
#include "core/mfg/componentrepeat.h"
#include "core/mfg/bridging.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripvars.h"

namespace {

// Below this size a length, an offset or a difference counts as nothing; the subtractions work to
// it as well.
constexpr float kTol = 0.005f;

// The items that can carry a rule type, straight or curved. Null gives false, so only items that
// pass here should go on to ruleof, which does not check.
bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

// Matches the start of the name only, so "RULE100" passes for "RULE". A node without a header
// never matches.
bool namestarts(const zitemtree* n, const char* prefix) {
  return n != nullptr && n->header != nullptr && std::strncmp(n->header->name, prefix, std::strlen(prefix)) == 0;
}

// The section that holds the section node, by its header.
zitemtree* parentsection(const zitemtree* n) { return n != nullptr && n->header != nullptr ? n->header->parentnode : nullptr; }

// A tree built from a list, or null for an empty list. Callers hand in a copy or a list they give
// up, and from then on free only the tree.
zitemtree* treeof(zdoc_tag* doc, zitem* items) {
  zitemtree* t = nullptr;
  if (items != nullptr) treeadditems(doc, items, 0, &t);
  return t;
}

// Copies of the line items of every loop section of the tree.
zitem* treelines(zitemtree* tree) {
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it)) appenditemtail(icopyitem_impl(it), &head, &tail);
  return head;
}

// The outline grown by the distance still reaches into the region.
bool meetsregion(zdoc_tag* doc, const zitem* outline, float grow, const zitem* region) {
  zitem* grown = grow > kTol ? offsetchaincopy(grow, 0, 0, outline) : icopyitemlist_impl(outline, nullptr);
  clearmsg();
  if (grown == nullptr) return false;
  clipitems(region, nullptr, true, false, 0, &grown);
  clearmsg();
  const bool meets = grown != nullptr;
  idelitemlist_impl(&grown);
  (void)doc;
  return meets;
}

// The pair's union with a 0.5-wide band along the connector; none when the
// union does not come out as one loop.
zitem* joinoutlines(zdoc_tag* doc, const zitem* a, const zitem* b, const zlineitem* connector) {
  zgeomline g = connector->geom;
  const float len = std::hypot(g.endx - g.startx, g.endy - g.starty);
  // A connector this short gives no direction to divide by, so the pair is not joined.
  if (len < kTol) return nullptr;
  const float ux = (g.endx - g.startx) / len, uy = (g.endy - g.starty) / len;
  // The band runs 0.5 past both ends of the connector, so that it overlaps the outlines instead of
  // just touching them at a point. A connector from (0,0) to (10,0) gives the corners
  // (-0.5,-0.25), (10.5,-0.25), (10.5,0.25) and (-0.5,0.25), counter-clockwise.
  const float sx = g.startx - 0.5f * ux, sy = g.starty - 0.5f * uy;
  const float ex = g.endx + 0.5f * ux, ey = g.endy + 0.5f * uy;
  const float nx = -uy * 0.25f, ny = ux * 0.25f;
  zitem* band = nullptr;
  zcoord_tag c[4] = {{sx - nx, sy - ny}, {ex - nx, ey - ny}, {ex + nx, ey + ny}, {sx + nx, sy + ny}};
  for (int i = 0; i < 4; ++i) {
    zitem* l = newplainline(&c[i], &c[(i + 1) % 4]);
    // Where the sides of the band end up in the union, they carry the same type as an element's
    // outline.
    ashdr(l)->typecode = kRuleElementOutline;
    appenditem(&band, l);
  }
  zitemtree* into = treeof(doc, icopyitemlist_impl(a, nullptr));
  zitemtree* second = treeof(doc, icopyitemlist_impl(b, nullptr));
  zitemtree* bandtree = treeof(doc, band);
  if (into == nullptr || second == nullptr || bandtree == nullptr) {
    if (into != nullptr) ideletetree_impl(&into);
    if (second != nullptr) ideletetree_impl(&second);
    if (bandtree != nullptr) ideletetree_impl(&bandtree);
    return nullptr;
  }
  // The union builds up in into, first the second outline and then the band. After these two calls
  // only into is deleted here.
  combinesectionloops(false, second, nullptr, 0, into);
  combinesectionloops(false, bandtree, nullptr, 0, into);
  zitem* out = nullptr;
  int loops = 0;
  // The lines are copied out before the tree is deleted. After a failed union the list stays
  // empty, and the caller sees that as no join.
  if (msgok()) {
    foreachsectionentry(into, [&](zitemtree* n) {
      if (n->header != nullptr) ++loops;
    });
    out = treelines(into);
  }
  clearmsg();
  ideletetree_impl(&into);
  // Two loops or more mean that the band did not connect the pair. The list is deleted, which also
  // makes the returned pointer null.
  if (loops > 1) idelitemlist_impl(&out);
  return out;
}

// The joined outline limited to the region stays one piece; that piece
// then stands for the pair in *limited.
bool joinstaysonepiece(zdoc_tag* doc, const zitem* region, const zitem* joined, zitem** limited) {
  *limited = nullptr;
  zitemtree* from = treeof(doc, icopyitemlist_impl(region, nullptr));
  zitemtree* cut = treeof(doc, icopyitemlist_impl(joined, nullptr));
  if (from == nullptr || cut == nullptr) {
    if (from != nullptr) ideletetree_impl(&from);
    if (cut != nullptr) ideletetree_impl(&cut);
    return false;
  }
  // What the region keeps of the joined shape: the region less (the region
  // less the shape).
  zitemtree* rest = treeof(doc, icopyitemlist_impl(region, nullptr));
  // With a region from 0 to 10 and a shape from 8 to 14, this first step leaves 0 to 8; taking
  // that from the region leaves 8 to 10, the part they share.
  subtractitemtree(kTol, cut, rest);
  bool one = false;
  if (msgok() && rest != nullptr) {
    subtractitemtree(kTol, rest, from);
    // The subtraction has taken this tree over, so the pointer is cleared to keep the cleanup
    // below from deleting it again.
    rest = nullptr;
    int pieces = 0;
    if (msgok())
      foreachsectionentry(from, [&](zitemtree* n) {
        if (n->header != nullptr) ++pieces;
      });
    one = pieces == 1;
    if (one) *limited = treelines(from);
    // A single section without line items is no usable outline. True is therefore returned only
    // with a list in *limited, which the caller then owns.
    if (*limited == nullptr) one = false;
  }
  clearmsg();
  if (rest != nullptr) ideletetree_impl(&rest);
  ideletetree_impl(&from);
  return one;
}

}  // namespace

// A highest number of 150 gives 151, while 0 to 98 gives 100. 32766 still gives 32767, the largest
// signed 16-bit value; above that the numbering goes back to 100.
int nextelementnumber(const zitemtree* parent) {
  const int last = parent != nullptr ? lastitemnum(parent) : 0;
  return last >= 99 && last <= 32766 ? last + 1 : 100;
}

// The items are taken over on every path, also when null is returned, so the caller must not free
// or use them afterwards.
zitemtree* makeelementsection(zdoc_tag* doc, const char* prefix, int classcode, zitem* items, zitemtree* parent) {
  if (parent == nullptr) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  const int number = nextelementnumber(parent);
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", prefix, number);
  zitemtree* section = addboardsection(parent, name, number, static_cast<int16_t>(classcode));
  if (section == nullptr) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  if (items != nullptr) {
    // The marks are taken out before the rest is inserted, since they belong one level lower.
    // Either part may turn out empty, and an element without marks gets no sub-section.
    zitem* align = extractitemsbyrule(kRuleComponentMark, &items);
    if (items != nullptr) {
      insertitems(doc, items, section, 29900);
      clearmsg();
    }
    if (align != nullptr) {
      zitemtree* a = addboardsection(section, "ALIGN", lastitemnum(section) + 1, kBoardClassMarked);
      insertitems(doc, align, a, 29900);
      clearmsg();
    }
  }
  return section;
}

zitemtree* findorcreatesection(zdoc_tag* doc, const char* path, const char* name) {
  zitemtree* parent = pathnode(doc, path);
  if (parent == nullptr) return nullptr;
  if (zitemtree* s = boardchild(parent, name)) return s;
  // Numbers go up in steps of 100 here: after a highest number of 200 the new section gets 300.
  return addboardsection(parent, name, lastitemnum(parent) + 100);
}

// Places the items, prepares them by kind, chooses the parent, prefix and class, and leaves the
// making to makeelementsection. The items are consumed on every path.
zitemtree* addmaleelement(zdoc_tag* doc, bool ispin, zbritune* britune, bool togutter, zitem* items,
                          zdoc_tag* worksheetdoc, const char* worksheetname, const ztransform_tag* transform) {
  const bool named = worksheetname != nullptr && worksheetname[0] != '\0';
  if (doc == nullptr || items == nullptr) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  // A mirrored placing of an element symmetric in its outline is the
  // element turned: it keeps its handedness.
  ztransform_tag placing{};
  if (transform != nullptr) {
    placing = *transform;
    ztransform_tag axis{};
    // Two mirrorings cancel out, so adding the outline's own mirror axis turns the placing into a
    // plain turn and shift. The axis must be found before the items are moved, because the placing
    // applies to their unplaced position. A shape without an axis stays mirrored.
    if (transmirrors(&placing) && findmirroraxis(items, &axis)) placing = composedtrans(axis, placing);
    items = itransitemlist_impl(&placing, items);
  }
  const bool modifier = ispin && ismodifiershape(items);
  if (!ispin && !named) {
    // The chain is merged before the bridging, so that bridges are set on the merged lines and not
    // on their separate pieces.
    mergechainflag(items, kTol, true);
    zbritune own{};
    if (britune == nullptr) {
      copybridgedefaults(doc, &own);
      // The local settings last only to the end of this block, so britune must not be used below
      // it.
      britune = &own;
    }
    for (zitem* it = items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && ruleof(it) == kRuleMaleRule) applybridging(britune, it);
    delitemsoftype(kRuleElementOutline, &items);
  }
  zitemtree* parent = nullptr;
  const char* prefix = "PIN";
  // A pin from a named worksheet gets the group class and an unnamed one the plain class. Push
  // rules and modifier shapes are set to the group class further down, named or not.
  int classcode = named ? kBoardClassGroup : kClassPlainElement;
  if (modifier) {
    // A pin with the shape of a modifier goes to the female modifier section whatever togutter
    // says. Its marks are deleted first, so it gets no "ALIGN" sub-section.
    parent = getfemalemodsection(doc);
    delitemsoftype(kRuleComponentMark, &items);
    prefix = "M";
    classcode = kBoardClassGroup;
  } else {
    // Only the gutter section is made on demand. A missing ":MSTRIP:STRIPIN" leaves the parent
    // null, and makeelementsection then frees the items and returns null.
    parent = togutter ? findorcreatesection(doc, ":MSTRIP:STRIPOUT", "GUL") : pathnode(doc, ":MSTRIP:STRIPIN");
    if (!ispin) {
      prefix = "RULE";
      classcode = kBoardClassGroup;
    }
  }
  zitemtree* made = makeelementsection(doc, prefix, classcode, items, parent);
  // A worksheet element's components take the document's classes of their
  // files.
  if (made != nullptr && named && !modifier && worksheetdoc != nullptr)
    recodestripcomponents(doc, worksheetdoc, worksheetname, transform != nullptr ? &placing : nullptr, 1, made);
  return made;
}

zitemtree* makepinsection(zdoc_tag* doc, const zpinparams* pin, const ztransform_tag* transform, zitemtree* block) {
  if (pin == nullptr || block == nullptr || block->header == nullptr) return nullptr;
  // The caller may pass the group itself or a section directly below it. The pin is hung on the
  // group in both cases; a group further up is not looked for.
  zitemtree* element = block->header->classcode == kBoardClassGroup ? block : nullptr;
  if (element == nullptr) {
    zitemtree* up = parentsection(block);
    if (up != nullptr && up->header != nullptr && up->header->classcode == kBoardClassGroup) element = up;
  }
  if (element == nullptr || (pin->pinitems == nullptr && pin->outline == nullptr)) return nullptr;
  // The pin's lists are copied, so the same pin settings can be placed again with another
  // transform.
  zitem* items = icopyitemlist_impl(pin->pinitems, nullptr);
  iappitemlist_impl(icopyitemlist_impl(pin->outline, nullptr), &items);
  if (transform != nullptr) items = itransitemlist_impl(transform, items);
  // Pins of a block just follow the highest number in the group, without the start at 100 of other
  // elements: after 1 comes PIN2.
  const int number = lastitemnum(element) + 1;
  char name[16];
  std::snprintf(name, sizeof name, "PIN%d", number);
  zitemtree* section = addboardsection(element, name, number, kClassBlockPin);
  if (section == nullptr) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  insertitems(doc, items, section, 29900);
  clearmsg();
  return section;
}

// Walks the board with its own stack and does not go below a section once it counts as an element.
// The caller's arrays need room for limit entries, or for 300 if limit is larger.
int findelementsinregion(zdoc_tag* doc, const zitem* region, bool wholeblocks, int limit, zitem** outlines,
                         zitemtree** sections) {
  zitemtree* board = pathnode(doc, ":MSTRIP");
  if (board == nullptr || region == nullptr) return 0;
  limit = std::min(limit, kMaxRegionElements);
  zsize_tag window{};
  itemlistextent(region, &window);
  int count = 0;
  std::vector<zitemtree*> stack{board};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      // Included trees are skipped together with everything below them.
      if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
      const int code = n->header->classcode;
      // Push rules are recognised by name, because addmaleelement gives them the group class,
      // which they share with sections that have to be searched further down.
      const bool element = (code >= 700 && code <= 799) || code == kClassBlockOutline || namestarts(n, "RULE");
      if (!element) {
        stack.push_back(n);
        return;
      }
      // The cheap comparison of extents comes before the costly building of an outline. Once the
      // limit is reached the walk goes on but adds nothing.
      if (count >= limit || !extentsoverlap(&n->extent, &window)) return;
      zitem* outline = elementoutline(doc, n, 0.2f);
      clearmsg();
      if (outline == nullptr) return;
      if (!sectionsoverlap(doc, outline, region, true)) {
        idelitemlist_impl(&outline);
        return;
      }
      // With wholeblocks the group above a block outline is reported in its place, while the
      // outline handed back is still that of the block.
      zitemtree* taken = n;
      if (wholeblocks && code == kClassBlockOutline) {
        zitemtree* up = parentsection(n);
        if (up != nullptr && up->header->classcode == kBoardClassGroup) taken = up;
      }
      // The outline now belongs to the caller, at the same index as its section.
      if (outlines != nullptr) outlines[count] = outline;
      else idelitemlist_impl(&outline);
      sections[count++] = taken;
    });
  }
  return count;
}

// A setting of 20 gives 36; a setting of 10 would give 18 and is raised to 25.
float freeareareach(zdoc_tag* doc) { return std::max(1.8f * stripvars::length(doc, "MSTRP.AUTO.PINS.DIST"), 25.0f); }

// The gap on an axis is 0 where the boxes overlap. Gaps of 3 and 4 give 5, and overlapping boxes
// give 0.
float boxdistance(const zsize_tag& a, const zsize_tag& b) {
  const float dx = std::max({0.0f, a.xmin - b.xmax, b.xmin - a.xmax});
  const float dy = std::max({0.0f, a.ymin - b.ymax, b.ymin - a.ymax});
  return std::hypot(dx, dy);
}

// Measures between the start points of items, not between their edges, so two long sides facing
// each other may lie closer than the connector is long. On a tie the first pair found wins. Null
// when either list has no lines or curves.
zlineitem* shortestconnector(const zitem* a, const zitem* b) {
  float best = 1e10f;
  zcoord_tag p{}, q{};
  for (const zitem* i = a; i != nullptr; i = i->next) {
    if (!isrule(i)) continue;
    const zcoord_tag s = itemstartpoint(i);
    for (const zitem* j = b; j != nullptr; j = j->next) {
      if (!isrule(j)) continue;
      const zcoord_tag t = itemstartpoint(j);
      const float d = std::hypot(s.x - t.x, s.y - t.y);
      if (d < best) {
        best = d;
        p = s;
        q = t;
      }
    }
  }
  return best < 1e10f ? newplainline(&p, &q) : nullptr;
}

// Collects the element outlines, joins near ones if asked, grows them and subtracts them from the
// region. Null means too many elements or a failure; an empty tree means that the elements cover
// the region.
zitemtree* freeregionarea(zdoc_tag* doc, const zitem* region, bool joinnear, float grow) {
  if (doc == nullptr || region == nullptr) return nullptr;
  std::vector<zitem*> outlines(kMaxRegionElements, nullptr);
  std::vector<zitemtree*> sections(kMaxRegionElements, nullptr);
  const int found = findelementsinregion(doc, region, false, kMaxRegionElements, outlines.data(), sections.data());
  outlines.resize(found);
  if (found > kMaxFreeAreaElements) {
    for (zitem*& o : outlines) idelitemlist_impl(&o);
    return nullptr;
  }
  std::vector<zsize_tag> boxes(outlines.size());
  for (size_t i = 0; i < outlines.size(); ++i) {
    // Splitting the arcs also gives shortestconnector more start points to measure from.
    splitlargearcs(outlines[i]);
    itemlistextent(outlines[i], &boxes[i]);
  }
  if (joinnear) {
    // Each pass joins the closest pair that stays one piece in the region;
    // a pass removes one outline, so there are fewer passes than outlines.
    for (bool joined = true; joined && outlines.size() > 1;) {
      joined = false;
      float reach = freeareareach(doc);
      size_t bi = 0, bj = 0;
      zitem* best = nullptr;
      for (size_t i = 0; i < outlines.size(); ++i)
        for (size_t j = i + 1; j < outlines.size(); ++j) {
          // The distance between the boxes is never more than that between points inside them, so
          // this skips only pairs whose connector would be too long anyway.
          if (boxdistance(boxes[i], boxes[j]) >= reach) continue;
          zlineitem* c = shortestconnector(outlines[i], outlines[j]);
          if (c == nullptr) continue;
          const float len = std::hypot(c->geom.endx - c->geom.startx, c->geom.endy - c->geom.starty);
          if (len < reach) {
            zitem* join = joinoutlines(doc, outlines[i], outlines[j], c);
            zitem* limited = nullptr;
            if (join != nullptr && joinstaysonepiece(doc, region, join, &limited)) {
              idelitemlist_impl(&join);
              idelitemlist_impl(&best);
              best = limited;
              bi = i;
              bj = j;
              // From here on a pair must beat the best one so far: after a join of length 20 only
              // connectors under 20 are tried. A pair that fails the one-piece test leaves the
              // reach as it was.
              reach = len;
            } else {
              idelitemlist_impl(&join);
            }
          }
          zitem* ci = c;
          idelitemlist_impl(&ci);
        }
      if (best != nullptr) {
        idelitemlist_impl(&outlines[bi]);
        idelitemlist_impl(&outlines[bj]);
        // The joined outline takes the lower index and the higher one is erased. As bj is above
        // bi, bi stays valid, and the boxes must change in step with the outlines.
        outlines[bi] = best;
        itemlistextent(best, &boxes[bi]);
        outlines.erase(outlines.begin() + static_cast<long>(bj));
        boxes.erase(boxes.begin() + static_cast<long>(bj));
        joined = true;
      }
    }
  }
  for (zitem*& o : outlines) {
    // Looks for the smallest whole growth from 0 to 6 at which the outline reaches into the
    // region. An outline that never does is left as it is.
    for (int f = 0; f < 7; ++f) {
      if (!meetsregion(doc, o, static_cast<float>(f), region)) continue;
      // The extra growth is added only while the sum stays under 6. With grow 2, an outline that
      // meets at 3 is grown by 5, but one that meets at 4 is grown by just 4.
      const float by = f + grow < 6.0f ? f + grow : static_cast<float>(f);
      if (by > kTol) {
        zitem* g = offsetchaincopy(by, 0, 0, o);
        clearmsg();
        if (g != nullptr) {
          idelitemlist_impl(&o);
          o = g;
        }
      }
      break;
    }
  }
  zitemtree* result = nullptr;
  if (outlines.empty()) {
    result = newnamedtreenode("");
    zitemtree* f1 = addboardsection(result, "F1", 100);
    insertitems(doc, icopyitemlist_impl(region, nullptr), f1, 29900);
    clearmsg();
  } else {
    result = treeof(doc, icopyitemlist_impl(region, nullptr));
    for (zitem*& o : outlines) {
      if (result == nullptr) break;
      zitemtree* cut = treeof(doc, o);
      // The tree owns the outline now; clearing the pointer keeps the cleanup loop below from
      // freeing it twice.
      o = nullptr;
      if (cut == nullptr) continue;
      subtractitemtree(kTol, cut, result);
      if (!msgok()) {
        clearmsg();
        // A failed subtraction gives up the whole result, and the null check at the top of the
        // loop then ends it.
        ideletetree_impl(&result);
      } else if (treenodeempty(result)) {
        // Covered whole: no free area, which is an empty tree, not a
        // failure.
        break;
      }
    }
  }
  // Frees the outlines that an early end of the loop left unused.
  for (zitem*& o : outlines) idelitemlist_impl(&o);
  if (result == nullptr) return nullptr;
  // Pieces at a female modifier edge are no place for tooling.
  foreachsectionentry(result, [&](zitemtree* piece) {
    if (piece->header == nullptr) return;
    zitem* items = nullptr;
    // These are the tree's own items, not copies, so the changes below alter the result itself.
    gettreeitems(piece, &items);
    bool modifier = false;
    for (zitem* it = items; it != nullptr; it = it->next)
      if (isrule(it) && ruleof(it) == kRuleBoardMod) modifier = true;
    if (!modifier) return;
    // The straight lines of such a piece are all shrunk to the start of its first one and lose
    // their type. The section stays in the tree but its lines enclose nothing, so the tree is not
    // altered while it is being walked.
    zcoord_tag first{};
    bool have = false;
    for (zitem* it = items; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      zlineitem* l = asline(it);
      if (!have) {
        first = {l->geom.startx, l->geom.starty};
        have = true;
      }
      l->typecode = 0;
      l->geom.startx = l->geom.endx = first.x;
      l->geom.starty = l->geom.endy = first.y;
      l->geom.radius = 0.0f;
      l->geom.sweep = 0.0f;
      // The stored length has to be renewed after the geometry is changed by hand.
      calcitemlength(l);
    }
  });
  zitem* items = nullptr;
  gettreeitems(result, &items);
  // Rule-14 edges that remain around the free area take the type of an element's outline. Lines
  // collapsed above already have type 0 and are not touched.
  for (zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it) && ruleof(it) == 14) ashdr(it)->typecode = kRuleElementOutline;
  return result;
}
