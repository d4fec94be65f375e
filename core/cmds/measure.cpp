// LENgth, SIZe and ORIgin, and the measurements of the front end.
#include "core/cmds/measure.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/viewmarkers.h"

namespace {

// Measures rule lengths and extents, fits a transform to point pairs, and moves the origin of a
// design. Lengths and extents come from one search walk that passes each item to a small visitor
// adding up a total or a box. The verbs read their keywords into the global commandfilter and
// release it at the end, while most front-end functions build a filter of their own. Results stay
// in internal units until a verb prints them or stores them in variables, where they are divided
// by the document unit.
constexpr double kPi = 3.14159265358979323846;
constexpr float kEmptyExtent = 1e11f;

// An inside-out box: the minima lie above any real coordinate and the maxima below, so the first
// union replaces all four. extentempty tests against 1e10, well under the 1e11 set here.
void emptyextent(zsize_tag* e) { *e = zsize_tag{kEmptyExtent, -kEmptyExtent, kEmptyExtent, -kEmptyExtent}; }
bool extentempty(const zsize_tag& e) { return e.xmin >= 1e10f; }

bool isrule(const zitem* item) { return item->type == ITEM_LINE || item->type == ITEM_BEZIER; }

// Walks every item a search over the environment's section hands out; the
// visitor owns nothing (the copy goes back to the search after it).
template <typename Visit>
void walksearch(const zenviron* env, const zseldata* filter, bool cmdrefs, Visit visit, zoutstage* stages = nullptr) {
  zsearch* search = nullptr;
  if (cmdrefs)
    startcmdsearch(env, filter, 0, &identitytrans, stages, 2, &search);
  else
    startsearch(env, filter, nullptr, 0, &identitytrans, stages, 2, &search);
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    // Can null search when the last item has been handed out, which is why the pointer is tested
    // again by the loop and before endsearch.
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    // With a message set the item is not visited, but it is still given back below.
    if (msgok()) visit(item);
    // The visit only reads the copy: the search may write the next one into it.
    givebacksearchitem(search, &item);
  }
  if (search != nullptr) endsearch(&search);
}

float rulelengthof(const zenviron* env, const zseldata* filter) {
  float total = 0.0f;
  walksearch(env, filter, false, [&](const zitem* item) {
    if (isrule(item)) total += itemlength(item);
  });
  return total;
}

// Adds to *out without clearing it, so the caller must start from emptyextent or from a box to be
// enlarged.
void ruleextentof(const zenviron* env, const zseldata* filter, zsize_tag* out) {
  walksearch(env, filter, false, [&](const zitem* item) {
    if (!isrule(item)) return;
    zsize_tag e;
    itemextent(nullptr, item, 1, &e);
    unionextent(&e, out);
  });
}

bool sheetdocument(const zdoc_tag* doc) { return doc->docmode == 3 || doc->docmode == 6; }

// The section of an absolute path in the document, or false (no message).
bool docsection(zdoc_tag* doc, const char* path, zenviron* env) {
  zenviron root{};
  initenviron(doc, doc->rootsection, &root);
  char code[7] = "      ";
  // Reports its result in code; a blank first character means success, so the array starts as six
  // blanks and a terminator.
  lookupsection(static_cast<int>(std::strlen(path)), path, &root, env, code);
  const bool found = msgok() && code[0] == ' ' && env->node != nullptr;
  // Lets callers try sections that may not exist. It also drops a message that was set before the
  // call.
  clearmsg();
  return found;
}

// The type-set filter of the front end's measurements over the view's item
// numbers.
void typesetfilter(const char* typeset, zseldata* filter) {
  // An empty type set is passed on as null, so both forms mean the same to the callers.
  parsetypesetinview(filter, "0..2,100..", typeset != nullptr && typeset[0] != '\0' ? typeset : nullptr);
}

// A value already in document units, in the unit number format.
void outfield(float value, int width) { outreal(value, width, editunitscale()); }

}  // namespace

// ---------------------------------------------------------------- best fit

void bestfittrans(const zcoord_tag* from, const zcoord_tag* to, int n, float scale, ztransform_tag* out,
                  float* error) {
  *out = identitytrans;
  *error = 1e20f;
  // The outputs already hold the identity and an error of 1e20, which is what the caller gets for
  // no points. n must not exceed kMaxFitPoints, the size of the arrays below; igettrans_impl
  // checks that.
  if (n <= 0) return;
  // The two centroids are matched exactly, which leaves just a turn and a scale to find around
  // them.
  double fx = 0, fy = 0, tx = 0, ty = 0;
  for (int i = 0; i < n; ++i) {
    fx += from[i].x;
    fy += from[i].y;
    tx += to[i].x;
    ty += to[i].y;
  }
  fx /= n;
  fy /= n;
  tx /= n;
  ty /= n;
  auto polar = [](double dx, double dy, double* dist, double* angle) {
    *dist = std::sqrt(dx * dx + dy * dy);
    // A point on the centroid has no direction, so it gets a fixed one; its small distance adds
    // little to the weight.
    if (*dist < 1e-6) {
      *angle = kPi / 2;
      return;
    }
    *angle = std::atan2(dy, dx);
    if (*angle < 0) *angle += 2 * kPi;
  };
  double sumfrom = 0, sumto = 0;
  double diff[kMaxFitPoints] = {};
  double weight[kMaxFitPoints] = {};
  double lo = 1e30, hi = -1e30;
  for (int i = 0; i < n; ++i) {
    double df, af, dt, at;
    polar(from[i].x - fx, from[i].y - fy, &df, &af);
    polar(to[i].x - tx, to[i].y - ty, &dt, &at);
    sumfrom += df;
    sumto += dt;
    // The turn that this pair asks for, brought into -180 to 180 degrees.
    double d = at - af;
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    diff[i] = d;
    // Far points fix the direction better than near ones, so they count for more in the mean.
    weight[i] = df + dt;
    if (d < lo) lo = d;
    if (d > hi) hi = d;
  }
  double s = scale;
  // A scale under 0.005 asks for a fitted one, the ratio of the summed distances from the
  // centroids: 30 against 15 gives 2. If the source points all but coincide, 1 is used to avoid
  // dividing by almost nothing.
  if (scale < 0.005f) s = sumfrom <= 0.005 * sumto || sumfrom <= 0.0 ? 1.0 : sumto / sumfrom;
  // The differences straddle the half turn. 170 and -170 degrees would average to 0, though both
  // are near 180; raising the negative one to 190 gives the right mean of 180.
  if (hi - lo > kPi)
    for (int i = 0; i < n; ++i)
      if (diff[i] < 0) diff[i] += 2 * kPi;
  double wsum = 0, asum = 0;
  for (int i = 0; i < n; ++i) {
    wsum += weight[i];
    asum += weight[i] * diff[i];
  }
  const double angle = wsum > 0 ? asum / wsum : 0.0;
  const double c = std::cos(angle) * s;
  const double sn = std::sin(angle) * s;
  out->m11 = static_cast<float>(c);
  out->m12 = static_cast<float>(-sn);
  out->m21 = static_cast<float>(sn);
  out->m22 = static_cast<float>(c);
  // Chosen so that the turned and scaled source centroid lands on the target centroid.
  out->tx = static_cast<float>(tx - (c * fx - sn * fy));
  out->ty = static_cast<float>(ty - (sn * fx + c * fy));
  // With a fitted scale the error is not measured and stays at 1e20.
  if (scale < 0.005f) return;
  // The error is the mean distance between the moved source points and their targets.
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    zcoord_tag p;
    transpoint(from[i].x, from[i].y, out, &p);
    const float dx = std::fabs(p.x - to[i].x);
    const float dy = std::fabs(p.y - to[i].y);
    if (dy < (dx + 0.005f) * 1e-6f)
      sum += dx;
    else if (dx < (dy + 0.005f) * 1e-6f)
      sum += dy;
    else
      sum += std::sqrt(dx * dx + dy * dy);
  }
  *error = sum / static_cast<float>(n);
}

int igettrans_impl(const zcoord_tag* from, const zcoord_tag* to, int n, float scale, ztransform_tag* out,
                   float* error) {
  *out = identitytrans;
  *error = 1e20f;
  // Must be refused before the call, because bestfittrans keeps its per-point values in arrays of
  // that size.
  if (n > kMaxFitPoints) {
    setmsg("UIDSUR");
    return 0;
  }
  if (n <= 0 || from == nullptr || to == nullptr) {
    setmsg("UIDMIS");
    return 0;
  }
  bestfittrans(from, to, n, scale, out, error);
  return 1;
}

// ---------------------------------------------------------------- front-end lengths

float icalclinelength_impl(const char* typeset) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0.0f;
  zseldata filter{};
  iinitseldata_impl(&filter);
  // The view's item numbers pick layers of a sheet, not the one-ups and
  // rules inside the sheet's layers.
  if (sheetdocument(doc))
    parsetypeset(&filter, nullptr, typeset != nullptr && typeset[0] != '\0' ? typeset : nullptr);
  else
    typesetfilter(typeset, &filter);
  float total = 0.0f;
  if (sheetdocument(doc)) {
    // A sheet is measured as the sum of these three sections; one that the design lacks adds
    // nothing.
    for (const char* layer : {":L1", ":DIE", ":STRIP"}) {
      zenviron env{};
      if (docsection(doc, layer, &env)) total += rulelengthof(&env, &filter);
    }
  } else {
    zenviron root{};
    initenviron(doc, doc->rootsection, &root);
    total = rulelengthof(&root, &filter);
  }
  idelseldata_impl(&filter);
  return total;
}

float icalcmfglength_impl(const char* sections, const char* typeset, int /*options*/) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0.0f;
  zseldata filter{};
  iinitseldata_impl(&filter);
  parsetypeset(&filter, nullptr, typeset != nullptr && typeset[0] != '\0' ? typeset : nullptr);
  float total = 0.0f;
  bool listed = false;
  const char* p = sections != nullptr ? sections : "";
  // Splits the list at blanks and commas, where runs of separators count as one. A section named
  // twice is added twice, and an unknown one adds nothing.
  while (*p != '\0') {
    while (*p == ' ' || *p == ',') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != ',') ++p;
    const int length = static_cast<int>(p - start);
    if (length == 0) continue;
    listed = true;
    char name[132];
    // Too long for the buffer. The name still counts as listed, so a list holding nothing else
    // gives 0 and not the length of the whole design.
    if (length > 131) continue;
    std::memcpy(name, start, static_cast<size_t>(length));
    name[length] = '\0';
    zenviron env{};
    if (docsection(doc, name, &env)) total += rulelengthof(&env, &filter);
  }
  // No name at all, as with a null, empty or separators-only list: the whole design is measured.
  if (!listed) {
    zenviron root{};
    initenviron(doc, doc->rootsection, &root);
    total = rulelengthof(&root, &filter);
  }
  idelseldata_impl(&filter);
  return total;
}

float icalcsellength_impl(const zseldata* filter) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0.0f;
  zenviron root{};
  initenviron(doc, doc->rootsection, &root);
  return rulelengthof(&root, filter);
}

float icalcsellength_impl(const zselection* selection) {
  if (selection == nullptr) return 0.0f;
  // References can overlap, for example an item picked by itself and again through its section;
  // the set makes each item count once.
  std::unordered_set<const zitem*> counted;
  float total = 0.0f;
  // A std::function because the lambda calls itself to go down both branches of the tree.
  std::function<void(const zitemtree*)> add = [&](const zitemtree* node) {
    if (node == nullptr) return;
    if (node->kind == TREE_LEAF) {
      if (node->item != nullptr && isrule(node->item) && counted.insert(node->item).second)
        total += itemlength(node->item);
      return;
    }
    // An include shows another document's items, which are not selected.
    if (node->kind == TREE_INCLUDE) return;
    add(node->left);
    add(node->right);
  };
  foreachrefnode(selection->refs, [&](const zselitemref&, zitemtree*, int, zitemtree* node) { add(node); });
  return total;
}

bool icalcextent_impl(const char* typeset, zsize_tag* extent) {
  *extent = zsize_tag{0, 0, 0, 0};
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  if (sheetdocument(doc)) {
    zsize_tag e{};
    // A sheet has its size taken from its own layout, so the type set plays no part in this
    // branch.
    const int found = igetl1size_impl(doc, &e);
    if (found == 0 || !msgok()) {
      clearmsg();
      return false;
    }
    *extent = e;
    return true;
  }
  zseldata filter{};
  iinitseldata_impl(&filter);
  typesetfilter(typeset, &filter);
  zsize_tag e;
  emptyextent(&e);
  zenviron root{};
  initenviron(doc, doc->rootsection, &root);
  ruleextentof(&root, &filter, &e);
  idelseldata_impl(&filter);
  // Nothing matched: *extent keeps the zeros set at the start and the result is false.
  if (extentempty(e)) return false;
  *extent = e;
  return true;
}

// ---------------------------------------------------------------- verbs

void addspecialrulerange(const zseldata* filter, zseldata* out) {
  iinitseldata_impl(out);
  icopyseldata_impl(filter, out);
  zselblock* types = findselblock(out, SELK_TYPES);
  // A filter without type ranges doesn't limit types, so the special rules pass already.
  if (types == nullptr) return;
  // Stops when a range lying inside 41 to 79 is present: a filter that names type 45 keeps its own
  // choice, while one for 2 to 3 gets the whole range added.
  for (const zselblock* r = types; r != nullptr; r = r->nextrange)
    if (r->u.i.rangefrom >= 41 && r->u.i.rangeto <= 79) return;
  appendselrange(out, SELK_TYPES, 41, 79);
}

// Returns a length, or with count the number of items; section items and section ends are not
// counted. The stages go to the search, so the caller must not free them after the call; cmdlength
// clears its pointer for that reason.
float measureitems(const zenviron* env, bool count, bool /*window*/, zoutstage* stages) {
  float total = 0.0f;
  auto add = [&](const zitem* item) {
    if (isrule(item))
      total += count ? 1.0f : itemlength(item);
    else if (count && item->type != ITEM_SECTION && item->type != ITEM_SECEND)
      total += 1.0f;
  };
  if (stages == nullptr) {
    walksearch(env, &commandfilter, true, add);
    return total;
  }
  // The stages make plain rules out of special ones: the search lets the
  // special rules through so that what they become can pass the filter.
  zseldata wide{};
  addspecialrulerange(&commandfilter, &wide);
  zdoc_tag* doc = env != nullptr && env->document != nullptr ? env->document : getcurdoc();
  // The widened filter also lets through special rules that stayed as they were, so each resulting
  // item is tested again with the user's own filter.
  walksearch(env, &wide, true, [&](const zitem* item) {
    if (itempassesselfilter(doc, commandfilter, item)) add(item);
  }, stages);
  idelseldata_impl(&wide);
  return total;
}

void measureextent(const zenviron* env, const ztransform_tag* transform, zsize_tag* extent, zoutstage* stages) {
  emptyextent(extent);
  const bool identity = transform == nullptr || (transisidentity(transform) && transform->m12 == 0.0f);
  // A whole section needs no walk: its node keeps the union of what lies
  // below it. A turn other than a quarter one would only give the box's hull.
  const bool squareturn = transform == nullptr || std::fabs(transform->m11) <= 1e-5f || std::fabs(transform->m12) <= 1e-5f;
  const zkeyslot& refs = keyslot(kFreeValuesKey);
  // The stored extent holds for the whole section, so any filter, window or item reference rules
  // it out, as do stages, which change the items.
  if (stages == nullptr && squareturn && env != nullptr && env->node != nullptr && commandfilter.blocks == nullptr &&
      commandfilter.windows == nullptr && seldataallkinds(&commandfilter) && !haskey(KEY_WINDOW) &&
      refs.textcount == 0 && refs.valuecount == 0) {
    zsize_tag e = env->node->extent;
    // *extent was set to the empty box at the top and stays so.
    if (isextentempty(&e)) return;
    // The order matters: the node's box goes through the section's placement first and through the
    // command's transform after that.
    if (env->hastransform) itransextent_impl(&env->transform, &e, &e);
    if (!identity) itransextent_impl(transform, &e, &e);
    *extent = e;
    return;
  }
  walksearch(env, &commandfilter, true, [&](const zitem* item) {
    // Section marks, construction lines and masks don't count towards the size.
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND || item->type == ITEM_CONLINE ||
        item->type == ITEM_MASK)
      return;
    zsize_tag e;
    if (identity) {
      itemextent(getcurdoc(), item, 1, &e);
    } else {
      // The search may reuse its item, so the transform is applied to a copy, which is deleted
      // again. Measuring the turned item gives a tight box, unlike turning its box.
      zitem* copy = icopyitem_impl(item);
      itranspitem_impl(transform, copy);
      itemextent(getcurdoc(), copy, 1, &e);
      ideleteitem_impl(&copy);
    }
    unionextent(&e, extent);
  }, stages);
}

void cmdlength() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const bool count = haskey(KEY_LN);
  zstageholder stages{};
  buildstages(doc, &stages);
  if (!msgok()) return;
  initselfilter(doc, 0);
  zenviron env{};
  if (msgok()) getcmdsection(&env, 0);
  float total = 0.0f;
  if (msgok()) {
    total = measureitems(&env, count, haskey(KEY_WINDOW), stages.first);
    // measureitems has passed the stages to the search; clearing the pointer keeps the line below
    // from freeing them a second time. That line serves the case where an error came before the
    // measuring.
    stages.first = nullptr;
  }
  if (stages.first != nullptr) freestages(doc, &stages.first);
  if (msgok()) {
    // A count is a plain number and is not divided by the unit; rounding makes the float total
    // whole.
    if (count)
      total = std::trunc(total + 0.5f);
    else
      total /= doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    if (haskey(KEY_VARIABLE)) {
      const zparsedcmd& pc = gwork->parsedcmd;
      if (pc.varnamecount < 1) {
        setmsg("UIDMIS");
      } else {
        definecmdvars(doc);
        if (msgok()) setrealvar(doc, &pc.varnames[0], 1, total);
      }
    } else {
      flushoutline();
      outtext(count ? "Number of items =" : "Total length =");
      if (total < 1e10f)
        outreal(total, 1, doc->unitscale);
      else
        outtext(" BIG");
      newline();
    }
  }
  // Holds the command's message over the clean-up calls that follow.
  zkeepmsg keep;
  idelseldata_impl(&commandfilter);
  releasedocref(&env);
}

void cmdsize() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  initselfilter(doc, 0);
  // STRetch is read with the transform here.
  zstageholder stages{};
  if (msgok()) buildstages(doc, &stages, false);
  ztransform_tag t = identitytrans;
  if (msgok()) getcmdtransform(&t);
  zenviron env{};
  if (msgok()) getcmdsection(&env, 0);
  zsize_tag e{};
  if (msgok()) {
    measureextent(&env, &t, &e, stages.first);
    // Given up to the search, as in cmdlength.
    stages.first = nullptr;
  }
  if (stages.first != nullptr) freestages(doc, &stages.first);
  if (msgok()) {
    // An empty selection reports zeros, not the huge inside-out values.
    if (extentempty(e)) e = zsize_tag{0, 0, 0, 0};
    const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    if (haskey(KEY_VARIABLE)) {
      const zparsedcmd& pc = gwork->parsedcmd;
      if (pc.varnamecount < 4) {
        setmsg("UIDMIS");
      } else {
        definecmdvars(doc);
        const float values[6] = {e.xmin / unit, e.ymin / unit, e.xmax / unit, e.ymax / unit,
                                 (e.xmax - e.xmin) / unit, (e.ymax - e.ymin) / unit};
        // The overall sizes need all six names; with five, the first four are set and the fifth is
        // left alone.
        const int n = pc.varnamecount >= 6 ? 6 : 4;
        for (int i = 0; i < n && msgok(); ++i) setrealvar(doc, &pc.varnames[i], 1, values[i]);
      }
    } else {
      outline("       Min      Max    Overall");
      outtext("X: ");
      outfield(e.xmin / unit, 8);
      outtext(" ");
      outfield(e.xmax / unit, 8);
      outtext(" ");
      outfield((e.xmax - e.xmin) / unit, 9);
      newline();
      outtext("Y: ");
      outfield(e.ymin / unit, 8);
      outtext(" ");
      outfield(e.ymax / unit, 8);
      outtext(" ");
      outfield((e.ymax - e.ymin) / unit, 9);
      newline();
    }
  }
  zkeepmsg keep;
  idelseldata_impl(&commandfilter);
  releasedocref(&env);
}

// Applies the transform to all contents of the design and then to what the view remembers in
// design coordinates. cmdorigin passes the inverse of the user's transform.
void moveorigin(const ztransform_tag* transform) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Changed items are written back for at most this many depths.
  constexpr int kMaxOriginDepth = 50;
  // Tested before anything changes, so a design nested too deeply is refused untouched.
  if (sectionnesting(doc->rootsection) >= kMaxOriginDepth) {
    setmsg("UWSLEV");
    return;
  }
  zenviron root{};
  initenviron(doc, doc->rootsection, &root);
  openundostep(doc);
  // The items are recorded twice, before and after the change, so the step holds both states. If
  // the first record fails, the function returns with the design unmoved.
  undorecorditems(doc, &root, 0, kMaxItemNumber, true, true);
  if (!msgok()) return;
  transformsectiontree(transform, doc->rootsection);
  undorecorditems(doc, &root, 0, kMaxItemNumber, false, true);
  doc->tempchanged = 1;
  zview_tag* view = getcurview();
  // Without a view there is no position or display to adjust; the design itself has been moved
  // already.
  if (view == nullptr) return;
  zcoord_tag p;
  transpoint(view->lastpoint.x, view->lastpoint.y, transform, &p);
  view->lastpoint = p;
  // An angle of 1e10 or more means that none is set. The direction goes through the turning part
  // of the transform without the shift: for a quarter turn, angle 0 becomes the vector (0, 1) and
  // so 90 degrees. Negative results are lifted into the range from 0 to a full turn.
  if (view->lastangle < 1e10f) {
    const float c = std::cos(view->lastangle), s = std::sin(view->lastangle);
    const float dx = transform->m11 * c + transform->m12 * s;
    const float dy = transform->m21 * c + transform->m22 * s;
    float a = std::atan2(dy, dx);
    if (a < 0.0f) a += 6.2831855f;
    view->lastangle = a;
  }
  // Areas still to repaint follow the design they were taken from.
  for (zboxnode* b = view->overlayareas; b != nullptr; b = b->next)
    if (!isextentempty(&b->box)) itransextent_impl(transform, &b->box, &b->box);
  if (doc->displayed != 0) {
    // The picture stays where it was: the display maps the moved design
    // onto the same place.
    ztransform_tag back;
    inverttrans(transform->tx, transform->ty, transform->m11, transform->m12, transform->m21, transform->m22,
                &back);
    // back is applied before the display transform. After a shift by 10, a point from 5 lies at
    // 15; back returns it to 5, and it is drawn where it was.
    iaddtrans_impl(back, view->disptrans1, &view->disptrans1);
    iaddtrans_impl(back, view->disptrans2, &view->disptrans2);
    // The origin mark leaves the old origin (now at the moved place) for
    // the new one.
    if (view->originoption != 0) {
      zcoord_tag old;
      transpoint(0.0f, 0.0f, transform, &old);
      drawmarkerpair(0, 1e10f, 1e10f, old.x, old.y, 0.0f, 0.0f);
      // A mark the device cannot take back does not undo the move.
      clearmsg();
    }
  }
}

void cmdorigin() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  idelseldata_impl(&commandfilter);
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  ztransform_tag inverse;
  // Moving the origin to (10, 5) means that the contents move by (-10, -5) relative to it, so the
  // inverse is what gets applied.
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inverse);
  moveorigin(&inverse);
}
