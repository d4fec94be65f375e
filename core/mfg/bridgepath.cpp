// BRIdge and SPLIT.
#include "core/mfg/bridgepath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/geom/itempieces.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/doubleknives.h"
#include "core/mfg/handlers.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/nickbridgecmds.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

constexpr float kSame = 0.005f;
constexpr int kMaxPathBridges = 250;

}  // namespace

std::vector<zbridgepiece> rebuildbridgepath(const std::vector<zpathbridge>& b, float S, float E) {
  std::vector<float> cuts{S};
  std::vector<zbridgepiece> pieces;
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    const float c = cuts.back();
    const float p = b[k].at, w = b[k].width;
    const bool last = k + 1 == n;
    const float a = last ? E : b[k + 1].at - 0.625f * b[k + 1].width;
    const float d = 2 * p - c;
    if (1.25f * w > d - c) {
      const float next = (d + a) / 2;
      pieces.push_back({c, next, 252, w, p});
      cuts.push_back(next);
    } else if (a < d) {
      const float second = last ? E : (p + b[k + 1].at) / 2;
      float first = 2 * p - second;
      int code = 1;
      if (1.25f * w > second - first) {
        first = (c + first) / 2;
        code = 253;
      }
      pieces.push_back({c, first, 0, 0, 0});
      pieces.push_back({first, second, code, w, p});
      cuts.push_back(first);
      cuts.push_back(second);
    } else {
      pieces.push_back({c, d, 1, w, p});
      cuts.push_back(d);
    }
  }
  if (E > cuts.back() + kSame) pieces.push_back({cuts.back(), E, 0, 0, 0});
  // Pieces shorter than the point tolerance go, their span to the next one.
  std::vector<zbridgepiece> kept;
  for (size_t i = 0; i < pieces.size(); ++i) {
    zbridgepiece q = pieces[i];
    if (q.to - q.from < kSame) {
      if (i + 1 < pieces.size()) {
        pieces[i + 1].from = q.from;
        if (pieces[i + 1].code == 0 && q.code != 0) {
          pieces[i + 1].code = q.code;
          pieces[i + 1].width = q.width;
          pieces[i + 1].bridgeat = q.bridgeat;
        }
      } else if (!kept.empty()) {
        kept.back().to = q.to;
      }
      continue;
    }
    kept.push_back(q);
  }
  // Runs of equal pieces with equal codes become one piece.
  std::vector<zbridgepiece> joined;
  for (size_t i = 0; i < kept.size();) {
    size_t j = i + 1;
    const float len = kept[i].to - kept[i].from;
    if (kept[i].code <= 1) {
      while (j < kept.size() && kept[j].code == kept[i].code && std::fabs((kept[j].to - kept[j].from) - len) <= kSame &&
             (kept[i].code == 0 || std::fabs(kept[j].width - kept[i].width) <= kSame))
        ++j;
    }
    zbridgepiece q = kept[i];
    q.to = kept[j - 1].to;
    q.code = kept[i].code * static_cast<int>(j - i);
    joined.push_back(q);
    i = j;
  }
  return joined;
}

namespace {

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

struct zpathrun {
  zitemtree* leaf;
  int number;
  float start;  // along the path
  float length;
};

zitemtree* leafat(zitemtree* section, int number) {
  zitemtree* n = nullptr;
  if (number >= 1 && number <= kMaxItemNumber) finditembynum(section, number, &n);
  return n != nullptr && n->kind == TREE_LEAF ? n : nullptr;
}

// Whether the piece continues the picked line's geometry at that position.
bool oncarrier(const zgeomline& picked, zcoord_tag p, float want, float* at) {
  zlineitem probe{};
  probe.type = ITEM_LINE;
  probe.geom = picked;
  zcoord_tag foot{0, 0};
  float pos = 0, d = 1e30f;
  projpointitemdist(&probe, p, &foot, &pos, &d);
  if (std::fabs(d) >= kSame) return false;
  *at = pos;
  if (std::fabs(pos - want) <= kSame) return true;
  if (picked.radius > 0) {
    const float turn = 2.0f * static_cast<float>(M_PI) * picked.radius;
    return std::fabs(pos - turn - want) <= kSame || std::fabs(pos + turn - want) <= kSame;
  }
  return false;
}

bool continues(const zlineitem* piece, const zlineitem* picked) {
  return piece->type == ITEM_LINE && piece->typecode == picked->typecode && piece->pointage == picked->pointage &&
         piece->bridgekind != 4 && (piece->geom.radius < 0) == (picked->geom.radius < 0);
}

// The Bezier point and its nearest curve parameter.
float bezierparam(const zbezieritem* b, zcoord_tag q) {
  auto at = [&](float u) {
    const float v = 1 - u;
    return zcoord_tag{v * v * v * b->p[0].x + 3 * v * v * u * b->p[1].x + 3 * v * u * u * b->p[2].x + u * u * u * b->p[3].x,
                      v * v * v * b->p[0].y + 3 * v * v * u * b->p[1].y + 3 * v * u * u * b->p[2].y + u * u * u * b->p[3].y};
  };
  float best = 0, bestd = 1e30f;
  for (int i = 0; i <= 200; ++i) {
    const float u = static_cast<float>(i) / 200.0f;
    const zcoord_tag p = at(u);
    const float d = std::hypot(p.x - q.x, p.y - q.y);
    if (d < bestd) {
      bestd = d;
      best = u;
    }
  }
  float lo = std::max(0.0f, best - 0.005f), hi = std::min(1.0f, best + 0.005f);
  for (int it = 0; it < 40; ++it) {
    const float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    const zcoord_tag p1 = at(m1), p2 = at(m2);
    if (std::hypot(p1.x - q.x, p1.y - q.y) < std::hypot(p2.x - q.x, p2.y - q.y)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  return (lo + hi) / 2;
}

void splitbezier(const zbezieritem* b, float u, zitem** first, zitem** second) {
  const zcoord_tag* p = b->p;
  auto lerp = [](zcoord_tag a, zcoord_tag c, float t) { return zcoord_tag{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t}; };
  const zcoord_tag a1 = lerp(p[0], p[1], u), a2 = lerp(p[1], p[2], u), a3 = lerp(p[2], p[3], u);
  const zcoord_tag b1 = lerp(a1, a2, u), b2 = lerp(a2, a3, u);
  const zcoord_tag m = lerp(b1, b2, u);
  *first = icopyitem_impl(b);
  *second = icopyitem_impl(b);
  zbezieritem* f = asbezier(*first);
  zbezieritem* s = asbezier(*second);
  f->p[1] = a1;
  f->p[2] = b1;
  f->p[3] = m;
  s->p[0] = m;
  s->p[1] = b2;
  s->p[2] = a3;
}

// Number for a new item right after n in the section: n + 1 when free,
// else the first free number after the section's last one.
int freenumberafter(zitemtree* section, int n) {
  if (n + 1 <= kMaxItemNumber && leafat(section, n + 1) == nullptr) {
    zitemtree* node = nullptr;
    finditembynum(section, n + 1, &node);
    if (node == nullptr) return n + 1;
  }
  const int last = lastitemnum(section);
  return last + 1 <= kMaxItemNumber ? last + 1 : 0;
}

std::vector<zgap> gapsofitem(const zitem* item, bool nick) {
  auto r = std::make_unique<zbridgedata>();
  copybridgedata(asline(item)->bridgekind, asline(item)->bridge, r.get());
  return readgaps(r.get(), nick, asline(item)->geom.length);
}

void storepiecegaps(zitem* piece, const std::vector<zgap>& bridges, const std::vector<zgap>& nicks, const zbridgedata& style) {
  auto r = std::make_unique<zbridgedata>();
  r->style = style.style;
  r->nickattr = style.nickattr;
  r->width = style.width;
  r->nickwidth = style.nickwidth;
  r->varying = 1;
  writegaps(r.get(), false, bridges);
  writegaps(r.get(), true, nicks);
  if (r->count <= 0) r->kind = 0;
  setitembridges(r.get(), piece);
}

std::vector<zgap> within(const std::vector<zgap>& gaps, float a, float b, bool last) {
  std::vector<zgap> out;
  for (const zgap& g : gaps)
    if (g.at >= a - kSame && (g.at < b || (last && g.at <= b + kSame))) out.push_back({g.at - a, g.width});
  return out;
}

ztransform_tag inverted(const ztransform_tag& t) {
  ztransform_tag out;
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &out);
  return out;
}

// A one-up shows an item of its design when it places that design and its
// print item (the header's class code) prints the layer the item lies in.
bool showsitem(const zenviron& env, const zitemtree* oneup, const zdoc_tag* design) {
  if (oneup->header == nullptr || oneup->header->placement == nullptr || oneup->header->placement->document != design)
    return false;
  return isinprintitemoverlay(const_cast<zdoc_tag*>(design), &env, oneup->header->classcode);
}

// The section whose one-ups show a change of a design: under the window
// front end the one-up layer "L1" of the document's working section, else
// the section the view works in (the document's without a view).
zitemtree* showingsection() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return nullptr;
  if (getguirunning() != 0) {
    const bool wasok = msgok();
    zenviron l1{};
    findsectionbyname("L1", 2, &doc->workenv, &l1);
    if (wasok) clearmsg();
    return l1.node;
  }
  zview_tag* view = getcurview();
  return view != nullptr && view->workenv.node != nullptr ? view->workenv.node : doc->workenv.node;
}

// The one-ups of that section showing an item of the design.
int countshowingoneups(const zenviron& env, const zdoc_tag* design) {
  zitemtree* holder = showingsection();
  int shown = 0;
  if (holder != nullptr)
    foreachsectionentry(holder, [&](zitemtree* n) {
      if (showsitem(env, n, design)) ++shown;
    });
  return shown;
}

// An item of the command's section drawn on (or, erasing, off) the view
// wherever it shows: once in a section of the layout itself, once in every
// one-up of the design it lies in. Only a shown window is drawn on.
void echooneupcopies(const zenviron& env, const zitem* item, bool erase) {
  zview_tag* view = getcurview();
  if (view == nullptr || item == nullptr) return;
  std::vector<ztransform_tag> ups;
  const zitemtree* picked = env.depth > 0 ? env.includes[1] : nullptr;
  const zplacement* place = picked != nullptr && picked->header != nullptr ? picked->header->placement : nullptr;
  if (place != nullptr) {
    zitemtree* holder = showingsection();
    if (holder != nullptr)
      foreachsectionentry(holder, [&](zitemtree* n) {
        if (showsitem(env, n, place->document)) ups.push_back(n->header->placement->transform);
      });
    // No one-up shows it: nothing to draw.
    if (ups.empty()) return;
  }
  const bool each = !ups.empty();
  if (!each) ups.push_back(ztransform_tag{0, 0, 1, 0, 0, 1});
  const ztransform_tag back = place != nullptr ? inverted(place->transform) : ztransform_tag{0, 0, 1, 0, 0, 1};
  for (const ztransform_tag& up : ups) {
    zitem* copy = icopyitem_impl(item);
    copy->next = nullptr;
    // From this one-up's design coordinates through the picked one-up's
    // into the layout.
    if (each) {
      itranspitem_impl(&up, copy);
      itranspitem_impl(&back, copy);
    }
    if (env.hastransform != 0) itranspitem_impl(&env.transform, copy);
    if (erase) {
      zenviron plain = env;
      plain.hastransform = 0;
      eraseenvitem(&plain, copy);
    } else {
      if (view->workenv.hastransform != 0) {
        const ztransform_tag in = inverted(view->workenv.transform);
        itranspitem_impl(&in, copy);
      }
      echoitem(copy);
    }
    ideleteitem_impl(&copy);
  }
}

// The view's next item number moves past the numbers a command used in the
// section the view works in, so that its next new item does not land on them.
void movenextnumberpast(const zenviron& env, int lastused) {
  zview_tag* view = getcurview();
  if (view == nullptr || view->curitem == 0 || view->workenv.node != env.node || lastused < view->curitem) return;
  view->curitem = static_cast<uint16_t>(std::min(lastused + 1, kMaxItemNumber));
}

// The number given to the second piece goes to *used (0 when nothing was
// split).
void splitcmd(zdoc_tag* doc, const zenviron& env, zitemtree* leaf, int number, int* used) {
  *used = 0;
  if (!haskey(KEY_POSITION)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag q{0, 0};
  getkeypoint(KEY_POSITION, unitscale(), &q);
  if (!msgok()) return;
  const bool always = haskey(KEY_ITEMREF);
  zitem* copy = icopyitem_impl(leaf->item);
  if (env.hastransform != 0) itranspitem_impl(&env.transform, copy);
  zitem* first = nullptr;
  zitem* second = nullptr;
  if (copy->type == ITEM_BEZIER) {
    const float u = bezierparam(asbezier(copy), q);
    ideleteitem_impl(&copy);
    if (!always && !(u > 1e-5f && u < 0.99999f)) return;
    splitbezier(asbezier(leaf->item), u, &first, &second);
  } else {
    zcoord_tag foot{0, 0};
    float s = 0, d = 0;
    projpointitem(q, copy, &foot, &s, &d);
    ideleteitem_impl(&copy);
    const zlineitem* line = asline(leaf->item);
    const float L = line->geom.length;
    if (!always && !(s > kSame && s < L - kSame)) return;
    first = linepiece(line, line->typecode, 0, s);
    second = linepiece(line, line->typecode, s, L);
    const std::vector<zgap> bridges = gapsofitem(line, false), nicks = gapsofitem(line, true);
    auto style = std::make_unique<zbridgedata>();
    copybridgedata(line->bridgekind, line->bridge, style.get());
    storepiecegaps(first, within(bridges, 0, s, false), within(nicks, 0, s, false), *style);
    storepiecegaps(second, within(bridges, s, L, true), within(nicks, s, L, true), *style);
  }
  const int after = freenumberafter(env.node, number);
  if (after == 0) {
    ideleteitem_impl(&first);
    ideleteitem_impl(&second);
    setmsg("UILSPA");
    return;
  }
  openundostep(doc);
  undosaveitem(doc, &env, number);
  echooneupcopies(env, leaf->item, true);
  deleteitembynum(env.node, number);
  echooneupcopies(env, first, false);
  echooneupcopies(env, second, false);
  ashdr(first)->itemnum = static_cast<uint16_t>(number);
  ashdr(second)->itemnum = static_cast<uint16_t>(after);
  first->next = second->next = nullptr;
  additemnode(doc, first, env.node, nullptr);
  additemnode(doc, second, env.node, nullptr);
  undorecordenvitem(doc, &env, number);
  undorecordenvitem(doc, &env, after);
  *used = std::max(number, after);
}

struct zbridgecmd {
  bool from = false, position = false, width = false, spread = false, level = false, extend = false;
  zcoord_tag frompt{0, 0}, pospt{0, 0};
  float w = 0;
  int16_t levelvalue = 0;
  int16_t count = 0;
  bool keep = false;
};

void readbridgecmd(zbridgecmd* c) {
  const float scale = unitscale();
  if (haskey(KEY_FROM)) {
    c->from = true;
    getkeypoint(KEY_FROM, scale, &c->frompt);
    if (!msgok()) return;
  }
  if (haskey(KEY_POSITION)) {
    c->position = true;
    getkeypoint(KEY_POSITION, scale, &c->pospt);
    if (!msgok()) return;
  }
  if (haskey(KEY_WIDTH)) {
    c->width = true;
    getkeylength(KEY_WIDTH, scale, &c->w);
    if (!msgok()) return;
  }
  if (haskey(KEY_BRIDGE) && keyslot(KEY_BRIDGE).valuecount > 0) {
    c->spread = true;
    getkeycount(keyslot(KEY_BRIDGE).firstvalue, &c->count);
    if (!msgok()) return;
  }
  if (haskey(KEY_LEVEL)) {
    c->level = true;
    if (keyslot(KEY_LEVEL).valuecount > 0) getkeycount(keyslot(KEY_LEVEL).firstvalue, &c->levelvalue);
    if (!msgok()) return;
  }
  if (haskey(KEY_ALL)) {
    c->level = true;
    c->levelvalue = 0;
  }
  if (haskey(KEY_KEEP)) {
    c->level = true;
    c->levelvalue = 1;
    c->keep = true;
    if (keyslot(KEY_KEEP).valuecount > 0) {
      int16_t k = 0;
      getkeycount(keyslot(KEY_KEEP).firstvalue, &k);
      if (!msgok()) return;
      knifesettings().keptrule = k;
    }
  }
  c->extend = haskey(KEY_EXTEND);
}

// *itemenv: the picked item's section once the item is found.
void bridgecmd(zenviron* itemenv) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  gwork->cmdresult = 0;
  zbridgecmd c;
  readbridgecmd(&c);
  if (!msgok()) return;
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount <= 0) {
    setmsg("UIDMIS");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  zenviron env;
  getkeysection(slot.textcount > 0 ? slot.firsttext : 0, &env);
  if (!msgok()) return;
  if (env.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  int16_t number = 0;
  getkeyhundredths(slot.firstvalue, &number);
  if (!msgok()) return;
  zitemtree* leaf = leafat(env.node, number);
  if (leaf == nullptr) {
    setmsg("UILNEX");
    return;
  }
  if (leaf->item == nullptr || (leaf->item->type != ITEM_LINE && leaf->item->type != ITEM_BEZIER)) {
    setmsg("UILDAT");
    return;
  }
  *itemenv = env;
  if (env.depth > 0 && !c.level) {
    setmsg("UISWRT");
    return;
  }
  const bool split = gwork->parsedcmd.cmdcode == VERB_SPLIT;
  const bool bezier = leaf->item->type == ITEM_BEZIER;
  int shown = 1;
  bool localise = false;
  // The design is noted as changed only once the edit has been made in it.
  bool designchanged = false;
  const zenviron design = env;
  if (env.depth > 0 && c.level && c.levelvalue == 1) {
    // The path is edited for this one-up alone, on its knife-section copy.
    localise = true;
  } else if (env.depth > 0) {
    designchanged = true;
    // The design's change shows in every one-up of it that is shown.
    zitemtree* oneup = env.includes[1];
    if (oneup != nullptr && oneup->header != nullptr && oneup->header->placement != nullptr)
      shown = countshowingoneups(env, oneup->header->placement->document);
  }
  // The path: the picked item and the pieces numbered right before and
  // after it that continue its line or circle; a Bezier stands alone.
  std::vector<zpathrun> runs;
  float start = 0, end = 0;
  auto findpath = [&]() {
    if (bezier) {
      runs = {{leaf, number, 0, 0}};
      return;
    }
    const zlineitem* picked = asline(leaf->item);
    runs = {{leaf, number, 0, picked->geom.length}};
    start = 0;
    end = picked->geom.length;
    zcoord_tag sp{picked->geom.startx, picked->geom.starty}, ep{picked->geom.endx, picked->geom.endy};
    for (int n = number - 1; n >= 1; --n) {
      zitemtree* prev = leafat(env.node, n);
      zitemtree* any = nullptr;
      finditembynum(env.node, n, &any);
      if (prev == nullptr || any != prev || prev->item->type != ITEM_LINE) break;
      const zlineitem* l = asline(prev->item);
      if (!continues(l, picked) || !samepoint(zcoord_tag{l->geom.endx, l->geom.endy}, sp)) break;
      float at = 0;
      if (!oncarrier(picked->geom, zcoord_tag{l->geom.startx, l->geom.starty}, start - l->geom.length, &at)) break;
      start -= l->geom.length;
      sp = zcoord_tag{l->geom.startx, l->geom.starty};
      runs.insert(runs.begin(), zpathrun{prev, n, start, l->geom.length});
    }
    for (int n = number + 1; n <= kMaxItemNumber; ++n) {
      zitemtree* next = leafat(env.node, n);
      zitemtree* any = nullptr;
      finditembynum(env.node, n, &any);
      if (next == nullptr || any != next || next->item->type != ITEM_LINE) break;
      const zlineitem* l = asline(next->item);
      if (!continues(l, picked) || !samepoint(zcoord_tag{l->geom.startx, l->geom.starty}, ep)) break;
      float at = 0;
      if (!oncarrier(picked->geom, zcoord_tag{l->geom.endx, l->geom.endy}, end + l->geom.length, &at)) break;
      runs.push_back(zpathrun{next, n, end, l->geom.length});
      end += l->geom.length;
      ep = zcoord_tag{l->geom.endx, l->geom.endy};
    }
  };
  findpath();
  if (localise) {
    // Before any edit the whole path goes to the knife sections and the
    // design's pieces take the kept rule type; the edit goes on with the
    // picked one-up's copies, which stand 100 apart there.
    std::vector<int> nums;
    for (const zpathrun& r : runs) nums.push_back(r.number);
    zenviron kenv;
    int knum = 0;
    std::vector<int> copies;
    if (!copypathtosplitsections(doc, &env, nums, number, static_cast<int16_t>(knifesettings().keptrule), false, &kenv,
                            &knum, &copies)) {
      if (msgok()) setmsg("UILSEC");
      return;
    }
    env = kenv;
    number = static_cast<int16_t>(knum);
    leaf = leafat(env.node, number);
    if (leaf == nullptr || copies.size() != runs.size()) return;
    for (size_t k = 0; k < runs.size(); ++k) {
      runs[k].number = copies[k];
      runs[k].leaf = leafat(env.node, copies[k]);
      if (runs[k].leaf == nullptr) return;
    }
  }
  if (split) {
    int used = 0;
    splitcmd(doc, env, leaf, number, &used);
    if (msgok() && used > 0) {
      if (designchanged) notechangeddesign(&design, 0);
      movenextnumberpast(env, used);
    }
    gwork->cmdresult = msgok() ? static_cast<float>(shown) : 0.0f;
    return;
  }
  // The one-ups shown go to the variable named and the command's result,
  // whatever the edit was.
  auto results = [&]() {
    if (haskey(KEY_VARIABLE) && gwork->parsedcmd.varnamecount > 0) {
      definecmdvars(doc);
      if (msgok()) setrealvar(doc, &gwork->parsedcmd.varnames[0], 1, static_cast<float>(shown));
    }
    if (msgok()) gwork->cmdresult = static_cast<float>(shown);
  };
  if (bezier) {
    // Beziers keep their bridges as they are.
    results();
    return;
  }
  const zlineitem* picked = asline(leaf->item);
  zlineitem sheet = *picked;
  sheet.next = nullptr;
  if (env.hastransform != 0) transgeomline(&env.transform, &sheet.geom);
  // The bridge and nick tables along the path.
  std::vector<zpathbridge> table;
  std::vector<zgap> nicks;
  for (const zpathrun& r : runs) {
    for (const zgap& g : gapsofitem(r.leaf->item, false)) table.push_back({r.start + g.at, g.width});
    for (const zgap& g : gapsofitem(r.leaf->item, true)) nicks.push_back({r.start + g.at, g.width});
  }
  std::sort(table.begin(), table.end(), [](const zpathbridge& a, const zpathbridge& b) { return a.at < b.at; });
  // Positions of the points along the path (the picked item's start is 0).
  auto along = [&](zcoord_tag q) {
    zcoord_tag foot{0, 0};
    float pos = 0, d = 0;
    projpointitemdist(&sheet, q, &foot, &pos, &d);
    return std::clamp(pos, start, end);
  };
  auto style = std::make_unique<zbridgedata>();
  copybridgedata(picked->bridgekind, picked->bridge, style.get());
  float width = c.width ? c.w : (style->count > 0 ? style->width : 0.0f);
  // A new bridge takes a width given, or the width of the bridge it moves
  // from: it is not guessed from the rule alone.
  const bool knownwidth = c.width || (c.from && style->count > 0);
  if (c.from) {
    if (!table.empty()) {
      const float f = along(c.frompt);
      size_t i = 0;
      while (i < table.size() && table[i].at < f) ++i;
      if (i == table.size()) {
        i = table.size() - 1;
      } else if (i > 0 && f - table[i - 1].at < table[i].at - f) {
        --i;
      }
      table.erase(table.begin() + static_cast<long>(i));
    }
  }
  if (c.position) {
    if (!knownwidth) {
      setmsg("UIDMIS");
      return;
    }
    float p = along(c.pospt);
    if (p < start + 0.625f * width) {
      if (!c.extend) {
        setmsg("UILCON");
        return;
      }
      p = start + 0.5f * width;
    }
    if (p > end - 0.625f * width) {
      if (!c.extend) {
        setmsg("UILCON");
        return;
      }
      p = end - 0.5f * width;
    }
    size_t i = 0;
    while (i < table.size() && table[i].at < p) ++i;
    table.insert(table.begin() + static_cast<long>(i), zpathbridge{p, width});
    if (i > 0) {
      const zpathbridge& prev = table[i - 1];
      if (p - prev.at + kSame < 1.25f * std::max(width, prev.width)) {
        table.erase(table.begin() + static_cast<long>(i - 1));
        --i;
      }
    }
    if (i + 1 < table.size()) {
      const zpathbridge& next = table[i + 1];
      if (next.at - p + kSame < 1.25f * std::max(width, next.width)) table.erase(table.begin() + static_cast<long>(i + 1));
    }
  } else if (c.spread) {
    if (!c.width) {
      if (table.empty()) {
        setmsg("UIDMIS");
        return;
      }
      width = table.front().width;
    }
    table.clear();
    for (int k = 1; k <= c.count; ++k)
      table.push_back({start + (static_cast<float>(k) - 0.5f) * (end - start) / static_cast<float>(c.count), width});
  } else if (c.width) {
    for (zpathbridge& b : table) b.width = width;
  }
  if (static_cast<int>(table.size()) > kMaxPathBridges) {
    setmsg("UIDVAL");
    return;
  }
  const std::vector<zbridgepiece> plan = rebuildbridgepath(table, start, end);
  // Numbers: the path's own, then unused ones after it, then before it.
  const int first = runs.front().number, last = runs.back().number;
  int lo = first, hi = last;
  while (hi - lo + 1 < static_cast<int>(plan.size()) && hi + 1 <= kMaxItemNumber) {
    zitemtree* any = nullptr;
    finditembynum(env.node, hi + 1, &any);
    if (any != nullptr) break;
    ++hi;
  }
  while (hi - lo + 1 < static_cast<int>(plan.size()) && lo - 1 >= 1) {
    zitemtree* any = nullptr;
    finditembynum(env.node, lo - 1, &any);
    if (any != nullptr) break;
    --lo;
  }
  // Still too few: the items after the path move up to make room.
  int shift = 0, lastafter = hi;
  if (hi - lo + 1 < static_cast<int>(plan.size())) {
    shift = static_cast<int>(plan.size()) - (hi - lo + 1);
    lastafter = std::max(hi, lastitemnum(env.node));
    for (int n = hi + 1; n <= lastafter; ++n) {
      zitemtree* any = nullptr;
      finditembynum(env.node, n, &any);
      if (any != nullptr && any->kind != TREE_LEAF) shift = -1;  // sections keep their numbers
    }
    if (shift < 0 || lastafter + shift > kMaxItemNumber) {
      setmsg("UILSPA");
      return;
    }
  }
  // The new pieces along the picked item's geometry (section coordinates).
  std::vector<zitem*> pieces;
  for (size_t k = 0; k < plan.size(); ++k) {
    const zbridgepiece& q = plan[k];
    zitem* p = icopyitem_impl(picked);
    zlineitem* pl = asline(p);
    pl->bridge = nullptr;
    pl->bridgekind = 0;
    zcoord_tag a{0, 0}, b{0, 0};
    ipointonline_impl(&picked->geom, q.from, &a);
    ipointonline_impl(&picked->geom, q.to, &b);
    pl->geom.startx = a.x;
    pl->geom.starty = a.y;
    pl->geom.endx = b.x;
    pl->geom.endy = b.y;
    if (picked->geom.radius > 0) {
      const float sweep = (q.to - q.from) / picked->geom.radius;
      pl->geom.sweep = picked->geom.sweep < 0 ? -sweep : sweep;
      if (!(samepoint(a, b) && std::fabs(sweep) >= static_cast<float>(M_PI))) fixarccentre(&pl->geom);
    }
    calcgeomlength(&pl->geom);
    auto r = std::make_unique<zbridgedata>();
    r->style = style->style;
    r->nickattr = style->nickattr;
    r->nickwidth = style->nickwidth;
    if (q.code == 252 || q.code == 253) {
      r->kind = 3;
      r->count = 1;
      r->centres[0] = q.bridgeat - q.from;
      r->widths[0] = q.width;
      r->width = q.width;
    } else if (q.code > 0) {
      r->kind = 1;
      r->count = static_cast<int16_t>(std::min(q.code, kMaxBridges));
      r->width = q.width;
    }
    // The path's nicks stay where they were.
    const std::vector<zgap> on = within(nicks, q.from, q.to, k + 1 == plan.size());
    r->nickcount = static_cast<int16_t>(std::min<size_t>(on.size(), kMaxNicks));
    for (int i = 0; i < r->nickcount; ++i) {
      r->nickcentres[i] = on[static_cast<size_t>(i)].at;
      r->nickwidths[i] = on[static_cast<size_t>(i)].width;
    }
    setitembridges(r.get(), p);
    p->next = nullptr;
    pieces.push_back(p);
  }
  openundostep(doc);
  undosaverange(doc, &env, lo, lastafter + shift);
  for (int n = lastafter; shift > 0 && n > hi; --n) {
    zitemtree* t = nullptr;
    finditembynum(env.node, n, &t);
    if (t == nullptr || t->item == nullptr) continue;
    zitem* moved = icopyitem_impl(t->item);
    moved->next = nullptr;
    deleteitembynum(env.node, n);
    ashdr(moved)->itemnum = static_cast<uint16_t>(n + shift);
    additemnode(doc, moved, env.node, nullptr);
  }
  for (const zpathrun& r : runs) {
    zitemtree* old = leafat(env.node, r.number);
    if (old != nullptr) echooneupcopies(env, old->item, true);
    deleteitembynum(env.node, r.number);
  }
  for (size_t k = 0; k < pieces.size(); ++k) {
    ashdr(pieces[k])->itemnum = static_cast<uint16_t>(lo + static_cast<int>(k));
    echooneupcopies(env, pieces[k], false);
    additemnode(doc, pieces[k], env.node, nullptr);
  }
  const int lastused = std::max(lo + static_cast<int>(pieces.size()) - 1, lastafter + shift);
  undorecordrange(doc, &env, lo, lastused);
  if (designchanged) notechangeddesign(&design, 0);
  movenextnumberpast(env, lastused);
  results();
}

}  // namespace

void cmdbridge() {
  zenviron item{};
  bridgecmd(&item);
  if (getguirunning() == 0) return;
  // The selection drawn over a one-up shows its design's items: it is built
  // again for the design the picked item lies in.
  if (item.node != nullptr) refreshviewitemrecord(&item);
  // The window front end tells a bridge too near a path end by the result,
  // however early the command gave up.
  if (msgis("UILCON")) {
    clearmsg();
    gwork->cmdresult = 0;
  }
}
