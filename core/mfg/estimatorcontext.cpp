// The estimator context of a layout: its pooled records, the items and
// designs built from the embedded documents, and the three operations that
// create, fill and save it (iILInitStatus, iILInitialise, iILSaveCostParams).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/estimatorquantities.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/loops.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "platform/base/codepage.h"

namespace {

// A free list of one record kind: records go back to it, never to the
// system, and are taken from it before new ones are made.
template <class T>
struct zfreelist {
  T* head = nullptr;
  // Counts the records obtained from the system; less those now in the list, it gives the records
  // in use.
  int made = 0;
  int free = 0;
  T* take() {
    if (head == nullptr) {
      ++made;
      return new T{};
    }
    // A reused record still holds its old contents, link included, so whoever takes one must reset
    // it, as the new... functions below do.
    T* r = head;
    head = r->next;
    --free;
    return r;
  }
  // The record is linked through its own next member. Giving one back twice would close the list
  // into a ring, so callers clear their pointer after giving it back. Memory that the record owns
  // has to be released first.
  void give(T* r) {
    if (r == nullptr) return;
    r->next = head;
    head = r;
    ++free;
  }
};

// These lists are shared by all documents, so a record released by one layout may serve another
// next.
zfreelist<zlayestim> gcontexts;
zfreelist<zlayitem> gitems;
zfreelist<zlaydesign> gdesigns;
zfreelist<zlaygroup> ggroups;

float realvar(zdoc_tag* doc, const char* name, float fallback = 0.0f) {
  float v = 0.0f;
  if (getrealvarbyname(doc, name, &v) == 0) {
    clearmsg();
    return fallback;
  }
  return v;
}

// Tells a variable that is missing from one that holds 0; in the first case v is still set, to 0.
bool hasreal(zdoc_tag* doc, const char* name, float* v) {
  if (getrealvarbyname(doc, name, v) != 0) return true;
  clearmsg();
  *v = 0.0f;
  return false;
}

// The file name of a document without its folder and extension.
void basename(const zdoc_tag* doc, char* out, int size) {
  const char* name = doc->docfilename;
  for (const char* p = doc->docfilename; *p != '\0'; ++p) {
    // Both kinds of slash and the drive colon end a folder part: "C:\jobs\box.v2.dsn" gives
    // "box.v2", as only the last dot is cut.
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  std::snprintf(out, static_cast<size_t>(size), "%s", name);
  char* dot = std::strrchr(out, '.');
  if (dot != nullptr && dot != out) *dot = '\0';
}

float docgrain(zdoc_tag* doc, zdoc_tag* owner) {
  float g = 0.0f;
  // A design without a GRAIN of its own takes the layout's, and so does not count as lying across
  // the grain in buildestimitems.
  if (hasreal(doc, "GRAIN", &g)) return g;
  if (owner != nullptr && hasreal(owner, "GRAIN", &g)) return g;
  return 0.0f;
}

// The legacy per-entry view of the items that the expression functions
// read: one entry per item with its order.
void syncentries(zlayestim* c) {
  // The view is rebuilt as a whole from copies, so it must be run again after the items, their
  // orders or the colour and quantity counts change.
  c->designs.clear();
  for (int i = 0; i < c->nitems; ++i) {
    const zlayitem* it = c->items[i];
    zestentry e{};
    e.design = it->design != nullptr ? it->design->document : nullptr;
    e.printitem = it->id;
    std::memcpy(e.name, it->name, sizeof e.name);
    e.ordered = static_cast<float>(it->ordered);
    e.area = it->design != nullptr ? it->design->outlinearea : 0.0f;
    c->designs.push_back(e);
  }
  c->kind.colours = c->ncolors;
  c->kind.nquantities = c->nquant;
}

}  // namespace

zpoolcount estimatorpoolcount(zpoolkind kind) {
  switch (kind) {
    case POOL_CONTEXT: return {gcontexts.made, gcontexts.free};
    case POOL_ITEM: return {gitems.made, gitems.free};
    case POOL_DESIGN: return {gdesigns.made, gdesigns.free};
    case POOL_GROUP: return {ggroups.made, ggroups.free};
    default: return {0, 0};
  }
}

zlayitem* newitemrecord() {
  zlayitem* r = gitems.take();
  *r = zlayitem{};
  return r;
}

zlaydesign* newdesignrecord() {
  zlaydesign* r = gdesigns.take();
  *r = zlaydesign{};
  // Rotation is allowed unless something later turns it off; all other members start at zero.
  r->allowrotate = 1;
  return r;
}

zlaygroup* newgrouprecord() {
  zlaygroup* r = ggroups.take();
  *r = zlaygroup{};
  return r;
}

void releaseitemrecord(zlayitem* item) { gitems.give(item); }
// Returns the bare record; its nests and outline must have been released before, as releasedesigns
// does.
void releasedesignrecord(zlaydesign* design) { gdesigns.give(design); }
void releasegrouprecord(zlaygroup* group) { ggroups.give(group); }

void releasedesigns(zlayestim* c) {
  for (auto& d : c->designrecs) {
    if (d != nullptr) {
      for (auto& side : d->nests)
        for (auto& list : side) releasenestlist(&list);
      clearoutlinerecord(&d->outline);
    }
    // The loops go over the whole arrays and not just the counts; unused places are null, which
    // give() ignores.
    releasedesignrecord(d);
    d = nullptr;
  }
  for (auto& i : c->items) {
    releaseitemrecord(i);
    i = nullptr;
  }
  for (auto& g : c->groups) {
    releasegrouprecord(g);
    g = nullptr;
  }
  c->nitems = c->ndesigns = c->ngroups = 0;
}

void clearsearchresults(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  releasenestlist(&c->mannests);
  releaselayoutlist(&c->plans);
  releaselayoutlist(&c->layouts);
  releaserowpatterns(c);
  // Makes the next iILInitStatus build the items and designs again; those present stay until then.
  c->built = 0;
  // The current layout's record went back to the pool with the list.
  c->best = nullptr;
  c->curlayout = 0;
}

zlayestim* newestimcontext(zdoc_tag* doc) {
  // A document has one context at most, so the one it holds goes back to the pool before its
  // pointer is replaced.
  releaseestimcontext(doc);
  zlayestim* c = gcontexts.take();
  *c = zlayestim{};
  // The record is all zeros at this point, but 0 is a valid centre or design number, so -1 is used
  // as the start.
  c->curcentre = -1;
  c->figuresdesign = -1;
  c->costlayout = -1;
  // With this on, compactrows keeps the gutters between groups free.
  c->usegutter = 1;
  c->nquant = 0;
  doc->estimate = c;
  return c;
}

zlayestim* newestimatecontext(zdoc_tag* doc) {
  zlayestim* c = newestimcontext(doc);
  // Tells ensureestimator to use this context as it stands and not to fill it from the document's
  // variables.
  c->filledbycaller = 1;
  return c;
}

void releaseestimcontext(zdoc_tag* doc) {
  if (doc == nullptr || doc->estimate == nullptr) return;
  zlayestim* c = doc->estimate;
  // This finds the context through the document, so doc->estimate may be cleared only afterwards.
  clearsearchresults(doc);
  releasedesigns(c);
  // The text comes from strdup in loadsheetparams, hence free and not delete.
  std::free(c->dieexpr);
  c->dieexpr = nullptr;
  c->centres.clear();
  // The record goes to the free list and is not destroyed, so clear alone would leave the vectors'
  // memory tied up there.
  c->centres.shrink_to_fit();
  c->defcentres.clear();
  c->defcentres.shrink_to_fit();
  c->designs.clear();
  c->designs.shrink_to_fit();
  doc->estimate = nullptr;
  gcontexts.give(c);
}

void setitemname(char* out, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  int n = 0;
  // The cut never splits a two-byte character. One that begins on the last byte before the limit
  // is taken whole, so out needs room for kEstItemNameCut + 2 bytes with the end.
  while (n < length && n < kEstItemNameCut) {
    // A lead byte at the very end of the text has no partner and counts as one byte, so the copy
    // stays inside the text.
    const bool lead = qb::isleadbyte(static_cast<uint8_t>(text[n])) && n + 1 < length;
    n += lead ? 2 : 1;
  }
  std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = '\0';
}

int loadsheetparams(zdoc_tag* doc) {
  clearmsg();
  zlayestim* c = getestimatecontext(doc);
  float v = 0.0f;
  // Without both maximum sheet sizes nothing further is read: the run becomes 0 and the other
  // members keep their earlier values.
  if (!hasreal(doc, "LAYP.SHT.MAXW", &v)) {
    c->maxw = c->maxh = 0.0f;
    c->run = 0;
    return 0;
  }
  c->maxw = v;
  if (!hasreal(doc, "LAYP.SHT.MAXH", &v)) {
    c->maxh = 0.0f;
    c->run = 0;
    return 0;
  }
  c->maxh = v;
  c->minw = realvar(doc, "LAYP.SHT.MINW");
  c->minh = realvar(doc, "LAYP.SHT.MINH");
  c->orunw = realvar(doc, "LAYP.SHT.ORUNW");
  c->orunh = realvar(doc, "LAYP.SHT.ORUNH");
  c->iusew = static_cast<int>(realvar(doc, "LAYP.SHT.IUSEW"));
  c->iuseh = static_cast<int>(realvar(doc, "LAYP.SHT.IUSEH"));
  // Only the margins, which come from LAY. variables, are scaled; the LAYP. values are taken as
  // they are.
  const float scale = layoutunitscale(doc);
  c->margins[0] = realvar(doc, "LAY.SHT1.LEFT") * scale;
  c->margins[1] = realvar(doc, "LAY.SHT1.BOTTOM") * scale;
  c->margins[2] = realvar(doc, "LAY.SHT1.RIGHT") * scale;
  c->margins[3] = realvar(doc, "LAY.SHT1.TOP") * scale;
  c->run = static_cast<int>(realvar(doc, "LAY.RUN"));
  c->align = static_cast<int>(realvar(doc, "LAYP.ALIGN"));
  bool complete = hasreal(doc, "LAYP.DIE.CMM", &c->diecmm);
  // hasreal stands before the && so that the second die rate is read even when the first is
  // missing.
  complete = hasreal(doc, "LAYP.DIE.CSQM", &c->diecsqm) && complete;
  char text[kVarTextSize + 1];
  if (gettextvarbyname(doc, "LAYP.DIE.EXP$", text, kVarTextSize) == 0) text[0] = '\0';
  // This function runs at each iILInitStatus, so the text from the time before is released first.
  std::free(c->dieexpr);
  c->dieexpr = strdup(text);
  if (complete) complete = hasreal(doc, "LAYP.BRDC", &c->brdc);
  // The frame is set only when the die rates and the board cost variable were all found;
  // openestimator sets it in any case.
  if (complete) setlayoutframe(c);
  return complete ? 1 : 0;
}

int buildestimitems(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  // Costs worked out earlier belong to the items about to be released.
  c->costlayout = -1;
  c->costrun = 0;
  const float side = realvar(doc, "SIDE");
  const float grain = docgrain(doc, nullptr);
  releasedesigns(c);
  int result = 1;
  for (zdoc_tag* d = doc->docchainnext; d != nullptr && result == 1; d = d->docchainnext) {
    if (d->dockind == 5) continue;
    float count = 0.0f;
    const int printitems = hasreal(d, "TYPES.NITEMS", &count) ? static_cast<int>(std::lround(count)) : 0;
    // A design without print items still gives one item, while the record keeps the count of 0 as
    // read.
    const int n = printitems < 1 ? 1 : printitems;
    // Result 2 stands for more designs or items than the arrays hold. It also ends the outer loop,
    // and built is then not set here.
    if (c->ndesigns == kEstMaxDesigns) {
      result = 2;
      break;
    }
    zlaydesign* r = newdesignrecord();
    c->designrecs[c->ndesigns] = r;
    const int designindex = c->ndesigns++;
    r->document = d;
    r->printitems = printitems;
    // Flipped only when both sides are set with opposite signs: 1 and -1 multiply to -1. A missing
    // SIDE reads as 0 and never flips.
    r->flipped = realvar(d, "SIDE") * side < 0.0f ? 1 : 0;
    r->crossgrain = docgrain(d, doc) != grain ? 1 : 0;
    zitem* outline = nullptr;
    if (d->rootsection != nullptr && designoutlinechain(d, 0.0f, &outline) != 0) {
      // The sign of the chain's area is dropped, as only its size matters.
      r->outlinearea = std::fabs(calcchainarea(outline));
    }
    // Runs whether or not an outline was made; the pointer is then still null.
    idelitemlist_impl(&outline);
    clearmsg();
    designrulelength(r);
    for (int k = 1; k <= n; ++k) {
      if (c->nitems == kEstMaxItems) {
        result = 2;
        break;
      }
      zlayitem* it = newitemrecord();
      c->items[c->nitems++] = it;
      it->design = r;
      char text[kVarTextSize + 1];
      char var[48];
      if (printitems >= 1) {
        std::snprintf(var, sizeof var, "TYPES.I%d.NAME$", k);
        if (gettextvarbyname(d, var, text, kVarTextSize) == 0) text[0] = '\0';
        std::snprintf(var, sizeof var, "TYPES.I%d.ID", k);
        it->id = static_cast<int16_t>(std::lround(realvar(d, var)));
      } else {
        // An item that stands for the whole design is named after its file.
        basename(d, text, sizeof text);
      }
      setitemname(it->name, text);
      // Starts out as the design's number; groupitems runs once all items are there.
      it->group = static_cast<int16_t>(designindex);
      it->overrun = c->defoverrun;
      it->maxoverrun = c->defmaxoverrun;
      it->on = 1;
      std::memset(it->follow, 1, sizeof it->follow);
    }
  }
  clearmsg();
  if (result != 1) return result;
  c->built = 1;
  // Comes after the loop, so designs are prepared only when all of them fitted.
  for (int d = 0; d < c->ndesigns; ++d) preparedesign(doc, d);
  groupitems(c);
  // Comes last, because it copies names, orders and areas from the finished items.
  syncentries(c);
  return 1;
}

int iILInitStatus(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) c = newestimcontext(doc);
  const int complete = loadsheetparams(doc);
  // Result 3 means too many designs or items. Items already built are kept, so a repeated call
  // only reads the sheet parameters again.
  if (c->built == 0 && buildestimitems(doc) == 2) return 3;
  // Defaults already present give 2 even when the sheet parameters are incomplete; otherwise the
  // result is 1 for complete and 0 for not.
  if (!c->defcentres.empty()) return 2;
  return complete;
}

// The layouts of several quantities kept in the LAYMQ. records: each
// quantity's order, run and one-up count, and with a layout of its own
// its sheet size and one-up positions.
void savemq(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  char var[48];
  // If the last quantity has no layout the set is not complete, and records of an earlier save are
  // removed rather than left to be restored.
  if (getlayout(doc, c->nquant) == nullptr) {
    deletevarbyname(doc, "LAYMQ.");
    clearmsg();
    return;
  }
  definevarbyname(doc, "LAYMQ.");
  setrealvarbyname(doc, "LAYMQ.NQUANT", static_cast<float>(c->nquant));
  setrealvarbyname(doc, "LAYMQ.ILAY", static_cast<float>(c->curlayout));
  for (int q = 1; q <= c->nquant && q <= kEstMaxQuantities; ++q) {
    const zlayout* r = getlayout(doc, q);
    std::snprintf(var, sizeof var, "LAYMQ.Q%d.", q);
    // The old record goes first, so that going from nine one-ups to six leaves no X7 to X9 behind.
    deletevarbyname(doc, var);
    clearmsg();
    definevarbyname(doc, var);
    // Leaves an empty record, whose missing counts restoremq reads as 0.
    if (r == nullptr) continue;
    const auto set = [&](const char* member, float v) {
      std::snprintf(var, sizeof var, "LAYMQ.Q%d.%s", q, member);
      setrealvarbyname(doc, var, v);
    };
    set("ORD", static_cast<float>(c->quantities[q - 1]));
    set("RUN", static_cast<float>(r->run));
    set("NUP", static_cast<float>(r->nups));
    // With nupopt set, only order, run and one-up count are kept, without sheet size or positions.
    if (c->nupopt != 0) continue;
    set("SIZEX", r->sizeacross);
    set("SIZEY", r->sizealong);
    for (int k = 0; k < r->nups && k < kLayMaxUps; ++k) {
      char member[16];
      std::snprintf(member, sizeof member, "X%d", k + 1);
      set(member, r->positions[k].across);
      std::snprintf(member, sizeof member, "Y%d", k + 1);
      set(member, r->positions[k].along);
      std::snprintf(member, sizeof member, "R%d", k + 1);
      set(member, r->positions[k].reversed != 0 ? 1.0f : 0.0f);
    }
  }
  // Removes records beyond the present count: going from five quantities to three deletes Q4. and
  // Q5.
  for (int q = c->nquant + 1; q <= kEstMaxQuantities; ++q) {
    std::snprintf(var, sizeof var, "LAYMQ.Q%d.", q);
    deletevarbyname(doc, var);
  }
  clearmsg();
}

// The layouts of several quantities back from the LAYMQ. records; 0 when
// there are fewer than two quantities or a layout is unusable.
int restoremq(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  const int n = static_cast<int>(realvar(doc, "LAYMQ.NQUANT"));
  if (n < 2) return 0;
  // Limited to the size of the quantity arrays that the loops below fill.
  c->nquant = n > kEstMaxQuantities ? kEstMaxQuantities : n;
  const int ilay = static_cast<int>(realvar(doc, "LAYMQ.ILAY"));
  char var[48];
  const auto get = [&](int q, const char* member) {
    std::snprintf(var, sizeof var, "LAYMQ.Q%d.%s", q, member);
    return realvar(doc, var);
  };
  zlayout* list = nullptr;
  if (c->nupopt == 1) {
    for (int q = 1; q <= c->nquant; ++q) {
      c->quantities[q - 1] = static_cast<int>(get(q, "ORD"));
      c->quantityruns[q - 1] = static_cast<int>(get(q, "RUN"));
      c->quantityfixed[q - 1] = 1;
    }
    // A saved layout number outside the quantities falls back to the first one.
    const int at = ilay >= 1 && ilay <= c->nquant ? ilay : 1;
    // One layout serves all quantities here. No sheet size was saved for it, so it takes the
    // largest usable one.
    list = newlayout(c, static_cast<int>(get(at, "NUP")), c->usable[USE_MAXACROSS], static_cast<int>(get(at, "RUN")),
                     c->usable[USE_MAXALONG]);
    // Runs read back were set for their quantities: they are not balanced.
    list->perquantity = list->fixed = 1;
  } else {
    zlayout** tail = &list;
    for (int q = 1; q <= c->nquant; ++q) {
      const int nups = static_cast<int>(get(q, "NUP"));
      const int run = static_cast<int>(get(q, "RUN"));
      // Tested before the layout is made, since the count bounds the writes to positions below.
      // One bad record gives up the whole set, and the layouts already made are released.
      if (nups < 1 || run < 1 || nups > kLayMaxUps) {
        releaselayoutlist(&list);
        return 0;
      }
      zlayout* r = newlayout(c, nups, get(q, "SIZEX"), run, get(q, "SIZEY"));
      r->perquantity = r->fixed = 1;
      c->quantities[q - 1] = static_cast<int>(get(q, "ORD"));
      c->quantityfixed[q - 1] = 1;
      for (int k = 0; k < nups; ++k) {
        char member[16];
        r->positions[k].group = 0;
        std::snprintf(member, sizeof member, "X%d", k + 1);
        r->positions[k].across = get(q, member);
        std::snprintf(member, sizeof member, "Y%d", k + 1);
        r->positions[k].along = get(q, member);
        std::snprintf(member, sizeof member, "R%d", k + 1);
        r->positions[k].reversed = get(q, member) > 0.0f ? 1 : 0;
      }
      *tail = r;
      // Appending at the tail keeps the list in the order of the quantities, as savemq asks for
      // layout q by its place.
      tail = &r->next;
    }
  }
  // The context takes the list over, replacing the pointer it had; iILInitialise therefore calls
  // this only while layouts is null.
  c->layouts = list;
  c->curquant = 0;
  for (int q = 1; q <= c->nquant; ++q) loadquantitylayout(doc, q);
  c->curlayout = ilay;
  refreshcosts(doc);
  return 1;
}

int iILInitialise(zdoc_tag* doc, int flags, int optmax, int nupopt, float overrun, float maxoverrun,
                  float gutterx, float guttery, float inkweight, int ncolors) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0;
  c->defoverrun = overrun;
  // The maximum is never below the overrun itself: 10 with a maximum of 5 gives 10 for both.
  c->defmaxoverrun = maxoverrun < overrun ? overrun : maxoverrun;
  c->defgutterx = gutterx;
  c->defguttery = guttery;
  readbleedswitches(doc);
  // Must be set before loadcostcentres, which reads centres of kinds 4 and 5 only with bit 1 on.
  c->flags = flags;
  c->optmax = optmax;
  c->nupopt = nupopt;
  c->ncolors = ncolors;
  c->inkweight = inkweight;
  int designmap[kEstMaxDesigns];
  int itemmap[kEstMaxItems];
  // Fills the two maps that readitemorders and loadcostcentres use to find saved records, so it
  // has to come before both.
  const int changed = matchsavedorder(doc, designmap, itemmap);
  readitemorders(doc, designmap, itemmap);
  readquantityinks(doc);
  // Grouping follows the reading of the orders, and the legacy entries are then refreshed from the
  // result.
  groupitems(c);
  syncentries(c);
  if (c->nquant > 1) {
    c->curquant = 0;
    for (int q = 1; q <= c->nquant; ++q) loadquantitylayout(doc, q);
    c->curlayout = static_cast<int>(realvar(doc, "LAYMQ.ILAY"));
    refreshcosts(doc);
  }
  const int ready = loadcostcentres(doc, designmap, itemmap, changed != 0);
  c->costrun = 0;
  if (!c->centres.empty()) {
    computecosts(doc, c->run, -1, true);
    checkoverruns(doc);
    if (c->layouts == nullptr && c->nquant > 1) restoremq(doc);
  }
  // The saved records are still numbered by the old order, so they are rewritten at once to match
  // the present one.
  if (changed != 0) iILSaveCostParams(doc);
  return ready;
}

void iILSaveCostParams(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  c->costrun = 0;
  // These records are removed whole, so that centres, items or inks no longer present leave
  // nothing behind. LAYP. is only defined below and not deleted, because it also holds the sheet
  // and die parameters that loadsheetparams reads.
  for (const char* r : {"CCEN.", "LAYP.AROT.", "LAYP.ORD.", "LAYP.BLD.", "LAYP.AP.", "LAYP.INK."})
    deletevarbyname(doc, r);
  for (const char* r : {"CCEN.", "LAYP.", "LAYP.AROT.", "LAYP.ORD.", "LAYP.BLD.", "LAYP.AP.", "LAYP.INK."})
    definevarbyname(doc, r);
  setrealvarbyname(doc, "LAYP.N1UPS", static_cast<float>(c->ndesigns));
  setrealvarbyname(doc, "LAYP.NITEMS", static_cast<float>(c->nitems));
  setrealvarbyname(doc, "LAY.RUN", static_cast<float>(c->run));
  setrealvarbyname(doc, "LAYP.NQUANT", static_cast<float>(c->nquant));
  setrealvarbyname(doc, "LAYP.NUPOPT", static_cast<float>(c->nupopt));
  setrealvarbyname(doc, "LAYP.NCOLOR", static_cast<float>(c->ncolors));
  setrealvarbyname(doc, "LAYP.OPTMAX", static_cast<float>(c->optmax));
  setrealvarbyname(doc, "LAYP.INK.INKWTP", c->inkweight);
  setrealvarbyname(doc, "LAYP.INK.NINKS", static_cast<float>(c->ninks));
  char var[64];
  for (int i = 0; i < c->ninks && i < kEstMaxInks; ++i) {
    const zlayink& k = c->inks[i];
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.", i + 1);
    definevarbyname(doc, var);
    char name[kEstInkNameSize + 1];
    // The ink name may fill its array without an end mark, so it is copied into a buffer one byte
    // longer and ended there.
    std::memcpy(name, k.name, kEstInkNameSize);
    name[kEstInkNameSize] = '\0';
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.NAME$", i + 1);
    settextvarbyname(doc, var, name);
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.COST", i + 1);
    setrealvarbyname(doc, var, k.cost);
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.COVER", i + 1);
    setrealvarbyname(doc, var, k.coverage);
    std::snprintf(var, sizeof var, "LAYP.INK.I%d.INKWTP", i + 1);
    setrealvarbyname(doc, var, k.weight);
  }
  if (c->nquant > 1) savemq(doc);
  // Relies on CCEN. having been emptied above, since it writes only the centres that exist now.
  savecostcentres(doc);
  for (int d = 0; d < c->ndesigns; ++d) {
    const zlaydesign* r = c->designrecs[d];
    std::snprintf(var, sizeof var, "LAYP.AROT.D%d", d + 1);
    setrealvarbyname(doc, var, r->allowrotate);
    // The file name is kept beside the number, so the record shows which design the number stood
    // for.
    std::snprintf(var, sizeof var, "LAYP.AROT.FN%d$", d + 1);
    settextvarbyname(doc, var, r->document != nullptr ? r->document->docfilename : "");
  }
  for (int n = 0; n < c->nitems; ++n) {
    const zlayitem* it = c->items[n];
    const auto set = [&](const char* member, float value) {
      std::snprintf(var, sizeof var, "LAYP.ORD.I%d.%s", n + 1, member);
      setrealvarbyname(doc, var, value);
    };
    std::snprintf(var, sizeof var, "LAYP.ORD.I%d.", n + 1);
    definevarbyname(doc, var);
    set("PREV", static_cast<float>(it->prev));
    set("ON", it->on);
    set("ORD", static_cast<float>(it->ordered));
    set("OVPC", it->overrun);
    set("MAXOV", it->maxoverrun);
    std::snprintf(var, sizeof var, "LAYP.ORD.I%d.FN$", n + 1);
    const zdoc_tag* owner = it->design != nullptr ? it->design->document : nullptr;
    settextvarbyname(doc, var, owner != nullptr ? owner->docfilename : "");
    set("ID", it->id);
    std::snprintf(var, sizeof var, "LAYP.BLD.I%d.", n + 1);
    definevarbyname(doc, var);
    std::snprintf(var, sizeof var, "LAYP.AP.I%d.", n + 1);
    definevarbyname(doc, var);
    // Gutters and follow flags are kept for each pair of items, so three items give nine entries
    // of each kind, the pair with itself included.
    for (int j = 0; j < c->nitems; ++j) {
      std::snprintf(var, sizeof var, "LAYP.BLD.I%d.BX%d", n + 1, j + 1);
      setrealvarbyname(doc, var, it->gutterx[j]);
      std::snprintf(var, sizeof var, "LAYP.BLD.I%d.BY%d", n + 1, j + 1);
      setrealvarbyname(doc, var, it->guttery[j]);
      std::snprintf(var, sizeof var, "LAYP.AP.I%d.A%d", n + 1, j + 1);
      setrealvarbyname(doc, var, it->follow[j]);
    }
  }
  clearmsg();
  savemannests(doc);
}

void openestimator(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zlayestim* c = getestimatecontext(doc);
  if (c != nullptr) {
    // A context that was there already is marked 1 when it has no current layout; otherwise 0
    // makes closeestimator leave it alone.
    c->opened = c->curlayout == 0 ? 1 : 0;
    return;
  }
  c = newestimcontext(doc);
  loadsheetparams(doc);
  if (buildestimitems(doc) != 1) clearmsg();
  int designmap[kEstMaxDesigns];
  int itemmap[kEstMaxItems];
  matchsavedorder(doc, designmap, itemmap);
  const float scale = layoutunitscale(doc);
  c->defgutterx = realvar(doc, "LAY.BLEED") * scale;
  c->defguttery = realvar(doc, "LAY.BLEEDY") * scale;
  readbleedswitches(doc);
  readitemorders(doc, designmap, itemmap);
  readquantityinks(doc);
  groupitems(c);
  // Read again because loadsheetparams stops early when a sheet size is missing, and would then
  // leave margins, run and frame unset.
  c->margins[0] = realvar(doc, "LAY.SHT1.LEFT") * scale;
  c->margins[1] = realvar(doc, "LAY.SHT1.BOTTOM") * scale;
  c->margins[2] = realvar(doc, "LAY.SHT1.RIGHT") * scale;
  c->margins[3] = realvar(doc, "LAY.SHT1.TOP") * scale;
  setlayoutframe(c);
  c->run = static_cast<int>(realvar(doc, "LAY.RUN"));
  syncentries(c);
  // 2 marks a context made here, which closeestimator gives back whole; with 1 it drops only the
  // search results.
  c->opened = 2;
  clearmsg();
}

void closeestimator(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || c->opened == 0) return;
  clearsearchresults(doc);
  if (c->opened == 2) {
    releaseestimcontext(doc);
  } else {
    c->opened = 0;
  }
}

bool ensureestimator(zdoc_tag* doc) {
  if (doc == nullptr || !islayoutdoc(doc)) return false;
  zlayestim* c = getestimatecontext(doc);
  // A context filled by its caller, or one whose cost expression is being
  // evaluated, is taken as it stands.
  if (c != nullptr && (c->filledbycaller != 0 || c->costing != 0 || gwork->expr.costcentredoc == doc)) return true;
  // The expression being evaluated keeps its parsed values and command text
  // across the variable reads of the estimator.
  auto parsed = std::make_unique<zparsedcmd>(gwork->parsedcmd);
  // Held on the heap, so that the copy of the command text does not burden the stack of a nested
  // evaluation.
  auto text = std::make_unique<char[]>(sizeof gwork->cmdtext);
  std::memcpy(text.get(), gwork->cmdtext, sizeof gwork->cmdtext);
  const int16_t textlen = gwork->cmdtextlen;
  const int status = iILInitStatus(doc);
  // Reached with status 1 or 2 only. The flags value of 1 turns full estimating on, so per-design
  // and per-item centres are read.
  if (status != 0 && status != 3) iILInitialise(doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  gwork->parsedcmd = *parsed;
  std::memcpy(gwork->cmdtext, text.get(), sizeof gwork->cmdtext);
  gwork->cmdtextlen = textlen;
  // Incomplete sheet parameters still count as usable; only too many designs or items, or no
  // context at all, give false.
  return getestimatecontext(doc) != nullptr && status != 3;
}
