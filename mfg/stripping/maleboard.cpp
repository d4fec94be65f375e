// The male board built as a whole: its edge from the board settings, the
// tooling over the female holes (repeated over congruent holes), and the
// copying of male elements onto another place.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/femalemods.h"
#include "core/mfg/componentrepeat.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/insidepoints.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/wasteregions.h"
#include "core/mfg/reseq.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/style/tacks.h"
#include "mfg/stripping/femaleboard.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/mfg/looptrees.h"
#include "korvid/context.h"
#include "core/mfg/stripoutline.h"
#include "mfg/stripping/holehelpers.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripvars.h"

namespace {

// Shared by the joins, extent tests and loop tests below; lengths and gaps up to this size count
// as nothing.
constexpr float kTol = 0.005f;
// The male board edge.
constexpr int16_t kRuleMaleBoardEdge = 183;

// The result is a list of copies in tree order, which the caller has to free; the section keeps
// its own items. It is null when the section has no lines or curves.
zitem* linesof(zitemtree* section) {
  zitem* items = nullptr;
  gettreeitems(section, &items);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) appenditemtail(icopyitem_impl(it), &out, &tail);
  return out;
}

// A duplicate of the section's tree moved by the transform, under a new
// name and number.
zitemtree* duplicatemoved(zdoc_tag* doc, zitemtree* source, const ztransform_tag& t, zitemtree* parent,
                          const char* name, int number) {
  // The new name and number apply to the top section alone. Sub-sections are copied by the
  // recursion below under the names and numbers they have.
  zitemtree* copy = addboardsection(parent, name, number, source->header->classcode);
  if (copy == nullptr) return nullptr;
  int n = 0;
  foreachsectionentry(source, [&](zitemtree* e) {
    ++n;
    if (e->header != nullptr) {
      // Included sections are not carried over into the copy.
      if (e->kind == TREE_INCLUDE) return;
      duplicatemoved(doc, e, t, copy, sectionname(e).c_str(), e->firstnum);
      return;
    }
    if (e->item == nullptr || e->item->type == ITEM_SECEND) return;
    zitem* item = icopyitem_impl(e->item);
    // The copy is cut loose before the transform, which works on a whole list and would otherwise
    // follow the link to the source's next item.
    item->next = nullptr;
    item = itransitemlist_impl(&t, item);
    zitemtree* leaf = nullptr;
    additemnode(doc, item, copy, &leaf);
  });
  (void)n;
  clearmsg();
  return copy;
}

}  // namespace

// Sections are looked up by path again and again in this code, since building and clearing tooling
// changes the tree and a node pointer held across that may no longer be good. A null document or
// path gives null.
zitemtree* pathnode(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr || path == nullptr) return nullptr;
  zitemtree* node = findsection(doc, doc->rootsection, path);
  clearmsg();
  return node;
}

// The name field is ten characters padded with blanks: "BLK12     " gives "BLK12", and a field of
// blanks gives an empty string, because npos + 1 wraps to 0. The node must have a header.
std::string sectionname(const zitemtree* n) {
  std::string s(n->header->name, 10);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Names are put in front while climbing, and the root, which has no parent, adds nothing. A hole
// H1 gives ":FSTRIP:STRIPIN:H1", the form pathnode takes; the root itself gives an empty path.
std::string pathof(const zitemtree* n) {
  std::string path;
  for (; n != nullptr && n->header != nullptr && n->header->parentnode != nullptr; n = n->header->parentnode)
    path = ":" + sectionname(n) + path;
  return path;
}

// Both checks come before the undo step, so a failing call changes nothing in the document. A
// missing edge section is reported as -3 even when the parameters could not be read either, which
// alone gives -4.
int buildupperboardedge(zdoc_tag* doc) {
  zupperboardparams p{};
  const int params = getUpperBoardParams(doc, &p) == 1 ? 1 : -4;
  zitemtree* edge = pathnode(doc, ":MSTRIP:STRIPOUT:DIE");
  if (edge == nullptr) return -3;
  if (params < 0) return -4;
  zcoord_tag ref{};
  getReferencePt(doc, &ref);
  const float lead = ref.y + p.yoffset;
  zitem* outline = makecorneredrect(p.xmin, p.ymin, p.xmax, p.ymax, p.cornerkind, p.cornersize);
  setlisttypekeep99(outline, 0, kRuleMaleBoardEdge, true);
  openundostep(doc);
  putboardoutline(doc, outline, edge);
  addboardmark(doc, 3, p.xoffset, p.yoffset, &p.mark);
  const float unit = stripvars::unitscale(doc);
  // The variables hold sizes divided by the unit scale: a board from x = 100 to 900 with a scale
  // of 10 stores a width of 80.
  stripvars::putreal(doc, "MSTRP.XD", (p.xmax - p.xmin) / unit);
  stripvars::putreal(doc, "MSTRP.YD", (p.ymax - p.ymin) / unit);
  stripvars::putreal(doc, "MSTRP.LEDGE", lead / unit);
  clearmsg();
  return 1;
}

int MakeUpperBoardEdge(zdoc_tag* doc) {
  if (doc == nullptr) return -3;
  return buildupperboardedge(doc);
}

// The two flags choose independently which tooling is emptied and made again, while the board edge
// is built in either case. The view is made current for the duration and reset on both ways out,
// and the edit level read at the start is put back at the end.
int MakeUpperBoard(zdoc_tag* doc, zview_tag* view, zbritune* britune, int interior, int exterior) {
  if (doc == nullptr) return -3;
  isetcurrdocview(doc, view);
  const int level = getboardeditlevel(doc, view);
  zitemtree* in = pathnode(doc, ":MSTRIP:STRIPIN");
  zitemtree* gul = pathnode(doc, ":MSTRIP:STRIPOUT:GUL");
  // The sections are checked before the undo step is opened, so this way out leaves the document
  // as it was.
  if (pathnode(doc, ":MSTRIP:STRIPOUT:DIE") == nullptr || in == nullptr || gul == nullptr) {
    isetcurrdocview(nullptr, nullptr);
    return -3;
  }
  openundostep(doc);
  // The section is saved for undo before it is emptied; the other way round there would be nothing
  // left to save.
  if (interior != 0 && !treenodeempty(in)) {
    undosavesection(doc, in);
    freetreenode(in);
  }
  if (exterior != 0 && !treenodeempty(gul)) {
    undosavesection(doc, gul);
    freetreenode(gul);
  }
  const int result = buildupperboardedge(doc);
  if (result >= 0) {
    if (interior != 0) {
      makeinteriortooling(doc, britune);
      // The section is looked up afresh, as the pointer from before the tooling was made may be
      // out of date.
      if (zitemtree* s = pathnode(doc, ":MSTRIP:STRIPIN")) undorecordnode(doc, s);
    }
    if (exterior != 0) {
      makeupperoutertooling(doc, britune);
      if (zitemtree* s = pathnode(doc, ":MSTRIP:STRIPOUT:GUL")) undorecordnode(doc, s);
    }
  }
  setboardeditlevel(level);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return result;
}

// Tells whether the run lies along the female board's fixed edge, by sampling points on it and
// measuring their distance to the nearest female item. No run or no female outline means it does
// not follow.
bool runfollowsfemaleedge(zdoc_tag* doc, const zitem* run) {
  zitemtree* fixed = pathnode(doc, ":FSTRIP:STRIPOUT:DIE:FIXED");
  zitem* female = fixed != nullptr ? linesof(fixed) : nullptr;
  if (female == nullptr || run == nullptr) {
    idelitemlist_impl(&female);
    return false;
  }
  zupperextparams ext{};
  readupperextparams(doc, &ext);
  // The allowed distance is half the slot width plus the female offset plus 1: a slot of 4 and an
  // offset of 2 give 1 + 2 + 2 = 5.
  const float reach = ext.slotwidth * 0.5f + stripvars::length(doc, "FSTR.OFF") + 1.0f;
  const float length = listlength(run);
  int near = 0;
  // Fifteen samples from 15 to 85 per cent of the run.
  for (int k = 0; k < 15; ++k) {
    zcoord_tag p{};
    pointalongchain(const_cast<zitem*>(run), length * (0.15f + 0.05f * k), &p);
    float best = 1e30f;
    for (const zitem* it = female; it != nullptr; it = it->next) {
      zcoord_tag f{};
      float pos = 0.0f, d = 0.0f;
      // Items onto which the point does not project are left out. The distance can carry a sign
      // for the side, so its size is compared.
      if (projpointitem(p, it, &f, &pos, &d)) best = std::min(best, std::fabs(d));
    }
    near += best < reach;
  }
  idelitemlist_impl(&female);
  // Three samples out of fifteen are enough, so a run that follows the edge along just part of its
  // length still counts.
  return near > 2;
}

namespace {

// Code 14 marks construction sides throughout this code; a line or curve with another code belongs
// to the die side.
bool isdieside(const zitem* it) {
  return (it->type == ITEM_LINE || it->type == ITEM_BEZIER) && ashdr(const_cast<zitem*>(it))->typecode != 14;
}

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> out;
  for (zitem* it = list; it != nullptr; it = it->next) out.push_back(it);
  return out;
}

// The links are rebuilt from the vector's order, and the last item gets null, so a rotated loop
// does not become a ring.
void relink(const std::vector<zitem*>& items, zitem** list) {
  *list = items.empty() ? nullptr : items.front();
  for (size_t k = 0; k < items.size(); ++k) items[k]->next = k + 1 < items.size() ? items[k + 1] : nullptr;
}

// The die side is walked, offset and cut as one stretch, so the loop is
// made to start where the die side leaves a construction side; a loop
// without construction sides stays as it is. The number of die-side items
// at its start is returned.
size_t startatdieside(zitem** loop) {
  std::vector<zitem*> items = itemsof(*loop);
  const size_t n = items.size();
  for (size_t k = 0; k < n; ++k) {
    // The predecessor is taken round the end of the loop, so item 0 is compared with the last one.
    // With sides 14, die, die, 14 the match is at index 1, the loop becomes die, die, 14, 14, and
    // 2 is returned. A loop all of one sort finds no match and gives 0.
    if (!isdieside(items[k]) || isdieside(items[(k + n - 1) % n])) continue;
    std::rotate(items.begin(), items.begin() + static_cast<long>(k), items.end());
    relink(items, loop);
    size_t side = 0;
    while (side < n && isdieside(items[side])) ++side;
    return side;
  }
  return 0;
}

// The point where the lines of two straight items cross; false when they
// run (nearly) parallel or either bends.
bool linescross(const zitem* a, const zitem* b, zcoord_tag* at) {
  // A positive radius means an arc, for which the straight-line formula below does not hold.
  if (a->type != ITEM_LINE || b->type != ITEM_LINE || asline(const_cast<zitem*>(a))->geom.radius > 0.0f ||
      asline(const_cast<zitem*>(b))->geom.radius > 0.0f)
    return false;
  zcoord_tag a0{}, a1{}, b0{}, b1{};
  itemends(a, &a0, &a1);
  itemends(b, &b0, &b1);
  const float rx = a1.x - a0.x, ry = a1.y - a0.y, sx = b1.x - b0.x, sy = b1.y - b0.y;
  const float den = rx * sy - ry * sx;
  const float la = std::hypot(rx, ry), lb = std::hypot(sx, sy);
  // The determinant is the product of the two lengths and the sine of the angle between them, so
  // 0.05 refuses lines that meet at less than about 3 degrees, where the crossing would lie far
  // off.
  if (la < kTol || lb < kTol || std::fabs(den) < 0.05f * la * lb) return false;
  // The parameter may fall outside 0 to 1, as the lines are taken as endless. For (0,0)-(10,0) and
  // (12,-5)-(12,5) it is 120 / 100 = 1.2 and the crossing is (12,0).
  const float t = ((b0.x - a0.x) * sy - (b0.y - a0.y) * sx) / den;
  *at = {a0.x + rx * t, a0.y + ry * t};
  return true;
}

// The region's die side set in by m, its construction sides staying where
// they are and brought to meet it. A short item at an end of the die side
// (a stub where the die turns off) can leave no room for the offset; it is
// dropped and the offset tried again. None when the side cannot be set in.
zitem* offsetdieside(const zitem* outline, float m) {
  // The work is done on a copy: the outline given stays as it is, and the caller frees the result.
  zitem* loop = icopyitemlist_impl(outline, nullptr);
  if (std::fabs(m) <= kTol) return loop;
  const size_t side = startatdieside(&loop);
  std::vector<zitem*> items = itemsof(loop);
  if (side == 0 || side >= items.size()) {
    // No construction side to keep: the whole loop is set in.
    zitem* in = offsetchaincopy(-m, 0, 0, loop);
    clearmsg();
    idelitemlist_impl(&loop);
    return in;
  }
  std::vector<zitem*> run(items.begin(), items.begin() + static_cast<long>(side));
  std::vector<zitem*> rest(items.begin() + static_cast<long>(side), items.end());
  // Offsets a copy of the given items, which stay linked in the loop, so that the same items can
  // be tried a second time with fewer of them. A positive m is passed on as a negative offset, to
  // the inside.
  auto offsetrun = [&](const std::vector<zitem*>& part) -> zitem* {
    if (part.empty()) return nullptr;
    zitem* chain = nullptr;
    for (zitem* it : part) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&chain, c);
    }
    zitem* in = offsetchaincopy(-m, 0, 0, chain);
    clearmsg();
    idelitemlist_impl(&chain);
    return in;
  };
  zitem* in = offsetrun(run);
  // With m = 2 an end item shorter than 12 counts as a stub.
  const float shortest = 3.0f * std::fabs(m) + 6.0f;
  if (in == nullptr && run.size() >= 2) {
    std::vector<zitem*> trimmed = run;
    // The last item is looked at first, then the first, and at least one item is left over. Stubs
    // are dropped only after the full run has failed, so a run that can be offset keeps its ends.
    if (itemlength(trimmed.back()) < shortest) trimmed.pop_back();
    if (trimmed.size() >= 2 && itemlength(trimmed.front()) < shortest) trimmed.erase(trimmed.begin());
    if (trimmed.size() < run.size()) in = offsetrun(trimmed);
  }
  if (in == nullptr) {
    idelitemlist_impl(&loop);
    return nullptr;
  }
  // The construction sides, first to last, meet the set-in side where
  // their lines cross it, else are joined to it by a construction line.
  zitem* out = in;
  zitem* tail = in;
  while (tail->next != nullptr) tail = tail->next;
  zcoord_tag start{}, end{}, ignored{};
  itemends(in, &start, &ignored);
  itemends(tail, &ignored, &end);
  zitem* cons = nullptr;
  for (zitem* it : rest) {
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&cons, c);
  }
  // The run and the rest are pointers into this loop, so it can go only now that the construction
  // sides have been copied.
  idelitemlist_impl(&loop);
  zitem* consfirst = cons;
  zitem* conslast = cons;
  while (conslast->next != nullptr) conslast = conslast->next;
  zcoord_tag x{};
  // When the lines cross, both items are stretched or cut back to the crossing. In setitemend, 1
  // is the item's end and 2 its start, so the tail's end and the first construction side's start
  // are moved here.
  if (linescross(tail, consfirst, &x)) {
    setitemend(1, &x, tail);
    setitemend(2, &x, consfirst);
  } else {
    zcoord_tag s{}, e{};
    itemends(consfirst, &s, &e);
    zlineitem* join = newlineitem(&end, &s);
    // The joining line gets code 14, so later steps take it for a construction side and not for
    // part of the die side.
    join->typecode = 14;
    appenditem(&out, join);
  }
  // The closing joint is handled like the first one. With a single construction side, conslast and
  // consfirst are the same item and both of its ends get adjusted.
  if (linescross(conslast, in, &x)) {
    setitemend(1, &x, conslast);
    setitemend(2, &x, in);
    iappitemlist_impl(cons, &out);
  } else {
    iappitemlist_impl(cons, &out);
    zcoord_tag s{}, e{};
    itemends(conslast, &s, &e);
    zlineitem* join = newlineitem(&e, &start);
    join->typecode = 14;
    appenditem(&out, join);
  }
  retraceloop(&out);
  clearmsg();
  return out;
}

// The slot between the block and the die: a band of the width along the
// die side (which the loop starts with) is taken out of the block. A side
// too short at its start to be offset gets a straight lead-in first.
void cutslot(zitem** loop, size_t side, float width) {
  // The loop must start with its die side and have something after it; a loop all of one sort is
  // left alone.
  if (side == 0 || side >= static_cast<size_t>(countlist(*loop))) return;
  zitem* run = nullptr;
  size_t k = 0;
  for (zitem* it = *loop; it != nullptr && k < side; it = it->next, ++k) {
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&run, c);
  }
  zitem* in = offsetchaincopy(-width, 0, 0, run);
  clearmsg();
  // The lead-in runs backwards from the start, against its direction, and is 1.2 widths long. With
  // a width of 10 and a run that sets out from (50,20) along x, it goes from (38,20) to (50,20),
  // and the offset is tried once more.
  if (in == nullptr && itemlength(run) < 1.1f * width && run->type == ITEM_LINE) {
    zcoord_tag a{}, b{};
    itemends(run, &a, &b);
    const float angle = itemstartangle(run);
    const zcoord_tag from{a.x - 1.2f * width * std::cos(angle), a.y - 1.2f * width * std::sin(angle)};
    zitem* lead = newlineitem(&from, &a);
    asline(lead)->typecode = kRuleMaleBlock;
    asline(lead)->pointage = 0;
    lead->next = run;
    run = lead;
    in = offsetchaincopy(-width, 0, 0, run);
    clearmsg();
  }
  if (in == nullptr) {
    idelitemlist_impl(&run);
    return;
  }
  zcoord_tag rs{}, re{}, is{}, ie{};
  chainends(run, &rs, &re);
  chainends(in, &is, &ie);
  // The band is closed as a loop: along the run, across to the end of the offset copy, back along
  // that copy, which has to be reversed for it, and across to the start. The four end points are
  // read before the reversal.
  reverseitemlist(&in);
  zitem* band = run;
  appenditem(&band, newlineitem(&re, &ie));
  iappitemlist_impl(in, &band);
  appenditem(&band, newlineitem(&is, &rs));
  zholesec* result = nullptr;
  // The loop is still ours after the call and is freed below when replaced; the band is handed
  // over and not touched again.
  combineloops(*loop, nullptr, band, nullptr, 1, &result);
  clearmsg();
  zitem* best = nullptr;
  for (zholesec* r = result; r != nullptr; r = r->next) {
    zitem* items = r->items;
    // A result may hold its items in a tree instead of a list; they are then drawn from the tree
    // before it is released.
    if (r->tree != nullptr) {
      items = nullptr;
      gettreeitems(r->tree, &items);
      releasetree(&r->tree);
    }
    // Cleared so that the clean-up of the result structure does not free items now held in best.
    r->items = nullptr;
    // After the swap, items holds the smaller loop, or null the first time, and is freed on the
    // next line. So the largest loop survives without a separate case for the losers.
    if (best == nullptr || std::fabs(calcchainarea(items)) > std::fabs(calcchainarea(best))) std::swap(best, items);
    idelitemlist_impl(&items);
  }
  CleanUpHoleSecStruct_impl(&result);
  // The cut is accepted when the largest piece keeps more than half the length round the block:
  // from 400, more than 200. Otherwise the block stays uncut.
  if (best != nullptr && listlength(best) > 0.5f * listlength(*loop)) {
    if (calcchainarea(best) < 0.0f) reverseitemlist(&best);
    idelitemlist_impl(loop);
    *loop = best;
  } else {
    idelitemlist_impl(&best);
  }
}

// The tooling stays on the sheet: what the construction sides reach past
// it (they are set beyond it so that the region meets the sheet's edge) is
// cut off along the edge, which becomes construction side too.
void clipbysheet(zdoc_tag* doc, zitem** loop) {
  zsize_tag sheet{};
  getsheetrect(doc, &sheet);
  // Without a sheet there is no edge to cut at, and a loop already within the sheet returns below
  // without being rebuilt.
  if (isextentempty(&sheet) || *loop == nullptr) return;
  zsize_tag e{};
  itemlistextent(*loop, &e);
  if (e.xmin >= sheet.xmin - kTol && e.xmax <= sheet.xmax + kTol && e.ymin >= sheet.ymin - kTol &&
      e.ymax <= sheet.ymax + kTol)
    return;
  // The rectangle's sides carry code 14, so the stretches of sheet edge that enter the result are
  // construction sides.
  zitem* rect = makerectitems(sheet.xmin, sheet.ymin, sheet.xmax, sheet.ymax, 14);
  zitem* work = icopyitemlist_impl(*loop, nullptr);
  // The loop is combined as a copy turned counter-clockwise, since a negative area means
  // clockwise; the given loop survives if nothing usable comes back.
  if (calcchainarea(work) < 0.0f) reverseitemlist(&work);
  zholesec* result = nullptr;
  combineloops(rect, nullptr, work, nullptr, 0, &result);
  clearmsg();
  idelitemlist_impl(&rect);
  zitem* best = nullptr;
  for (zholesec* r = result; r != nullptr; r = r->next) {
    zitem* items = r->items;
    if (r->tree != nullptr) {
      items = nullptr;
      gettreeitems(r->tree, &items);
      releasetree(&r->tree);
    }
    r->items = nullptr;
    if (best == nullptr || std::fabs(calcchainarea(items)) > std::fabs(calcchainarea(best))) std::swap(best, items);
    idelitemlist_impl(&items);
  }
  CleanUpHoleSecStruct_impl(&result);
  // If no area is left the loop is kept as it was instead of being replaced by nothing.
  if (best == nullptr || std::fabs(calcchainarea(best)) <= kTol) {
    idelitemlist_impl(&best);
    return;
  }
  if (calcchainarea(best) < 0.0f) reverseitemlist(&best);
  retraceloop(&best);
  idelitemlist_impl(loop);
  *loop = best;
}

int bridgesof(const zitem* list) {
  int n = 0;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zbridgedata rec{};
    igetbridgedata_impl(it, &rec);
    // A negative count adds nothing, so it cannot cancel the bridges of other lines.
    n += std::max(0, static_cast<int>(rec.count));
  }
  return n;
}

// Curves are passed over. The lines stay linked in their list, as the vector merely points to
// them.
void tack(zitem* list, const ztackparams& t) {
  std::vector<zitem*> lines;
  for (zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) lines.push_back(it);
  const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
  tacklineitems(lines, &request);
  clearmsg();
}

// The die side of an edge block is block edge; the construction sides get
// the board's exterior tacks. With a slot the block's face to the slot
// stands inside the board and is tacked as interior edge.
void shapeedgeblock(zdoc_tag* doc, const zupperextparams& ext, zitem** loop) {
  // The count of die-side items is taken before the rule codes change below, because cutslot needs
  // the loop to begin with exactly that stretch.
  const size_t side = startatdieside(loop);
  for (zitem* it = *loop; it != nullptr; it = it->next) {
    if (!isdieside(it)) continue;
    ashdr(it)->typecode = kRuleMaleBlock;
    if (it->type == ITEM_LINE) asline(it)->pointage = 0;
  }
  ztackparams exterior{};
  const bool hasexterior = readtackparams(doc, "TACK.STRIP.EXTR.", 1, &exterior);
  if (ext.style == 2 && ext.edgewidth > 1.0f) {
    cutslot(loop, side, ext.edgewidth);
    // The face is taken out of the loop while the rest is tacked, so that the exterior tacks do
    // not land on it; it is put back afterwards.
    zitem* face = extractitemsbyrule(kRuleMaleBlock, loop);
    if (hasexterior) tack(*loop, exterior);
    ztackparams interior{};
    // A face that already has two or more bridges gets no interior tacks on top of them.
    if (bridgesof(face) <= 1 && readtackparams(doc, "TACK.STRIP.INTR.", 2, &interior)) tack(face, interior);
    iappitemlist_impl(face, loop);
    // Taking the face out and appending it broke the order round the block, so the items are
    // chained again by their end points.
    joinitemchains(kTol, loop);
    reseqlines(3, stripvars::unitscale(doc), loop);
    clearmsg();
  } else if (hasexterior) {
    zitem* face = extractitemsbyrule(kRuleMaleBlock, loop);
    tack(*loop, exterior);
    iappitemlist_impl(face, loop);
    joinitemchains(kTol, loop);
    clearmsg();
  }
}

}  // namespace

// Returns -1 without the female fixed section and 0 when the run does not follow the female edge,
// in which case nothing is made. Otherwise the outline is set in, clipped to the sheet, kept off
// the carriers and filled with pins, rules or a block. The outline given is not changed.
int makeedgetooling(zdoc_tag* doc, zbritune* britune, int edgekind, const zitem* outline) {
  if (pathnode(doc, ":FSTRIP:STRIPOUT:DIE:FIXED") == nullptr) return -1;
  // The run along the die: the outline without its construction sides.
  zitem* run = nullptr;
  for (const zitem* it = outline; it != nullptr; it = it->next)
    if (isdieside(it)) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&run, c);
    }
  const bool follows = runfollowsfemaleedge(doc, run);
  idelitemlist_impl(&run);
  if (!follows) return 0;
  int status = 1;
  zupperextparams ext{};
  readupperextparams(doc, &ext);
  // Each kind keeps its own offset from the edge, and its carrier offset
  // less that from the carriers.
  const bool blocks = edgekind == 1 || edgekind > 3;
  const float m = blocks ? ext.gutteroffset
                         : stripvars::length(doc, edgekind == 2 ? "MSTRP.AUTO.EXT.AOFF" : "MSTRP.AUTO.XRULE.AOFF");
  zitem* loop = offsetdieside(outline, m);
  clipbysheet(doc, &loop);
  // The loop already stands in by m, so only the difference is still due: a carrier offset of 8
  // and an m of 3 leave 5.
  loop = keepoffcarriers(doc, loop, getcarrieroffset(doc, blocks ? 1 : edgekind == 2 ? 2 : 3) - m);
  // Nothing left to tool is not an error: the status is still 1 here.
  if (loop == nullptr) return status;
  if (edgekind == 2) {
    float spacing = 0.0f;
    zpinkind* pins = nullptr;
    const int count = readpinkinds(doc, true, &spacing, &pins);
    // Without pin kinds nothing can be placed, and the caller learns of it through -10.
    if (count == 0) status = -10;
    else placeautopins(doc, true, spacing, count, pins, loop, false);
    freepinkinds(pins, count);
  } else if (edgekind == 0 || edgekind == 3) {
    zruleparams rp{};
    if (readruleparams(doc, true, false, nullptr, &rp) == 1) {
      // The worksheet kinds serve the edge too where a plain rule has no
      // room.
      zrulekind* kinds = nullptr;
      const int kindcount = readrulekinds(doc, &kinds);
      clearmsg();
      int placed = 0;
      autorulesinregion(doc, britune, true, &rp, kindcount, kinds, loop, &placed);
      freerulekinds(kinds, kindcount);
    }
    // The parameters are freed whether or not reading them succeeded.
    freeruleparams(&rp);
  } else {
    shapeedgeblock(doc, ext, &loop);
    zitemtree* b = makeblock(doc, &loop, true, ext.slotwidth, 10.0f, edgekind - 1, &status);
    if (b != nullptr) undorecordnode(doc, b);
  }
  idelitemlist_impl(&loop);
  return status;
}

// The lower side is not compared, so a region that merely hangs below the die does not count as
// reaching past it. A region level with the die's extent counts as inside.
bool reachespast(const zsize_tag& region, const zsize_tag& die) {
  return region.xmin < die.xmin - kTol || region.xmax > die.xmax + kTol || region.ymax > die.ymax + kTol;
}

// Joins the female modifier shapes to the outline one after another, so a later shape is combined
// with what the earlier ones made of it. The outline is replaced in place and gets its first
// direction back at the end.
void applyfemalemodifiers(zdoc_tag* doc, int kind, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  zsize_tag e{};
  itemlistextent(*outline, &e);
  std::vector<zitem*> shapes = femalemodifiershapes(doc, 1, &e);
  if (shapes.empty()) return;
  const float offset = kind > 0 ? modifieroffset(doc, kind) : 0.0f;
  // Combined counter-clockwise; the outline keeps its own turning.
  const bool clockwise = calcchainarea(*outline) < 0.0f;
  if (clockwise) reverseitemlist(outline);
  for (zitem*& shape : shapes) {
    if (calcchainarea(shape) < 0.0f) reverseitemlist(&shape);
    if (offset > kTol) {
      zitem* grown = offsetchaincopy(offset, 0, 0, shape);
      clearmsg();
      // If the shape cannot be grown, it is joined at its own size.
      if (grown != nullptr) {
        idelitemlist_impl(&shape);
        shape = grown;
      }
    }
    zholesec* merged = nullptr;
    combineloops(*outline, nullptr, shape, nullptr, 3, &merged);
    // The shape was handed over to combineloops, so the pointer is cleared to keep the final loop
    // from freeing it again.
    shape = nullptr;
    clearmsg();
    // Only a union that stays one loop replaces the outline.
    if (merged != nullptr && merged->next == nullptr) {
      zitem* items = merged->items;
      if (merged->tree != nullptr) {
        items = nullptr;
        gettreeitems(merged->tree, &items);
        releasetree(&merged->tree);
      }
      // Taken out of the result first, so that the clean-up below does not free the items that may
      // become the outline.
      merged->items = nullptr;
      if (items != nullptr && std::fabs(calcchainarea(items)) > kTol) {
        if (calcchainarea(items) < 0.0f) reverseitemlist(&items);
        idelitemlist_impl(outline);
        *outline = items;
      } else {
        idelitemlist_impl(&items);
      }
    }
    CleanUpHoleSecStruct_impl(&merged);
  }
  for (zitem*& shape : shapes) idelitemlist_impl(&shape);
  if (clockwise) reverseitemlist(outline);
}

namespace {

bool isconstruction(const zitem* it) { return it->type == ITEM_LINE && asline(const_cast<zitem*>(it))->typecode == 14; }

// The direction of the chord from start to end, with length 1. An item of no length gives (0,0),
// which passes none of the direction tests that use it.
zcoord_tag unitof(const zitem* it) {
  const zgeomline& g = asline(const_cast<zitem*>(it))->geom;
  const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
  return l > 1e-6f ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{0.0f, 0.0f};
}

}  // namespace

namespace {

// Where the region's die side meets its construction sides, the end strip
// items are set off the die by the kind's offsets: sideways off a side of
// no profile, up or down off a side profile; then the die side's strip
// items between the two ends count as cut rules.
void fitdieedgeitems(zdoc_tag* doc, int kind, zitem** outline) {
  // Only the board-edge blocks (kind 1) take the gutter's offsets; the
  // other kinds past pins keep the cross rules' ones, as their limits are
  // the sheet's and not the board's.
  const char* prefix = kind == 2 ? "MSTRP.AUTO.PINS." : kind == 1 ? "MSTRP." : "MSTRP.AUTO.XRULE.";
  // The prefix chosen above completes the names, so for kind 1 this reads MSTRP.BSOFF and for kind
  // 2 MSTRP.AUTO.PINS.BSOFF.
  const float bsoff = stripvars::length(doc, stripvars::name("%sBSOFF", prefix));
  const float aboff = stripvars::length(doc, stripvars::name("%sABOFF", prefix));
  const float bboff = stripvars::length(doc, stripvars::name("%sBBOFF", prefix));
  const float wngoff = stripvars::length(doc, stripvars::name("%sWNGOFF", prefix));
  const float offset = stripvars::length(doc, kind == 2   ? "MSTRP.AUTO.EXT.AOFF"
                                              : kind == 1 ? "MSTRP.GLOFF"
                                                          : "MSTRP.AUTO.XRULE.AOFF");
  std::vector<zitem*> items;
  for (zitem* it = *outline; it != nullptr; it = it->next) items.push_back(it);
  const size_t n = items.size();
  if (n < 3) return;
  // The index is taken round the loop, so callers may pass one past the end. Items other than
  // lines give 0, which matches none of the codes asked for.
  auto rule = [&](size_t k) { return items[k % n]->type == ITEM_LINE ? asline(items[k % n])->typecode : 0; };
  // Finds the strip items where the die side touches the construction sides: a is followed by one
  // and so ends the die side, b is preceded by one and so starts it. The codes 14, 93, 1, 93, 14
  // give b = 1 and a = 3; an end that is not found stays -1.
  auto findends = [&](long* a, long* b) {
    *a = *b = -1;
    for (size_t k = 0; k < n; ++k) {
      if (rule(k) != 93) continue;
      if (*a < 0 && rule(k + 1) == 14) *a = static_cast<long>(k);
      // Adding n before taking off 1 keeps the unsigned index from wrapping below zero at k = 0.
      if (*b < 0 && rule(k + n - 1) == 14) *b = static_cast<long>(k);
    }
  };
  long a = -1, b = -1;
  findends(&a, &b);
  if (a < 0 && b < 0) return;
  zitem* die = collectdieitems(doc, "1", nullptr);
  zitem* strip = collectdieitems(doc, "93", nullptr);
  clearmsg();
  zedgeprofile left[100];
  zedgeprofile right[100];
  int nl = 0, nr = 0;
  zcoord_tag lf{}, ll{}, rf{}, rl{};
  // If either list is missing the profile counts stay 0, and both ends are then treated as lying
  // on a side of no profile.
  if (die != nullptr && strip != nullptr) getdieedgeends(die, strip, left, &nl, &lf, &ll, right, &nr, &rf, &rl);
  clearmsg();
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
  // The female modifiers (rule 180) round the die's last left crossing
  // raise the offsets above and below it to clear them.
  float raisedabove = aboff, raisedbelow = bboff;
  if (nl > 0) {
    zitemtree* fout = pathnode(doc, ":FSTRIP:STRIPOUT");
    zitem* all = fout != nullptr ? linesof(fout) : nullptr;
    zitem* mods = extractitemsbyrule(180, &all);
    idelitemlist_impl(&all);
    const zcoord_tag p = ll;
    zitem* run = nullptr;
    zitem* tail = nullptr;
    // Closes the stretch of modifiers gathered so far and tests whether it surrounds the crossing
    // p. If so, the offsets grow to clear it: with an offset of 2, a top at 110 and p at 100, the
    // one above becomes at least 12.
    auto tryrun = [&] {
      if (run == nullptr) return;
      zitemtree* t = nullptr;
      treeadditems(doc, run, 0, &t);
      // The items now belong to the tree, so both pointers are cleared and the next stretch starts
      // empty.
      run = tail = nullptr;
      if (t != nullptr && pointinloop(&p, t, kTol) == 1) {
        raisedabove = std::max(raisedabove, offset + t->extent.ymax - p.y);
        raisedbelow = std::max(raisedbelow, offset + p.y - t->extent.ymin);
      }
      if (t != nullptr) ideletetree_impl(&t);
      clearmsg();
    };
    while (mods != nullptr) {
      zitem* it = mods;
      mods = mods->next;
      it->next = nullptr;
      if (tail != nullptr) {
        zcoord_tag e{}, st{};
        itemendpt(tail, &e);
        itemstartpt(it, &st);
        // A gap between two items ends one stretch and starts another. The last one has no gap
        // after it, hence the extra call after the loop.
        if (std::hypot(e.x - st.x, e.y - st.y) > kTol) tryrun();
      }
      appenditemtail(it, &run, &tail);
    }
    tryrun();
  }
  // An item is put on a side when its midpoint lies on one of that side's profile chains.
  auto onside = [](const zedgeprofile* side, int count, zcoord_tag mid) {
    for (int k = 0; k < count; ++k)
      if (side[k].chain != nullptr && idistfromlines_impl(mid, side[k].chain) <= kTol) return true;
    return false;
  };
  // The first pass treats the end a and the second the end b; the two are mirror images in which
  // ends move and which neighbours follow.
  for (int pass = 0; pass < 2; ++pass) {
    const long at = pass == 0 ? a : b;
    if (at < 0) continue;
    const bool isa = pass == 0;
    zgeomline& g = asline(items[static_cast<size_t>(at)])->geom;
    // Its strip neighbour on the die side, when short, follows it.
    const size_t nb = isa ? (static_cast<size_t>(at) + n - 1) % n : (static_cast<size_t>(at) + 1) % n;
    zgeomline* neighbour = rule(nb) == 93 && itemlength(items[nb]) <= 20.0f ? &asline(items[nb])->geom : nullptr;
    zcoord_tag mid{(g.startx + g.endx) * 0.5f, (g.starty + g.endy) * 0.5f};
    // The right side is asked first, so an item that lies on both counts as right.
    const bool onright = onside(right, nr, mid);
    const bool onleft = !onright && onside(left, nl, mid);
    float dx = 0.0f, dy = 0.0f;
    if (!onright && !onleft) {
      const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
      // Within about 26 degrees of upright the item is moved sideways, to the left at a and to the
      // right at b. A flatter one stays in place and is turned into a cut rule.
      if (l > 1e-6f && std::fabs((g.endy - g.starty) / l) > 0.9f) dx = isa ? -bsoff : bsoff;
      else asline(items[static_cast<size_t>(at)])->typecode = 1;
    } else {
      const zedgeprofile* side = onright ? right : left;
      const int count = onright ? nr : nl;
      const bool up = (isa && onright) || (!isa && onleft);
      const float firsty = count > 0 ? side[0].y : 0.0f, lasty = count > 0 ? side[count - 1].y : 0.0f;
      const bool below = count > 1 && g.starty <= lasty - kTol;
      // For a first profile at y = 50 and a last at 200, an upward item starting at 50 gets
      // wngoff, one at 120 aboff and one at 200 the raised offset. Downward items know two cases,
      // below the last profile and from there on.
      if (up) dy = g.starty <= firsty + kTol ? wngoff : below ? aboff : raisedabove;
      else dy = below ? -bboff : -raisedbelow;
    }
    if (std::fabs(dx) + std::fabs(dy) > 0.0f) {
      g.startx += dx;
      g.endx += dx;
      g.starty += dy;
      g.endy += dy;
      calcgeomlength(&g);
      // The short neighbour keeps its far end and has the near one moved along, so the die side
      // stays joined there.
      if (neighbour != nullptr) {
        if (isa) {
          neighbour->endx = g.startx;
          neighbour->endy = g.starty;
        } else {
          neighbour->startx = g.endx;
          neighbour->starty = g.endy;
        }
        calcgeomlength(neighbour);
      }
      // The construction side beside it keeps meeting it.
      const size_t cs = isa ? (static_cast<size_t>(at) + 1) % n : (static_cast<size_t>(at) + n - 1) % n;
      // This item is known to be a construction line, since findends chose the strip item for
      // having one on this side.
      zgeomline& c = asline(items[cs])->geom;
      if (isa) {
        c.startx = g.endx;
        c.starty = g.endy;
      } else {
        c.endx = g.startx;
        c.endy = g.starty;
      }
      calcgeomlength(&c);
    }
  }
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  // The ends are looked for again because a flat item may have become a cut rule above. It is then
  // no longer an end, and the stretch between is recoded only if both ends are still found.
  findends(&a, &b);
  if (a >= 0 && b >= 0)
    for (size_t k = static_cast<size_t>(b) + 1; k % n != static_cast<size_t>(a) + 1 && k < static_cast<size_t>(b) + 1 + n;
         ++k)
      if (rule(k) != 94 && rule(k) != 14) asline(items[k % n])->typecode = 1;
  // An item set off its neighbour is joined back to it by a cut rule.
  for (size_t k = 0; k < n; ++k) {
    zitem* it = items[k];
    zitem* next = items[(k + 1) % n];
    zcoord_tag e{}, st{};
    itemendpt(it, &e);
    itemstartpt(next, &st);
    if (std::hypot(e.x - st.x, e.y - st.y) <= kTol) continue;
    zlineitem* join = newlineitem(&e, &st);
    join->typecode = 1;
    // The joint goes into the linked list but not into the vector, so the loop compares original
    // neighbours and does not visit the new lines.
    join->next = it->next;
    it->next = join;
  }
}

}  // namespace

// Works on the outline in place and in a fixed order: close it, move its construction sides out to
// their limits, set the strip items off the die, round the board corners, then join the female
// modifiers. Each step relies on the joints the one before has made good.
void fitouterregion(zdoc_tag* doc, int kind, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  mergeandclose(outline, kTol, 0);
  clearmsg();
  // The limits the region's construction sides go to.
  zsize_tag limit{};
  if (kind == 1) {
    zupperboardparams board{};
    getUpperBoardParams(doc, &board);
    zupperextparams ext{};
    readupperextparams(doc, &ext);
    // The lower limit is filled in, but no side is moved to it. The board's own sides come in by
    // their offsets, in contrast to the sheet's sides below, which may be widened.
    limit = {board.xmin + ext.sideoffset, board.xmax - ext.sideoffset, board.ymin, board.ymax - ext.backoffset};
  } else {
    getsheetrect(doc, &limit);
    const float widen = kind == 2 ? 15.0f : kind == 3 ? 8.0f : 0.0f;
    limit.xmin -= widen;
    limit.xmax += widen;
    limit.ymax += widen;
  }
  clearmsg();
  if (!isextentempty(&limit)) {
    // 0 stays, 1 vertical (x moved), 2 horizontal (y moved).
    std::vector<zitem*> items;
    std::vector<int> moved;
    for (zitem* it = *outline; it != nullptr; it = it->next) {
      items.push_back(it);
      int m = 0;
      if (isconstruction(it) && asline(it)->geom.radius <= 0.0f) {
        zgeomline& g = asline(it)->geom;
        const zcoord_tag u = unitof(it);
        // In a counter-clockwise loop the right side runs up, the left side down and the top side
        // to the left. A side running to the right is the bottom, and it stays where it is.
        if (u.y > 0.9f) {
          g.startx = g.endx = limit.xmax;
          m = 1;
        } else if (u.y < -0.9f) {
          g.startx = g.endx = limit.xmin;
          m = 1;
        } else if (u.x < -0.9f) {
          g.starty = g.endy = limit.ymax;
          m = 2;
        }
      }
      moved.push_back(m);
    }
    // The joints made good again: moved sides meet at their corners, and a
    // moved side reaches its neighbour by a construction line.
    const size_t n = items.size();
    std::vector<std::pair<size_t, zlineitem*>> connectors;
    for (size_t i = 0; i < n && n > 1; ++i) {
      const size_t j = (i + 1) % n;
      zgeomline& a = asline(items[i])->geom;
      zgeomline& b = asline(items[j])->geom;
      if (moved[i] == 0 && moved[j] == 0) continue;
      zcoord_tag end{a.endx, a.endy}, start{b.startx, b.starty};
      // An upright and a level side meet at their crossing: a right side moved to x = 500 and a
      // top side moved to y = 300 both take (500,300).
      if (moved[i] != 0 && moved[j] != 0 && moved[i] != moved[j]) {
        const float x = moved[i] == 1 ? a.endx : b.startx;
        const float y = moved[i] == 2 ? a.endy : b.starty;
        end = start = {x, y};
      } else if (moved[i] != 0 && moved[j] == 0) {
        // The moved side is stretched to the level of its neighbour, which stays. A right side at
        // x = 500 before an item starting at (480,300) ends at (500,300), and a connector covers
        // the 20 left over.
        end = moved[i] == 1 ? zcoord_tag{a.endx, b.starty} : zcoord_tag{b.startx, a.endy};
      } else if (moved[j] != 0 && moved[i] == 0) {
        start = moved[j] == 1 ? zcoord_tag{b.startx, a.endy} : zcoord_tag{a.endx, b.starty};
      }
      a.endx = end.x;
      a.endy = end.y;
      b.startx = start.x;
      b.starty = start.y;
      if (std::hypot(end.x - start.x, end.y - start.y) > kTol) {
        // Connectors are noted with the index of the item before them and linked in later, so that
        // the indices and the wrap round the loop hold during the pass.
        zlineitem* c = newlineitem(&end, &start);
        c->typecode = 14;
        connectors.push_back({i, c});
      }
    }
    for (zitem* it : items) calcgeomlength(&asline(it)->geom);
    for (auto it = connectors.rbegin(); it != connectors.rend(); ++it) {
      zitem* after = items[it->first];
      it->second->next = after->next;
      after->next = it->second;
    }
    // Sides that came to nothing go.
    for (zitem** link = outline; *link != nullptr;) {
      // The last item of the list is kept even if it is of no length, so the outline cannot become
      // empty here.
      if (isconstruction(*link) && itemlength(*link) <= kTol && (*link)->next != nullptr) {
        zitem* gone = *link;
        *link = gone->next;
        gone->next = nullptr;
        idelitemlist_impl(&gone);
      } else {
        link = &(*link)->next;
      }
    }
  }
  fitdieedgeitems(doc, kind, outline);
  retraceloop(outline);
  if (kind == 1 && *outline != nullptr) {
    // The board's corners between its construction sides, smaller by the
    // mean of the edge offsets they were moved in by.
    zupperboardparams board{};
    getUpperBoardParams(doc, &board);
    zupperextparams ext{};
    readupperextparams(doc, &ext);
    clearmsg();
    // With a corner size of 20, a side offset of 4 and a back offset of 6 the corner is made with
    // 20 - 5 = 15.
    const float size = board.cornersize - 0.5f * (ext.sideoffset + ext.backoffset);
    for (zitem* it = *outline; it != nullptr && it->next != nullptr;) {
      // The follower is read before the corner is made, so the walk goes on from it whatever is
      // linked in between the two.
      zitem* next = it->next;
      if (isconstruction(it) && isconstruction(next)) makecorner(it, next, board.cornerkind, size);
      it = next;
    }
    // The pair formed by the last and the first item is not met by the walk above and is treated
    // by itself.
    zitem* last = *outline;
    while (last->next != nullptr) last = last->next;
    if (last != *outline && isconstruction(last) && isconstruction(*outline))
      makecorner(*outline, nullptr, board.cornerkind, size);
  }
  applyfemalemodifiers(doc, kind, outline);
}

// Replaces the outline's run along the die by a shorter way along the die's own rules between the
// same two points, if there is one. True is returned for a replaced outline alone; in the other
// cases it is left as it was, since the work is done on a copy.
bool extendalongdie(zdoc_tag* doc, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return false;
  zitem* die = collectdieitems(doc, "1", nullptr);
  zitem* strip = collectdieitems(doc, "93", nullptr);
  clearmsg();
  // The far-off start values keep an end that was not found from lying on the outline.
  zcoord_tag lf{1e30f, 1e30f}, ll{}, rf{1e30f, 1e30f}, rl{};
  int nl = 0, nr = 0;
  if (die != nullptr && strip != nullptr)
    getdieedgeends(die, strip, nullptr, &nl, &lf, &ll, nullptr, &nr, &rf, &rl);
  clearmsg();
  idelitemlist_impl(&strip);
  zcoord_tag from{};
  float direction = 0.0f;
  // The left end is tried first, with the walk heading upwards; for the right end the direction
  // stays 0, along x.
  if (nl > 0 && idistfromlines_impl(lf, *outline) <= 0.01f) {
    from = lf;
    direction = static_cast<float>(M_PI) * 0.5f;
  } else if (nr > 0 && idistfromlines_impl(rf, *outline) <= 0.01f) {
    from = rf;
  } else {
    idelitemlist_impl(&die);
    return false;
  }
  // The loop opened at the point, its run along the die first.
  zitem* work = icopyitemlist_impl(*outline, nullptr);
  // The part after the point comes back and the part before it stays in work. Put together in the
  // other order they give the same loop starting at the point.
  zitem* after = cutchainatpoint(from, &work);
  clearmsg();
  iappitemlist_impl(work, &after);
  work = after;
  auto diealong = [](const zitem* it) {
    return it->type == ITEM_LINE && asline(const_cast<zitem*>(it))->typecode != 14;
  };
  // The cosine of the angle between the item's start and the wanted direction. The limit of -0.1
  // used below accepts a right angle and slightly more, but not a start the other way.
  auto leaves = [&](const zitem* it) {
    zcoord_tag a{}, t{};
    itemstartpt(it, &a);
    itangentvec_impl(&asline(const_cast<zitem*>(it))->geom, &a, &t);
    return t.x * std::cos(direction) + t.y * std::sin(direction);
  };
  // The wrong way round is cured by reversing the loop once; if it still does not set out along
  // the die, the outline is left alone.
  if (work == nullptr || !diealong(work) || leaves(work) < -0.1f) {
    reverseitemlist(&work);
    if (work == nullptr || !diealong(work) || leaves(work) < -0.1f) {
      idelitemlist_impl(&work);
      idelitemlist_impl(&die);
      return false;
    }
  }
  zitem* run = work;
  zitem* last = work;
  float runlength = itemlength(work);
  while (last->next != nullptr && diealong(last->next)) {
    last = last->next;
    runlength += itemlength(last);
  }
  zitem* rest = last->next;
  zcoord_tag to{};
  itemendpt(last, &to);
  bool changed = false;
  // There must be construction sides left to join to, and the run must not end where it started.
  if (rest != nullptr && std::hypot(to.x - from.x, to.y - from.y) > kTol) {
    // The die's cut rules with its strip items read as cut.
    zitem* all = die;
    // The die's items go on in the combined list and from there into the tree, so this pointer is
    // cleared to keep the end of the function from freeing them.
    die = nullptr;
    iappitemlist_impl(collectdieitems(doc, "93", nullptr), &all);
    for (zitem* it = all; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) asline(it)->typecode = 1;
    zitemtree* tree = nullptr;
    treefromchain(nullptr, all, &tree);
    clearmsg();
    zitem* path = tree != nullptr ? followdieoutline(tree, from, to, direction, -10.0f, 0.0f) : nullptr;
    if (tree != nullptr) ideletetree_impl(&tree);
    clearmsg();
    if (path != nullptr) {
      zcoord_tag ps{}, pe{};
      itemstartpt(path, &ps);
      zitem* pl = path;
      while (pl->next != nullptr) pl = pl->next;
      itemendpt(pl, &pe);
      const bool joins = std::hypot(ps.x - from.x, ps.y - from.y) <= 0.01f && std::hypot(pe.x - to.x, pe.y - to.y) <= 0.01f;
      // A path is taken when it begins and ends at the run's own ends and is shorter than the run
      // by more than the tolerance.
      if (joins && listlength(path) < runlength - kTol) {
        // Cutting here separates the run from the rest, so freeing the run leaves the construction
        // sides for the new outline.
        last->next = nullptr;
        idelitemlist_impl(&run);
        iappitemlist_impl(rest, &path);
        idelitemlist_impl(outline);
        *outline = path;
        path = nullptr;
        // The work list has been freed or passed on in parts, so it must not reach the clean-up
        // below.
        work = nullptr;
        changed = true;
      }
      idelitemlist_impl(&path);
    }
  }
  idelitemlist_impl(&work);
  idelitemlist_impl(&die);
  clearmsg();
  return changed;
}

// Joins two loops that both have a strip item ending at the point into one held by the first. The
// second node is left without items, and the caller has to unlink and free it.
bool mergeloopsat(zcoord_tag point, zpathlist* first, zpathlist* second) {
  if (first == nullptr || second == nullptr || first == second) return false;
  // Each loop opened at its strip item through the point, the item taken
  // out.
  auto openat = [&](zpathlist* r) -> zitem* {
    zitem** link = &r->items;
    for (; *link != nullptr; link = &(*link)->next) {
      zitem* it = *link;
      if (it->type != ITEM_LINE || asline(it)->typecode != 93) continue;
      zcoord_tag a{}, b{};
      itemstartpt(it, &a);
      itemendpt(it, &b);
      if (std::hypot(a.x - point.x, a.y - point.y) <= kTol || std::hypot(b.x - point.x, b.y - point.y) <= kTol) break;
    }
    if (*link == nullptr) return nullptr;
    zitem* item = *link;
    zitem* after = item->next;
    *link = nullptr;
    zitem* before = r->items;
    r->items = nullptr;
    item->next = nullptr;
    idelitemlist_impl(&item);
    // What followed the item now comes first: A, B, strip, C, D becomes C, D, A, B, open where the
    // strip item was.
    iappitemlist_impl(before, &after);
    return after;
  };
  auto hasitem = [&](const zpathlist* r) {
    for (const zitem* it = r->items; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE || asline(const_cast<zitem*>(it))->typecode != 93) continue;
      zcoord_tag a{}, b{};
      itemstartpt(it, &a);
      itemendpt(it, &b);
      if (std::hypot(a.x - point.x, a.y - point.y) <= kTol || std::hypot(b.x - point.x, b.y - point.y) <= kTol)
        return true;
    }
    return false;
  };
  // Both loops are checked before either is opened, as opening takes an item out for good. A false
  // result therefore leaves both as they were.
  if (first->tree != nullptr || second->tree != nullptr || !hasitem(first) || !hasitem(second)) return false;
  zitem* a = openat(first);
  zitem* b = openat(second);
  iappitemlist_impl(b, &a);
  // Stretches gone over and straight back cancel.
  for (bool again = true; again;) {
    again = false;
    for (zitem** link = &a; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      zitem* p = *link;
      zitem* q = p->next;
      zcoord_tag ps{}, pe{}, qs{}, qe{};
      itemstartpt(p, &ps);
      itemendpt(p, &pe);
      itemstartpt(q, &qs);
      itemendpt(q, &qe);
      if (std::hypot(ps.x - qe.x, ps.y - qe.y) <= kTol && std::hypot(pe.x - qs.x, pe.y - qs.y) <= kTol) {
        *link = q->next;
        p->next = q->next = nullptr;
        idelitemlist_impl(&p);
        idelitemlist_impl(&q);
        again = true;
        break;
      }
    }
  }
  first->items = a;
  itemlistextent(first->items, &first->extent);
  return true;
}

// Applies to the block kinds when there is no offset above the die. The result tells whether a
// side has more than one profile, not whether regions were merged.
bool joinregionsatdie(zdoc_tag* doc, int kind, zpathlist** regions) {
  if (!(kind == 1 || kind > 3) || stripvars::length(doc, "MSTRP.ABOFF") > kTol) return false;
  zitem* die = collectdieitems(doc, "1", nullptr);
  zitem* strip = collectdieitems(doc, "93", nullptr);
  clearmsg();
  if (die == nullptr || strip == nullptr) {
    idelitemlist_impl(&die);
    idelitemlist_impl(&strip);
    return false;
  }
  zedgeprofile left[100];
  zedgeprofile right[100];
  int nl = 0, nr = 0;
  getdieedgeprofiles(die, strip, &nl, left, &nr, right);
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
  bool several = false;
  for (const auto& side : {std::make_pair(left, nl), std::make_pair(right, nr)}) {
    if (side.second < 2) continue;
    several = true;
    // The meeting point is that of the side's last profile.
    const zcoord_tag p{side.first[side.second - 1].x, side.first[side.second - 1].y};
    // The first two regions through the point merge; the second goes.
    zpathlist* a = nullptr;
    zpathlist** blink = nullptr;
    for (zpathlist** link = regions; *link != nullptr; link = &(*link)->next) {
      zpathlist* r = *link;
      if (r->items == nullptr || idistfromlines_impl(p, r->items) > kTol) continue;
      if (a == nullptr) {
        a = r;
      } else {
        // The link to the second region is kept, not the node, so that the region can be taken out
        // of the list. The first comes earlier in the list and stays in place.
        blink = link;
        break;
      }
    }
    if (a != nullptr && blink != nullptr && mergeloopsat(p, a, *blink)) {
      zpathlist* gone = *blink;
      *blink = gone->next;
      gone->next = nullptr;
      freepathnode(&gone);
    }
  }
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  clearmsg();
  return several;
}

// Makes the tooling for the waste outside the die: it measures the die's side profiles, gets the
// waste regions, merges those that meet at the die, and fits and tools the ones that reach past
// it. Missing cut rules give -1, missing strip rules -2 and a side without profiles -5; otherwise
// 1, whatever the single regions returned.
int makeupperoutertooling(zdoc_tag* doc, zbritune* britune) {
  zitem* die = collectdieitems(doc, "1", nullptr);
  if (die == nullptr) return -1;
  zitem* strip = collectdieitems(doc, "93", nullptr);
  if (strip == nullptr) {
    idelitemlist_impl(&die);
    return -2;
  }
  zedgeprofile left[100];
  zedgeprofile right[100];
  int nl = 0, nr = 0;
  getdieedgeprofiles(die, strip, &nl, left, &nr, right);
  zsize_tag de{};
  itemlistextent(die, &de);
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
  if (nl == 0 || nr == 0) {
    freeedgeprofiles(left, nl);
    freeedgeprofiles(right, nr);
    return -5;
  }
  // The lowest point of each side's first profile.
  auto lowest = [](const zedgeprofile& p) {
    if (p.chain == nullptr) return p.y;
    zsize_tag e{};
    itemlistextent(p.chain, &e);
    // The chain can dip below the profile's own point, so the lower of the two counts.
    return std::min(p.y, e.ymin);
  };
  const float lowleft = lowest(left[0]);
  const float lowright = lowest(right[0]);
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  zsize_tag sheet{};
  getsheetrect(doc, &sheet);
  clearmsg();
  // The sheet's middle divides left from right, or the die's own middle if there is no sheet.
  const float middle = isextentempty(&sheet) ? 0.5f * (de.xmin + de.xmax) : 0.5f * (sheet.xmin + sheet.xmax);
  const int etyp = stripvars::rounded(doc, "MSTRP.AUTO.EXT.ETYP");
  zpathlist* regions = getwasteregions(doc, etyp < 2 ? 3 : 2, 0.0f);
  clearmsg();
  joinregionsatdie(doc, etyp, &regions);
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    // The waste between the die and the board edge reaches past the die.
    if (r->items == nullptr || !reachespast(r->extent, de)) continue;
    // A region reaching below its side's first profile is tooled only when
    // it also reaches well up the die.
    const float low = r->extent.xmax > middle ? lowright : lowleft;
    // With a first profile at 100 and a die top at 1100, the limit is 330 + 70 = 400: a region
    // starting at 50 is passed over unless it reaches above 400.
    if (r->extent.ymin < low - kTol && !(r->extent.ymax > 0.3f * de.ymax + 0.7f * low)) continue;
    // The fitting changes the outline, so it is given a copy and the region list can be freed as a
    // whole afterwards.
    zitem* copy = icopyitemlist_impl(r->items, nullptr);
    fitouterregion(doc, etyp, &copy);
    makeedgetooling(doc, britune, etyp, copy);
    idelitemlist_impl(&copy);
  }
  freepathlist(&regions);
  return 1;
}

// The die's cut and strip rules lie wholly inside the female outline, a
// single loop that none of them crosses: then no waste region they bound
// reaches out of it.
bool dieinsidefemale(zdoc_tag* doc, zitemtree* fixed) {
  zitem* female = linesof(fixed);
  zitem* die = collectdieitems(doc, "1,93", nullptr);
  clearmsg();
  // A female outline that is not one closed loop gives false, which makes the caller trace the
  // regions instead of relying on this test.
  bool inside = female != nullptr && die != nullptr && issingleclosedchain(female);
  struct boxed {
    const zitem* item;
    zsize_tag box;
  };
  // The boxes are worked out once per line, as the double loop below compares each female line
  // with each die line and can drop most pairs by their boxes.
  auto boxesof = [](const zitem* list) {
    std::vector<boxed> out;
    for (const zitem* it = list; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      zitem* one = icopyitem_impl(it);
      one->next = nullptr;
      zsize_tag e{};
      itemlistextent(one, &e);
      idelitemlist_impl(&one);
      out.push_back({it, e});
    }
    return out;
  };
  const std::vector<boxed> f = inside ? boxesof(female) : std::vector<boxed>{};
  const std::vector<boxed> d = inside ? boxesof(die) : std::vector<boxed>{};
  for (size_t a = 0; a < f.size() && inside; ++a)
    for (size_t b = 0; b < d.size() && inside; ++b) {
      if (!boxesoverlap(&f[a].box, &d[b].box, kTol)) continue;
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      const zgeomline& fg = asline(const_cast<zitem*>(f[a].item))->geom;
      const zgeomline& dg = asline(const_cast<zitem*>(d[b].item))->geom;
      intwithin(&fg, &dg, kTol, &count, &p1, &p2);
      // A touch at an item's end, or a stretch run along the outline, is
      // no crossing.
      auto atend = [&](zcoord_tag q) {
        for (const zcoord_tag e : {zcoord_tag{fg.startx, fg.starty}, zcoord_tag{fg.endx, fg.endy},
                                   zcoord_tag{dg.startx, dg.starty}, zcoord_tag{dg.endx, dg.endy}})
          if (std::hypot(q.x - e.x, q.y - e.y) <= kTol) return true;
        return false;
      };
      // Two lines can meet twice when one is an arc, so the second point is tested by itself. The
      // first crossing away from an item's end settles the answer.
      if (count >= 1 && !atend(p1)) inside = false;
      if (count >= 2 && !atend(p2)) inside = false;
    }
  // Every die item starts and ends inside the outline or on it.
  for (size_t b = 0; b < d.size() && inside; ++b) {
    zcoord_tag p{}, q{};
    itemstartpt(d[b].item, &p);
    itemendpt(d[b].item, &q);
    // The value 2 means outside, so points on the outline pass as well.
    inside = pointinloop(&p, fixed, kTol) != 2 && pointinloop(&q, fixed, kTol) != 2;
  }
  clearmsg();
  idelitemlist_impl(&female);
  idelitemlist_impl(&die);
  return inside;
}

// Finds the waste within the die's extent that lies outside the female outline. The caller frees
// the list; null means there is none, or that the sections or the die are missing.
zpathlist* interiorwasteregions(zdoc_tag* doc) {
  zitemtree* fixed = pathnode(doc, ":FSTRIP:STRIPOUT:DIE:FIXED");
  if (fixed == nullptr || treenodeempty(fixed)) return nullptr;
  // An inside region is one that stays within the die's extent.
  zitem* die = collectdieitems(doc, "1", nullptr);
  zsize_tag de{};
  itemlistextent(die, &de);
  idelitemlist_impl(&die);
  clearmsg();
  if (isextentempty(&de)) return nullptr;
  // Tracing the layout's regions is costly; it is needed only when the die
  // reaches out of the female outline somewhere.
  if (dieinsidefemale(doc, fixed)) return nullptr;
  zpathlist* regions = getwasteregions(doc, 0, -1.0f);
  clearmsg();
  zpathlist* kept = nullptr;
  zpathlist** tail = &kept;
  while (regions != nullptr) {
    zpathlist* r = regions;
    regions = r->next;
    r->next = nullptr;
    bool outside = false;
    if (r->items != nullptr && !isextentempty(&de) && !reachespast(r->extent, de)) {
      zitemtree* tree = nullptr;
      // The region's items are copied into a tree of their own, because the search for an inside
      // point takes a tree; the region keeps its items for the result.
      treeadditems(doc, icopyitemlist_impl(r->items, nullptr), 0, &tree);
      zcoord_tag p{};
      if (tree != nullptr) {
        findinsidepoint(tree, &p);
        ideletetree_impl(&tree);
        outside = pointinloop(&p, fixed, kTol) == 2;
      }
      clearmsg();
    }
    if (outside) {
      *tail = r;
      tail = &r->next;
    } else {
      freepathnode(&r);
    }
  }
  return kept;
}

// The list made here is handed straight over, and the regions not bounded by the outline's strip
// rules are freed there.
zpathlist* adjacentwasteregions(zdoc_tag* doc, const zitem* outline) {
  return sharingstriprules(interiorwasteregions(doc), outline);
}

namespace {

// Waste the female board does not reach has no hole to be served through:
// it gets tooling of its own.
void toolloosewaste(zdoc_tag* doc, zbritune* britune) {
  const int etyp = stripvars::rounded(doc, "MSTRP.AUTO.EXT.ETYP");
  zpathlist* loose = interiorwasteregions(doc);
  for (zpathlist* r = loose; r != nullptr; r = r->next) {
    // The modifiers may replace the outline, so a copy is used and the region stays whole until
    // the list is freed.
    zitem* outline = icopyitemlist_impl(r->items, nullptr);
    applyfemalemodifiers(doc, etyp, &outline);
    if (outline != nullptr) makeregiontooling(doc, britune, false, outline, nullptr, 0);
    idelitemlist_impl(&outline);
  }
  freepathlist(&loose);
  clearmsg();
}

}  // namespace

// Tools the female holes one after another, then the waste that no hole serves. A hole congruent
// to an earlier one is marked done and gets copies of that one's tooling instead of being worked
// out again.
void makeinteriortooling(zdoc_tag* doc, zbritune* britune) {
  zitemtree* holes = pathnode(doc, ":FSTRIP:STRIPIN");
  if (holes == nullptr) {
    toolloosewaste(doc, britune);
    return;
  }
  // Congruent holes are served by copying the tooling of the first of
  // them, so that every copy gets the same tooling.
  std::vector<zitemtree*> list;
  foreachsectionentry(holes, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_INCLUDE) list.push_back(n);
  });
  std::vector<std::string> paths;
  // Paths are kept in place of nodes, because making tooling can change the tree between one hole
  // and the next.
  for (zitemtree* h : list) paths.push_back(pathof(h));
  std::vector<bool> done(list.size(), false);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (done[i]) continue;
    zitemtree* first = pathnode(doc, paths[i].c_str());
    if (first == nullptr) continue;
    zcoord_tag point{};
    // The point filled in here is passed on to repeatholetooling, which moves it by the transform
    // to find the matching point in the other hole.
    makeholetooling(doc, britune, first, &point);
    zitem* a = linesof(first);
    for (size_t j = i + 1; j < paths.size(); ++j) {
      if (done[j]) continue;
      zitemtree* other = pathnode(doc, paths[j].c_str());
      zitem* b = other != nullptr ? linesof(other) : nullptr;
      ztransform_tag t{};
      if (b != nullptr && congruentoutlines(a, b, &t)) {
        done[j] = true;
        // Both holes are looked up once more, as copying for an earlier hole may have changed the
        // tree.
        zitemtree* firstagain = pathnode(doc, paths[i].c_str());
        other = pathnode(doc, paths[j].c_str());
        if (firstagain != nullptr && other != nullptr) repeatholetooling(doc, firstagain, point, t, false, other);
      }
      idelitemlist_impl(&b);
    }
    idelitemlist_impl(&a);
  }
  toolloosewaste(doc, britune);
}

// Looks for a quarter turn and a shift that carry a onto b. Mirrored outlines do not count as
// congruent here, and t is written only when true is returned.
bool congruentoutlines(const zitem* a, const zitem* b, ztransform_tag* t) {
  zsize_tag ea{}, eb{};
  itemlistextent(a, &ea);
  itemlistextent(b, &eb);
  if (isextentempty(&ea) || isextentempty(&eb)) return false;
  const float wa = ea.xmax - ea.xmin, ha = ea.ymax - ea.ymin;
  const float wb = eb.xmax - eb.xmin, hb = eb.ymax - eb.ymin;
  const float ca[2] = {(ea.xmin + ea.xmax) * 0.5f, (ea.ymin + ea.ymax) * 0.5f};
  const float cb[2] = {(eb.xmin + eb.xmax) * 0.5f, (eb.ymin + eb.ymax) * 0.5f};
  // The four quarter turns about the first outline's centre.
  const float turns[4][4] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}};
  for (int q = 0; q < 4; ++q) {
    const bool swapped = q % 2 == 1;
    // An odd number of quarter turns swaps width and height: 30 by 20 against 20 by 30 leaves out
    // the turns 0 and 2 and tries 1 and 3.
    if (std::fabs((swapped ? ha : wa) - wb) > kTol || std::fabs((swapped ? wa : ha) - hb) > kTol) continue;
    ztransform_tag r{0, 0, turns[q][0], turns[q][1], turns[q][2], turns[q][3]};
    zcoord_tag c{};
    // The turn is about the origin, so the shift is taken from where the centre lands. A half turn
    // takes (10,5) to (-10,-5), and a second centre at (40,5) then gives a shift of (50,10).
    transpoint(ca[0], ca[1], &r, &c);
    r.tx = cb[0] - c.x;
    r.ty = cb[1] - c.y;
    zitem* moved = itransitemlist_impl(&r, icopyitemlist_impl(a, nullptr));
    // Asked in both directions, since an outline that is just a part of the other would pass one
    // of them.
    const bool same = mostlyclose(moved, b, 0.02f) && mostlyclose(b, moved, 0.02f);
    idelitemlist_impl(&moved);
    if (same) {
      *t = r;
      return true;
    }
  }
  return false;
}

// Copies one male element to its transformed place under the next free number. Returns the new
// section, or null when there is no source or no section to put it in.
zitemtree* repeatelement(zdoc_tag* doc, zitemtree* section, const ztransform_tag& t) {
  if (section == nullptr || section->header == nullptr) return nullptr;
  const std::string name = sectionname(section);
  const char* prefix = "RULE";
  // The kind is read from the start of the name: PIN7 gives PIN, and a name with none of the three
  // starts counts as RULE.
  for (const char* p : {"BLK", "PIN", "GT"})
    if (name.rfind(p, 0) == 0) prefix = p;
  // A mirrored copy of a pin or rule whose outline is symmetric is the
  // element turned instead: it keeps its handedness. Blocks take the
  // mirror as it is.
  ztransform_tag placing = t;
  if (std::strcmp(prefix, "BLK") != 0 && transmirrors(&t)) {
    zitem* all = sectiontreelines(section);
    ztransform_tag axis{};
    // The mirror about the outline's own axis followed by t is a plain turn, and it puts the
    // outline in the same place.
    if (findmirroraxis(all, &axis)) placing = composedtrans(axis, t);
    idelitemlist_impl(&all);
    clearmsg();
  }
  zitemtree* in = pathnode(doc, ":MSTRIP:STRIPIN");
  zitemtree* gul = pathnode(doc, ":MSTRIP:STRIPOUT:GUL");
  zitemtree* parent = section->header->parentnode;
  // An element that already stands in one of the two male sections has its copy put in the same
  // one. For one from elsewhere the moved outline decides: interior if a female hole is found for
  // it, else exterior.
  if (parent != in && parent != gul) {
    zitem* items = linesof(section);
    items = itransitemlist_impl(&placing, items);
    zitemtree* hole = nullptr;
    parent = findfemalehole(doc, items, 5, &hole) ? in : gul;
    idelitemlist_impl(&items);
  }
  if (parent == nullptr) return nullptr;
  const int number = nextelementnumber(parent);
  char text[16];
  // The number goes into the name as well as the node, such as PIN12 for number 12.
  std::snprintf(text, sizeof text, "%s%d", prefix, number);
  zitemtree* copy = duplicatemoved(doc, section, placing, parent, text, number);
  if (copy != nullptr) undorecordnode(doc, copy);
  return copy;
}

// Copies the tooling found over the source hole to the place given by t. The order matters:
// collect the elements, make sure the copies do not fall on them, clear the target, and copy last,
// so that the clearing does not take the new copies away.
void repeatholetooling(zdoc_tag* doc, zitemtree* source, zcoord_tag point, const ztransform_tag& t,
                       bool checkopening, zitemtree* target) {
  zitem* area = linesof(source);
  if (area == nullptr) return;
  // Tooling made at a point covers the opening there; only what stands in
  // it is copied, and a partial opening clears only its own image.
  bool partial = false;
  bool partialbyarea = false;
  if (checkopening) {
    zitem* opening = makemalepathat(doc, source, point, 1);
    clearmsg();
    if (opening != nullptr) {
      zsize_tag oe{}, se{};
      itemlistextent(opening, &oe);
      itemlistextent(area, &se);
      // An opening below 95 per cent of the hole's area counts as partial: for 1000, anything
      // under 950. One that is merely narrower affects the overlap test further down but not what
      // is cleared.
      partialbyarea = std::fabs(calcchainarea(opening)) < 0.95f * std::fabs(calcchainarea(area));
      partial = partialbyarea || (oe.xmax - oe.xmin) < (se.xmax - se.xmin) - kTol;
      idelitemlist_impl(&area);
      area = opening;
    }
  }
  std::vector<zitemtree*> sections(kMaxRegionElements, nullptr);
  const int n = findelementsinregion(doc, area, true, kMaxRegionElements, nullptr, sections.data());
  // The box starts inside out, so the first element's extent replaces it entirely.
  zsize_tag joint{1e11f, -1e11f, 1e11f, -1e11f};
  std::vector<std::string> paths;
  for (int i = 0; i < n; ++i) {
    unionextent(&sections[i]->extent, &joint);
    // The paths are taken now, while the nodes are known to be good, because the clearing and
    // copying below change the tree.
    paths.push_back(pathof(sections[i]));
  }
  // The same place: the target is the source, or the source's inside point
  // lies in the target.
  bool same = target == source;
  if (!same && target != nullptr) {
    zcoord_tag inside{};
    findinsidepoint(source, &inside);
    clearmsg();
    same = pointinloop(&inside, target, kTol) == 1;
    clearmsg();
  }
  if (same && n > 0) {
    zsize_tag moved = joint;
    // The corners of the joint box are transformed and measured again, which also holds for a
    // quarter turn, where width and height change places.
    zitem* box = makesizerect(&joint, 1);
    box = itransitemlist_impl(&t, box);
    itemlistextent(box, &moved);
    idelitemlist_impl(&box);
    // Copies that would stand on their own sources are not made. The negative tolerance for a
    // partial opening lets boxes that merely touch count as apart.
    if (boxesoverlap(&joint, &moved, partial ? -kTol : kTol)) {
      idelitemlist_impl(&area);
      return;
    }
  }
  zcoord_tag movedpoint{};
  transpoint(point.x, point.y, &t, &movedpoint);
  if (partialbyarea) {
    zitem* image = itransitemlist_impl(&t, icopyitemlist_impl(area, nullptr));
    // The transform may be a mirror, which reverses the loop, so it is turned counter-clockwise
    // again before it becomes a tree.
    if (calcchainarea(image) < 0.0f) reverseitemlist(&image);
    zitemtree* place = nullptr;
    if (image != nullptr) treefromchain(doc, image, &place);
    clearmsg();
    if (place != nullptr) {
      clearholeeffects(doc, place, movedpoint, 2, false);
      ideletetree_impl(&place);
    }
  } else if (target != nullptr) {
    clearholeeffects(doc, target, movedpoint, 2, false);
  }
  idelitemlist_impl(&area);
  // An element whose path no longer leads anywhere after the clearing is passed over.
  for (const std::string& p : paths)
    if (zitemtree* s = pathnode(doc, p.c_str())) repeatelement(doc, s, t);
}
