// What the front end asks before it offers the image and print-graphics
// operations: a lone image among references, the outline piece a selection
// lies on, and the layers that carry bleed lines. Nothing here changes the
// design and no message is left behind.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/imagecmds.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/graphics/bleedoutline.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/geom/itemends.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Longest text without its terminating zero. The writers pass kTextLimit + 1 to snprintf, which is
// the 1,994 bytes callers must provide.
constexpr int kTextLimit = 1993;

bool isoutline(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

// Maps a layer kind to the type code its rule lines carry; a kind other than 7 and 16 counts as
// design and gives 1. kTypes in iIsOutlinePieceSelected_impl holds the same three codes as text,
// so change both together.
int rulecodeofkind(int kind) { return kind == 7 ? 11 : kind == 16 ? 212 : 1; }

// The leaf items of a section node (sub-sections entered), read only.
template <typename Visit>
void eachleaf(zitemtree* node, Visit visit) {
  if (node == nullptr) return;
  // An explicit stack replaces recursion, so a deep tree can't exhaust the call stack.
  std::vector<zitemtree*> stack{node};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) visit(n->item);
      continue;
    }
    // An include node is passed over together with what hangs below it.
    if (n->kind == TREE_INCLUDE) continue;
    // The right child goes on first so that the left one is popped first, which keeps the visits
    // in left-to-right order.
    stack.push_back(n->right);
    stack.push_back(n->left);
  }
}

// The layer (top-level section) holding a node.
zitemtree* layerof(zitemtree* node) {
  // Climbs until the parent is a node without a parent of its own. With root > A > B, starting at
  // B moves to A and stops there, because A's parent is the root. The root, or a node without a
  // header, comes back unchanged, so callers still have to check the header.
  zitemtree* n = node;
  while (n != nullptr && n->header != nullptr && n->header->parentnode != nullptr &&
         n->header->parentnode->header != nullptr && n->header->parentnode->header->parentnode != nullptr)
    n = n->header->parentnode;
  return n;
}

// The midpoint of a line, arc or Bezier curve.
zcoord_tag midpointof(const zitem* item) {
  // At t = 0.5 the four control points weigh 1/8, 3/8, 3/8 and 1/8; x values 0, 0, 8, 8 give 0 + 0
  // + 3 + 1 = 4.
  if (item->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(item)->p;
    const float t = 0.5f, u = 0.5f;
    return zcoord_tag{u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                      u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
  }
  // Whatever is not a Bezier curve is read as a line without a check, so the caller must have
  // filtered the types first.
  const zgeomline& g = asline(item)->geom;
  // A negative radius marks a straight line. An arc goes half its sweep on from the start angle:
  // centre (0,0), start (1,0) and a sweep of pi give the angle pi/2 and the point (0,1).
  if (g.radius < 0.0f) return zcoord_tag{(g.startx + g.endx) / 2.0f, (g.starty + g.endy) / 2.0f};
  const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2.0f;
  return zcoord_tag{g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
}

// A Bezier curve is measured by its chord from first to last control point, not along the curve.
float itemlen(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->geom.length;
  const zcoord_tag* p = asbezier(item)->p;
  return std::hypot(p[3].x - p[0].x, p[3].y - p[0].y);
}

// Tests against the piece's line items only, within 0.05; a Bezier curve in the piece never counts
// as a hit.
bool pieceholdsnear(zitemtree* piece, zcoord_tag point) {
  bool hit = false;
  eachleaf(piece, [&](zitem* i) {
    if (!hit && i->type == ITEM_LINE && pointnearitem(point, i, 0.05f)) hit = true;
  });
  return hit;
}

// Copies of the lines and Bezier curves the filter passes, from the
// document's root down.
zitem* filteredlines(zdoc_tag* doc, const zseldata* filter) {
  // The caller owns the returned list. Items of other types are deleted at once because each one
  // handed out by the search belongs to this loop.
  zenviron env{};
  initenviron(doc, doc->rootsection, &env);
  zsearch* s = nullptr;
  startsearch(&env, filter, nullptr, 0, &identitytrans, nullptr, 0, &s);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  while (msgok() && s != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (isoutline(item)) {
      // The link is cut first so that the item enters the list alone.
      item->next = nullptr;
      appenditemtail(item, &out, &tail);
    } else {
      ideleteitem_impl(&item);
    }
  }
  if (s != nullptr) endsearch(&s);
  // A search that stopped on a message looks like one that ended: the lines gathered so far are
  // returned.
  clearmsg();
  return out;
}

}  // namespace

// Despite the name this answers yes or no; after the first match the remaining leaves are walked
// but no longer tested.
bool countcodeitems(zdoc_tag* /*doc*/, zitemtree* node, int code) {
  bool found = false;
  eachleaf(node, [&](zitem* i) {
    if (!found && isoutline(i) && static_cast<const zitemhdr*>(i)->typecode == code) found = true;
  });
  return found;
}

// Starts with every existing piece as a candidate and lets each line narrow the set by its
// midpoint. An edge shared by two pieces keeps both, so a further line has to decide between them.
zitemtree* findpieceoflines(const zitem* lines, int count, zitemtree* pieces) {
  if (pieces == nullptr || count <= 0) return nullptr;
  std::vector<zitemtree*> candidates;
  for (int k = 1; k <= count; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%d", k);
    zitemtree* p = findsubsection(pieces, name);
    if (p != nullptr) candidates.push_back(p);
  }
  for (const zitem* l = lines; l != nullptr; l = l->next) {
    if (!isoutline(l) || itemlen(l) <= 0.1f) continue;
    const zcoord_tag m = midpointof(l);
    std::vector<zitemtree*> hit;
    for (zitemtree* p : candidates)
      if (pieceholdsnear(p, m)) hit.push_back(p);
    // A line that touches no remaining candidate leaves the set as it is. With F1, F2, F3: a line
    // on F1 and F2 leaves those two, a line on F2 and F3 then leaves F2, and a later line on F1
    // alone changes nothing.
    if (!hit.empty()) candidates = hit;
  }
  return candidates.size() == 1 ? candidates.front() : nullptr;
}

int ihasonlyoneimage_impl(zdoc_tag* doc, zview_tag* /*view*/, zselitemref* refs, zimageitem* out, char* reftext) {
  if (reftext != nullptr) reftext[0] = '\0';
  if (doc == nullptr || refs == nullptr) return 0;
  zsearch* s = nullptr;
  startsearch(&refs->env, nullptr, refs, 0, &identitytrans, nullptr, 2, &s);
  int images = 0, others = 0;
  bool first = true;
  while (msgok() && s != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    // Only the very first item handed out is exempt from the skip below, so a search that opens
    // with a 991 section still looks inside it.
    const bool skipfirst = first && item->type == ITEM_SECTION;
    first = false;
    if (item->type == ITEM_SECTION) {
      // The outline of a clipped image is no item of the selection.
      if (!skipfirst && ashdr(item)->typecode == 991 && s != nullptr) skipsearchnode(s);
    } else if (item->type == ITEM_IMAGE) {
      // Only the first image fills out and reftext; later ones are just counted, which makes the
      // final test fail.
      if (++images == 1) {
        if (out != nullptr) {
          const zimageitem* im = asimage(item);
          // Everything after the common item header.
          std::memcpy(reinterpret_cast<char*>(out) + sizeof(zitemhdr),
                      reinterpret_cast<const char*>(im) + sizeof(zitemhdr), sizeof(zimageitem) - sizeof(zitemhdr));
        }
        if (reftext != nullptr && s != nullptr) {
          char path[4096];
          // The path is taken from the running search, so it must be read before the next item is
          // fetched.
          getenvironpath(&s->environment, path, sizeof path);
          std::string p = path[0] == ':' ? path : std::string(":") + path;
          // Item numbers are stored in hundredths: path ":A" and number 1250 give "(:A,12.50)".
          std::snprintf(reftext, 4096, "(%s,%4.2f)", p.c_str(), ashdr(item)->itemnum / 100.0);
        }
      }
    } else if (item->type != ITEM_SECEND) {
      ++others;
    }
    // The copy's shared parts stay with the design.
    if (item->type == ITEM_IMAGE && out != nullptr && images == 1) {
      // out has just received these same pointers through the memcpy. Clearing them in the item
      // keeps the deletion below from reaching what out now refers to.
      zimageitem* im = asimage(item);
      im->pixels = nullptr;
      im->source = nullptr;
      im->shared = nullptr;
      im->palette = nullptr;
      im->name = nullptr;
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  clearmsg();
  // reftext is emptied on failure but out is not, so callers must check the result before they use
  // out.
  const bool one = images == 1 && others == 0;
  if (!one && reftext != nullptr) reftext[0] = '\0';
  return one ? 1 : 0;
}

// Works in three steps: find the one layer kind the selection touches, build the pieces from that
// kind's lines in the whole document, then match the selected lines to a piece.
int iIsOutlinePieceSelected_impl(zdoc_tag* doc, const zselection* selection, int* kind, char* text) {
  if (text != nullptr) text[0] = '\0';
  if (kind != nullptr) *kind = 0;
  if (doc == nullptr || selection == nullptr) return 0;
  // Which kinds the selected sections belong to: design, 7 or 16.
  struct zpick {
    const zselitemref* ref;
    int group;   // 0 design, 1 kind 7, 2 kind 16
  };
  std::vector<zpick> picks;
  bool seen[3] = {false, false, false};
  for (const zselitemref* r = selection->refs; r != nullptr; r = r->next) {
    zitemtree* layer = layerof(r->env.node);
    if (layer == nullptr || layer->header == nullptr) continue;
    const int k = layer->header->classcode;
    // Classes 0 to 2 count as design. References in layers of other classes are ignored and do not
    // spoil the answer.
    const int group = k >= 0 && k <= 2 ? 0 : k == 7 ? 1 : k == 16 ? 2 : -1;
    if (group < 0) continue;
    const int layerkind = group == 0 ? 0 : group == 1 ? 7 : 16;
    // A section without a rule line of its kind drops out here, before the kinds are counted.
    if (!countcodeitems(doc, r->env.node, rulecodeofkind(layerkind))) continue;
    seen[group] = true;
    picks.push_back({r, group});
  }
  const int kinds = (seen[0] ? 1 : 0) + (seen[1] ? 1 : 0) + (seen[2] ? 1 : 0);
  // Mixed kinds, or none, give 0 with kind left at 0.
  if (kinds != 1) return 0;
  const int group = seen[0] ? 0 : seen[1] ? 1 : 2;
  const int layerkind = group == 0 ? 0 : group == 1 ? 7 : 16;
  static const char* const kClasses[3] = {"0..2,1000", "0,7,1000", "0,16,1000"};
  static const char* const kTypes[3] = {"1", "11", "212"};
  zseldata filter{};
  parsetypeset(&filter, kClasses[group], kTypes[group]);
  zitem* lines = msgok() ? filteredlines(doc, &filter) : nullptr;
  idelseldata_impl(&filter);
  clearmsg();
  setlistattrs(lines, 0, 14, 0);
  // The lines are consumed by this call and must not be freed here.
  zitemtree* pieces = lines != nullptr ? makeoutlinepieces(lines, 0.25f) : nullptr;
  int count = 0;
  if (pieces != nullptr) {
    // Pieces are numbered from F1 without gaps, so the first missing name ends the count.
    for (int k = 1;; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "F%d", k);
      if (findsubsection(pieces, name) == nullptr) break;
      count = k;
    }
  }
  zitemtree* chosen = nullptr;
  // With fewer than two pieces there is nothing to choose between: text stays empty, though the
  // count is still returned.
  if (count >= 2) {
    zitem* selected = nullptr;
    for (const zpick& p : picks) {
      eachleaf(p.ref->env.node, [&](zitem* i) {
        if (!isoutline(i)) return;
        const int n = ashdr(i)->itemnum;
        // A reference without ranges takes in every outline item; otherwise the number must lie in
        // one of the ranges, both ends included.
        bool inrange = p.ref->ranges == nullptr;
        for (const zitemrangenode* r = p.ref->ranges; r != nullptr && !inrange; r = r->next)
          inrange = n >= r->from && n <= r->to;
        if (inrange) appenditem(&selected, icopyitem_impl(i));
      });
    }
    expandbeziers(doc, &selected);
    chosen = findpieceoflines(selected, count, pieces);
    idelitemlist_impl(&selected);
  }
  if (chosen != nullptr && text != nullptr) {
    std::string all;
    // Paths are written relative to the current view's working section, or the document's when
    // there is no view.
    zenviron working = doc->workenv;
    if (zview_tag* view = getcurview()) working = view->workenv;
    for (const zpick& p : picks) {
      if (p.group != group) continue;
      char path[4096];
      getrelativepath(&p.ref->env, &working, path, sizeof path);
      std::string entry = std::string("(") + path;
      for (const zitemrangenode* r = p.ref->ranges; r != nullptr; r = r->next) {
        char range[80];
        formatnumrange(r->from, r->to, range);
        if (all.size() + entry.size() + std::strlen(range) >= static_cast<size_t>(kTextLimit)) break;
        entry += range;
      }
      entry += ")";
      const std::string joined = all.empty() ? entry : all + " " + entry;
      // An entry that would push the text past 1,993 characters ends it; the entries already
      // joined stay whole.
      if (joined.size() >= static_cast<size_t>(kTextLimit + 1)) break;
      all = joined;
    }
    std::snprintf(text, kTextLimit + 1, "%s", all.c_str());
  }
  // chosen points into this tree, so it must not be used after this.
  ideletetree_impl(&pieces);
  clearmsg();
  if (kind != nullptr) *kind = layerkind;
  return count;
}

namespace {

// Visits the layers numbered 100 to 10100 that match the requested kind
// (and the print item's overlay when one is named).
template <typename Visit>
void eachbleedlayer(zdoc_tag* doc, int printitem, int kind, bool linesonly, Visit visit) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  std::vector<uint16_t> overlay;
  int overlaycount = 0;
  if (printitem > 0) getprintitemoverlay(doc, printitem, &overlay, &overlaycount);
  clearmsg();
  // The search looks for numbers after n, so 99 makes 100 the first possible layer. The test next
  // > n in the loop guarantees progress.
  int n = 99;
  int next = 0;
  while (nextitemnumafter(doc->rootsection, n, &next) != 0 && next > n && next <= 10100) {
    n = next;
    zitemtree* layer = nullptr;
    finditembynum(doc->rootsection, n, &layer);
    if (layer == nullptr || layer->header == nullptr) continue;
    const int lk = layer->header->classcode;
    bool match;
    // Kinds 7 and 16 match exactly. For another kind, say 3, the names query still lists the
    // design layers, while the lines query (linesonly) finds nothing because it insists on kind 0.
    if (kind == 7 || kind == 16)
      match = lk == kind;
    else if (linesonly)
      match = kind == 0 && lk >= 0 && lk <= 2;
    else
      match = lk >= 0 && lk <= 2;
    if (!match) continue;
    // A print item of 0 or less means no limit; a named one with an empty overlay yields no
    // layers.
    if (printitem > 0) {
      bool listed = false;
      for (int k = 0; k < overlaycount && k < static_cast<int>(overlay.size()); ++k)
        if (overlay[k] == n) listed = true;
      if (!listed) continue;
    }
    visit(layer);
  }
}

}  // namespace

void igetbleedlayertext_impl(zdoc_tag* doc, zview_tag* /*view*/, int printitem, int kind, char* text) {
  if (text == nullptr) return;
  text[0] = '\0';
  std::string all;
  eachbleedlayer(doc, printitem, kind, false, [&](zitemtree* layer) {
    std::string name;
    // The name is a fixed field of ten characters. Blanks and control characters are dropped
    // wherever they stand, so "AB C" becomes "ABC".
    for (int k = 0; k < 10; ++k) {
      const char c = layer->header->name[k];
      if (c != ' ' && static_cast<unsigned char>(c) >= 32) name.push_back(c);
    }
    if (!all.empty()) all.push_back(' ');
    all += name;
  });
  std::snprintf(text, kTextLimit + 1, "%s", all.c_str());
  clearmsg();
}

// Copies are appended to what *out already holds, so the caller must have set it, and owns the
// result. The answer tells whether this call added something.
int ifindbleedlines_impl(zdoc_tag* doc, zview_tag* /*view*/, int printitem, int kind, zitem** out) {
  if (out == nullptr) return 0;
  bool found = false;
  eachbleedlayer(doc, printitem, kind, true, [&](zitemtree* layer) {
    eachleaf(layer, [&](zitem* i) {
      if (!isoutline(i)) return;
      // In design layers only type code 1 passes; in layers of kind 7 or 16 outline items of any
      // type code are taken.
      if (kind != 7 && kind != 16 && static_cast<const zitemhdr*>(i)->typecode != 1) return;
      appenditem(out, icopyitem_impl(i));
      found = true;
    });
  });
  clearmsg();
  return found ? 1 : 0;
}

int iinitbleedtoolscan_impl(zdoc_tag* doc, int printitem, int mode, const zcoord_tag* points, int count,
                            zitem** out) {
  if (out != nullptr) *out = nullptr;
  clearmsg();
  if (doc == nullptr || out == nullptr || points == nullptr || count <= 0) return 0;
  ztransform_tag t;
  oneuptransform(doc, &t);
  // Used twice: its size rejects a flat transform (the negated comparison also rejects NaN), and
  // its sign tells a mirrored one-up. m11 = -1 and m22 = 1 with the others 0 give -1.
  const double det = static_cast<double>(t.m11) * t.m22 - static_cast<double>(t.m12) * t.m21;
  // A one-up squashed flat has no inside to bring the points back into.
  if (!(std::fabs(det) >= DETTOL)) return 0;
  std::vector<zcoord_tag> local(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The panel test and the scan both work in the one-up's own coordinates, so the sheet point is
    // first taken back through the transform.
    untranspoint(points[i].x, points[i].y, &t, &local[static_cast<size_t>(i)]);
    zfillpanelrequest r;
    r.doc = doc;
    r.printitem = printitem;
    r.point = local[static_cast<size_t>(i)];
    // text and at only give the request somewhere to write; just the return value is used.
    char text[kFillRefSize];
    zcoord_tag at{};
    r.text = text;
    r.outpoint = &at;
    const bool inside = std::isfinite(r.point.x) && std::isfinite(r.point.y) && igetfillpanelpoint_impl(r) == 1;
    clearmsg();
    // One point outside refuses the whole request, before any path is built.
    if (!inside) return 0;
  }
  zseldata filter;
  iinitseldata_impl(&filter);
  printitemlayerfilter(doc, printitem, &filter);
  bleedtoolscan(doc, &filter, local.data(), count, mode, 0.0f, out);
  idelseldata_impl(&filter);
  clearmsg();
  if (*out == nullptr) return 0;
  // The scan ran in one-up coordinates; this brings its path into the sheet.
  itransitemlist_impl(&t, *out);
  // Mirroring swaps clockwise and anticlockwise, so the list is turned round only when the
  // determinant is negative.
  if (det < 0) reverseitemlist(out);
  return countlist(*out);
}
