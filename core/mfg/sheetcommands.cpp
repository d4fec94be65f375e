// The front end's sheet commands: the sheet shrunk round its one-ups, a
// design file added to the layout, one one-up put at a place, the one-up
// layer turned by a quarter turn or cleared, and the one-up counts of the
// LAY.FIL<n> records kept in step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/includeddocs.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/sheetnests.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// The sheet's size and its four margins after scaling by layoutunitscale, so they can be set
// directly against layer extents and transforms.
struct sheetvalues {
  float sizex, sizey, left, right, top, bottom;
};

// Reads the first sheet's variables. A variable that cannot be read counts as 0, and clearmsg
// drops the message such a miss may leave, so callers get plain numbers and no failure code.
sheetvalues readsheet(zdoc_tag* doc) {
  const float unit = layoutunitscale(doc);
  auto v = [&](const char* name) {
    float x = 0.0f;
    if (getrealvarbyname(doc, name, &x) == 0) x = 0.0f;
    return x * unit;
  };
  sheetvalues s{v("LAY.SHT1.SIZEX"), v("LAY.SHT1.SIZEY"), v("LAY.SHT1.LEFT"),
                v("LAY.SHT1.RIGHT"), v("LAY.SHT1.TOP"),   v("LAY.SHT1.BOTTOM")};
  clearmsg();
  return s;
}

std::string filefield(int file, const char* field) {
  char var[64];
  std::snprintf(var, sizeof var, "LAY.FIL%d.%s", file, field);
  return var;
}

// The embedded document of the file index; none when the index names none.
zdoc_tag* designoffile(zdoc_tag* doc, int file) {
  // The read is limited to 299 characters in a zeroed buffer of 300, which leaves room for the
  // terminator.
  char name[300] = {};
  if (gettextvarbyname(doc, filefield(file, "NAME$").c_str(), name, 299) == 0) {
    clearmsg();
    return nullptr;
  }
  zdoc_tag* d = igetdocdata1_impl(doc, name);
  // A record that names the layout itself counts as naming no design, so a layout is not placed as
  // a one-up on its own sheet.
  return d == doc ? nullptr : d;
}

// The entry of ":L1" with the highest item number.
zitemtree* lastoneup(const zenviron& l1) {
  zitemtree* n = nullptr;
  finditembynum(l1.node, lastitemnum(l1.node), &n);
  clearmsg();
  return n;
}

// Overwrites what placeoneups chose for a new entry: the print item goes into the class code and
// the transform into the placement. The transform must be stored before includeextent, which works
// from the placement, and the ancestors come last because their boxes depend on this entry's. An
// entry without a placement is left alone.
void setoneupplacement(zitemtree* n, int printitem, const ztransform_tag& t) {
  if (n == nullptr || n->header == nullptr || n->header->placement == nullptr) return;
  n->header->classcode = static_cast<int16_t>(printitem);
  n->header->placement->transform = t;
  includeextent(n->header->placement->document, n, n->header->placement);
  updateancestors(n);
}

// The one-up counts of the file's record.
void refreshfileoneups(zdoc_tag* doc, int file) {
  char name[300] = {};
  if (gettextvarbyname(doc, filefield(file, "NAME$").c_str(), name, 299) == 0) {
    clearmsg();
    return;
  }
  const int n = countl1includes(doc, name, 0);
  // Both fields get the same count, taken afresh from the layer instead of being stepped up or
  // down, so repeated calls do no harm.
  for (const char* field : {"NG1", "NS1"}) {
    definevarbyname(doc, filefield(file, field).c_str());
    setrealvarbyname(doc, filefield(file, field).c_str(), static_cast<float>(n));
  }
  clearmsg();
}

}  // namespace

// Fits the sheet to the one-ups on each chosen axis separately; the other axis keeps its size and
// position. With left 10, right 15 and one-ups from x 40 to 340, tx is -30 and the width 10 + 15 +
// 300 = 325, so the one-ups end at 310 with the right margin beyond them.
int iShrinkSheet(zdoc_tag* doc, int shrinkx, int shrinky) {
  zenviron l1{};
  if (doc == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  const sheetvalues s = readsheet(doc);
  zsize_tag e{};
  // An empty layer has no bounds to fit to, so the sheet stays as it is and the answer is 0.
  if (igetl1size_impl(doc, &e) == 0 || isextentempty(&e)) return 0;
  ztransform_tag t = identitytrans;
  float w = s.sizex, h = s.sizey;
  if (shrinkx != 0) {
    t.tx = s.left - e.xmin;
    w = s.left + s.right + (e.xmax - e.xmin);
  }
  if (shrinky != 0) {
    t.ty = s.bottom - e.ymin;
    h = s.bottom + s.top + (e.ymax - e.ymin);
  }
  // The one-ups move by the shift worked out from the old extent, and the sheet then gets its new
  // size with the margins unchanged.
  transformsectiontree(&t, l1.node);
  iSetSheetSize_impl(doc, w, h, s.left, s.right, s.top, s.bottom);
  return 1;
}

// Empties the one-up layer but keeps its node, the file records and the embedded designs, so the
// same files can be placed again.
int iClearSheet(zdoc_tag* doc) {
  zenviron l1{};
  if (doc == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  ideletetree_impl(&l1.node->left);
  ideletetree_impl(&l1.node->right);
  l1.node->left = l1.node->right = nullptr;
  // The layer's own extent has to be cleared before the ancestors are updated, or their boxes
  // would still include the deleted one-ups.
  clearextent(&l1.node->extent);
  updateancestors(l1.node);
  float files = 0.0f;
  getrealvarbyname(doc, "LAY.N1UPS", &files);
  clearmsg();
  // The counts are taken after the deletion, since they come from the layer's contents. If
  // LAY.N1UPS cannot be read, files stays 0 and no record is touched.
  for (int f = 1; f <= static_cast<int>(files); ++f) refreshfileoneups(doc, f);
  return 1;
}

// Answers the design's position in the layout's document chain, counted from 1, which is also the
// n of its LAY.FIL<n> record; 0 is failure. A file that is already embedded is not loaded again
// and its record is not changed: just its index comes back.
int iAddDesignToLayout(zdoc_tag* doc, const char* file, float tolerance) {
  if (doc == nullptr || file == nullptr || !varexists(doc, "LAY.N1UPS")) {
    clearmsg();
    return 0;
  }
  zdoc_tag* design = igetdocdata1_impl(doc, file);
  if (design == doc) return 0;
  const bool created = design == nullptr;
  if (created) {
    // The folder goes by the double-byte rules: a trail byte may look like a
    // separator.
    design = addembeddoc(doc, file);
    if (design == nullptr) {
      clearmsg();
      return 0;
    }
    if (!loaddesignfile(design, file)) {
      clearmsg();
      // The new document is already embedded at this point, so a failed load has to remove it
      // again.
      deletedoc(design);
      return 0;
    }
    design->docchaintop = doc;
    design->usecount = 1;
    // The layout's undo recording is off while the overlap check works on the new design and gets
    // its former value back afterwards. The design is made current for the check and the previous
    // pair returns with popdocview.
    const uint8_t recording = doc->undo.recording;
    doc->undo.recording = 0;
    pushdocview(design, getcurview());
    if (design->rootsection != nullptr) checkoverlapdefault(design->rootsection, design->rootsection, tolerance);
    popdocview();
    clearmsg();
    doc->undo.recording = recording;
    clearpasterebuild(design);
    setrealvarbyname(design, "ZRERUN", -1.0f);
    char units[8] = {};
    if (gettextvarbyname(design, "UNI$", units, 4) != 0)
      design->unitscale = units[0] == 'I' ? 25.4f : 1.0f;
    clearmsg();
  }
  // Counting starts at the document after the layout: a design that is third in the chain gets
  // index 3 and the record LAY.FIL3.
  int index = 0;
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
    ++index;
    if (d == design) break;
  }
  if (created) {
    char record[32];
    std::snprintf(record, sizeof record, "LAY.FIL%d.", index);
    definevarbyname(doc, record);
    const char* name = design->docfilename;
    for (const char* field : {"NAME$", "ONAME$"}) definevarbyname(doc, filefield(index, field).c_str());
    // NAME$ holds the embedded document's own name, by which designoffile finds it again; ONAME$
    // keeps the file name as the caller gave it.
    settextvarbyname(doc, filefield(index, "NAME$").c_str(), name);
    settextvarbyname(doc, filefield(index, "ONAME$").c_str(), file);
    for (const char* field : {"NG1", "NS1"}) {
      definevarbyname(doc, filefield(index, field).c_str());
      setrealvarbyname(doc, filefield(index, field).c_str(), 0.0f);
    }
    float n = 0.0f;
    getrealvarbyname(doc, "LAY.N1UPS", &n);
    // Raised just for a newly made record, so adding the same file twice counts it once.
    // iClearSheet uses this number as the upper bound of its loop over the records.
    setrealvarbyname(doc, "LAY.N1UPS", std::floor(n) + 1.0f);
    clearmsg();
  }
  return index;
}

// Works out the transform first, then lets placeoneups add an entry wherever it likes and
// overwrites that entry's placement. The file index is the one iAddDesignToLayout answers. Returns
// 1 when a one-up was added, else 0.
int iPutOneupOnSheet(zdoc_tag* doc, int file, int printitem, float x, float y, float angle, int lowerleft) {
  zenviron l1{};
  if (doc == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  zdoc_tag* design = designoffile(doc, file);
  if (design == nullptr) return 0;
  float side = 0.0f, grain = 0.0f;
  getrealvarbyname(doc, "SIDE", &side);
  getrealvarbyname(doc, "GRAIN", &grain);
  clearmsg();
  bool turn = false, mirror = false;
  ztransform_tag t0{};
  sidegraintransform(design, true, static_cast<int>(grain), static_cast<int>(side), &turn, &mirror, &t0);
  const bool grainsdiffer = getgrain(design) != static_cast<int>(grain);
  clearmsg();
  // When the grains differ, 90 degrees are taken off the angle before it is combined with the side
  // and grain transform. A requested 90 then becomes 0, but rotated is still true, so the box
  // below is put through the whole transform.
  if (grainsdiffer) angle -= 90.0f;
  const bool rotated = std::fabs(angle) >= 0.1f || grainsdiffer;
  const float a = angle * 0.01745329f;
  const float c = std::cos(a), s = std::sin(a);
  ztransform_tag p{};
  // The rotation applied after t0, written out as a matrix product. With t0 the identity and an
  // angle of 90, c is 0 and s is 1, giving m11 0, m12 -1, m21 1 and m22 0.
  p.tx = c * t0.tx - s * t0.ty;
  p.ty = s * t0.tx + c * t0.ty;
  p.m11 = c * t0.m11 - s * t0.m21;
  p.m12 = c * t0.m12 - s * t0.m22;
  p.m21 = s * t0.m11 + c * t0.m21;
  p.m22 = s * t0.m12 + c * t0.m22;
  zsize_tag e{};
  oneupextent(design, design->rootsection, &e);
  clearmsg();
  if (rotated || mirror) {
    zsize_tag te{};
    itransextent_impl(&p, &e, &te);
    e = te;
  }
  // With lowerleft set, the point is offset by the box's lower left corner: x 100 and xmin -50
  // give tx 150. Otherwise the design's own origin lands on the point.
  if (lowerleft != 0) {
    p.tx = x - e.xmin;
    p.ty = y - e.ymin;
  } else {
    p.tx = x;
    p.ty = y;
  }
  // Taken before placing, because a higher last number afterwards is the proof that an entry was
  // really added.
  const int before = lastitemnum(l1.node);
  pushdocview(doc, getcurview());
  const int placed = placeoneups(doc, design, false, 10.0f, false, 10.0f);
  popdocview();
  // A design without extent counts as placed with nothing added: the last
  // entry is then another one-up, which must keep its place.
  if (placed <= 0 || !msgok() || lastitemnum(l1.node) <= before) {
    clearmsg();
    return 0;
  }
  setoneupplacement(lastoneup(l1), printitem, p);
  refreshfileoneups(doc, file);
  return 1;
}

namespace {

// A one-up of the nest's design for each chosen copy, placed as the copy
// lies; the number placed.
int applynestpattern(zdoc_tag* doc, const znestrecord* nest, int printitem) {
  zenviron l1{};
  if (!lookupl1(doc, &l1) || nest->design == nullptr) {
    clearmsg();
    return 0;
  }
  int placed = 0;
  // Bounded by the size of the copies array as well as by the record's count.
  for (int k = 0; k < nest->count && k < kNestCopies; ++k) {
    if (nest->selected[k] == 0) continue;
    const int before = lastitemnum(l1.node);
    pushdocview(doc, getcurview());
    const int made = placeoneups(doc, nest->design, false, 10.0f, false, 10.0f);
    popdocview();
    // The first failure ends the loop; copies placed before it stay on the sheet and are included
    // in the answer.
    if (made <= 0 || !msgok() || lastitemnum(l1.node) <= before) {
      clearmsg();
      break;
    }
    setoneupplacement(lastoneup(l1), printitem, nest->copies[k].transform);
    ++placed;
  }
  return placed;
}

}  // namespace

// Builds the nest for the file's design, selects copies by a simulated drag and places them. It
// succeeds when at least one copy was placed, even if a later one failed.
int iNestDesign(zdoc_tag* doc, int file, int printitem, int mode, float gx, float gy, float ax, float ay,
                int usebleed, int across, int down) {
  if (doc == nullptr) return 0;
  // Static, so the record is shared between calls, and two calls must not overlap.
  static znestrecord nest;
  if (!nestoffile(doc, file, mode, gx, gy, ax, ay, usebleed, &nest)) return 0;
  const sheetvalues s = readsheet(doc);
  nest.dragcounts[0] = across;
  nest.dragcounts[1] = down;
  // The drag ends at the upper right corner of the usable area: a sheet of 1000 by 700 with right
  // 10 and top 15 gives 990, 685.
  float point[2] = {s.sizex - s.right, s.sizey - s.top};
  float anchor[2] = {};
  // The call is made for the selection it leaves in the nest, which applynestpattern reads; the
  // outlines it returns belong to the caller and are freed at once.
  zitem* outlines = idragnest_impl(&nest, point, anchor);
  idelitemlist_impl(&outlines);
  const int placed = applynestpattern(doc, &nest, printitem);
  refreshfileoneups(doc, file);
  return placed >= 1 ? 1 : 0;
}

// Rebuilds the pattern of one search result and puts it on the sheet in place of the one-up the
// layout holds. The design is the first document after the layout in the chain.
int imakesheetlayout(zdoc_tag* doc, zview_tag* view, zsheetcandidate* result, zsheetoptions* request) {
  if (doc == nullptr || result == nullptr || request == nullptr) return 0;
  // An exported call: the layout and view current throughout, the default
  // pair afterwards.
  struct restore {
    // As a destructor this runs on each return below, early failures included.
    ~restore() { isetcurrdocview(nullptr, nullptr); }
  };
  isetcurrdocview(doc, view);
  restore after;
  zdoc_tag* design = doc->docchainnext;
  if (design == nullptr) return 0;
  float side = 0.0f;
  getrealvarbyname(doc, "SIDE", &side);
  clearmsg();
  // A copy, so the caller's request is not altered. It is narrowed to the result's orientation and
  // mode switch, and with one sheet size and a maximum of 1 the search fills the nest for that
  // single layout.
  zsheetoptions asked = *request;
  asked.plain = result->orientation == 0 ? 1 : 0;
  asked.turned = result->orientation;
  for (int16_t& m : asked.modes) m = 0;
  if (result->modeswitch >= 0 && result->modeswitch < 5) asked.modes[result->modeswitch] = 1;
  static znestrecord nest;
  zsheetcandidate found{};
  if (icalcsheetlayouts_impl(design, static_cast<int>(side), &asked, 1, result->sheet, 1, &found, &nest) < 1) return 0;
  // The copies the chosen result counts across and down, the one-up among
  // them.
  nest.dragcounts[0] = result->across;
  nest.dragcounts[1] = result->down;
  // A point far beyond the sheet, so that the counts set above limit the selection and not the
  // drag distance.
  float point[2] = {1e10f, 1e10f};
  float anchor[2] = {};
  zitem* outlines = idragnest_impl(&nest, point, anchor);
  const bool selected = outlines != nullptr;
  idelitemlist_impl(&outlines);
  zenviron l1{};
  // Checked before anything is removed: an empty layer has no one-up to replace.
  if (!lookupl1(doc, &l1) || (l1.node->left == nullptr && l1.node->right == nullptr)) {
    clearmsg();
    return 0;
  }
  // The one-up the layout had stands for the design: the pattern replaces it.
  if (selected) {
    zitemtree* last = nullptr;
    // The old one-up must go before the pattern is placed, as it is found by being the last number
    // in the layer. Unlinking hands it over, so it is freed here.
    unlinkitembynum(l1.node, lastitemnum(l1.node), &last);
    if (last != nullptr) ideletetree_impl(&last);
    clearmsg();
  }
  pushdocview(doc, view != nullptr ? view : getcurview());
  const int placed = applynestpattern(doc, &nest, 1);
  popdocview();
  if (selected) {
    const sheetvalues s = readsheet(doc);
    zsize_tag e{};
    if (igetl1size_impl(doc, &e) != 0 && !isextentempty(&e)) {
      ztransform_tag t = identitytrans;
      t.tx = s.left - e.xmin;
      t.ty = s.bottom - e.ymin;
      // Half of the width left over centres the pattern between the margins. A sheet of 1000 with
      // margins of 10 and 10 and 900 used leaves 80, so the one-ups move a further 40 to the
      // right.
      const float spare = 0.5f * (s.sizex - result->used[0] - s.left - s.right);
      if (spare > 0.005f) t.tx += spare;
      transformsectiontree(&t, l1.node);
    }
    clearmsg();
  }
  // File 1, because the design used is the first in the document chain.
  refreshfileoneups(doc, 1);
  return placed >= 1 ? 1 : 0;
}

// Turns the whole layer by a quarter turn, clockwise or anticlockwise according to how its one-ups
// lie, and keeps its lower left corner in place. The sheet size is not changed.
int irotatesheetlayout(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  clearmsg();
  if (l1 == nullptr) return 0;
  // A layer with nothing in it has nothing to turn, which is no failure.
  if (l1->extent.xmin >= UNSETEXTENT || treenodeempty(l1)) return 1;
  int a = 0, b = 0;
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (n->kind != TREE_INCLUDE || n->header == nullptr || n->header->placement == nullptr) return;
    // An entry whose firstnum is 100 votes twice. Here m12 near -1 is a one-up turned by +90
    // degrees and near 1 one turned by -90; upright and half-turned ones have m12 near 0 and do
    // not vote.
    const int weight = n->firstnum == 100 ? 2 : 1;
    const float m12 = n->header->placement->transform.m12;
    if (m12 < -0.999f) a += weight;
    if (m12 > 0.999f) b += weight;
  });
  const zsize_tag e = l1->extent;
  // The layer turns against the majority, and a tie turns by -90. With a double vote for a and a
  // single one for b, 2 against 1 gives -90, which brings the first one-up upright.
  const double angle = a < b ? 1.5707961469888687 : -1.5707961469888687;
  const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
  ztransform_tag t{0.0f, 0.0f, c, -s, s, c};
  // The corner that lands on the layer's lower left.
  const float cx = a < b ? e.xmin : e.xmax;
  const float cy = a < b ? e.ymax : e.ymin;
  // For a box from 0, 0 to 100, 60 turned by +90, the corner 0, 60 goes to -60, 0, so tx is 60 and
  // ty 0, and the layer then covers 0 to 60 by 0 to 100.
  t.tx = e.xmin - (c * cx - s * cy);
  t.ty = e.ymin - (s * cx + c * cy);
  transformsectiontree(&t, l1);
  return 1;
}

// Builds the picture as a loose item list and places nothing in the design. The caller owns the
// list.
zitem* iOpenSheetDocPlot_impl(zdoc_tag* design, const zsheetoptions* request, const zsheetcandidate* result) {
  if (design == nullptr || request == nullptr || result == nullptr) return nullptr;
  zsheetoptions asked = *request;
  asked.plain = result->orientation == 0 ? 1 : 0;
  asked.turned = result->orientation;
  for (int16_t& m : asked.modes) m = 0;
  // Stricter than imakesheetlayout, which goes on with no mode set: here a mode switch outside 0
  // to 4 gives no picture.
  if (result->modeswitch < 0 || result->modeswitch >= 5) return nullptr;
  asked.modes[result->modeswitch] = 1;
  static znestrecord nest;
  zsheetcandidate found{};
  if (icalcsheetlayouts_impl(design, -1, &asked, 1, result->sheet, 1, &found, &nest) < 1) return nullptr;
  // The pattern's box has the longer side across, as the result was found.
  const float across = std::max(result->sheet[0], result->sheet[1]);
  const float down = std::min(result->sheet[0], result->sheet[1]);
  // The copies shown are those the result counts: the pattern's last row
  // and column reach past the sheet, and a drag to the used corner leaves
  // them out, as making the layout on the sheet does.
  nest.dragcounts[0] = 0;
  nest.dragcounts[1] = 0;
  float point[2] = {nest.box.xmin + found.used[0], nest.box.ymin + found.used[1]};
  float anchor[2] = {};
  zitem* outlines = idragnest_impl(&nest, point, anchor);
  const float spare = 0.5f * (across - request->left - request->right - found.used[0]);
  // Just the outlines move; the sheet's rectangles below are already in their final place.
  // Differences up to 0.005 are ignored.
  if (spare > 0.005f && outlines != nullptr) {
    ztransform_tag t = identitytrans;
    t.tx = spare;
    itransitemlist_impl(&t, outlines);
  }
  zitem* head = rectanglelines(0.0f, 0.0f, across, down, kSheetEdgeRule);
  iappitemlist_impl(rectanglelines(request->left, request->bottom, across - request->right, down - request->top,
                                   kSheetUsableRule),
                    &head);
  // The outlines become part of the returned list, so unlike in the placing commands they are not
  // freed here.
  iappitemlist_impl(outlines, &head);
  clearmsg();
  return head;
}
