/*
 * Adds up the lengths of the line, arc and Bezier items a filtered search finds, lists crease
 * positions across a design, converts units and reads cost-centre values for the expression
 * functions. Control enters at rulelengthfunction, which picks the work by function index. The
 * length functions go on to rulelength, which compiles the filter, chooses document and layer and
 * lets sumrulelength walk the items. The functions share the value stacks in gwork->parsedcmd:
 * arguments are popped or overwritten in place, so one result is left where they stood. The
 * cost-centre fields of gwork->expr decide whether the current document or one under evaluation is
 * read.
 */
#include "core/func/rulelength.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/estimate.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/typefilter.h"
#include "core/model/work.h"
#include "core/graphics/printitems.h"
#include "core/style/specialrules.h"
#include "korvid/context.h"

namespace {

// The long set holds all the codes of the short one and adds more, such as 12 and 170..177, so a
// change to the short set normally belongs in both.
constexpr const char* kShortSet = "GENTYPE 1..9,13,15,16,19,93,94,96,186,218,223,224,251..256";
constexpr const char* kLongSet =
    "GENTYPE 1..9,12,13,15,16,19,92..96,170..177,179..187,191..192,194..196,198..200,202,217,218,"
    "223,224,251..256";

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
constexpr int kMaxPositions = 100;

// True for 2, 4 and 6 to 10; modes 1, 3 and 5 measure special rules as they are drawn.
bool expandsmode(int mode) { return mode == 2 || (mode >= 4 && mode <= 10 && mode != 5); }

const char* defaultset(int mode) {
  return mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 10 ? kShortSet : kLongSet;
}

// The one code of the filter's type block, or -1 when it holds more or none.
int singletypecode(const zseldata* filter, int kind) {
  // Only one range with equal ends counts as a single code: 180 alone gives 180, while 180..181 or
  // a list of two codes gives -1.
  const zselblock* b = findselblock(filter, kind);
  if (b == nullptr || b->nextrange != nullptr || b->u.i.rangefrom != b->u.i.rangeto) return -1;
  return b->u.i.rangefrom;
}

// A single stripping rule type selects the female stripping layer.
bool selectsstripping(const zseldata* filter) {
  // The plain type block is consulted only when there is no generic type block at all; a generic
  // block with several codes keeps -1 and so selects no stripping.
  int code = singletypecode(filter, SELK_GENTYPES);
  if (code < 0 && findselblock(filter, SELK_GENTYPES) == nullptr)
    code = singletypecode(filter, SELK_TYPES);
  return (code >= 175 && code <= 194) || code == 203 || code == 204;
}

// The environment of a layer below the document's root; false (with the code
// cleared) when it is missing.
bool layerenv(zdoc_tag* doc, const char* path, zenviron* env) {
  // Six blanks and a NUL: lookupsection reports a failure in this buffer, so a first character
  // that is still blank means it found no fault.
  char code[7] = "      ";
  zenviron root;
  initenviron(doc, doc->rootsection, &root);
  lookupsection(static_cast<int>(std::strlen(path)), path, &root, env, code);
  return code[0] == ' ' && env->node != nullptr;
}

// Replaces the class block by "0..2,100..".
void standardclassesonly(zseldata* filter) {
  removeselblock(filter, SELK_CLASSES);
  addstandardclasses(filter);
}

// The document measured: the one whose cost centre is evaluated (or the
// design of its current entry), else the current one.
zdoc_tag* measureddoc(int mode, int* printitem) {
  *printitem = 0;
  // Outside a cost-centre evaluation the current document is measured. Within one, modes from 3 up
  // stay on the evaluated document itself, while modes 1 and 2 go on to the design of the current
  // entry when there is one.
  zdoc_tag* eval = gwork->expr.costcentredoc;
  if (eval == nullptr) return getcurdoc();
  zlayestim* c = getestimatecontext(eval);
  if (c == nullptr || c->curcentre < 0 || mode >= 3) return eval;
  // costcentrequantity counts from 1 and 0 means not set: 3 gives index 2, and 0 falls back to the
  // quantity held in the context.
  const int q = gwork->expr.costcentrequantity > 0 ? gwork->expr.costcentrequantity - 1
                                                   : c->evalquantity;
  const int entry = costcentreslot(c, c->curcentre, q);
  if (entry < 0 || entry >= static_cast<int>(c->designs.size())) return eval;
  const zestentry& e = c->designs[static_cast<size_t>(entry)];
  if (e.design == nullptr) return eval;
  // Only a cost centre of type 5 limits the measurement to one print item; otherwise printitem
  // stays 0 and the whole design counts.
  if (findcostcentre(c, c->curcentre, 0)->type == 5) *printitem = e.printitem;
  return e.design;
}

}  // namespace

// The items the search hands out belong to this function, which frees each one after adding its
// length. On a failure the message code stays set and the sum so far is returned, so a caller must
// test msgok before using it.
double sumrulelength(int printitem, bool expand, const zenviron* env, const zseldata* filter) {
  double total = 0.0;
  zsearch* s = nullptr;
  startnearsearch(env, nullptr, 0.005f, filter, 0, &kIdentity, 1, &s);
  if (s != nullptr && printitem > 0) {
    int count = 0;
    // The overlay must be in place before the first item is fetched. It is cut to the count
    // reported, and the restriction is switched on only when that count is above 0.
    getprintitemoverlay(env->document, printitem, &s->overlay, &count);
    s->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    s->overlayactive = count > 0 ? 1 : 0;
    if (!msgok()) endsearch(&s);
  }
  zitem* item = nullptr;
  // The exhausted search is kept: special rules still waiting in its stream
  // are flushed at the end.
  if (s != nullptr && expand) s->pending = 1;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    // No further item. When expanding, the kept search may still hold special rules that were
    // waiting for more items, so they are flushed into rest, added and freed before the search is
    // ended.
    if (item == nullptr) {
      if (s == nullptr || !expand) break;
      zitem* rest = nullptr;
      bool changed = false;
      zitem* last = nullptr;
      expandspecialrule(env->document, s, 101, false, &rest, &changed, false, nullptr, &last);
      for (zitem* i = rest; i != nullptr; i = i->next)
        if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) total += itemlength(i);
      idelitemlist_impl(&rest);
      endsearch(&s);
      break;
    }
    zitem* list = item;
    // Only lines and Beziers have their header read for a type code; other items get 0, which
    // can't fall in the special rule range below.
    const int16_t code = item->type == ITEM_LINE || item->type == ITEM_BEZIER ? ashdr(item)->typecode : 0;
    if (expand && code >= 41 && code <= 79) {
      bool changed = false;
      zitem* last = nullptr;
      // The returned list replaces the single item, so only the expanded pieces are measured and
      // not the special rule as well. An empty list adds nothing.
      list = expandspecialrule(env->document, s, 101, false, &list, &changed, false, nullptr, &last);
      if (!msgok()) {
        while (list != nullptr) {
          zitem* next = list->next;
          ideleteitem_impl(&list);
          list = next;
        }
        endsearch(&s);
        break;
      }
    }
    while (list != nullptr) {
      // The link is read first because the item is gone after ideleteitem_impl.
      zitem* next = list->next;
      if (list->type == ITEM_LINE || list->type == ITEM_BEZIER) total += itemlength(list);
      ideleteitem_impl(&list);
      list = next;
    }
  }
  return total;
}

void rulelength(int mode, const char* typeset) {
  const bool expand = expandsmode(mode);
  const char* text = typeset != nullptr ? typeset : defaultset(mode);

  // The filter is compiled as a command: the value stacks are kept around it.
  auto saved = std::make_unique<zparsedcmd>(gwork->parsedcmd);
  zseldata filter;
  const bool parsed = parsetypefilter(getcurdoc(), text, &filter);
  gwork->parsedcmd = *saved;
  saved.reset();
  // A text that is no selection measures nothing.
  if (!parsed) clearmsg();
  // The result is pushed as 0 before measuring, so each return below leaves exactly one value on
  // the stack. Only a measurement without a failure overwrites it.
  pushreal(0.0f);
  if (!msgok() || !parsed) {
    idelseldata_impl(&filter);
    return;
  }
  // The index is kept so that the total goes to this very value at the end.
  const int slot = realtop();

  int printitem = 0;
  zdoc_tag* m = measureddoc(mode, &printitem);
  if (m == nullptr || m->rootsection == nullptr) {
    idelseldata_impl(&filter);
    return;
  }
  const bool layout = m->docmode == 3;
  const char* path = nullptr;
  bool femalestrip = false;
  // A path left null means measuring from the root section; this happens for modes 1, 2 and 4 when
  // the document is no layout.
  switch (mode) {
    case 1:
    case 2:
    case 4:
      if (layout) {
        femalestrip = selectsstripping(&filter);
        path = femalestrip ? ":FSTRIP" : ":L1";
      }
      standardclassesonly(&filter);
      break;
    case 3: path = layout ? ":STRIP" : ":"; break;
    case 5: path = ":DIE"; break;
    case 6: path = ":FSTRIP"; break;
    case 7:
      path = ":MSTRIP";
      excludecuttingaids(&filter);
      break;
    case 8:
      path = ":MSTRIP";
      ruletypepreset(&filter, 1);
      break;
    case 9: path = ":GUILL"; break;
    // Mode 10 and any number outside the list end here.
    default: path = ":VARNISH"; break;
  }
  zenviron env;
  if (path == nullptr) {
    initenviron(m, m->rootsection, &env);
  } else if (!layerenv(m, path, &env)) {
    idelseldata_impl(&filter);
    return;
  }
  double total = sumrulelength(printitem, expand, &env, &filter);
  // The main layer of a layout is joined by two more: :L1 by :STRIP and :DIE, or :FSTRIP by :STRIP
  // and :MSTRIP. These are summed without expansion and without a print item, and a missing one
  // adds nothing.
  if (msgok() && layout && (mode == 1 || mode == 2 || mode == 4)) {
    for (const char* extra : {":STRIP", femalestrip ? ":MSTRIP" : ":DIE"}) {
      zenviron e;
      if (layerenv(m, extra, &e)) total += sumrulelength(0, false, &e, &filter);
      if (!msgok()) break;
    }
  }
  idelseldata_impl(&filter);
  if (!msgok()) return;
  // Lengths are summed in millimetres and divided by the scale of the measured document, not the
  // current one: 508 at a scale of 25.4 gives 20.
  gwork->parsedcmd.values[slot] = static_cast<float>(total / m->unitscale);
}

// The list must be ascending, so only the two neighbours of the insertion point can lie within the
// tolerance. With {0, 10}, the value 10.003 is dropped as a duplicate of 10, while 5 gives {0, 5,
// 10}. A full list is returned unchanged.
int insertposition(float* list, int count, float value) {
  int at = 0;
  while (at < count && list[at] < value) ++at;
  if ((at < count && std::fabs(list[at] - value) < 0.005f) ||
      (at > 0 && std::fabs(list[at - 1] - value) < 0.005f))
    return count;
  if (count >= kMaxPositions) return count;
  // Shifting runs from the end so that no entry is overwritten before it has been moved.
  for (int k = count; k > at; --k) list[k] = list[k - 1];
  list[at] = value;
  return count + 1;
}

int cumpositions(zdoc_tag* doc, int axis, bool reverse, float* out) {
  int count = 0;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zsearch* s = startsearchbytypes(doc, "1..2,8");
  if (!msgok()) return 0;
  // The extent starts inside out, so xmin still shows below whether any line has joined it.
  zsize_tag extent{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE) {
      zsize_tag e;
      itemextent(doc, item, 0, &e);
      if (e.xmin < UNSETEXTENT) unionextent(&e, &extent);
      const zlineitem* l = asline(item);
      const int code = l->typecode;
      const zgeomline& g = l->geom;
      const float across = axis == 1 ? g.endy - g.starty : g.endx - g.startx;
      // A crease counts when it is straight, longer than 0.1 and has both ends at the same
      // position along the axis. The limit of 97 keeps room for the two outer edges: one more
      // insertion makes 98, and the edges fill the array of 100.
      if ((code == 2 || code == 8 || code == 223 || code == 224) && g.radius < 0.0f &&
          g.length > 0.1f && std::fabs(across) < 0.005f && count <= 97)
        count = insertposition(out, count, axis == 1 ? g.starty : g.startx);
    }
    ideleteitem_impl(&item);
  }
  if (extent.xmin < UNSETEXTENT) {
    // The outer edges of the design count as positions too; a crease lying on an edge is not
    // listed twice, thanks to the tolerance.
    count = insertposition(out, count, axis == 1 ? extent.ymin : extent.xmin);
    count = insertposition(out, count, axis == 1 ? extent.ymax : extent.xmax);
  }
  if (count == 0) return 0;
  if (reverse) {
    // The result is written over its own input, hence the copy. Positions {10, 30, 70} become {0,
    // 40, 60} in reverse and {0, 20, 60} forward.
    float copy[kMaxPositions];
    std::memcpy(copy, out, sizeof(float) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[i] = copy[count - 1] - copy[count - 1 - i];
  } else {
    // Saved first, because the loop sets out[0] to 0 in its first step.
    const float first = out[0];
    for (int i = 0; i < count; ++i) out[i] -= first;
  }
  return count;
}

namespace {

float unitscaleorinch() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

// Millimetres per unit of a unit code; 0 for no conversion.
double millimetresper(int unit) {
  switch (unit) {
    case 0: return 0.0;
    case 1: return 1.0;
    case 2: return 10.0;
    case 3: return 1000.0;
    case 4: return 25.4;
    // Any code not listed, negative ones included, is taken as feet.
    default: return 304.8;
  }
}

// The unit code is popped and the value below it converted in place. In a design in inches, unit 2
// gives the factor 25.4 / 10 = 2.54, so 10 becomes 25.4; for an area the factor is squared to
// 6.4516. Unit 0 leaves the value as it is.
void unitconversion(int index) {
  float u = 0;
  if (!needreals(2) || !popreal(&u)) return;
  const double per = millimetresper(static_cast<int>(std::trunc(u)));
  if (per == 0.0) return;
  double factor = static_cast<double>(unitscaleorinch()) / per;
  if (index == FUNC_AREAUNIT) factor *= factor;
  realat(0) = static_cast<float>(static_cast<double>(realat(0)) * factor);
}

// The effective grain and the reverse side of the current document.
void grainandside(int* grain, bool* reverse) {
  zdoc_tag* doc = getcurdoc();
  *grain = getgraindir(doc);
  float side = 0;
  if (doc != nullptr) getrealvarbyname(doc, "SIDE", &side);
  *reverse = side < 0.0f;
}

void ncumes() {
  if (!needreals(1)) return;
  // 1 selects x and 2 selects y. 4 gives y unless the grain is 1, and any other number gives y
  // only when the grain is 1, so 3 and 4 always take opposite axes.
  const int d = static_cast<int>(std::trunc(realat(0)));
  int g = 0;
  bool s = false;
  grainandside(&g, &s);
  int axis = 0;
  if (d == 1) axis = 0;
  else if (d == 2) axis = 1;
  else if (d == 4) axis = g != 1 ? 1 : 0;
  else axis = g == 1 ? 1 : 0;
  float positions[kMaxPositions];
  // Panels lie between positions, so five positions make four.
  realat(0) = static_cast<float>(cumpositions(getcurdoc(), axis, false, positions) - 1);
}

void cumeval() {
  float fi = 0;
  if (!needreals(2) || !popreal(&fi)) return;
  const int d = static_cast<int>(std::trunc(realat(0)));
  const int i = static_cast<int>(std::trunc(fi));
  int g = 0;
  bool s = false;
  grainandside(&g, &s);
  int axis = 0;
  bool reverse = false;
  if (d <= 2) {
    // Codes 1 and 2 run along x in opposite directions, and a negative SIDE swaps them: on the
    // normal side 1 runs forward and 2 in reverse.
    reverse = (d == 1) == s;
  } else if (d == 3) {
    axis = 1;
    reverse = true;
  } else if (d == 4) {
    axis = 1;
  } else {
    // With grain 1, codes 5 and 6 run along y and those from 7 up along x; with another grain it
    // is the other way round. Only 5 and 6 turn with the side, 7 is always reversed and higher
    // codes run forward.
    axis = (g == 1) == (d < 7) ? 1 : 0;
    reverse = d < 7 ? (d == 6) == s : d == 7;
  }
  float positions[kMaxPositions];
  const int count = cumpositions(getcurdoc(), axis, reverse, positions);
  // The index counts from 0, where the distance is 0. One outside the list leaves 0 as the value
  // together with the message code.
  if (i < 0 || i >= count) {
    realat(0) = 0.0f;
    setmsg("UIDVAL");
    return;
  }
  realat(0) = positions[i] / unitscaleorinch();
}

// The context of a cost-centre evaluation with a current entry, and the
// quantity evaluated.
zlayestim* evaluation(int* quantity) {
  zdoc_tag* eval = gwork->expr.costcentredoc;
  zlayestim* c = getestimatecontext(eval);
  if (c == nullptr || c->curcentre < 0) return nullptr;
  *quantity = gwork->expr.costcentrequantity > 0 ? gwork->expr.costcentrequantity - 1
                                                 : c->evalquantity;
  return c;
}

void pvar() {
  char name[kTextArgSize];
  if (!poptextstr(true, name)) return;
  int q = 0;
  // Names longer than six characters are not looked up and give 0.
  zlayestim* c = std::strlen(name) <= 6 ? evaluation(&q) : nullptr;
  pushreal(c != nullptr ? costcentrevalue(gwork->expr.costcentredoc, q, name) : 0.0f);
}

void desvar() {
  char name[kTextArgSize];
  if (!poptextstr(false, name)) return;
  float value = 0;
  int q = 0;
  if (zlayestim* c = evaluation(&q)) {
    const int entry = costcentreslot(c, c->curcentre, q);
    if (entry >= 0 && entry < static_cast<int>(c->designs.size()) &&
        c->designs[static_cast<size_t>(entry)].design != nullptr)
      getrealvarbyname(c->designs[static_cast<size_t>(entry)].design, name, &value);
  }
  pushreal(value);
}

}  // namespace

void rulelengthfunction(int index) {
  switch (index) {
    case FUNC_RULELEN: {
      char text[kTextArgSize];
      if (!poptextstr(false, text)) return;
      rulelength(kRuleLenPlain, text);
      return;
    }
    case FUNC_LENTYPE: {
      float t = 0;
      if (!popreal(&t)) return;
      char text[32];
      std::snprintf(text, sizeof text, "TYPE %d", static_cast<int>(std::trunc(t)));
      rulelength(kRuleLenPlain, text);
      return;
    }
    case FUNC_UPPBLEN: {
      float k = 0;
      if (!popreal(&k)) return;
      // The argument is shifted onto the mode numbers: 1 becomes 7, the male stripping layer, and
      // 3 becomes 9, the guillotine layer.
      rulelength(static_cast<int>(std::trunc(k)) + 6, nullptr);
      return;
    }
    case FUNC_NCUMES: return ncumes();
    case FUNC_CUMEVAL: return cumeval();
    case FUNC_LENUNIT:
    case FUNC_AREAUNIT: return unitconversion(index);
    case FUNC_PVAR: return pvar();
    case FUNC_DESVAR: return desvar();
    default: return;
  }
}
