/*
 * Turns panel outlines into print areas: each outline is pulled in by the margins, cut against the
 * closed parts of its area chain, and given one or two labels and sometimes an arrow. The label
 * settings are read from the design's variables, and the label style either from those variables
 * or from the command being run. For each part the outline comes first, then a point inside it,
 * then the labels fitted around that point, and last the arrow, which is placed from the first
 * label's final position. Items are passed as raw linked lists, so each step either frees a list
 * or hands it on. Failures show up in the shared message code, which is tested after the geometry
 * steps; variable reads and label creation run under a guard that puts the earlier code back.
 */
#include "core/graphics/printareas.h"

#include "core/style/placeholders.h"
#include "core/style/plotconvert.h"
#include "korvid/context.h"

#include <cmath>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/work.h"

namespace {

constexpr float kRadToDeg = 57.29578f;

// Sets the message code aside for the life of the object. Whatever the guarded calls leave there
// is overwritten when the scope ends, so their outcome must be judged by return value inside the
// scope.
struct zkeepmsg {
  char saved[6];
  zkeepmsg() {
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
  }
  ~zkeepmsg() { std::memcpy(gwork->messagecode, saved, 6); }
};

// A missing, unreadable or non-finite variable reads as 0, so callers can compare with 0 without
// checking for existence or NaN first.
float realvar(zdoc_tag* doc, const char* name) {
  zkeepmsg keep;
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name) || getrealvarbyname(doc, name, &v) == 0 || !std::isfinite(v)) return 0.0f;
  return v;
}

// The buffer is shared by all calls, but the result is a new string copied from it, so two results
// can be held side by side.
std::string textvar(zdoc_tag* doc, const char* name) {
  zkeepmsg keep;
  static char buffer[kVarTextSize + 1];
  if (doc == nullptr || !varexists(doc, name) || gettextvarbyname(doc, name, buffer, kVarTextSize) == 0) return {};
  return buffer;
}

float unitfactor(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f; }

std::string slottext(int s) {
  int length = 0;
  const char* t = cmdtextslot(s, &length);
  return t != nullptr && length > 0 ? std::string(t, static_cast<size_t>(length)) : std::string();
}

// The two texts of a font keyword: style first, then name.
bool fontkeyword(int k, std::string* style, std::string* name) {
  // On false both outputs are left untouched, and the callers then fill in their fallback. A
  // keyword with one text gives a style and an empty name.
  if (!haskey(k) || keyslot(k).textcount < 1) return false;
  *style = slottext(keyslot(k).firsttext);
  *name = keyslot(k).textcount >= 2 ? slottext(keyslot(k).firsttext + 1) : std::string();
  return true;
}

// The closed parts of a chain, each a copy.
std::vector<zitem*> closedparts(const zitem* chain) {
  // A new part begins where an item's end and the next item's start differ by more than 0.005 in x
  // or y. An end at (10, 5) followed by a start at (10.004, 5) stays in the part; a start at
  // (10.02, 5) opens another. An empty chain gives no parts, and the caller must free each list
  // returned.
  std::vector<zitem*> parts;
  zitem* part = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &part, &tail);
    if (i->next == nullptr) {
      parts.push_back(part);
      break;
    }
    zcoord_tag e{}, x{};
    // The item is copied alone, with no successor, so that the end found is this item's and not
    // that of the whole chain.
    zitem* one = icopyitem_impl(i);
    one->next = nullptr;
    chainends(one, &x, &e);
    ideleteitem_impl(&one);
    const zcoord_tag s = itemstartpoint(i->next);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) {
      parts.push_back(part);
      part = tail = nullptr;
    }
  }
  return parts;
}

// An inset copy; a distance within 0.005 is a plain copy.
zitem* insetcopy(const zitem* outline, float distance) {
  if (std::fabs(distance) <= 0.005f) return icopyitemlist_impl(outline, nullptr);
  return offsetchaincopy(distance, 0, 0, outline);
}

// Rotates the outline to start at the item whose start lies lowest along
// the direction.
void startlowest(zitem** outline, float angle) {
  // Each start point is projected on the direction (cos, sin) and the smallest value wins, the
  // earlier item on a tie. The items keep their cyclic order; only the head of the list changes.
  const float c = std::cos(angle), s = std::sin(angle);
  zitem* best = nullptr;
  float low = 1e30f;
  for (zitem* i = *outline; i != nullptr; i = i->next) {
    const zcoord_tag p = itemstartpoint(i);
    const float v = p.x * c + p.y * s;
    if (v < low) {
      low = v;
      best = i;
    }
  }
  if (best == nullptr || best == *outline) return;
  zitem* before = *outline;
  while (before->next != best) before = before->next;
  // The list is cut before its tail is joined to the old head; without the cut the items would
  // form an endless ring.
  before->next = nullptr;
  zitem* last = best;
  while (last->next != nullptr) last = last->next;
  last->next = *outline;
  *outline = best;
}

float labelheight(const zitem* t) {
  const ztextitem* x = static_cast<const ztextitem*>(t);
  return x->cell.height > 0.0f ? x->cell.height : x->cell.size;
}

}  // namespace

// The vector's entries hold plain pointers, so copies of an entry share the same items. Free them
// through one vector only.
void freeprintareas(std::vector<zprintarea>* areas) {
  for (zprintarea& a : *areas) {
    idelitemlist_impl(&a.outline);
    idelitemlist_impl(&a.labels);
    idelitemlist_impl(&a.arrow);
  }
  areas->clear();
}

void getlabelsettings(zdoc_tag* doc, zlabelsettings* out) {
  out->firstown = realvar(doc, "PDEF.PAREA.T1.SIDEL") > 0.0f;
  out->seconduse = realvar(doc, "PDEF.PAREA.T2.USE") > 0.0f;
  out->secondown = realvar(doc, "PDEF.PAREA.T2.SIDEL") > 0.0f;
  out->firsttext = textvar(doc, "PDEF.PAREA.T1.TEXT$");
  out->secondtext = textvar(doc, "PDEF.PAREA.T2.TEXT$");
}

void getpanelvartexts(zdoc_tag* doc, zlabelstyle* out) {
  out->size1 = realvar(doc, "PDEF.PAREA.T1.SIZE");
  out->style1 = textvar(doc, "PDEF.PAREA.T1.FONTW$");
  out->name1 = textvar(doc, "PDEF.PAREA.T1.FONTN$");
  out->size2 = realvar(doc, "PDEF.PAREA.T2.SIZE");
  out->style2 = textvar(doc, "PDEF.PAREA.T2.FONTW$");
  out->name2 = textvar(doc, "PDEF.PAREA.T2.FONTN$");
  out->arrows = realvar(doc, "PDEF.PAREA.UARROW") > 0.0f;
  out->headtype = static_cast<int>(realvar(doc, "PDEF.PAREA.ARTYPE"));
  out->headsize = realvar(doc, "PDEF.PAREA.ARSIZE");
  out->strokewidth = realvar(doc, "PDEF.PAREA.ARTHCK");
}

// Resolves the first label's size and font before the second's, because the second falls back to
// the values just found for the first. Lengths are read with the design's unit factor.
void getpanelcmdtexts(zdoc_tag* doc, zlabelstyle* out) {
  const float f = unitfactor(doc);
  // A size or font the command does not give is the design's own first
  // label setting, never a value left by an earlier command.
  if (haskey(KEY_SIZE) && keyslot(KEY_SIZE).valuecount > 0) getkeylength(KEY_SIZE, f, &out->size1);
  else out->size1 = realvar(doc, "PDEF.PAREA.T1.SIZE");
  if (haskey(KEY_SIZETWO) && keyslot(KEY_SIZETWO).valuecount > 0) getkeylength(KEY_SIZETWO, f, &out->size2);
  else out->size2 = out->size1;
  if (!fontkeyword(KEY_FONT, &out->style1, &out->name1)) {
    out->style1 = textvar(doc, "PDEF.PAREA.T1.FONTW$");
    out->name1 = textvar(doc, "PDEF.PAREA.T1.FONTN$");
  }
  if (!fontkeyword(KEY_FONTTWO, &out->style2, &out->name2)) {
    out->style2 = out->style1;
    out->name2 = out->name1;
  }
  // The head type keyword alone switches the arrow on, and without a value it gives type 0. Head
  // size and stroke width keep what the caller's structure held when their keywords are absent.
  out->arrows = haskey(KEY_HEADTYPE);
  if (out->arrows) {
    int16_t n = 0;
    if (keyslot(KEY_HEADTYPE).valuecount > 0) getkeycount(keyslot(KEY_HEADTYPE).firstvalue, &n);
    out->headtype = n;
    if (haskey(KEY_HEADSIZE)) getkeylength(KEY_HEADSIZE, f, &out->headsize);
    if (haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, f, &out->strokewidth);
  }
}

// Kinds 3 and 4 give the copy text and 5 upwards the ink text, whatever the side. Below that the
// side picks the name: kind 1 with side 2 reads "PDEF.PAREA.BACK$", a negative side the "OTH$"
// text, and sides above 5 count as 5.
std::string sidenametext(zdoc_tag* doc, int kind, int side) {
  if (kind > 2) return textvar(doc, kind > 4 ? "PDEF.PAREA.INKF$" : "PDEF.PAREA.COPYF$");
  static const char* const names[6] = {"PDEF.PAREA.FRONT$", "PDEF.PAREA.RIGHT$", "PDEF.PAREA.BACK$",
                                       "PDEF.PAREA.LEFT$",  "PDEF.PAREA.TOP$",   "PDEF.PAREA.BOT$"};
  if (side < 0) return textvar(doc, "PDEF.PAREA.OTH$");
  return textvar(doc, names[side > 5 ? 5 : side]);
}

// A mode above 0 asks for a second label even when the variable switches it off. For print kind 5,
// side 5, with only the second text its own, kind becomes 0 and mode 3: the first label then shows
// the bottom name and the second the ink text. Other panels of kind 3 and up get no second label.
bool labelkind(bool seconduse, int printkind, int side, bool firstown, bool secondown, int* mode, int* kind) {
  *kind = printkind;
  if (!seconduse && *mode <= 0) return false;
  // Only a bottom panel of the copy or ink fields whose second label has a
  // text of its own names its side first and the field second.
  if ((printkind == 3 || printkind == 5) && side == 5 && secondown && !firstown) {
    *kind = 0;
    *mode = printkind == 3 ? 2 : 3;
    return true;
  }
  return printkind < 3;
}

// Kind 1 with side 4 gives code 4 and so outline rule 262, while kind 3 gives code 7 and rule 263.
// A kind 1 side outside 0 to 5 becomes 6.
int printareacode(int kind, int side) {
  if (kind == 1) return side >= 0 && side <= 5 ? side : 6;
  if (kind == 2) return 6;
  if (kind == 3 || kind == 4) return 7;
  return 8;
}

// The angle is in radians and is converted to degrees for the text call. The result can be null,
// and the reason is not left in the message code, so callers test the pointer.
zitem* newlabeltext(const std::string& text, zcoord_tag at, float size, float angle, const std::string& style,
                    const std::string& name) {
  zitem* t = nullptr;
  zkeepmsg keep;
  newplottextitem(name.c_str(), style.c_str(), size, angle * kRadToDeg, 0.0f, 1.0f, at, 4, text.c_str(),
                  static_cast<int>(text.size()), &t);
  if (t != nullptr) ashdr(t)->itemnum = 0;
  return t;
}

std::string secondlabeltext(zdoc_tag* doc, int side, int mode, bool secondown, const std::string& own, int kind) {
  if (mode == 1) return textvar(doc, "PDEF.PAREA.PDP$");
  if (mode == 2) return textvar(doc, "PDEF.PAREA.COPYF$");
  if (mode >= 3) return textvar(doc, "PDEF.PAREA.INKF$");
  return secondown ? own : sidenametext(doc, kind, side);
}

// Each label moves by the full 0.23 share, in opposite directions. With heights 10 and 6 that is
// 3.68 each, 7.36 in all; at angle 0 the first goes up and the second down. With either label
// missing nothing moves.
void separatelabels(zitem* first, zitem* second) {
  if (first == nullptr || second == nullptr) return;
  ztextitem* a = astext(first);
  ztextitem* b = astext(second);
  const float c = 0.23f * (labelheight(first) + labelheight(second));
  const float nx = -std::sin(a->cell.angle), ny = std::cos(a->cell.angle);
  a->cell.anchorx += c * nx;
  a->cell.anchory += c * ny;
  b->cell.anchorx -= c * nx;
  b->cell.anchory -= c * ny;
}

// The arrow starts half a label height above the anchor and is two head sizes long. For an anchor
// at (50, 20), height 10, head size 4 and angle 0 it runs from (50, 25) to (50, 33). Call it after
// the labels have been separated, since it reads the anchor as it stands.
zitem* newsidearrow(const zitem* label, int headtype, float headsize, float width) {
  const ztextitem* t = static_cast<const ztextitem*>(label);
  const float nx = -std::sin(t->cell.angle), ny = std::cos(t->cell.angle);
  zitem* it = nullptr;
  allocitem(&it, ITEM_ARROW);
  zarrowitem* a = asarrow(it);
  a->itemnum = 0;
  a->typecode = 20;
  const float h = 0.5f * labelheight(label);
  a->start = {t->cell.anchorx + h * nx, t->cell.anchory + h * ny};
  a->end = {a->start.x + 2.0f * headsize * nx, a->start.y + 2.0f * headsize * ny};
  a->headsize = headsize;
  a->width = width;
  a->sweep = 0.0f;
  a->headflags = headtype;
  return it;
}

// Skipped panels, and those after a failure, leave their outline with the caller. On a return of 0
// the areas already finished stay in the result, and the caller still has to free them.
int makeprintareas(zdoc_tag* doc, bool fromvars, int count, const int* kinds, zitem* const* areas,
                   zitem** outlines, const float* angles, const int* sides, int marked, float margin,
                   float margin2, std::vector<zprintarea>* result) {
  zlabelsettings labels;
  getlabelsettings(doc, &labels);
  zlabelstyle style;
  if (fromvars) getpanelvartexts(doc, &style);
  else getpanelcmdtexts(doc, &style);
  // A code standing here, whether from before the call or from reading the settings, ends the work
  // before any outline is taken over.
  if (!msgok()) return 0;
  const float r = std::fmax(std::fabs(margin), std::fabs(margin2));
  for (int i = 0; i < count; ++i) {
    const int k = kinds[i];
    if (k < 1 || outlines[i] == nullptr || areas[i] == nullptr) continue;
    int mode = i == marked ? 1 : 0;
    int side = sides[i];
    bool firstown = labels.firstown, secondown = labels.secondown;
    int firstkind = k;
    const bool second = labelkind(labels.seconduse, k, side, firstown, secondown, &mode, &firstkind);

    zitem* outline = outlines[i];
    outlines[i] = nullptr;
    straightenbleedarcs(&outline, r);
    zitem* inset = insetcopy(outline, -margin);
    // Remembers whether the requested margin worked. An inset from the reduced attempts below
    // keeps its own distance and is not reworked with the two margins.
    bool first = inset != nullptr;
    if (inset == nullptr && msgok() && outline != nullptr) {
      // A panel too thin for the margin is tried with smaller insets.
      float t = std::fabs(calcchainarea(outline)) / std::fmax(listlength(outline), 1e-6f);
      // The first try is area divided by length, and each further one is 0.6 of the last. An area
      // of 2000 with a length of 240 gives 8.33, 5, 3, 1.8 and 1.08.
      for (int n = 0; n < 5 && inset == nullptr && msgok(); ++n, t *= 0.6f) inset = insetcopy(outline, -t);
    }
    if (!msgok()) {
      idelitemlist_impl(&outline);
      idelitemlist_impl(&inset);
      return 0;
    }
    bool hascuts = false;
    for (zitem* it = inset; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      // Here pointage is only a working mark that tells typecode 1 lines (0) from the others (1)
      // during the margin step; it is set back to 0 below.
      asline(it)->pointage = asline(it)->typecode == 1 ? 0 : 1;
      hascuts = hascuts || asline(it)->typecode == 1;
    }
    if (first && hascuts) {
      perrulebleedoutline(&inset, -margin, -margin, -margin2, -margin2);
    } else if (first) {
      // Without cuts every edge sits at the second margin.
      zitem* again = insetcopy(outline, -margin2);
      // If the second margin gives no inset and no message code, the one made with the first
      // margin stays.
      if (again != nullptr) {
        idelitemlist_impl(&inset);
        inset = again;
      }
    }
    if (!msgok()) {
      idelitemlist_impl(&outline);
      idelitemlist_impl(&inset);
      return 0;
    }
    // With no inset at all the panel's own outline serves as the print area. The pointer moves
    // over and outline becomes null, so the two deletions at the end do not free the same list
    // twice.
    if (inset == nullptr) {
      inset = outline;
      outline = nullptr;
    }
    for (zitem* it = inset; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) asline(it)->pointage = 0;

    const int areacode = printareacode(k, sides[i]);
    std::vector<zitem*> parts = closedparts(areas[i]);
    for (zitem*& part : parts) {
      zitem* pa = nullptr;
      // The inset is used unchanged only when the match holds in both directions; otherwise it is
      // combined with the part and the largest loop is kept.
      if (chainmatches(part, inset, 0.01f) && chainmatches(inset, part, 0.01f)) {
        pa = icopyitemlist_impl(inset, nullptr);
      } else {
        zholesec* loops = nullptr;
        zitem* b = icopyitemlist_impl(part, nullptr);
        combineloops(inset, nullptr, b, nullptr, 0, &loops);
        // A failed combination costs only this part: the code is cleared and the remaining parts
        // and panels go on.
        if (!msgok()) clearmsg();
        keeplargestloop(&loops);
        if (loops != nullptr) pa = loopstoitems(loops);
      }
      idelitemlist_impl(&part);
      if (pa == nullptr) continue;
      // The tree is built from a copy because pa is still needed as the area's outline. When no
      // tree results, the copy is freed here.
      zitem* copy = icopyitemlist_impl(pa, nullptr);
      zitemtree* tree = nullptr;
      buildlooptree(&copy, &tree);
      zcoord_tag at{};
      if (tree != nullptr) findinsidepointex(tree, false, &at);
      else idelitemlist_impl(&copy);
      if (!msgok()) clearmsg();
      const float angle = angles[i];
      // The added 45 degrees makes the lower left corner, as seen along the label angle, the
      // start. For a 10 by 5 rectangle at the origin and angle 0, the corners project to 0, 7.07,
      // 10.6 and 3.54, so (0, 0) wins.
      startlowest(&pa, angle + 0.785398f);
      for (zitem* it = pa; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE) asline(it)->typecode = static_cast<int16_t>(printarearule(areacode));

      zprintarea area;
      area.outline = pa;
      area.areacode = areacode;
      // This follows the mode and not the presence of a second label: a marked panel of kind 4 has
      // mode 1 and is flagged, yet carries one label.
      area.secondmark = mode >= 1 && mode <= 3;
      const std::string text1 = firstown ? labels.firsttext : sidenametext(doc, firstkind, side);
      zitem* label1 = newlabeltext(text1, at, style.size1, angle, style.style1, style.name1);
      // Labels of the inside panels may turn to read along the longer way.
      const bool turn = k >= 3 && k <= 5;
      if (label1 != nullptr && tree != nullptr) fittextinloop(turn, false, tree, astext(label1));
      zitem* label2 = nullptr;
      if (second) {
        const std::string text2 = secondlabeltext(doc, side, mode, secondown, labels.secondtext, firstkind);
        // Equal texts would only repeat the first label, so the second is dropped and the first
        // stays centred on the inside point.
        if (text2 != text1) {
          label2 = newlabeltext(text2, at, style.size2, angle, style.style2, style.name2);
          if (label2 != nullptr && tree != nullptr) fittextinloop(turn, false, tree, astext(label2));
          separatelabels(label1, label2);
        }
      }
      if (tree != nullptr) ideletetree_impl(&tree);
      if (!msgok()) clearmsg();
      area.labels = label1;
      if (label1 != nullptr) label1->next = label2;
      if (style.arrows && (k == 1 || k == 2) && label1 != nullptr) {
        area.arrow = newsidearrow(label1, style.headtype, style.headsize, style.strokewidth);
        if (fromvars && area.arrow != nullptr) {
          // Settings from the variables make the arrow as it plots.
          zitem* plotted = nullptr;
          igetplottextitem_impl(doc, getcurview(), area.arrow, &plotted);
          if (!msgok()) clearmsg();
          if (plotted != nullptr) {
            ideleteitem_impl(&area.arrow);
            area.arrow = plotted;
          }
        }
      }
      // The entry is copied by pointer, so from here the result owns the outline, labels and
      // arrow.
      result->push_back(area);
    }
    idelitemlist_impl(&inset);
    idelitemlist_impl(&outline);
  }
  return 1;
}
