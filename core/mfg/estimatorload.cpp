// Loading the estimator context from the layout's variables: which saved
// entries the current designs and items are, their orders and gutters, the
// quantities and inks, the item groups and the layout frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/func/docvars.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/layoutmodel.h"
#include "core/model/doc.h"

namespace {

// The failed lookup leaves a message behind, which is cleared so that a missing variable does not
// look like an error to later msgok tests. The value is then 0.
bool hasreal(zdoc_tag* doc, const char* name, float* v) {
  if (getrealvarbyname(doc, name, v) != 0) return true;
  clearmsg();
  *v = 0.0f;
  return false;
}

// The fallback is used only for a missing variable. One saved as 0 stays 0.
float realvar(zdoc_tag* doc, const char* name, float fallback = 0.0f) {
  float v = 0.0f;
  return hasreal(doc, name, &v) ? v : fallback;
}

// A flag that is on when its variable is above 0 or missing.
uint8_t onflag(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  return !hasreal(doc, name, &v) || v > 0.0f ? 1 : 0;
}

// As hasreal does for numbers, a missing text clears its message and leaves an empty string.
bool textvar(zdoc_tag* doc, const char* name, char* out, int size) {
  if (gettextvarbyname(doc, name, out, size) != 0) return true;
  clearmsg();
  out[0] = '\0';
  return false;
}

const char* designfile(const zlayitem* it) {
  return it->design != nullptr && it->design->document != nullptr ? it->design->document->docfilename : "";
}

// Two items can share a group only if they have the same design and agree on the follow flag and
// both gutters towards every item. Gutters within 0.005 of each other count as equal.
bool samegroup(const zlayestim* c, const zlayitem* a, const zlayitem* b) {
  if (a->design != b->design) return false;
  for (int k = 0; k < c->nitems; ++k) {
    if (a->follow[k] != b->follow[k]) return false;
    if (std::fabs(a->gutterx[k] - b->gutterx[k]) > 0.005f) return false;
    if (std::fabs(a->guttery[k] - b->guttery[k]) > 0.005f) return false;
  }
  return true;
}

int designindex(const zlayestim* c, const zlaydesign* d) {
  for (int k = 0; k < c->ndesigns; ++k)
    if (c->designrecs[k] == d) return k;
  return -1;
}

}  // namespace

// Fills the maps from current designs and items to saved entries, both counted from 0, with -1
// where nothing was saved. The arrays must hold kEstMaxDesigns and kEstMaxItems entries. The
// result is 0 only when the item counts agree and each item has its entry; unmatched designs do
// not change it.
int matchsavedorder(zdoc_tag* doc, int* designmap, int* itemmap) {
  zlayestim* c = getestimatecontext(doc);
  for (int k = 0; k < kEstMaxDesigns; ++k) designmap[k] = -1;
  for (int k = 0; k < kEstMaxItems; ++k) itemmap[k] = -1;
  if (c == nullptr) return 1;
  char var[48];
  char text[kVarTextSize + 1];
  const int ndesigns = static_cast<int>(realvar(doc, "LAYP.N1UPS"));
  // The count comes from the document, so the loop is capped in case it is absurdly large.
  for (int n = 1; n <= ndesigns && n <= 10000; ++n) {
    std::snprintf(var, sizeof var, "LAYP.AROT.FN%d$", n);
    if (!textvar(doc, var, text, sizeof text)) continue;
    for (int d = 0; d < c->ndesigns; ++d) {
      const zdoc_tag* e = c->designrecs[d]->document;
      // Design names must match exactly here, case included. If two saved entries carry the same
      // name, the later one wins.
      if (e != nullptr && std::strcmp(e->docfilename, text) == 0) designmap[d] = n - 1;
    }
  }
  const int nitems = static_cast<int>(realvar(doc, "LAYP.NITEMS"));
  for (int n = 1; n <= nitems && n <= 10000; ++n) {
    std::snprintf(var, sizeof var, "LAYP.ORD.I%d.FN$", n);
    if (!textvar(doc, var, text, sizeof text)) continue;
    std::snprintf(var, sizeof var, "LAYP.ORD.I%d.ID", n);
    const int id = static_cast<int>(std::lround(realvar(doc, var)));
    for (int i = 0; i < c->nitems; ++i) {
      const zlayitem* it = c->items[i];
      // Without regard to case, but a double-byte character only as itself.
      if (!samedesignname(designfile(it), text)) continue;
      // An entry saved without an ID reads as 0 and matches items with id 0 or 1. An entry with ID
      // 3 matches only item 3 of that design.
      if (id <= 0 ? it->id < 2 : it->id == id) itemmap[i] = n - 1;
    }
  }
  if (nitems != c->nitems) return 1;
  for (int i = 0; i < c->nitems; ++i)
    if (itemmap[i] < 0) return 1;
  return 0;
}

// Switching gutters off zeroes the default gutters, so this has to run before readitemorders,
// which falls back on them.
void readbleedswitches(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  c->usebleed = static_cast<int>(realvar(doc, "LAY.USEBLD", 0.0f));
  c->usegutter = static_cast<int>(realvar(doc, "LAY.USEGUT", 1.0f));
  if (c->usegutter == 0) c->defgutterx = c->defguttery = 0.0f;
}

void readitemorders(zdoc_tag* doc, const int* designmap, const int* itemmap) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  char var[48];
  for (int d = 0; d < c->ndesigns; ++d) {
    zlaydesign* r = c->designrecs[d];
    if (designmap[d] < 0) {
      // A design that was never saved may be rotated.
      r->allowrotate = 1;
    } else {
      std::snprintf(var, sizeof var, "LAYP.AROT.D%d", designmap[d] + 1);
      r->allowrotate = onflag(doc, var);
    }
  }
  for (int i = 0; i < c->nitems; ++i) {
    zlayitem* it = c->items[i];
    const int s = itemmap[i];
    // An unsaved item is switched on with the default overruns, while its ordered and previous
    // amounts are left as the context has them.
    if (s < 0) {
      it->on = 1;
      it->overrun = c->defoverrun;
      it->maxoverrun = c->defmaxoverrun;
    } else {
      // Each call writes into the same buffer, so the name is good only until the next call.
      const auto member = [&](const char* m) {
        std::snprintf(var, sizeof var, "LAYP.ORD.I%d.%s", s + 1, m);
        return var;
      };
      it->prev = static_cast<int32_t>(realvar(doc, member("PREV")));
      it->on = onflag(doc, member("ON"));
      it->ordered = static_cast<int32_t>(realvar(doc, member("ORD")));
      it->overrun = realvar(doc, member("OVPC"));
      it->maxoverrun = realvar(doc, member("MAXOV"));
    }
    // The limit may not lie below the overrun asked for.
    if (it->maxoverrun < it->overrun) it->maxoverrun = it->overrun;
    // 5000 ordered with 10 percent overrun gives a target of 5500. An item switched off gets 0.
    const float target = (it->overrun * 0.01f + 1.0f) * static_cast<float>(it->ordered);
    it->target = it->on != 0 && target >= 0.005f ? target : 0.0f;
    it->need = it->counted = it->yield = 0.0f;
    it->excess = 0;
    for (int k = 0; k < c->nitems && k < kEstMaxItems; ++k) {
      const int t = itemmap[k];
      // A saved pair needs both items, so when either one is new the pair takes the defaults.
      if (s < 0 || t < 0) {
        it->follow[k] = 1;
        it->gutterx[k] = c->defgutterx;
        it->guttery[k] = c->defguttery;
        continue;
      }
      // The variables go by saved numbers, not current ones. If the current item was saved third
      // and its neighbour first, the name is LAYP.AP.I3.A1.
      std::snprintf(var, sizeof var, "LAYP.AP.I%d.A%d", s + 1, t + 1);
      it->follow[k] = onflag(doc, var);
      std::snprintf(var, sizeof var, "LAYP.BLD.I%d.BX%d", s + 1, t + 1);
      it->gutterx[k] = realvar(doc, var, c->defgutterx);
      std::snprintf(var, sizeof var, "LAYP.BLD.I%d.BY%d", s + 1, t + 1);
      it->guttery[k] = realvar(doc, var, c->defguttery);
    }
  }
}

void readquantityinks(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  float v = 0.0f;
  // A missing or zero count becomes 1, so there is always at least one quantity to price.
  c->nquant = static_cast<int>(realvar(doc, "LAYP.NQUANT"));
  if (c->nquant < 1) c->nquant = 1;
  if (c->nquant > kEstMaxQuantities) c->nquant = kEstMaxQuantities;
  // This and the similar reads below keep the context's value when the variable is missing.
  if (hasreal(doc, "LAYP.NUPOPT", &v)) c->nupopt = static_cast<int>(v);
  if (hasreal(doc, "LAYP.OPTMAX", &v)) c->optmax = static_cast<int>(v);
  if (hasreal(doc, "LAYP.NCOLOR", &v)) c->ncolors = static_cast<int>(v);
  int ninks = static_cast<int>(realvar(doc, "LAYP.INK.NINKS"));
  c->ninks = ninks < 0 ? 0 : ninks > kEstMaxInks ? kEstMaxInks : ninks;
  // Read ahead of the inks, because it is the fallback weight for each ink without one of its own.
  if (hasreal(doc, "LAYP.INK.INKWTP", &v)) c->inkweight = v;
  char var[48];
  char text[kVarTextSize + 1];
  for (int n = 0; n < c->ninks; ++n) {
    zlayink& k = c->inks[n];
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.NAME$", n + 1);
    // A missing name leaves the text empty, so the previous ink's name is not copied again.
    textvar(doc, var, text, sizeof text);
    copyfieldtext(k.name, sizeof k.name, text);
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.COST", n + 1);
    k.cost = realvar(doc, var);
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.COVER", n + 1);
    k.coverage = realvar(doc, var);
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.INKWTP", n + 1);
    k.weight = realvar(doc, var, c->inkweight);
  }
}

// Rebuilds the groups from scratch and sets each item's group number. It reads the designs, follow
// flags and gutters, so those must be loaded first.
void groupitems(zlayestim* c) {
  for (auto& g : c->groups) {
    releasegrouprecord(g);
    g = nullptr;
  }
  c->ngroups = 0;
  // The first item of each group stands for it in the comparisons and supplies its design and
  // gutters.
  int first[kEstMaxGroups];
  int groupof[kEstMaxItems];
  for (int i = 0; i < c->nitems; ++i) {
    int g = 0;
    while (g < c->ngroups && !samegroup(c, c->items[first[g]], c->items[i])) ++g;
    // No group matched, so the item opens a new one. If items 0 and 1 agree and item 2 differs,
    // the groups are {0, 1} and {2}, and the leading items are 0 and 2.
    if (g == c->ngroups) first[c->ngroups++] = i;
    groupof[i] = g;
  }
  for (int g = 0; g < c->ngroups; ++g) {
    zlaygroup* r = newgrouprecord();
    c->groups[g] = r;
    const zlayitem* lead = c->items[first[g]];
    std::snprintf(r->name, sizeof r->name, "item%d", g);
    r->design = lead->design;
    r->designindex = static_cast<int16_t>(designindex(c, lead->design));
    // Reading only the leading items is enough, because members of a group agree on these values
    // towards every item.
    for (int h = 0; h < c->ngroups; ++h) {
      r->follow[h] = r->follow2[h] = lead->follow[first[h]];
      r->gutterx[h] = lead->gutterx[first[h]];
      r->guttery[h] = lead->guttery[first[h]];
    }
    r->total = 0.0f;
    for (int i = 0; i < c->nitems; ++i) {
      const zlayitem* it = c->items[i];
      // Sums what has been counted for the items switched on. estimatesheets replaces this total
      // with the needs.
      if (groupof[i] == g && it->on != 0 && it->counted > 0.0f) r->total += it->counted;
    }
    r->allowrotate = lead->design != nullptr ? lead->design->allowrotate : 1;
  }
  for (int i = 0; i < c->nitems; ++i) c->items[i]->group = static_cast<int16_t>(groupof[i]);
}

// Turns the sheet into across and along terms. Alignments 0 and 1 take the sheet's width as
// across, and the higher ones swap the two directions, margins included.
void setlayoutframe(zlayestim* c) {
  const int a = c->align;
  float* u = c->usable;
  c->rightalign = a == 1 || a == 3 ? 1 : 0;
  // The extra orunw and orunh count only while their switches are on.
  const float w = c->maxw + (c->iusew != 0 ? c->orunw : 0.0f);
  const float h = c->maxh + (c->iuseh != 0 ? c->orunh : 0.0f);
  // margins: left, bottom, right, top
  if (a <= 1) {
    u[USE_MAXACROSS] = w;
    u[USE_MAXALONG] = h;
    u[USE_MINACROSS] = c->minw;
    u[USE_MINALONG] = c->minh;
    u[USE_ACROSSLOW] = c->margins[0];
    u[USE_ACROSSHIGH] = c->margins[2];
    u[USE_ALONGLOW] = c->margins[1];
    u[USE_ALONGHIGH] = c->margins[3];
    c->layoutmode = 1;
  } else {
    // With the axes swapped, the top and bottom margins bound the across direction. For a 1000 by
    // 700 sheet with margins left 10, bottom 20, right 10 and top 15, the usable width is 700 - 15
    // - 20 = 665 and the usable length 1000 - 10 - 10 = 980.
    u[USE_MAXACROSS] = h;
    u[USE_MAXALONG] = w;
    u[USE_MINACROSS] = c->minh;
    u[USE_MINALONG] = c->minw;
    u[USE_ACROSSLOW] = c->margins[3];
    u[USE_ACROSSHIGH] = c->margins[1];
    u[USE_ALONGLOW] = c->margins[0];
    u[USE_ALONGHIGH] = c->margins[2];
    c->layoutmode = 3;
  }
  u[USE_WIDTH] = u[USE_MAXACROSS] - u[USE_ACROSSLOW] - u[USE_ACROSSHIGH];
  u[USE_LENGTH] = u[USE_MAXALONG] - u[USE_ALONGHIGH] - u[USE_ALONGLOW];
  // The area is that of the full maximum sheet, margins included, unlike the width and length
  // above.
  u[USE_AREA] = u[USE_MAXACROSS] * u[USE_MAXALONG];
}
