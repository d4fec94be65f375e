/*
 * Keeps crease ends clear of the cuts or the channel outline by writing bridges and nicks at the
 * ends of the design items beneath them. makecreaseendgaps drives this: it gathers creases into
 * chains, measures each chain from both ends and hands the widths to applycreaseends, which
 * repeats the work on the sheet's rule path copies. applycreaseendgaps turns the gaps of the items
 * under a crease into positions along it, adds the end gaps and cuts the lists back into the
 * items' own positions. Items are remembered by tree and number and looked up again before they
 * change.
 */
#include "core/mfg/creaseendgaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/creaseselect.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/style/rulequeries.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"

namespace {

constexpr float kOn = 0.005f;
// Items beyond this many under one crease keep their own bridges.
constexpr size_t kMaxUnder = 100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A crease as a measuring line: either the direction pair or the angle pair is set, as arc says,
// and the other pair stays zero.
struct zaxis {
  zgeomline g;
  bool arc;
  double ux, uy;     // unit direction of a straight crease
  double a0, sense;  // start angle and turning sense of an arc
};

zaxis axisof(const zgeomline& g) {
  zaxis a{};
  a.g = g;
  a.arc = g.radius > 0.0f;
  if (a.arc) {
    a.a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    // The sense makes positions grow from start to end whichever way the arc turns.
    a.sense = g.sweep >= 0.0f ? 1.0 : -1.0;
  } else {
    const double dx = g.endx - g.startx, dy = g.endy - g.starty, l = std::hypot(dx, dy);
    a.ux = l > 0 ? dx / l : 1.0;
    a.uy = l > 0 ? dy / l : 0.0;
  }
  return a;
}

// Position of a point along the crease and its distance off the crease's
// line or circle.
double along(const zaxis& a, zcoord_tag p, double* off) {
  if (a.arc) {
    const double dx = p.x - a.g.centrex, dy = p.y - a.g.centrey;
    if (off != nullptr) *off = std::fabs(std::hypot(dx, dy) - a.g.radius);
    double turn = a.sense * (std::atan2(dy, dx) - a.a0);
    // Whole turns are taken off first, giving 0 to one full circle; the part the arc leaves open
    // is then shared between its two ends. On a quarter circle of radius 10 (length 15.71 of
    // 62.83) the limit is 39.27, so 61.83 becomes -1, while 20 stays as a point past the end.
    turn -= kTwoPi * std::floor(turn / kTwoPi);
    // A point just before the start reads as a small negative position.
    if (turn * a.g.radius > a.g.length + 0.5 * (kTwoPi * a.g.radius - a.g.length)) turn -= kTwoPi;
    return turn * a.g.radius;
  }
  const double dx = p.x - a.g.startx, dy = p.y - a.g.starty;
  if (off != nullptr) *off = std::fabs(dx * a.uy - dy * a.ux);
  return dx * a.ux + dy * a.uy;
}

bool liesover(const zaxis& a, zcoord_tag p) {
  double off = 0;
  const double s = along(a, p, &off);
  return off <= kOn && s >= -kOn && s <= a.g.length + kOn;
}

int16_t genericof(zdoc_tag* doc, int16_t code) {
  if (isspecialcode(code) && doc != nullptr) {
    const zruletype* r = findruletype(doc, code);
    clearmsg();
    if (r != nullptr && r->gentype != kNoGenericType) return r->gentype;
  }
  return code;
}

// A special rule is judged by its generic type. The type lists handed to parsetypeset further down
// repeat this set, so a change here has to be made there as well.
bool iscreasetype(zdoc_tag* doc, int16_t code) {
  const int g = genericof(doc, code);
  return g == 2 || g == 5 || g == 6 || g == 15 || g == 223 || g == 224 || (g >= 253 && g <= 255);
}

// A design item under the crease, held by environment and number rather than by pointer, because
// the item the search handed out is deleted before the changes begin. start is at most end even
// for a reversed item, and either may lie outside the crease.
struct zunder {
  zenviron env;
  int number;
  float start, end;  // along the crease
  bool reversed;
};

void endsof(const zlineitem* l, zcoord_tag* s, zcoord_tag* e) {
  *s = {l->geom.startx, l->geom.starty};
  *e = {l->geom.endx, l->geom.endy};
}

zlineitem* leafline(const zenviron& env, int number) {
  zitemtree* node = nullptr;
  finditembynum(env.node, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_LINE)
    return nullptr;
  return asline(node->item);
}

// q and p are the widths at the start and the end, while an entry holds its centre: length 50 with
// q = 3 and p = 2 puts {1.5, 3} first and {49, 2} last.
void placeend(std::vector<zgapentry>* list, float q, float p, float length) {
  // Gaps that leave nothing of the rule between them cover it whole.
  if (q >= length - kOn || (q > kOn && p > kOn && q + p >= length - kOn)) {
    list->clear();
    list->push_back({length / 2, length});
    return;
  }
  if (q > kOn) list->insert(list->begin(), {q / 2, q});
  if (p > kOn) list->push_back({length - p / 2, p});
}

void tidyone(std::vector<zgapentry>* list, float length) {
  std::stable_sort(list->begin(), list->end(),
                   [](const zgapentry& a, const zgapentry& b) { return a.position < b.position; });
  std::vector<zgapentry> kept;
  for (const zgapentry& e : *list) {
    // An entry nearer an end than its own width makes way for the end gap.
    if (e.position < e.width - kOn || e.position > length - e.width + kOn) continue;
    // Centres must lie more than 0.6 of the joint width apart: two gaps of 2 need over 2.4. The
    // same gap read from two stacked items thus comes out once, and the first in sorted order
    // stays.
    if (!kept.empty() && e.position <= kept.back().position + 0.6f * (e.width + kept.back().width)) continue;
    kept.push_back(e);
  }
  list->swap(kept);
}

// Cuts the stretch s to e out of a list and counts from the stretch's own start, or from its end
// when reversed. For the stretch 10 to 40, a gap of 6 at 12 is trimmed to one of 5 at 2.5, or at
// 27.5 when reversed.
std::vector<zgapentry> subrange(const std::vector<zgapentry>& list, bool reversed, float s, float e) {
  std::vector<zgapentry> out;
  const float span = e - s;
  auto take = [&](const zgapentry& b) {
    const float c = reversed ? e - b.position : b.position - s;
    float lo = c - b.width / 2, hi = c + b.width / 2;
    if (!(hi > kOn && lo < span - kOn)) return;
    lo = std::max(lo, 0.0f);
    hi = std::min(hi, span);
    out.push_back({(lo + hi) / 2, hi - lo});
  };
  if (reversed) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) take(*it);
  } else {
    for (const zgapentry& b : list) take(b);
  }
  return out;
}

// The design items under the crease become one item along it carrying the
// whole lists; an overhang beyond the tolerance stays as a piece of its own.
int mergeunder(zdoc_tag* doc, const zaxis& axis, const std::vector<zunder>& under, const zgaplists& combined,
               float length, float tolerance, bool undo) {
  // Returns the number of items added, changed or deleted. The order of the steps matters: the
  // overhang is copied while the main item still has its old geometry, the other items go next,
  // and only then does the main item take the crease's shape.
  const float L = axis.g.length;
  // The main item: the one overhanging most, or the one overhanging least.
  size_t main = 0;
  float most = -1.0f, least = 0.0f;
  size_t mostat = 0;
  for (size_t k = 0; k < under.size(); ++k) {
    const float before = std::max(0.0f, -under[k].start), after = std::max(0.0f, under[k].end - L);
    if (std::max(before, after) > most) {
      most = std::max(before, after);
      mostat = k;
    }
    if (k == 0 || before + after < least) {
      least = before + after;
      main = k;
    }
  }
  // Only the main item's overhang lives on as a piece, so once some item reaches out beyond the
  // tolerance the one reaching farthest has to be the main one.
  if (most > tolerance) main = mostat;
  auto whole = [length](const std::vector<zgapentry>& l) { return l.size() == 1 && l[0].width >= length - kOn; };
  const bool removed = whole(combined.bridges) || whole(combined.nicks);
  const zunder& m = under[main];
  zlineitem* mainitem = leafline(m.env, m.number);
  if (mainitem == nullptr) return 0;
  if (undo) openundostep(doc);
  int changed = 0;
  // The overhang on the side reaching farther from the crease.
  const float before = -m.start, after = m.end - L;
  if (!removed && std::max(before, after) > tolerance) {
    zlineitem* piece = asline(icopyitem_impl(mainitem));
    piece->next = nullptr;
    zgeomline& g = piece->geom;
    zcoord_tag xs{axis.g.startx, axis.g.starty}, xe{axis.g.endx, axis.g.endy};
    const bool tail = after >= before;  // the piece beyond the crease's end
    // In the item's own direction the crease end is its start or its end.
    const zcoord_tag cut = tail ? xe : xs;
    // A forward item leaves the crease at its far end, so its tail piece starts at the cut. For a
    // reversed item, or for the piece before the crease's start, this flips, and with both it
    // flips back.
    const bool cutisstart = tail != m.reversed;
    if (cutisstart) {
      g.startx = cut.x;
      g.starty = cut.y;
    } else {
      g.endx = cut.x;
      g.endy = cut.y;
    }
    if (g.radius > 0.0f) {
      // Arc length over radius gives the turn: an overhang of 5 on radius 100 leaves 0.05 radians
      // in the item's own sense.
      const float keep = tail ? after : before;
      g.sweep = (g.sweep >= 0.0f ? 1.0f : -1.0f) * keep / g.radius;
    }
    calcgeomlength(&g);
    // Positions count from the piece's new start: when the last 10 of a 60 long item remain, the
    // shift is 50 and a gap at 55 moves to 5. Gaps not wholly inside the piece are dropped.
    const float shift = cutisstart ? asline(mainitem)->geom.length - g.length : 0.0f;
    zgaplists own = readgaplists(mainitem), kept;
    for (const zgapentry& e : own.bridges)
      if (e.position - shift >= e.width / 2 + kOn && e.position - shift <= g.length - e.width / 2 - kOn)
        kept.bridges.push_back({e.position - shift, e.width});
    for (const zgapentry& e : own.nicks)
      if (e.position - shift >= e.width / 2 + kOn && e.position - shift <= g.length - e.width / 2 - kOn)
        kept.nicks.push_back({e.position - shift, e.width});
    storegaplists(piece, kept);
    int number = m.number + 1;
    while (number <= 30000 && leafline(m.env, number) != nullptr) ++number;
    // leafline finds only lines, so a second lookup makes sure that no other kind of node holds
    // the number. With the number taken or above 30000 the piece is deleted instead of added.
    zitemtree* probe = nullptr;
    finditembynum(m.env.node, number, &probe);
    if (number <= 30000 && probe == nullptr) {
      piece->itemnum = static_cast<uint16_t>(number);
      additemnode(doc, piece, m.env.node, nullptr);
      if (undo) undorecordenvitem(doc, &m.env, number);
      ++changed;
    } else {
      zitem* i = piece;
      ideleteitem_impl(&i);
    }
  }
  for (size_t k = 0; k < under.size(); ++k) {
    if (k == main && !removed) continue;
    // The undo copy has to be taken while the item still exists; for the main item below it is
    // likewise taken before the geometry changes.
    if (undo) undosaveitem(doc, &under[k].env, under[k].number);
    deleteitembynum(under[k].env.node, under[k].number);
    ++changed;
  }
  if (removed) return changed;
  if (undo) undosaveitem(doc, &m.env, m.number);
  zgeomline& g = mainitem->geom;
  const zgeomline& x = axis.g;
  const float oldlength = g.length;
  if (m.reversed) {
    g.startx = x.endx;
    g.starty = x.endy;
    g.endx = x.startx;
    g.endy = x.starty;
  } else {
    g.startx = x.startx;
    g.starty = x.starty;
    g.endx = x.endx;
    g.endy = x.endy;
  }
  if (g.radius > 0.0f) {
    g.centrex = x.centrex;
    g.centrey = x.centrey;
    g.radius = x.radius;
    g.sweep = m.reversed ? -x.sweep : x.sweep;
  }
  calcgeomlength(&g);
  (void)oldlength;
  storegaplists(mainitem, subrangebridges(combined, m.reversed, 0.0f, length, false));
  updateancestors(m.env.node);
  if (undo) undorecordenvitem(doc, &m.env, m.number);
  return changed + 1;
}

float caliper(zdoc_tag* doc) {
  float cal = 0.0f;
  if (doc != nullptr && varexists(doc, "CAL")) getrealvarbyname(doc, "CAL", &cal);
  clearmsg();
  return cal;
}

}  // namespace

// The existing channel outlines of the design as sections "C1", "C2" ...
// of a "CHANNELS" tree, one per closed loop.
zitemtree* channelsections(zdoc_tag* doc) {
  // The caller owns the tree. Without obstacles the result is null; with obstacles but no usable
  // loop it is a tree without sections.
  zitemtree* items = obstacletree(doc, 0);
  clearmsg();
  if (items == nullptr) return nullptr;
  zitem* list = copysectionitems(items);
  ideletetree_impl(&items);
  zholesec* loops = nullptr;
  chainstoloops(false, 0, false, list, &loops);
  idelitemlist_impl(&list);
  clearmsg();
  zitemtree* tree = newnamedtreenode("CHANNELS");
  // A channel is a chain that closes and encloses something: a run drawn
  // there and back closes too, with no room in it for any crease end.
  std::vector<const zholesec*> channels;
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    zcoord_tag a, b;
    chainends(l->items, &a, &b);
    if (std::fabs(a.x - b.x) >= kOn || std::fabs(a.y - b.y) >= kOn) continue;
    // The limit grows with the loop's length: a perimeter of 100 needs an area above 0.5.
    if (std::fabs(calcchainarea(l->items)) <= kOn * listlength(l->items)) continue;
    channels.push_back(l);
  }
  int n = 0;
  int step = 0;
  itemnumberstep(100, 29900, static_cast<int>(channels.size()), 0, &step);
  clearmsg();
  if (step <= 0) step = 1;
  for (const zholesec* l : channels) {
    ++n;
    const std::string name = "C" + std::to_string(n);
    zitemtree* section = newnamedtreenode(name.c_str());
    addsectionnode(section, name.c_str(), 100 + (n - 1) * step, tree);
    section = findsubsection(tree, name.c_str());
    clearmsg();
    if (section != nullptr) insertitems(doc, icopyitemlist_impl(l->items, nullptr), section, 29900);
    clearmsg();
  }
  CleanUpHoleSecStruct_impl(&loops);
  return tree;
}

void tidybridgelist(zgaplists* lists, float length) {
  tidyone(&lists->bridges, length);
  tidyone(&lists->nicks, length);
}

zgaplists subrangebridges(const zgaplists& lists, bool reversed, float start, float end, bool bridgesonly) {
  zgaplists out;
  out.bridges = subrange(lists.bridges, reversed, start, end);
  if (!bridgesonly) out.nicks = subrange(lists.nicks, reversed, start, end);
  return out;
}

zgaplists readgaplists(const zitem* item) {
  zgaplists out;
  if (item == nullptr || item->type != ITEM_LINE) return out;
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec.get());
  const float length = asline(item)->geom.length;
  // Kind 0 means no bridges, yet nicks are read regardless. Widths come from the arrays when
  // varying is set and from the one common width otherwise.
  if (rec->kind > 0)
    for (int i = 0; i < rec->count && i < kMaxBridges; ++i)
      out.bridges.push_back({bridgecentre(rec.get(), i, length), rec->varying ? rec->widths[i] : rec->width});
  for (int i = 0; i < rec->nickcount && i < kMaxNicks; ++i)
    out.nicks.push_back({rec->nickcentres[i], rec->varying ? rec->nickwidths[i] : rec->nickwidth});
  return out;
}

void storegaplists(zitem* item, const zgaplists& lists) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  if (lists.bridges.empty() && lists.nicks.empty()) {
    setitembridges(nullptr, item);
    return;
  }
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  const int n = std::min<int>(static_cast<int>(lists.bridges.size()), kMaxBridges);
  const int q = std::min<int>(static_cast<int>(lists.nicks.size()), kMaxNicks);
  rec->kind = static_cast<int16_t>(n > 0 ? 3 : 0);
  rec->count = static_cast<int16_t>(n);
  rec->nickcount = static_cast<int16_t>(q);
  bool varies = false;
  for (int i = 0; i < n; ++i) {
    rec->centres[i] = lists.bridges[i].position;
    rec->widths[i] = lists.bridges[i].width;
    rec->width = std::max(rec->width, rec->widths[i]);
    varies = varies || std::fabs(rec->widths[i] - rec->widths[0]) > 1e-6f;
  }
  for (int i = 0; i < q; ++i) {
    rec->nickcentres[i] = lists.nicks[i].position;
    rec->nickwidths[i] = lists.nicks[i].width;
    rec->nickwidth = std::max(rec->nickwidth, rec->nickwidths[i]);
    varies = varies || std::fabs(rec->nickwidths[i] - rec->nickwidths[0]) > 1e-6f;
  }
  // One flag covers both lists, so bridges all 3 wide beside nicks all 1 wide set it too, and
  // readgaplists then takes both from the arrays.
  if (n > 0 && q > 0 && std::fabs(rec->width - rec->nickwidth) > 1e-6f) varies = true;
  rec->varying = static_cast<int16_t>(varies ? 1 : 0);
  setitembridges(rec.get(), item);
}

// q and p are the bridge widths at the crease's start and end, r and s the nick widths there.
// Returns how many design items were changed; applymode 2 joins them into one, while other modes
// keep them apart and give each its share.
int applycreaseendgaps(const zenviron* env, zdoc_tag* doc, const zitem* x, float tolerance, int applymode, float q,
                       float p, float r, float s) {
  if (env == nullptr || env->node == nullptr || x == nullptr || x->type != ITEM_LINE) return 0;
  const zaxis axis = axisof(asline(x)->geom);
  const float L = axis.g.length;
  // A crease of no length has no ends to keep clear.
  if (!(L > kOn)) return 0;
  zcoord_tag xmid{};
  igetmidpt_impl(x, &xmid);
  // The design items lying on the crease, every one of them.
  std::vector<zunder> under;
  zgaplists combined;
  // Creases of the drawing's rule layers only: a crease drawn on a layer of
  // another class keeps its bridges.
  zseldata creases;
  parsetypeset(&creases, "0..2,100..", "2,5..6,15,223,224,253..255");
  zsearch* state = nullptr;
  startnearsearch(env, x, kOn, &creases, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (under.size() < kMaxUnder && item->type == ITEM_LINE && iscreasetype(doc, ashdr(item)->typecode) &&
        state->environment.depth == 0) {
      const zlineitem* l = asline(item);
      zcoord_tag a, b, m;
      endsof(l, &a, &b);
      igetmidpt_impl(item, &m);
      double offa = 0, offb = 0;
      along(axis, a, &offa);
      along(axis, b, &offb);
      const zaxis own = axisof(l->geom);
      bool carries = liesover(own, xmid);
      if (carries && (l->geom.radius > 0.0f) != axis.arc) carries = false;
      // Either middle will do. An item from 0 to 100 under a crease from 60 to 100 has its middle
      // at 50, off the crease, but the crease's middle at 80 lies on the item; items that merely
      // touch end to end fail both tests.
      if ((liesover(axis, m) || carries) && offa <= kOn && offb <= kOn) {
        zunder u{};
        icopyenviron_impl(&state->environment, &u.env);
        u.number = getitemnumber(item);
        float sa = static_cast<float>(along(axis, a, nullptr)), sb = static_cast<float>(along(axis, b, nullptr));
        u.reversed = sb < sa;
        u.start = std::min(sa, sb);
        u.end = std::max(sa, sb);
        // The item's gaps turn into crease positions: on a reversed item between 10 and 40, a gap
        // 5 from its start lies at 40 - 5 = 35.
        const zgaplists own = readgaplists(item);
        for (const zgapentry& e : own.bridges)
          combined.bridges.push_back({u.reversed ? u.end - e.position : u.start + e.position, e.width});
        for (const zgapentry& e : own.nicks)
          combined.nicks.push_back({u.reversed ? u.end - e.position : u.start + e.position, e.width});
        if (u.number > 0) under.push_back(u);
      }
    }
    ideleteitem_impl(&item);
  }
  idelseldata_impl(&creases);
  clearmsg();
  if (under.empty()) return 0;
  float length = L;
  if (under.size() == 1 && under[0].start < -kOn) {
    // One item reaching back past the crease's start: measure from its start.
    const float shift = -under[0].start;
    for (zgapentry& e : combined.bridges) e.position += shift;
    for (zgapentry& e : combined.nicks) e.position += shift;
    under[0].start += shift;
    under[0].end += shift;
    length = L + shift;
  }
  // Thinning has to come before the end gaps: tidyone drops an entry nearer an end than its own
  // width, and an end gap's centre is only half its width from there.
  tidybridgelist(&combined, length);
  placeend(&combined.bridges, q, p, length);
  // Both negative leaves the nicks as they were read and thinned; a single negative counts as 0.
  if (r >= 0.0f || s >= 0.0f) placeend(&combined.nicks, std::max(r, 0.0f), std::max(s, 0.0f), length);
  const bool undo = doc != nullptr && doc->undo.recording != 0;
  if (applymode == 2) return mergeunder(doc, axis, under, combined, length, tolerance, undo);
  int changed = 0;
  // Each item gets back the stretch it covers, so a gap over the joint of two items is split
  // between them.
  for (const zunder& u : under) {
    zlineitem* target = leafline(u.env, u.number);
    if (target == nullptr) continue;
    if (undo) {
      openundostep(doc);
      undosaveitem(doc, &u.env, u.number);
    }
    storegaplists(target, subrangebridges(combined, u.reversed, u.start, u.end, false));
    if (undo) undorecordenvitem(doc, &u.env, u.number);
    ++changed;
  }
  return changed;
}

int applycreaseends(const zenviron* env, zdoc_tag* doc, float tolerance, const zitem* x, int applymode, float q,
                    float p, float r, float s) {
  int changed = applycreaseendgaps(env, doc, x, tolerance, applymode, q, p, r, s);
  // The rule path copies of the design's one-ups on the sheet that embeds it.
  zdoc_tag* sheet = env != nullptr && env->document != nullptr ? env->document->docchaintop : nullptr;
  if (sheet == nullptr || sheet == doc || sheet->rootsection == nullptr) return changed;
  zitemtree* l1 = findsubsection(sheet->rootsection, "L1");
  zitemtree* rulepath = findsubsection(sheet->rootsection, "RULEPATH");
  if (l1 == nullptr || rulepath == nullptr || treenodeempty(rulepath)) return changed;
  zenviron pathenv;
  initenviron(sheet, rulepath, &pathenv);
  // Each entry that places this design has its own transform; the crease is carried through it and
  // then searched for in the rule path just as in the design, with the widths unchanged.
  foreachsectionentry(l1, [&](zitemtree* n) {
    const zplacement* placement = n->header != nullptr ? n->header->placement : nullptr;
    if (placement == nullptr || placement->document != doc) return;
    zitem* copy = icopyitem_impl(x);
    copy->next = nullptr;
    itranspitem_impl(&placement->transform, copy);
    changed += applycreaseendgaps(&pathenv, sheet, copy, tolerance, applymode, q, p, r, s);
    ideleteitem_impl(&copy);
  });
  return changed;
}

namespace {

// A crease end on a combination rule (a gapped special rule with a gap
// type) is closed when the piece of the rule at that end is not a gap:
// the crease there runs on into the cut and gets no bridge or nick. The
// rule is expanded through a search of the cut tree, as the cuts it meets
// restart its pattern.
int16_t piececode(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

void combinationends(zdoc_tag* doc, zitemtree* cuts, const zitem* item, bool* startclosed, bool* endclosed) {
  *startclosed = *endclosed = false;
  if (doc == nullptr || item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return;
  const int code = static_cast<const zitemhdr*>(item)->typecode;
  if (!isspecialcode(code)) return;
  const zruletype* r = findruletype(doc, code);
  // Both flags stay false for a rule that is not a plain special one with a gap type, which leaves
  // the end gaps in place.
  if (r == nullptr || r->kind != RKIND_PLAIN || rulegaptype(r) <= 0) return;
  zitem* pieces = icopyitem_impl(item);
  pieces->next = nullptr;
  zenviron env;
  initenviron(nullptr, cuts, &env);
  zsearch* search = nullptr;
  if (cuts != nullptr) startnearsearch(&env, nullptr, 0.005f, nullptr, 0, nullptr, 0, &search);
  bool changed = false;
  zitem* last = nullptr;
  if (search != nullptr) {
    expandrulelistin(doc, search, &pieces);
    endsearch(&search);
    // Expansion counts only when it split the item or gave it another code; otherwise there are no
    // pieces to judge the ends by. Pieces of cut, gap, cut close both ends; gap, cut closes only
    // the far one.
    changed = pieces != nullptr && (pieces->next != nullptr || piececode(pieces) != code);
  } else {
    expandspecialrule(doc, nullptr, kExpandFull, false, &pieces, &changed, false, nullptr, &last);
  }
  clearmsg();
  if (changed && pieces != nullptr) {
    const zitem* end = pieces;
    while (end->next != nullptr) end = end->next;
    *startclosed = piececode(pieces) != rulegaptype(r);
    *endclosed = piececode(end) != rulegaptype(r);
  }
  idelitemlist_impl(&pieces);
}

}  // namespace

// mode picks what the ends are measured against, with kGapFixed measuring nothing. endkind 1 gives
// the bridges the same widths as the nicks, and 2 leaves existing nicks to themselves. applymode 0
// rejoins split chains first; 2 merges the items under a crease and removes short leftovers at the
// end.
void makecreaseendgaps(zdoc_tag* doc, const zenviron* env, zitemtree* channels, int mode, int endkind,
                       int applymode, float minjoin, float minchain, float e, float f, float g, float h) {
  if (doc == nullptr || env == nullptr || env->node == nullptr) return;
  zitemtree* cuts = obstacletree(doc, 1);
  clearmsg();
  zitemtree* measuring = cuts;
  // Set only for a tree built here, so that the channels the caller passed in are not deleted at
  // the end.
  zitemtree* made = nullptr;
  if (mode == kGapAgainstChannel) {
    measuring = channels;
    if (measuring == nullptr) measuring = made = channelsections(doc);
    clearmsg();
  }
  float reach = std::max(e, f);
  // Taken before reach grows for the channel, because w is the overhang tolerance and a limit for
  // leftovers: e = 1 and f = 2 give 4.2.
  const float w = 2 * reach + 0.2f;
  if (mode == kGapAgainstChannel && measuring != nullptr) {
    // Far enough to see across the widest channel.
    float ratio = 0.0f;
    foreachsectionentry(measuring, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      zitem* loop = copysectionitems(n);
      const float perimeter = listlength(loop);
      // Area over perimeter is about half the width of a long channel: 4 by 100 gives 400 / 208 =
      // 1.92, and the factor 1.6 below makes that 3.08, beyond the half width of 2.
      if (perimeter > 0.0f) ratio = std::max(ratio, std::fabs(calcchainarea(loop)) / perimeter);
      idelitemlist_impl(&loop);
    });
    clearmsg();
    reach += 1.6f * ratio;
  }
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  const float v = unit * caliper(doc) * g + f;
  const float join = std::max({e, v, minjoin});
  zitemgroup* chains = nullptr;
  selectcreases(env, doc, join, cuts, 0.127f, minchain, nullptr, &chains, nullptr);
  clearmsg();
  if (applymode == 2) checkcreaseoverlaps(env, doc);
  if (applymode == 0) rejoincreases(doc, env, &chains);
  for (zitemgroup* c = chains; c != nullptr; c = c->next) {
    zitem* first = c->items;
    if (first == nullptr) continue;
    zitem* last = first;
    while (last->next != nullptr) last = last->next;
    const float K = rulethickness(first, doc) * h + v;
    float N = K, H = K;
    if (mode != kGapFixed) {
      zitem* back = icopyitemlist_impl(c->items, nullptr);
      // The clearance is taken at a list's start, so the far end is measured on a reversed copy.
      reverseitemlist(&back);
      N = creaseendclearance(measuring, c->items, mode, K, reach, nullptr);
      H = creaseendclearance(measuring, back, mode, K, reach, nullptr);
      idelitemlist_impl(&back);
      clearmsg();
      if (std::fabs(N - H) < 0.005f) N = H = (N + H) / 2;
    }
    float Q = 0, P = 0;
    if (endkind == 1) {
      Q = N;
      P = H;
    } else if (e >= 0.005f) {
      if (mode == kGapFixed) {
        Q = P = e;
      } else {
        zitem* back = icopyitemlist_impl(c->items, nullptr);
        reverseitemlist(&back);
        Q = creaseendclearance(cuts, c->items, kGapAgainstCuts, e, reach, nullptr);
        P = creaseendclearance(cuts, back, kGapAgainstCuts, e, reach, nullptr);
        idelitemlist_impl(&back);
        clearmsg();
      }
    }
    float R = N, S = H;
    bool startclosed = false, endclosed = false;
    combinationends(doc, cuts, first, &startclosed, &endclosed);
    if (last != first) {
      // The far end of a longer chain is the last item's: its own pieces
      // tell whether it runs on into the cut.
      bool unused = false;
      combinationends(doc, cuts, last, &unused, &endclosed);
    }
    if (startclosed) Q = R = 0;
    if (endclosed) P = S = 0;
    // Has to follow the closed ends, which set 0: only a negative pair makes applycreaseendgaps
    // keep the nicks.
    if (endkind == 2) R = S = -1.0f;
    if (first == last) {
      applycreaseends(env, doc, w, first, applymode, Q, P, R, S);
    } else {
      // Only the outer ends of a chain get gaps: its first item takes the start, its last the end,
      // and items between them none. At the inner ends 0 adds nothing, while -1 keeps the pair
      // negative for endkind 2.
      applycreaseends(env, doc, w, first, applymode, Q, 0, R, endkind == 2 ? -1.0f : 0.0f);
      applycreaseends(env, doc, w, last, applymode, 0, P, endkind == 2 ? -1.0f : 0.0f, S);
    }
  }
  clearmsg();
  if (applymode == 2) {
    // The lists are borrowed from the chains, so the chains may be freed only after the call
    // below.
    std::vector<zitem*> lists;
    for (zitemgroup* c = chains; c != nullptr; c = c->next) lists.push_back(c->items);
    deleteshortcreases(env, doc, std::min(minchain, w), lists);
  }
  freeitemgroups(chains);
  if (cuts != nullptr) ideletetree_impl(&cuts);
  if (made != nullptr) ideletetree_impl(&made);
}

void checkcreaseoverlaps(const zenviron* env, zdoc_tag* doc) {
  if (env == nullptr || env->node == nullptr) return;
  zseldata filter;
  // Only the layers the view shows: the user sees what gets trimmed.
  if (isembeddeddesign(doc)) parsetypeset(&filter, "0..2,100..", "2,5..6,15,223,224,253..255");
  else parsetypesetinview(&filter, "0..2,100..", "2,5..6,15,223,224,253..255");
  checkoverlap(env, doc, env->node, env->node, &filter, 0.127f, true);
  idelseldata_impl(&filter);
  clearmsg();
}

int deleteshortcreases(const zenviron* env, zdoc_tag* doc, float length, const std::vector<zitem*>& chains) {
  if (env == nullptr || env->node == nullptr) return 0;
  // Only the drawing's rule layers lose their leftovers.
  zseldata creases;
  parsetypeset(&creases, "0..2,100..", "2,5..6,15,223,224,253..255");
  int deleted = 0;
  // One crease goes per round: the search is ended before the tree changes and started afresh,
  // until a round finds nothing to delete.
  for (bool again = true; again;) {
    again = false;
    zsearch* state = nullptr;
    startnearsearch(env, nullptr, 0.0f, &creases, 0, &identitytrans, 0, &state);
    zitem* item = nullptr;
    zenviron where{};
    int number = 0;
    while (state != nullptr && number == 0) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      // The markers of the sections the search passes are the caller's.
      if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
        ideleteitem_impl(&item);
        continue;
      }
      if (item->type != ITEM_LINE || state->environment.depth != 0 || !iscreasetype(doc, ashdr(item)->typecode))
        continue;
      if (asline(item)->geom.length >= length) continue;
      zcoord_tag mid{};
      igetmidpt_impl(item, &mid);
      bool onchain = false;
      for (zitem* chain : chains)
        for (zitem* c = chain; c != nullptr && !onchain; c = c->next)
          if (c->type == ITEM_LINE) onchain = liesover(axisof(asline(c)->geom), mid);
      if (onchain) continue;
      icopyenviron_impl(&state->environment, &where);
      number = getitemnumber(item);
    }
    if (state != nullptr) endsearch(&state);
    clearmsg();
    if (number > 0) {
      if (doc != nullptr && doc->undo.recording != 0) {
        openundostep(doc);
        undosaveitem(doc, &where, number);
      }
      deleteitembynum(where.node, number);
      ++deleted;
      again = true;
    }
  }
  idelseldata_impl(&creases);
  return deleted;
}

namespace {

zcoord_tag chainmiddle(zitem* chain) {
  zcoord_tag mid{};
  pointalongchain(chain, listlength(chain) / 2, &mid);
  return mid;
}

// The longest design crease whose line carries the point.
const zlineitem* creasethrough(zdoc_tag* doc, const zenviron* env, zcoord_tag p, float* length) {
  *length = 0.0f;
  zlineitem* probe = newlinexy(p.x, p.y, p.x, p.y);
  zsearch* state = nullptr;
  startnearsearch(env, probe, kOn, nullptr, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  const zlineitem* best = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE || !iscreasetype(doc, ashdr(item)->typecode)) continue;
    if (!liesover(axisof(asline(item)->geom), p)) continue;
    if (asline(item)->geom.length > *length) {
      *length = asline(item)->geom.length;
      // This points at the item the search returned, not at a copy; rejoincreases takes over its
      // geometry at once.
      best = asline(item);
    }
  }
  clearmsg();
  zitem* i = probe;
  ideleteitem_impl(&i);
  return best;
}

}  // namespace

void rejoincreases(zdoc_tag* doc, const zenviron* env, zitemgroup** chains) {
  if (doc == nullptr || env == nullptr || chains == nullptr) return;
  // Each join changes lengths and ends, so the work starts again from the first chain until a pass
  // joins nothing. Groups are removed only behind c, which keeps the head in *chains unchanged.
  for (bool changed = true; changed;) {
    changed = false;
    for (zitemgroup* c = *chains; c != nullptr && !changed; c = c->next) {
      if (c->items == nullptr) continue;
      float longest = 0.0f;
      const zlineitem* crease = creasethrough(doc, env, chainmiddle(c->items), &longest);
      // A chain covering its crease to within 1.5 has no partner to look for: 40 on a crease of 41
      // is passed over, 40 on one of 60 is not.
      if (crease == nullptr || longest <= listlength(c->items) + 1.5f) continue;
      const zaxis axis = axisof(crease->geom);
      zcoord_tag cs, ce;
      chainends(c->items, &cs, &ce);
      zitemgroup* prev = c;
      for (zitemgroup* d = c->next; d != nullptr; prev = d, d = d->next) {
        if (d->items == nullptr || !liesover(axis, chainmiddle(d->items))) continue;
        zcoord_tag ds, de;
        chainends(d->items, &ds, &de);
        auto same = [](zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kOn && std::fabs(a.y - b.y) < kOn; };
        bool joined = true;
        // Whichever ends meet, c's list must end where d's begins: that holds already, or d is
        // reversed, or the two lists change places, or c is reversed.
        if (same(ce, ds)) {
        } else if (same(ce, de)) {
          reverseitemlist(&d->items);
        } else if (same(cs, de)) {
          std::swap(c->items, d->items);
        } else if (same(cs, ds)) {
          reverseitemlist(&c->items);
        } else {
          joined = false;
        }
        if (!joined) continue;
        zitem* tail = c->items;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = d->items;
        // The items now belong to c, and d is unlinked before it is freed, so neither they nor the
        // groups after it go with it.
        d->items = nullptr;
        mergechain(c->items, 1, kOn);
        itemlistextent(c->items, &c->extent);
        prev->next = d->next;
        d->next = nullptr;
        freeitemgroup(&d);
        changed = true;
        break;
      }
    }
  }
}

// Returns copies in tree order that the caller must delete, or null for a null or empty tree;
// section end markers and included trees are left out.
zitem* copysectionitems(const zitemtree* tree) {
  zitem* head = nullptr;
  zitem** link = &head;
  std::vector<const zitemtree*> stack{tree};
  while (!stack.empty()) {
    const zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr || n->item->type == ITEM_SECEND) continue;
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      *link = c;
      link = &c->next;
      continue;
    }
    if (n->kind == TREE_INCLUDE) continue;
    // The right branch goes on the stack first, so the left one is popped and copied first.
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return head;
}
