// The estimator's setters and getters besides the cost centres: orders,
// overruns, gutters and follow flags of the items, the designs' reversal
// switch, sheet limits, die and board prices, inks and colours, the run
// length with the run that yields a wanted count, and several quantities.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/estimatorquantities.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"

namespace {

// A null document gives a null context, so the functions below need to test only the context.
zlayestim* ctx(zdoc_tag* doc) { return doc != nullptr ? getestimatecontext(doc) : nullptr; }

// The context of a setter: any change makes the last cost run stale.
zlayestim* editctx(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  if (c != nullptr) c->costrun = 0;
  return c;
}

// Takes a null context and any index, negative ones included, so a caller can chain it onto ctx
// and make one null check for both failures. Items count from 0.
zlayitem* itemof(zlayestim* c, int i) { return c != nullptr && i >= 0 && i < c->nitems ? c->items[i] : nullptr; }

zlaydesign* designof(zlayestim* c, int d) {
  return c != nullptr && d >= 0 && d < c->ndesigns ? c->designrecs[d] : nullptr;
}

void settarget(zlayitem* it) {
  // The overrun is a percentage on top of the order: 1000 ordered with an overrun of 5 gives a
  // target of 1050. An item switched off has target 0 whatever its order.
  it->target = it->on != 0 ? (it->overrun * 0.01f + 1.0f) * static_cast<float>(it->ordered) : 0.0f;
  // Negative or negligible targets become exactly 0, so tests such as target <= 0 elsewhere treat
  // the item as not wanted.
  if (it->target < 0.005f) it->target = 0.0f;
}

void writereal(zdoc_tag* doc, const char* name, float v) {
  // The name is defined before the value is set, and clearmsg comes last so that no message from
  // either step is left for the user.
  definevarbyname(doc, name);
  setrealvarbyname(doc, name, v);
  clearmsg();
}

void writetext(zdoc_tag* doc, const char* name, const char* text) {
  definevarbyname(doc, name);
  settextvarbyname(doc, name, text);
  clearmsg();
}

float centrevalue(const zcostcentre& e, int slot) { return e.expressions[slot].value; }

// The shortest run: 100 and the make-ready sheets of the used centres from
// the second used sheet-level one on.
int minrunlength(zlayestim* c) {
  // The order of the centres decides the sum. With used centres of types 2, 5, 3 and 6, the first
  // two add nothing; the type 3 centre is the second with a type up to 3, so its make-ready sheets
  // and those of the type 6 centre count. With 40 and 25 sheets the result is 165. With fewer than
  // two such centres it stays 100.
  float total = 100.0f;
  int sheetlevel = 0;
  bool counting = false;
  for (const zcostcentre& e : c->centres) {
    if (e.active == 0) continue;
    // The increment runs only for a used centre of type 3 or lower, and stops once counting has
    // begun. The centre that switches counting on is itself included by the next line.
    if (!counting && e.type <= 3 && ++sheetlevel == 2) counting = true;
    if (counting) total += centrevalue(e, CX_MKRS);
  }
  return static_cast<int>(total);
}

// Keeps the context, the LAY.RUN variable and the current layout's record on the same run. It
// neither recomputes costs nor marks the run fixed; the caller does both where needed.
void putrun(zdoc_tag* doc, zlayestim* c, int run) {
  c->run = run;
  writereal(doc, "LAY.RUN", static_cast<float>(run));
  if (zlayout* r = getlayout(doc, c->curlayout)) r->run = run;
}

}  // namespace

// Sets a run chosen outright for layout q, counted from 1. Unlike putrun it marks the run fixed,
// which makes setquantitylayout keep it instead of balancing again. The context and LAY.RUN take
// the run even when layout q does not exist.
static void setrunlength(zdoc_tag* doc, int q, int run) {
  zlayestim* c = ctx(doc);
  if (c == nullptr) return;
  c->run = run;
  if (zlayout* r = getlayout(doc, q)) {
    r->run = run;
    r->fixed = 1;
    // The per-quantity tables are kept only while there are several quantities; they are indexed
    // from 0 while q counts from 1.
    if (c->nquant > 1 && q >= 1 && q <= kEstMaxQuantities) {
      c->quantityruns[q - 1] = run;
      c->quantityfixed[q - 1] = 1;
    }
  }
  writereal(doc, "LAY.RUN", static_cast<float>(run));
  // Costs come before the overrun check, because the overruns are judged on the figures for the
  // new run.
  computecosts(doc, run, q, true);
  checkoverruns(doc);
}

// The run that makes the item yield the wanted pieces, found by up to three
// secant steps from the current run.
static int setitemyield(zdoc_tag* doc, int item, int wanted) {
  zlayestim* c = ctx(doc);
  zlayitem* it = itemof(c, item);
  if (it == nullptr) return 0;
  c->costrun = 0;
  // Marked fixed before any trial, so a run found here, by a balancing pass too, is kept when the
  // layout is loaded again.
  if (zlayout* r = getlayout(doc, c->curlayout)) r->fixed = 1;
  if (c->nquant > 1 && c->curquant >= 1 && c->curquant <= kEstMaxQuantities) c->quantityfixed[c->curquant - 1] = 1;
  const int m = minrunlength(c);
  int r = c->run;
  for (int step = 0; step < 3; ++step) {
    const float y = it->yield;
    float x = 0.0f;
    if (y > 0.0f) {
      if (static_cast<int>(y) == wanted) break;
      // First guess: yield is taken as proportional to the sheets beyond the minimum run m. With r
      // 1100, m 100, a yield of 2000 and 3000 wanted, x is 1000 * 3000 / 2000 = 1500, and the
      // trial run g becomes 1600 once m is added back.
      x = static_cast<float>(r - m) * static_cast<float>(wanted) / y;
    } else {
      // No yield at all gets one longer trial, r + m; if a later step still finds none, the search
      // gives up.
      if (step > 0) break;
      x = static_cast<float>(r);
    }
    const int g = static_cast<int>(x + static_cast<float>(m) + 0.5f);
    putrun(doc, c, g);
    computecosts(doc, g, c->curquant, false);
    const float h = it->yield;
    if (h != y) {
      // The secant through both measured points. If the trial at 1600 gave 2900 in the example
      // above, x is 500 * 1000 / 900 + 1100, about 1655.6, and the run becomes 1656. The test
      // above keeps the divisor from being zero.
      x = static_cast<float>(g - r) * (static_cast<float>(wanted) - y) / (h - y) + static_cast<float>(r);
    } else {
      // The yield did not react to the trial. Above half the wanted count the trial run is left
      // standing; below it, a run longer by m is tried.
      if (y > static_cast<float>(wanted / 2)) break;
      x = static_cast<float>(r + m);
    }
    const int previous = r;
    // Adding 0.95 rounds up all but the smallest fractions, so the run leans towards enough pieces
    // rather than too few.
    r = static_cast<int>(x + 0.95f);
    putrun(doc, c, r);
    computecosts(doc, r, c->curquant, false);
    // The step gave the run it started from, so another one would change nothing.
    if (r == previous) break;
  }
  checkoverruns(doc);
  return c->run;
}

// ---- items and designs

int iILGetNumOfItems(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->nitems : 0;
}

int iILGetNumOfDesigns(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->ndesigns : 0;
}

// The caller's buffer must hold kEstItemNameSize bytes. It is emptied before the lookup, so a
// failed call leaves an empty string.
int iILGetItemName(zdoc_tag* doc, int i, char* name) {
  name[0] = '\0';
  zlayitem* it = itemof(ctx(doc), i);
  if (it == nullptr) return 0;
  std::snprintf(name, kEstItemNameSize, "%s", it->name);
  return 1;
}

int iILGetDesignName(zdoc_tag* doc, int d, char* name) {
  name[0] = '\0';
  zlaydesign* r = designof(ctx(doc), d);
  if (r == nullptr || r->document == nullptr) return 0;
  std::snprintf(name, 260, "%s", r->document->docfilename);
  // Only the last extension is dropped: "box.v2.abc" becomes "box.v2". The buffer must hold 260
  // bytes.
  char* dot = std::strrchr(name, '.');
  if (dot != nullptr) *dot = '\0';
  return 1;
}

int iILGetItemDesignName(zdoc_tag* doc, int i, char* name) {
  name[0] = '\0';
  zlayestim* c = ctx(doc);
  zlayitem* it = itemof(c, i);
  if (it == nullptr || it->design == nullptr || it->design->document == nullptr) return 0;
  char design[260];
  std::snprintf(design, sizeof design, "%s", it->design->document->docfilename);
  char* dot = std::strrchr(design, '.');
  if (dot != nullptr) *dot = '\0';
  // An item with a positive id is named as design/item, any other by its design alone. The longer
  // form needs a buffer of 330 bytes.
  if (it->id > 0)
    std::snprintf(name, 330, "%s/%s", design, it->name);
  else
    std::snprintf(name, 260, "%s", design);
  return 1;
}

int iILSetItemOrdered(zdoc_tag* doc, int i, int prev, int on, int ordered) {
  zlayestim* c = ctx(doc);
  zlayitem* it = itemof(c, i);
  if (it == nullptr) return 0;
  c->costrun = 0;
  it->prev = prev;
  it->on = static_cast<int16_t>(on);
  it->ordered = ordered;
  // Must follow the new on flag and order, since the target is worked out from both.
  settarget(it);
  it->need = 0.0f;
  computecosts(doc, c->run, c->curlayout, true);
  checkoverruns(doc);
  return 1;
}

int iILGetItemOrdered(zdoc_tag* doc, int i, int* prev, int* on, int* ordered) {
  *prev = *on = *ordered = 0;
  zlayestim* c = ctx(doc);
  if (itemof(c, i) == nullptr) return 0;
  refreshcosts(doc);
  // The item is fetched after the refresh, so the figures returned belong to current costs. The
  // outputs are zeroed first and their pointers must not be null.
  zlayitem* it = c->items[i];
  *prev = it->prev;
  *on = it->on;
  *ordered = it->ordered;
  return 1;
}

int iILSetItemOverrun(zdoc_tag* doc, int i, float overrun, float maxoverrun) {
  zlayestim* c = ctx(doc);
  zlayitem* it = itemof(c, i);
  if (it == nullptr) return 0;
  c->costrun = 0;
  it->overrun = overrun;
  // The maximum never falls below the overrun itself: 5 with a maximum of 3 is stored as 5 and 5.
  // Costs are left stale here rather than recomputed at once.
  it->maxoverrun = maxoverrun > overrun ? maxoverrun : overrun;
  it->need = 0.0f;
  settarget(it);
  return 1;
}

// Returns 0 on success and 1 when the item does not exist; the outputs are zero in that case.
int iILGetItemOverrun(zdoc_tag* doc, int i, float* overrun, float* maxoverrun, float* counted, float* percent,
                      float* excess) {
  *overrun = *maxoverrun = *counted = *percent = *excess = 0.0f;
  zlayestim* c = ctx(doc);
  if (itemof(c, i) == nullptr) return 1;
  refreshcosts(doc);
  zlayitem* it = c->items[i];
  *overrun = it->overrun;
  *maxoverrun = it->maxoverrun;
  // With several quantities only the first item carries an order per quantity, so for other items
  // the counted, percent and excess figures stay 0.
  if (c->nquant <= 1 || i == 0) {
    checkitemoverrun(doc, i);
    *counted = it->counted;
    *percent = it->ordered > 0 ? it->counted * 100.0f / static_cast<float>(it->ordered) : 0.0f;
    *excess = static_cast<float>(it->excess);
  }
  return 0;
}

int iILGetItemYield(zdoc_tag* doc, int i) {
  zlayitem* it = itemof(ctx(doc), i);
  return it != nullptr ? static_cast<int>(it->yield) : 0;
}

int iILSetItemYield(zdoc_tag* doc, int i, int wanted) { return setitemyield(doc, i, wanted); }

int iILSetGutterVals(zdoc_tag* doc, int i, int j, float across, float along, int follow) {
  zlayestim* c = ctx(doc);
  // The indices are checked against the table size, not the number of items, so a gutter may be
  // set towards an item that does not exist yet. Only the side that exists is written.
  if (c == nullptr || i < 0 || j < 0 || i >= kEstMaxItems || j >= kEstMaxItems) return 0;
  zlayitem* a = itemof(c, i);
  zlayitem* b = itemof(c, j);
  if (a != nullptr) a->gutterx[j] = across;
  if (b != nullptr) b->gutterx[i] = across;
  groupitems(c);
  if (a != nullptr) a->guttery[j] = along;
  if (b != nullptr) b->guttery[i] = along;
  groupitems(c);
  // Gutters are stored for both directions, but follow is one-way: it says whether j may come
  // after i and leaves the reverse pair alone.
  if (a != nullptr) a->follow[j] = static_cast<uint8_t>(follow);
  groupitems(c);
  return 1;
}

float iILGetGutterX(zdoc_tag* doc, int i, int j) {
  zlayitem* it = itemof(ctx(doc), i);
  return it != nullptr && j >= 0 && j < kEstMaxItems ? it->gutterx[j] : 0.0f;
}

float iILGetGutterY(zdoc_tag* doc, int i, int j) {
  zlayitem* it = itemof(ctx(doc), i);
  return it != nullptr && j >= 0 && j < kEstMaxItems ? it->guttery[j] : 0.0f;
}

int iILGetAllowFollow(zdoc_tag* doc, int i, int j) {
  zlayitem* it = itemof(ctx(doc), i);
  return it != nullptr && j >= 0 && j < kEstMaxItems ? it->follow[j] : 0;
}

int iILSetDesignAllowRotate(zdoc_tag* doc, int d, int allow) {
  zlaydesign* r = designof(ctx(doc), d);
  if (r == nullptr) return 0;
  r->allowrotate = static_cast<uint8_t>(allow);
  return 1;
}

int iILGetDesignAllowRotate(zdoc_tag* doc, int d) {
  zlaydesign* r = designof(ctx(doc), d);
  return r != nullptr ? r->allowrotate : 0;
}

// ---- sheet, die and board

int iILSetCostSheetSize(zdoc_tag* doc, int align, float maxh, float maxw, float minh, float minw, float left,
                        float right, float top, float bottom, float orunh, float orunw, int iuseh, int iusew) {
  zlayestim* c = ctx(doc);
  if (c == nullptr) return 0;
  c->align = align;
  c->maxh = maxh;
  c->maxw = maxw;
  c->minh = minh;
  c->minw = minw;
  // The margins are stored as left, bottom, right, top, which differs from the parameter order;
  // iILGetCostSheetSize reads them back by the same indices.
  c->margins[0] = left;
  c->margins[1] = bottom;
  c->margins[2] = right;
  c->margins[3] = top;
  c->orunh = orunh;
  c->orunw = orunw;
  c->iuseh = iuseh;
  c->iusew = iusew;
  // The parent names are defined before the variables below them are written.
  definevarbyname(doc, "LAYP.");
  definevarbyname(doc, "LAYP.SHT.");
  clearmsg();
  writereal(doc, "LAYP.ALIGN", static_cast<float>(align));
  writereal(doc, "LAYP.SHT.MAXH", maxh);
  writereal(doc, "LAYP.SHT.MAXW", maxw);
  writereal(doc, "LAYP.SHT.MINH", minh);
  writereal(doc, "LAYP.SHT.MINW", minw);
  writereal(doc, "LAYP.SHT.ORUNH", orunh);
  writereal(doc, "LAYP.SHT.ORUNW", orunw);
  writereal(doc, "LAYP.SHT.IUSEH", static_cast<float>(iuseh));
  writereal(doc, "LAYP.SHT.IUSEW", static_cast<float>(iusew));
  // Margins are divided by the layout unit scale before they go into the LAY.SHT1 variables, while
  // the context and the LAYP.SHT. sizes keep the values as passed.
  const float unit = layoutunitscale(doc);
  writereal(doc, "LAY.SHT1.LEFT", left / unit);
  writereal(doc, "LAY.SHT1.RIGHT", right / unit);
  writereal(doc, "LAY.SHT1.TOP", top / unit);
  writereal(doc, "LAY.SHT1.BOTTOM", bottom / unit);
  // Comes last because it works from the context, which must already hold the new limits and
  // margins.
  setlayoutframe(c);
  return 1;
}

int iILGetCostSheetSize(zdoc_tag* doc, int* align, float* maxh, float* maxw, float* minh, float* minw, float* left,
                        float* right, float* top, float* bottom, float* orunh, float* orunw, int* iuseh, int* iusew) {
  zlayestim* c = ctx(doc);
  if (c == nullptr) {
    *align = *iuseh = *iusew = 0;
    *maxh = *maxw = *minh = *minw = *left = *right = *top = *bottom = *orunh = *orunw = 0.0f;
    return 0;
  }
  *align = c->align;
  *maxh = c->maxh;
  *maxw = c->maxw;
  *minh = c->minh;
  *minw = c->minw;
  *left = c->margins[0];
  *bottom = c->margins[1];
  *right = c->margins[2];
  *top = c->margins[3];
  *orunh = c->orunh;
  *orunw = c->orunw;
  *iuseh = c->iuseh;
  *iusew = c->iusew;
  return 1;
}

int iILSetCostDie(zdoc_tag* doc, float cmm, float csqm, const char* expression) {
  zlayestim* c = editctx(doc);
  if (c == nullptr) return 0;
  c->diecmm = cmm;
  c->diecsqm = csqm;
  const char* text = expression != nullptr ? expression : "";
  std::free(c->dieexpr);
  // The context owns this copy and frees it at the next change. A null expression is stored as
  // empty text, the same text written to LAYP.DIE.EXP$.
  c->dieexpr = strdup(text);
  definevarbyname(doc, "LAYP.");
  definevarbyname(doc, "LAYP.DIE.");
  clearmsg();
  writereal(doc, "LAYP.DIE.CMM", cmm);
  writereal(doc, "LAYP.DIE.CSQM", csqm);
  writetext(doc, "LAYP.DIE.EXP$", text);
  return 1;
}

int iILGetCostDie(zdoc_tag* doc, float* cmm, float* csqm, char* text) {
  *cmm = *csqm = 0.0f;
  text[0] = '\0';
  zlayestim* c = ctx(doc);
  if (c == nullptr) return 0;
  *cmm = c->diecmm;
  *csqm = c->diecsqm;
  if (c->dieexpr != nullptr) std::snprintf(text, 260, "%s", c->dieexpr);
  // The result is the length of the copied text, so 0 means either no context or an empty
  // expression. At most 259 characters are returned.
  return static_cast<int>(std::strlen(text));
}

int iILSetCostBoardArea(zdoc_tag* doc, float brdc) {
  zlayestim* c = editctx(doc);
  if (c == nullptr) return 0;
  c->brdc = brdc;
  definevarbyname(doc, "LAYP.");
  clearmsg();
  writereal(doc, "LAYP.BRDC", brdc);
  return 1;
}

// ---- inks and colours

int iILSetnColors(zdoc_tag* doc, int n) {
  zlayestim* c = editctx(doc);
  if (c == nullptr) return 0;
  c->ncolors = n;
  return 1;
}

int iILGetnColors(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->ncolors : 0;
}

int iILGetnInks(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->ninks : 0;
}

int iILSetInk(zdoc_tag* doc, int k, const char* name, float cost, float coverage, float weight) {
  zlayestim* c = ctx(doc);
  // A slot past the inks in use is accepted, because iILAddInk fills slot ninks before counting
  // it.
  if (c == nullptr || k < 0 || k >= kEstMaxInks) return 0;
  c->costrun = 0;
  zlayink& ink = c->inks[k];
  // A longer name is cut at a character boundary within the record.
  const char* text = name != nullptr ? name : "";
  size_t n = std::strlen(text);
  if (n > kEstInkNameSize - 1) {
    n = 0;
    for (size_t k2 = 0; text[k2] != '\0';) {
      // A byte from 0x81 up is taken with its successor as one two-byte character. If 5 bytes were
      // free, four single bytes followed by such a pair would be cut after the fourth, not in the
      // middle of the pair.
      const size_t step = (static_cast<unsigned char>(text[k2]) >= 0x81 && text[k2 + 1] != '\0') ? 2 : 1;
      if (k2 + step > kEstInkNameSize - 1) break;
      k2 += step;
      n = k2;
    }
  }
  std::memcpy(ink.name, text, n);
  ink.name[n] = '\0';
  ink.cost = cost;
  ink.coverage = coverage;
  ink.weight = weight;
  return 1;
}

int iILAddInk(zdoc_tag* doc, const char* name, float cost, float coverage, float weight) {
  zlayestim* c = ctx(doc);
  // A full table returns the unchanged count, so a caller sees failure only by the count not
  // growing.
  if (c == nullptr || c->ninks >= kEstMaxInks) return c != nullptr ? c->ninks : 0;
  iILSetInk(doc, c->ninks, name, cost, coverage, weight);
  return ++c->ninks;
}

int iILDeleteInk(zdoc_tag* doc, int k) {
  zlayestim* c = ctx(doc);
  if (c == nullptr || k < 0 || k >= c->ninks) return 0;
  c->costrun = 0;
  // Later inks move down one place, so their indices change and their order stays. The vacated
  // last slot is not cleared.
  for (int m = k; m + 1 < c->ninks; ++m) c->inks[m] = c->inks[m + 1];
  --c->ninks;
  return 1;
}

int iILGetInk(zdoc_tag* doc, int k, char* name, float* cost, float* coverage, float* weight) {
  name[0] = '\0';
  *cost = *coverage = *weight = 0.0f;
  zlayestim* c = ctx(doc);
  if (c == nullptr || k < 0 || k >= kEstMaxInks) return 0;
  refreshcosts(doc);
  const zlayink& ink = c->inks[k];
  std::snprintf(name, kEstInkNameSize, "%s", ink.name);
  *cost = ink.cost;
  *coverage = ink.coverage;
  *weight = ink.weight;
  return 1;
}

int iILSetInkWeightParam(zdoc_tag* doc, float weight) {
  zlayestim* c = editctx(doc);
  if (c == nullptr) return 0;
  c->inkweight = weight;
  return 1;
}

// ---- run length, options and quantities

int iILGetRunLength(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->run : 0;
}

int iILSetRunLength(zdoc_tag* doc, int run) {
  zlayestim* c = editctx(doc);
  if (c == nullptr) return 0;
  setrunlength(doc, c->curlayout, run);
  return 1;
}

int iILGetCurLayout(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->curlayout : 0;
}

int iILSetOptionMax(zdoc_tag* doc, int most) {
  zlayestim* c = ctx(doc);
  if (c == nullptr) return 0;
  c->optmax = most;
  // Balancing depends on this limit, so runs fixed under the old one are released for every
  // quantity and layout.
  for (uint8_t& f : c->quantityfixed) f = 0;
  for (zlayout* r = c->layouts; r != nullptr; r = r->next) r->fixed = 0;
  return 1;
}

int iILGetOptionMax(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->optmax : 0;
}

int iILGetnupOption(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->nupopt : 0;
}

int iILGetnQuantities(zdoc_tag* doc) {
  zlayestim* c = ctx(doc);
  return c != nullptr ? c->nquant : 0;
}

int iILSetQuantity(zdoc_tag* doc, int q, int quantity) {
  zlayestim* c = ctx(doc);
  // Here q counts from 0, as in the other public quantity calls; getlayout, setrunlength and
  // setquantitylayout take q + 1.
  if (c == nullptr || q < 0 || q >= kEstMaxQuantities) return 0;
  c->costrun = 0;
  c->quantities[q] = quantity;
  return 1;
}

// ---- several quantities

namespace {

float itemyield0(zlayestim* c) { return c->nitems > 0 ? c->items[0]->yield : 0.0f; }

// One balancing pass: the item furthest behind its need gets its need met,
// or with the option limit set the item with least room is held to it.
// false when no item needs anything or the pass repeats the previous one.
bool balancepass(zdoc_tag* doc, zlayestim* c, int n, int* laste, int* lastf) {
  int e = -1, f = -1;
  float emin = 0.0f, fmax = 0.0f;
  int wante = 0, wantf = 0;
  for (int i = 0; i < n && i < c->nitems; ++i) {
    zlayitem* it = c->items[i];
    // Pieces already there from before reduce what this run must make; an item they cover is
    // skipped and can be neither e nor f.
    const float need = it->target - static_cast<float>(it->prev);
    if (need <= 0.005f) continue;
    const float y = std::trunc(it->yield);
    // The lowest share of the need marks the item furthest behind. Yields of 900 for a need of
    // 1000 and 600 for 500 give 0.9 and 1.2, so the first item is taken with a want of 1000.
    const float ratio = y / need;
    if (e < 0 || ratio < emin) {
      e = i;
      emin = ratio;
      wante = static_cast<int>(need + 0.9f);
    }
    const float room = (it->maxoverrun * 0.01f + 1.0f) * static_cast<float>(it->ordered) - static_cast<float>(it->prev);
    // An item without room left gets a huge ratio, so it counts as the fullest and the division by
    // zero is avoided.
    const float r = room > 0.0f ? y / room : 1e30f;
    if (f < 0 || r > fmax) {
      f = i;
      fmax = r;
      wantf = static_cast<int>(room + 0.9f);
    }
  }
  // The indices of the last pass are compared, not the runs: the same pair again means another
  // pass would only repeat the same aim.
  if (e < 0 || (e == *laste && f == *lastf)) return false;
  *laste = e;
  *lastf = f;
  // For one item with a need of 1050, room for 1100 and a yield of 1000, emin is 0.952 and fmax
  // 0.909, so the aim is 1100. If another item already stands at 1.2 of its room, the laggard's
  // need is the aim instead.
  if (c->optmax != 0 && emin > fmax)
    setitemyield(doc, f, wantf);
  else
    setitemyield(doc, e, wante);
  return true;
}

}  // namespace

static void setquantitylayout(zdoc_tag* doc, bool reset, int q) {
  zlayestim* c = ctx(doc);
  if (c == nullptr || c->layouts == nullptr) return;
  clearmsg();
  zlayout* l = getlayout(doc, q);
  // Recorded before the layout is checked, so callers that compare curquant do not try to load a
  // missing layout over and over.
  c->curquant = q;
  if (l == nullptr) return;
  const int m = minrunlength(c);
  const int before = l->run;
  const bool several = c->nquant > 1 && q >= 1 && q <= kEstMaxQuantities;
  // A reset takes effect only when the first item yields practically nothing or the run is no
  // longer than the minimum. A longer, productive run is kept, along with its fixed flag.
  if (reset && (itemyield0(c) < 0.9f || m >= l->run)) {
    l->run = m;
    l->fixed = 0;
    if (several) {
      c->quantityruns[q - 1] = m;
      c->quantityfixed[q - 1] = 0;
    }
    computecosts(doc, m, -1, false);
  }
  const int run = l->run;
  if (several && c->nitems > 0) {
    zlayitem* it = c->items[0];
    // Loading a quantity overwrites the first item's order and target with that quantity's, so the
    // item always shows the quantity loaded last.
    it->ordered = c->quantities[q - 1];
    it->target = it->need = (it->overrun * 0.01f + 1.0f) * static_cast<float>(it->ordered);
  }
  computecosts(doc, run, q, true);
  if (l->fixed != 0) {
    // A fixed layout never passed through the reset above, which clears the flag, so before is
    // still its own run. No balancing follows.
    setrunlength(doc, q, before);
    checkoverruns(doc);
    return;
  }
  // With several quantities only the first item is balanced, since it alone takes the quantity's
  // order.
  const int n = c->nquant > 1 ? 1 : c->nitems;
  int laste = -1, lastf = -1;
  for (int pass = 0; pass < 2; ++pass) {
    if (!balancepass(doc, c, n, &laste, &lastf)) continue;
    if (several) {
      // Stored per quantity so that iILSetnupOption can give each layout its own run back.
      c->quantityruns[q - 1] = c->run;
      c->quantityfixed[q - 1] = 1;
    }
  }
  checkoverruns(doc);
}

int iILGetQuantity(zdoc_tag* doc, int q, int* quantity, int* produced, float* percent, int* run, int* ups) {
  *quantity = *produced = *run = *ups = 0;
  *percent = 0.0f;
  zlayestim* c = ctx(doc);
  if (c == nullptr || q < 0 || q >= kEstMaxQuantities) return 0;
  // Reading a quantity that is not loaded loads it, which changes the current run, costs and the
  // first item's order. A loop over all quantities leaves the last one loaded.
  if (c->curquant != q + 1) setquantitylayout(doc, false, q + 1);
  *quantity = c->quantities[q];
  *produced = static_cast<int>(itemyield0(c));
  *percent = *quantity > 0 ? itemyield0(c) * 100.0f / static_cast<float>(*quantity) : 0.0f;
  if (zlayout* l = getlayout(doc, q + 1)) {
    *run = l->run;
    *ups = l->itemups[0];
  }
  return *ups;
}

int iILSetRunLengthMQ(zdoc_tag* doc, int q, int run) {
  zlayestim* c = ctx(doc);
  if (c == nullptr || q < 0 || q >= kEstMaxQuantities) return 0;
  c->costrun = 0;
  if (c->curquant != q + 1) setquantitylayout(doc, false, q + 1);
  setrunlength(doc, q + 1, run);
  return 1;
}

int iILSetItemYieldMQ(zdoc_tag* doc, int q, int wanted) {
  zlayestim* c = ctx(doc);
  if (c == nullptr || q < 0 || q >= kEstMaxQuantities) return 0;
  // The quantity must be loaded first, because setitemyield works on whatever run and costs are
  // current.
  if (c->curquant != q + 1) setquantitylayout(doc, false, q + 1);
  setitemyield(doc, 0, wanted);
  c->quantityruns[q] = c->run;
  c->quantityfixed[q] = 1;
  return c->run;
}

namespace {

// The search again, the fixed flags cleared, and layout n on the sheet.
void resetlayouts(zdoc_tag* doc, int n) {
  zlayestim* c = ctx(doc);
  iILRebuildLayouts(0, nullptr, doc, 0);
  // Cleared on the list the search has just built, so the load at the end balances the run.
  for (zlayout* r = c->layouts; r != nullptr; r = r->next) r->fixed = 0;
  if (c->nquant >= 2)
    for (uint8_t& f : c->quantityfixed) f = 0;
  c->curlayout = 0;
  if (n > 0)
    setcurrentlayout(doc, n, true);
  else
    readsheetlayout(doc, 0);
  c->curlayout = n;
  setquantitylayout(doc, false, n);
  clearmsg();
}

}  // namespace

zlayout* copylayout(const zlayout* from) {
  zlayout* r = newlayoutrecord();
  *r = *from;
  // The copied link would tie the copy to the source's successors, and releasing both lists would
  // then free them twice.
  r->next = nullptr;
  return r;
}

int iILAddQuantity(zdoc_tag* doc) {
  zlayestim* c = editctx(doc);
  if (c == nullptr) return 0;
  // A full table adds nothing; the caller still learns how many there are.
  if (c->nquant >= kEstMaxQuantities) return c->nquant;
  int quantity = 0, run = 0;
  if (c->nquant <= 1) {
    quantity = c->nitems > 0 ? c->items[0]->ordered : 0;
    run = c->run;
    c->quantities[1] = quantity;
    c->quantityruns[1] = run;
    c->nquant = 2;
  } else {
    // A further quantity starts as a copy of the last one: after 1000 and 2000 the third is 2000,
    // with the same run.
    quantity = c->quantities[c->nquant - 1];
    run = c->quantityruns[c->nquant - 1];
    c->quantities[c->nquant] = quantity;
    c->quantityruns[c->nquant] = run;
    ++c->nquant;
  }
  if (c->layouts != nullptr && c->nquant >= 3) {
    // With nupopt 0 each quantity has its own layout in list order, so the new one gets a copy of
    // the last and no search is run.
    if (c->nupopt == 0) {
      zlayout* last = c->layouts;
      while (last->next != nullptr) last = last->next;
      last->next = copylayout(last);
    }
    return c->nquant;
  }
  // The second quantity (or none found yet): the search runs for both.
  c->quantities[0] = (c->flags & 2) != 0 ? quantity : 1;
  if ((c->flags & 2) == 0) c->quantities[1] = 1;
  c->quantityruns[0] = run;
  resetlayouts(doc, 2);
  // The table may have held 1 for both quantities during the search, so the real figure is put
  // back only after it.
  c->quantities[0] = c->quantities[1] = quantity;
  return c->nquant;
}

int iILDeleteQuantity(zdoc_tag* doc, int q) {
  zlayestim* c = ctx(doc);
  if (c == nullptr || q < 0 || q >= c->nquant) return 0;
  c->costrun = 0;
  if (c->nupopt == 0) {
    zlayout** link = &c->layouts;
    // Walking the links rather than the records lets the first layout be taken out the same way as
    // any other.
    for (int k = 0; *link != nullptr && k < q; ++k) link = &(*link)->next;
    if (*link != nullptr) {
      zlayout* r = *link;
      *link = r->next;
      // Detached first, because the release takes a whole list and would otherwise free the
      // layouts after it.
      r->next = nullptr;
      releaselayoutlist(&r);
    }
  }
  // The three tables move down together, so each quantity keeps its own run and fixed flag.
  for (int k = q; k + 1 < c->nquant; ++k) {
    c->quantities[k] = c->quantities[k + 1];
    c->quantityruns[k] = c->quantityruns[k + 1];
    c->quantityfixed[k] = c->quantityfixed[k + 1];
  }
  --c->nquant;
  const int old = c->curlayout;
  c->curlayout = 0;
  // The layout number is capped by the quantities left: with layout 3 current and one of three
  // deleted, layout 2 is selected.
  const int n = std::min(c->nquant, old);
  if (n > 0 && getlayout(doc, n) != nullptr) iILSetCurLayout(doc, n);
  // Back to a single quantity, the first item takes over the remaining order, because the quantity
  // tables are no longer consulted for it.
  if (c->nquant == 1 && c->nitems > 0) {
    zlayitem* it = c->items[0];
    it->ordered = c->quantities[0];
    it->target = (it->overrun * 0.01f + 1.0f) * static_cast<float>(it->ordered);
  }
  return 1;
}

int iILSetnupOption(zdoc_tag* doc, int option) {
  zlayestim* c = ctx(doc);
  if (c == nullptr || option == c->nupopt || c->layouts == nullptr || c->nquant <= 1) return 0;
  if (option == 1) {
    zlayout* keep = getlayout(doc, c->curlayout > 0 ? c->curlayout : 1);
    zlayout* rest = nullptr;
    for (zlayout* r = c->layouts; r != nullptr;) {
      // The successor is read before the link is rewritten. Every layout but the one kept is moved
      // to a list of its own and released in one go.
      zlayout* next = r->next;
      r->next = nullptr;
      if (r != keep) {
        r->next = rest;
        rest = r;
      }
      r = next;
    }
    releaselayoutlist(&rest);
    c->layouts = keep;
    if (keep != nullptr) keep->fixed = 0;
    for (uint8_t& f : c->quantityfixed) f = 0;
    c->nupopt = 1;
    c->curquant = 0;
    for (int q = 1; q <= c->nquant; ++q) setquantitylayout(doc, false, q);
    return 1;
  }
  zlayout* single = c->layouts;
  zlayout* tail = single;
  while (tail->next != nullptr) tail = tail->next;
  // One layout and three quantities give two copies, so each quantity has a record to take its
  // stored run below.
  for (int q = layoutcount(c->layouts); q < c->nquant; ++q) {
    tail->next = copylayout(single);
    tail = tail->next;
  }
  int q = 0;
  for (zlayout* r = c->layouts; r != nullptr && q < c->nquant; r = r->next, ++q) r->run = c->quantityruns[q];
  // Remembered because curlayout is cleared before the reset, which needs the number to select the
  // same layout again.
  const int previous = c->curlayout;
  c->nupopt = option;
  c->curlayout = 0;
  resetlayouts(doc, previous);
  return 1;
}

void setquantitylayoutof(zdoc_tag* doc, int q) { setquantitylayout(doc, true, q); }

void loadquantitylayout(zdoc_tag* doc, int q) { setquantitylayout(doc, false, q); }
