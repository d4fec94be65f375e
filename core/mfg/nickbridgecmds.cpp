// BRIADD, BRIDEL, BRIMOVE, NICKADD, NICKDEL and NICKMOVE: one bridge or nick,
// or a group of them, added, moved or deleted on a rule item or on the rules
// of a path section; with "ONEUP" the change goes to every congruent copy in
// the one-ups of the layout.
#include "core/mfg/nickbridgecmds.h"
#include "core/mfg/rubbercongruent.h"
#include "core/mfg/rubberedits.h"
#include "core/model/plothints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/geom/bezierexpand.h"
#include "core/geom/itempieces.h"
#include "core/mfg/creaseservices.h"
#include "core/model/itemtrees.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridgesplitpos.h"
#include "core/mfg/bridging.h"
#include "core/mfg/elementrepeat.h"
#include "core/mfg/handlers.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/nickgroups.h"
#include "core/mfg/nickpath.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "korvid/context.h"

std::vector<zgap> readgaps(zbridgedata* rec, bool nick, float length) {
  std::vector<zgap> gaps;
  if (nick) {
    const int q = std::clamp<int>(rec->nickcount, 0, kMaxNicks);
    for (int i = 0; i < q; ++i)
      gaps.push_back({rec->nickcentres[i], rec->varying != 0 ? rec->nickwidths[i] : rec->nickwidth});
    return gaps;
  }
  if (rec->kind != 3) setbridgelength(rec, length);
  const int n = std::clamp<int>(rec->count, 0, kMaxBridges);
  for (int i = 0; i < n; ++i) gaps.push_back({rec->centres[i], rec->varying != 0 ? rec->widths[i] : rec->width});
  return gaps;
}

void writegaps(zbridgedata* rec, bool nick, const std::vector<zgap>& gaps) {
  const int n = static_cast<int>(gaps.size());
  if (nick) {
    rec->nickcount = static_cast<int16_t>(std::min(n, kMaxNicks));
    for (int i = 0; i < rec->nickcount; ++i) {
      rec->nickcentres[i] = gaps[static_cast<size_t>(i)].at;
      rec->nickwidths[i] = gaps[static_cast<size_t>(i)].width;
    }
    return;
  }
  rec->kind = 3;
  rec->count = static_cast<int16_t>(std::min(n, kMaxBridges));
  for (int i = 0; i < rec->count; ++i) {
    rec->centres[i] = gaps[static_cast<size_t>(i)].at;
    rec->widths[i] = gaps[static_cast<size_t>(i)].width;
  }
}

bool addgapgroup(std::vector<zgap>* gaps, float s, int n, float step, float width, bool wider, bool pervarying,
                 int limit) {
  std::vector<zgap> kept;
  bool lastisfirst = false;  // the last gap kept is the item's first
  for (size_t i = 0; i < gaps->size(); ++i) {
    const zgap& g = (*gaps)[i];
    if (std::fabs(g.at - s) < 1.25f * width) continue;
    // A wider width also clears what now stands too close behind the new gap.
    if (wider && g.at > s && !kept.empty() && !lastisfirst && g.at - kept.back().at < 1.25f * width) continue;
    kept.push_back(g);
    lastisfirst = i == 0;
  }
  size_t at = 0;
  while (at < kept.size() && kept[at].at <= s) ++at;
  std::vector<zgap> group;
  for (int i = 0; i < n; ++i)
    group.push_back({s + (static_cast<float>(i) - static_cast<float>(n - 1) / 2.0f) * step, width});
  kept.insert(kept.begin() + static_cast<long>(at), group.begin(), group.end());
  if (static_cast<int>(kept.size()) > limit) return false;
  if (wider) {
    for (size_t i = kept.size(); i-- > 1;) {
      const float w = pervarying ? (kept[i].width + kept[i - 1].width) / 2.0f : width;
      if (kept[i].at - kept[i - 1].at < 1.25f * w) {
        kept.erase(kept.begin() + static_cast<long>(i - 1));
        if (i > kept.size()) i = kept.size();
      }
    }
  }
  *gaps = std::move(kept);
  return true;
}

float removenearestgap(std::vector<zgap>* gaps, float s) {
  if (gaps->empty()) return -1.0f;
  size_t best = 0;
  for (size_t i = 1; i < gaps->size(); ++i)
    if (std::fabs((*gaps)[i].at - s) < std::fabs((*gaps)[best].at - s)) best = i;
  const float w = (*gaps)[best].width;
  gaps->erase(gaps->begin() + static_cast<long>(best));
  return w;
}

namespace {

constexpr float kSame = 0.005f;

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

bool isrubber(int ruletype) { return ruletype == 220 || ruletype == 221; }

// What the verb and its keywords ask for.
struct zgapcmd {
  bool nick = false;
  bool add = false;
  bool remove = false;
  bool all = false;
  bool split = false;
  bool oneup = false;
  int oneupmode = 3;
  bool haspos = false, hasoffset = false, hasoffset2 = false, hasfrom = false;
  zcoord_tag pos{0, 0}, from{0, 0};
  float offset = 0, offset2 = 0;
  bool haswidth = false;
  float width = 0;
  int times = 1, groups = 0;
  bool twotimes = false;
  float step = 0, groupstep = 0;
  bool twosteps = false;
  float corner = 0, cornerradius = 0;
  bool cp = false;
  bool reprint = false;
  int nickside = -1;    // 0 left, 1 right as seen on the sheet
  int bridgeside = -1;  // 0 both, 1 left, 2 right as seen on the sheet
  int tacktype = -1;
};

bool readlength(int key, int index, float scale, float* out) {
  const zkeyslot& slot = keyslot(key);
  if (slot.valuecount <= index) return false;
  getvaluelength(slot.firstvalue + index, out, scale);
  return true;
}

void readcmd(int verb, zgapcmd* c) {
  const float scale = unitscale();
  c->nick = verb == VERB_NICKADD || verb == VERB_NICKDEL || verb == VERB_NICKMOVE;
  c->add = verb == VERB_BRIADD || verb == VERB_NICKADD || verb == VERB_BRIMOVE || verb == VERB_NICKMOVE;
  c->remove = verb == VERB_BRIDEL || verb == VERB_NICKDEL || verb == VERB_BRIMOVE || verb == VERB_NICKMOVE;
  c->all = haskey(KEY_ALL);
  if (haskey(KEY_POSITION)) {
    c->haspos = true;
    getkeypoint(KEY_POSITION, scale, &c->pos);
    if (!msgok()) return;
  }
  if (haskey(KEY_OFFSET)) {
    c->hasoffset = readlength(KEY_OFFSET, 0, scale, &c->offset);
    if (!msgok()) return;
  }
  if (haskey(KEY_OFFSET2)) {
    c->hasoffset2 = readlength(KEY_OFFSET2, 0, scale, &c->offset2);
    if (!msgok()) return;
  }
  if (haskey(KEY_FROM)) {
    c->hasfrom = true;
    getkeypoint(KEY_FROM, scale, &c->from);
    if (!msgok()) return;
  }
  if (haskey(KEY_WIDTH)) {
    c->haswidth = readlength(KEY_WIDTH, 0, scale, &c->width);
  } else if (haskey(KEY_NICKWIDTH)) {
    c->haswidth = readlength(KEY_NICKWIDTH, 0, scale, &c->width);
  }
  if (!msgok()) return;
  if (haskey(KEY_TIMES)) {
    const zkeyslot& slot = keyslot(KEY_TIMES);
    int16_t n = 1;
    if (slot.valuecount > 0) getkeycount(slot.firstvalue, &n);
    if (!msgok()) return;
    c->times = std::max<int>(n, 1);
    if (slot.valuecount > 1) {
      int16_t g = 0;
      getkeycount(slot.firstvalue + 1, &g);
      if (!msgok()) return;
      c->groups = g;
      c->twotimes = true;
    }
  }
  if (haskey(KEY_STEP)) {
    readlength(KEY_STEP, 0, scale, &c->step);
    if (!msgok()) return;
    c->twosteps = readlength(KEY_STEP, 1, scale, &c->groupstep);
    if (!msgok()) return;
  }
  if (haskey(KEY_CORNER)) {
    readlength(KEY_CORNER, 0, scale, &c->corner);
    if (!msgok()) return;
    readlength(KEY_CORNER, 1, scale, &c->cornerradius);
    if (!msgok()) return;
  }
  c->cp = haskey(KEY_CP);
  c->reprint = haskey(KEY_REPRINT);
  if (haskey(KEY_NICKRIGHT)) c->nickside = 1;
  if (haskey(KEY_NICKLEFT)) c->nickside = 0;
  if (haskey(KEY_LEFT)) c->bridgeside = 1;
  if (haskey(KEY_RIGHT)) c->bridgeside = 2;
  if (haskey(KEY_TWOSIDED)) c->bridgeside = 0;
  if (haskey(KEY_TACKTYPE)) {
    int16_t t = 0;
    getkeycount(keyslot(KEY_TACKTYPE).firstvalue, &t);
    if (!msgok()) return;
    if (t > 9) {
      setmsg("UIDVAL");
      return;
    }
    c->tacktype = t;
  }
  if (haskey(KEY_ONEUP)) {
    c->oneup = true;
    const zkeyslot& slot = keyslot(KEY_ONEUP);
    if (slot.valuecount > 0) {
      int16_t m = 3;
      getkeycount(slot.firstvalue, &m);
      if (!msgok()) return;
      c->oneupmode = m;
    }
  }
}

// One rule of the command: where it lies and its state while it is edited.
struct zrulepart {
  zitemtree* leaf = nullptr;  // the real item
  zenviron env{};
  int number = 0;
  float start = 0;            // position along the path
  float length = 0;
  zitem* copy = nullptr;      // in sheet coordinates
};

struct zedit {
  zdoc_tag* doc = nullptr;
  zenviron env{};             // section of the item (or of the path section)
  int number = 0;
  bool pathmode = false;
  zenviron pathenv{};         // the path section itself
  std::vector<zrulepart> parts;
  zitem* chain = nullptr;     // copies chained in path order
  float length = 0;
  bool mirrored = false;
  bool localised = false;
  int ruletype = 0;

  ~zedit() {
    for (zrulepart& p : parts) p.copy = nullptr;
    idelitemlist_impl(&chain);
  }
};

bool mirroredenv(const zenviron* env) {
  if (env->hastransform == 0) return false;
  const ztransform_tag& t = env->transform;
  return t.m11 * t.m22 - t.m12 * t.m21 < 0.0f;
}

// The rubber type t of the "RT<t>" section holding a rubber piece's rules:
// the rules' section itself or the section around it; 0 when neither is.
int rubbertypeofsection(const zitemtree* section) {
  const zitemtree* up = section;
  for (int level = 0; level < 2 && up != nullptr && up->header != nullptr; ++level) {
    char name[11];
    std::memcpy(name, up->header->name, 10);
    name[10] = '\0';
    int t = 0;
    if (name[0] == 'R' && name[1] == 'T' && std::sscanf(name, "RT%d", &t) == 1) return t;
    up = up->header->parentnode;
  }
  return 0;
}

bool issubsection(const zitemtree* n) {
  return n != nullptr && n->kind != TREE_LEAF && n->kind != TREE_INCLUDE && n->header != nullptr &&
         n->header->placement == nullptr;
}

// The item or path section the command names.
void resolveitem(zedit* e) {
  e->doc = getcurdoc();
  if (e->doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount <= 0) {
    setmsg("UIDMIS");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const int s = slot.textcount > 0 ? slot.firsttext : 0;
  getkeysection(s, &e->env);
  if (!msgok()) return;
  if (e->env.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  int16_t number = 0;
  getkeyhundredths(slot.firstvalue, &number);
  if (!msgok()) return;
  e->number = number;
  zitemtree* node = nullptr;
  finditembynum(e->env.node, number, &node);
  if (node == nullptr) {
    setmsg("UILNEX");
    return;
  }
  if (issubsection(node)) {
    e->pathmode = true;
    e->pathenv = e->env;
    e->pathenv.node = node;
    foreachsectionentry(node, [&](zitemtree* n) {
      zrulepart p;
      p.leaf = n;
      p.number = n->firstnum;
      p.env = e->pathenv;
      e->parts.push_back(p);
    });
  } else {
    zrulepart p;
    p.leaf = node;
    p.number = number;
    p.env = e->env;
    e->parts.push_back(p);
  }
  for (const zrulepart& p : e->parts) {
    if (p.leaf->kind != TREE_LEAF || p.leaf->item == nullptr || p.leaf->item->type != ITEM_LINE) {
      setmsg("UILDAT");
      return;
    }
  }
  if (e->parts.empty()) setmsg("UILDAT");
}

// Copies of the rules in sheet coordinates, chained, with their places along
// the path.
void takecopies(zedit* e) {
  idelitemlist_impl(&e->chain);
  zitem* tail = nullptr;
  float at = 0;
  for (zrulepart& p : e->parts) {
    p.copy = icopyitem_impl(p.leaf->item);
    if (p.env.hastransform != 0) itranspitem_impl(&p.env.transform, p.copy);
    p.copy->next = nullptr;
    if (tail == nullptr) {
      e->chain = p.copy;
    } else {
      tail->next = p.copy;
    }
    tail = p.copy;
    p.start = at;
    p.length = asline(p.leaf->item)->geom.length;
    at += p.length;
  }
  e->length = at;
  e->ruletype = ashdr(e->parts.front().leaf->item)->typecode;
}

// Position of the point's projection along the rule or path.
float projectalong(const zedit* e, zcoord_tag q) {
  float best = 1e30f, along = 0;
  for (const zrulepart& p : e->parts) {
    zcoord_tag foot{0, 0};
    float pos = 0, dist = 1e30f;
    if (!projpointitem(q, p.copy, &foot, &pos, &dist)) continue;
    if (std::fabs(dist) < best) {
      best = std::fabs(dist);
      along = p.start + pos;
    }
  }
  return along;
}

// The gaps of the whole path (or the item) along it, in order.
std::vector<zgap> pathgaps(zedit* e, bool nick, zbridgedata* first) {
  std::vector<zgap> all;
  auto rec = std::make_unique<zbridgedata>();
  for (size_t k = 0; k < e->parts.size(); ++k) {
    const zrulepart& p = e->parts[k];
    const zlineitem* line = asline(p.leaf->item);
    copybridgedata(line->bridgekind, line->bridge, rec.get());
    if (k == 0) std::memcpy(first, rec.get(), sizeof *first);
    for (const zgap& g : readgaps(rec.get(), nick, p.length)) {
      // Where a gap straddles a joint, both items carry it: take it once.
      const float at = p.start + g.at;
      if (!all.empty() && std::fabs(all.back().at - at) <= kSame) continue;
      all.push_back({at, g.width});
    }
  }
  if (e->parts.size() == 1) setbridgelength(first, e->parts[0].length);
  return all;
}

// The gaps that fall on one part of the path, measured from its start.
std::vector<zgap> gapsonpart(const std::vector<zgap>& gaps, const zrulepart& p, bool nick, bool last) {
  std::vector<zgap> out;
  for (const zgap& g : gaps) {
    bool on = false;
    if (nick) {
      on = p.start + p.length - kSame > g.at - g.width / 2 && p.start + kSame < g.at + g.width / 2;
    } else {
      on = g.at >= p.start - (p.start == 0 ? g.width / 2 : 0.0f) &&
           (g.at < p.start + p.length || (last && g.at <= p.start + p.length + g.width / 2));
    }
    if (on) out.push_back({g.at - p.start, g.width});
  }
  return out;
}

// The edited gaps stored on one real item (record the change for undo).
void storeitem(zedit* e, zrulepart& p, const zbridgedata& base, bool nick, const std::vector<zgap>& gaps,
               bool record) {
  zlineitem* line = asline(p.leaf->item);
  auto rec = std::make_unique<zbridgedata>();
  copybridgedata(line->bridgekind, line->bridge, rec.get());
  if (!nick) setbridgelength(rec.get(), line->geom.length);
  // The verb's own fields come from the edited record, the other kind stays.
  if (nick) {
    rec->nickattr = base.nickattr;
    rec->nickwidth = base.nickwidth;
  } else {
    rec->style = base.style;
    rec->width = base.width;
  }
  if (base.varying != 0 && rec->varying == 0) {
    // Per-position widths for both kinds from here on.
    for (int i = 0; i < rec->count && i < kMaxBridges; ++i) rec->widths[i] = rec->width;
    for (int i = 0; i < rec->nickcount && i < kMaxNicks; ++i) rec->nickwidths[i] = rec->nickwidth;
    rec->varying = 1;
  }
  writegaps(rec.get(), nick, gaps);
  if (rec->count <= 0) rec->kind = 0;
  if (record) {
    openundostep(e->doc);
    undosaveitem(e->doc, &p.env, p.number);
  }
  setitembridges(rec.get(), p.leaf->item);
  if (record) undorecordenvitem(e->doc, &p.env, p.number);
}

// The gaps planned along the path written onto its items: each item takes
// those that overlap it, measured from its start; an item that gets none
// keeps its state when it had none, else loses them.
void applypathnicks(zedit* e, const zbridgedata& rec, bool nick, const std::vector<zgap>& gaps) {
  for (size_t k = 0; k < e->parts.size(); ++k) {
    std::vector<zgap> on = gapsonpart(gaps, e->parts[k], nick, k + 1 == e->parts.size());
    if (static_cast<int>(on.size()) > (nick ? kMaxNicks : kMaxBridges)) on.resize(nick ? kMaxNicks : kMaxBridges);
    zlineitem* line = asline(e->parts[k].leaf->item);
    const bool had = line->bridge != nullptr && (nick ? line->bridge->nickcount > 0 : line->bridgekind > 0);
    if (on.empty() && !had) continue;
    storeitem(e, e->parts[k], rec, nick, on, true);
  }
}

// The record's positions counted from the other end of a rule of length L.
zbridgedata reversedgaps(const zbridgedata& r, float L) {
  zbridgedata out = r;
  for (int i = 0; i < r.count && i < kMaxBridges; ++i) {
    out.centres[r.count - 1 - i] = L - r.centres[i];
    out.widths[r.count - 1 - i] = r.widths[i];
  }
  for (int i = 0; i < r.nickcount && i < kMaxNicks; ++i) {
    out.nickcentres[r.nickcount - 1 - i] = L - r.nickcentres[i];
    out.nickwidths[r.nickcount - 1 - i] = r.nickwidths[i];
  }
  return out;
}

void overwritecopy(zdoc_tag* doc, const zoneupcopy& c, const zbridgedata& edited, bool nick) {
  zitemtree* leaf = nullptr;
  if (c.env.node != nullptr) finditembynum(c.env.node, c.number, &leaf);
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_LINE) return;
  zlineitem* line = asline(leaf->item);
  auto rec = std::make_unique<zbridgedata>();
  copybridgedata(line->bridgekind, line->bridge, rec.get());
  setbridgelength(rec.get(), line->geom.length);
  if (nick) {
    rec->nickcount = edited.nickcount;
    rec->nickattr = edited.nickattr;
    rec->nickwidth = edited.nickwidth;
    std::memcpy(rec->nickcentres, edited.nickcentres, sizeof rec->nickcentres);
    std::memcpy(rec->nickwidths, edited.nickwidths, sizeof rec->nickwidths);
    if (edited.varying != 0 && rec->varying == 0) {
      for (int i = 0; i < rec->count && i < kMaxBridges; ++i) rec->widths[i] = rec->width;
      rec->varying = 1;
    }
  } else {
    rec->kind = edited.kind;
    rec->style = edited.style;
    rec->count = edited.count;
    rec->width = edited.width;
    std::memcpy(rec->centres, edited.centres, sizeof rec->centres);
    std::memcpy(rec->widths, edited.widths, sizeof rec->widths);
    if (edited.varying != 0 && rec->varying == 0) {
      for (int i = 0; i < rec->nickcount && i < kMaxNicks; ++i) rec->nickwidths[i] = rec->nickwidth;
      rec->varying = 1;
    }
  }
  openundostep(doc);
  undosaveitem(doc, &c.env, c.number);
  setitembridges(rec.get(), leaf->item);
  undorecordenvitem(doc, &c.env, c.number);
}

// The rule changed (in its one-up's knife section when it was localised)
// goes to edited when given.
void commonbody(int verb, bool splitform = false, zoneupcopy* edited = nullptr) {
  zgapcmd c;
  readcmd(verb, &c);
  if (!msgok()) return;
  if (splitform) {
    // The rule ends up with the one new gap: the others go to the pieces.
    c.remove = true;
    c.all = true;
  }
  zedit e;
  resolveitem(&e);
  if (!msgok()) return;
  const bool inoneup = e.env.depth > 0;
  zenviron designenv = e.env;
  if (inoneup && !c.oneup) {
    if (e.pathmode) {
      setmsg("UILINC");
      return;
    }
    // The rule is edited for this one-up alone: its own copy in the one-up's
    // knife section carries the change.
    zenviron kenv;
    int knum = 0;
    if (localiseoneupitem(e.doc, &e.env, e.number, &kenv, &knum)) {
      e.env = kenv;
      e.number = knum;
      e.parts[0].env = kenv;
      e.parts[0].number = knum;
      e.parts[0].leaf = nullptr;
      finditembynum(kenv.node, knum, &e.parts[0].leaf);
      e.localised = e.parts[0].leaf != nullptr;
      if (!e.localised) return;
    } else {
      // The design's own rule is edited then.
      clearmsg();
    }
  }
  // Sides are given as seen on the sheet: they are turned only for a rule
  // still read through a mirrored placement, not for its own copy in the
  // layout, which the localising already mirrored.
  const bool mirrored = mirroredenv(&e.parts[0].env);
  takecopies(&e);
  const float L = e.length;
  // Position.
  const bool spread = c.add && (c.hasoffset || c.hasoffset2) && (c.twosteps || c.twotimes);
  float s = 0;
  bool byoffset = false;
  if (c.add) {
    if (c.haspos) {
      s = projectalong(&e, c.pos);
    } else if (c.hasoffset) {
      s = c.offset;
      byoffset = c.offset != 0.0f;
    } else if (c.hasoffset2) {
      s = L - c.offset2;
    } else if (c.nick) {
      s = L / 2;
    } else {
      setmsg("UIDMIS");
      return;
    }
  }
  if (c.remove && !c.hasfrom && !c.all) {
    setmsg("UIDMIS");
    return;
  }
  const bool rubber = isrubber(e.ruletype);
  auto rec = std::make_unique<zbridgedata>();
  std::vector<zgap> gaps = pathgaps(&e, c.nick, rec.get());
  const bool hadgaps = !gaps.empty();
  // Width.
  float oldwidth = c.nick ? rec->nickwidth : rec->width;
  if (!c.nick && !hadgaps) oldwidth = 0;
  float w = oldwidth;
  bool wider = false;
  if (c.haswidth) {
    w = c.width;
    if (c.all) wider = w > oldwidth + kSame;
    if (!c.all && rec->varying == 0 && std::fabs(w - oldwidth) > kSame && hadgaps && !e.pathmode) {
      // Existing gaps keep their own widths.
      for (int i = 0; i < rec->count && i < kMaxBridges; ++i) rec->widths[i] = rec->width;
      for (int i = 0; i < rec->nickcount && i < kMaxNicks; ++i) rec->nickwidths[i] = rec->nickwidth;
      rec->varying = 1;
    }
  } else if (c.add && !hadgaps) {
    if (c.nick) {
      setmsg("UIDMIS");
      return;
    }
    w = e.doc != nullptr ? bridgewidthbylength(&e.doc->bridging, L) : 0.0f;
  }
  if (c.nick) {
    rec->nickwidth = w;
  } else {
    rec->width = w;
  }
  // Side and type.
  if (c.nick) {
    if (c.reprint) gaps.clear();
    if (c.nickside >= 0) rec->nickattr = static_cast<int16_t>(mirrored ? 1 - c.nickside : c.nickside);
  } else {
    const int old = rec->style;
    int tack = c.tacktype >= 0 ? c.tacktype : (old < 30 ? old % 10 : old);
    int side = old < 30 ? old / 10 : 0;
    if (rubber) {
      side = 0;
    } else if (c.bridgeside >= 0) {
      side = c.bridgeside;
      if (mirrored && side != 0) side = 3 - side;
    }
    rec->style = static_cast<int16_t>(tack >= 30 ? tack : tack + 10 * side);
  }
  // The new position must lie on the rule.
  if (c.add && !spread) {
    float lo = -kSame, hi = L + kSame;
    if (!c.nick) {
      lo = -w / 2;
      hi = L + w / 2;
    } else if (byoffset) {
      lo = w / 2 - 1e-4f;
      hi = L - w / 2 + 1e-4f;
    }
    if (s < lo || s > hi) {
      if (!rubber) {
        setmsg("UIRERR");
        return;
      }
      s = std::clamp(s, lo, hi);
    }
  }
  const int limit = e.pathmode ? kNickPositions : (c.nick ? kMaxNicks : kMaxBridges);
  // Remove.
  float movedwidth = -1;
  if (c.remove) {
    if (c.all) {
      gaps.clear();
    } else {
      movedwidth = removenearestgap(&gaps, projectalong(&e, c.from));
    }
  }
  // Add.
  if (c.add) {
    if (spread) {
      auto plan = std::make_unique<znickpathdata>();
      const float a = c.hasoffset ? c.offset : (c.hasoffset2 ? c.offset2 : 0.0f);
      const float b = c.hasoffset2 ? c.offset2 : a;
      itrySetNicksPath_impl(e.chain, a, b, c.corner, c.cornerradius, c.times, w, c.cp ? 1 : 0, c.step,
                            c.groupstep, c.twotimes ? c.groups : 0, plan.get());
      gaps.clear();
      for (int i = 0; i < plan->count; ++i) gaps.push_back({plan->positions[i], w});
      if (e.pathmode && pathcloses(e.chain) && plan->groups > 0 && !gaps.empty() &&
          static_cast<int>(gaps.size()) < kNickPositions && gaps.front().at < w / 2 - kSame &&
          gaps.back().at < L - 1.2f * w)
        gaps.push_back({gaps.front().at + L, w});
      if (static_cast<int>(gaps.size()) > limit) {
        setmsg("UIDVAL");
        return;
      }
    } else {
      const float gw = movedwidth > 0 && rec->varying != 0 && !c.haswidth ? movedwidth : w;
      if (!addgapgroup(&gaps, s, c.times, c.step, gw, wider, rec->varying != 0, limit)) {
        setmsg("UIDVAL");
        return;
      }
    }
  }
  if (!c.nick && gaps.empty()) rec->kind = 0;
  // Every check has passed: store.
  if (e.pathmode) {
    applypathnicks(&e, *rec, c.nick, gaps);
  } else {
    writegaps(rec.get(), c.nick, gaps);
    if (!c.nick && rec->count <= 0) rec->kind = 0;
    if (c.oneup && !inoneup && isrubberpiece(e.parts[0].env.node)) {
      // A rubber piece: the matching items of its congruent pieces.
      for (const zrubbernickcopy& cp :
           congruentnickitems(e.doc, &e.parts[0].env, e.parts[0].number, c.oneupmode))
        overwritecopy(e.doc, zoneupcopy{cp.env, cp.number}, cp.reversed ? reversedgaps(*rec, L) : *rec, c.nick);
    } else if (c.oneup && !inoneup) {
      std::vector<zoneupcopy> copies = findoneupitems(e.doc, &e.parts[0].env, e.parts[0].number, c.oneupmode);
      bool self = false;
      for (const zoneupcopy& cp : copies) self = self || (cp.env.node == e.parts[0].env.node && cp.number == e.parts[0].number);
      if (!self) copies.insert(copies.begin(), zoneupcopy{e.parts[0].env, e.parts[0].number});
      for (const zoneupcopy& cp : copies) overwritecopy(e.doc, cp, *rec, c.nick);
    } else {
      storeitem(&e, e.parts[0], *rec, c.nick, gaps, !e.localised);
    }
  }
  // The selection drawn over a one-up shows its design's items: it is built
  // again once one of them changed, the rule set aside there for a copy in
  // the layout's knife section too.
  if (edited != nullptr) *edited = zoneupcopy{e.parts[0].env, e.parts[0].number};
  if (msgok() && inoneup) refreshviewitemrecord(&designenv);
  if (rubber && msgok()) {
    // The pieces are numbered by shape: a changed gap can change which
    // pieces count as one element.
    const int type = rubbertypeofsection(e.env.node);
    if (type > 0) renamerubberelmts(e.doc, type - 1, true);
  }
}

// Gaps handed to a piece [a, b) of a rule, measured from the piece's start.
std::vector<zgap> gapsforpiece(const std::vector<zgap>& gaps, float a, float b, bool last) {
  std::vector<zgap> out;
  for (const zgap& g : gaps)
    if (g.at >= a && (g.at < b || (last && g.at <= b + kSame))) out.push_back({g.at - a, g.width});
  return out;
}

// The rule numbered in the section replaced by a sub-section "S" plus its
// number holding its pieces: the middle one with the new gaps of the verb's
// kind, all with the saved gaps of the other kind, the end pieces with the
// saved gaps of both kinds.
void replacebypieces(zdoc_tag* doc, const zenviron* env, int number, const std::vector<float>& cuts, bool nick,
                     const std::vector<zgap>& saved, const std::vector<zgap>& savedother, int midpiece,
                     const zbridgedata& style) {
  zitemtree* leaf = nullptr;
  finditembynum(env->node, number, &leaf);
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_LINE) return;
  const zlineitem* line = asline(leaf->item);
  auto rec = std::make_unique<zbridgedata>();
  copybridgedata(line->bridgekind, line->bridge, rec.get());
  const std::vector<zgap> fresh = readgaps(rec.get(), nick, line->geom.length);
  std::vector<float> bounds{0.0f};
  for (float c : cuts) bounds.push_back(c);
  bounds.push_back(line->geom.length);
  zitem* pieces = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    const float a = bounds[k], b = bounds[k + 1];
    const bool last = k + 2 == bounds.size();
    zitem* p = linepiece(line, line->typecode, a, b);
    auto pr = std::make_unique<zbridgedata>();
    pr->kind = 3;
    pr->style = style.style;
    pr->nickattr = style.nickattr;
    pr->width = style.width;
    pr->nickwidth = style.nickwidth;
    pr->varying = 1;
    const std::vector<zgap>& own = static_cast<int>(k) == midpiece ? fresh : saved;
    writegaps(pr.get(), nick, gapsforpiece(own, a, b, last));
    writegaps(pr.get(), !nick, gapsforpiece(savedother, a, b, last));
    if (pr->count <= 0) pr->kind = 0;
    setitembridges(pr.get(), p);
    p->next = nullptr;
    if (tail == nullptr) {
      pieces = p;
    } else {
      tail->next = p;
    }
    tail = p;
  }
  zitemtree* section = env->node;
  openundostep(doc);
  undosaveitem(doc, env, number);
  deleteitembynum(section, number);
  zitemtree* tree = nullptr;
  treeadditems(doc, pieces, 0, &tree);
  if (tree == nullptr) return;
  char name[16];
  splitsectionname("S", number, name, sizeof name);
  addsectionnode(tree, name, number, section);
  undorecordenvitem(doc, env, number);
}

void splitform(int verb) {
  const bool nick = verb == VERB_NICKADD;
  zgapcmd c;
  readcmd(verb, &c);
  if (!msgok()) return;
  zedit e;
  resolveitem(&e);
  if (msgis("UILDAT") || (msgok() && e.pathmode)) {
    setmsg("UICCON");
    return;
  }
  if (!msgok()) return;
  if (!c.haspos && !c.hasoffset && !c.hasoffset2) {
    setmsg("UIDMIS");
    return;
  }
  if (!c.haswidth || (!nick && !haskey(KEY_WIDTH))) {
    setmsg("UICCON");
    return;
  }
  takecopies(&e);
  // Where the rule is cut so that the new gap has a piece of its own.
  const zitem* item = e.parts[0].copy;
  const zgeomline& geom = asline(item)->geom;
  const float s = c.haspos ? projectalong(&e, c.pos) : (c.hasoffset ? c.offset : e.length - c.offset2);
  zcoord_tag at{0, 0};
  ipointonline_impl(&geom, s, &at);
  zcoord_tag cut1{0, 0}, cut2{0, 0};
  const int answer = nick ? iGetAddNickSplitPos_impl(item, at, c.width, &cut1, &cut2)
                          : iGetAddBridgeSplitPos_impl(item, at, c.width, &cut1, &cut2);
  if (answer == 0) {
    setmsg("UICCON");
    return;
  }
  if (answer < 0) {
    setmsg("UILCON");
    return;
  }
  auto along = [&](zcoord_tag p) {
    zcoord_tag foot{0, 0};
    float pos = 0, side = 0;
    iprojpoint_impl(p, &geom, &foot, &pos, &side);
    return pos;
  };
  std::vector<float> cuts;
  int midpiece = 0;
  if (answer == 1 || answer == 3) {
    cuts.push_back(along(cut1));
    midpiece = 1;
  }
  if (answer == 2 || answer == 3) cuts.push_back(along(cut2));
  // Every gap the rule has now goes to the end pieces.
  auto saved = std::make_unique<zbridgedata>();
  std::vector<zgap> rest = pathgaps(&e, nick, saved.get());
  std::vector<zgap> other = readgaps(saved.get(), !nick, e.length);
  const zenviron env = e.env;
  const int number = e.number;
  const bool oneup = c.oneup && env.depth == 0;
  std::vector<zoneupcopy> copies;
  if (oneup) copies = findoneupitems(e.doc, &env, number, c.oneupmode);
  zoneupcopy edited{env, number};
  commonbody(verb, true, &edited);
  if (!msgok() || cuts.empty()) return;
  bool self = false;
  for (const zoneupcopy& cp : copies) self = self || (cp.env.node == env.node && cp.number == number);
  if (!self) copies.insert(copies.begin(), edited);
  std::vector<zitemtree*> done;
  for (const zoneupcopy& cp : copies) {
    if (std::find(done.begin(), done.end(), cp.env.node) != done.end() && cp.number == number) continue;
    done.push_back(cp.env.node);
    replacebypieces(e.doc, &cp.env, cp.number, cuts, nick, rest, other, midpiece, *saved);
    if (!msgok()) return;
  }
}

}  // namespace

void cmdbriadd() {
  gwork->cmdresult = 0.0f;
  if (haskey(KEY_SPLIT)) {
    splitform(VERB_BRIADD);
  } else {
    commonbody(VERB_BRIADD);
  }
  if (msgok()) gwork->cmdresult = 1.0f;
}

void cmdnickadd() {
  if (haskey(KEY_SPLIT)) {
    splitform(VERB_NICKADD);
  } else {
    commonbody(VERB_NICKADD);
  }
}

void cmdbridel(int cmdcode) { commonbody(cmdcode); }
