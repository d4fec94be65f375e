// The 3D dimensions and the bounding box the renderer draws over the view,
// made into ordinary design items for the flat drawings of the folded model.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "3d/render/boundingbox.h"
#include "3d/render/dims3d.h"
#include "3d/scene/projection.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "core/func/numformat.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/style/fonts.h"

namespace {

zpt3 P(const float p[3]) { return {p[0], p[1], p[2]}; }

zcoord_tag project(z3dcamera* camera, zpt3 p, int flip) {
  const float q[3] = {p.x, p.y, p.z};
  float w[2];
  project3dpointflip(camera, q, flip, w);
  return {w[0], w[1]};
}

// Links one item to the end of a chain. The item's own next is cleared first, so a chain passed in
// would lose everything behind its first item. Head is written only while tail is null, so both
// must start out null.
void append(zitem* item, zitem** head, zitem** tail) {
  item->next = nullptr;
  if (*tail != nullptr) (*tail)->next = item;
  else *head = item;
  *tail = item;
}

zitem* lineitem(zcoord_tag a, zcoord_tag b, int rule) {
  zlineitem* line = newlinexy(a.x, a.y, b.x, b.y);
  if (line != nullptr) line->typecode = static_cast<int16_t>(rule);
  return line;
}

// Where the segment a-b enters and leaves an axis-parallel box, in order
// from a; false unless it crosses the box's border twice.
bool boxcrossings(zcoord_tag a, zcoord_tag b, zcoord_tag centre, float width, float height, zcoord_tag* first,
                  zcoord_tag* second) {
  const double lo[2] = {centre.x - width * 0.5, centre.y - height * 0.5};
  const double hi[2] = {centre.x + width * 0.5, centre.y + height * 0.5};
  const double p[2] = {a.x, a.y}, d[2] = {b.x - a.x, b.y - a.y};
  double t0 = 0.0, t1 = 1.0;
  // Each axis narrows the stretch t0..t1 of the segment that lies between its two borders. With a
  // box 4 wide and 2 high centred on (5, 0), the segment (0, 0)-(10, 0) gets 0.3..0.7 from x and
  // no limit from y, so it crosses at (3, 0) and (7, 0).
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0) {
      // A segment parallel to these borders is between them over its whole length or not at all,
      // and the division below would be by zero.
      if (p[k] < lo[k] || p[k] > hi[k]) return false;
      continue;
    }
    double ta = (lo[k] - p[k]) / d[k], tb = (hi[k] - p[k]) / d[k];
    // A segment running towards smaller values meets the high border first.
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  // Both crossings must lie inside the segment: an end inside the box is
  // no crossing.
  if (!(t0 > 0.0 && t1 < 1.0 && t0 < t1)) return false;
  *first = {static_cast<float>(p[0] + d[0] * t0), static_cast<float>(p[1] + d[1] * t0)};
  *second = {static_cast<float>(p[0] + d[0] * t1), static_cast<float>(p[1] + d[1] * t1)};
  return true;
}

// Five items of one dimension: two extension lines, two arrows, the text.
zitem* dimensionitems(zdoc_tag* doc, z3dcamera* camera, const z3ddim* d, float scale, int flip) {
  // Lengths here are in the model's units; what goes into an item is multiplied by scale, because
  // the items' points are already projected.
  const double H = d->size;
  const double half = H * 0.5;
  const double w = dim3dlinefactor(d->width) * H * 2.0;
  const double hl = dim3dheadlength(d->size, d->hsize);
  const zpt3 P1 = P(d->start), P2 = P(d->end), M1 = P(d->exts), M2 = P(d->exte);
  float anchor[3];
  dimanchor(d, anchor);
  const zpt3 T = P(anchor);
  const zpt3 u = vec3::unit(vec3::sub(P2, P1), 1e-30f);
  // The arrows run from the text out to the line's ends.
  const float L1 = std::max(0.0f, vec3::dot(vec3::sub(T, P1), u));
  const float L2 = std::max(0.0f, vec3::dot(vec3::sub(P2, T), u));
  const zcoord_tag p1 = project(camera, P1, flip), p2 = project(camera, P2, flip), t = project(camera, T, flip);
  // Each arrow starts at the text's foot on the line. With a line of 10 and the text 4 from P1, L1
  // is 4 and L2 is 6, so both start at the same point. With the text at 12, beyond P2, L2 is held
  // at 0: the second arrow shrinks to nothing at P2 and the first reaches out to the text.
  const zcoord_tag q1 = project(camera, vec3::add(P1, vec3::mul(u, L1)), flip);
  const zcoord_tag q2 = project(camera, vec3::sub(P2, vec3::mul(u, L2)), flip);

  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Half a text size along the way from the pick to the dimension line. Adding it to both ends
  // leaves a gap at the picked feature and lets the line run past the dimension line by the same
  // amount; the second extension line uses the same shift.
  const zpt3 v = vec3::mul(vec3::unit(vec3::sub(P1, M1), 1e-30f), static_cast<float>(half));
  append(lineitem(project(camera, vec3::add(M1, v), flip), project(camera, vec3::add(P1, v), flip), 20), &head, &tail);
  append(lineitem(project(camera, vec3::add(M2, v), flip), project(camera, vec3::add(P2, v), flip), 20), &head, &tail);

  zitem* item = nullptr;
  allocitem(&item, ITEM_ARROW);
  zarrowitem* first = asarrow(item);
  first->typecode = 20;
  first->start = q1;
  first->end = p1;
  first->headsize = static_cast<float>(hl * scale * 0.85);
  first->width = static_cast<float>(w * scale);
  first->sweep = 0.0f;
  first->headflags = 9;
  // The copy is taken once the style is set, so the two arrows differ only in their ends.
  zitem* copy = icopyitem_impl(item);
  zarrowitem* second = asarrow(copy);
  second->start = q2;
  second->end = p2;

  char text[kDimTextSize + 64];
  const int length = dim3dtext(d, text);
  zitem* label = nullptr;
  const ztextsas sas{static_cast<float>(H * scale * 0.92), flip ? 0.0f : std::numbers::pi_v<float>, 0.0f};
  newtextitem(getfont(doc, d->dimtyp), 0.0f, 1.0f, text, length, t, sas, d->dimtyp, &label);
  if (label != nullptr) {
    ztextitem* txt = astext(label);
    txt->justify = 4;
    zcoord_tag c1, c2;
    // This has to wait for the text item, whose cell gives the size to cut out. With the line from
    // x 0 to 100 and a cell 20 wide centred on 50, the arrows start at 40 and 60. When the text
    // reaches over an end of the line there are not two crossings, and the arrows keep their
    // starts under the text.
    if (L1 > 0.0 && boxcrossings(p1, p2, t, txt->cell.width, txt->cell.height, &c1, &c2)) {
      first->start = c1;
      second->start = c2;
    }
  }
  append(item, &head, &tail);
  append(copy, &head, &tail);
  if (label != nullptr) append(label, &head, &tail);
  return head;
}

// Hangs the chain under the section as a numbered sub-section.
void hangchain(zdoc_tag* doc, zitem* chain, int step, const char* name, int number, zitemtree* parent) {
  zitemtree* tree = nullptr;
  treeadditems(doc, chain, step, &tree);
  // Without a tree there is nothing to hang, and the parent gets no sub-section for this number.
  if (tree == nullptr) return;
  addsectionnode(tree, name, number, parent);
  tree->header->parentnode = parent;
  updateancestors(tree);
}

}  // namespace

// The scene owns its dimensions and this frees the rejected ones, so a pointer to a dimension
// taken before the call may no longer be valid after it. The survivors keep their order, which
// decides their names and numbers in the section.
void prune3ddims(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  std::vector<z3ddim*> kept;
  for (z3ddim* d : s->dims3d) {
    const zpt3 along = vec3::sub(P(d->end), P(d->start));
    const float length = vec3::len(along);
    const zpt3 u = vec3::unit(along, 1e-30f);
    const float u2 = vec3::dot(u, u);
    // The squared length of the unit vector must be near 1, which shows that a direction could be
    // worked out. A coordinate that is not a number fails these comparisons as well, so such a
    // dimension is removed rather than kept.
    if (length >= 0.01f && length <= 100000.0f && u2 >= 0.98f && u2 <= 1.02f) {
      kept.push_back(d);
      continue;
    }
    // The selection names dimensions it does not own: a pruned one must
    // leave it before it is freed.
    s->dimsel.erase(std::remove(s->dimsel.begin(), s->dimsel.end(), d), s->dimsel.end());
    delete d;
  }
  s->dims3d = kept;
  // The separate count has to follow the list after anything was taken out of it.
  s->dimselection = static_cast<int32_t>(s->dimsel.size());
}

int16_t dim3dtext(const z3ddim* d, char* buffer) {
  if (d->textlen > 0) {
    // The stored length decides how much is copied, cut so that the terminator still fits into
    // kDimTextSize bytes.
    const int n = std::min<int>(d->textlen, kDimTextSize - 1);
    std::memcpy(buffer, d->text, static_cast<size_t>(n));
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
  }
  int pos = 0;
  formatnumber(d->value, dim3dformatletter(d->formt), 0, d->ndec, buffer, 0, &pos);
  pos = std::clamp(pos, 0, kDimTextSize - 1);
  buffer[pos] = '\0';
  return static_cast<int16_t>(pos);
}

void addprojectededge(z3dcamera* camera, const float a[3], const float b[3], int flip, zitem** head, zitem** tail) {
  append(lineitem(project(camera, P(a), flip), project(camera, P(b), flip), 208), head, tail);
}

zitemtree* make3ddimssection(zdoc_tag* doc, z3dcamera* camera, int flip) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || (s->dims3d.empty() && s->bboxflag == 0)) return nullptr;
  // The box is brought up to date before its corners are read further down.
  ensurebbox(doc);
  const float scale = view3dpixelscale(doc, camera);
  zitemtree* dims = newnamedtreenode("DIMS");
  // Pruning comes after the test for having anything to show, so if it removes every dimension and
  // the box is off, the caller gets an empty section rather than null.
  prune3ddims(doc);
  int count = 0, number = 0;
  for (const z3ddim* d : s->dims3d) {
    ++count;
    char name[16];
    std::snprintf(name, sizeof name, "D%d", count);
    // The number used is ten above the last one given out: two dimensions take 10 and 20, and the
    // box then takes 30.
    hangchain(doc, dimensionitems(doc, camera, d, scale, flip), 100, name, number + 10, dims);
    number += 10;
  }
  // A box whose minimum x lies above its maximum holds nothing and is not drawn.
  if (s->bboxflag != 0 && !(s->bbox[0] > s->bbox[3])) {
    const float* b = s->bbox;
    const float x[2] = {b[0], b[3]}, y[2] = {b[1], b[4]};
    // The corners of a ring in order round the box from (min x, min y).
    static const int ring[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // Four edges at the lowest z and four at the highest; the loop after this adds the four
    // uprights between them, which makes twelve.
    for (const float z : {b[2], b[5]})
      for (int i = 0; i < 4; ++i) {
        const int* c0 = ring[i];
        const int* c1 = ring[(i + 1) % 4];
        const float a[3] = {x[c0[0]], y[c0[1]], z}, e[3] = {x[c1[0]], y[c1[1]], z};
        addprojectededge(camera, a, e, flip, &head, &tail);
      }
    for (const auto& c : ring) {
      const float a[3] = {x[c[0]], y[c[1]], b[2]}, e[3] = {x[c[0]], y[c[1]], b[5]};
      addprojectededge(camera, a, e, flip, &head, &tail);
    }
    hangchain(doc, head, 0, "BBOX", number + 10, dims);
  }
  return dims;
}

void add3ddimssection(zdoc_tag* doc, const z3dcamera* camera, int width, int height, zitemtree* parent) {
  if (camera == nullptr || parent == nullptr) return;
  // The drawing's size replaces the first two words in a copy, so the projection fits the drawing
  // while the caller's camera stays as it is.
  z3dcamera copy = *camera;
  copy.words[0] = width;
  copy.words[1] = height;
  zitemtree* dims = make3ddimssection(doc, &copy, 0);
  if (dims == nullptr) return;
  // The section goes behind the parent's last entry: after 40 it becomes 50.
  addsectionnode(dims, "DIMS", lastitemnum(parent) + 10, parent);
  dims->header->classcode = 1000;
  dims->header->parentnode = parent->header != nullptr ? parent : nullptr;
  updateancestors(dims);
}
