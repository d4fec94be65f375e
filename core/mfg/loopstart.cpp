// Finishing steps of a loop's corner treatment: the start moved into the
// nick farthest from every corner run, fillets at moderate corners, and the
// pieces that lead into right-hand turns reversed to start at the corner.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/fillets.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

using namespace samplegeom;

namespace {

// Shared by shiftnicks, restartatnick and filletcorners: each read replaces the previous item's
// data, so filletcorners finishes with one item's nicks before it reads the next.
zbridgedata gloopnicks;  // large; the core runs on one thread

std::vector<zitem*> asvector(zitem* l) {
  std::vector<zitem*> v;
  for (; l != nullptr; l = l->next) v.push_back(l);
  return v;
}

zitem* relink(const std::vector<zitem*>& v) {
  for (size_t k = 0; k + 1 < v.size(); ++k) v[k]->next = v[k + 1];
  if (!v.empty()) v.back()->next = nullptr;
  return v.empty() ? nullptr : v.front();
}

// Every run finds an item starting at its start point with a predecessor,
// and the item starting at its end point has a predecessor.
bool runsfit(const zcornerrun* runs, const zitem* loop) {
  for (const zcornerrun* r = runs; r != nullptr; r = r->next) {
    bool start = false, end = false;
    const zitem* prev = nullptr;
    for (const zitem* i = loop; i != nullptr; prev = i, i = i->next) {
      // The first item is passed over, so a list that begins at a run's start or end point fails
      // unless a later item starts there too.
      if (prev == nullptr) continue;
      if (!start && same(startof(i), r->startpt)) start = true;
      if (!end && same(startof(i), r->endpt)) end = true;
    }
    if (!start || !end) return false;
  }
  return true;
}

// The item's start was cut back by `cut`: its nicks and bridges, measured
// from the start, keep their places on the board.
void shiftnicks(zitem* item, float cut) {
  // Only a line item with bridge data and a positive cut is changed: with a cut of 5, a nick
  // centred at 30 moves to 25.
  if (!(cut > 0.0f) || !isline(item) || asline(item)->bridge == nullptr) return;
  zbridgedata& rec = gloopnicks;
  if (igetbridgedata_impl(item, &rec) != 1) return;
  for (int k = 0; k < std::min<int>(rec.nickcount, kMaxNicks); ++k) rec.nickcentres[k] -= cut;
  for (int k = 0; k < std::min<int>(rec.count, kMaxBridges); ++k) rec.centres[k] -= cut;
  setitembridges(&rec, item);
}

}  // namespace

bool isrightturn(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr || !same(endof(a), startof(b))) return false;
  const zcoord_tag ta = endtangent(a), tb = starttangent(b);
  // With unit tangents the cross product admits right turns between 30 and 150 degrees: a turn of
  // 90 gives -1 and passes, one of 20 gives about -0.34 and fails.
  return cross(ta, tb) < -0.5f && dot(ta, tb) > std::cos(160.0f * 0.01745329f);
}

// Tries the nicks as new start points and builds each candidate from copies, so the given loop
// stays whole until a winner replaces it.
void restartatnick(zcornerrun* runs, zitem** loop) {
  if (loop == nullptr || *loop == nullptr) return;
  std::vector<zitem*> items = asvector(*loop);
  const size_t n = items.size();
  std::vector<float> before(n, 0.0f);
  float total = 0;
  for (size_t k = 0; k < n; ++k) {
    before[k] = total;
    total += lengthof(items[k]);
  }
  // A nick must lie more than 20 from every run; without runs the first candidate wins, since
  // later ones only tie at 1e30.
  float best = 20.0f;
  zitem* chosen = nullptr;
  float chosenstart = 0;
  bool chosenfirst = true;
  for (size_t k = 0; k < n; ++k) {
    zbridgedata& rec = gloopnicks;
    if (!isline(items[k]) || igetbridgedata_impl(items[k], &rec) != 1 || rec.nickcount <= 0) continue;
    const int count = std::min<int>(rec.nickcount, kMaxNicks);
    std::vector<float> pos(rec.nickcentres, rec.nickcentres + count);
    std::vector<float> wid(count);
    for (int j = 0; j < count; ++j) wid[j] = rec.varying ? rec.nickwidths[j] : rec.nickwidth;
    const float len = lengthof(items[k]);
    for (int j = 0; j < count; ++j) {
      const float q = pos[j], w = wid[j];
      const float p = before[k] + q;
      float d = 1e30f;
      // The second distance puts the run one lap ahead: with a total of 400, a run at 5 is 15 away
      // from a nick at 390.
      for (const zcornerrun* r = runs; r != nullptr; r = r->next)
        d = std::min({d, std::fabs(r->position - p), std::fabs(r->position + total - p)});
      if (!(d > best)) continue;
      // The candidate starts at the restart item.
      std::vector<zitem*> cand;
      size_t restart = k;
      zitem* firstpiece = nullptr;
      zitem* secondpiece = nullptr;
      // A nick at the item's far end restarts at the next item, one at its near end at this item,
      // and one between splits it at the nick's far edge. On a length of 100, a nick of width 4
      // centred at 50 cuts at 52: the piece after 52 opens the loop, the piece before it closes
      // it.
      if (q >= len - (w / 2 + kTol)) {
        restart = (k + 1) % n;
      } else if (q > w / 2 + kTol) {
        firstpiece = icopyitem_impl(items[k]);
        firstpiece->next = nullptr;
        secondpiece = splititemat(firstpiece, pointalong(asline(items[k])->geom, q + w / 2));
      }
      for (size_t m = 0; m < n; ++m) {
        const size_t at = (restart + m) % n;
        if (secondpiece != nullptr && at == k) {
          if (m == 0) cand.push_back(secondpiece);
          continue;
        }
        zitem* c = icopyitem_impl(items[at]);
        c->next = nullptr;
        cand.push_back(c);
      }
      if (firstpiece != nullptr) cand.push_back(firstpiece);
      zitem* candidate = relink(cand);
      if (runsfit(runs, candidate)) {
        idelitemlist_impl(&chosen);
        chosen = candidate;
        best = d;
        chosenstart = before[k];
        chosenfirst = restart == 0 && secondpiece == nullptr;
      } else {
        idelitemlist_impl(&candidate);
      }
    }
  }
  if (chosen == nullptr) return;
  // The winner starts where the loop already does, so the copies are freed and the loop and run
  // positions stay unchanged.
  if (chosenfirst) {
    idelitemlist_impl(&chosen);
    return;
  }
  idelitemlist_impl(loop);
  *loop = chosen;
  for (zcornerrun* r = runs; r != nullptr; r = r->next) {
    r->position -= chosenstart;
    if (r->position < 0) r->position += total;
  }
}

void filletcorners(const zsampleparams* settings, zitem** loop) {
  if (settings == nullptr || loop == nullptr || *loop == nullptr) return;
  const float r = settings->cornerradius;
  const float m = std::max(settings->minfilletlength, 0.1f);
  // Bounds on the cosine of the turn: with unit tangents, turns between 5 and 95 degrees are
  // rounded. A right angle gives 0 and qualifies; a turn of 120 gives -0.5 and stays sharp.
  const float lo = -std::cos(85.0f * 0.01745329f), hi = std::cos(5.0f * 0.01745329f);
  std::vector<zitem*> items = asvector(*loop);
  std::vector<zitem*> out;
  const size_t n = items.size();
  // The corner from the last item back to the first is filleted too when
  // the loop closes; its arc then ends the loop.
  zitem* closingarc = nullptr;
  for (size_t k = 0; k < n; ++k) {
    zitem* P = items[k];
    out.push_back(P);
    if (n < 2) break;
    zitem* N = items[(k + 1) % n];
    if (k + 1 == n && !same(endof(P), startof(N))) break;
    if (!isline(P) || !isline(N) || lengthof(P) < m || lengthof(N) < m) continue;
    if (!same(endof(P), startof(N)) || rulecode(P) <= 0 || rulecode(N) <= 0) continue;
    const float d = dot(endtangent(P), starttangent(N));
    if (!(d > lo && d < hi)) continue;
    zbridgedata& rec = gloopnicks;
    if (igetbridgedata_impl(P, &rec) == 1 && rec.nickcount > 0) {
      const int last = std::min<int>(rec.nickcount, kMaxNicks) - 1;
      const float w = rec.varying ? rec.nickwidths[last] : rec.nickwidth;
      // The nick must leave twice the radius free beyond its edge: with radius 2, width 4 and
      // length 100, a centre past 94 keeps the corner sharp. Testing only the last entry here, and
      // the first on the next item, relies on ascending nick order.
      if (rec.nickcentres[last] > lengthof(P) - (w / 2 + 2 * r)) continue;
    }
    if (igetbridgedata_impl(N, &rec) == 1 && rec.nickcount > 0) {
      const float w = rec.varying ? rec.nickwidths[0] : rec.nickwidth;
      if (rec.nickcentres[0] < w / 2 + 2 * r) continue;
    }
    zgeomline a = asline(P)->geom, b = asline(N)->geom, f{};
    if (filletgeomlines(&a, &b, r, &f) != 1) {
      clearmsg();
      continue;
    }
    clearmsg();
    // Must be taken before the trimmed geometry overwrites the old length. Only the second item's
    // nicks need shifting, because the first is shortened at its end and nicks are measured from
    // the start.
    const float cut = asline(N)->geom.length - b.length;
    asline(P)->geom = a;
    asline(N)->geom = b;
    shiftnicks(N, cut);
    zitem* arc = icopyitem_impl(P);
    arc->next = nullptr;
    // The arc is a copy of the first item and must not inherit its nicks and bridges.
    setitembridges(nullptr, arc);
    asline(arc)->geom = f;
    if (k + 1 == n) closingarc = arc;
    else out.push_back(arc);
  }
  if (closingarc != nullptr) out.push_back(closingarc);
  *loop = relink(out);
}

void reverseintorightturns(zitem** loop) {
  if (loop == nullptr || *loop == nullptr) return;
  std::vector<zitem*> items = asvector(*loop);
  const size_t n = items.size();
  if (n < 2) return;
  // All turns are judged before anything changes, because halving and reversing move the ends that
  // isrightturn compares. Indices wrap to include the closing corner; an open chain gives no turn
  // there.
  std::vector<char> out(n), in(n);
  for (size_t k = 0; k < n; ++k) {
    out[k] = isrightturn(items[k], items[(k + 1) % n]);
    in[k] = isrightturn(items[(k + n - 1) % n], items[k]);
  }
  std::vector<zitem*> result;
  for (size_t k = 0; k < n; ++k) {
    zitem* Q = items[k];
    if (!out[k] || (!isline(Q) && Q->type != ITEM_BEZIER)) {
      result.push_back(Q);
      continue;
    }
    // Between two right turns the item is halved so that both pieces start at a corner: of a
    // length of 80, 0 to 40 keeps its direction and the rest runs from 80 back to 40.
    if (in[k]) {
      zitem* second = nullptr;
      if (isline(Q)) {
        const zgeomline& g = asline(Q)->geom;
        second = splititemat(Q, pointalong(g, g.length / 2));
      } else {
        // A curve is halved along its true length.
        const float len = itemlength(Q);
        zitem* first = subitem(Q, 0, len / 2);
        second = subitem(Q, len / 2, len);
        ideleteitem_impl(&Q);
        Q = first;
      }
      result.push_back(Q);
      Q = second;
      if (Q == nullptr) continue;
    }
    reverseitem(Q);
    result.push_back(Q);
  }
  *loop = relink(result);
}
