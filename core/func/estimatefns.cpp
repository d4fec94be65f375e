// The layout estimating functions: sheet, board, cost and waste figures of
// the estimate, the cost centres, the inks and the per-design figures, read
// from the estimating context of the layout an expression works on.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/estimate.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// The layout of a call: the one whose cost centre is being evaluated, else
// the one whose estimate is selected, else the current document.
zdoc_tag* estimatedoc() {
  const zexprstate& x = gwork->expr;
  if (x.costcentredoc != nullptr) return x.costcentredoc;
  if (x.estimateddoc != nullptr) return x.estimateddoc;
  return getcurdoc();
}

int topint() { return static_cast<int>(std::trunc(realat(0))); }

// "UIDVAL", unless something on the way (the estimator) left its own code.
void failvalue() {
  if (msgok()) setmsg("UIDVAL");
}

// Replaces the top argument by the result (drop: arguments below it that
// go as well).
void result(int drop, float value) { replacereals(drop, value); }

void failresult(int drop) {
  result(drop, 0.0f);
  failvalue();
}

// The estimator may compile and run expressions of its own; the page of
// code the interpreter is running must read the same when it goes on.
class zcodepagekeeper {
 public:
  zcodepagekeeper() : page_(gwork->compilepage) {
    data_ = page_ >= 1 && page_ <= kCodePageLast ? pagedata(page_) : nullptr;
    if (data_ != nullptr) std::memcpy(saved_, data_, sizeof saved_);
  }
  ~zcodepagekeeper() {
    if (data_ != nullptr) std::memcpy(data_, saved_, sizeof saved_);
  }
  zcodepagekeeper(const zcodepagekeeper&) = delete;
  zcodepagekeeper& operator=(const zcodepagekeeper&) = delete;

 private:
  int16_t page_;
  uint8_t* data_;
  uint8_t saved_[kBlockSize];
};

void runfiguresguarded(zdoc_tag* doc, int quantity, int centre, zrunfigures* run) {
  zcodepagekeeper keep;
  estimaterunfigures(doc, quantity, -1, centre, run);
}

void itemcostsguarded(zdoc_tag* doc, int slot, zitemcosts* costs) {
  zcodepagekeeper keep;
  estimateitemcosts(doc, slot, costs);
}

int quantityindex(int number) { return number > 0 ? number - 1 : number; }

struct zselected {
  zdoc_tag* doc;
  zlayestim* context;
  int quantity;   // index
  int design;     // as read; 0 = the current one
};

// Reads the design number from the top (not popped) and makes that design
// the context's current one.
bool selectestimate(zselected* s) {
  s->design = topint();
  s->doc = estimatedoc();
  if (!ensureestimator(s->doc)) return false;
  s->context = getestimatecontext(s->doc);
  if (s->design < 0 || s->design > static_cast<int>(s->context->designs.size())) return false;
  selectestimatedesign(s->doc, s->design);
  if (!msgok()) return false;
  s->quantity = quantityindex(gwork->expr.curquantity);
  return true;
}

// The entry of the cost centre numbered by the top (not popped); none
// beyond the list, and none with *hascontext false when the layout has no
// context.
zcostcentre* estimatecostcentre(bool* hascontext) {
  const int c = topint();
  zdoc_tag* doc = estimatedoc();
  *hascontext = ensureestimator(doc);
  if (!*hascontext) return nullptr;
  return findcostcentre(getestimatecontext(doc), c - 1,
                             quantityindex(gwork->expr.costcentrequantity));
}

// The ink numbered by the top (not popped), or -1 beyond the inks.
int estimateinknumber(zlayestim** context) {
  const int n = topint();
  zdoc_tag* doc = estimatedoc();
  *context = nullptr;
  if (!ensureestimator(doc)) return -1;
  *context = getestimatecontext(doc);
  return n > (*context)->ninks ? -1 : n;
}

// The print-item identifier of an entry's name in its design's own
// variables; 0 when none matches.
int entryprintid(const zestentry& e) {
  float count = 0;
  if (e.design == nullptr || getrealvarbyname(e.design, "TYPES.NITEMS", &count) == 0) return 0;
  const int n = static_cast<int>(count);
  char name[80];
  char text[kEstNameSize + 1];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(name, sizeof name, "TYPES.I%d.NAME$", i);
    if (gettextvarbyname(e.design, name, text, kEstNameSize) == 0) break;
    if (std::strcmp(text, e.name) == 0) {
      float id = 0;
      std::snprintf(name, sizeof name, "TYPES.I%d.ID", i);
      getrealvarbyname(e.design, name, &id);
      return static_cast<int>(id);
    }
  }
  return 0;
}

// The design entry of quantity index q among the entries that the selected
// layout places.
int estimatedesignslot(int q) {
  const zexprstate& x = gwork->expr;
  zdoc_tag* layout = x.estimateddoc;
  if (x.costcentredoc != nullptr || layout == nullptr || !ensureestimator(layout)) {
    clearmsg();
    return q;
  }
  const zlayestim* c = getestimatecontext(layout);
  int counted = 0;
  for (size_t k = 0; k < c->designs.size(); ++k) {
    const zestentry& e = c->designs[k];
    if (e.design == nullptr) continue;
    if (countl1includes(layout, e.design->docfilename, entryprintid(e)) > 0) {
      if (counted == q) return static_cast<int>(k);
      ++counted;
    }
  }
  return q;
}

const zestentry* entryat(const zlayestim* c, int slot) {
  if (slot < 0 || slot >= static_cast<int>(c->designs.size())) return nullptr;
  return &c->designs[static_cast<size_t>(slot)];
}

float estimatefigure(int index, const zestimate& f) {
  switch (index) {
    case FUNC_NUMSHEETS: return static_cast<float>(f.numsheets);
    case FUNC_COSTSHT: return f.sheetcost;
    case FUNC_COSTITEMS: return f.itemcost;
    case FUNC_COSTDIE: return f.costdie;
    case FUNC_COSTDIEC: return f.costdiecut;
    case FUNC_COSTPRINT: return f.costprint;
    case FUNC_COSTBOARD: return f.costboard;
    case FUNC_COSTINK: return f.costink;
    case FUNC_COSTTOT: return f.costtotal;
    case FUNC_WASTESHT: return f.wastesheet;
    case FUNC_WASTEMKRY: return f.wastemkr;
    case FUNC_WASTESO: return f.wasteoneups;
    case FUNC_WASTETOT: return f.wastetotal;
    default: return 0.0f;
  }
}

// Functions of one design number, replaced by the result.
void designfigure(int index) {
  if (!needreals(1)) return;
  zselected s{};
  if (!selectestimate(&s)) return failresult(0);
  zlayestim* c = s.context;
  const float scale = s.doc->unitscale;
  switch (index) {
    case FUNC_BOARDAREA:
      return result(0, static_cast<float>(static_cast<double>(c->figures.boardarea) * 1000000.0 /
                                          (scale == 1.0f ? 1.0 : 645.16)));
    case FUNC_BOARDWT: {
      float g = 0;
      getrealvarbyname(s.doc, "WGHARA", &g);
      const double w = scale == 1.0f ? g / 1000.0 : g * 4.882427734375;
      return result(0, static_cast<float>(w * c->figures.boardarea / 1000.0));
    }
    case FUNC_RULELENQ: return result(0, c->figures.rulelength / scale);
    case FUNC_SHTSIZEX:
    case FUNC_SHTSIZEY: {
      float w = 0, h = 0;
      if (c->hassheet != 0) {
        w = c->sheet.width;
        h = c->sheet.height;
      } else {
        layoutsheetsize(s.doc, &w, &h);
      }
      return result(0, (index == FUNC_SHTSIZEX ? w : h) / scale);
    }
    case FUNC_NUP:
      if (c->hassheet == 0) return failresult(0);
      return result(0, c->sheet.nup);
    case FUNC_INKTOTWT: {
      double total = 0;
      for (int i = 0; i < c->ninks && i < kEstMaxInks; ++i) {
        double w = 0, cost = 0;
        estimateink(s.doc, i, &w, &cost);
        total += w;
      }
      return result(0, static_cast<float>(total));
    }
    case FUNC_ITEMORD: {
      const int n = static_cast<int>(c->designs.size());
      if (s.quantity == 0 && n > 1) {
        if (s.design == 0) return result(0, static_cast<float>(n));
        return result(0, std::trunc(c->designs[static_cast<size_t>(s.design - 1)].ordered));
      }
      const int slot = estimatedesignslot(s.quantity);
      refreshestimate(s.doc);
      if (!msgok()) return;
      const zestentry* e = entryat(c, slot);
      return result(0, e != nullptr ? e->ordered : 0.0f);
    }
    case FUNC_ITEMYIELD: {
      // A layout's items carry their yields: the design entries of the
      // estimate keep none of their own.
      if (c->designs.size() < 2 && c->nitems == 0) {
        const zestentry* e = entryat(c, estimatedesignslot(s.quantity));
        return result(0, e != nullptr ? std::trunc(e->yield) : 0.0f);
      }
      zyieldfigures y{};
      estimateyield(s.doc, s.design > 0 ? s.design - 1 : c->curdesign, &y);
      if (!msgok()) return;
      return result(0, std::trunc(y.yield));
    }
    case FUNC_ITEMDEL: {
      if (c->designs.size() != 1 && s.quantity != 0) return result(0, 0.0f);
      zestentry e{};
      if (estimatedelivered(s.doc, s.quantity, &e) != 0) {
        if (!msgok()) return;
        return result(0, 0.0f);
      }
      return result(0, e.delivered);
    }
    case FUNC_ITEMCOST:
    case FUNC_ITEMC1000: {
      const int slot = s.design >= 2 ? s.design - 1 : estimatedesignslot(s.quantity);
      zitemcosts costs{};
      itemcostsguarded(s.doc, slot, &costs);
      if (!msgok()) return;
      return result(0, index == FUNC_ITEMCOST ? costs.cost : costs.costper1000);
    }
    default: return result(0, estimatefigure(index, c->figures));
  }
}

// Functions of one cost-centre number.
void centrefigure(int index) {
  if (!needreals(1)) return;
  bool hascontext = false;
  const zcostcentre* e = estimatecostcentre(&hascontext);
  if (index == FUNC_CCNAME) {
    popcmdvalue();
    if (e == nullptr) {
      // No such centre: an empty name, without a code unless the context
      // could not be made.
      pushtext("", 0);
      if (!hascontext) failvalue();
      return;
    }
    pushtext(e->name, static_cast<int>(strnlen(e->name, kEstCentreNameSize)));
    return;
  }
  if (e == nullptr) return failresult(0);
  switch (index) {
    case FUNC_CCTYPE: return result(0, static_cast<float>(e->type));
    case FUNC_COSTHOUR: return result(0, e->costhour);
    case FUNC_COSTSHEET: return result(0, e->costsheet);
    case FUNC_RUNWASTE: return result(0, e->runwaste);
    default: return failresult(0);
  }
}

// Functions of a cost-centre number c and a design number d (d on top).
void centredesignfigure(int index) {
  if (!needreals(2)) return;
  zselected s{};
  if (!selectestimate(&s)) return failresult(1);
  const int c = static_cast<int>(std::trunc(realat(1)));
  const zcostcentre* e = findcostcentre(s.context, c - 1, s.quantity);
  if (e == nullptr) return failresult(1);
  switch (index) {
    case FUNC_MKRT: return result(1, e->mkrtime);
    case FUNC_MKRC: return result(1, e->mkrcost);
    case FUNC_MKRS: return result(1, e->mkrsheets);
    default: break;
  }
  zrunfigures run{};
  runfiguresguarded(s.doc, s.quantity, c, &run);
  if (!msgok()) return;
  switch (index) {
    case FUNC_RUNSPD: return result(1, run.speed);
    case FUNC_RUNLENGTH: return result(1, run.length);
    default: return result(1, run.time);
  }
}

// Functions of one ink number.
void inkfigure(int index) {
  if (!needreals(1)) return;
  zlayestim* c = nullptr;
  const int n = estimateinknumber(&c);
  if (index == FUNC_INKNAME) {
    popcmdvalue();
    if (n < 1) {
      pushtext("", 0);
      failvalue();
      return;
    }
    char name[kEstInkNameSize];
    float figures[3];
    getinkname(c, estimatedoc(), n - 1, name, figures);
    if (!msgok()) {
      pushtext("", 0);
      return;
    }
    pushtext(name, static_cast<int>(std::strlen(name)));
    return;
  }
  if (n < 1) return failresult(0);
  const zlayink& k = c->inks[n - 1];
  return result(0, index == FUNC_INKCOSTWT ? k.cost : k.coverage);
}

// INKWT, INKNCOST: an ink number n and a design number d (d on top).
void inkdesignfigure(int index) {
  if (!needreals(2)) return;
  zselected s{};
  if (!selectestimate(&s)) return failresult(1);
  const int n = static_cast<int>(std::trunc(realat(1)));
  if (n < 1 || n > s.context->ninks || n > kEstMaxInks) return failresult(1);
  double weight = 0, cost = 0;
  estimateink(s.doc, n - 1, &weight, &cost);
  result(1, static_cast<float>(index == FUNC_INKWT ? weight : cost));
}

}  // namespace

void estimatefunction(int index) {
  switch (index) {
    case FUNC_CCTYPE:
    case FUNC_CCNAME:
    case FUNC_COSTHOUR:
    case FUNC_COSTSHEET:
    case FUNC_RUNWASTE:
      return centrefigure(index);
    case FUNC_MKRT:
    case FUNC_MKRC:
    case FUNC_MKRS:
    case FUNC_RUNSPD:
    case FUNC_RUNLENGTH:
    case FUNC_RUNTIME:
      return centredesignfigure(index);
    case FUNC_INKCOSTWT:
    case FUNC_INKCOVER:
    case FUNC_INKNAME:
      return inkfigure(index);
    case FUNC_INKWT:
    case FUNC_INKNCOST:
      return inkdesignfigure(index);
    default:
      return designfigure(index);
  }
}
