/*
 * Builds the items that mark the bridges of a line: for each bridge a style is chosen by width, a
 * local frame is set at the mark's centre, and ticks, labels or symbol copies are made in it.
 * makebridgemarks does this for one line; the list form hands it the list as context, nickmarks a
 * search instead. Either one can supply the neighbouring line, so that a bridge across a joint
 * need not be marked twice. Symbol designs are read on first use and stay in the table until
 * freebridgemarkdesigns.
 */
#include "core/style/bridgemarks.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/numformat.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/style/fonts.h"
#include "core/style/rulegeom.h"
#include "core/style/rulequeries.h"
#include "core/style/ruleservices.h"
#include "core/ws/tempdocs.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kLabelChars = 19;

struct zbridge {
  float p, w;
};

std::vector<zbridge> bridgesof(const zitem* line) {
  std::vector<zbridge> out;
  const zlineitem* l = asline(line);
  zbridgedata rec;
  copybridgedata(l->bridgekind, l->bridge, &rec);
  for (int i = 0; i < rec.count; ++i)
    out.push_back(zbridge{bridgecentre(&rec, i, l->geom.length), rec.varying != 0 ? rec.widths[i] : rec.width});
  return out;
}

// Local frame of a mark: x along the line, y across, origin at the mark.
struct zframe {
  zcoord_tag origin;
  zcoord_tag u;   // along
  zcoord_tag n;   // across (left, flipped when mirrored)
  zcoord_tag to(float x, float y) const {
    return zcoord_tag{origin.x + x * u.x + y * n.x, origin.y + x * u.y + y * n.y};
  }
};

zitem* tick(const zframe& f, float x, float y0, float y1) {
  const zcoord_tag a = f.to(x, y0), b = f.to(x, y1);
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = 17;
  return l;
}

zitem* label(zdoc_tag* doc, const znickmarking* table, const zbridgemarkstyle& style, const zframe& f, float w,
             float ux) {
  const float scale = doc != nullptr ? doc->unitscale : 1.0f;
  // The width is shown in the document's unit: 6.35 at a unit scale of 25.4 gives 0.25, and as
  // that scale is above 10 the letter comes from largeformat.
  const double value = w / (scale > 0.0f ? scale : 1.0f);
  char text[64] = {};
  int end = 0;
  const char letter = scale <= 10.0f ? table->smallformat : table->largeformat;
  formatnumber(value, letter != 0 ? letter : 'D', 0, value < 0.1 ? 4 : 3, text, 0, &end);
  if (end > kLabelChars) end = kLabelChars;
  if (end < 0) end = 0;
  int16_t number = kFallbackFontNumber;
  zfont* font = nullptr;
  if (doc != nullptr && table->fontname[0] != '\0') {
    // Only a font the document has: drawing a mark never adds one.
    if (doc->fonttable == nullptr) getfont(doc, kRebuildFontNumber);
    for (const zdocfont* e = doc->fonttable; e != nullptr; e = e->next) {
      if (std::strcmp(e->name, table->fontname) != 0) continue;
      font = getfont(doc, e->number);
      if (font != nullptr) number = e->number;
      break;
    }
  }
  float angle = std::atan2(f.u.y, f.u.x);
  // ux is the cosine of the line's direction. Past about 95 degrees the text gets half a turn so
  // that it does not read upside down; the 5 degrees of slack keep upright lines from flipping on
  // rounding.
  if (ux < -0.08726645f) angle += 3.14159265f;
  const zcoord_tag at = f.to(0.2f * style.textsize, std::fmax(style.tick1, style.tick2) + 0.2f * style.textsize);
  zitem* item = nullptr;
  newtextitem(font, 0.0f, 1.0f, text, end, at, ztextsas{style.textsize, angle, 0.0f}, number, &item);
  return item;
}

// The marks of one bridge whose mark is centred at x along the line and
// sized w.
zitem* markof(zdoc_tag* doc, znickmarking* table, zbridgemarkstyle& style, const zframe& f, float w, float ux) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* i) {
    if (i != nullptr) appenditemtail(i, &head, &tail);
  };
  // Half the tick length: factor 2, addend 1 and width 3 give 7 / 2 = 3.5 to either side of the
  // line.
  const float half = (style.lengthfactor * w + style.lengthaddend) / 2.0f;
  switch (style.kind) {
    case 1:
      add(tick(f, 0.0f, style.tick1, style.tick2));
      break;
    case 2:
      add(tick(f, -w / 2.0f, style.tick1, style.tick2));
      add(tick(f, w / 2.0f, style.tick1, style.tick2));
      break;
    case 3:
      loadbridgemarkdesign(&style);
      // The symbol stays with the style for later bridges, so copies are placed. The transform
      // lays the design's x axis along the line and its y axis across it, with its origin at the
      // mark.
      for (const zitem* s = style.symbol; s != nullptr; s = s->next) {
        zitem* copy = icopyitem_impl(s);
        const ztransform_tag t{f.origin.x, f.origin.y, f.u.x, f.n.x, f.u.y, f.n.y};
        itranspitem_impl(&t, copy);
        add(copy);
      }
      break;
    case 4:
      add(tick(f, 0.0f, style.tick1, style.tick2));
      add(label(doc, table, style, f, w, ux));
      break;
    case 5:
      add(tick(f, 0.0f, -half, half));
      add(label(doc, table, style, f, w, ux));
      break;
    case 6:
      add(tick(f, 0.0f, -half, half));
      break;
    case 7: {
      const zcoord_tag a = f.to(-w / 2.0f, 0.0f), b = f.to(w / 2.0f, 0.0f);
      zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
      l->typecode = 17;
      add(l);
      break;
    }
    default:
      break;
  }
  return head;
}

// The neighbour of a line in its list at its start (before) or end.
const zitem* neighbour(const zitem* context, const zitem* line, bool atstart) {
  const zitem* previous = nullptr;
  // The line is found by address, so it must itself be a member of the list, not a copy.
  for (const zitem* i = context; i != nullptr; i = i->next) {
    if (i == line) return atstart ? previous : i->next;
    previous = i;
  }
  return nullptr;
}

// The line numbered next to a search's item in the section being walked
// (before it at its start, after it at its end): a copy placed as the walk
// places its items, owned by the caller; none when that number holds no line.
zitem* sectionneighbour(zsearch* s, const zitem* line, bool atstart) {
  zitemtree* section = s->environment.node;
  const int number = asline(line)->itemnum;
  if (section == nullptr || number <= 0) return nullptr;
  int other = 0;
  if (atstart) previtemnumbefore(section, number, &other);
  else nextitemnumafter(section, number, &other);
  if (other < 1 || other > kMaxItemNumber) return nullptr;
  const zitem* found = nullptr;
  foreachnumbernode(section, other, other, [&](int, zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE) found = n->item;
  });
  if (found == nullptr) return nullptr;
  zitem* copy = icopyitem_impl(found);
  const zfilterlevel* l = s->filterlevel;
  // The walk may have moved or scaled its items; the copy gets the same placement, or its bridge
  // centres could not be compared with the line's.
  if (s->copyitems && l != nullptr && l->placementkind != 0)
    placelineitem(asline(found), &l->transform, l->placementkind, true, asline(copy), l->scale);
  return copy;
}

}  // namespace

void loadbridgemarkdesign(zbridgemarkstyle* style) {
  if (style->loaded != 0) return;
  // Set before the read, so that a design that cannot be read is tried once and not again for each
  // bridge; clearmsg then drops any message the read left.
  style->loaded = 1;
  if (style->symbolfile[0] == '\0') return;
  zitem* items = loadtempdesign(style->symbolfile, kTempAllItems);
  clearmsg();
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type < ITEM_LINE || ashdr(i)->typecode == 99) continue;
    ashdr(i)->typecode = 17;
    if (i->type == ITEM_LINE && asline(i)->bridge != nullptr) setitembridges(nullptr, i);
  }
  style->symbol = items;
}

// Clearing loaded lets a style be read again on its next use. The whole array is visited, not just
// the first count entries.
void freebridgemarkdesigns(znickmarking* table) {
  if (table == nullptr) return;
  for (zbridgemarkstyle& s : table->styles) {
    idelitemlist_impl(&s.symbol);
    s.loaded = 0;
  }
}

// A bridge well inside the line is marked at its centre with its full width; one that reaches an
// end may be cut down to the part on this line, left to the neighbour or dropped.
zitem* makebridgemarks(zdoc_tag* doc, zsearch* search, const zitem* line, znickmarking* table, const zitem* context,
                       bool mirrored) {
  if (line == nullptr || line->type != ITEM_LINE || table == nullptr || table->count <= 0) return nullptr;
  const std::vector<zbridge> bridges = bridgesof(line);
  if (bridges.empty()) return nullptr;
  const float s = search != nullptr ? searchscale(search) : 1.0f;
  const zgeomline& g = asline(line)->geom;
  const float len = g.length;
  const bool crease = iscreasegeneric(igetgenerictype_impl(doc, line));
  const int count = table->count > kBridgeMarkStyles ? kBridgeMarkStyles : table->count;
  zitem* out = nullptr;
  for (const zbridge& b : bridges) {
    // Thresholds must rise through the table, as the first that fits wins: with 2, 5 and 10 at
    // scale 1, width 4 takes the second, and width 20, above them all, the last.
    int index = count - 1;
    for (int i = 0; i < count; ++i) {
      if (table->styles[i].threshold >= b.w / s - kTol) {
        index = i;
        break;
      }
    }
    zbridgemarkstyle& style = table->styles[index];
    float centre = b.p, size = b.w;
    const bool inside = b.p >= b.w / 2.0f + kTol && b.p <= len - b.w / 2.0f - kTol;
    if (!inside) {
      if (crease) continue;
      const bool atstart = b.p < b.w / 2.0f + kTol;
      bool shared = false;
      const zitem* other = nullptr;
      zitem* owned = nullptr;
      // Kinds 6 and 7 skip the neighbour, and so mark on each line just the part that lies on it.
      if (style.kind != 6 && style.kind != 7) {
        if (context != nullptr) other = neighbour(context, line, atstart);
        else if (search != nullptr) other = owned = sectionneighbour(search, line, atstart);
      }
      if (other != nullptr && other->type == ITEM_LINE) {
        const zcoord_tag here = pointat(g, b.p);
        const zgeomline& og = asline(other)->geom;
        for (const zbridge& ob : bridgesof(other)) {
          // A shared bridge is known by equal width and by centres at the same point of the plane,
          // since each line measures positions from its own start.
          if (std::fabs(ob.w - b.w) > kTol) continue;
          if (pointdistance(pointat(og, ob.p), here) > kTol) continue;
          shared = true;
          // Marked once: on the side where the centre lies. A centre on the
          // joint itself belongs to the line ending there, or both lines
          // would mark it.
          const bool mine = atstart ? b.p > kTol : b.p <= len + kTol;
          // A value below any real position stands for no mark here; the bridge is passed over
          // only after the neighbour's copy has been deleted.
          if (!mine) centre = -1e30f;
          break;
        }
      }
      if (owned != nullptr) ideleteitem_impl(&owned);
      if (centre < -1e29f) continue;
      if (!shared) {
        // Only the part on the line is marked: centre 1 and width 4 on a line of 50 cover 0 to 3,
        // so the mark sits at 1.5 with size 3. The style picked by the full width stays.
        const float from = std::fmax(0.0f, b.p - b.w / 2.0f), to = std::fmin(len, b.p + b.w / 2.0f);
        if (to - from <= kTol) continue;
        centre = (from + to) / 2.0f;
        size = to - from;
      }
    }
    zframe f;
    f.origin = pointat(g, centre);
    f.u = tangentat(g, centre);
    f.n = leftof(f.u);
    if (mirrored) f.n = zcoord_tag{-f.n.x, -f.n.y};
    zitem* marks = markof(doc, table, style, f, size, f.u.x);
    iappitemlist_impl(marks, &out);
  }
  return out;
}

zitem* makebridgemarkslist(zdoc_tag* doc, const zitem* list, znickmarking* table, bool mirrored) {
  zitem* out = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next)
    iappitemlist_impl(makebridgemarks(doc, nullptr, i, table, list, mirrored), &out);
  return out;
}

zitem* nickmarks(zdoc_tag* doc, zsearch* state, const zitem* line, const znickmarking* table,
                 const ztransform_tag* transform) {
  const bool mirrored = transform != nullptr && transmirrors(transform);
  // The cast is needed because a style of kind 3 stores its design in the table on first use, so
  // the table must not be a constant object.
  return makebridgemarks(doc, state, line, const_cast<znickmarking*>(table), nullptr, mirrored);
}
