/*
 * Cuts lines at their bridges, leaving gaps where the bridges are. splitatbridges walks a list and
 * replaces each line that splitline cuts by its pieces. applybridgestopattern works on the pieces
 * of a drawn pattern: for each bridge of the underlying line it finds the piece crossed, removes
 * it or gives it a one-bridge record, and with a nonzero mode sends it through splitatbridges at
 * once. Both change the list in place and free items they replace, so pointers to its items may
 * not outlast the call.
 */
#include "core/style/bridgesplit.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/rulegeom.h"
#include "core/style/rulequeries.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

struct zbridge {
  float p, w;
};

std::vector<zbridge> bridgesof(const zbridgedata& rec, float length) {
  std::vector<zbridge> out;
  for (int i = 0; i < rec.count; ++i) {
    const float w = rec.varying != 0 ? rec.widths[i] : rec.width;
    out.push_back(zbridge{bridgecentre(&rec, i, length), w});
  }
  return out;
}

// The pieces of one bridged line, or none when it stays whole (*whole).
zitem* splitline(int mode, const zruletype* rule, float s, zitem* line, bool* whole) {
  *whole = true;
  const zlineitem* l = asline(line);
  zbridgedata rec;
  copybridgedata(l->bridgekind, l->bridge, &rec);
  if (rec.count <= 0) return nullptr;
  const int code = l->typecode;
  const int generic =
      rule != nullptr && isspecialcode(code) ? rule->gentype : generictypeofcode(getcurdoc(), code);
  const bool crease = iscreasegeneric(generic);
  const float length = l->geom.length;
  const std::vector<zbridge> all = bridgesof(rec, length);
  std::vector<zbridge> used;
  for (size_t i = 0; i < all.size(); ++i) {
    const zbridge& b = all[i];
    bool atend = false;
    if (crease) {
      // Only the first and last bridge can count as end bridges, so the record must list them from
      // the line's start to its end. With s at 1, a first bridge 10 wide centred at 3 on a crease
      // is one, and is cut only with kSplitCreaseEnds; the others need kSplitAtBridges.
      if (i == 0 && b.p < b.w / 2.0f + kTol * s) atend = true;
      if (i + 1 == all.size() && b.p > length - b.w / 2.0f - kTol * s) atend = true;
    }
    if (atend ? (mode & kSplitCreaseEnds) != 0 : (mode & kSplitAtBridges) != 0) used.push_back(b);
  }
  if (used.empty()) return nullptr;
  *whole = false;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  float from = 0.0f;
  for (size_t k = 0; k <= used.size(); ++k) {
    // The pieces are what lies between bridges: on a line of 100 with bridges 10 wide at 30 and 97
    // they run from 0 to 25 and from 35 to 92. The last round starts at 102, past the end, and
    // adds nothing.
    const float to = k < used.size() ? used[k].p - used[k].w / 2.0f : length;
    if (to - from > kTol) appenditemtail(pieceof(line, partof(l->geom, from, to)), &head, &tail);
    if (k < used.size()) from = used[k].p + used[k].w / 2.0f;
  }
  // May be null although *whole is false: the bridges then cover the line, and the caller removes
  // it.
  return head;
}

}  // namespace

bool splitatbridges(int mode, const zruletype* rule, float s, zitem** list) {
  bool split = false;
  // link is the address of the pointer to the current item, so the list's first item can be
  // replaced like any other.
  zitem** link = list;
  while (*link != nullptr) {
    zitem* item = *link;
    if (item->type != ITEM_LINE || (asline(item)->bridge == nullptr && asline(item)->bridgekind == 0)) {
      link = &item->next;
      continue;
    }
    bool whole = true;
    zitem* pieces = splitline(mode, rule, s, item, &whole);
    if (whole) {
      link = &item->next;
      continue;
    }
    split = true;
    zitem* next = item->next;
    item->next = nullptr;
    ideleteitem_impl(&item);
    if (pieces == nullptr) {
      *link = next;
      continue;
    }
    zitem* last = nullptr;
    lastitem(pieces, &last);
    last->next = next;
    *link = pieces;
    // Goes on behind the new pieces, so that they are not cut a second time.
    link = &last->next;
  }
  return split;
}

void applybridgestopattern(int mode, const zgeomline& line, const zbridgedata& bridges, const zruletype* rule,
                           float s, zitem** pieces) {
  const int kind = rule != nullptr ? rule->kind : RKIND_INCOMPLETE;
  const bool patterned = kind == RKIND_PLAIN || kind == RKIND_MPERF || kind == RKIND_SRULE ||
                         kind == RKIND_SPERF || kind == RKIND_EPERF || kind == RKIND_SCALOP;
  for (const zbridge& b : bridgesof(bridges, line.length)) {
    const zcoord_tag at = pointat(line, b.p);
    const zcoord_tag n = leftof(tangentat(line, b.p));
    // The probe reaches 60 to either side of the line; a piece farther out is not found.
    const zgeomline cross =
        straightline(zcoord_tag{at.x - 60.0f * n.x, at.y - 60.0f * n.y}, zcoord_tag{at.x + 60.0f * n.x, at.y + 60.0f * n.y});
    struct zhit {
      // The pointer that leads to the piece, kept so that the piece can be unlinked or replaced.
      // Hits are gathered afresh for each bridge, as the one before may have changed the list.
      zitem** link;
      float dist, pos;
    };
    std::vector<zhit> hits;
    for (zitem** link = pieces; *link != nullptr; link = &(*link)->next) {
      if ((*link)->type != ITEM_LINE) continue;
      const zgeomline& g = asline(*link)->geom;
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&g, &cross, &count, &p1, &p2);
      for (int k = 0; k < count; ++k) {
        const zcoord_tag p = k == 0 ? p1 : p2;
        zcoord_tag nearest{};
        float position = 0.0f, sdist = 0.0f;
        iprojpoint_impl(p, &g, &nearest, &position, &sdist);
        hits.push_back(zhit{link, pointdistance(p, at), position});
      }
    }
    // The nearest hit, or one within 0.03 of it further along its piece.
    zitem** bestlink = nullptr;
    float bestpos = 0.0f;
    if (!hits.empty()) {
      float nearest = hits[0].dist;
      for (const zhit& h : hits) nearest = std::fmin(nearest, h.dist);
      for (const zhit& h : hits) {
        // Where two pieces meet, both are hit at about the same distance; the one that ends there
        // has the larger position and wins over the one that starts there.
        if (h.dist > nearest + 0.03f) continue;
        if (bestlink == nullptr || h.pos > bestpos) {
          bestlink = h.link;
          bestpos = h.pos;
        }
      }
    }
    // A bridge that falls in a gap of the pattern crosses no piece and changes nothing.
    if (bestlink == nullptr) continue;
    zitem* piece = *bestlink;
    const float plen = asline(piece)->geom.length;
    bool goon = false;
    if (patterned) {
      if (b.w > 0.75f * plen - kTol) {
        // Too wide for its piece: the piece goes (for an S-rule with the
        // piece joined to it).
        zitem* partner = nullptr;
        if (kind == RKIND_SRULE) {
          const zgeomline& g = asline(piece)->geom;
          for (zitem* other = *pieces; other != nullptr; other = other->next) {
            if (other == piece || other->type != ITEM_LINE) continue;
            const zgeomline& o = asline(other)->geom;
            if (std::fabs(o.endx - g.startx) < kTol && std::fabs(o.endy - g.starty) < kTol) {
              partner = other;
              break;
            }
          }
          if (partner == nullptr) {
            for (zitem* other = *pieces; other != nullptr; other = other->next) {
              if (other == piece || other->type != ITEM_LINE) continue;
              const zgeomline& o = asline(other)->geom;
              if (std::fabs(g.endx - o.startx) < kTol && std::fabs(g.endy - o.starty) < kTol) {
                partner = other;
                break;
              }
            }
          }
        }
        *bestlink = piece->next;
        piece->next = nullptr;
        ideleteitem_impl(&piece);
        if (partner != nullptr) {
          // The partner's link is looked up only now: if it followed the piece directly, its link
          // lay in the piece just freed.
          for (zitem** link = pieces; *link != nullptr; link = &(*link)->next) {
            if (*link == partner) {
              *link = partner->next;
              partner->next = nullptr;
              ideleteitem_impl(&partner);
              break;
            }
          }
        }
        continue;
      }
      goon = bestpos > -kTol;
    } else {
      // On other rules a bridge too near the piece's start is ignored: one 5 wide needs a position
      // above 2.
      goon = bestpos > 0.4f * b.w;
    }
    if (!goon) continue;
    static zbridgedata one;
    std::memset(&one, 0, sizeof one);
    one.kind = 3;
    one.count = 1;
    one.width = b.w;
    one.centres[0] = bestpos;
    setitembridges(&one, piece);
    asline(piece)->bridgekind = 3;
    if (mode != 0) {
      zitem* after = piece->next;
      // Unhooked, the piece is a list of one, so only it is cut. It comes back as itself when the
      // mode does not cut it, and as an empty list when the bridge takes all of it.
      piece->next = nullptr;
      zitem* split = piece;
      splitatbridges(mode, rule, s, &split);
      if (split == nullptr) {
        *bestlink = after;
      } else {
        zitem* last = nullptr;
        lastitem(split, &last);
        last->next = after;
        *bestlink = split;
      }
    }
  }
}
