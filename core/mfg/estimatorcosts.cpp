// Pricing a run: the sheets passed forward through the cost centres in
// process order, turned into pieces of each item by its one-up count, with
// make-ready and running waste taken off at every process; the cost reports
// built from that pass; and the estimate figures the expression functions
// read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/func/exprchecks.h"
#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/estimatorquantities.h"
#include "core/mfg/exportcontext.h"
#include "core/mfg/layout.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Longest expression text in bytes that reaches the evaluator; evalcostexpr cuts longer text here,
// so the rest has no effect on the value.
constexpr int kExprEvalMax = 4096;

// The named figures the expression functions read follow the slots.
void setslotvalue(zcostcentre* e, int slot, float v) {
  switch (slot) {
    case CX_MKRT: e->mkrtime = v; break;
    case CX_MKRC: e->mkrcost = v; break;
    case CX_MKRS: e->mkrsheets = v; break;
    case CX_RUNW: e->runwaste = v; break;
    case CX_COSTH: e->costhour = v; break;
    case CX_COSTS: e->costsheet = v; break;
    // Slots without a named field, CX_SPD among them, are kept only in expressions[slot].value, so
    // readers go through value().
    default: break;
  }
}

float value(const zcostcentre& e, int slot) { return e.expressions[slot].value; }

// The cost of an entry for v units.
float entrycost(const zcostcentre& e, float v, bool further = false) {
  // A speed of 0 or below gives no hours instead of a division by zero; make-ready and the cost
  // per unit are still charged. With v 5000, speed 10000, 80 an hour, 30 make-ready and 0.01 a
  // unit the result is 0.5 * 80 + 30 + 50 = 120.
  const float speed = value(e, CX_SPD);
  const float hours = speed > 0.0f ? v / speed : 0.0f;
  return value(e, CX_COSTH) * hours + value(e, further ? CX_MKRCA : CX_MKRC) + value(e, CX_COSTS) * v;
}

float entryhours(const zcostcentre& e, float v) {
  const float speed = value(e, CX_SPD);
  return speed > 0.0f ? v / speed : 0.0f;
}

// Entry 0 is the centre itself and entry k is entries[k - 1], so a centre has entries.size() + 1
// of them. Past the end gives null, but a negative k gives the centre: a design that designindex
// does not find (-1) therefore lands on the centre's own entry.
zcostcentre* entryat(zcostcentre& centre, int k) {
  if (k <= 0) return &centre;
  if (k > static_cast<int>(centre.entries.size())) return nullptr;
  return &centre.entries[static_cast<size_t>(k - 1)];
}

int designindex(const zlayestim* c, const zlaydesign* d) {
  for (int k = c->ndesigns - 1; k >= 0; --k)
    if (c->designrecs[k] == d) return k;
  return -1;
}

// The entry of a centre that applies to item i, none when it has none.
zcostcentre* entryforitem(zlayestim* c, zcostcentre& centre, int i) {
  // Types up to 3 work on whole sheets and have one entry for all items; type 4 has an entry per
  // design, and the types above it one per item.
  if (centre.type <= 3) return &centre;
  if (centre.type == 4) return entryat(centre, designindex(c, c->items[i]->design));
  return entryat(centre, i);
}

// Several quantities price the layout of the quantity loaded, not the sheet.
bool byquantity(const zlayestim* c) { return c->nquant > 1 && c->layouts != nullptr; }

const zlayout* quantitylayout(zdoc_tag* doc) { return getlayout(doc, getestimatecontext(doc)->curquant); }

void sheetsize(zdoc_tag* doc, float* w, float* h) {
  zlayestim* c = getestimatecontext(doc);
  if (c != nullptr && byquantity(c)) {
    // With several quantities a missing layout leaves both sides 0, so board cost and the area
    // part of the die cost come out as 0.
    const zlayout* r = quantitylayout(doc);
    *w = r != nullptr ? r->sizeacross : 0.0f;
    *h = r != nullptr ? r->sizealong : 0.0f;
    return;
  }
  layoutsheetsize(doc, w, h);
}

// The first used centre, whose sheets plus make-ready are the sheets fed.
const zcostcentre* firstusedcentre(const zlayestim* c) {
  for (const zcostcentre& centre : c->centres)
    if (centre.active != 0) return &centre;
  return nullptr;
}

}  // namespace

// ---- expressions

float evalcostexpr(zdoc_tag* doc, zcostcentre* e, int centre, int slot, int k, bool force) {
  zcostexpr& x = e->expressions[slot];
  // Text that does not depend on the layout keeps the value of its last evaluation, which spares
  // the evaluator during repeated passes. After a change of text the caller must pass force.
  if (!force && x.layoutdependent == 0) return x.value;
  float v = 0.0f;
  if (!x.text.empty()) {
    zlayestim* c = getestimatecontext(doc);
    // An expression can ask for estimate figures and so lead back into this code. The centre,
    // entry and document it is evaluated for are saved here and put back afterwards, so an
    // evaluation already under way finds its own again.
    const int savedcentre = c->curcentre;
    const int savedentry = c->evalquantity;
    zdoc_tag* saveddoc = gwork->expr.costcentredoc;
    c->curcentre = centre;
    c->evalquantity = k;
    gwork->expr.costcentredoc = doc;
    const std::string text = x.text.size() > kExprEvalMax ? x.text.substr(0, kExprEvalMax) : x.text;
    // A failing expression counts 0 and leaves no code behind: the cost
    // goes on with the value.
    v = evalrealkeepcode(doc, text.c_str());
    gwork->expr.costcentredoc = saveddoc;
    c->curcentre = savedcentre;
    c->evalquantity = savedentry;
    // An infinity or NaN stored here would spread through the sheets and sums of the whole pass,
    // so it counts as 0 like a failed expression.
    if (!std::isfinite(v)) v = 0.0f;
  }
  // The value goes into the slot and into the named field together; writing one alone would let
  // the two disagree.
  x.value = v;
  setslotvalue(e, slot, v);
  return v;
}

void evalmakeready(zdoc_tag* doc, zcostcentre* e, int centre, int k, bool force) {
  for (int s : {CX_MKRT, CX_MKRC, CX_MKRS}) evalcostexpr(doc, e, centre, s, k, force);
  // Only a per-design centre has the second set of make-ready slots: the lead item of a design
  // pays the full make-ready, the further items of that design pay these.
  if (e->type == 4)
    for (int s : {CX_MKRTA, CX_MKRCA, CX_MKRSA}) evalcostexpr(doc, e, centre, s, k, force);
}

void evalcostcentre(zdoc_tag* doc, zcostcentre* e, int centre, int k) {
  evalmakeready(doc, e, centre, k, true);
  for (int s : {CX_SPD, CX_COSTH, CX_COSTS}) evalcostexpr(doc, e, centre, s, k, true);
}

// Tries an expression in the setting of a centre and entry without storing its value. Returns 1
// when it evaluates, otherwise 0 with the message code in error, which must hold 7 bytes. A
// missing context or expression also returns 0, but with error empty.
int iILcheckCostCenterExpr(zdoc_tag* doc, int centre, int item, const char* expression, char* error) {
  if (error != nullptr) error[0] = '\0';
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || expression == nullptr) return 0;
  const int savedcentre = c->curcentre;
  const int savedentry = c->evalquantity;
  zdoc_tag* saveddoc = gwork->expr.costcentredoc;
  c->curcentre = findcostcentre(c, centre, item) != nullptr ? centre : -1;
  c->evalquantity = item;
  gwork->expr.costcentredoc = doc;
  float v = 0.0f;
  char code[7] = {};
  bool failed = false;
  {
    const zexportcontext context(doc, nullptr);
    // Cleared first so that a code left from earlier work is not taken for this expression's. The
    // code is copied before the second clearmsg, and the zeroed seventh byte ends it.
    clearmsg();
    failed = !evalrealcode(expression, &v);
    if (failed) std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
  }
  gwork->expr.costcentredoc = saveddoc;
  c->curcentre = savedcentre;
  c->evalquantity = savedentry;
  if (!failed) return 1;
  if (error != nullptr) std::memcpy(error, code, sizeof code);
  // The long message text quotes the command text: the expression shows
  // there in place of the command that asked for the check.
  const size_t n = std::min(std::strlen(expression), static_cast<size_t>(kCmdTextSize));
  std::memcpy(gwork->cmdtext, expression, n);
  gwork->cmdtext[n] = '\0';
  gwork->cmdtextlen = static_cast<int16_t>(n);
  return 0;
}

// ---- the forward pass

int itemoneups(zdoc_tag* doc, int i) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || i < 0 || i >= c->nitems) return 0;
  if (byquantity(c)) {
    // When a quantity's own layout is priced, its one-up count stands for whichever item is asked
    // about.
    const zlayout* r = quantitylayout(doc);
    return r != nullptr ? r->nups : 0;
  }
  const zlayitem* it = c->items[i];
  if (it->design == nullptr || it->design->document == nullptr) return 0;
  // When a design prints its items separately, the one-ups are counted by item id, and an item
  // with id 0 has none. Otherwise 0 is passed as the id.
  if (it->design->printitems >= 1 && it->id == 0) return 0;
  return countl1includes(doc, it->design->document->docfilename, it->design->printitems >= 1 ? it->id : 0);
}

void setitemyields(zdoc_tag* doc, float sheets) {
  zlayestim* c = getestimatecontext(doc);
  // One place per item, so nitems must not exceed kEstMaxItems.
  float surplus[kEstMaxItems];
  for (int j = 0; j < c->nitems; ++j) {
    zlayitem* it = c->items[j];
    it->yield = static_cast<float>(itemoneups(doc, j)) * sheets;
    // Surplus is what earlier production and this run give beyond the order. With prev 0, orders
    // of 1000 and 500, one-ups of 2 and 1 and 600 sheets, the yields are 1200 and 600 and the
    // surpluses 200 and 100, so the first item becomes lead.
    surplus[j] = std::trunc(static_cast<float>(it->prev) + it->yield - static_cast<float>(it->ordered));
    it->lead = 0;
  }
  for (int j = 0; j < c->nitems;) {
    int end = j;
    int lead = j;
    // Items of one design must stand next to each other: a design split over two stretches would
    // get two leads, and both would pay the full make-ready. On equal surplus the earlier item
    // stays lead.
    while (end < c->nitems && c->items[end]->design == c->items[j]->design) {
      if (surplus[end] > surplus[lead]) lead = end;
      ++end;
    }
    c->items[lead]->lead = 1;
    j = end;
  }
  for (int d = 0; d < c->ndesigns; ++d) c->designrecs[d]->total = 0.0f;
  for (int j = 0; j < c->nitems; ++j) {
    zlayitem* it = c->items[j];
    // need keeps the pieces as they leave the sheets; yield is reduced further by the per-design
    // and per-item centres.
    it->need = it->yield;
    if (it->design != nullptr) it->design->total += it->yield;
  }
}

// Carries the run through the centres once. Sheets shrink in f until the first centre of type 4 or
// above, then the items' yields shrink instead. Each runsheets is set before the slots that may
// depend on it are evaluated, so the order of steps within a centre matters. keep forces
// evaluation of all slots used and records the pass as current; without it only layout-dependent
// slots are evaluated again.
void computecosts(zdoc_tag* doc, int run, int layout, bool keep) {
  zlayestim* c = getestimatecontext(doc);
  // costing is set for the length of the pass. A cost expression that asks for estimate figures
  // comes back here and must return at once, or the pass would call itself without end.
  if (c == nullptr || c->costing != 0) return;
  // The results of the last kept pass still stand for the same run and layout. A costrun of 0
  // means none is recorded, which is why setting it to 0 forces a new pass and a run of 0 is
  // always computed.
  if (c->costrun == run && c->costlayout == layout && run != 0) return;
  c->costing = 1;
  float f = static_cast<float>(run);
  int counted = 0;
  bool pieces = false;
  for (size_t ci = 0; ci < c->centres.size(); ++ci) {
    zcostcentre& centre = c->centres[ci];
    const int cn = static_cast<int>(ci);
    if (centre.type <= 3) {
      if (centre.active == 0) continue;
      ++counted;
      // Set before make-ready is evaluated, so that estimaterunfigures, called from such an
      // expression, reads the sheets arriving at this centre.
      centre.runsheets = std::trunc(f);
      evalmakeready(doc, &centre, cn, 0, keep);
      if (f < 0.005f) {
        f = 0.0f;
      } else if (counted >= 2) {
        f -= value(centre, CX_MKRS);
        if (f < 0.0f) f = 0.0f;
      }
      // Only the reported count is rounded. f keeps its fraction, so rounding errors do not add up
      // from centre to centre.
      centre.runsheets = std::trunc(f + 0.5f);
      for (int s : {CX_RUNW, CX_SPD, CX_COSTH, CX_COSTS}) evalcostexpr(doc, &centre, cn, s, 0, keep);
      f *= 1.0f - value(centre, CX_RUNW) / 100.0f;
      continue;
    }
    // Sheets become pieces once, at the first centre of type 4 or above. A sheet-level centre
    // listed after this point still changes f but no longer reaches the yields.
    if (!pieces) setitemyields(doc, f);
    pieces = true;
    // Items whose entry is unused or absent must read 0 here, not the count of an earlier pass.
    std::memset(centre.peritem, 0, sizeof centre.peritem);
    const int m = 1 + static_cast<int>(centre.entries.size());
    for (int k = 0; k < m; ++k) {
      zcostcentre& e = *entryat(centre, k);
      evalmakeready(doc, &e, cn, k, keep);
      if (e.active == 0) continue;
      if (centre.type == 4) {
        if (k >= c->ndesigns) continue;
        const zlaydesign* d = c->designrecs[k];
        float sheets = 0.0f;
        for (int i = 0; i < c->nitems; ++i) {
          zlayitem* it = c->items[i];
          if (it->design != d) continue;
          // The lead item bears the full make-ready of the design and the others the smaller one:
          // yields of 1000 and 800 with make-ready 50 and 10 become 950 and 790, and the entry
          // runs 1740.
          it->yield -= it->lead != 0 ? value(e, CX_MKRS) : value(e, CX_MKRSA);
          if (it->yield < 0.0f) it->yield = 0.0f;
          // Taken between make-ready and running waste: these are the pieces that go through the
          // centre, while runsheets is replaced below by what is left after the waste.
          centre.peritem[i] = static_cast<int32_t>(it->yield);
          sheets += std::trunc(it->yield);
        }
        e.runsheets = sheets;
      } else {
        if (k >= c->nitems) continue;
        zlayitem* it = c->items[k];
        it->yield -= value(e, CX_MKRS);
        if (it->yield < 0.0f) it->yield = 0.0f;
        centre.peritem[k] = static_cast<int32_t>(it->yield);
        e.runsheets = std::trunc(it->yield);
      }
      for (int s : {CX_RUNW, CX_SPD, CX_COSTH, CX_COSTS}) evalcostexpr(doc, &e, cn, s, k, keep);
      const float h = 1.0f - value(e, CX_RUNW) / 100.0f;
      if (centre.type == 4) {
        zlaydesign* d = c->designrecs[k];
        float sheets = 0.0f;
        for (int i = 0; i < c->nitems; ++i) {
          zlayitem* it = c->items[i];
          if (it->design != d) continue;
          it->yield *= h;
          sheets += std::trunc(it->yield);
        }
        e.runsheets = sheets;
        d->total = sheets;
      } else {
        zlayitem* it = c->items[k];
        it->yield *= h;
        e.runsheets = std::trunc(it->yield);
      }
    }
  }
  // With no per-design or per-item centre the conversion has not happened yet; the items get the
  // one-ups of the sheets that are left.
  if (!pieces) setitemyields(doc, f);
  // The totals built with the first yields are out of date once the centres have taken their
  // waste, so they are added up again from the final ones.
  for (int d = 0; d < c->ndesigns; ++d) c->designrecs[d]->total = 0.0f;
  for (int i = 0; i < c->nitems; ++i)
    if (c->items[i]->design != nullptr) c->items[i]->design->total += c->items[i]->yield;
  // While a search runs its groups and their resolved follow flags stay;
  // a cost expression that asks for the estimate must not rebuild them.
  if (c->plans == nullptr) groupitems(c);
  for (int g = 0; g < c->ngroups; ++g) c->groups[g]->total = 0.0f;
  for (int i = 0; i < c->nitems; ++i) c->groups[c->items[i]->group]->total += c->items[i]->yield;
  if (keep) {
    c->costrun = run;
    c->costlayout = layout;
  } else {
    // A pass made without forcing may hold older slot values, so it must not satisfy the test at
    // the top for a later caller that wants a full pass.
    c->costrun = 0;
  }
  c->figuresvalid = 0;
  c->costing = 0;
}

void refreshcosts(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  if (c->nquant > 1 && c->curlayout != c->curquant) {
    loadquantitylayout(doc, c->curlayout);
    // Clearing costrun forces a pass on the newly loaded layout. It is recorded under layout -1,
    // so the call below does not match it for a real layout number and runs the pass again, now
    // with the first pass's figures in place.
    c->costrun = 0;
    computecosts(doc, c->run, -1, true);
  }
  computecosts(doc, c->run, c->curlayout, true);
}

// ---- overruns

int itemyieldat(zdoc_tag* doc, int centre, int item, int pieces) {
  // Follows one item's pieces from a centre to the end with the slot values of the last pass; no
  // expression is evaluated. It is not a pure query: peritem and runsheets are overwritten with
  // the counts of this trial.
  zlayestim* c = getestimatecontext(doc);
  ++c->yieldevaluations;
  if (item < 0 || item >= c->nitems) return 0;
  const int di = designindex(c, c->items[item]->design);
  int a = pieces;
  for (size_t ci = static_cast<size_t>(centre < 0 ? 0 : centre); ci < c->centres.size(); ++ci) {
    zcostcentre& head = c->centres[ci];
    zcostcentre* e = head.type == 4 ? entryat(head, di) : head.type == 5 ? entryat(head, item) : &head;
    if (e == nullptr) return 0;
    if (e->active == 0) continue;
    const bool further = head.type == 4 && c->items[item]->lead == 0;
    const int make = static_cast<int>(value(*e, further ? CX_MKRSA : CX_MKRS));
    const float left = static_cast<float>(a - make);
    // Cut to whole pieces at every centre, unlike the main pass, which keeps fractions: 1000
    // pieces with make-ready 50 and waste 5 percent give 902, not 902.5.
    a = left < 0.0f ? 0 : static_cast<int>(left * (1.0f - value(*e, CX_RUNW) / 100.0f));
    head.peritem[item] = a;
    if (head.type == 4) {
      // The entry is shared by the items of the design, so its count is this item's new figure
      // plus the last known ones of the others.
      int sum = 0;
      for (int i = 0; i < c->nitems; ++i)
        if (c->items[i]->design == c->items[item]->design) sum += head.peritem[i];
      e->runsheets = static_cast<float>(sum);
    } else {
      e->runsheets = static_cast<float>(a);
    }
  }
  return a;
}

int runforitemyield(zdoc_tag* doc, int item, int wanted) {
  zlayestim* c = getestimatecontext(doc);
  float lay = 0.0f;
  getrealvarbyname(doc, "LAY.RUN", &lay);
  // Drops whatever message the lookup of LAY.RUN may have left, so it does not show up as an error
  // of the costing.
  clearmsg();
  int p = itemoneups(doc, item) * static_cast<int>(lay);
  // Without a per-design or per-item centre nothing follows the sheets:
  // the pieces are the one-ups of the sheets, and the search lands on the
  // wanted count.
  int first = static_cast<int>(c->centres.size());
  for (size_t ci = 0; ci < c->centres.size(); ++ci)
    if (c->centres[ci].type >= 4) {
      first = static_cast<int>(ci);
      break;
    }
  int y = itemyieldat(doc, first, item, p);
  // Searches for the starting pieces that yield the wanted count by drawing a line through two
  // trials, three rounds at most. Take make-ready 200, waste 5 percent, 10000 pieces and 8550
  // wanted: y is 9310, the proportional guess 9184 gives 8534, and the line leads to 9201, which
  // yields 8550. A y of 0 ends the search because the guess divides by it.
  for (int step = 0; step < 3 && y != 0 && y != wanted; ++step) {
    int e = static_cast<int>(static_cast<double>(wanted) * p / y + 0.5);
    // A guess less than 100 below p would give a slope made mostly of cut-off fractions, so the
    // second trial is moved to 100 below, or to 0.
    if (p - 100 < e && e <= p) e = p - 100 < 0 ? 0 : p - 100;
    const int h = itemyieldat(doc, first, item, e);
    // Equal yields give no slope, and the next line would divide by zero.
    if (h == y) break;
    // Adding 0.95 before the cut rounds nearly always upwards, so the result tends not to fall a
    // piece short.
    p = static_cast<int>(static_cast<double>(e - p) * (wanted - y) / (h - y) + p + 0.95);
    y = itemyieldat(doc, first, item, p);
  }
  return y;
}

void checkitemoverrun(zdoc_tag* doc, int item) {
  zlayestim* c = getestimatecontext(doc);
  zlayitem* it = c->items[item];
  // The most pieces the order accepts, rounded to the nearest: 1000 ordered with a maxoverrun of
  // 10 gives 1100.
  const int limit = static_cast<int>((it->maxoverrun / 100.0f + 1.0f) * static_cast<float>(it->ordered) + 0.5f);
  const int have = static_cast<int>(static_cast<float>(it->prev) + it->yield + 0.5f);
  const int excess = it->prev + have - limit;
  if (have > limit && excess > 0) {
    it->excess = excess;
    // counted becomes the yield of a run cut back to the limit, less what was produced earlier.
    // The search leaves its last trial in peritem and runsheets, so reports made afterwards price
    // the item's centres on that count.
    it->counted = static_cast<float>(runforitemyield(doc, item, limit - it->prev));
  } else {
    it->excess = 0;
    it->counted = it->yield;
  }
}

// Needs the yields of a finished computecosts. The search changes counted and the centre counts
// but not yield, so this may run again on the same pass.
void checkoverruns(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  for (int i = 0; i < c->nitems; ++i) checkitemoverrun(doc, i);
}

// ---- sheet, board, die and inks

double oneuparea(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0.0;
  if (byquantity(c)) {
    const zlayout* r = quantitylayout(doc);
    // A quantity's layout is taken to hold one design: the first design's outline times the
    // layout's one-ups.
    return c->ndesigns > 0 && r != nullptr ? static_cast<double>(c->designrecs[0]->outlinearea) * r->nups : 0.0;
  }
  double total = 0.0;
  for (int d = 0; d < c->ndesigns; ++d) {
    const zlaydesign* r = c->designrecs[d];
    if (r->document == nullptr) continue;
    total += static_cast<double>(r->outlinearea) * countl1includes(doc, r->document->docfilename, 0);
  }
  // A context filled by its caller keeps the areas with its entries.
  if (c->ndesigns == 0)
    for (const zestentry& e : c->designs)
      if (e.design != nullptr) total += static_cast<double>(e.area) * countl1includes(doc, e.design->docfilename, 0);
  return total;
}

const zcostcentre* firstpresscentre(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return nullptr;
  for (const zcostcentre& centre : c->centres)
    if (centre.active != 0 && centre.type == 2) return &centre;
  return nullptr;
}

float boardcost(zdoc_tag* doc, int* sheets) {
  zlayestim* c = getestimatecontext(doc);
  float w = 0.0f, h = 0.0f;
  sheetsize(doc, &w, &h);
  // runsheets of the first used centre does not include its make-ready, so it is added to get the
  // sheets bought. A 1000 by 700 sheet, 1050 fed and brdc 900 give 735 * 0.9 = 661.5.
  const zcostcentre* first = firstusedcentre(c);
  *sheets = first != nullptr ? static_cast<int>(std::lround(first->runsheets + value(*first, CX_MKRS))) : 0;
  return w * h * static_cast<float>(*sheets) / 1000000.0f * c->brdc / 1000.0f;
}

float diecost(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  float w = 0.0f, h = 0.0f;
  sheetsize(doc, &w, &h);
  float extra = 0.0f;
  if (c->dieexpr != nullptr && c->dieexpr[0] != '\0') {
    // A temporary centre gives the die expression a slot, so evalcostexpr can handle length,
    // failure and saved state as for other expressions. Centre -1 means no cost centre is current,
    // and force is needed because a new slot has no value to keep.
    zcostcentre holder = newcostcentre();
    setcostexpr(&holder.expressions[CX_MKRC], c->dieexpr);
    extra = evalcostexpr(doc, &holder, -1, CX_MKRC, 0, true);
  }
  return c->diecsqm * w * h / 1000000.0f + c->diecmm * currentrulelength(doc) + extra;
}

int iILGetCostOneInk(zdoc_tag* doc, int ink, float* weight, float* cost, float* weightparam) {
  *weight = *cost = *weightparam = 0.0f;
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || ink < 0 || ink >= c->ninks || ink >= kEstMaxInks) return 0;
  const zcostcentre* press = firstpresscentre(doc);
  // Ink is priced on the first used centre of type 2; without one the three outputs stay 0.
  if (press == nullptr) return 0;
  const zlayink& k = c->inks[ink];
  // Make-ready sheets take ink too, so they are added back to the count that runs after
  // make-ready.
  const double sheets = static_cast<double>(press->runsheets) + value(*press, CX_MKRS);
  *weight = static_cast<float>(k.weight * (sheets * oneuparea(doc) / 1000000.0) * k.coverage / 100000.0);
  *cost = k.cost * *weight;
  *weightparam = k.weight;
  return 1;
}

int iILGetCostInks(zdoc_tag* doc, float* weight, float* cost) {
  *weight = *cost = 0.0f;
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0;
  for (int i = 0; i < c->ninks && i < kEstMaxInks; ++i) {
    float w = 0, k = 0, p = 0;
    // The result can be ignored: an ink that cannot be priced leaves zeros, which add nothing.
    iILGetCostOneInk(doc, i, &w, &k, &p);
    *weight += w;
    *cost += k;
  }
  return 1;
}

// ---- the reports

void iILGetTotalCost(zdoc_tag* doc, zcosttotal* out) {
  *out = zcosttotal{};
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  // The order matters: the overrun check reads the yields of the pass, and the figures below read
  // the counts and entry sheets the check leaves.
  refreshcosts(doc);
  checkoverruns(doc);
  // With several quantities only the first item and the first design are added up.
  const int n = c->nquant > 1 ? (c->nitems > 0 ? 1 : 0) : c->nitems;
  const int nd = c->nquant > 1 ? (c->ndesigns > 0 ? 1 : 0) : c->ndesigns;
  const zcostcentre* press = nullptr;
  const zcostcentre* kind1 = nullptr;
  for (const zcostcentre& centre : c->centres) {
    if (centre.active == 0) continue;
    // The sheet-level centres come before those of type 4 and above, so the search for the first
    // of each kind ends here.
    if (centre.type >= 4) break;
    if (centre.type == 2 && press == nullptr) press = &centre;
    if (centre.type == 1 && kind1 == nullptr) kind1 = &centre;
  }
  const auto fill = [](const zcostcentre* e, float* maketime, int32_t* makesheets, float* speed, int32_t* sheets,
                       float* hours, float* rate, float* cost) {
    // A kind of centre that the job does not use leaves its figures at the zeros set on entry.
    if (e == nullptr) return;
    *maketime = value(*e, CX_MKRT);
    *makesheets = static_cast<int32_t>(value(*e, CX_MKRS));
    *sheets = static_cast<int32_t>(e->runsheets);
    *hours = entryhours(*e, e->runsheets);
    *speed = value(*e, CX_SPD) > 0.0f && *hours >= 0.005f ? e->runsheets / *hours : 0.0f;
    *rate = value(*e, CX_COSTH);
    *cost = entrycost(*e, e->runsheets);
  };
  fill(press, &out->pressmaketime, &out->pressmakesheets, &out->pressspeed, &out->presssheets, &out->presshours,
       &out->pressrate, &out->presscost);
  fill(kind1, &out->kind1maketime, &out->kind1makesheets, &out->kind1speed, &out->kind1sheets, &out->kind1hours,
       &out->kind1rate, &out->kind1cost);
  out->rulelength = currentrulelength(doc);
  layoutsheetsize(doc, &out->sheetwidth, &out->sheetheight);
  const float area = out->sheetwidth * out->sheetheight;
  int sheets = 0;
  out->boardcost = boardcost(doc, &sheets);
  out->totalsheets = sheets;
  out->boardarea = static_cast<float>(sheets) * area / 1000000.0f;
  out->diecost = diecost(doc);
  // Bit 0 of flags decides whether ink and the per-design and per-item centres enter the total;
  // without it inkcost and itemcost stay 0.
  if ((c->flags & 1) != 0) {
    float weight = 0.0f;
    iILGetCostInks(doc, &weight, &out->inkcost);
  }
  const double ups = oneuparea(doc);
  // The part of the sheet that no one-up covers: an area of 700000 with one-ups covering 560000
  // gives 20 percent.
  out->wastepercent = area > 0.0f ? static_cast<float>((area - ups) * 100.0 / area) : 0.0f;
  // The make-ready share of the board.
  double b = 0.0;
  double s = 0.0;
  for (const zcostcentre& centre : c->centres) {
    if (centre.type <= 3) {
      if (centre.active != 0) b += std::trunc(value(centre, CX_MKRS));
      continue;
    }
    const int m = c->nquant > 1 ? 1 : 1 + static_cast<int>(centre.entries.size());
    for (int k = 0; k < m; ++k) {
      const zcostcentre& e = k == 0 ? centre : centre.entries[static_cast<size_t>(k - 1)];
      if (e.active == 0) continue;
      if (centre.type == 4) {
        if (k >= c->ndesigns) continue;
        int count = 0;
        // One item pays the full make-ready and the others the further one: three items with 50
        // and 10 waste 2 * 10 + 50 = 70 pieces, weighted by the outline area because they are
        // pieces and not sheets.
        for (int i = 0; i < n; ++i) count += c->items[i]->design == c->designrecs[k] ? 1 : 0;
        if (count >= 1)
          s += std::trunc((count - 1) * value(e, CX_MKRSA) + value(e, CX_MKRS)) * c->designrecs[k]->outlinearea;
      } else if (k < c->nitems && c->items[k]->design != nullptr) {
        s += std::trunc(value(e, CX_MKRS)) * c->items[k]->design->outlinearea;
      }
    }
  }
  double total = out->totalsheets;
  // When make-ready alone exceeds the sheets fed, it becomes the base and the pieces are left out,
  // so the share shows 100 percent and not more.
  if (b > total) {
    total = b;
    s = 0.0;
  }
  out->makereadypercent = total * area > 0.0 ? static_cast<float>((b * area + s) * 100.0 / (total * area)) : 0.0f;
  // boardarea is the fed area over 1000000; times 10000 it is a hundredth of that area, so the
  // sums divided by it are percentages already. For 1000 sheets of 700000 board is 7000000, and
  // counted pieces covering 560000000 give 80, so 20 is unused.
  const double board = static_cast<double>(out->boardarea) * 10000.0;
  if (board > 0.1) {
    double counted = 0.0;
    double excess = 0.0;
    for (int i = 0; i < n; ++i) {
      const zlaydesign* d = c->items[i]->design;
      const double a = d != nullptr ? d->outlinearea : 0.0;
      counted += c->items[i]->counted * a;
      excess += c->items[i]->excess * a;
    }
    out->unusedpercent = static_cast<float>(100.0 - counted / board);
    out->excesspercent = static_cast<float>(excess / board);
  }
  float other = 0.0f;
  for (const zcostcentre& centre : c->centres)
    if (centre.active != 0 && centre.type == 3) other += entrycost(centre, centre.runsheets);
  if ((c->flags & 1) != 0) {
    for (const zcostcentre& centre : c->centres) {
      if (centre.type == 4) {
        for (int k = 0; k < nd && k <= static_cast<int>(centre.entries.size()); ++k) {
          const zcostcentre& e = k == 0 ? centre : centre.entries[static_cast<size_t>(k - 1)];
          if (e.active == 0) continue;
          int count = 0;
          double g = 0.0;
          double v = 0.0;
          for (int i = 0; i < n; ++i) {
            if (c->items[i]->design != c->designrecs[k]) continue;
            ++count;
            if (value(centre, CX_SPD) > 0.0f) g += centre.peritem[i] / value(centre, CX_SPD);
            v += centre.peritem[i];
          }
          if (count >= 1)
            out->itemcost += static_cast<float>((count - 1) * value(centre, CX_MKRCA) + value(centre, CX_MKRC) +
                                                value(centre, CX_COSTH) * g + value(centre, CX_COSTS) * v);
        }
      } else if (centre.type == 5) {
        const int m = c->nquant > 1 ? 1 : 1 + static_cast<int>(centre.entries.size());
        for (int k = 0; k < m; ++k) {
          const zcostcentre& e = k == 0 ? centre : centre.entries[static_cast<size_t>(k - 1)];
          if (e.active != 0) out->itemcost += entrycost(e, e.runsheets);
        }
      }
    }
  }
  out->sheetcost = out->boardcost + out->diecost + out->inkcost + out->presscost + out->kind1cost + other;
  out->totalcost = out->sheetcost + out->itemcost;
}

// A name cut to the field at a character boundary (double-byte texts).
void copyfitted(char* to, size_t size, const char* text) {
  size_t n = 0;
  for (size_t k = 0; text[k] != '\0';) {
    const size_t step = static_cast<unsigned char>(text[k]) >= 0x81 && text[k + 1] != '\0' ? 2 : 1;
    // Stops before a character that would not fit whole beside the ending zero. With size 8 and
    // six single bytes followed by a double-byte character, six bytes are kept. size must be at
    // least 1.
    if (k + step > size - 1) break;
    k += step;
    n = k;
  }
  std::memcpy(to, text, n);
  to[n] = '\0';
}

// The share of the sheet-level costs that falls to an item.
float itemshare(zdoc_tag* doc, int item) {
  zlayestim* c = getestimatecontext(doc);
  // The whole sheet belongs to the one item priced, so it bears the sheet costs in full.
  if (byquantity(c)) return 1.0f;
  const double all = oneuparea(doc);
  const zlaydesign* d = c->items[item]->design;
  if (d == nullptr) return 0.0f;
  // Shares follow the area covered: with equal outlines, items at 3 and 1 one-ups bear 0.75 and
  // 0.25.
  if (all > 0.0) return static_cast<float>(itemoneups(doc, item) * static_cast<double>(d->outlinearea) / all);
  // Designs without an outline share by their one-ups rather than not at all.
  int ups = 0;
  for (int i = 0; i < c->nitems; ++i) ups += itemoneups(doc, i);
  return ups > 0 ? static_cast<float>(itemoneups(doc, item)) / static_cast<float>(ups) : 0.0f;
}

// The line of an entry (or, with line below 0, of centre -line - 1 at the
// item's entry number) into out; the count, or the kind when unused.
int breakdownline(zdoc_tag* doc, int item, zcostcentre& centre, zcostcentre& e, zcostline* out, float share) {
  zlayestim* c = getestimatecontext(doc);
  if (e.active == 0) return centre.type;
  std::snprintf(out->name, sizeof out->name, "%s", centre.name);
  const bool further = centre.type == 4 && item < c->nitems && c->items[item]->lead == 0;
  out->maketime = value(e, further ? CX_MKRTA : CX_MKRT);
  // A per-design entry's runsheets covers the items of the design together, so the item's own
  // count comes from peritem.
  const float count = centre.type == 4 && item < c->nitems ? static_cast<float>(centre.peritem[item]) : e.runsheets;
  out->count = static_cast<int32_t>(count);
  out->hours = entryhours(e, count);
  out->speed = value(e, CX_SPD) > 0.0f && out->hours >= 0.005f ? count / out->hours : 0.0f;
  out->cost = out->hours * value(e, CX_COSTH) + value(e, further ? CX_MKRCA : CX_MKRC) + count * value(e, CX_COSTS);
  // Sheet-level centres serve all items and are split by share; the other centres were already
  // counted for the item or its design.
  if (centre.type <= 3) out->cost *= share;
  return out->count;
}

int iILGetCostBrkdwnPerItem(zdoc_tag* doc, int item, int line, zcostline* out) {
  *out = zcostline{};
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0;
  refreshcosts(doc);
  if (line == 0 && c->nquant > 1) {
    c->costrun = 0;
    computecosts(doc, c->run, c->curlayout, true);
  }
  checkoverruns(doc);
  if (c->nquant >= 2) item = 0;
  if (item < 0 || item >= c->nitems) return line >= 3 ? line : 0;
  const float share = itemshare(doc, item);
  int result = 0;
  if (line == 0) {
    gettextvarbyname(doc, "BRD$", out->name, static_cast<int>(sizeof out->name) - 1);
    clearmsg();
    int sheets = 0;
    out->cost = boardcost(doc, &sheets) * share;
    out->count = sheets;
  } else if (line == 1) {
    std::snprintf(out->name, sizeof out->name, "Ink");
    float weight = 0.0f, cost = 0.0f;
    iILGetCostInks(doc, &weight, &cost);
    out->cost = cost * share;
    out->weight = weight;
  } else if (line == 2) {
    std::snprintf(out->name, sizeof out->name, "Die");
    out->cost = diecost(doc) * share;
  } else {
    int wanted = line - 3;
    bool found = false;
    for (size_t ci = 0; ci < c->centres.size() && !found; ++ci) {
      zcostcentre* e = entryforitem(c, c->centres[ci], item);
      if (e == nullptr) break;
      if (e->active == 0) continue;
      if (wanted-- == 0) {
        result = breakdownline(doc, item, c->centres[ci], *e, out, share);
        found = true;
      }
    }
    // With no such centre the line number itself is returned and the cost fields stay 0.
    if (!found) return line;
  }
  const float counted = c->items[item]->counted;
  out->costperthousand = counted > 0.005f ? out->cost * 1000.0f / counted : 0.0f;
  return result;
}

int iILGetNumCostCentersPerItem(zdoc_tag* doc, int item) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0;
  if (c->nquant >= 2) item = 0;
  if (item < 0 || item >= c->nitems || itemoneups(doc, item) <= 0) return 0;
  // Board, ink and die always have a line; the used centres follow.
  int lines = 3;
  for (zcostcentre& centre : c->centres) {
    const zcostcentre* e = entryforitem(c, centre, item);
    if (e == nullptr) break;
    lines += e->active != 0 ? 1 : 0;
  }
  return lines;
}

int iILGetCostPerItem(zdoc_tag* doc, int item, zitemcost* out) {
  *out = zitemcost{};
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || item < 0) return 0;
  // Several quantities: the item number picks the quantity, priced for item 0.
  int q = c->curlayout;
  if (byquantity(c)) {
    q = item + 1;
    item = 0;
    // The layout must be loaded before costing, because one-ups and sheet size are read from the
    // quantity now loaded.
    if (c->curquant != q) loadquantitylayout(doc, q);
  }
  if (item >= c->nitems) return 0;
  computecosts(doc, c->run, q, true);
  checkoverruns(doc);
  const zlayitem* it = c->items[item];
  if (c->nquant >= 2 && q >= 1 && q <= kEstMaxQuantities) {
    char named[96];
    std::snprintf(named, sizeof named, "%s %d", it->name, c->quantities[q - 1]);
    copyfitted(out->name, sizeof out->name, named);
  } else {
    copyfitted(out->name, sizeof out->name, it->name);
  }
  // An item with no one-ups on the sheet has no cost, but its name is already filled in for the
  // caller.
  if (itemoneups(doc, item) <= 0) return 0;
  const float share = itemshare(doc, item);
  float weight = 0.0f, ink = 0.0f;
  iILGetCostInks(doc, &weight, &ink);
  int sheets = 0;
  out->cost = (diecost(doc) + boardcost(doc, &sheets) + ink) * share;
  for (zcostcentre& centre : c->centres) {
    zcostcentre* e = entryforitem(c, centre, item);
    if (e == nullptr) break;
    if (e->active == 0) continue;
    const bool further = centre.type == 4 && it->lead == 0;
    // Only sheet-level centres are scaled by share; the others count for this item in full.
    const float b = centre.type <= 3 ? share : 1.0f;
    const float v = centre.type == 4 ? static_cast<float>(centre.peritem[item]) : e->runsheets;
    out->maketime += value(*e, further ? CX_MKRTA : CX_MKRT) * b;
    out->makecost += value(*e, further ? CX_MKRCA : CX_MKRC) * b;
    out->cost += entrycost(*e, v, further) * b;
  }
  out->ordered = it->ordered;
  out->produced = static_cast<int32_t>(it->counted);
  out->percentoforder = it->ordered > 0 ? it->counted * 100.0f / static_cast<float>(it->ordered) : 0.0f;
  out->costperthousand = it->counted > 0.005f ? out->cost * 1000.0f / it->counted : 0.0f;
  return it->ordered;
}

// ---- the estimate figures the expression functions read

void computeestimate(zdoc_tag* doc, int, zestimate* figures) {
  *figures = zestimate{};
  zlayestim* c = getestimatecontext(doc);
  // While a pass is running the figures would be half built, so an expression that asks for them
  // then reads zeros.
  if (c == nullptr || c->costing != 0) return;
  zcosttotal t{};
  iILGetTotalCost(doc, &t);
  static_assert(sizeof(zestimate) == sizeof(zcosttotal) - 12 * 4, "the estimate is the tail of the total");
  // Copies the tail of the total from rulelength on. The assertion compares sizes only, so the
  // fields of zestimate must also keep the same order and types as that tail.
  std::memcpy(figures, &t.rulelength, sizeof *figures);
}

void estimaterunfigures(zdoc_tag* doc, int quantity, int, int centre, zrunfigures* figures) {
  *figures = zrunfigures{};
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  // During a pass computecosts returns at once, so an expression reads the counts reached so far.
  refreshcosts(doc);
  // centre counts from 1 here and from 0 in the context. The head is needed beside the entry
  // because peritem is read from the centre itself.
  zcostcentre* head = findcostcentre(c, centre - 1, 0);
  zcostcentre* e = findcostcentre(c, centre - 1, quantity);
  if (head == nullptr || e == nullptr || e->active == 0) return;
  const float count =
      head->type == 4 && quantity >= 0 && quantity < kEstMaxItems ? static_cast<float>(head->peritem[quantity]) : e->runsheets;
  figures->length = count;
  figures->time = entryhours(*e, count);
  figures->speed = value(*e, CX_SPD) > 0.0f && figures->time >= 0.005f ? count / figures->time : 0.0f;
}

void estimateitemcosts(zdoc_tag* doc, int slot, zitemcosts* figures) {
  *figures = zitemcosts{};
  zitemcost cost{};
  iILGetCostPerItem(doc, slot, &cost);
  figures->cost = cost.cost;
  figures->costper1000 = cost.costperthousand;
}

void estimateyield(zdoc_tag* doc, int design, zyieldfigures* figures) {
  *figures = zyieldfigures{};
  zlayestim* c = getestimatecontext(doc);
  // Despite its name, design is an item index: it is checked against nitems and used on items.
  if (c == nullptr || design < 0 || design >= c->nitems) return;
  c->curdesign = design;
  refreshcosts(doc);
  checkoverruns(doc);
  const zlayitem* it = c->items[design];
  figures->ordered = static_cast<float>(it->ordered);
  // counted is the yield after any cut to the allowed overrun, so both the pieces and the
  // percentage stay within what the order accepts when the search succeeds.
  figures->yield = std::trunc(it->counted);
  figures->percent = it->ordered > 0 ? it->counted * 100.0f / static_cast<float>(it->ordered) : 0.0f;
}
