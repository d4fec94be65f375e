/*
 * Serves the 3D model with work around its designs: board pictures, placing and fitting designs,
 * bringing in print, comparing outlines and tying flaps and folds to rebuilt records. Most
 * functions stand alone; the longest chain is fitdesigninscene, which asks freespaceinside for
 * room between walls. Boxes are six floats, minima before maxima, and start inverted, so a minimum
 * above its maximum marks an empty one. In followedby(a, b) the placement a acts first. After
 * sections are added, the section pointers held by faces are looked up again.
 */
#include "3d/render/foldmodelservices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "3d/render/edgepass.h"
#include "3d/render/printimages.h"
#include "3d/render/vertexbuffers.h"
#include "core/fold/designextent.h"
#include "core/fold/boardtexture.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/mates.h"
#include "core/fold/undo3d.h"
#include "core/geom/arcs.h"
#include "core/geom/chainpos.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/geom/loopwindows.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldrecords.h"
#include "core/fold/stackedfaces.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/filehelpers.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {
// In radians; its cosine, about 0.99854, is the smallest axis component that snaprowtoaxis
// accepts.
constexpr double kSquareAngle = 0.0541052;  // 3.1 degrees
}  // namespace

void setfoldviewdefaults(zdoc_tag* doc) {
  if (doc == nullptr) return;
  definevarbyname(doc, "FOLD.");
  setrealvarbyname(doc, "FOLD.LANGLE", -10.0f);
  setrealvarbyname(doc, "FOLD.LELEV", 55.0f);
  setrealvarbyname(doc, "FOLD.VANGLE", 30.0f);
  setrealvarbyname(doc, "FOLD.VELEV", 30.0f);
  clearmsg();
}

zimageitem* boardpicture(zdoc_tag* doc, int mode, zfolddesign* design) {
  // A picture drawn for the caller alone comes as kind 21, which tells the
  // export tables to free it; the design's own edge picture stays its.
  return buildedgeimage(doc, mode, design);
}

int loadboardpictures(zdoc_tag* doc, zdoc_tag* designdoc, zfolddesign* design) {
  static const char* const names[3] = {"BRD.OIMG$", "BRD.IIMG$", "BRD.EIMG$"};
  int result = 1;
  for (int i = 0; i < 3; ++i) {
    char text[kVarTextSize + 1] = {0};
    // A missing document or variable, an empty name and a file not found on the search path leave
    // the picture out without counting as a failure. A load that returns something other than 1
    // sets the result, and later successes do not cover it.
    if (designdoc == nullptr || !varexists(designdoc, names[i])) continue;
    gettextvarbyname(designdoc, names[i], text, kVarTextSize);
    clearmsg();
    if (text[0] == '\0') continue;
    char path[4096] = {0};
    if (!findinsearchpath(designdoc, text, nullptr, path)) continue;
    const int r = loadboardpicture(doc, design, i + 1, path);
    if (r != 1) result = r;
  }
  return result;
}

// Keeps the list sorted and its intervals apart. Entries within 0.005 of the new interval are
// gathered into the first of them: {0,2}, {5,7}, {9,10} with 1 to 6 added becomes {0,7}, {9,10}
// and the count drops to 2.
void insertinterval(float a, float b, float (*list)[2], int* count) {
  if (list == nullptr || count == nullptr) return;
  int n = std::clamp(*count, 0, kMaxIntervals);
  int first = -1;
  for (int i = 0; i < n; ++i) {
    if (!(list[i][0] < b + 0.005f && list[i][1] > a - 0.005f)) continue;
    if (first < 0) {
      first = i;
      list[i][0] = std::min(a, list[i][0]);
      list[i][1] = std::max(b, list[i][1]);
    } else {
      list[first][0] = std::min(list[first][0], list[i][0]);
      list[first][1] = std::max(list[first][1], list[i][1]);
      // Equal ends mark the entry as absorbed; the squeeze below keeps entries whose end lies
      // above their start.
      list[i][0] = list[i][1] = 0;
    }
  }
  if (first >= 0) {
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (list[i][1] > list[i][0]) {
        list[k][0] = list[i][0];
        list[k][1] = list[i][1];
        ++k;
      }
    *count = k;
    return;
  }
  // A full list can still take an interval that merges, but a separate one is dropped and the
  // count stays.
  if (n >= kMaxIntervals) return;
  // The place behind the last entry that starts before a. This order is what largestgap relies on.
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (list[i][0] < a) at = i + 1;
  // Shifted from the end backwards, so no entry is overwritten before it has been moved.
  for (int i = n; i > at; --i) {
    list[i][0] = list[i - 1][0];
    list[i][1] = list[i - 1][1];
  }
  list[at][0] = a;
  list[at][1] = b;
  *count = n + 1;
}

// Needs the sorted, separate intervals that insertinterval leaves: {0,1}, {4,5}, {6,9} has gaps of
// 3 and 1 and gives 1 and 4. With fewer than two intervals the outputs are not written, so the
// caller must have set them.
void largestgap(const float (*list)[2], int count, float* gapstart, float* gapend) {
  if (list == nullptr || count < 2) return;
  int best = 1;
  float widest = 0.0f;
  for (int i = 1; i < count; ++i) {
    const float g = list[i][0] - list[i - 1][1];
    if (g > widest) {
      widest = g;
      best = i;
    }
  }
  if (gapstart != nullptr) *gapstart = list[best - 1][1];
  if (gapend != nullptr) *gapend = list[best][0];
}

// Expects a row of unit length, in which at most one component can reach the limit. (0.02,
// -0.9998, 0) becomes (0, -1, 0); a row too far from the axes is left as it was.
int snaprowtoaxis(float v[3]) {
  const float c = static_cast<float>(std::cos(kSquareAngle));
  for (int k = 0; k < 3; ++k)
    if (std::fabs(v[k]) >= c) {
      const float sign = v[k] > 0 ? 1.0f : -1.0f;
      v[0] = v[1] = v[2] = 0.0f;
      v[k] = sign;
      return 1;
    }
  return 0;
}

// Finds the small turn that makes m square when it acts after m. As the rows of a rotation are
// orthonormal, m times its transpose cancels and the squared rows remain. One row too far from an
// axis fails the whole matrix and leaves out untouched; a null out just asks whether m can be
// squared.
int squarerotation(const zmatrix3d& m, zmatrix3d* out) {
  float s[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) s[r][k] = m.m[3 * r + k];
    if (snaprowtoaxis(s[r]) == 0) return 0;
  }
  if (out == nullptr) return 1;
  *out = kIdentity3d;
  // Transpose of the matrix times the squared one, rows as stored.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += static_cast<double>(m.m[3 * k + i]) * s[k][j];
      out->m[3 * i + j] = static_cast<float>(v);
    }
  for (int k = 9; k < 12; ++k) out->m[k] = 0.0f;
  return 1;
}

int16_t designposition(const zfolddesign* list, const zfolddesign* design) {
  int16_t n = 0;
  for (const zfolddesign* d = list; d != nullptr; d = d->next) {
    ++n;
    if (d == design) return n;
    // Stops before the 16-bit counter overflows, so a design further down the list gives 0 like
    // one that is not in it.
    if (n == 32767) break;
  }
  return 0;
}

// The top byte is ignored: 0x00402010 has channels 16, 32 and 64 and gives 64.
int brightestchannel(uint32_t colour) {
  return static_cast<int>(std::max({colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu}));
}

bool designsreferencepoint(zdoc_tag* doc, zview_tag* view, float point[3]) {
  // Zeroed before the checks, so that point is defined after a false result as well.
  point[0] = point[1] = point[2] = 0.0f;
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->designlist == nullptr) return false;
  alldesignssidepoint(doc, viewturnangle(view), point);
  return true;
}

void placedesignsfrom(zdoc_tag* doc, zview_tag* view, zfolddesign* design, const float point[3], bool keep) {
  if (doc == nullptr || design == nullptr) return;
  findallfacesecs(doc, design);
  clearmsg();
  // The face sections above are looked up even when the design keeps its place.
  if (keep || point == nullptr) return;
  placedesignsbeside(doc, view, design, point);
}

void placedesignsafter(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->next == nullptr) return;
  zview_tag* view = getcurview();
  float point[3];
  designsidepoint(doc, viewturnangle(view), doc->foldmodel->designlist, design, true, point);
  placedesignsfrom(doc, view, design->next, point, false);
}

namespace {

zpt3 placed(const zmatrix3d& t, float x, float y, float z) { return xformpt3d({x, y, z}, t); }

bool samematrix(const zmatrix3d& a, const zmatrix3d& b) {
  // The tolerance grows with the entry: a shift of 500 may differ by 0.005, while entries up to 1
  // may differ by 0.00001.
  for (int k = 0; k < 12; ++k)
    if (std::fabs(a.m[k] - b.m[k]) > 1e-5f * std::max(1.0f, std::fabs(a.m[k]))) return false;
  return true;
}

}  // namespace

// Takes the ends of the outline items on both board surfaces, half a caliper to either side of the
// face's plane; without a design the face counts as having no thickness. When false is returned
// the box is still inverted and must not be used as a size.
bool facebox3d(const zfolddesign* design, const zfoldface* face, float box[6]) {
  initbox3d(box);
  if (face == nullptr || face->outlineitems == nullptr) return false;
  const float half = design != nullptr ? design->caliper() / 2.0f : 0.0f;
  const zmatrix3d& t = face->facetransform;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{};
    itemstartpt(i, &s);
    itemendpt(i, &e);
    for (const zcoord_tag& p : {s, e})
      for (float z : {-half, half}) extendbox3d(placed(t, p.x, p.y, z), box);
  }
  return box[0] <= box[3];
}

// With model above 0 the design's own transform counts. Otherwise it stands where its base face
// stands, or its first face when no base face is set; a design without faces falls back on its own
// transform.
zmatrix3d designplacement3d(const zfolddesign* d) {
  if (d == nullptr) return kIdentity3d;
  if (d->model > 0) return d->transform;
  if (d->basefacep != nullptr) return d->basefacep->facetransform;
  if (d->facelist != nullptr) return d->facelist->facetransform;
  return d->transform;
}

// Entries whose designs made the same move since oldplacement form a group and share the centre of
// their joint box. Two designs shifted by (10,0,0) get group 1, a third that stayed put gets group
// 2.
void groupmovedcentres(zdoc_tag* doc, zmovedentry* entries, int count) {
  if (entries == nullptr || count <= 0) return;
  std::vector<zmatrix3d> change(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // 0 marks an entry as not grouped yet, so the numbers must be cleared before grouping starts.
    entries[i].group = 0;
    change[static_cast<size_t>(i)] =
        followedby(inverse3d(entries[i].oldplacement), designplacement3d(entries[i].design));
  }
  int16_t groups = 0;
  for (int i = 0; i < count; ++i) {
    if (entries[i].group != 0) continue;
    entries[i].group = ++groups;
    float box[6];
    initbox3d(box);
    for (int j = i; j < count; ++j) {
      // Entry i has its number already and is let through by the j != i test; others need to be
      // free and to have made the same move.
      if (j != i && (entries[j].group != 0 || !samematrix(change[static_cast<size_t>(i)], change[static_cast<size_t>(j)])))
        continue;
      entries[j].group = groups;
      float b[6];
      designextent3d(doc, entries[j].design, entries[j].design, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
      extendbox3d({b[0], b[1], b[2]}, box);
      extendbox3d({b[3], b[4], b[5]}, box);
    }
    const zpt3 c{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    for (int j = i; j < count; ++j) {
      if (entries[j].group != groups) continue;
      // The shared centre is a scene point, so it is taken back through each design's present
      // placement and stored in that design's own coordinates.
      const zpt3 own = invxformpt3d(c, designplacement3d(entries[j].design));
      entries[j].centre[0] = own.x;
      entries[j].centre[1] = own.y;
      entries[j].centre[2] = own.z;
    }
  }
}

// The counts of faces and folds are copied but not the lists, nor the placement, so in out they
// speak of d's lists.
void copydesignproperties(const zfolddesign* d, bool withcolours, zfolddesign* out) {
  // A design is not copied onto itself, as memcpy must not be given overlapping ranges.
  if (d == nullptr || out == nullptr || d == out) return;
  out->nfaces = d->nfaces;
  out->nfolds = d->nfolds;
  out->reals3[1] = d->reals3[1];
  out->reals3[2] = d->reals3[2];
  out->thickness = d->thickness;
  out->thickness2 = d->thickness2;
  out->fluteflag = d->fluteflag;
  std::memcpy(out->flutecode, d->flutecode, sizeof out->flutecode);
  out->grain = d->grain;
  out->invisible = d->invisible;
  std::memcpy(out->boarddesc, d->boarddesc, sizeof out->boarddesc);
  out->board = d->board;
  out->layerpitches = d->layerpitches;
  out->flutepitch = d->flutepitch;
  out->model = d->model;
  out->meshbuffers = d->meshbuffers;
  out->vertexdata = d->vertexdata;
  out->texflags = d->texflags;
  out->value2 = d->value2;
  if (withcolours) {
    out->outside = d->outside;
    out->inside = d->inside;
    out->colour1 = d->colour1;
    out->colour2 = d->colour2;
    out->transparency = d->transparency;
  }
}

// Gives back the buffer handles alone; the record and its arrays stay with their owner. The count
// may be set while the face array is missing, hence the test inside the loop.
void releasevbbuffers(zposebuffers* r) {
  if (r == nullptr) return;
  for (zbufferset& s : r->sets) deletebufferhandle(&s.gpu);
  for (int i = 0; i < r->nfaces && r->faces != nullptr; ++i) deletebufferhandle(&r->faces[i].gpu);
}

void freesoliddata(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    for (zfacenode* n = f->nodelist; n != nullptr; n = n->next) {
      deletebufferhandle(&n->buffer);
      for (uint32_t& b : n->buffers) deletebufferhandle(&b);
    }
}

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
void free3dscratch() {
  std::vector<zedgegroup>().swap(edgepassgroups());
  std::vector<zedgepath>().swap(edgepaths());
  std::vector<zfaceidentity>().swap(faceidentitytable());
}

bool inlist(const zfolddesign* design, const zfolddesign* list) {
  if (design == nullptr) return false;
  for (const zfolddesign* d = list; d != nullptr; d = d->next)
    if (d == design) return true;
  return false;
}

// Compares addresses without reading through the face asked about, so rebindflapsandfolds can ask
// about a face that may no longer exist.
bool inlist(const zfoldface* face, const zfoldface* list) {
  if (face == nullptr) return false;
  for (const zfoldface* f = list; f != nullptr; f = f->next)
    if (f == face) return true;
  return false;
}

bool outlinesmatchbywidth(const zitem* first, const zitem* second) {
  if (first == nullptr || second == nullptr) return false;
  zsize_tag a{}, b{};
  itemlistextent(first, &a);
  itemlistextent(second, &b);
  const float wa = a.xmax - a.xmin, wb = b.xmax - b.xmin;
  // An outline with practically no width keeps the scale 1, which avoids dividing by zero.
  const float k = wa > 0.005f ? wb / wa : 1.0f;
  const float cxa = (a.xmin + a.xmax) / 2, cya = (a.ymin + a.ymax) / 2;
  const float cxb = (b.xmin + b.xmax) / 2, cyb = (b.ymin + b.ymax) / 2;
  // Scales x so that the widths agree and moves centre onto centre; y is shifted but not scaled,
  // so heights must already match. For x from 0 to 10 against 20 to 32, k is 1.2 and the shift 26
  // - 1.2 * 5 = 20, which takes 0 to 20 and 10 to 32.
  const ztransform_tag t{cxb - k * cxa, cyb - cya, k, 0, 0, 1};
  // The comparison takes equal lengths for granted: it runs on a stretched copy.
  zitem* copy = icopyitemlist_impl(first, nullptr);
  for (zitem* i = copy; i != nullptr; i = i->next) itranspitem_impl(&t, i);
  const bool r = listsmatch(copy, nullptr, 0.02f, second);
  idelitemlist_impl(&copy);
  return r;
}

namespace {

// a stands for b and the item after it: the two as one arc.
bool mergepair(zitem* a, zitem* b) {
  zitem* c = b != nullptr ? b->next : nullptr;
  if (a == nullptr || c == nullptr || b->type != ITEM_LINE || c->type != ITEM_LINE) return false;
  const float lb = itemlength(b), lc = itemlength(c);
  // Cheapest test first: one item can stand for two if its length is their sum, to within 0.01.
  if (std::fabs(itemlength(a) - (lb + lc)) > 0.01f) return false;
  zcoord_tag as{}, ae{}, bs{}, ce{};
  zitem* keep = a->next;
  // Cut off for a moment so that chainends sees this item alone; the link is back in place before
  // the function can return.
  a->next = nullptr;
  chainends(a, &as, &ae);
  a->next = keep;
  zitem* after = c->next;
  // Likewise cut behind c, so that the chain from b holds exactly the pair while its ends and
  // halfway point are taken.
  c->next = nullptr;
  chainends(b, &bs, &ce);
  zcoord_tag mid{};
  pointalongchain(b, (lb + lc) / 2, &mid);
  c->next = after;
  // Just the heights of the ends are compared, so outlines of different width can still pair up.
  if (std::fabs(as.y - bs.y) > 0.01f || std::fabs(ae.y - ce.y) > 0.01f) return false;
  zgeomline g = asline(b)->geom;
  // b becomes the arc through the pair's start, its halfway point and its end, and c is freed.
  // Pointers to b stay valid, those to c do not.
  arc3points(&bs, &mid, &ce, &g);
  calcgeomlength(&g);
  asline(b)->geom = g;
  b->next = after;
  c->next = nullptr;
  idelitemlist_impl(&c);
  return true;
}

}  // namespace

// Walks both lists in step. Where lengths differ, a split is looked for in the second list and
// then in the first: 10 against 4 and 6 turns the latter two into one item, and both lists move
// on. A pair that cannot be merged is passed over. The result is null once the first list is used
// up, else its first item without a counterpart.
zitem* mergespliteditems(zitem* first, zitem* second) {
  zitem* a = first;
  zitem* b = second;
  while (a != nullptr && b != nullptr) {
    if (std::fabs(itemlength(a) - itemlength(b)) > 0.005f) {
      if (!mergepair(a, b)) mergepair(b, a);
    }
    a = a->next;
    b = b->next;
  }
  return a;
}

namespace {

void translateplacement(zmatrix3d* t, float dx, float dy, float dz) {
  t->m[9] += dx;
  t->m[10] += dy;
  t->m[11] += dz;
}

// The turn that brings the scene's up axis onto z: 1 x up, 2 y up, else
// none (columns are the images of the axes).
zmatrix3d upturn(const z3dstate* s) {
  // The axes are numbered 1 to 3 and add up to 6, so the two stored ones leave the up axis: 1 and
  // 3 give 2, y up.
  const int up = 6 - s->sceneaxes[0] - s->sceneaxes[1];
  if (up == 1) return {{0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 0}};
  if (up == 2) return {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0}};
  return kIdentity3d;
}

// The inverse of a pure turn. The shift is dropped, which is right for upturn, as its matrices
// have none.
zmatrix3d transposed(const zmatrix3d& t) {
  zmatrix3d r = kIdentity3d;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[3 * i + j] = t.m[3 * j + i];
  return r;
}

// Faces without an outline are passed over; if none has one the box stays inverted, which the
// caller tests for.
void designbox(const zfolddesign* d, float box[6]) {
  initbox3d(box);
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    float b[6];
    if (!facebox3d(d, f, b)) continue;
    extendbox3d({b[0], b[1], b[2]}, box);
    extendbox3d({b[3], b[4], b[5]}, box);
  }
}

void refreshfolds(zdoc_tag* doc, zfolddesign* d) {
  if (d->foldlist != nullptr) refolddesignfaces(doc, d);
}

// The step before the newest joins it: its poses and added designs.
void mergeprevious3dundo(z3dstate* s) {
  z3dundostep* head = s->undohead;
  if (head == nullptr || head->next == nullptr) return;
  z3dundostep* prev = head->next;
  head->poses.insert(head->poses.end(), prev->poses.begin(), prev->poses.end());
  head->added.insert(head->added.end(), prev->added.begin(), prev->added.end());
  head->next = prev->next;
  // Cut from the older steps before it is deleted, since those now hang on the head.
  prev->next = nullptr;
  delete prev;
}

}  // namespace

// Looks for upright walls near height h and collects the spans they take up along x and y. Returns
// 1 with gaps holding the widest free stretch in x, then in y; 2 when no such room was found but
// the design was turned square; 0 otherwise. The face placements may have been turned on a result
// of 1 as well.
int freespaceinside(zdoc_tag* doc, zfolddesign* d, float h, float gaps[4]) {
  (void)doc;
  if (d == nullptr) return 0;
  const float cal = d->caliper();
  const float t = 1.5f * cal + 0.005f;
  float xs[kMaxIntervals][2], ys[kMaxIntervals][2];
  int nx = 0, ny = 0;
  zmatrix3d kept = kIdentity3d;
  bool have = false, applied = false;
  int agree = 0, differ = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    nx = ny = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      float b[6];
      if (!facebox3d(d, f, b)) continue;
      const float wx = b[3] - b[0], wy = b[4] - b[1];
      // How thick a wall's box may be: the allowance grows with its height, so a wall leaning
      // slightly still counts. Height 100 with caliper 0.5 allows 5.236 + 0.755 = 5.991.
      const float thin = (b[5] - b[2]) * 0.0523599f + t;
      // A wall has to start below h plus one caliper, rise above h plus two, and be thin along x
      // or y; this leaves out panels lying flat.
      if (!(b[2] < cal + h && b[5] > 2 * cal + h && (wx <= thin || wy <= thin))) continue;
      if (pass == 1) {
        zmatrix3d q{};
        if (squarerotation(f->facetransform, &q) == 1) {
          // The first wall that can be squared sets the reference turn and counts as agreeing with
          // it, so a single wall is enough to turn the design.
          if (!have) {
            kept = q;
            have = true;
            ++agree;
          } else if (samematrix(q, kept)) {
            ++agree;
          } else {
            ++differ;
          }
        }
      }
      // A wall running along x bounds the room in y, so its y span is recorded, and the other way
      // round.
      if (wx > wy) {
        insertinterval(b[1], b[4], ys, &ny);
      } else {
        insertinterval(b[0], b[3], xs, &nx);
      }
    }
    if (pass == 2) break;
    // Without a majority for one turn the design is left alone and the spans of this first pass
    // stand.
    if (!have || differ >= agree) break;
    // The turn is the same for every wall of a design turned as a whole:
    // the whole design turns with it.
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->facetransform = followedby(f->facetransform, kept);
    applied = true;
  }
  // Two separate spans in both directions mean there are walls on either side, with room between
  // them.
  if (nx > 1 && ny > 1) {
    if (gaps != nullptr) {
      largestgap(xs, nx, &gaps[0], &gaps[1]);
      largestgap(ys, ny, &gaps[2], &gaps[3]);
    }
    return 1;
  }
  return applied ? 2 : 0;
}

void fitdesigninscene(zfolddesign* d, zfoldface* f) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || d == nullptr || f == nullptr) return;
  z3dstate* s = doc->foldmodel;
  const float* e = s->sceneextent;
  // An inverted extent means an empty scene, with nothing to fit the design to.
  if (!(e[0] <= e[3] && e[1] <= e[4] && e[2] <= e[5])) return;
  const zmatrix3d r = upturn(s);
  float sb[6];
  initbox3d(sb);
  // The three bits of k choose minimum or maximum for each axis, which gives the eight corners;
  // the turned box is built from them.
  for (int k = 0; k < 8; ++k)
    extendbox3d(xformpt3d({e[(k & 1) ? 3 : 0], e[(k & 2) ? 4 : 1], e[(k & 4) ? 5 : 2]}, r), sb);
  const float cx = (sb[0] + sb[3]) / 2, cy = (sb[1] + sb[4]) / 2;
  // Everything below happens in the frame where the scene's up is z.
  f->facetransform = followedby(f->facetransform, r);
  // The transform of f alone has changed. Refolding carries the other faces along, so it has to
  // follow a change before the design is measured again.
  refreshfolds(doc, d);
  float b[6];
  if (facebox3d(d, f, b)) {
    // Centres the face under the scene and brings its highest point to the scene's lowest.
    translateplacement(&f->facetransform, cx - (b[0] + b[3]) / 2, cy - (b[1] + b[4]) / 2, sb[2] - b[5]);
    refreshfolds(doc, d);
  }
  float gaps[4] = {0, 0, 0, 0};
  const int space = freespaceinside(doc, d, sb[2], gaps);
  // With room found, the middle of the room goes to the scene's centre. With just a squaring turn,
  // the face is centred again, because that turn is about the origin and moves the design
  // sideways.
  if (space == 1) {
    translateplacement(&f->facetransform, cx - (gaps[0] + gaps[1]) / 2, cy - (gaps[2] + gaps[3]) / 2, 0);
    refreshfolds(doc, d);
  } else if (space == 2 && facebox3d(d, f, b)) {
    translateplacement(&f->facetransform, cx - (b[0] + b[3]) / 2, cy - (b[1] + b[4]) / 2, 0);
    refreshfolds(doc, d);
  }
  float db[6];
  designbox(d, db);
  const float sw = sb[3] - sb[0], sd = sb[4] - sb[1], dw = db[3] - db[0], dd = db[4] - db[1];
  // Turned when the exchanged sides fit the scene more closely: a scene of 30 by 20 and a design
  // of 20 by 30 differ by 20 as they stand and by 0 when turned. The 0.005 keeps a tie from
  // turning the design.
  if (db[0] <= db[3] && std::fabs(sw - dw) + std::fabs(sd - dd) > std::fabs(sd - dw) + std::fabs(sw - dd) + 0.005f) {
    // A quarter turn about the upright through the scene's centre.
    const zmatrix3d quarter{{0, 1, 0, -1, 0, 0, 0, 0, 1, cx + cy, cy - cx, 0}};
    // The shift in the quarter turn keeps the centre in place: (cx, cy) maps to (-cy + cx + cy, cx
    // + cy - cx), which is (cx, cy).
    f->facetransform = followedby(f->facetransform, quarter);
  }
  // Back to the scene's own axes by undoing the turn made at the start.
  f->facetransform = followedby(f->facetransform, transposed(r));
  refreshfolds(doc, d);
  // Makes this fitting and the undo step before it one step.
  mergeprevious3dundo(s);
}

namespace {

// The corners and number belong to the first picture found; the count goes on, so the caller can
// tell one picture from several.
struct zfoundimages {
  int count = 0;
  zcoord_tag corners[4] = {};
  uint16_t number = 0;
};

bool inextent(const zsize_tag& box, const zsize_tag& within) {
  constexpr float kReach = 0.005f;
  return box.xmin >= within.xmin - kReach && box.xmax <= within.xmax + kReach && box.ymin >= within.ymin - kReach &&
         box.ymax <= within.ymax + kReach;
}

// The raster pictures under the layers of the class (and anything below
// them) that lie over the extent.
void findimages(zitemtree* section, int classcode, bool inlayer, const zsize_tag& extent, zfoundimages* found) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->kind != TREE_LEAF) {
      // Once a section of the class has been entered, sections below it count too, whatever class
      // they carry.
      if (n->header != nullptr) findimages(n, classcode, inlayer || n->header->classcode == classcode, extent, found);
      return;
    }
    if (!inlayer || n->item == nullptr || n->item->type != ITEM_IMAGE) return;
    const zimageitem* im = static_cast<const zimageitem*>(n->item);
    zsize_tag box{};
    imageextent(im, &box);
    if (!inextent(box, extent)) return;
    if (++found->count == 1) {
      std::copy(std::begin(im->corners), std::end(im->corners), found->corners);
      found->number = im->itemnum;
    }
  });
}

}  // namespace

// Makes at most one item for each of the two groups and returns how many were made. A group needs
// exactly one picture within the extent; with none or several it gets no item.
int addprintimageitems(zdoc_tag* doc, zdoc_tag* designdoc, const zsize_tag& extent, const ztransform_tag* t,
                       zfolddesign* design) {
  if (doc == nullptr || designdoc == nullptr || designdoc->rootsection == nullptr || design == nullptr) return 0;
  zfoundimages groups[2];
  findimages(designdoc->rootsection, 12, false, extent, &groups[0]);
  // Layers of class 8 are searched when those of class 12 hold no fitting picture.
  if (groups[0].count == 0) findimages(designdoc->rootsection, 8, false, extent, &groups[0]);
  findimages(designdoc->rootsection, 17, false, extent, &groups[1]);
  int made = 0;
  for (int g = 0; g < 2; ++g) {
    if (groups[g].count != 1) continue;
    zcoord_tag c[4];
    for (int k = 0; k < 4; ++k) {
      const zcoord_tag& p = groups[g].corners[k];
      if (t != nullptr) {
        transpoint(p.x, p.y, t, &c[k]);
      } else {
        c[k] = p;
      }
    }
    const float e1x = c[1].x - c[0].x, e1y = c[1].y - c[0].y;
    const float e2x = c[2].x - c[1].x, e2y = c[2].y - c[1].y;
    const float l1 = std::hypot(e1x, e1y), l2 = std::hypot(e2x, e2y);
    // Measured after the transform: the first edge must have a length and point along +y to within
    // about 2.5 degrees. Corners (0,0), (0,10), (20,10), (20,0) pass with length 10 and width 20;
    // a picture lying on its side is skipped.
    if (!(l1 > 0.005f) || !(l2 > 0.005f) || e1y / l1 < 0.999f) continue;
    findunfoldedsecs(doc);
    clearmsg();
    zitemtree* section = design->facesection != nullptr ? design->facesection : finddessec(doc, design);
    if (section == nullptr) continue;
    zitem* item = nullptr;
    allocitem(&item, ITEM_MASK);
    zmaskitem* m = asmask(item);
    m->itemnum = static_cast<uint16_t>(g == 0 ? 30000 : 29999);
    // The picture is named by its number in the design document.
    m->typecode = static_cast<int16_t>(groups[g].number);
    m->pos = zcoord_tag{(c[0].x + c[1].x + c[2].x + c[3].x) / 4, (c[0].y + c[1].y + c[2].y + c[3].y) / 4};
    const float sign = g == 0 ? 1.0f : -1.0f;
    // Along the second edge for the first group and against it for the second: (1,0) and (-1,0)
    // with the corners above.
    m->dir = zcoord_tag{sign * e2x / l2, sign * e2y / l2};
    m->length = l1;
    m->width = l2;
    additemnode(doc, item, section, nullptr);
    ++made;
  }
  if (made > 0) {
    findfacesecs(doc, design);
    clearmsg();
  }
  return made;
}

namespace {

bool hasoutlinefill(zitemtree* print) {
  bool found = false;
  foreachsectionentry(print, [&](zitemtree* e) { found = found || isoutlinefill(e); });
  return found;
}

// Curves below the node, its sub-sections included.
bool holdscurves(const zitemtree* n) {
  if (n == nullptr) return false;
  if (n->kind == TREE_LEAF) return n->item != nullptr && n->item->type == ITEM_BEZIER;
  if (n->kind == TREE_INCLUDE) return false;
  return holdscurves(n->left) || holdscurves(n->right);
}

constexpr int kReinsertFrom = 29900;

// The face's outside items put back as closed loops, numbered from 29,900
// (or again from 100 when they would pass 30,000); its outline fill goes
// and is made again from the face's outline.
void reinsertfaceitems(zdoc_tag* doc, zfoldface* f) {
  zitemtree* out = f->outlinesection;
  zitem* flat = nullptr;
  gettreeitems(out, &flat);
  // Copied before the section is cleared, because flat still refers to the items in the tree.
  zitem* items = icopyitemlist_impl(flat, nullptr);
  cleartreenode(out);
  clearextent(&out->extent);
  classifyloops(&items, 0.005f);
  clearmsg();
  int count = 0;
  for (const zitem* i = items; i != nullptr; i = i->next) ++count;
  // Up to 101 items fit, as 29,900 + 101 - 1 = 30,000; one more takes the other branch.
  if (kReinsertFrom + count - 1 <= 30000) {
    for (int number = kReinsertFrom; items != nullptr; ++number) {
      zitem* i = items;
      items = items->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(number);
      additemnode(doc, i, out, nullptr);
    }
  } else {
    appendandrenumber(doc, out, items);
    // Items that could not be added are still owned here and have to be freed.
    if (!msgok()) idelitemlist_impl(&items);
    clearmsg();
  }
  // Gathered first, since unlinking entries during the walk would change the tree under it.
  std::vector<zitemtree*> fills;
  foreachsectionentry(f->printitems, [&](zitemtree* e) {
    if (isoutlinefill(e)) fills.push_back(e);
  });
  for (zitemtree* e : fills) {
    unlinktreenode(e);
    ideletetree_impl(&e);
  }
}

}  // namespace

void refreshfaceprints() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->designlist == nullptr) return;
  findallfacesecs(doc, doc->foldmodel->designlist);
  clearmsg();
  bool added = false;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->facesection == nullptr || f->outlineitems == nullptr) continue;
      // Curves come first: such a face is rebuilt even if it has a fill. A face without curves is
      // passed over when it has a fill and gains one when it does not.
      if (f->outlinesection != nullptr && holdscurves(f->outlinesection)) {
        reinsertfaceitems(doc, f);
      } else if (hasoutlinefill(f->printitems)) {
        continue;
      }
      // The document is current: a record that an insert moves is followed
      // by the references of its faces.
      if (f->printitems == nullptr) f->printitems = addsubsection(doc, f->facesection, "PRINT", 300, 0);
      addoutlinefill(doc, f);
      added = true;
    }
  if (!added) return;
  // The sections as they now stand.
  findallfacesecs(doc, doc->foldmodel->designlist);
  clearmsg();
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->facesection == nullptr) continue;
      f->outlinesection = findsubsection(f->facesection, "OUTSIDE");
      f->printitems = findsubsection(f->facesection, "PRINT");
      f->backprintitems = findsubsection(f->facesection, "BACKPRINT");
    }
}

namespace {

bool foldinlist(const zfold* fold, const zfold* list) {
  for (const zfold* g = list; g != nullptr; g = g->masterlink)
    if (g == fold) return true;
  return false;
}

// The partner no longer names the flap.
void unpair(zfoldmate* flap) {
  // The partner may be paired with another flap by now, so it is cleared only if it still names
  // this one.
  if (flap->partner != nullptr && flap->partner->partner == flap) {
    flap->partner->partner = nullptr;
    flap->partner->partnerdesign = nullptr;
  }
  flap->partner = nullptr;
  flap->partnerdesign = nullptr;
}

// A flap that goes lets go of its pair: the glue entries and loop records
// its closing made leave the lists, and the partner no longer names it.
void letgo(zdoc_tag* doc, zfolddesign* design, zfoldmate* flap) {
  // The glue is found through the partner, so the pair must not be undone until the last step.
  dropmateglue(doc, flap, flap->partner);
  std::vector<zfolddesign*> holders{design};
  removematefolds(holders, flap);
  unpair(flap);
}

}  // namespace

// Works in two ways. In mode 2 the flaps rebuilt in data replace the design's own and inherit
// their pairs by place; otherwise the design keeps its flaps as long as their point still lies in
// a face. The design's links are rebound in both cases. The caller must keep oldfolds and oldfaces
// alive until this returns.
void rebindflapsandfolds(zdoc_tag* doc, int mode, zfold* oldfolds, zfoldface* oldfaces, zfolddesign* data,
                         zfolddesign* design) {
  if (design == nullptr) return;
  // Only records that are still alive are read: the new ones, or the old
  // ones the caller still holds.
  auto newface = [&](zfoldface* f) -> zfoldface* {
    // A face already in the design stays, one from the old list is matched by place, and one found
    // in neither becomes null.
    if (f == nullptr || inlist(f, design->facelist)) return f;
    return inlist(f, oldfaces) ? matchitembyplace(f, design->facelist) : nullptr;
  };
  auto newfold = [&](zfold* f) -> zfold* {
    if (f == nullptr || foldinlist(f, design->foldlist)) return f;
    if (!foldinlist(f, oldfolds) || design->foldlist == nullptr) return nullptr;
    return nearestfoldin(f, design->foldlist);
  };
  if (mode == 2 && data != nullptr) {
    zfoldmate* rebuilt = data->mates;
    // Taken off data, so that the design alone owns the flaps in the end.
    data->mates = nullptr;
    std::vector<std::pair<zfoldmate*, zfoldmate*>> taken;  // old flap, its successor
    for (zfoldmate* r = rebuilt; r != nullptr; r = r->next) {
      r->design = design;
      r->face = newface(r->face);
      r->fold = newfold(r->fold);
      r->partner = nullptr;
      r->partnerdesign = nullptr;
      // Searches the old flaps, which is why design->mates is not replaced before the end of this
      // branch.
      zfoldmate* old = nearestmate(design, r);
      const bool near = old != nullptr && placedistance(old->point[0], old->point[1], r->point[0], r->point[1]) <= 0.1f;
      // An old flap passes its pair to one successor, the first whose nearest old flap it is
      // within 0.1. A rebuilt flap 0.06 away inherits; one 0.2 away starts without a partner.
      if (!near || std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return t.first == old; })) continue;
      r->partner = old->partner;
      r->partnerdesign = old->partnerdesign;
      r->engaged = old->engaged;
      r->driving = old->driving;
      r->links = std::move(old->links);
      old->links.clear();
      // The ring's glue entry lives on the design's link list, which is
      // rebound below; only the flap that answers for it changes.
      r->glue = old->glue;
      old->glue = nullptr;
      taken.emplace_back(old, r);
    }
    // Partners among the old flaps of this design are their successors;
    // partners elsewhere are pointed at the successor.
    for (auto& [old, r] : taken) {
      // Still the old partner at this point. One that was itself replaced gives way to its
      // successor; one elsewhere that named the old flap is made to name the new one.
      zfoldmate* p = r->partner;
      if (p == nullptr) continue;
      const auto in = std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first == p; });
      if (in != taken.end()) {
        r->partner = in->second;
      } else if (p->design == design) {
        r->partner = nullptr;  // an old flap that did not come back
        r->partnerdesign = nullptr;
      } else if (p->partner == old) {
        p->partner = r;
      }
    }
    for (zfoldmate* old = design->mates; old != nullptr; old = old->next) {
      const bool moved = std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return t.first == old; });
      if (moved) {
        old->partner = nullptr;  // its partner now names the successor
        continue;
      }
      // A flap that did not come back: its pair is undone with the glue
      // and the loop records the pair's closing made, whether the partner
      // is elsewhere, an old flap here or the successor standing for one.
      const auto in = std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first == old->partner; });
      // The partner's glue and links have passed to its successor, so the pair is let go with that
      // record.
      if (in != taken.end()) old->partner = in->second;
      letgo(doc, design, old);
    }
    // Follows the loop above, which still reads the old flaps and their partners.
    freematelist(&design->mates);
    design->mates = rebuilt;
  } else {
    for (zfoldmate** at = &design->mates; *at != nullptr;) {
      zfoldmate* m = *at;
      zfoldface* f = newface(m->face);
      // Finding a matching face is not enough: the flap's point must also lie in it, or the flap
      // is let go.
      if (f != nullptr && pointinface(f, m->point)) {
        m->face = f;
        m->fold = newfold(m->fold);
        at = &m->next;
        continue;
      }
      letgo(doc, design, m);
      *at = m->next;
      // Unlinked before it is freed, so that the flaps after it stay in the list.
      m->next = nullptr;
      freefoldmate(m);
    }
  }
  for (zlinkentry** at = &design->links; *at != nullptr;) {
    zlinkentry* l = *at;
    l->face = newface(l->face);
    l->fold = newfold(l->fold);
    // One surviving reference, face or fold, keeps the entry, with the other possibly null. An
    // entry that lost both is removed.
    if (l->face != nullptr || l->fold != nullptr) {
      at = &l->next;
      continue;
    }
    // Cleared before the delete, or the partner would be left pointing at freed memory.
    if (l->partner != nullptr && l->partner->partner == l) l->partner->partner = nullptr;
    *at = l->next;
    delete l;
  }
}
