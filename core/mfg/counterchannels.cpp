// Counter channels.
#include "core/mfg/counterchannels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/geom/arcs.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"
#include "core/model/selfilter.h"
#include "core/geom/chaingroups.h"

namespace {

int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

// Items that are not lines are dropped without a sign, so the path that wrap bends along joins
// straight over them.
std::vector<zgeomline> geomsof(const zitem* chain) {
  std::vector<zgeomline> out;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) out.push_back(asline(i)->geom);
  return out;
}

// The bend path only points into the local vector g, so g has to live until the call returns. The
// result is a new chain, or null when the chain holds no line or there is no template.
zitem* wrap(const zitem* chain, const zitem* templ, float distance) {
  const std::vector<zgeomline> g = geomsof(chain);
  if (g.empty() || templ == nullptr) return nullptr;
  return bendchainonpath(zbendpath{g.data(), static_cast<int>(g.size())}, templ, distance);
}

// Lets code written for the start of a chain work on its end too; the caller frees the copy.
zitem* reversedcopy(const zitem* chain) {
  zitem* c = icopyitemlist_impl(chain, nullptr);
  reverseitemlist(&c);
  return c;
}

// Takes the highest y of the template as the half-width, which holds only for a template that lies
// centred on the x axis.
float templatehalfwidth(const zitem* templ) {
  zsize_tag e{};
  itemlistextent(templ, &e);
  return e.ymax;
}

zcoord_tag firstpoint(const zitem* l) {
  zcoord_tag s{}, e{};
  chainends(l, &s, &e);
  return s;
}
zcoord_tag lastpoint(const zitem* l) {
  zcoord_tag s{}, e{};
  chainends(l, &s, &e);
  return e;
}
// The subtype travels in bridgeset, a single byte, so only values from 0 to 255 survive. Pointage
// goes to 0, and items other than lines stay untouched.
void settypes(zitem* list, int code, int subtype) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    asline(i)->typecode = static_cast<int16_t>(code);
    asline(i)->pointage = 0;
    asline(i)->bridgeset = static_cast<uint8_t>(subtype);
  }
}

// A copy of the chain between the distances a and b from its start.
zitem* chainpart(const zitem* chain, float a, float b) {
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  clearlistbridges(copy);
  const float length = listlength(copy);
  // The tail goes first, because cutting the front would shift the distances and b would no longer
  // count from the chain's start. On a chain of 100 with a = 10 and b = 80, the cut at 80 is
  // followed by the cut at 10 and leaves 70.
  if (b < length - 0.005f) {
    zcoord_tag p{};
    pointalongchain(copy, b, &p);
    zitem* rest = cutchainatpoint(p, &copy);
    idelitemlist_impl(&rest);
  }
  // Here the piece after the cut is the one to keep, so the front part left in copy is freed and
  // replaced.
  if (a > 0.005f && copy != nullptr) {
    zcoord_tag p{};
    pointalongchain(copy, a, &p);
    zitem* after = cutchainatpoint(p, &copy);
    idelitemlist_impl(&copy);
    copy = after;
  }
  clearmsg();
  return copy;
}

}  // namespace

namespace {

// The same types stand as text in the search filter of nearcombinationrule, so the two lists must
// change together.
bool combinationgeneric(int g) { return g == 4 || g == 5 || g == 6 || g == 15 || g == 254 || g == 255; }

}  // namespace

// The gap is set to 0 before the first test, so it is defined on a false result as well. Without a
// document the rule is looked up in the current one.
bool combinationgap(zdoc_tag* doc, const zitem* item, float* gap) {
  if (gap != nullptr) *gap = 0;
  if (item == nullptr || (!isline(item) && item->type != ITEM_BEZIER)) return false;
  const int code = codeof(item);
  if (!isspecialcode(code)) return false;
  const zruletype* r = findruletype(doc != nullptr ? doc : getcurdoc(), code);
  if (r == nullptr || !combinationgeneric(r->gentype)) return false;
  if (gap != nullptr) *gap = rulegap(r);
  return true;
}

// Looks for combination rules within 0.005 of the line and judges by the one nearest the line's
// midpoint, so a rule that merely touches an end loses to one lying along it.
bool nearcombinationrule(zdoc_tag* doc, const zitem* item) {
  if (doc == nullptr) doc = getcurdoc();
  if (doc == nullptr || !isline(item)) return false;
  zseldata f;
  parsetypeset(&f, "0..2,1000", "4,5,6,15,254,255");
  zsearch* s = nullptr;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  startnearsearch(&doc->workenv, item, 0.005f, &f, 0, &identity, 1, &s);
  zcoord_tag mid{};
  ipointonline_impl(&asline(item)->geom, asline(item)->geom.length / 2, &mid);
  int code = 0;
  float best = 1e30f;
  zitem* found = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &found);
    if (found == nullptr) break;
    float pos = 0, d = 0;
    zcoord_tag foot{};
    if (isline(found) && projectonitem(found, mid, &pos, &d, &foot) && d < best) {
      best = d;
      code = codeof(found);
    }
    // The search hands out items that this loop must free, so only the code of the best one is
    // remembered.
    ideleteitem_impl(&found);
  }
  idelseldata_impl(&f);
  clearmsg();
  // Code 0 means that no line was found; a nearest line that itself has code 0 gives false too.
  if (code == 0) return false;
  const zruletype* r = findruletype(doc, code);
  return r != nullptr && combinationgeneric(r->gentype);
}

// A special rule with burntype 1 gives its slot width; otherwise the pointage counts at 0.3556 a
// point, so 2 gives 0.7112. The value 255 marks one and a half points, 0.5334. Other item types
// have thickness 0.
float rulethickness(const zitem* item, zdoc_tag* doc) {
  if (!isline(item) && (item == nullptr || item->type != ITEM_BEZIER)) return 0;
  if (isspecialcode(codeof(item))) {
    const zruletype* r = findruletype(doc != nullptr ? doc : getcurdoc(), codeof(item));
    if (r != nullptr && r->burntype == 1) return r->slotwidth;
  }
  const int16_t p = isline(item) ? asline(item)->pointage : static_cast<const zbezieritem*>(item)->pointage;
  return p == 255 ? 0.5334f : static_cast<float>(p) * 0.3556f;
}

// Builds the loop from four pieces: a cap at distance g from the start, one side, a cap at
// distance h from the end, and the other side. The end cap and the second side are made on
// reversed copies, so all pieces run the same way round. With length 100, g = 2 and h = 3 the
// sides cover 2 to 97.
zchanneloutline buildchanneloutline(const zitem* chain, zitem* templ, float g, float h, int code, int subtype) {
  zchanneloutline o;
  o.templ = templ;
  if (chain == nullptr || templ == nullptr) return o;
  const float length = listlength(chain);
  o.startcap = wrap(chain, templ, g);
  zitem* back = reversedcopy(chain);
  o.endcap = wrap(back, templ, h);
  idelitemlist_impl(&back);
  const float w = templatehalfwidth(templ);
  o.trimmed = chainpart(chain, g, length - h);
  // When the gaps leave nothing of the chain, the sides are taken from its full length, so there
  // is still something to offset.
  if (o.trimmed == nullptr) {
    o.trimmed = icopyitemlist_impl(chain, nullptr);
    clearlistbridges(o.trimmed);
  }
  o.right = offsetchaincopy(w, 0, 0, o.trimmed);
  zitem* rev = reversedcopy(o.trimmed);
  o.left = offsetchaincopy(w, 0, 0, rev);
  idelitemlist_impl(&rev);
  clearmsg();
  // The offset sides need not meet the caps exactly, so their ends are moved onto the cap ends:
  // start cap to right side, right side to end cap, end cap to left side, left side back to start
  // cap. A piece that failed is skipped, and the loop then stays open there.
  if (o.right != nullptr && o.startcap != nullptr) {
    const zcoord_tag p = lastpoint(o.startcap);
    setitemend(2, &p, o.right);
  }
  if (o.right != nullptr && o.endcap != nullptr) {
    const zcoord_tag p = firstpoint(o.endcap);
    setitemend(1, &p, lastitem(o.right));
  }
  if (o.left != nullptr && o.endcap != nullptr) {
    const zcoord_tag p = lastpoint(o.endcap);
    setitemend(2, &p, o.left);
  }
  if (o.left != nullptr && o.startcap != nullptr) {
    const zcoord_tag p = firstpoint(o.startcap);
    setitemend(1, &p, lastitem(o.left));
  }
  for (zitem* l : {o.startcap, o.right, o.endcap, o.left}) settypes(l, code, subtype);
  return o;
}

// Hands the four pieces to the caller as one list in running order and frees only the trimmed
// chain. The template is not freed here, and the emptied struct keeps no pointer to the pieces
// given away.
zitem* freechanneloutline(zchanneloutline* o) {
  if (o == nullptr) return nullptr;
  zitem* out = nullptr;
  for (zitem* l : {o->startcap, o->right, o->endcap, o->left}) iappitemlist_impl(l, &out);
  idelitemlist_impl(&o->trimmed);
  *o = zchanneloutline{};
  return out;
}

namespace {
zitem* sectioncopies(zitemtree* section);
}  // namespace

// Returns how far from the chain's start the cap must sit to clear the obstacles. Mode 1 bends the
// template, grown by value, along the chain; mode 0 moves a small half circle inside the crease's
// own channel. To get the clearance of the other end, pass a reversed chain.
float creaseendclearance(zitemtree* obstacles, const zitem* chain, int mode, float value, float reach,
                         const zitem* templ, bool steel) {
  if (obstacles == nullptr || chain == nullptr || !isline(chain)) return 0;
  zdoc_tag* doc = getcurdoc();
  zitem* cap = nullptr;
  if (mode == 1 && templ != nullptr) {
    cap = icopyitemlist_impl(templ, nullptr);
    offsetchain(value, 0, 0, &cap);
    clearmsg();
  }
  // Also the fallback in mode 1 when there is no template or its offset left no chain.
  if (cap == nullptr) cap = makehalfcircle(mode == 1 ? value : 0.25f);
  float gaplength = 0;
  const bool combination = mode == 1 ? nearcombinationrule(doc, chain) : combinationgap(doc, chain, &gaplength);
  zsize_tag ce{};
  itemlistextent(cap, &ce);
  float h = (ce.xmax - ce.xmin) + reach;
  const float length = listlength(chain);
  // An obstacle that would push the cap further than r is ignored. For a length of 20 that is 10,
  // or 16 in mode 1 beside a combination rule.
  float r = mode == 1 && combination ? 0.6f * length + 4 : 0.5f * length;
  // Distances of the two points used to find the crease's channel. A length of 40 gives 14 and
  // 19.2; above 100 they stay at 35 and 48.
  float p = 0.35f * length, q = 0.48f * length;
  if (p > 35) p = 35, q = 48;
  const zgeomline& first = asline(chain)->geom;
  // Gaps are measured along one fixed direction, the tangent at the start, so on a curved first
  // item the cap may move only a limited part of its length and radius.
  if (first.radius >= 0) r = std::min({r, 0.7f * first.length, 0.3f * first.radius});
  zcoord_tag start{first.startx, first.starty};
  zcoord_tag tangent{1, 0};
  zcoord_tag dummy{};
  pointtangentalonglist(doc, chain, 0, &dummy, &tangent);
  const zcoord_tag outward{-tangent.x, -tangent.y};
  zitemtree* search = obstacles;
  if (mode == 0) {
    // The crease's own channel near its start.
    zitem* along = icopyitemlist_impl(chain, nullptr);
    auto at = [&](float d) {
      zcoord_tag pt{};
      pointalongchain(along, d, &pt);
      return pt;
    };
    zitemtree* found = nullptr;
    if (combination) {
      // Only the first point has to lie in the channel here, but the second still counts when the
      // nearest channel is chosen.
      found = findchannelfor(obstacles, true, at(h), at(p));
      if (found == nullptr) found = findchannelfor(obstacles, true, at(0.6f * gaplength), at(p));
    } else {
      // Starts with points close to the crease's start and moves inwards until a channel holds
      // both. For a length of 40 the first pair lies at 2.1 and 2.88.
      for (float f : {0.15f, 0.25f, 0.4f, 0.7f, 1.0f}) {
        found = findchannelfor(obstacles, false, at(f * p), at(f * q));
        if (found != nullptr) break;
      }
    }
    bool unplaced = found == nullptr;
    if (!unplaced) {
      zitem* loop = sectioncopies(found);
      const float area = std::fabs(calcchainarea(loop));
      const float perimeter = listlength(loop);
      zitem* inside = icopyitemlist_impl(chain, nullptr);
      clipitemsbyloops(loop, nullptr, true, false, 0, true, &inside);
      clearmsg();
      // The part of the crease inside the channel must be at least as long as the window worked
      // out from the cap and reach; h is replaced only after this test.
      if (inside == nullptr || listlength(inside) < h) unplaced = true;
      if (inside != nullptr) {
        start = firstpoint(inside);
        search = found;
        // Area over perimeter is about half the width of a long channel, so the window becomes
        // slightly more than one width: 100 by 2 gives 2.1 * 200 / 204, about 2.06.
        if (perimeter > 0) h = 2.1f * area / perimeter;
      }
      idelitemlist_impl(&inside);
      idelitemlist_impl(&loop);
    }
    idelitemlist_impl(&along);
    if (unplaced) {
      idelitemlist_impl(&cap);
      // Without a usable channel, a crease shorter than the window is given up over its whole
      // length, and a longer one gets no clearance.
      return h > length ? length : 0.0f;
    }
  }
  // The obstacle items near the start, cut to the window square.
  zitem* near = nullptr;
  const zsize_tag box{start.x - h, start.x + h, start.y - h, start.y + h};
  std::vector<zitemtree*> stack{search};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr || !boxesoverlap(&n->extent, &box, 0)) continue;
    if (n->kind == TREE_LEAF) {
      // Copies are taken because the clipping and outlining below change the list. Items of code
      // 99 do not count as obstacles in mode 0.
      if (isline(n->item) && !(mode == 0 && codeof(n->item) == 99)) appenditem(&near, icopyitem_impl(n->item));
      continue;
    }
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
  clipsquarewindow(start, tangent, h, &near);
  // Turns the obstacles into outlines of their thickness, so gaps are measured to the faces of the
  // steel and not to its centre line.
  if (steel) rulestripoutlines(doc, &near);
  float t = 0;
  // The cap is bent anew in each pass, since its shape follows the chain at the new place and the
  // gap changes with it. A first gap of -2 in mode 1 moves t to 2; the loop ends once a step is
  // 0.005 or less, or after ten passes.
  for (int pass = 0; pass < 10 && near != nullptr; ++pass) {
    zitem* placed = wrap(chain, cap, t);
    float best = value;
    bool qualified = false;
    for (const zitem* c = placed; c != nullptr; c = c->next)
      for (const zitem* o = near; o != nullptr; o = o->next) {
        const float d = itemgapalong(c, o, outward, false, nullptr);
        if (d < best && t - d < r) {
          best = d;
          qualified = true;
        }
      }
    idelitemlist_impl(&placed);
    // Nothing is closer than value while the cap sits at the very start, so no clearance is
    // needed.
    if (pass == 0 && !qualified) {
      t = 0;
      break;
    }
    // If a later pass meets no obstacle, the cap went too far in and moves back by the full value.
    float s = qualified ? best : value;
    // The half circle's own 0.25 counts towards value, so the cap settles at a gap of value -
    // 0.25; in mode 1 value is already in the grown cap and the target gap is 0.
    if (mode == 0) s -= value - 0.25f;
    t -= s;
    if (std::fabs(s) <= 0.005f) break;
  }
  idelitemlist_impl(&near);
  idelitemlist_impl(&cap);
  return t;
}

zchanneloutline makecreasechannel(zitemtree* obstacles, const zitem* chain, zitem* templ, float x, int code,
                                  int subtype, float* startgap, float* endgap) {
  float g = creaseendclearance(obstacles, chain, 1, x, 2 * x + 12, templ);
  zitem* back = reversedcopy(chain);
  float h = creaseendclearance(obstacles, back, 1, x, 2 * x + 12, templ);
  idelitemlist_impl(&back);
  const float length = listlength(chain);
  // The two ends are worked out apart and can together use up the crease. The larger clearance is
  // then dropped: with length 10, g = 7 and h = 4, g becomes 0 and the channel keeps 6.
  if (g + h > length - 0.005f) {
    if (g > h) g = 0;
    else h = 0;
  }
  if (startgap != nullptr) *startgap = g;
  if (endgap != nullptr) *endgap = h;
  return buildchanneloutline(chain, templ, g, h, code, subtype);
}

// True means that the subtype is listed, not that a width was written: below 0.005 the caller's
// value stays, so it must be set beforehand. Subtype 0 never matches.
bool channelwidthforsubtype(const zcounterparams* p, const zitem* item, bool across, float* width) {
  if (p == nullptr || !isline(item)) return false;
  const int subtype = asline(item)->bridgeset;
  if (subtype == 0) return false;
  int found = -1;
  // The search runs to the end, so the last of several equal entries wins.
  for (int k = 0; k < kCounterSubtypes; ++k)
    if (p->subtype[k] == subtype) found = k;
  if (found < 0) return false;
  const float w = across ? p->subwxg[found] : p->subwwg[found];
  if (w >= 0.005f && width != nullptr) *width = w;
  return true;
}

// Entry 0 is subtype 0 with the default depth, which channeldepthfor relies on. Only this default
// is multiplied by the unit scale; the other depths are used as read.
int readchanneldepths(zdoc_tag* doc, std::vector<int>* subtypes, std::vector<float>* depths) {
  subtypes->clear();
  depths->clear();
  float def = 0;
  if (doc != nullptr && varexists(doc, "CRECHD")) getrealvarbyname(doc, "CRECHD", &def);
  clearmsg();
  subtypes->push_back(0);
  depths->push_back(def * (doc != nullptr ? doc->unitscale : 1.0f));
  for (int i = 1; i <= kCounterSubtypes && doc != nullptr; ++i) {
    // The variable name changes after nine: CNTP.CHWST9 is followed by CNTP.CWST10.
    const std::string st = (i <= 9 ? "CNTP.CHWST" : "CNTP.CWST") + std::to_string(i);
    float v = 0, d = 0;
    // The first missing or unreadable subtype ends the list, so later ones behind a gap are not
    // seen. A missing depth only gives 0.
    if (!varexists(doc, st.c_str()) || getrealvarbyname(doc, st.c_str(), &v) == 0) break;
    const std::string dep = "CNTP.CDEP" + std::to_string(i);
    if (varexists(doc, dep.c_str())) getrealvarbyname(doc, dep.c_str(), &d);
    subtypes->push_back(static_cast<int>(v));
    depths->push_back(d);
  }
  clearmsg();
  return static_cast<int>(subtypes->size());
}

float channeldepthfor(zdoc_tag* doc, int subtype) {
  std::vector<int> st;
  std::vector<float> dep;
  readchanneldepths(doc, &st, &dep);
  for (size_t k = 0; k < st.size(); ++k)
    if (st[k] == subtype) return dep[k];
  return dep.empty() ? 0.0f : dep[0];
}

// Pairs the sides of a closed outline that face each other and adds up their lengths by distance;
// the width with the largest total is the main one. On false nothing is written to the outputs.
bool measurechannel(const zitem* outline, float* mainwidth, float* secondwidth, zitem** centres) {
  if (!isline(outline) || (codeof(outline) != 100 && codeof(outline) != 101)) return false;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (!isline(i)) return false;
    const int c = codeof(i);
    if (c != 99 && c != 100 && c != 101 && c != 215) return false;
  }
  {
    const zcoord_tag s = firstpoint(outline), e = lastpoint(outline);
    if (std::fabs(s.x - e.x) >= 0.005f || std::fabs(s.y - e.y) >= 0.005f) return false;
  }
  std::vector<const zitem*> sides;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    const int c = codeof(i);
    const zgeomline& g = asline(i)->geom;
    if (c == 99 || c == 215) continue;
    // Arcs with a radius below 6 count as rounded corners or ends, not as sides.
    if (g.radius > 0 && g.radius < 6) continue;
    sides.push_back(i);
  }
  struct zwidth {
    float width;
    double total;
    zitem* centres;
  };
  // Grows with the outline: every distinct width of its sides is kept.
  std::vector<zwidth> table;
  auto mid = [](const zitem* i) {
    zcoord_tag m{};
    ipointonline_impl(&asline(i)->geom, asline(i)->geom.length / 2, &m);
    return m;
  };
  for (size_t a = 0; a < sides.size(); ++a) {
    const zitem* s = sides[a];
    const zgeomline& gs = asline(s)->geom;
    const zcoord_tag ms = mid(s);
    double bestscore = 1e30;
    const zitem* bestn = nullptr;
    float bestd = 0, bestr = 0;
    for (size_t b = 0; b < sides.size(); ++b) {
      if (b == a) continue;
      const zitem* n = sides[b];
      const zgeomline& gn = asline(n)->geom;
      float pos = 0, d = 0;
      zcoord_tag foot{};
      if (!projectonitem(n, ms, &pos, &d, &foot)) continue;
      // The partner must lie beside the middle of this side and be clearly nearer than the best so
      // far: after a score of 2.2 only distances below 2.0 are tried.
      if (pos < 0 || pos > gn.length || !(d > 0.005f) || !(d < bestscore / 1.1)) continue;
      float p0 = 0, d0 = 0, p1 = 0, d1 = 0;
      projectonitem(n, {gs.startx, gs.starty}, &p0, &d0, &foot);
      projectonitem(n, {gs.endx, gs.endy}, &p1, &d1, &foot);
      // Both ends must be as far away as the middle, so the sides are parallel. p0 > p1 demands
      // opposite running directions, as the two sides of one loop have.
      if (std::fabs(d0 - d) > 0.05f || std::fabs(d1 - d) > 0.05f || !(p0 > p1)) continue;
      const float r = std::fabs(gs.length - gn.length) / (gs.length + gn.length);
      // r below 0.6 means that one side is less than four times as long as the other. Sides more
      // unequal still pair when both are longer than 0.6 of their distance.
      if (!(r < 0.6f || (gs.length > 0.6f * d && gn.length > 0.6f * d))) continue;
      const zitem* shorter = gs.length <= gn.length ? s : n;
      const zitem* longer = shorter == s ? n : s;
      float dd = d;
      if (shorter == n) {
        float pm = 0;
        projectonitem(s, mid(n), &pm, &dd, &foot);
      }
      const zgeomline& gsh = asline(shorter)->geom;
      float q0 = 0, e0 = 0, q1 = 0, e1 = 0;
      projectonitem(longer, {gsh.startx, gsh.starty}, &q0, &e0, &foot);
      projectonitem(longer, {gsh.endx, gsh.endy}, &q1, &e1, &foot);
      // Repeats the test from the shorter side to the longer one, with the tighter limit of 0.02.
      if (std::fabs(e0 - dd) > 0.02f || std::fabs(e1 - dd) > 0.02f) continue;
      // Unequal lengths raise the score by less than ten percent, so they decide only between
      // partners at nearly the same distance.
      const double score = (0.1 * r + 1) * d;
      if (score < bestscore) {
        bestscore = score;
        bestn = n;
        bestd = d;
        bestr = r;
      }
    }
    if (bestn == nullptr) continue;
    const zgeomline& gn = asline(bestn)->geom;
    size_t k = 0;
    while (k < table.size() && std::fabs(table[k].width - bestd) > 0.02f) ++k;
    if (k == table.size()) table.push_back({bestd, 0, nullptr});
    // Two sides that choose each other add their lengths twice, so the totals serve for comparing
    // widths, not as lengths.
    table[k].total += gs.length + gn.length;
    if (centres != nullptr) {
      const zcoord_tag mn = mid(bestn);
      const zcoord_tag p1{(ms.x + mn.x) / 2, (ms.y + mn.y) / 2};
      auto centreline = [&](zcoord_tag p0, zcoord_tag p2) {
        zlineitem* c = newlineitem(&p0, &p2);
        arc3points(&p0, &p1, &p2, &c->geom);
        calcgeomlength(&c->geom);
        c->typecode = codeof(s);
        return c;
      };
      // Each end of the one side with the facing end of the other.
      zlineitem* c = centreline({(gs.startx + gn.endx) / 2, (gs.starty + gn.endy) / 2},
                                {(gs.endx + gn.startx) / 2, (gs.endy + gn.starty) / 2});
      if (bestr > 0.5f) {
        // Sides of very different lengths can pair their ends so that the
        // line leaves the middle of the channel: then pair start with start
        // and end with end.
        const float clearance = 0.98f * bestd / 2 - 0.03f;
        // Five points from end to end are tested against the outline. At width 2 a point closer
        // than 0.95 shows that the line leaves the middle.
        bool close = false;
        for (int q = 0; q <= 4 && !close; ++q) {
          zcoord_tag pt{};
          ipointonline_impl(&c->geom, c->geom.length * static_cast<float>(q) / 4, &pt);
          close = idistfromlines_impl(pt, outline) < clearance;
        }
        if (close) {
          zitem* old = c;
          ideleteitem_impl(&old);
          c = centreline({(gs.startx + gn.startx) / 2, (gs.starty + gn.starty) / 2},
                         {(gs.endx + gn.endx) / 2, (gs.endy + gn.endy) / 2});
        }
      }
      appenditem(&table[k].centres, c);
    }
  }
  if (table.empty()) return false;
  size_t main = 0;
  for (size_t k = 1; k < table.size(); ++k)
    if (table[k].total > table[main].total) main = k;
  size_t second = table.size();
  for (size_t k = 0; k < table.size(); ++k)
    if (k != main && (second == table.size() || table[k].total > table[second].total)) second = k;
  if (mainwidth != nullptr) *mainwidth = table[main].width;
  float sw = 0;
  // A second width counts only up to 1.6 times the main one: for 2 that is 3.2. Otherwise 0 is
  // reported and its centre lines are not handed over.
  if (second < table.size() && table[second].width <= 1.6f * table[main].width) sw = table[second].width;
  if (secondwidth != nullptr) *secondwidth = sw;
  if (centres != nullptr) {
    // The lists pass to the caller, so their table entries are cleared; the final loop would free
    // them otherwise.
    iappitemlist_impl(table[main].centres, centres);
    table[main].centres = nullptr;
    if (second < table.size() && sw > 0) {
      iappitemlist_impl(table[second].centres, centres);
      table[second].centres = nullptr;
    }
  }
  for (zwidth& w : table) idelitemlist_impl(&w.centres);
  return true;
}

namespace {

zitem* sectioncopies(zitemtree* section) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  std::vector<zitemtree*> order;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && isline(n->item)) {
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      appenditemtail(c, &head, &tail);
    }
  });
  return head;
}

// When the foot of the perpendicular falls beyond a line, the distance to its nearer end counts.
// An empty list gives 1e30.
float distancetolines(zcoord_tag p, const zitem* lines) {
  float best = 1e30f;
  for (const zitem* l = lines; l != nullptr; l = l->next) {
    float pos = 0, d = 0;
    zcoord_tag foot{};
    if (!projectonitem(l, p, &pos, &d, &foot)) continue;
    const float len = itemlength(l);
    if (pos < 0 || pos > len) {
      const zgeomline& g = asline(l)->geom;
      d = std::min(std::hypot(p.x - g.startx, p.y - g.starty), std::hypot(p.x - g.endx, p.y - g.endy));
    }
    best = std::min(best, d);
  }
  return best;
}

// The box test spares the costlier loop test. Both 1 and 0 are accepted from pointinloop, while
// findchannelsection takes only 1.
bool holds(zitemtree* section, zcoord_tag p) {
  const zsize_tag& e = section->extent;
  if (p.x < e.xmin - 0.005f || p.x > e.xmax + 0.005f || p.y < e.ymin - 0.005f || p.y > e.ymax + 0.005f) return false;
  const int16_t r = pointinloop(&p, section, 0.005f);
  return r == 1 || r == 0;
}

}  // namespace

// Ranks channels by the larger of the two points' distances to the centre lines, so distances of
// 0.1 and 0.3 beat 0 and 5. This prefers a channel that runs along the crease to one that crosses
// it. Null when none is nearer than 1000.
zitemtree* findchannelfor(zitemtree* channels, bool firstonly, zcoord_tag p1, zcoord_tag p2) {
  zitemtree* best = nullptr;
  float bestdistance = 1000;
  foreachsectionentry(channels, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->header == nullptr) return;
    if (!holds(n, p1) || (!firstonly && !holds(n, p2))) return;
    zitem* items = sectioncopies(n);
    zitem* centres = nullptr;
    float w = 0, w2 = 0;
    const bool measured = measurechannel(items, &w, &w2, &centres);
    idelitemlist_impl(&items);
    if (!measured || centres == nullptr) {
      idelitemlist_impl(&centres);
      return;
    }
    const float d = std::max(distancetolines(p1, centres), distancetolines(p2, centres));
    idelitemlist_impl(&centres);
    if (d < bestdistance) {
      bestdistance = d;
      best = n;
    }
  });
  clearmsg();
  return best;
}

// The depth follows the subtype of the first line and is set even when the widths cannot be
// measured.
bool channelproperties(zdoc_tag* doc, zitemtree* section, float* mainwidth, float* secondwidth, float* depth) {
  if (depth != nullptr) *depth = 0;
  zitem* items = sectioncopies(section);
  const bool ok = measurechannel(items, mainwidth, secondwidth, nullptr);
  if (depth != nullptr && items != nullptr) *depth = channeldepthfor(doc, asline(items)->bridgeset);
  idelitemlist_impl(&items);
  return ok;
}

// Replaces the list by closed outlines, chain by chain, using the thickness of the first item for
// the whole chain. A chain without thickness, or with a failed offset, goes over unchanged.
void rulestripoutlines(zdoc_tag* doc, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitem* out = nullptr;
  for (zitemgroup* g = additemstosection(doc, *list, 0, 0.005f); g != nullptr;) {
    zitemgroup* next = g->next;
    zitem* chain = g->items;
    // The chain is detached first so that freeing the group does not take it along.
    g->items = nullptr;
    freeitemgroup(&g);
    g = next;
    if (chain == nullptr) continue;
    const float h = rulethickness(chain, doc) / 2;
    zitem* right = h > 0 ? offsetchaincopy(h, 0, 0, chain) : nullptr;
    zitem* left = h > 0 ? offsetchaincopy(-h, 0, 0, chain) : nullptr;
    clearmsg();
    if (right == nullptr || left == nullptr) {
      idelitemlist_impl(&right);
      idelitemlist_impl(&left);
      iappitemlist_impl(chain, &out);
      continue;
    }
    // Reversed, the left side starts where the right side ends, so two short connecting lines
    // close the loop.
    reverseitemlist(&left);
    zitem* loop = right;
    appendlineitem(codeof(chain), lastpoint(right), firstpoint(left), &loop);
    iappitemlist_impl(left, &loop);
    appendlineitem(codeof(chain), lastpoint(loop), firstpoint(loop), &loop);
    idelitemlist_impl(&chain);
    iappitemlist_impl(loop, &out);
  }
  *list = out;
}

// The square has side 2a, is centred on the point and turned to the direction, which must have
// unit length because it scales the square. If no square is made, the list stays as it was.
void clipsquarewindow(zcoord_tag point, zcoord_tag direction, float a, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  const zcoord_tag u{direction.x * a, direction.y * a}, v{-direction.y * a, direction.x * a};
  zitem* square = nullptr;
  makequad({point.x - u.x - v.x, point.y - u.y - v.y}, {point.x + u.x - v.x, point.y + u.y - v.y},
           {point.x + u.x + v.x, point.y + u.y + v.y}, {point.x - u.x + v.x, point.y - u.y + v.y}, &square);
  if (square != nullptr) clipitemsbyloops(square, nullptr, true, false, 0, true, list);
  idelitemlist_impl(&square);
  clearmsg();
}

// Keeps the settings order and drops subtypes that no channel item in the document carries. Only
// subtypes 0 to 90 can be recorded, which is why the table has 91 places.
int useddepths(zdoc_tag* doc, std::vector<int>* subtypes, std::vector<float>* depths) {
  std::vector<int> st;
  std::vector<float> dep;
  readchanneldepths(doc, &st, &dep);
  subtypes->clear();
  depths->clear();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  std::vector<bool> carried(91, false);
  zseldata f;
  parsetypeset(&f, "0,9,1000..", "100..101,110");
  zsearch* s = nullptr;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  startnearsearch(&doc->workenv, nullptr, 0.005f, &f, 0, &identity, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    int sub = -1;
    if (item->type == ITEM_LINE) sub = asline(item)->bridgeset;
    // Beziers keep the subtype in flag, lines in bridgeset.
    if (item->type == ITEM_BEZIER) sub = static_cast<zbezieritem*>(item)->flag;
    if (sub >= 0 && sub <= 90) carried[static_cast<size_t>(sub)] = true;
    ideleteitem_impl(&item);
  }
  idelseldata_impl(&f);
  clearmsg();
  for (size_t k = 0; k < st.size(); ++k) {
    if (st[k] < 0 || st[k] > 90 || !carried[static_cast<size_t>(st[k])]) continue;
    subtypes->push_back(st[k]);
    depths->push_back(dep[k]);
  }
  return static_cast<int>(subtypes->size());
}

namespace {

// Both pointers refer into the document's tree and are good only while that tree stays unchanged.
struct zchannelhit {
  const zitem* item;
  zitemtree* section;
};

// The section passed down is the nearest one above the leaf that has a header. A header with a
// class other than 0, 9 or 1000 and up ends the descent, as does an include.
void channelleaves(zitemtree* n, zitemtree* section, const zsize_tag& box, std::vector<zchannelhit>* out) {
  if (n == nullptr || !boxesoverlap(&n->extent, &box, 0)) return;
  if (n->header != nullptr) {
    const int c = n->header->classcode;
    if (!(c == 0 || c == 9 || c >= 1000)) return;
    if (n->kind == TREE_INCLUDE) return;
    section = n;
  }
  if (n->kind == TREE_LEAF) {
    if (isline(n->item) && (codeof(n->item) == 100 || codeof(n->item) == 101)) out->push_back({n->item, section});
    return;
  }
  channelleaves(n->left, section, box, out);
  channelleaves(n->right, section, box, out);
}

}  // namespace

void findchannelsection(zdoc_tag* doc, const zitem* crease, zcoord_tag point, bool spread, zenviron* out) {
  if (out == nullptr) return;
  // The environment is filled before the checks, so the caller must test out->node to learn
  // whether a channel was found.
  if (doc != nullptr) initenviron(doc, doc->rootsection, out);
  out->node = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr || !isline(crease)) return;
  float pos = 0, d = 0;
  zcoord_tag foot{};
  if (!projectonitem(crease, point, &pos, &d, &foot)) return;
  const float length = itemlength(crease);
  zitem* one = icopyitem_impl(crease);
  // Detached so that distances are measured on this crease alone and not on items linked behind
  // it.
  one->next = nullptr;
  auto at = [&](float f) {
    zcoord_tag p{};
    pointalongchain(one, f * length, &p);
    return p;
  };
  // With spread the test point moves away from the crease's ends. On a length of 100, a point at
  // 20 gives a at 31 and b at 35; a point at 50 gives 69 and 65.
  const zcoord_tag a = spread ? at(pos < 0.3f * length ? 0.31f : 0.69f) : point;
  const zcoord_tag b = at(pos < 0.5f * length ? 0.35f : 0.65f);
  ideleteitem_impl(&one);
  const zsize_tag box{foot.x - 18, foot.x + 18, foot.y - 18, foot.y + 18};
  std::vector<zchannelhit> hits;
  channelleaves(doc->rootsection, nullptr, box, &hits);
  zitemtree* besta = nullptr;
  zitemtree* bestb = nullptr;
  // The limits start at 18 to match the search box, so channel lines further from the foot are
  // ignored.
  float da = 18, db = 18;
  for (const zchannelhit& h : hits) {
    if (h.section == nullptr) continue;
    float p = 0, dist = 0;
    zcoord_tag f{};
    if (!projectonitem(h.item, foot, &p, &dist, &f) || !(dist < da)) continue;
    if (pointinloop(&a, h.section, 0.005f) == 1) {
      besta = h.section;
      da = dist;
    } else if (dist < db && pointinloop(&b, h.section, 0.005f) == 1) {
      bestb = h.section;
      db = dist;
    }
  }
  clearmsg();
  // A section that holds a wins even if one that holds only b is nearer.
  out->node = besta != nullptr ? besta : bestb;
}
