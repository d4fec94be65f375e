// Moving layouts between the estimator and the sheet: a found layout made
// current rebuilds the one-ups of ":L1" and the layout variables, and the
// one-ups placed on the sheet are read back into a layout record; with the
// layout measures that costing needs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/itemextent.h"
#include "korvid/context.h"

namespace {

// Clears the message a failed lookup leaves, so that an absent variable reads as 0 and doesn't
// trip a later msgok() test.
bool hasreal(zdoc_tag* doc, const char* name, float* v) {
  if (getrealvarbyname(doc, name, v) != 0) return true;
  clearmsg();
  *v = 0.0f;
  return false;
}

// Matches by record pointer, not by name; -1 means the design isn't among the context's records.
int designindex(const zlayestim* c, const zlaydesign* d) {
  for (int k = 0; k < c->ndesigns; ++k)
    if (c->designrecs[k] == d) return k;
  return -1;
}

// The design's position among the layout's files (LAY.FIL%d., 1-based).
int fileindex(zdoc_tag* doc, const zdoc_tag* design) {
  const int files = getroundvarbyname(doc, "LAY.N1UPS");
  clearmsg();
  char var[48];
  char name[kVarTextSize + 1];
  for (int f = 1; f <= files && f <= 1000; ++f) {
    std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", f);
    if (gettextvarbyname(doc, var, name, kVarTextSize) != 0 && samedesignname(name, design->docfilename))
      return f;
    clearmsg();
  }
  // Files are numbered from 1, so 0 is free to mean "not listed"; setcurrentlayout skips such
  // designs.
  return 0;
}

}  // namespace

// Works out how the design stands in the layout (turned, mirrored) and refreshes what depends on
// that: transform, extent, outline and areas. An index out of range changes nothing.
void preparedesign(zdoc_tag* doc, int index) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || index < 0 || index >= c->ndesigns) return;
  zlaydesign* d = c->designrecs[index];
  zdoc_tag* dd = d->document;
  float lg = 0, dg = 0, ls = 0, ds = 0;
  hasreal(doc, "GRAIN", &lg);
  // A design with no GRAIN of its own takes the layout's, so the two can't differ; SIDE falls back
  // the same way below.
  if (!hasreal(dd, "GRAIN", &dg)) dg = lg;
  hasreal(doc, "SIDE", &ls);
  if (!hasreal(dd, "SIDE", &ds)) ds = ls;
  const bool differ = static_cast<int>(lg) != static_cast<int>(dg);
  // An align above 1 inverts the test. Grains 1 and 2 turn the design when align is 1 but not when
  // it is 2; equal grains do the reverse. A grain below 1 on either side never turns it.
  const bool turned = lg >= 1.0f && dg >= 1.0f && (c->align > 1 ? !differ : differ);
  // Only opposite signs mirror. A SIDE of 0, or one taken over from the layout, gives a product
  // that isn't negative.
  const bool mirrored = ls * ds < 0.0f;
  d->crossgrain = turned ? 1 : 0;
  d->flipped = mirrored ? 1 : 0;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  if (turned) t = ztransform_tag{0, 0, 0, -1, 1, 0};
  if (mirrored) {
    t.m11 = -t.m11;
    t.m21 = -t.m21;
  }
  // The stored order is tx, ty, m11, m12, m21, m22; code reading d->transform has to keep to it.
  const float m[6] = {t.tx, t.ty, t.m11, t.m12, t.m21, t.m22};
  std::memcpy(d->transform, m, sizeof m);
  zsize_tag e{0, 0, 0, 0};
  // An empty root extent has xmin above xmax. It is not transformed, and the design then gets zero
  // sizes and a zero box area.
  if (dd != nullptr && dd->rootsection != nullptr && dd->rootsection->extent.xmin <= dd->rootsection->extent.xmax)
    itransextent_impl(&t, &dd->rootsection->extent, &e);
  d->extent[0] = e.xmin;
  d->extent[1] = e.xmax;
  d->extent[2] = e.ymin;
  d->extent[3] = e.ymax;
  // Taken after the transform: height is the span in x and length the span in y, so a turned
  // design has them exchanged.
  d->height = e.xmax - e.xmin;
  d->length = e.ymax - e.ymin;
  d->boxarea = d->height * d->length;
  // Nest lists and picks belong to the previous transform and are dropped before the outline is
  // made anew.
  for (auto& side : d->nests)
    for (auto& list : side) releasenestlist(&list);
  for (auto& side : d->chosen)
    for (auto& pick : side) pick = nullptr;
  d->outline.wantvariants = c->usebleed != 0 ? 1 : 0;
  if (dd != nullptr) designoutlinerecord(dd, kOutlineWith99, mirrored, &t, 0.0f, &d->outline);
  edgepositions(d);
  // Half the sum of the two nest gains comes off the length. Length 100, gains 6 and 2 and height
  // 50 give (100 - 4) * 50 = 4800, against a box area of 5000.
  d->effectivearea = (d->length - (d->nestgains[0] + d->nestgains[1]) / 2.0f) * d->height;
}

// Layouts count from 1; a number below 1 or past the end of the list gives null.
zlayout* getlayout(zdoc_tag* doc, int n) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || n < 1) return nullptr;
  zlayout* r = c->layouts;
  // Quantities sharing one layout: each sees it with its own run.
  if (c->nquant > 1 && c->nupopt == 1) {
    if (r == nullptr || n > c->nquant || n > kEstMaxQuantities) return nullptr;
    // The one shared record is overwritten here, so the run and fixed values from an earlier call
    // with another n are gone after this one.
    r->run = c->quantityruns[n - 1];
    r->fixed = c->quantityfixed[n - 1];
    return r;
  }
  for (int k = 1; r != nullptr && k < n; ++k) r = r->next;
  return r;
}

// Returns 1 when layout n became current, otherwise 0. Without rebuild the ":L1" layer and the NG1
// counts stay as they are, while the run, the sheet size and the context's current layout still
// change.
int setcurrentlayout(zdoc_tag* doc, int n, bool rebuild) {
  zlayestim* c = getestimatecontext(doc);
  zlayout* r = getlayout(doc, n);
  // getlayout gives null for a missing context too, so this test also covers c.
  if (r == nullptr) return 0;
  int filecount[kEstMaxDesigns] = {};
  if (rebuild) {
    zitemtree* l1 = layoutlayer(doc, ":L1");
    if (l1 == nullptr) {
      // The message is left set for the caller, and nothing has been changed yet.
      setmsg("USNNOT");
      return 0;
    }
    cleartreenode(l1);
    l1->kind = TREE_SECTION;
    int placed[kEstMaxItems] = {};
    for (int k = 1; k <= r->nups && k <= kLayMaxUps; ++k) {
      const zlayposition& p = r->positions[k - 1];
      // A skipped position still uses up its k, so the nodes keep the number of their position:
      // with the second skipped, N1 is followed by N3.
      if (p.group < 0 || p.group >= c->ngroups) continue;
      const zlaygroup* g = c->groups[p.group];
      const zlaydesign* d = g->design;
      if (d == nullptr || d->document == nullptr) continue;
      const int di = designindex(c, d);
      if (di >= 0) ++filecount[di];
      // A reversed one-up gets a half turn, which negates both non-zero terms of the upright or
      // cross-grain matrix.
      const float s = p.reversed != 0 ? -1.0f : 1.0f;
      ztransform_tag t{p.across, p.along, s, 0, 0, s};
      if (d->crossgrain != 0) t = ztransform_tag{p.across, p.along, 0, -s, s, 0};
      // preparedesign negates both m11 and m21 to mirror. One of them is zero here, so changing
      // the other has the same effect.
      if (d->flipped != 0) {
        if (d->crossgrain != 0) t.m21 = -t.m21;
        else t.m11 = -t.m11;
      }
      // Found layouts turned for the sheet's orientation stand turned on it.
      if (c->align >= 2) {
        // turntransform turns the offset along with the matrix, but the position must stay as
        // found, so it is put back afterwards.
        t.tx = t.ty = 0.0f;
        turntransform(&t, d->flipped != 0);
        t.tx = p.across;
        t.ty = p.along;
      }
      int printitem = 0;
      // Hands the position to the first item of its group with ups left. With items of 3 and 2
      // ups, positions one to three go to the first, four and five to the second, and a sixth
      // would keep 0.
      for (int i = 0; i < c->nitems; ++i) {
        if (c->items[i]->group != p.group || placed[i] >= r->itemups[i]) continue;
        printitem = c->items[i]->id;
        ++placed[i];
        break;
      }
      char name[16];
      std::snprintf(name, sizeof name, "N%d", k);
      zitemtree* node = newnamedtreenode(name);
      node->kind = TREE_INCLUDE;
      node->firstnum = node->lastnum = static_cast<int16_t>(100 * k);
      makeincludeplacement(node, d->document->docfilename, &t, doc);
      // The print item travels in classcode; readsheetlayout uses it to find the item again.
      node->header->classcode = static_cast<int16_t>(printitem);
      ijointree_impl(node, l1);
    }
  }
  setrealvarbyname(doc, "LAY.RUN", static_cast<float>(r->run));
  if (rebuild) {
    for (int d = 0; d < c->ndesigns; ++d) {
      const int f = fileindex(doc, c->designrecs[d]->document);
      if (f < 1) continue;
      char var[48];
      std::snprintf(var, sizeof var, "LAY.FIL%d.NG1", f);
      // Designs with no one-up placed get a 0 here, which replaces a count left by the previous
      // layout.
      setrealvarbyname(doc, var, static_cast<float>(filecount[d]));
    }
  }
  c->curlayout = n;
  c->run = r->run;
  c->best = r;
  const float scale = layoutunitscale(doc);
  // The record's sizes are divided by the layout unit scale for the variables, which are set
  // before the sheet is made.
  setrealvarbyname(doc, "LAY.SHT1.SIZEX", r->sizeacross / scale);
  setrealvarbyname(doc, "LAY.SHT1.SIZEY", r->sizealong / scale);
  imakesheet_impl(doc);
  c->costrun = 0;
  clearmsg();
  return 1;
}

// With n of 1 or more the existing layout n is refilled from the sheet; with a lower n a new
// record replaces the whole layout list.
void readsheetlayout(zdoc_tag* doc, int n) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  float w = 0.0f, h = 0.0f;
  layoutsheetsize(doc, &w, &h);
  clearmsg();
  zitemtree* l1 = layoutlayer(doc, ":L1");
  if (l1 == nullptr) {
    setmsg("USNNOT");
    return;
  }
  zlayout* r = n >= 1 ? getlayout(doc, n) : newlayoutrecord();
  if (r == nullptr) return;
  // An existing record still holds its old counts, and the walk below only adds to them.
  r->nups = 0;
  std::memset(r->itemups, 0, sizeof r->itemups);
  std::memset(r->groupups, 0, sizeof r->groupups);
  forsectionentries(l1, [&](zitemtree* node) {
    if (node->kind != TREE_INCLUDE || node->header == nullptr || node->header->placement == nullptr) return true;
    if (r->nups >= kLayMaxUps) return false;
    const zplacement* p = node->header->placement;
    const int printitem = node->header->classcode;
    int item = -1;
    for (int i = 0; i < c->nitems; ++i) {
      const zlaydesign* d = c->items[i]->design;
      if (d == nullptr || d->document != p->document) continue;
      const int id = c->items[i]->id;
      // An item with id 0 answers to print item 1. There is no break, so the last match wins.
      if (id == printitem || (id == 0 && printitem == 1)) item = i;
    }
    // Without a match on the print item, the document alone decides, again with the last match
    // winning.
    if (item < 0)
      for (int i = 0; i < c->nitems; ++i)
        if (c->items[i]->design != nullptr && c->items[i]->design->document == p->document) item = i;
    zlayposition& pos = r->positions[r->nups++];
    const int group = item >= 0 ? c->items[item]->group : -1;
    // A one-up that matches no item is filed under group 0 but not counted in groupups or itemups,
    // so nups can exceed their sums.
    pos.group = static_cast<int16_t>(group < 0 ? 0 : group);
    if (group >= 0) ++r->groupups[group];
    if (item >= 0) ++r->itemups[item];
    pos.across = p->transform.tx;
    pos.along = p->transform.ty;
    const ztransform_tag& t = p->transform;
    // The larger of m11 and m12 shows whether the one-up stands on a quarter turn; the sign of m12
    // or m22 then shows the reversal. Mirroring negates only m11 and m21, so it doesn't disturb
    // the signs read here.
    pos.reversed = std::fabs(t.m12) > std::fabs(t.m11) ? (t.m12 > 0.0f ? 1 : 0) : (t.m22 < 0.0f ? 1 : 0);
    return true;
  });
  r->sizeacross = w;
  r->sizealong = h;
  c->searchups = r->nups;
  if (n < 1) {
    // The old list goes before the new record takes its place; best must be set again as it may
    // point into that list.
    releaselayoutlist(&c->layouts);
    r->next = nullptr;
    r->run = c->run;
    r->offered = 0;
    r->fixed = 0;
    c->layouts = r;
    c->best = r;
    c->curlayout = 1;
    // The sheet as read bounds each group's share of a composition set.
    for (int g = 0; g < c->ngroups && g < kEstMaxGroups; ++g) c->groupmax[g] = r->groupups[g];
    // Running offsets, one entry more than there are groups: shares of 3, 2 and 4 give 0, 3, 5, 9.
    c->groupfirst[0] = 0;
    for (int g = 0; g < c->ngroups && g < kEstMaxGroups; ++g)
      c->groupfirst[g + 1] = static_cast<int16_t>(c->groupfirst[g] + c->groupmax[g]);
  } else {
    c->curlayout = n;
  }
}

// Adds up the lengths of the lines and beziers that the search finds under the environment's node;
// without a node the result is 0.
float rulelength(const zenviron* env) {
  if (env == nullptr || env->node == nullptr) return 0.0f;
  zseldata rules{};
  parsetypeset(&rules, "0..2,100..", "1..13");
  double total = 0.0;
  zsearch* s = nullptr;
  if (msgok()) startnearsearch(env, nullptr, 0.005f, &rules, 0, nullptr, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) total += itemlength(item);
    // Each item the search hands out is released here once measured.
    ideleteitem_impl(&item);
  }
  idelseldata_impl(&rules);
  clearmsg();
  return static_cast<float>(total);
}

float designrulelength(zlaydesign* design) {
  if (design == nullptr) return 0.0f;
  zdoc_tag* d = design->document;
  // Reset before the checks, so a design without a document doesn't keep an earlier length.
  design->rulelength = 0.0f;
  if (d == nullptr || d->rootsection == nullptr) return 0.0f;
  zenviron env{};
  initenviron(d, d->rootsection, &env);
  design->rulelength = rulelength(&env);
  return design->rulelength;
}

float currentrulelength(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c != nullptr && c->nquant > 1 && c->layouts != nullptr) {
    const zlayout* r = getlayout(doc, c->curlayout);
    if (r == nullptr || c->ndesigns < 1 || c->designrecs[0] == nullptr) return 0.0f;
    // Uses the length stored by designrulelength, which must have run first, rather than measuring
    // the sheet: 8 ups of a design with 120 give 960.
    return static_cast<float>(r->itemups[0]) * c->designrecs[0]->rulelength;
  }
  zitemtree* l1 = layoutlayer(doc, ":L1");
  clearmsg();
  if (l1 == nullptr) return 0.0f;
  zenviron env{};
  initenviron(doc, l1, &env);
  return rulelength(&env);
}

// Replaces arcs in the list by straight chords that stray from the arc by about the deviation at
// most. Beziers and straight lines are passed over.
void chordarcs(zitem** list, float deviation) {
  if (list == nullptr) return;
  zitem** link = list;
  while (*link != nullptr) {
    zitem* item = *link;
    if (item->type != ITEM_LINE || asline(item)->geom.radius <= 0.0f) {
      link = &item->next;
      continue;
    }
    const zgeomline g = asline(item)->geom;
    // Cosine of half the angle one chord may span. It is not positive once the deviation reaches
    // the radius, and a single chord then does.
    const double x = 1.0 - static_cast<double>(deviation) / g.radius;
    int n = 1;
    if (x > 0.0) {
      const double step = 2.0 * std::atan2(std::sqrt(1.0 - x * x), x);
      // Adding 0.95 before truncation rounds up unless the excess is under 0.05. Radius 100 and
      // deviation 0.5 give a step of about 0.2, so a quarter circle yields 7.85 + 0.95 = 8.8, cut
      // to 8 chords.
      const double count = step > 0.0 ? std::fabs(static_cast<double>(g.sweep)) / step + 0.95 : 1.0;
      n = count < 1.0 ? 1 : count > 100000.0 ? 100000 : static_cast<int>(count);
    }
    if (n == 1) {
      zgeomline& l = asline(item)->geom;
      // A radius of zero or less marks a straight line, as the test at the top of the loop reads
      // it.
      l.radius = -1.0f;
      l.length = pointdistance({l.startx, l.starty}, {l.endx, l.endy});
      link = &item->next;
      continue;
    }
    // n chords, each a copy of the arc, their ends turned about the centre.
    zitem* after = item->next;
    item->next = nullptr;
    const double a0 = std::atan2(static_cast<double>(g.starty - g.centrey), static_cast<double>(g.startx - g.centrex));
    zitem* head = nullptr;
    zitem* tail = nullptr;
    zcoord_tag from{g.startx, g.starty};
    for (int k = 1; k <= n; ++k) {
      const double a = a0 + static_cast<double>(g.sweep) * k / n;
      // The last chord takes the arc's own end point, so rounding opens no gap to the next item.
      const zcoord_tag to = k == n ? zcoord_tag{g.endx, g.endy}
                                   : zcoord_tag{static_cast<float>(g.centrex + g.radius * std::cos(a)),
                                                static_cast<float>(g.centrey + g.radius * std::sin(a))};
      zitem* chord = icopyitem_impl(item);
      chord->next = nullptr;
      zgeomline& l = asline(chord)->geom;
      l.startx = from.x;
      l.starty = from.y;
      l.endx = to.x;
      l.endy = to.y;
      l.radius = -1.0f;
      l.length = pointdistance(from, to);
      appenditemtail(chord, &head, &tail);
      from = to;
    }
    ideleteitem_impl(&item);
    tail->next = after;
    *link = head;
    // Moves on past the new chords. At least two were made, so tail isn't null.
    link = &tail->next;
  }
}

// The copy put in *outline belongs to the caller. It can be filled even when the result is 0,
// because the area is tested later.
int outlinecentroid(const zenviron* env, zitem** outline, zcoord_tag* centroid) {
  if (outline != nullptr) *outline = nullptr;
  if (centroid != nullptr) *centroid = zcoord_tag{0.0f, 0.0f};
  if (env == nullptr || env->document == nullptr) return 0;
  zitem* chain = nullptr;
  if (designoutlinechain(env->document, 0.0f, &chain) == 0 || chain == nullptr) {
    idelitemlist_impl(&chain);
    clearmsg();
    return 0;
  }
  // Copied before the curves are broken up, so the caller gets the outline with its beziers and
  // arcs.
  if (outline != nullptr) *outline = icopyitemlist_impl(chain, nullptr);
  // Must come before chordarcs, which leaves beziers alone; the sums below see only start and end
  // points.
  expandbeziers(env->document, &chain);
  clearmsg();
  chordarcs(&chain, 0.5f);
  // The triangle fan from the origin over the chords.
  double area = 0.0, cx = 0.0, cy = 0.0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    // Signed area of the triangle from the origin to this chord. For a square from (0,0) to (2,2)
    // the areas are 0, 2, 2, 0; both weighted sums reach 4, and 4 / 4 puts the centroid at (1,1).
    const double t = 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y);
    area += t;
    cx += (static_cast<double>(a.x) + b.x) / 3.0 * t;
    cy += (static_cast<double>(a.y) + b.y) / 3.0 * t;
  }
  idelitemlist_impl(&chain);
  // Either way round the outline encloses its area.
  if (!(std::fabs(area) > 0.01)) return 0;
  if (centroid != nullptr) *centroid = zcoord_tag{static_cast<float>(cx / area), static_cast<float>(cy / area)};
  return 1;
}

void turntransform(ztransform_tag* t, bool mirrored) {
  // A quarter turn of the design before its transform: the other way round
  // under a mirroring one, so that the one-up turns with the sheet
  // ((x, y) to (y, -x), as the found layouts turn) either way.
  const float q = mirrored ? -1.0f : 1.0f;
  // A copy, because the assignments below read terms that others have already overwritten.
  const ztransform_tag m = *t;
  t->m11 = -q * m.m12;
  t->m12 = q * m.m11;
  t->m21 = -q * m.m22;
  t->m22 = q * m.m21;
  t->tx = m.ty;
  t->ty = -m.tx;
}

// Turns positions and sheet size together, only for align of 2 or more. Each call turns again, so
// a list should pass through once.
void rotatelayouts(zdoc_tag* doc, zlayout* list) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || c->align < 2) return;
  for (zlayout* r = list; r != nullptr; r = r->next) {
    const float across = r->sizeacross;
    for (int k = 0; k < r->nups && k < kLayMaxUps; ++k) {
      zlayposition& p = r->positions[k];
      const float x = p.across;
      p.across = p.along;
      // Measured back from the old width to stay on the sheet: on 100 by 70, position (30, 20)
      // becomes (20, 70) and the sheet 70 by 100.
      p.along = across - x;
    }
    r->sizeacross = r->sizealong;
    r->sizealong = across;
  }
}

// Returns 1 with the joint extent of the matching items in the section at path, or 0 with the box
// left empty.
int igetsectypesize(zdoc_tag* doc, const char* path, const char* range, zsize_tag* box) {
  zcoreguard lock;
  *box = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  if (doc == nullptr || path == nullptr || doc->rootsection == nullptr) return 0;
  zenviron from{};
  initenviron(doc, doc->rootsection, &from);
  zenviron env{};
  char code[8] = {};
  lookupsection(static_cast<int>(std::strlen(path)), path, &from, &env, code);
  // A path that leaves a non-blank code behind is refused, even if a node was found.
  if (!msgok() || env.node == nullptr || (code[0] != '\0' && code[0] != ' ')) {
    clearmsg();
    return 0;
  }
  zseldata filter{};
  parsetypeset(&filter, "0..", range != nullptr ? range : "0..");
  if (!msgok()) {
    clearmsg();
    idelseldata_impl(&filter);
    return 0;
  }
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, nullptr, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == 1 || item->type == 11) {
      zsize_tag e{};
      itemextent(doc, item, 0, &e);
      // Items with an empty extent are left out, as their inverted bounds would distort the union.
      if (e.xmin <= e.xmax) unionextent(&e, box);
    }
    ideleteitem_impl(&item);
  }
  idelseldata_impl(&filter);
  clearmsg();
  return box->xmin <= box->xmax ? 1 : 0;
}
