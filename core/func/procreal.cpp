// The real process variables: what "#NAME" reads of the current view, the
// current document, the estimate of a layout and the core's records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/execlevels.h"
#include "core/func/markersize.h"
#include "core/func/procvars.h"
#include "core/func/rulelength.h"
#include "core/func/toolboards.h"
#include "core/func/valuestack.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/graphics/printitems.h"
#include "core/lang/blockstore.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/layout.h"
#include "core/mfg/output.h"
#include "core/mfg/tooling.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/selection.h"
#include "core/model/sectiontree.h"
#include "core/model/terminal.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/version.h"

namespace {

constexpr float kLbsPerKg = 0.45359236f;

float degrees(double radians) { return static_cast<float>(radians / kDegToRad); }

// The document a row reads: the layout being evaluated for a cost centre,
// else the current document.
zdoc_tag* evaldoc() {
  return gwork->expr.costcentredoc != nullptr ? gwork->expr.costcentredoc : getcurdoc();
}

// World lengths are divided by this to give document units; without a document 25.4 stands in, so
// the division stays defined.
float scaleof(const zdoc_tag* doc) { return doc != nullptr ? doc->unitscale : 25.4f; }

bool haslayers(const zdoc_tag* doc) { return doc != nullptr && doc->rootsection != nullptr; }

// The view's digitised position, or a message code.
const zview_tag* digitised(const char* code) {
  const zview_tag* view = getcurview();
  // On null the message is already set, so callers return without pushing a value.
  if (view == nullptr || view->curpointset == 0) {
    setmsg(code);
    return nullptr;
  }
  return view;
}

float viewdeterminant(const zview_tag* view) {
  // The root of the determinant is the linear scale whatever the rotation: factors of 2 on both
  // axes give sqrt(4) = 2. The absolute value keeps a mirrored view, with its negative
  // determinant, from yielding NaN.
  const ztransform_tag& t = view->disptrans1;
  return std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21));
}

// The estimating context of the layout in question, when it has one.
zlayestim* getestimate() {
  // Unlike evaldoc, this tries the estimated layout before it falls back to the current document.
  const zexprstate& x = gwork->expr;
  zdoc_tag* doc = x.costcentredoc != nullptr ? x.costcentredoc
                  : x.estimateddoc != nullptr ? x.estimateddoc
                                              : getcurdoc();
  return getestimatecontext(doc);
}

// The 1-based position of the first cost centre of a kind (0 when none).
int costcentrepos(int kind, int kind2) {
  // Callers looking for a single kind pass it twice.
  const zlayestim* c = getestimate();
  if (c == nullptr) return 0;
  for (size_t k = 0; k < c->centres.size(); ++k)
    if (c->centres[k].type == kind || c->centres[k].type == kind2) return static_cast<int>(k) + 1;
  return 0;
}

float boardcostvalue(int selector) {
  zdoc_tag* doc = evaldoc();
  float w = 0, c = 0;
  if (doc != nullptr) {
    getrealvarbyname(doc, "WGHARA", &w);
    getrealvarbyname(doc, "CSTARA", &c);
  }
  // A unit scale other than 1 selects the other set of units for both stored variables. With scale
  // 1 a weight of 400 gives w1 = 0.4 and w2 = 0.0819; otherwise a weight of 2 gives w1 = 9.765 and
  // w2 = 2. The two cost figures differ by 0.09290304, the square metres in a square foot.
  const bool inch = doc != nullptr && doc->unitscale != 1.0f;
  const double w1 = inch ? w * 4.882427734375 : w / 1000.0;
  const double w2 = inch ? w : w / 4882.4277;
  const double c3 = inch ? c / 0.09290304 : c;
  const double c4 = inch ? c : c * 0.09290304;
  // A board without a weight has no cost per weight.
  auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
  switch (selector) {
    case 1: return static_cast<float>(w1);
    case 2: return static_cast<float>(w2);
    case 3: return static_cast<float>(c3);
    case 4: return static_cast<float>(c4);
    case 5: return static_cast<float>(ratio(c3, w1));
    default: return static_cast<float>(inch ? ratio(c4, w2) : ratio(c * 0.09290304, w / 4882.4277));
  }
}

float estimateitemvalue(int selector) {
  const zexprstate& x = gwork->expr;
  zdoc_tag* doc = x.costcentredoc != nullptr ? x.costcentredoc
                  : x.estimateddoc != nullptr ? x.estimateddoc
                                              : getcurdoc();
  // The context is dereferenced below without a null test, so this call has to succeed first.
  if (!ensureestimator(doc)) return 0.0f;
  const zlayestim* c = getestimatecontext(doc);
  // Answered before the kind is looked at, so it holds for kind 4 too, where the other selectors
  // give 0.
  if (selector == 4) return static_cast<float>(c->kind.colours);
  if (c->kind.kind == 4) return 0.0f;
  // curquantity counts from 1 and 0 means unset; curentry is already an index from 0. A
  // curquantity of 3 therefore reads entry 2, but only for kind 5. Other kinds read the first
  // entry.
  const int index = x.curquantity > 0 ? x.curquantity - 1 : c->kind.curentry;
  const int entry = c->kind.kind == 5 ? index : 0;
  // Either index may lie outside the list, and the list may be empty; both give 0 without a
  // message.
  if (entry < 0 || entry >= static_cast<int>(c->designs.size())) return 0.0f;
  const zestentry& e = c->designs[static_cast<size_t>(entry)];
  switch (selector) {
    case 1:
      // The chosen quantity replaces the ordered one only when there are several quantities and
      // the multi-quantity flag is set.
      return c->kind.nquantities > 1 && c->kind.multiquantity != 0 ? c->kind.chosenquantity
                                                                   : e.ordered;
    case 2: return e.delivered;
    default: return e.scrap;
  }
}

int nupcount(int selector) {
  const zexprstate& x = gwork->expr;
  // With an estimated layout and no cost centre under evaluation, the question is how often the
  // current document occurs on that layout. Selector 2 narrows the count to the print item in
  // curquantity; selector 1 passes 0 instead.
  if (x.costcentredoc == nullptr && x.estimateddoc != nullptr) {
    zdoc_tag* cur = getcurdoc();
    if (cur == nullptr) return 0;
    return countl1includes(x.estimateddoc, cur->docfilename, selector == 2 ? x.curquantity : 0);
  }
  zdoc_tag* doc = evaldoc();
  const zlayestim* c = getestimatecontext(doc);
  if (!haslayers(doc) || c == nullptr) return 0;
  // Kind 5 serves both selectors, kind 4 only selector 1. Everything else counts as 0.
  if (c->kind.kind != 5 && !(c->kind.kind == 4 && selector == 1)) return 0;
  const int entry = c->kind.curentry;
  if (entry < 0 || entry >= static_cast<int>(c->designs.size())) return 0;
  const zestentry& e = c->designs[static_cast<size_t>(entry)];
  if (e.design == nullptr) return 0;
  // The entry's own print item is passed only for selector 2 on kind 5, otherwise 0.
  const int item = c->kind.kind == 5 && selector == 2 ? e.printitem : 0;
  return countl1includes(doc, e.design->docfilename, item);
}

// The extent of ":L1" of a layout; false when it has none.
bool l1extent(zdoc_tag* doc, zsize_tag* e) { return doc != nullptr && igetl1size_impl(doc, e) != 0; }

// The sum over the designs on ":L1" of the number placed times the area of
// the design's outline (first or second area figure), in world units squared.
double layoutareasum(zdoc_tag* layout, bool second) {
  // The number of one-ups bounds the number of distinct designs, so it sizes the three arrays and
  // is passed on as their capacity.
  const int n = countl1oneups(layout);
  if (n == 0) return 0.0;
  std::vector<zdoc_tag*> designs(static_cast<size_t>(n));
  std::vector<int> items(static_cast<size_t>(n)), counts(static_cast<size_t>(n));
  const int rows = listl1designs(layout, false, designs.data(), items.data(), counts.data(), n);
  double total = 0.0;
  // The test against n keeps the index inside the arrays whatever count comes back, and a message
  // from a measure ends the sum early. Callers test msgok before they push the total.
  for (int r = 0; r < rows && r < n && msgok(); ++r) {
    zdoc_tag* d = designs[static_cast<size_t>(r)];
    if (d == nullptr) continue;
    // Each area comes in the design's own units, and designs on one layout may differ in scale, so
    // each is brought to world units before adding. Three placements of area 10 at scale 25.4 add
    // 3 * 10 * 645.16 = 19354.8.
    const double s = d->unitscale;
    total += counts[static_cast<size_t>(r)] *
             layoutmeasure(d, second ? kMeasureAreaHoles : kMeasureArea) * s * s;
  }
  return total;
}

// Waste of a layout in per cent of a box of w by h.
float layoutwaste(zdoc_tag* layout, bool second, float w, float h) {
  // An empty box has no waste figure; this also avoids dividing by zero.
  if (w == 0.0f || h == 0.0f) return 0.0f;
  const double area = layoutareasum(layout, second);
  // Designs covering 7500 of a 100 by 100 box leave 25 per cent.
  return static_cast<float>(100.0 * (1.0 - area / (static_cast<double>(w) * h)));
}

// A manufacturing layout read directly (no cost-centre evaluation).
bool directlayout(const zdoc_tag* doc) {
  return gwork->expr.costcentredoc == nullptr && doc != nullptr && doc->docmode == 3;
}

// The grid of the one-ups on ":L1": across, down and the two gutters.
void l1grid(zdoc_tag* doc, int* across, int* down, float* gutterx, float* guttery) {
  *across = *down = 0;
  *gutterx = *guttery = 0.0f;
  if (doc == nullptr) return;
  std::vector<zitemtree*> refs;
  bool same = true;
  // The callback collects the one-ups and notes whether all place the same document. It answers
  // false from the 301st on, and above 300 the grid stays 0 by 0.
  forl1oneups(doc, [&](zitemtree* n) {
    if (!refs.empty() && refs[0]->header->placement->document != n->header->placement->document)
      same = false;
    refs.push_back(n);
    return refs.size() <= 300;
  });
  // One cell size has to hold for every one-up, so a mix of designs has no grid.
  if (refs.empty() || refs.size() > 300 || !same) return;
  // The outline items belong to this function, which deletes them once their extent is known.
  zitem* outline = nullptr;
  float figures[4];
  oneupoutline(refs[0]->header->placement->document, &outline, figures);
  if (!msgok()) return;
  // Starts inverted, with minima above maxima, so the first union takes over the item's extent
  // unchanged.
  zsize_tag cell{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    // Items without an extent keep the unset value and must not widen the cell.
    zsize_tag e;
    itemextent(doc, i, 0, &e);
    if (e.xmin < UNSETEXTENT) unionextent(&e, &cell);
  }
  while (outline != nullptr) {
    // The successor is read before the item is deleted, since the link goes with it.
    zitem* next = outline->next;
    ideleteitem_impl(&outline);
    outline = next;
  }
  // No outline item had an extent, so there is no cell to measure with.
  if (cell.xmin >= UNSETEXTENT) return;
  // Cells by position: rows from the top, left to right within a row.
  struct zcell {
    const zplacement* placement;
    float top, right;
  };
  std::vector<zcell> cells;
  for (zitemtree* n : refs) {
    // Only the translation of each placement is used. The shared cell extent is added to it, which
    // gives comparable top and right edges.
    const ztransform_tag& t = n->header->placement->transform;
    cells.push_back({n->header->placement, t.ty + cell.ymax, t.tx + cell.xmax});
  }
  const float height = cell.ymax - cell.ymin;
  std::stable_sort(cells.begin(), cells.end(), [&](const zcell& a, const zcell& b) {
    // Tops within half a cell height count as one row, so small differences in placement do not
    // break a row apart. With cells 100 high, tops at 500 and 480 are ordered by their right
    // edges.
    if (std::fabs(a.top - b.top) > height * 0.5f) return a.top > b.top;
    return a.right < b.right;
  });
  // The count stops at the first cell whose right edge is not more than 0.005 beyond the one
  // before. Right edges of 100, 200, 300, 100, 200, 300 give 3 columns, and the 6 cells then make
  // 6 / 3 = 2 rows. Columns is at least 1, so the division is defined.
  int columns = 1;
  for (size_t k = 1; k < cells.size(); ++k) {
    if (cells[k].top - cells[k - 1].top > height * 0.5f || cells[k].right <= cells[k - 1].right + 0.005f)
      break;
    ++columns;
  }
  *across = columns;
  *down = static_cast<int>(cells.size()) / columns;
  // A gutter needs a neighbour: a single column leaves the horizontal one at 0, a single row the
  // vertical one.
  if (cells.size() > 1 && columns > 1)
    *gutterx = oneupoffset(doc, cells[0].placement, cells[1].placement, true);
  // The cell at index columns opens the second row, with 3 columns cells[3].
  if (static_cast<int>(cells.size()) > columns)
    *guttery = oneupoffset(doc, cells[static_cast<size_t>(columns)].placement, cells[0].placement, false);
}

float sheetrow(int number) {
  zdoc_tag* doc = evaldoc();
  // Rules out a null document as well, which the division at the end relies on.
  if (!haslayers(doc)) return 0.0f;
  float w = 0, h = 0;
  layoutsheetsize(doc, &w, &h);
  // Grain direction 1 exchanges the sides: PV_SHTSIZEWG is then the height and the default row the
  // width. For other directions it is the reverse.
  const bool grain1 = getgraindir(doc) == 1;
  float v = 0;
  switch (number) {
    case PV_SHTSIZEX: v = w; break;
    case PV_SHTSIZEY: v = h; break;
    case PV_SHTSIZEWG: v = grain1 ? h : w; break;
    default: v = grain1 ? w : h; break;
  }
  return v / doc->unitscale;
}

float manufacturingsize(int number) {
  zdoc_tag* doc = evaldoc();
  if (doc == nullptr) return 0.0f;
  // Indexed by the distance from PV_MANSIZEX, so the six numbers have to stay consecutive and in
  // this order.
  static const int kMeasures[] = {kMeasureWidth, kMeasureHeight, kMeasureGrainAcross,
                                  kMeasureGrainAlong, kMeasureArea, kMeasureAreaHoles};
  const int k = number - PV_MANSIZEX;
  // The test looks at the current document, but the code below may use doc: a direct layout
  // implies that no cost centre is set, and evaldoc then returns the current document too.
  if (!directlayout(getcurdoc())) return layoutmeasure(doc, kMeasures[k]);
  const float s = doc->unitscale;
  // The sum is in world units squared, hence the division by the square of the scale.
  if (number == PV_AREA || number == PV_AREAH)
    return static_cast<float>(layoutareasum(doc, number == PV_AREAH) / (s * s));
  zsize_tag e;
  if (!l1extent(doc, &e)) return 0.0f;
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  // Same exchange of sides by grain as in sheetrow, here on the extent of ":L1".
  const bool grain1 = getgraindir(doc) == 1;
  switch (number) {
    case PV_MANSIZEX: return w / s;
    case PV_MANSIZEY: return h / s;
    case PV_MANSIZEWG: return (grain1 ? h : w) / s;
    default: return (grain1 ? w : h) / s;
  }
}

float trim(int number) {
  zdoc_tag* doc = evaldoc();
  zsize_tag e;
  // False for a null document too, so doc can be dereferenced from here on.
  if (!l1extent(doc, &e)) return 0.0f;
  float w = 0, h = 0;
  layoutsheetsize(doc, &w, &h);
  const float s = doc->unitscale;
  // The sheet runs from 0 to w and 0 to h, so the left and bottom trims are simply the minima. On
  // a sheet 1000 wide an extent from 20 to 970 trims 20 at the left and 30 at the right, before
  // the unit scale.
  switch (number) {
    case PV_SHTTRIML: return e.xmin / s;
    case PV_SHTTRIMR: return (w - e.xmax) / s;
    case PV_SHTTRIMT: return (h - e.ymax) / s;
    default: return e.ymin / s;
  }
}

// Width or height of a layer's items in a range, less twice an allowance
// when the layer is cut by laser; as a world length.
float layersize(const char* path, const char* range, const char* laser, const char* allowance,
                bool height) {
  // Works on the current document through its layer path; a layer without items in the range has
  // size 0.
  zsize_tag e;
  if (!sectionitemsextent(path, range, &e)) return 0.0f;
  float size = height ? e.ymax - e.ymin : e.xmax - e.xmin;
  zdoc_tag* doc = getcurdoc();
  float on = 0;
  // The reduction applies only when the variable exists and is exactly 1. Callers with no laser
  // variable pass null and skip it.
  if (laser != nullptr && doc != nullptr && getrealvarbyname(doc, laser, &on) != 0 && on == 1.0f) {
    float a = 0;
    getrealvarbyname(doc, allowance, &a);
    // The allowance is in document units and comes off both sides: 500 with an allowance of 3 at
    // scale 1 becomes 494.
    const float less = 2.0f * a * doc->unitscale;
    // A layer smaller than the reduction keeps its size, so the result cannot turn negative.
    if (size >= less) size -= less;
  }
  return size;
}

// Number of embedded designs of a document and their print items.
void embeddedcounts(zdoc_tag* doc, int* designs, int* items) {
  *designs = 0;
  *items = 0;
  // The walk starts behind the document itself, so only the documents chained to it are counted.
  for (zdoc_tag* e = doc->docchainnext; e != nullptr; e = e->docchainnext) {
    ++*designs;
    // A design that reports no print items still counts as one.
    int16_t n = 0;
    getprintitemcount(e, &n);
    *items += n > 0 ? n : 1;
  }
}

float designcounts(int number) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return 0.0f;
  int16_t own = 0;
  getprintitemcount(doc, &own);
  // Outside a layout there are no designs to count, and both item rows give the document's own
  // print items.
  if (doc->docmode != 3) return number == PV_NDESIGNS || number == PV_NDESIGNSA ? 0.0f : own;
  // These two rows count every embedded design, whether or not it is placed; the rows below count
  // only what stands on ":L1".
  if (number == PV_NDESIGNSA || number == PV_NITEMSA) {
    int designs = 0, items = 0;
    embeddedcounts(doc, &designs, &items);
    return static_cast<float>(number == PV_NDESIGNSA ? designs : items);
  }
  const int n = countl1oneups(doc);
  if (n == 0) return 0.0f;
  std::vector<zdoc_tag*> designs(static_cast<size_t>(n));
  std::vector<int> items(static_cast<size_t>(n)), counts(static_cast<size_t>(n));
  return static_cast<float>(
      listl1designs(doc, number == PV_NITEMS, designs.data(), items.data(), counts.data(), n));
}

// The found line's figures.
void foundline(int number) {
  zitem* item = nullptr;
  // On success item is a copy owned here, to be deleted before returning.
  const bool found = dupitemtemplate(&item);
  float v = 0.0f;
  // Type, pointage and length exist only for lines and beziers; any other item leaves the value at
  // 0.
  const bool rule = found && (item->type == ITEM_LINE || item->type == ITEM_BEZIER);
  const float s = scaleof(getcurdoc());
  switch (number) {
    case PV_FLINETYPE:
      if (rule) v = ashdr(item)->typecode;
      break;
    case PV_FLINEPOI:
      if (rule) {
        const int16_t p = item->type == ITEM_LINE ? asline(item)->pointage : asbezier(item)->pointage;
        // Pointage is turned into a world length and then into document units: 2 at scale 1 gives
        // 0.7112.
        v = static_cast<float>(p) * 0.3556f / s;
      }
      break;
    case PV_FLINELEN:
      if (rule) v = itemlength(item) / s;
      break;
    case PV_FLINERAD:
      if (found && item->type == ITEM_LINE) {
        const zgeomline& g = asline(item)->geom;
        // The sign carries the direction of the arc, positive for a positive sweep. A line with
        // radius 0 gives 0.
        if (g.radius > 0.0f) v = g.sweep > 0.0f ? g.radius / s : -g.radius / s;
      }
      break;
    default:
      // An item that is neither line nor bezier makes lineendangle set a message, and then nothing
      // is pushed below.
      if (found) v = lineendangle(item, number == PV_FLINEAT ? 0 : 1);
      break;
  }
  // Deleted before the message is tested, so the copy is released on failure as well.
  if (item != nullptr) ideleteitem_impl(&item);
  if (msgok()) pushreal(v);
}

int termkey() {
  switch (gterminal.termkey) {
    case 3: return 1;
    case 29: return 2;
    case 30: return 3;
    case 31: return 4;
    case 10: return 5;
    // Every key code without a row above answers 6.
    default: return 6;
  }
}

const zdisplayentry* curdisplay() {
  // Displays are numbered from 1, and the number is used directly as the index. Outside the range
  // there is no current display, and callers test for null.
  const int d = gterminal.curdisplay;
  return d >= 1 && d <= kTerminalDisplays ? &gterminal.displays[d] : nullptr;
}

bool readingcommandfile() {
  const zwork_tag* w = gwork;
  // The range test guards the array access here and those in commandfileline and
  // commandfilecolumn, which index by the same level without checking it.
  return w->execlevel > 0 && w->execlevel < kExecLevels && w->execlevels[w->execlevel].filecode != 0;
}

// The line of the command in progress. A compiled file knows it from the
// code position of its level; a text file's reader keeps it as it reads.
int16_t commandfileline() {
  zwork_tag* w = gwork;
  const zexeclevel& level = w->execlevels[w->execlevel];
  const zfilecode* f = filecodeentry(level.filecode);
  // Without a code position, or with an unknown file, the line kept by the text reader is the
  // answer.
  if (f != nullptr && f->type != kFileText && level.codepos > 0)
    return static_cast<int16_t>(icodelinenumber(level.filecode, level.tocpos, level.codepos));
  return w->curlinenum;
}

// Where the command in progress starts within its line: a text file's
// reader notes it as it splits the line into statements.
int16_t commandfilecolumn() {
  zwork_tag* w = gwork;
  const zfilecode* f = filecodeentry(w->execlevels[w->execlevel].filecode);
  // Only a text file refreshes the kept column; any other file answers with the one noted last.
  if (f != nullptr && f->type == kFileText) w->expr.keptpos = w->stmtstart;
  return w->expr.keptpos;
}

float creatingversionvalue() {
  const zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->creatingversion <= 0) return 0.0f;
  // The number is stored as hundredths: a creating version of 10012 maps to 441 and reads as 4.41.
  return static_cast<float>(getcreatingversion(doc)) / 100.0f;
}

// The values that need nothing but a document's or the core's own records;
// false for the numbers handled elsewhere.
bool simplevalue(int number, float* v) {
  // Document and view may each be null. The rows that read them then give 0, so none of these
  // values sets a message for want of a document.
  zdoc_tag* doc = getcurdoc();
  const zview_tag* view = getcurview();
  const zdrawdefaults* d = doc != nullptr ? &doc->drawdefaults : nullptr;
  const zexprstate& x = gwork->expr;
  switch (number) {
    case PV_SCROLL: *v = gterminal.scroll; return true;
    case PV_SCALE:
      *v = doc != nullptr && doc->displayed != 0 && view != nullptr ? viewdeterminant(view) : 0.0f;
      return true;
    case PV_LTYPE: *v = d != nullptr ? d->linetype : 0; return true;
    case PV_LPOINTAGE: *v = d != nullptr ? d->pointage : 0; return true;
    case PV_BTYPE: *v = doc != nullptr ? doc->bridgetype : 0; return true;
    case PV_ORIENT: *v = d != nullptr ? degrees(d->textrotation) : 0; return true;
    case PV_SLANT: *v = d != nullptr ? degrees(d->textslant) : 0; return true;
    case PV_CTYPE: *v = doc != nullptr ? doc->creasetype : 0; return true;
    case PV_SELECTION: *v = gterminal.answercode; return true;
    // The seven numbers have to run parallel to the answer codes that start at kAnswerAccept. Just
    // the one matching the last answer reads 1, the others 0.
    case PV_ACCEPT: case PV_CANCEL: case PV_OVERVIEW: case PV_NEXT: case PV_PREVIOUS:
    case PV_RESET: case PV_REINIT:
      *v = gterminal.answercode == kAnswerAccept + (number - PV_ACCEPT) ? 1.0f : 0.0f;
      return true;
    case PV_NPARAMETER: {
      // The level is checked because it indexes the level table directly.
      const int level = gwork->execlevel;
      *v = level >= 0 && level <= kMaxExecLevel + 1 ? glevels.levels[level].passedcount : 0;
      return true;
    }
    // At most four digits remain, which a float holds exactly.
    case PV_PID: *v = static_cast<float>(igetpid_impl() % 10000); return true;
    case PV_NOTINIT: {
      const zdisplayentry* e = curdisplay();
      *v = e != nullptr && e->initialised == 0 && e->present != 0 ? 1.0f : 0.0f;
      return true;
    }
    case PV_EPOS: *v = readingcommandfile() ? commandfilecolumn() : 0; return true;
    case PV_ALIGNED: *v = 0; return true;
    case PV_VERSION: *v = static_cast<float>(korvidversion()); return true;
    case PV_REZOOM: *v = view != nullptr ? view->rezoom : 0; return true;
    case PV_MDISPLAY: *v = curdisplay() != nullptr ? gterminal.displayflag : 0; return true;
    case PV_BITMAPPED: *v = 1; return true;
    case PV_ZOOMSCALE: *v = gterminal.zoomscale; return true;
    case PV_I1UP: *v = doc != nullptr ? doc->curoneup : 0; return true;
    case PV_ITEM: *v = doc != nullptr ? doc->curitemnum : 0; return true;
    case PV_DELIM: *v = x.delimiter; return true;
    case PV_FOLLOWANG: *v = degrees(normangle(x.followangle)); return true;
    case PV_XPENDING: {
      int pending = 0;
      inputpending(&pending);
      *v = static_cast<float>(pending);
      return true;
    }
    case PV_KMVARNEXE: *v = 0; return true;
    case PV_TERMKEY: *v = static_cast<float>(termkey()); return true;
    case PV_NUNDO: *v = doc != nullptr ? static_cast<float>(doc->undo.undocount) : 0; return true;
    case PV_NREDO: *v = doc != nullptr ? static_cast<float>(doc->undo.redocount) : 0; return true;
    case PV_MOUSEMOD: {
      int mode = 0;
      getmousemode(&mode);
      *v = static_cast<float>(mode);
      return true;
    }
    case PV_SEED: *v = curdisplay() != nullptr ? curdisplay()->seed : 0; return true;
    case PV_DEFAULT: *v = 1e21f; return true;
    case PV_DBIMGTYPE: *v = 1; return true;
    // Names without a value of their own still give one real.
    case PV_ANOMCOUNT: case PV_ANOMSEL: case PV_ANOMALL: *v = 0; return true;
    case PV_OUTSCALE: *v = 0.5f; return true;
    case PV_KMEMULATE: *v = gterminal.emulation == 2 ? 1.0f : 0.0f; return true;
    case PV_LBSKG: *v = kLbsPerKg; return true;
    case PV_KGSSTON: *v = 907.18474f; return true;
    case PV_KGSLTON: *v = 1016.0469f; return true;
    case PV_SQMSQFT: *v = 0.09290304f; return true;
    case PV_LBSFTGM: *v = 4.8824277f; return true;
    case PV_FWSCALE: *v = x.sheetscale[0]; return true;
    case PV_FWYSCALE: *v = x.sheetscale[1]; return true;
    case PV_SIZE40: *v = doc != nullptr && doc->size40flag != 0 ? doc->size40 : 0; return true;
    case PV_PICKUPANG: *v = degrees(x.pickupangle); return true;
    case PV_PICKUPSX: *v = x.pickupsizex; return true;
    case PV_PICKUPSY: *v = x.pickupsizey; return true;
    case PV_VERLS: *v = creatingversionvalue(); return true;
    default: break;
  }
  // Consecutive numbers map to consecutive types: PV_SCUT is 120, the next one 121.
  if (number >= PV_SCUT && number <= PV_SCPEN) {
    *v = static_cast<float>(120 + number - PV_SCUT);
    return true;
  }
  // The same scheme starting at 140.
  if (number >= PV_LASER1 && number <= PV_LASER20) {
    *v = static_cast<float>(140 + number - PV_LASER1);
    return true;
  }
  // Tells measuredreal's caller to go on to the values that need measuring.
  return false;
}

// Lengths pushed through the current document's unit scale.
bool lengthvalue(int number) {
  // True means the number was recognised and dealt with, also when a message was set and nothing
  // pushed. Returning false in that case would let later code try the number again.
  zdoc_tag* doc = getcurdoc();
  const zexprstate& x = gwork->expr;
  float v = 0;
  switch (number) {
    // Without a document a plain 0 is pushed at once, since there is no scale to convert by.
    case PV_SIZE: if (doc == nullptr) return pushreal(0), true; v = doc->drawdefaults.textsize; break;
    case PV_FOLLOW: v = coresettings != nullptr ? coresettings->followgap : 0.0f; break;
    case PV_CWIDTH: if (doc == nullptr) return pushreal(0), true; v = doc->creasewidth; break;
    case PV_CLENGTH: if (doc == nullptr) return pushreal(0), true; v = doc->creaselength; break;
    case PV_TEXTSIZE: {
      const zview_tag* view = getcurview();
      // The screen text size is divided by the view's scale to give a world length. A size of 10
      // at scale 2 is 5; a scale of 0 is caught below before the division.
      const float det = view != nullptr ? viewdeterminant(view) : 0.0f;
      if (doc == nullptr || doc->displayed == 0 || view == nullptr || det == 0.0f)
        return pushreal(0), true;
      float size = 0;
      getscreentextsize(&size);
      v = size / det;
      break;
    }
    case PV_DKNIFE:
      // Only the low byte of the loaded field decides here; when it is 0 the value is 0.
      if (doc == nullptr || (doc->loaded & 0xff) == 0) return pushreal(0), true;
      dieknifevalue(&v);
      if (!msgok()) return true;
      break;
    case PV_DIESIZEX: case PV_DIESIZEY: case PV_LOWSIZEX: case PV_LOWSIZEY:
      // The comparison relies on the two PV_DIESIZE numbers coming before the PV_LOWSIZE ones.
      // Board 1 belongs to the former, board 2 to the latter.
      v = toolboardsize(number <= PV_DIESIZEY ? 1 : 2,
                        (number == PV_DIESIZEX || number == PV_LOWSIZEX) ? 'X' : 'Y');
      if (!msgok()) return true;
      break;
    case PV_UPPSIZEX: case PV_UPPSIZEY:
      v = layersize(":MSTRIP", "1..", "MSTRP.LASER", "MSTRP.EXPAND", number == PV_UPPSIZEY);
      break;
    case PV_FWSSIZEX: case PV_FWSSIZEY:
      v = layersize(":GUILL", "1..", "SEP.LASER", "SEP.LASO", number == PV_FWSSIZEY);
      break;
    case PV_CBSIZEX: case PV_CBSIZEY:
      v = layersize(":VARNISH", "0..", nullptr, nullptr, number == PV_CBSIZEY);
      break;
    case PV_CWIDTHWG: case PV_CWIDTHXG: {
      // Needed as an argument only; the figures returned in it are not used here.
      float figures[8] = {};
      v = creasewidthgrain(number == PV_CWIDTHXG, figures);
      if (!msgok()) return true;
      break;
    }
    // These positions are divided by the scale here and pushed as plain reals, so they also work
    // without a document, with 25.4 as the scale.
    case PV_PICKUPX: return pushreal(x.pickupx / scaleof(doc)), true;
    case PV_PICKUPY: return pushreal(x.pickupy / scaleof(doc)), true;
    case PV_PUTDOWNX: return pushreal(x.putdownx / scaleof(doc)), true;
    case PV_PUTDOWNY: return pushreal(x.putdowny / scaleof(doc)), true;
    default: return false;
  }
  pushlength(v);
  return true;
}

// The rule-length totals: mode and type-set text.
bool rulelengthvalue(int number) {
  struct zrow {
    int number, mode;
    const char* typeset;
  };
  static const zrow kRows[] = {
      {PV_LENRULE, 1, nullptr},  {PV_LENRULEXP, 2, nullptr}, {PV_LENCHOP, 3, "TYPE 96"},
      {PV_LENSTRIP, 3, "TYPE 93..94"}, {PV_DIEBLEN, 4, nullptr}, {PV_BRLEN, 5, "GENTYPE 218"},
      {PV_LOWBLEN, 6, nullptr},  {PV_FWSBLEN, 9, nullptr},   {PV_CBLEN, 10, nullptr},
  };
  // Nothing is pushed here after the call: rulelength has to deliver the result or a message
  // itself.
  for (const zrow& r : kRows) {
    if (r.number == number) {
      rulelength(r.mode, r.typeset);
      return true;
    }
  }
  return false;
}

}  // namespace

int getcreatingversion(const zdoc_tag* doc) {
  // A missing document counts as version 0 and so gives 300.
  const int v = doc != nullptr ? doc->creatingversion : 0;
  if (v < 10010) return 300;
  if (v == 10010) return 325;
  if (v <= 10012) return 441;
  if (v <= 10020) return 600;
  // Integer division drops the last digit: 10050 gives 1005 - 400 = 605, and 10059 the same.
  return v / 10 - 400;
}

float lineendangle(const zitem* item, int end) {
  // Reports the message and returns 0, so a caller has to test msgok before using the angle.
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) {
    setmsg("UILDAT");
    return 0.0f;
  }
  zcurveseg seg{};
  itemgeom(item, &seg);
  zcurvepoint at{};
  // End 0 takes the tangent at the start of the curve, any other value the one at its finish.
  curvepointtan(&seg, end == 0 ? 0.0f : 1.0f, &at);
  const zcoord_tag tangent{at.tx, at.ty};
  // A tangent of almost no length has no direction, so a fixed 90 degrees is given.
  if (std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y) < 1e-6f) return 90.0f;
  double a = std::atan2(static_cast<double>(tangent.y), static_cast<double>(tangent.x));
  // atan2 gives negative angles below the x axis; they are moved into 0 to 360, so a tangent of
  // (1, -1) reads 315.
  if (a < 0.0) a += 2.0 * M_PI;
  float deg = static_cast<float>(a / kDegToRad);
  // An angle just under a full turn can round up to 360 when it becomes a float, and it has to
  // read as 0.
  if (deg >= 360.0f) deg -= 360.0f;
  return deg;
}

bool pvrealvalue(int number, float* value) {
  // These two follow the layout under cost evaluation, while simplevalue reads the current
  // document. At a unit scale of 25.4 they give 1 and about 0.03937.
  if (number == PV_I || number == PV_M) {
    const zdoc_tag* doc = evaldoc();
    *value = doc == nullptr ? 0.0f : (number == PV_I ? 25.4f : 1.0f) / doc->unitscale;
    return true;
  }
  return simplevalue(number, value);
}

namespace {

// The statement in the command buffer, put back when the value is pushed.
// Measures read the design's variables by name (its grain, board weight,
// laser allowances), and a name is parsed in the command buffer: the
// statement that asked for the value would otherwise lose its text, and its
// undo record would keep the variable's name in its place, which redo cannot
// run.
class keptstatement {
 public:
  // The whole buffer is saved, not just the used length, so the text comes back exactly,
  // terminator included.
  keptstatement() : length_(gwork->cmdtextlen) { std::memcpy(text_, gwork->cmdtext, sizeof text_); }
  // Runs on each way out of the scope, also when a measure stopped with a message.
  ~keptstatement() {
    std::memcpy(gwork->cmdtext, text_, sizeof text_);
    gwork->cmdtextlen = length_;
  }
  // A second copy would write the old text back a second time, at some later moment.
  keptstatement(const keptstatement&) = delete;
  keptstatement& operator=(const keptstatement&) = delete;

 private:
  char text_[kCmdTextSize + 1];
  int16_t length_;
};

void measuredreal(int number);

}  // namespace

void pvreal(int number) {
  float v = 0.0f;
  // Values found here are pushed directly and spare the copy of the command buffer.
  if (pvrealvalue(number, &v)) return pushreal(v);
  // Must be declared before the measuring starts and live until it ends; its destructor puts the
  // statement back.
  const keptstatement kept;
  measuredreal(number);
}

namespace {

void measuredreal(int number) {
  zexprstate& x = gwork->expr;
  float v = 0.0f;
  // Both helpers finish the numbers they know, so only the remaining ones reach the switch.
  if (lengthvalue(number) || rulelengthvalue(number)) return;
  switch (number) {
    case PV_X:
    case PV_Y: {
      const zview_tag* view = digitised("UIDPOS");
      if (view != nullptr) pushlength(number == PV_X ? view->lastpoint.x : view->lastpoint.y);
      return;
    }
    case PV_A: {
      const zview_tag* view = digitised("UILCUR");
      if (view == nullptr) return;
      // An angle of 1e10 or more marks that none has been set.
      if (view->lastangle >= 1e10f) return setmsg("UIDANG");
      return pushreal(degrees(normangle(view->lastangle)));
    }
    case PV_L: {
      const zview_tag* view = digitised("UILCUR");
      if (view == nullptr) return;
      int n = 0;
      // Looks up the number of the item before the current one; 0 means there is none and becomes
      // a message.
      previtemnum(view->workenv.node, view->curitem, &n);
      if (!msgok()) return;
      if (n == 0) return setmsg("UIDLIN");
      // Item numbers are held as hundredths: 1234 is pushed as 12.34.
      return pushreal(static_cast<float>(n) / 100.0f);
    }
    case PV_C: {
      const zview_tag* view = digitised("UILCUR");
      if (view != nullptr) pushreal(static_cast<float>(view->curitem) / 100.0f);
      return;
    }
    case PV_ELINE:
      // Outside a command file the kept line is reset as well, so no old line number survives in
      // it.
      if (!readingcommandfile()) {
        x.keptline = 0;
        return pushreal(0.0f);
      }
      x.keptline = commandfileline();
      return pushreal(x.keptline);
    case PV_NSELECTED:
    case PV_NSELGERROR:
    case PV_NSELDERROR: {
      // The two error counts give 0 without a document; the plain count goes to countselected
      // regardless.
      if (number != PV_NSELECTED && getcurdoc() == nullptr) return pushreal(0.0f);
      int count = 0;
      countselected(number == PV_NSELECTED ? 0 : number == PV_NSELGERROR ? 2 : 3, &count);
      if (msgok()) pushreal(static_cast<float>(count));
      return;
    }
    case PV_FLINETYPE: case PV_FLINEPOI: case PV_FLINELEN: case PV_FLINERAD: case PV_FLINEAT:
    case PV_FLINEFIN:
      return foundline(number);
    case PV_SHTSIZEX: case PV_SHTSIZEY: case PV_SHTSIZEWG: case PV_SHTSIZEXG:
      return pushreal(sheetrow(number));
    case PV_CUTSIZEX:
    case PV_CUTSIZEY: {
      zdoc_tag* doc = evaldoc();
      zsize_tag e;
      // Also false for a null document, which makes the division below possible.
      if (!l1extent(doc, &e)) return pushreal(0.0f);
      return pushreal((number == PV_CUTSIZEX ? e.xmax - e.xmin : e.ymax - e.ymin) / doc->unitscale);
    }
    case PV_MANSIZEX: case PV_MANSIZEY: case PV_MANSIZEWG: case PV_MANSIZEXG: case PV_AREA:
    case PV_AREAH:
      v = manufacturingsize(number);
      if (msgok()) pushreal(v);
      return;
    case PV_RUN: {
      const zlayestim* c = getestimate();
      return pushreal(c != nullptr ? c->kind.runcount : 0.0f);
    }
    case PV_NUPD: return pushreal(static_cast<float>(nupcount(1)));
    case PV_NUPP: return pushreal(static_cast<float>(nupcount(2)));
    case PV_NUP: {
      // Takes the cost-centre document, then the estimated layout, then the current document, in
      // the same order as getestimate.
      zdoc_tag* doc = x.costcentredoc == nullptr && x.estimateddoc != nullptr ? x.estimateddoc : evaldoc();
      return pushreal(static_cast<float>(countl1oneups(doc)));
    }
    case PV_MKRT:
    case PV_MKRTA: {
      const zlayestim* c = getestimate();
      if (c == nullptr) return pushreal(0.0f);
      return pushreal(number == PV_MKRT ? c->kind.mkrtime : c->kind.mkrtime2);
    }
    case PV_RUNTIME: {
      const zlayestim* c = getestimate();
      // A speed of 0 gives a time of 0 instead of a division by zero: 12000 at a speed of 6000 is
      // 2.
      const float t = c != nullptr && c->kind.speed > 0.0f ? c->kind.runcount / c->kind.speed : 0.0f;
      return pushreal(t);
    }
    case PV_BRDWTG: case PV_BRDWTLBS: case PV_BRDCSTM: case PV_BRDCSTFT: case PV_BRDCSTKG:
    case PV_BRDCSTLBS:
      // Selectors 1 to 6 follow from the offset, so the six numbers have to stay consecutive in
      // the order boardcostvalue expects.
      return pushreal(boardcostvalue(number - PV_BRDWTG + 1));
    case PV_WEIGHTKG:
    case PV_WEIGHTLBS:
    case PV_APERTUREX:
    case PV_APERTUREY: {
      static const int kCodes[] = {kMeasureWeightKg, kMeasureWeightLbs};
      // The table is indexed only after both aperture numbers are ruled out, which keeps the
      // offset at 0 or 1.
      const int code = number == PV_APERTUREX   ? kMeasureApertureX
                       : number == PV_APERTUREY ? kMeasureApertureY
                                                : kCodes[number - PV_WEIGHTKG];
      // Measures the current document even while a cost centre is being evaluated for another one.
      v = layoutmeasure(getcurdoc(), code);
      if (msgok()) pushreal(v);
      return;
    }
    case PV_ITEMORD: case PV_ITEMDEL: case PV_NCOLOR: case PV_ITEMSCRAP: {
      // Translates the order of the numbers into selectors: the third, PV_NCOLOR, asks for
      // selector 4 and the fourth for 3.
      static const int kSelectors[] = {1, 2, 4, 3};
      v = estimateitemvalue(kSelectors[number - PV_ITEMORD]);
      if (msgok()) pushreal(v);
      return;
    }
    case PV_SHTTRIML: case PV_SHTTRIMR: case PV_SHTTRIMT: case PV_SHTTRIMB:
      return pushreal(trim(number));
    case PV_WASTEBLK:
    case PV_WASTEHBLK:
    case PV_WASTESHT:
    case PV_WASTEHSHT: {
      zdoc_tag* doc = getcurdoc();
      const bool second = number == PV_WASTEHBLK || number == PV_WASTEHSHT;
      // Outside a layout there is no sheet: the sheet rows give the waste of
      // the design's own box.
      if (!directlayout(doc)) {
        v = layoutmeasure(evaldoc(), second ? kMeasureWasteHoles : kMeasureWaste);
      } else if (number == PV_WASTEBLK || number == PV_WASTEHBLK) {
        // The block rows measure waste against the extent of ":L1", the sheet rows below against
        // the full sheet.
        zsize_tag e;
        v = l1extent(doc, &e) ? layoutwaste(doc, second, e.xmax - e.xmin, e.ymax - e.ymin) : 0.0f;
      } else {
        float w = 0, h = 0;
        layoutsheetsize(doc, &w, &h);
        v = layoutwaste(doc, second, w, h);
      }
      if (msgok()) pushreal(v);
      return;
    }
    case PV_NDESIGNS: case PV_NITEMS: case PV_NDESIGNSA: case PV_NITEMSA:
      return pushreal(designcounts(number));
    case PV_NCROSS: case PV_NBACK: case PV_GUTTERX: case PV_GUTTERY: {
      int across = 0, down = 0;
      float gx = 0, gy = 0;
      l1grid(evaldoc(), &across, &down, &gx, &gy);
      // A failed outline leaves the grid at zeros, which must not be pushed as if they were
      // counted.
      if (!msgok()) return;
      if (number == PV_NCROSS) return pushreal(static_cast<float>(across));
      if (number == PV_NBACK) return pushreal(static_cast<float>(down));
      // Gutters are world lengths and need the unit scale; the two counts above do not.
      return pushlength(number == PV_GUTTERX ? gx : gy);
    }
    case PV_NINKS: case PV_NQUANTITY: case PV_NCC: {
      const zlayestim* c = getestimate();
      if (c == nullptr) return pushreal(0.0f);
      // The number of cost centres is the length of the list, while inks and quantities are stored
      // figures.
      const int n = number == PV_NINKS ? c->ninks
                    : number == PV_NQUANTITY ? c->kind.nquantities
                                             : static_cast<int>(c->centres.size());
      return pushreal(static_cast<float>(n));
    }
    case PV_NPPRESSCC: return pushreal(static_cast<float>(costcentrepos(2, 2)));
    case PV_NDPRESSCC: return pushreal(static_cast<float>(costcentrepos(1, 1)));
    // Two kinds qualify here, and whichever comes first in the list gives the position.
    case PV_NITEM1CC: return pushreal(static_cast<float>(costcentrepos(4, 5)));
    case PV_MSIZE:
      v = markersize(getcurdoc());
      if (msgok()) pushreal(v);
      return;
    default:
      // The compiler makes no other number: the compiled code is damaged.
      setmsg("AICODE");
      return;
  }
}

}  // namespace
