// The reference of a dimension end point to the geometry it sits on, for
// the command texts the dimension tools echo, and the search for dimensions
// whose shown text no longer states their value.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cmds/dimformattexts.h"
#include "core/func/numparse.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/dimtext.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The near search and the on-line tests share this slack, so both judge closeness alike.
constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;

// Position of x along the segment from a (unit direction u, length len) and
// whether x lies on it.
bool onsegment(zcoord_tag a, zcoord_tag u, float len, zcoord_tag x, float* along) {
  const float dx = x.x - a.x, dy = x.y - a.y;
  // Since u has unit length, the dot product is the distance along the line and the cross product
  // the distance off it. With len 5, a point at 5.004 still passes and one at 5.006 does not.
  const float t = dx * u.x + dy * u.y;
  const float off = std::fabs(dx * u.y - dy * u.x);
  *along = t;
  return off < kTol && t > -kTol && t < len + kTol;
}

// How far p lies beyond the ends of the arc, measured along it; 0 inside.
float beyondarc(const zgeomline& g, zcoord_tag p) {
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const double ap = std::atan2(p.y - g.centrey, p.x - g.centrex);
  const double sweep = std::fabs(g.sweep);
  // The angle from the arc's start to p is taken in the arc's own direction, hence the swap for a
  // negative sweep, and then wrapped into one turn so it can be compared with the sweep.
  double d = g.sweep >= 0 ? ap - a0 : a0 - ap;
  while (d < 0) d += 2 * kPi;
  while (d >= 2 * kPi) d -= 2 * kPi;
  if (d <= sweep) return 0.0f;
  // In the gap the shorter way round counts. With a sweep of 90 degrees and p at 300, after is 210
  // and before is 60, so the result is 60 degrees in radians, about 1.047, times the radius.
  const double after = d - sweep, before = 2 * kPi - d;
  return static_cast<float>((after < before ? after : before) * g.radius);
}

void putref(const char* prefix, const zsearch* state, char* out) {
  char ref[kRefTextSize];
  itemreftext(state, ref);
  // Held to the caller's buffer; a longer path is cut.
  std::string text = std::string(prefix) + ref;
  // One byte is kept for the terminator, which the copy below includes.
  if (text.size() >= static_cast<size_t>(kDimRefTextSize)) text.resize(kDimRefTextSize - 1);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

// Lays a line from q and ranks the items the near search finds along it by a distance, keeping the
// text of the lowest. For kind 7 an arc centred on q is wanted; for the other kinds it is the
// geometry beyond q, on the side away from p.
int dimpointref(const zseldata* filter, int kind, zcoord_tag p, zcoord_tag q, float size, char* out) {
  out[0] = '\0';
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return 0;
  zview_tag* view = getcurview();
  // A view with a working node takes precedence over the document's own environment; with neither
  // node there is nothing to search.
  const zenviron* env = view != nullptr && view->workenv.node != nullptr ? &view->workenv : &doc->workenv;
  if (env->node == nullptr) return 0;
  zcoord_tag u{0.0f, 0.0f};
  float dist = 0.0f;
  unitvecdist(p, q, &u, &dist);
  // Nearly coincident points give no dependable direction. With u zeroed, both ends of the search
  // line fall on q for kinds other than 7.
  if (dist < kTol) u = {0.0f, 0.0f};
  // u runs from P to Q; the search starts at Q.
  zcoord_tag a = q, b{};
  // With p at (0,0), q at (10,0) and size 0.5 the line runs from (10,0) to (13,0), or for kind 7
  // from (10,0) back to (0.1,0).
  if (kind == 7) b = {p.x + 0.1f * u.x, p.y + 0.1f * u.y};
  else b = {q.x + 6.0f * size * u.x, q.y + 6.0f * size * u.y};
  zcoord_tag sdir{};
  float slen = 0.0f;
  unitvecdist(a, b, &sdir, &slen);
  // Candidates have to come in below this reach. The comparisons are strict, so the first one
  // found wins a tie.
  float best = 6.0f * size;
  // Handicap added to START, END and CORNER distances, so that a whole item is preferred unless a
  // point is clearly nearer. With size 0.5 the reach is 3.0 and kind 6 adds 1.5, so there a point
  // 1.5 or more along the line is out.
  const float v = kind == 6 ? 3.0f * size : 0.2f * size;
  int result = 0;
  zlineitem* segment = newlineitem(&a, &b);
  zsearch* state = nullptr;
  startnearsearch(env, segment, kTol, filter, 0, nullptr, 1, &state);
  zitem* seg = segment;
  ideleteitem_impl(&seg);
  while (msgok() && state != nullptr) {
    zitem* item = nullptr;
    zsearch* live = nextnearitem(&state, &item);
    if (item == nullptr) break;
    // The loop owns each item it is handed, so every way round it has to delete the item: here,
    // after the kind 7 test and at the bottom.
    if (item->type != ITEM_LINE) {
      ideleteitem_impl(&item);
      continue;
    }
    const zgeomline& g = asline(item)->geom;
    // A negative radius marks a straight line, so the arc tests below are guarded by this flag.
    const bool straight = g.radius < 0.0f;
    const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    if (kind == 7) {
      const zcoord_tag c{g.centrex, g.centrey};
      // p may lie past the ends of the arc as long as it is on its circle. The distance round to
      // the nearer end ranks the candidates, and 0 means p is on the arc itself.
      if (!straight && std::fabs(pointdistance(p, c) - g.radius) < kTol && pointdistance(c, q) < kTol) {
        const float d = beyondarc(g, p);
        if (d < best) {
          best = d;
          putref("", live, out);
          result = 1;
        }
      }
      ideleteitem_impl(&item);
      continue;
    }
    float ts = 0.0f, te = 0.0f;
    const bool son = onsegment(a, sdir, slen, s, &ts);
    const bool eon = onsegment(a, sdir, slen, e, &te);
    if (son && eon && straight) {
      // A line that starts at q and runs on along the search line scores 0. Any other line lying
      // along it scores the position of its nearer end.
      const bool outward = (pointdistance(s, q) < kTol && pointdistance(e, q) > 0.1f) ||
                           (pointdistance(e, q) < kTol && pointdistance(s, q) > 0.1f);
      const float c = outward ? 0.0f : (ts < te ? ts : te);
      if (c < best) {
        best = c;
        putref("", live, out);
        result = 1;
      }
    } else {
      if (son && ts + v > 0.0f && ts + v < best) {
        best = ts + v;
        putref("START", live, out);
        result = 2;
      }
      if (eon && te + v > 0.0f && te + v < best) {
        best = te + v;
        putref("END", live, out);
        result = 2;
      }
      // The corner is where the lines through both arc ends, in the directions of the two angles,
      // cross. Arcs of 144 degrees (2.513274 radians) or more are left out: towards 180 degrees
      // the end tangents become parallel and their crossing runs off to infinity.
      if (!straight && std::fabs(g.sweep) < 2.513274f) {
        const float as = iatang_impl(&g), ae = ifinishang_impl(&g);
        const zcoord_tag s2{s.x + std::cos(as), s.y + std::sin(as)};
        const zcoord_tag e2{e.x + std::cos(ae), e.y + std::sin(ae)};
        bool found = false;
        zcoord_tag corner{};
        lineintersect4pts(s, s2, e, e2, &found, &corner);
        float tc = 0.0f;
        if (found && onsegment(a, sdir, slen, corner, &tc) && tc + v > 0.0f && tc + v < best) {
          best = tc + v;
          putref("CORNER", live, out);
          result = 2;
        }
      }
    }
    ideleteitem_impl(&item);
  }
  // The loop can stop on a message or a null item while the search is still open.
  if (state != nullptr) endsearch(&state);
  // For kind 6 a point hit is turned into a direction: p (2,5) and q (9,5) share their y and give
  // 3. The point's text stays in out for 3 and 4, and a whole-item hit keeps its 1.
  if (kind == 6 && result == 2) {
    if (std::fabs(q.y - p.y) < 1e-5f) result = 3;
    else if (std::fabs(q.x - p.x) < 1e-5f) result = 4;
    else result = 0;
  }
  // putref may have filled out before the result fell back to 0.
  if (result == 0) out[0] = '\0';
  return result;
}

namespace {

bool numberchar(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '/' || c == '`'; }
bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// Whether the shown text of the dimension still states its value: true when
// it has no counted number at all, or one within the tolerance.
bool textstatesvalue(zdimitem* dim, float tolerance) {
  char text[kDimTextMax + 1];
  int16_t length = 0;
  dimensiontext(dim, text, &length);
  clearmsg();
  if (length < 0) length = 0;
  // The buffer has one byte more than kDimTextMax, so the terminator fits even at full length.
  if (length > kDimTextMax) length = kDimTextMax;
  text[length] = '\0';
  bool counted = false, fractions = false;
  int i = 0;
  while (i < length) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    // last stays on the final digit, so trailing signs are cut off: "12.5." gives the token 12.5,
    // and the scan goes on at the second point.
    int end = i, last = i;
    while (end < length && numberchar(text[end])) {
      if (std::isdigit(static_cast<unsigned char>(text[end]))) last = end;
      ++end;
    }
    const std::string token(text + i, text + last + 1);
    // A number touching a capital letter, as in R5 or 10X, speaks neither for nor against the
    // value.
    const bool touches = (i > 0 && capital(text[i - 1])) || (last + 1 < length && capital(text[last + 1]));
    i = last + 1;
    // The flag stays set for the rest of the text, so this token and all later ones go through
    // texttonumber. A number skipped for its capital letter still sets it.
    if (token.find('`') != std::string::npos) fractions = true;
    if (touches) continue;
    float value = 0.0f;
    bool read = false;
    if (fractions) {
      read = texttonumber(token.c_str(), &value) != 0;
    } else {
      char* stop = nullptr;
      const double d = std::strtod(token.c_str(), &stop);
      // strtod has to use up the whole token, so 3/4 is not read on this path and is not counted.
      read = stop != nullptr && *stop == '\0';
      value = static_cast<float>(d);
    }
    clearmsg();
    if (!read) continue;
    counted = true;
    if (std::fabs(value - dim->value) <= tolerance) return true;
  }
  return !counted;
}

// Carries the inputs and the running count through the recursion. record and list may each be null
// and are then not filled.
struct zroundcheck {
  zdoc_tag* doc;
  zseldata* record;
  zselitemref** list;
  int count;
};

void checknode(zroundcheck* rc, zitemtree* node, const zenviron* env, int topnum, bool skip);

// The content of a section: each leaf and sub-section below it.
void checkcontent(zroundcheck* rc, zitemtree* node, const zenviron* env, int topnum, bool skip) {
  if (node == nullptr) return;
  // An inner node without a header only branches the tree, so its two sides are walked with the
  // same environment and number.
  if (node->kind == TREE_LEAF || node->header != nullptr) {
    checknode(rc, node, env, topnum, skip);
    return;
  }
  checkcontent(rc, node->left, env, topnum, skip);
  checkcontent(rc, node->right, env, topnum, skip);
}

void checknode(zroundcheck* rc, zitemtree* node, const zenviron* env, int topnum, bool skip) {
  // A topnum of 0 marks a node directly in the root section, and the number range is tested only
  // there. The number is then handed down, so that finds deeper in are recorded under their
  // top-level item.
  const bool top = topnum == 0;
  if (top && (node->firstnum < 100 || node->firstnum > 10100)) return;
  const int num = top ? node->firstnum : topnum;
  if (node->kind == TREE_INCLUDE) return;
  if (node->header != nullptr) {
    // The class is tested at the top level only, but the outcome is inherited by all sections
    // below.
    const bool skipbelow = skip || (top && (node->header->classcode == 11 || node->header->classcode == 13));
    zenviron inner{};
    initenviron(rc->doc, node, &inner);
    checkcontent(rc, node->left, &inner, num, skipbelow);
    checkcontent(rc, node->right, &inner, num, skipbelow);
    return;
  }
  zitem* item = node->item;
  if (skip || item == nullptr) return;
  if (item->type != ITEM_DIM1 && item->type != ITEM_DIM3 && item->type != ITEM_DIM4) return;
  zdimitem* dim = asdim(item);
  // A text of 1.23 for a value of 1.234 is off by 0.004: it passes with the wide tolerance and is
  // reported with the narrow one.
  const float tolerance = dim->vals[1] != 0 || rc->doc->unitscale > 10.0f ? 0.0007f : 0.007f;
  if (textstatesvalue(dim, tolerance)) return;
  ++rc->count;
  // The list gets the item's own number together with the environment of the section holding it,
  // while the record below gets the top-level number.
  if (rc->list != nullptr) iaddtoselection(0, env, node->firstnum, nullptr, 0, nullptr, rc->list, nullptr);
  if (rc->record != nullptr) {
    if (findselblock(rc->record, SELK_ITEMS) == nullptr) setseltypevalue(rc->record, SELK_ITEMS, num);
    else addselrange(rc->record, SELK_ITEMS, num);
  }
}

}  // namespace

int icheckRoundedDims_impl(zdoc_tag* doc, zseldata* record, zselitemref** list) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zroundcheck rc{doc, record, list, 0};
  zenviron env{};
  initenviron(doc, doc->rootsection, &env);
  checkcontent(&rc, doc->rootsection->left, &env, 0, false);
  checkcontent(&rc, doc->rootsection->right, &env, 0, false);
  clearmsg();
  return rc.count;
}
