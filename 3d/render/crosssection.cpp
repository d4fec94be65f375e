/*
 * Turns the lines drawn across a view into a 3D design of board strips, one strip a line, folded
 * where the lines meet. A rebuild loads the settings, joins copies of the lines into chains,
 * measures an angle at each joint, lays the strips out flat and then places them in the scene. The
 * document's 3D state links the steps: it holds the drawn lines, the joined copies, the section
 * design and the calipers to give back. Settings must be loaded before the lines are joined,
 * because the caliper sets how far apart two ends may lie and still meet.
 */
#include "3d/render/crosssection.h"

#include "3d/render/boundingbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "3d/render/boundingbox.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/drawdesigns.h"
#include "3d/scene/foldtomeet.h"
#include "core/fold/boardtexture.h"
#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/func/docvars.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
// Outside colour of a new section design: red 254, green 230, blue 169.
constexpr uint32_t kSectionColour = 11134718u;
// Gap left in the flat layout between strips that do not fold.
constexpr float kBreakGap = 10.0f;
// Marks a strip edge without a fold. Joint angles lie in (-pi, pi], so -10 can't be a real one,
// and the tests against -9 tell the two apart.
constexpr float kNoFold = -10.0f;

struct zseg {
  float s[2], e[2];
};

zseg segof(const zitem* i) {
  const zgeomline& g = asline(i)->geom;
  return {{g.startx, g.starty}, {g.endx, g.endy}};
}

float dist2(const float a[2], const float b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// Only the two end points change places; the links of the item stay as they are.
void reverseline(zitem* i) {
  zgeomline& g = asline(i)->geom;
  std::swap(g.startx, g.endx);
  std::swap(g.starty, g.endy);
}

// A chain turned round: items in the other order, each reversed.
void reversechain(std::vector<zitem*>* c) {
  std::reverse(c->begin(), c->end());
  for (zitem* i : *c) reverseline(i);
}

// The result points at startx and is read as a pair, so startx and starty (and likewise endx and
// endy) must stay next to each other in zgeomline. The chain must not be empty.
const float* chainstart(const std::vector<zitem*>& c) { return &asline(c.front())->geom.startx; }
const float* chainend(const std::vector<zitem*>& c) { return &asline(c.back())->geom.endx; }

// A missing variable and a value that isn't finite both read as 0; found tells a missing variable
// from one that holds 0. Messages are cleared afterwards, so a lookup leaves none behind.
float readreal(zdoc_tag* doc, const char* name, bool* found = nullptr) {
  float v = 0.0f;
  const bool there = doc != nullptr && varexists(doc, name);
  if (found != nullptr) *found = there;
  if (there) getrealvarbyname(doc, name, &v);
  clearmsg();
  return std::isfinite(v) ? v : 0.0f;
}

// The text is emptied first, so a missing variable gives an empty string and not what the buffer
// held before.
void readtext(zdoc_tag* doc, const char* name, char* out, int capacity) {
  out[0] = '\0';
  if (doc == nullptr || !varexists(doc, name)) return;
  gettextvarbyname(doc, name, out, capacity);
  clearmsg();
}

// Counts from 1; 0 means that the design isn't in the list.
int designplace(const z3dstate* s, const zfolddesign* design) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    ++n;
    if (d == design) return n;
  }
  return 0;
}

// Closed outline running from (x0, 0) along the bottom, up the right side, back along the top and
// down the left side. Bottom and top get type 1; the callers choose the types of the two sides,
// where folds may lie.
zitem* rectangle(float x0, float x1, float h, int leftrule, int rightrule) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[5][2] = {{x0, 0}, {x1, 0}, {x1, h}, {x0, h}, {x0, 0}};
  const int rules[4] = {1, rightrule, 1, leftrule};
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]);
    l->typecode = static_cast<int16_t>(rules[i]);
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// The faces' sections under the design's section: what a former build
// left goes, the "BOARD" section (the board textures) stays.
void layfacesections(zdoc_tag* doc, zfolddesign* d) {
  zitemtree* dsec = d->facesection;
  if (dsec == nullptr) return;
  // Each pass finds one old face section and deletes it only after the walk has ended, so the tree
  // isn't changed while it is being walked. The loop stops when a walk finds none.
  for (;;) {
    zitemtree* old = nullptr;
    foreachsectionentry(dsec, [&](zitemtree* n) {
      if (old != nullptr || n->header == nullptr) return;
      // The reference item only tells the section's name; it is freed again.
      zitem* si = sectionitemfromnode(n);
      if (si != nullptr && si->type == ITEM_SECTION && std::strncmp(static_cast<zsectionitem*>(si)->name, "FACE", 4) == 0)
        old = n;
      ideleteitem_impl(&si);
    });
    if (old == nullptr) break;
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  int k = 0;
  char name[16];
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++k;
    std::snprintf(name, sizeof name, "FACE%d", k);
    zitemtree* fsec = addsubsection(doc, dsec, name, 10 * k, 0);
    f->facesection = fsec;
    if (fsec == nullptr) continue;
    zitemtree* out = addsubsection(doc, fsec, "OUTSIDE", 100, 0);
    f->outlinesection = out;
    zitem* tail = nullptr;
    // The section gets a copy of the outline, so the face keeps its own list in outlineitems.
    zitem* copy = icopyitemlist_impl(f->outlineitems, &tail);
    zitemtree* tree = nullptr;
    if (copy != nullptr) treeadditems(doc, copy, 1, &tree);
    if (tree != nullptr && out != nullptr) ijointree_impl(tree, out);
    f->multiloop = 1;
  }
}

// The design's faces and folds dropped with their display nodes and
// meshes (the design is its own master); its sections stay.
void dropfacesfolds(zdoc_tag* doc, zfolddesign* d) {
  // Display nodes and meshes are released while the face and fold lists still exist. The other
  // pointers and the counts are then reset, so that nothing in the design refers to freed records.
  releasedesignfaces(doc, d);
  releasefacemeshes(doc, d);
  freefacenodes(d);
  freefoldlist(&d->foldlist);
  d->workingfolds = nullptr;
  d->foldorder = nullptr;
  d->orderedlist = nullptr;
  freefacelist(&d->facelist);
  d->basefacep = nullptr;
  d->baseface = 0;
  d->nfolds = 0;
  d->nfaces = 0;
}

// A placement from an x axis and a y axis (unit, at right angles) and an
// origin.
zmatrix3d frameof(const float x[3], const float y[3], const float o[3]) {
  // The third axis is x cross y: (1,0,0) and (0,1,0) give (0,0,1). The axes are stored one after
  // the other with the origin last, so flat point (a, b) lands at a*x + b*y + o.
  const float z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  return {{x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2], o[0], o[1], o[2]}};
}

}  // namespace

bool sectionaxes(const zview_tag* view, float right[3], float up[3], float depth[3]) {
  if (view == nullptr) return false;
  // Works on a copy, so building the view matrix leaves the view's own camera unchanged.
  z3dcamera c = view->camera;
  setviewmatrix(&c);
  const float* m = c.view.m;
  // Rows of the world-to-view rotation: right, view direction, up.
  for (int i = 0; i < 3; ++i) {
    right[i] = m[i * 3 + 0];
    depth[i] = m[i * 3 + 1];
    up[i] = m[i * 3 + 2];
  }
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(right[i]) || !std::isfinite(up[i]) || !std::isfinite(depth[i])) return false;
  return true;
}

// Without usable axes the point's own x and y are handed back.
void windowplanepoint(const zview_tag* view, const float p[3], float out[2]) {
  float r[3], u[3], d[3];
  if (!sectionaxes(view, r, u, d)) {
    out[0] = p[0];
    out[1] = p[1];
    return;
  }
  out[0] = r[0] * p[0] + r[1] * p[1] + r[2] * p[2];
  out[1] = u[0] * p[0] + u[1] * p[1] + u[2] * p[2];
}

zitem* joinsegments(const zitem* list, float tol) {
  std::vector<std::vector<zitem*>> chains;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    // The first pass compares a line only with the end of the chain before it, so lines drawn in
    // sequence join without any being turned.
    if (!chains.empty() && dist2(chainend(chains.back()), &asline(c)->geom.startx) <= tol)
      chains.back().push_back(c);
    else
      chains.push_back({c});
  }
  // Each round joins the closest pair of chain ends, so a near joint wins over a farther one that
  // is also within tol. With (0,0)-(10,0) and (20,0)-(10,0) the two ends meet, k is 1, and the
  // second line is turned to run (10,0)-(20,0).
  while (chains.size() > 1) {
    float best = 1e10f;
    size_t bi = 0, bj = 0;
    int bk = 0;
    for (size_t i = 0; i < chains.size(); ++i)
      for (size_t j = i + 1; j < chains.size(); ++j) {
        // Ends of i against ends of j: 0 end-start, 1 end-end, 2 start-start,
        // 3 start-end.
        const float* ei[2] = {chainend(chains[i]), chainstart(chains[i])};
        const float* ej[2] = {chainstart(chains[j]), chainend(chains[j])};
        for (int k = 0; k < 4; ++k) {
          const float r = dist2(ei[k / 2], ej[k % 2]);
          if (r < best) {
            best = r;
            bi = i;
            bj = j;
            bk = k;
          }
        }
      }
    if (!(best < tol)) break;
    std::vector<zitem*> a = std::move(chains[bi]);
    std::vector<zitem*> b = std::move(chains[bj]);
    // After the turns, the end of a and the start of b are the two ends that were matched, so b
    // can simply be appended.
    if (bk >= 2) reversechain(&a);
    if (bk % 2 == 1) reversechain(&b);
    a.insert(a.end(), b.begin(), b.end());
    // bj is greater than bi, so erasing bj leaves the index bi valid for the store that follows.
    chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(bj));
    chains[bi] = std::move(a);
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Chains that never met are still strung into one list; the gaps between them are found again
  // later by distance. The caller owns the copies.
  for (auto& c : chains)
    for (zitem* i : c) appenditemtail(i, &head, &tail);
  return head;
}

float sectionjointangle(const float d1[2], const float d2[2]) {
  const float cross = d1[0] * d2[1] - d1[1] * d2[0];
  const float dot = d1[0] * d2[0] + d1[1] * d2[1];
  // Signed turn from d1 to d2. Straight on gives angle pi; a left turn from (1,0) to (0,1) gives
  // pi/2; a right turn to (0,-1) gives 3pi/2, which wraps to -pi/2.
  const float turn = std::atan2(cross, dot);
  float a = kPi - turn;
  if (a > kPi) a -= 2.0f * kPi;
  if (a <= -kPi) a += 2.0f * kPi;
  // Near a full fold back the angle is almost 0 and rounding can lose its sign, so the sign is
  // taken from the cross product again. The sign matters because it picks the fold's side.
  if (std::fabs(a) < 0.05f && cross != 0.0f && (a < 0.0f) != (cross < 0.0f)) a = cross < 0.0f ? -1e-4f : 1e-4f;
  return a;
}

float roundsectionlength(float length, float step, bool metric) {
  // Written as a negated test so that a NaN step also leaves the length as drawn.
  if (!(step > 0.005f) || !std::isfinite(step) || !std::isfinite(length)) return length;
  auto multiple = [&](float m) { return ismultipleof(step, m) != 0; };
  const bool suits = metric ? (multiple(0.25f) || multiple(0.1f)) : (multiple(0.254f) || multiple(0.396875f));
  if (!suits) return length;
  // Rounds to the nearest multiple: length 10.3 with step 0.25 gives floor(41.2 + 0.5) = 41 steps,
  // so 10.25.
  return step * std::floor(length / step + 0.5f);
}

zfolddesign* getsectiondesign(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->designlist == nullptr) return nullptr;
  if (s->csecdesign != nullptr) {
    iClearShadow_impl(doc);
    return s->csecdesign;
  }
  zfolddesign* d = newfolddesign();
  appenddesign(s, d);
  s->csecdesign = d;
  d->transparency = 0.0f;
  d->grain = 2;
  setdesignmaterials(d, kSectionColour);
  d->masterp = d;
  d->master = 0;
  // The design was just appended, so its place is the number of designs. That number also names
  // its unfolded section: the third design gets "D3".
  const int pos = designplace(s, d);
  d->designnumber = pos;
  zitemtree* u = s->unfoldedsection != nullptr ? s->unfoldedsection : findunfoldedsec(doc);
  if (u != nullptr) {
    char name[16];
    std::snprintf(name, sizeof name, "D%d", pos);
    addsubsection(doc, u, name, std::min(pos * unfoldednumstep(doc), 30000), 0);
  }
  findunfoldedsecs(doc);
  iClearShadow_impl(doc);
  return d;
}

// The document must already have its 3D state; it isn't tested here.
void loadsectionsettings(zdoc_tag* doc, zfolddesign* d) {
  z3dstate* s = doc->foldmodel;
  s->secwidth = readreal(doc, "FOLD.IDES.WIDTH");
  // The width query of the front end reads the whole units.
  s->crosssecwidth = std::fabs(s->secwidth) < 1e9f ? static_cast<int32_t>(std::lround(s->secwidth)) : 0;
  d->reals3[1] = readreal(doc, "FOLD.IDES.CAL");
  d->reals3[2] = readreal(doc, "FOLD.IDES.IL");
  char text[300];
  readtext(doc, "FOLD.IDES.FLU$", text, sizeof text - 1);
  copyfieldtext(d->flutecode, sizeof d->flutecode, text);
  d->fluteflag = static_cast<int16_t>(d->flutecode[0] != '\0' ? 1 : 0);
  d->reversed = d->fluteflag;
  readtext(doc, "FOLD.IDES.BDD$", text, sizeof text - 1);
  copyfieldtext(d->boarddesc, sizeof d->boarddesc, text);
  s->secround = readreal(doc, "FOLD.IDES.CRRV");
  s->seccaliper = d->reals3[1];
  bool found = false;
  const float r = readreal(doc, "FOLD.IDES.USERND", &found);
  // When the variable is missing the former setting stays. Otherwise the fraction is cut off, 3.7
  // giving 3, and values below 1 or from 256 up give 0, as they don't fit the byte.
  if (found) s->secuseround = static_cast<uint8_t>(r >= 1.0f && r < 256.0f ? static_cast<int>(r) : 0);
}

void thickenthindesigns(zdoc_tag* doc, int on, bool save) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  const bool changed = (s->thickflag != 0) != (on != 0);
  s->thickflag = static_cast<int16_t>(on);
  bool thickened = false;
  if (save) {
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      bool glued = false;
      for (const zlinkentry* l = d->links; l != nullptr && !glued; l = l->next) glued = l->kind == 1 && l->active != 0;
      // Designs joined by an active link of kind 1, the section design itself and calipers above
      // 0.1 are passed over. A design already raised to 0.105 is passed over too, so a second call
      // can't note the raised value as the original.
      if (glued || d == s->csecdesign || !(d->reals3[1] <= 0.1f)) continue;
      s->csecthickened.emplace_back(d, d->reals3[1]);
      d->reals3[1] = 0.105f;
      thickened = true;
    }
  }
  // Faces are released only when the flag or some caliper really changed.
  if (changed || thickened)
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) releasedesignfaces(doc, d);
}

void restorethindesigns(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  // A noted design is looked up in the list before it is written to, so one that has since left
  // the list is skipped and its pointer never followed.
  for (auto& [d, caliper] : s->csecthickened)
    for (zfolddesign* e = s->designlist; e != nullptr; e = e->next)
      if (e == d) d->reals3[1] = caliper;
  s->csecthickened.clear();
}

int buildcrosssectiondesign() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  // With a section design but no lines the rebuild goes on and leaves that design without faces.
  if (s->csecdesign == nullptr && s->cseclines == nullptr) return 0;
  zfolddesign* d = getsectiondesign(doc);
  if (d == nullptr) return 0;
  dropdragbitmap(doc);
  loadsectionsettings(doc, d);
  const bool drawn = s->cseclines != nullptr;
  // The returns above all come before this call, so each run that thickens designs also reaches
  // the restore at the end.
  if (drawn) thickenthindesigns(doc, s->thickflag, true);
  invalidatedesign(doc, d);
  dropfacesfolds(doc, d);

  float right[3] = {1, 0, 0}, up[3] = {0, 0, 1}, fwd[3] = {0, 1, 0};
  if (view != nullptr) sectionaxes(view, right, up, fwd);
  // The section plane lies at the middle of the scene along the axis the
  // view looks along most.
  float planedepth = 0.0f;
  float box[6];
  // In the middle of the bounding box the section stands in.
  if (ensurebbox(doc)) std::memcpy(box, s->bbox, sizeof box);
  else designsextent3d(doc, box);
  for (int k = 0; k < 3; ++k)
    if (std::fabs(fwd[k]) > 0.5f) {
      // Depth is measured along the view direction, so its sign follows the view. A box from 0 to
      // 200 in y gives 100 looking along +y and -100 along -y; multiplied by fwd again, both give
      // the same plane at y = 100.
      if (box[k] <= box[k + 3]) planedepth = 0.5f * (box[k] + box[k + 3]) * fwd[k];
      break;
    }

  idelitemlist_impl(&s->csecpanels);
  s->csecpanels = joinsegments(s->cseclines, s->seccaliper + 0.005f);
  std::vector<zseg> segs;
  for (const zitem* i = s->csecpanels; i != nullptr; i = i->next) segs.push_back(segof(i));
  const size_t n = segs.size();

  // Joint angles: the outgoing fold of each line is the incoming fold of
  // the next; lines that do not meet do not fold.
  std::vector<float> in(n, kNoFold), out(n, kNoFold);
  int negative = 0, positive = 0;
  // Wider than the joining tolerance: with caliper 3, ends up to 3.005 apart are joined into a
  // chain, but neighbours in the list still fold up to 7.505 apart.
  const float reach = 2.5f * s->seccaliper + 0.005f;
  auto unitdir = [](const zseg& g, float u[2]) {
    const float l = dist2(g.s, g.e);
    u[0] = l > 0.0f ? (g.e[0] - g.s[0]) / l : 1.0f;
    u[1] = l > 0.0f ? (g.e[1] - g.s[1]) / l : 0.0f;
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!(dist2(segs[i].e, segs[i + 1].s) < reach)) continue;
    float a[2], b[2];
    unitdir(segs[i], a);
    unitdir(segs[i + 1], b);
    const float angle = sectionjointangle(a, b);
    // Straight joints, at pi, have no side and are left out of the vote.
    if (std::fabs(angle) < 3.1415827f) (angle < 0.0f ? negative : positive)++;
    out[i] = angle;
    in[i + 1] = angle;
  }
  // When most bends are negative, all angles change sign, and the strips' y axis is reversed below
  // to match. The strips then still follow the drawn lines, with the other side of the board up.
  const bool flip = negative > positive;
  const float sign = flip ? -1.0f : 1.0f;
  const bool metric = doc->unitscale <= 1.1f;
  const float height = s->secwidth;

  int breaks = 0;
  float pos = 0.0f;
  std::vector<float> starts(n, 0.0f);
  zfoldface** faceslot = &d->facelist;
  zfold** foldslot = &d->foldlist;
  zfoldface* prev = nullptr;
  int16_t nfold = 0;
  for (size_t i = 0; i < n; ++i) {
    float length = dist2(segs[i].s, segs[i].e);
    if (s->secuseround != 0) length = roundsectionlength(length, s->secround, metric);
    const bool folds = in[i] > -9.0f;
    // Folding strips share an edge, others leave a gap. Lengths 100, 50 and 80 with a break before
    // the third start at 0, 100 and 160.
    const float start = i > 0 && !folds ? pos + kBreakGap : pos;
    const float end = start + length;
    pos = end;
    starts[i] = start;
    const float inangle = folds ? in[i] * sign : 0.0f;
    const float outangle = out[i] > -9.0f ? out[i] * sign : 0.0f;
    const int leftrule = folds ? (inangle < 0.0f ? 8 : 2) : 1;
    const int rightrule = out[i] > -9.0f ? (outangle < 0.0f ? 8 : 2) : 1;
    zfoldface* f = newfoldface();
    f->outlineitems = rectangle(start, end, height, leftrule, rightrule);
    *faceslot = f;
    // The slot is the link to fill next, which keeps the faces in the order of the lines without a
    // search for the tail.
    faceslot = &f->next;
    if (folds && prev != nullptr) {
      zfold* fold = newfold();
      fold->firstface = prev;
      fold->secondface = f;
      fold->start[0] = fold->end[0] = start;
      fold->start[1] = 0.0f;
      fold->end[1] = height;
      fold->direction[0] = 0.0f;
      // A strip with almost no height gets a zero direction, which later keeps its fold from being
      // turned.
      fold->direction[1] = height > 0.005f ? 1.0f : 0.0f;
      fold->line[0] = fold->line[2] = start;
      fold->line[3] = height;
      fold->mid[0] = fold->middle[0] = start;
      fold->mid[1] = fold->middle[1] = height * 0.5f;
      fold->angle = inangle;
      fold->reversedangle = static_cast<uint8_t>(inangle < 0.0f ? 1 : 0);
      fold->number = ++nfold;
      zlineitem* line = newlinexy(start, 0.0f, start, height);
      line->typecode = static_cast<int16_t>(inangle < 0.0f ? 8 : 2);
      fold->items = line;
      *foldslot = fold;
      foldslot = &fold->masterlink;
    } else if (i > 0) {
      ++breaks;
    }
    prev = f;
  }
  linkfolds(d);
  d->basefacep = d->facelist;
  d->baseface = d->facelist != nullptr ? 1 : 0;
  countfoldsfaces(d);
  layfacesections(doc, d);

  if (drawn && n > 0) {
    d->sectwidth = height;
    // Strips that start a piece (the first, and each after a break) are
    // placed on their lines: x along the line across the screen, y along
    // the depth, centred on the section plane.
    zmatrix3d base = kIdentity3d;
    zfoldface* f = d->facelist;
    for (size_t i = 0; i < n && f != nullptr; ++i, f = f->next) {
      // Strips that fold onto the one before get no placement here; their position comes from the
      // folds.
      if (i > 0 && in[i] > -9.0f) continue;
      float u[2];
      unitdir(segs[i], u);
      float x[3], y[3], o[3];
      for (int k = 0; k < 3; ++k) {
        x[k] = u[0] * right[k] + u[1] * up[k];
        y[k] = fwd[k] * sign;
        const float p = segs[i].s[0] * right[k] + segs[i].s[1] * up[k] + planedepth * fwd[k];
        // The flat strip starts at its place in the layout.
        o[k] = p - y[k] * height * 0.5f - x[k] * starts[i];
      }
      const zmatrix3d place = frameof(x, y, o);
      if (i == 0) {
        base = place;
        d->transform = place;
        f->facetransform = kIdentity3d;
      } else {
        // The design's transform already carries the first piece's placement, so later pieces are
        // stored relative to it.
        f->facetransform = multmatrix3d(place, inverse3d(base));
      }
    }
    // Strips without height have no fold line to turn about: they stay flat.
    for (zfold* fold = d->foldlist; fold != nullptr; fold = fold->masterlink)
      if (std::fabs(fold->direction[0]) + std::fabs(fold->direction[1]) > 0.5f) calcft(doc, d, fold, true);
    clearmsg();
  }
  restorethindesigns(doc);
  return breaks;
}
