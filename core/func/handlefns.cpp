// Handle points of items and groups of items (HANDLE, HANDLE1, HANDLEPT)
// and anchor expressions (ANCHORREF and the front end's automatic anchors).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/anchors.h"
#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/markersize.h"
#include "core/func/valuestack.h"
#include "core/geom/handlepoints.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// A box starts inverted, with its low sides at +1e11 and its high sides at -1e11, so the first
// extent added sets all four sides. If nothing is added, xmin stays above xmax, which is how
// grouphandle recognises an empty result.
constexpr float kEmptyLow = 1e11f;

void growbox(zsize_tag* box, const zsize_tag& e) {
  // An inverted extent marks an item without a box; merging it would pull the sum towards its
  // placeholder values.
  if (e.xmin > e.xmax || e.ymin > e.ymax) return;
  box->xmin = std::fmin(box->xmin, e.xmin);
  box->xmax = std::fmax(box->xmax, e.xmax);
  box->ymin = std::fmin(box->ymin, e.ymin);
  box->ymax = std::fmax(box->ymax, e.ymax);
}

// One element of an item list word: the item numbers lo..hi.
struct zrange {
  // Both ends are inclusive and count in hundredths, so item 2.35 is 235. An open upper end is
  // kNoItemAbove.
  int lo;
  int hi;
};

// An item number from its hundredths text ("(" and ")" around it ignored).
bool numberofelement(const std::string& text, int* number) {
  std::string t;
  for (char c : text)
    if (c != '(' && c != ')') t += c;
  float v = 0;
  parsenumbertext(t.data(), static_cast<int>(t.size()), &v);
  if (!msgok()) return false;
  // Adding 0.5 before the floor absorbs the float error of the product: "2.35" gives 235. The
  // negated test below also catches NaN, so NaN and negative numbers become 0, and large ones stop
  // at kNoItemAbove before the conversion to int.
  const float r = std::floor(v * 100.0f + 0.5f);
  *number = !(r >= 0.0f) ? 0 : r > static_cast<float>(kNoItemAbove) ? kNoItemAbove : static_cast<int>(r);
  return true;
}

// Accepts "n", "a..b", "a.." and "..b": "1..2.5" gives 100..250, and "3.." gives
// 300..kNoItemAbove. With fromzero the low end is replaced by 0, but its text is still parsed, so
// a malformed number fails all the same.
bool parseelement(const std::string& e, bool fromzero, zrange* out) {
  const size_t dots = e.find("..");
  if (dots == std::string::npos) {
    int n = 0;
    if (!numberofelement(e, &n)) return false;
    *out = zrange{fromzero ? 0 : n, n};
    return true;
  }
  const std::string a = e.substr(0, dots), b = e.substr(dots + 2);
  int lo = 0, hi = kNoItemAbove;
  if (!a.empty() && !numberofelement(a, &lo)) return false;
  if (!b.empty() && !numberofelement(b, &hi)) return false;
  *out = zrange{fromzero ? 0 : lo, hi};
  return true;
}

// Adds the boxes of the items one word of an item list names.
bool addwordbox(const std::string& word, const zseldata* filter, bool skipsections, zsize_tag* box) {
  // The word is taken apart from the outside in: a leading "..", then the parentheses, then a
  // section path up to the first comma, then the numbers. "..(:A,5,8)" leaves the path ":A" and
  // the numbers "5,8" with fromzero set.
  std::string w = word;
  bool fromzero = false;
  if (w.size() >= 2 && w[0] == '.' && w[1] == '.') {
    fromzero = true;
    w.erase(0, 2);
  }
  if (!w.empty() && w[0] == '(') w = w.substr(1, w.size() >= 2 ? w.size() - 2 : 0);
  std::string path;
  const bool pathstart = !w.empty() && (w[0] == ':' || w[0] == '^' || (w[0] >= 'A' && w[0] <= 'Z'));
  if (pathstart) {
    const size_t comma = w.find(',');
    path = comma == std::string::npos ? w : w.substr(0, comma);
    w = comma == std::string::npos ? std::string() : w.substr(comma + 1);
  }
  std::vector<zrange> ranges;
  if (w.empty()) {
    // A section named alone stands for all of its items.
    if (pathstart) ranges.push_back({0, kNoItemAbove});
  } else {
    size_t at = 0;
    // The bound includes w.size() so that an empty element after a final comma is still parsed; it
    // reads as number 0. Only the first element takes fromzero, so "..(:A,5,8)" names 0..500 and
    // 800..800.
    while (at <= w.size()) {
      size_t comma = w.find(',', at);
      if (comma == std::string::npos) comma = w.size();
      zrange r{};
      if (!parseelement(w.substr(at, comma - at), fromzero && ranges.empty(), &r)) return false;
      ranges.push_back(r);
      at = comma + 1;
    }
  }
  zenviron env;
  findsectionbyname(path.data(), static_cast<int>(path.size()), workingenviron(), &env);
  if (!msgok()) return false;
  // A path that yields no section adds nothing to the box and is not a failure; the remaining
  // words are still read.
  if (env.node == nullptr || ranges.empty()) return true;
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, GEOMTOL, filter, 0, nullptr, 1, &state);
  while (state != nullptr) {
    zitem* item = nullptr;
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    // The number that counts is the one of the item, or of the sub-section
    // holding it, in the section the word names.
    int number = -1;
    // The first node that qualifies wins, so an item nested several sections deep counts under the
    // sub-section nearest to the named one. If none qualifies, number stays -1, which lies below
    // every range because their low ends are at least 0.
    for (int i = 2; state != nullptr && i <= state->top && i < static_cast<int>(state->nodes.size()); ++i) {
      const zitemtree* n = state->nodes[static_cast<size_t>(i)];
      if (n != nullptr && (n->header != nullptr || n->kind == TREE_LEAF)) {
        number = n->firstnum;
        break;
      }
    }
    bool wanted = false;
    for (const zrange& r : ranges) wanted = wanted || (number >= r.lo && number <= r.hi);
    if (wanted && item->type != ITEM_SECEND && !(skipsections && item->type == ITEM_SECTION)) {
      zsize_tag e{};
      itemextent(env.document, item, 0, &e);
      growbox(box, e);
    }
    // The search hands over an item that this loop must delete, whether or not it was wanted.
    ideleteitem_impl(&item);
  }
  return msgok();
}

// The group form takes a text of item list words and a handle number, and gives back two reals, x
// and y. It joins the extents of all named items into one box and picks the point from that,
// unlike itemhandle, which uses the corners of a single item.
void grouphandle(int index) {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!needreals(1) || !toptextupper(buf, &len)) return;
  droptext();
  // Words are separated by every byte that is no printable ASCII character.
  std::vector<std::string> words;
  std::string cur;
  for (int i = 0; i < len; ++i) {
    // The signed comparison makes bytes from 128 up negative, so they separate words just as
    // blanks and control characters do.
    if (static_cast<signed char>(buf[i]) > 32) {
      cur += buf[i];
    } else if (!cur.empty()) {
      words.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(cur);
  // A closing pair of words such as "LEV 0" is not an item list and is cut off. Only the prefix
  // "LEV" and the first character '0' are compared.
  if (words.size() >= 2 && words[words.size() - 2].compare(0, 3, "LEV") == 0 && words.back()[0] == '0') {
    words.resize(words.size() - 2);
  }
  zseldata filter;
  iinitseldata_impl(&filter);
  zdoc_tag* doc = getcurdoc();
  // HANDLE searches with the filter as initialised, while HANDLE1 narrows it by the kind of
  // document and also leaves out section items in addwordbox.
  if (index == FUNC_HANDLE1) {
    if (doc != nullptr && doc->docmode == 6) makeseltyperange(&filter, 1);
    else makerulefilter(&filter, 1, false);
  }
  zsize_tag box{kEmptyLow, -kEmptyLow, kEmptyLow, -kEmptyLow};
  bool ok = true;
  for (const std::string& w : words) {
    if (!addwordbox(w, &filter, index == FUNC_HANDLE1, &box)) {
      // Leaving by break rather than by return lets the filter be released below on failure too.
      ok = false;
      break;
    }
  }
  idelseldata_impl(&filter);
  if (!ok) return;
  float hv = 0;
  popreal(&hv);
  // Handles outside 1 to 9 give some point of the box; no number is
  // refused, but none is converted that has no integer.
  const float ht = std::trunc(hv + 0.5f);
  // Values of 100 and more, and NaN, become 0 here, and 0 matches no row or column below, so it
  // gives the centre of the box.
  const int h = std::fabs(ht) < 100.0f ? static_cast<int>(ht) : 0;
  if (box.xmin > box.xmax) {
    pushreal(0.0f);
    pushreal(0.0f);
    return;
  }
  // Handles run in rows of three from the top left: 1 to 3 at ymax, 7 to 9 at ymin, with the
  // columns left, middle and right. For a box of x 0..10 and y 0..4, handle 6 gives (10, 2) and
  // handle 5 gives (5, 2).
  const float x = (h == 1 || h == 4 || h == 7) ? box.xmin
                  : (h == 3 || h == 6 || h == 9) ? box.xmax
                                                 : (box.xmin + box.xmax) / 2.0f;
  const float y = (h >= 1 && h <= 3) ? box.ymax : (h >= 7 && h <= 9) ? box.ymin : (box.ymin + box.ymax) / 2.0f;
  const float s = unitscale();
  // The box is in millimetres; dividing by the unit scale gives the expression its own units. The
  // order matters, as y has to end up on top of x.
  pushreal(x / s);
  pushreal(y / s);
}

void itemhandle() {
  if (!needreals(1)) return;
  // The number is only looked at here, so that a bad one can be refused before the item reference
  // is touched. Rounding lets 0.5 count as 1 and 9.4 as 9; NaN fails the negated range test.
  const float hv = realat(0);
  const float ht = std::trunc(hv + 0.5f);
  if (!(ht >= 1.0f && ht <= 9.0f)) {
    // The item reference stays where it was.
    float dummy = 0;
    popreal(&dummy);
    // The failed call still leaves its point, (0, 0).
    pushpoint(0.0f, 0.0f);
    setmsg("UIDINV");
    return;
  }
  const int h = static_cast<int>(ht);
  float dummy = 0;
  popreal(&dummy);
  zitem* item = popitemref();
  if (item == nullptr) return;
  zcoord_tag corners[4]{};
  const int type = item->type;
  const bool boxed = type == ITEM_SECTION || type == ITEM_TEXT || (type >= ITEM_DIM1 && type <= ITEM_DIM4) ||
                     type == ITEM_IMAGE || type == ITEM_FILEWIN;
  zcoord_tag p{};
  // Only the listed types have box corners, so the call is skipped for others. Handle numbers
  // start at 1 and the corner function's at 0, hence h - 1. When either test fails p stays (0, 0),
  // and that point is still pushed below.
  if (boxed && itemboxcorners(item, corners)) {
    p = boxhandlepoint(corners, h - 1);
  } else {
    setmsg("UIDINV");
  }
  ideleteitem_impl(&item);
  pushpoint(p.x, p.y);
}

void anchorref() {
  if (!needreals(2)) return;
  const float s = unitscale();
  float x = 0, y = 0;
  // The stack gives its values back in reverse, so y comes off before x, and the item reference
  // last.
  popreal(&y);
  popreal(&x);
  zitem* item = popitemref();
  if (item == nullptr) return;
  zsize_tag box{};
  itemextent(getcurdoc(), item, 0, &box);
  // The item is needed only for its extent and is deleted before the box is tested, so both ways
  // out leave nothing behind. The negated test refuses inverted boxes as well as NaN sides.
  ideleteitem_impl(&item);
  if (!(box.xmin <= box.xmax && box.ymin <= box.ymax)) {
    setmsg("UIDREF");
    return;
  }
  zview_tag* view = getcurview();
  static char text[kAnchorTextSize];
  // The coordinates are scaled to millimetres, the unit in which anchorexpression compares points.
  // Without a view no extra filter applies.
  anchorexpression(view != nullptr ? &view->viewfilter : nullptr, 1, &box, zcoord_tag{x * s, y * s}, text, 0);
  if (!msgok()) return;
  pushtext(text, static_cast<int>(std::strlen(text)));
}

// The distance from a value to a range (0 inside it).
float gap(float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; }

// The length text of a length in millimetres.
std::string lengthtext(float mm, int boardsize) {
  char t[64];
  // The board size is measured only when the length is written by it.
  lengthexprtext(boardsize != 0 ? getcurdoc() : nullptr, boardsize != 0, mm, t, static_cast<int>(sizeof t));
  return t;
}

std::string signedtext(float mm, int boardsize) {
  // The result is appended directly to "XORD(...)" or "YORD(...)", so it needs an operator: "2.5"
  // becomes "+2.5", while "-3" already carries its sign.
  std::string t = lengthtext(mm, boardsize);
  return !t.empty() && t[0] == '-' ? t : "+" + t;
}

void writetext(char* out, const std::string& text) {
  // Longer texts are cut to kAnchorTextSize - 1 characters to leave room for the terminator, so
  // out must hold kAnchorTextSize bytes.
  const size_t n = text.size() < static_cast<size_t>(kAnchorTextSize) ? text.size() : kAnchorTextSize - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

int anchorexpression(const zseldata* given, int mode, const zsize_tag* box, zcoord_tag point, char* out,
                     int boardsize) {
  // Returns 1 when the text refers to an item and 0 for plain coordinates or a failure. Emptying
  // out first means that a failing call leaves an empty text. The best anchors for x and for y are
  // sought separately and may belong to different items.
  out[0] = '\0';
  zdoc_tag* doc = getcurdoc();
  zseldata filter;
  iinitseldata_impl(&filter);
  clearselflags(&filter);
  filter.kindflags[SELF_STRAIGHT] = 1;
  filter.kindflags[SELF_ARC] = 1;
  // Mode 2 lets more kinds through the search, but only items of type ITEM_LINE or ITEM_BEZIER are
  // scored below.
  if (mode == 2) {
    for (int k : {SELF_ARROW, SELF_DIMENSION, SELF_CONSTRUCT, SELF_BEZIER, SELF_IMAGE, SELF_FILEWIN})
      filter.kindflags[k] = 1;
  }
  // The ranges leave out classes 99 to 999; 98 and 1000 still pass.
  filter.blocks = parserangetext("0..98,1000..", SELK_CLASSES);

  struct zanchor {
    float score = 1e11f;
    zcoord_tag point{};
    std::string text;
  } ax, ay;
  if (doc != nullptr && doc->workenv.node != nullptr) {
    zsearch* state = nullptr;
    static zoverlayuse used;
    // The record is static and keeps its contents between calls, so it is reset each time.
    used = zoverlayuse{};
    if (doc->docmode == 1) igetoverlaysused_impl(doc, &filter, &used);
    if (msgok()) startnearsearch(&doc->workenv, nullptr, GEOMTOL, &filter, 0, nullptr, 1, &state);
    if (state != nullptr && doc->docmode == 1) {
      // A design with layers is searched on its base section and the
      // overlays that hold items, not on its print-only overlays.
      state->refcount = 0;
      // The bound is inclusive: with a count of 2 the slots 0, 1 and 2 are tried. Each accepted
      // section becomes a range of one number, and sections beyond kSearchRefRanges are passed
      // over so that the range arrays are not overrun.
      for (int n = 0; n <= used.count && n < kOverlaySlots && msgok(); ++n) {
        const zitemtree* node = findoverlaysec(doc, n);
        if (node == nullptr || node->header == nullptr || node->header->classcode == 11 ||
            node->header->classcode == 13 || state->refcount >= kSearchRefRanges)
          continue;
        state->reffrom[state->refcount] = static_cast<uint16_t>(node->firstnum);
        state->refto[state->refcount] = static_cast<uint16_t>(node->firstnum);
        ++state->refcount;
      }
      if (!msgok()) endsearch(&state);
    } else if (state != nullptr && given != nullptr) {
      getselblockitems(state, 1, given);
      if (!msgok()) endsearch(&state);
    }
    // Without a box the point itself serves as a box of no size, which makes both gaps 0.
    const zsize_tag b = box != nullptr ? *box : zsize_tag{point.x, point.x, point.y, point.y};
    const float gx = gap(point.x, b.xmin, b.xmax), gy = gap(point.y, b.ymin, b.ymax);
    static char path[kTextArgSize];
    while (state != nullptr) {
      zitem* item = nullptr;
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
        const bool straight = item->type == ITEM_LINE && asline(item)->geom.radius < 0.0f;
        // The bias makes some anchors less attractive. Curves pay a little at their ends and 2 at
        // the midpoint, and items shorter than 10 pay a tenth of what they lack: a straight line
        // of length 4 gets 0.6.
        float bias = straight ? 0.0f : 0.005f, midbias = straight ? 0.0f : 2.0f;
        const float length = itemlength(item);
        if (length < 10.0f) {
          bias += (10.0f - length) * 0.1f;
          midbias += (10.0f - length) * 0.1f;
        }
        zcoord_tag ends[3]{};
        itemstartpt(item, &ends[0]);
        itemendpt(item, &ends[1]);
        igetmidpt_impl(item, &ends[2]);
        static const char* const kNames[3] = {"START", "END", "MIDPT"};
        getenvironpath(&state->environment, path, static_cast<int>(sizeof path));
        for (int k = 0; k < 3; ++k) {
          const float bk = k == 2 ? midbias : bias;
          const float dx = std::fabs(ends[k].x - point.x), dy = std::fabs(ends[k].y - point.y);
          // The distance along the wanted axis weighs three times the other. With long straight
          // lines and no gaps, a point at dx 1, dy 10 scores 13 for x and 31 for y, while one at
          // dx 4, dy 2 scores 14 and 10: the first becomes the x anchor, the second the y anchor.
          const float sx = (dy + gy) + 3.0f * (bk + dx + gx);
          const float sy = (dx + gx) + 3.0f * (bk + dy + gy);
          // The text is built only for a candidate that improves a score. A tie keeps the earlier
          // one, so within an item START goes before END and END before MIDPT.
          if (sx >= ax.score && sy >= ay.score) continue;
          char number[32];
          // Item numbers are kept in hundredths: 235 is written as "2.35".
          std::snprintf(number, sizeof number, "%.2f", getitemnumber(item) / 100.0);
          const std::string t = std::string(kNames[k]) + "(" + path + "," + number + ")";
          if (sx < ax.score) ax = zanchor{sx, ends[k], t};
          if (sy < ay.score) ay = zanchor{sy, ends[k], t};
        }
      }
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  if (!msgok()) return 0;
  // An empty text means that no candidate was found, and the point is then written as bare
  // coordinates.
  if (ax.text.empty() || ay.text.empty()) {
    writetext(out, "(" + lengthtext(point.x, boardsize) + "," + lengthtext(point.y, boardsize) + ")");
    return 0;
  }
  const float ex = point.x - ax.point.x, ey = point.y - ay.point.y;
  // Equal texts mean that one point serves both axes: it is written alone when the offsets are
  // within GEOMTOL, otherwise inside VECADD. Different anchors need XORD and YORD, whose offsets
  // are written even when they are 0.
  if (ax.text != ay.text) {
    writetext(out, "(XORD(" + ax.text + ")" + signedtext(ex, boardsize) + ",YORD(" + ay.text + ")" +
                       signedtext(ey, boardsize) + ")");
  } else if (std::fabs(ex) < GEOMTOL && std::fabs(ey) < GEOMTOL) {
    writetext(out, ax.text);
  } else {
    writetext(out, "VECADD(" + ax.text + ",(" + lengthtext(ex, boardsize) + "," + lengthtext(ey, boardsize) + "))");
  }
  return 1;
}

void handlefunction(int index) {
  // HANDLE and HANDLE1 share one routine and differ only by the index passed on. An index not
  // listed leaves the stacks untouched.
  switch (index) {
    case FUNC_HANDLE:
    case FUNC_HANDLE1: grouphandle(index); return;
    case FUNC_HANDLEPT: itemhandle(); return;
    case FUNC_ANCHORREF: anchorref(); return;
    default: return;
  }
}
