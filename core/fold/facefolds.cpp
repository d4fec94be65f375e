// The folds that bound a face, whether the face is a strip between at most
// two fold lines, and the entries of its folds in outline order.
#include <cmath>
#include <vector>

#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinehelpers.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool ends(const zitem* it, zcoord_tag* s, zcoord_tag* e) { return itemendpts(it, s, e) != 0; }

zcoord_tag liststart(const zitem* l) {
  zcoord_tag s{0, 0}, e{0, 0};
  if (l != nullptr) ends(l, &s, &e);
  return s;
}

zcoord_tag listend(const zitem* l) {
  zcoord_tag s{0, 0}, e{0, 0};
  const zitem* last = l;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last != nullptr) ends(last, &s, &e);
  return e;
}

// The unit tangent of an item at the fraction t (0 start, 1 end).
zcoord_tag tangentat(const zitem* it, float t) {
  zcurveseg seg{};
  itemgeom(it, &seg);
  zcurvepoint cp{};
  curvepointtan(&seg, t, &cp);
  return {cp.tx, cp.ty};
}

zcoord_tag along(zitem* list, float d) {
  zcoord_tag p{0, 0};
  pointalongchain(list, d, &p);
  return p;
}

float outlinepos(zitem* outline, zcoord_tag p) {
  float pos = 0;
  nearestitem(outline, p, nullptr, &pos);
  return pos;
}

// The items of rule type 1 joined into runs: each run's two ends.
std::vector<zcoord_tag> cutrunends(const zitem* outline) {
  // A run adds its start when it opens and its end when it closes, so the points come in pairs.
  // Cuts A-B and B-C, a crease C-D and a cut D-E give A, C, D, E. Two cuts that do not meet form
  // two runs, and an item without end points does not end a run.
  std::vector<zcoord_tag> out;
  bool open = false;
  zcoord_tag last{0, 0};
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    zcoord_tag s, e;
    if (!ends(it, &s, &e)) continue;
    const bool cut = static_cast<const zitemhdr*>(it)->typecode == 1;
    if (cut && open && samepoint(last, s)) {
      last = e;
      continue;
    }
    if (open) out.push_back(last);
    open = cut;
    if (cut) {
      out.push_back(s);
      last = e;
    }
  }
  if (open) out.push_back(last);
  return out;
}

}  // namespace

bool foldbordersface(const zfold* f, const zfoldface* face) {
  if (f->sideface[0] != nullptr || f->sideface[1] != nullptr) return f->sideface[0] == face || f->sideface[1] == face;
  // Folds whose sides were never set are read by the faces they join.
  return f->firstface == face || f->secondface == face;
}

namespace {

bool onsides(const zfold* f, const zfoldface* face) { return foldbordersface(f, face); }

// One item whose middle lies within 0.1 of the outline is enough; failing that, both ends of the
// fold must lie that near.
bool takesfold(const zfold* f, zitem* outline) {
  for (const zitem* it = f->items; it != nullptr; it = it->next) {
    zcoord_tag m{0, 0};
    igetmidpt_impl(it, &m);
    if (idistfromlines_impl(m, outline) < 0.1f) return true;
  }
  // A fold whose ends lie on the outline is taken though its items' middles
  // are farther.
  if (f->items == nullptr) return false;
  return idistfromlines_impl(liststart(f->items), outline) < 0.1f &&
         idistfromlines_impl(listend(f->items), outline) < 0.1f;
}

float foldlinelength(const zfold* f) { return listlength(f->items); }

// Drops the folds that shadow a longer fold of the list; true when one went.
bool dropshadowfold(std::vector<zfold*>* folds, float r, const std::vector<zcoord_tag>& runs) {
  // At most one fold goes per call, so the caller repeats until the answer is false. The scan runs
  // on after a match and the last matching pair decides. With equal lengths the later fold counts
  // as the longer, so the earlier one is dropped.
  int drop = -1;
  const int n = static_cast<int>(folds->size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      zfold* a = (*folds)[i];
      zfold* b = (*folds)[j];
      if (a->items == nullptr || b->items == nullptr) continue;
      const bool jlonger = foldlinelength(b) >= foldlinelength(a);
      zfold* l = jlonger ? b : a;
      zfold* s = jlonger ? a : b;
      const int sindex = jlonger ? i : j;
      const zcoord_tag p{s->refpoint[0], s->refpoint[1]};
      zcoord_tag q{0, 0};
      float pos = 0;
      zitem* li = nearestitem(l->items, p, &q, &pos);
      if (li == nullptr) continue;
      const float d = pointdistance(p, q);
      bool candidate = false;
      float last = d;
      const zcoord_tag lt = tangentat(li, 0.0f);
      if (d < r) {
        // Across the line through the nearest point along the item's start
        // tangent.
        const float u = std::fabs(lt.x * (p.y - q.y) - lt.y * (p.x - q.x));
        last = u;
        if (u <= 0.005f || u < r) candidate = true;
      }
      if (!candidate && last > 0.005f && !runs.empty()) {
        // On an arc the side is judged across its tangent at the nearest
        // point, not at its start.
        const zcoord_tag at = itemdirection(li, q);
        // The normal points to the right of the longer fold's direction: (1, 0) gives (0, -1).
        // This second test accepts a shorter fold when the cut run end nearest to each of its ends
        // is within r of that end and of the longer fold, and lies more than 0.005 beyond the
        // reference point towards the normal.
        const zcoord_tag nrm{at.y, -at.x};
        bool ok = true;
        for (zcoord_tag e : {liststart(s->items), listend(s->items)}) {
          float best = 1e10f;
          zcoord_tag bq{0, 0};
          for (zcoord_tag c : runs) {
            const float dd = pointdistance(e, c);
            if (dd < best) {
              best = dd;
              bq = c;
            }
          }
          if (!(best < r) || !(idistfromlines_impl(bq, l->items) < r) ||
              !((bq.x - p.x) * nrm.x + (bq.y - p.y) * nrm.y > 0.005f)) {
            ok = false;
            break;
          }
        }
        candidate = ok;
      }
      if (!candidate) continue;
      zitem* si = nearestitem(s->items, p, nullptr, nullptr);
      if (si == nullptr) continue;
      const zcoord_tag st = tangentat(si, 0.5f), lt2 = tangentat(li, 0.5f);
      // A candidate goes if it is parallel to the longer fold within about 8 degrees, in either
      // sense, and at least one of its ends lies off that fold. A shorter fold with both ends on
      // the longer one is kept.
      const bool bothon = idistfromlines_impl(liststart(s->items), l->items) < 0.1f &&
                          idistfromlines_impl(listend(s->items), l->items) < 0.1f;
      if (std::fabs(st.x * lt2.x + st.y * lt2.y) > 0.99f && !bothon) drop = sindex;
    }
  if (drop < 0) return false;
  folds->erase(folds->begin() + drop);
  return true;
}

}  // namespace

// Turns the list so that it begins with its longest line or curve of code 1, 102 or 261, the first
// among equals; without one the order stays. The old last item is linked to the old first (a, b,
// C, d becomes C, d, a, b), so the chain stays connected only if it was a closed loop.
void startatlongest(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitem* best = nullptr;
  float longest = 0;
  for (zitem* it = *list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    const int16_t code = static_cast<const zitemhdr*>(it)->typecode;
    if (code != 1 && code != 102 && code != 261) continue;
    const float length = itemlength(it);
    if (best == nullptr || length > longest) {
      best = it;
      longest = length;
    }
  }
  if (best == nullptr || best == *list) return;
  zitem* before = *list;
  while (before->next != best) before = before->next;
  before->next = nullptr;
  zitem* last = best;
  while (last->next != nullptr) last = last->next;
  last->next = *list;
  *list = best;
}

// The returned items still belong to the fold and must not be freed by the caller.
zitem* facefoldline(const zfold* fold, const zfoldface* face) {
  // The master holds the whole curved fold along its curve-side face.
  if ((fold->kind == 1 || fold->kind == 3) && face != nullptr && face == fold->curveface && fold->items3 != nullptr)
    return fold->items3;
  return fold->items;
}

int gatherfacefolds(zfolddesign* design, zfoldface* face, std::vector<zfold*>* out,
                    const std::vector<zfold*>* candidates) {
  // Cleared before the checks, so a null design or face leaves an empty result. Null candidates
  // mean all folds of the design.
  out->clear();
  if (design == nullptr || face == nullptr) return 0;
  zitem* outline = icopyitemlist_impl(face->outlineitems, nullptr);
  std::vector<zfold*> all;
  if (candidates == nullptr) {
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) all.push_back(f);
    candidates = &all;
  }
  for (zfold* f : *candidates) {
    if (f->mark == 1 && f->kind != 4 && face->kind == 4) continue;
    if (!onsides(f, face)) continue;
    // Such a fold gives way to the nearest curve fold when that is a different fold bordering the
    // same face, so the two are not both listed.
    if ((f->kind == 2 || f->kind == 4) && (face == f->curveface || face == f->recordedface)) {
      const zfold* m = nearestcurvefold(design, f);
      if (m != nullptr && m != f && onsides(m, face)) continue;
    }
    if (outline != nullptr && takesfold(f, outline)) out->push_back(f);
  }
  // Mate folds are added even when candidates were given, after the other folds, and are matched
  // by their first side alone.
  for (zfold* f = design->matefolds; f != nullptr; f = f->masterlink) {
    const zfoldface* side1 = f->sideface[0] != nullptr ? f->sideface[0] : f->firstface;
    if (side1 == face && outline != nullptr && takesfold(f, outline)) out->push_back(f);
  }
  if (outline != nullptr && out->size() > 1) {
    const float perimeter = listlength(outline);
    const float area = std::fabs(calcchainarea(outline));
    // The shadow distance is capped at area over perimeter, which for a rectangle is below half
    // its width. With a caliper of 0.5 it is 1.005, but a 1 by 100 face has 100 / 202, so 0.495 is
    // used there.
    float r = 2 * design->caliper() + 0.005f;
    if (perimeter > 0 && area / perimeter < r) r = area / perimeter;
    const std::vector<zcoord_tag> runs = cutrunends(outline);
    while (dropshadowfold(out, r, runs)) {
    }
  }
  idelitemlist_impl(&outline);
  return static_cast<int>(out->size());
}

bool isstripface(const zfolddesign* design, zfoldface* face, zfold* const* folds, int n, zstriplines* out) {
  // Emptied first and filled just before the final return, so each early return leaves it empty,
  // even the true one for fewer than two folds.
  if (out != nullptr) *out = zstriplines{};
  if (n <= 2) {
    const float perimeter = listlength(face->outlineitems);
    const float area = std::fabs(calcchainarea(face->outlineitems));
    // Twice the area over the perimeter comes near the width of a long thin shape: 10 by 100 gives
    // 2000 / 220 = 9.09. A 1 by 100 face gives 0.99 and is refused below, as is a face without a
    // perimeter.
    const float thick = perimeter > 0 ? static_cast<float>(2.0f * area / perimeter) : 0.0f;
    if (thick < 1.005f) return false;
    if (n == 2) {
      int joints = 0;
      for (int i = 0; i < 2; ++i)
        if (folds[i]->shape == 5 && folds[i]->items != nullptr && asline(folds[i]->items)->typecode == 101) ++joints;
      if (joints == 1) {
        const float d = folds[0]->direction[0] * folds[1]->direction[0] + folds[0]->direction[1] * folds[1]->direction[1];
        if (std::fabs(d) < 0.98f) return false;
      }
    }
  }
  if (n < 2) return true;
  if (n > 4) return false;
  bool result = true;
  // Two folds with ends closer than this rule out a strip, as where neighbouring folds meet at a
  // corner. The work goes on regardless, so the caller still gets the lines.
  const float m = design != nullptr ? design->caliper() + 1.5f : 1.5f;
  for (int j = 0; j < n; ++j)
    for (int k = j + 1; k < n; ++k) {
      const zcoord_tag a0{folds[j]->start[0], folds[j]->start[1]}, a1{folds[j]->end[0], folds[j]->end[1]};
      const zcoord_tag b0{folds[k]->start[0], folds[k]->start[1]}, b1{folds[k]->end[0], folds[k]->end[1]};
      if (pointdistance(a0, b0) < m || pointdistance(a0, b1) < m || pointdistance(a1, b0) < m ||
          pointdistance(a1, b1) < m)
        result = false;
    }
  struct zline {
    zcoord_tag dir, start;
    int count;
    zfold* first;
  };
  std::vector<zline> lines;
  for (int j = 0; j < n; ++j) {
    const zcoord_tag s{folds[j]->start[0], folds[j]->start[1]}, e{folds[j]->end[0], folds[j]->end[1]};
    zcoord_tag u{0, 0};
    float len = 0;
    unitvecdist(s, e, &u, &len);
    bool joined = false;
    for (zline& l : lines) {
      const float dot = u.x * l.dir.x + u.y * l.dir.y;
      // Folds on one straight line count once, whichever way they run; across is the distance of
      // this fold's start from that line. Four folds pass as two pairs on two lines, while a third
      // fold on one line or a third line fails.
      const float across = std::fabs(l.dir.x * (s.y - l.start.y) - l.dir.y * (s.x - l.start.x));
      if (std::fabs(dot) > 0.999f && across < 0.01f) {
        if (++l.count > 2) result = false;
        joined = true;
        break;
      }
    }
    if (!joined) lines.push_back({u, s, 1, folds[j]});
  }
  if (lines.size() >= 3) result = false;
  if (out != nullptr) {
    out->nlines = static_cast<int32_t>(lines.size());
    for (size_t i = 0; i < lines.size() && i < 2; ++i) out->folds[i] = lines[i].first;
  }
  return result;
}

void makefacefoldentries(zfoldface* face, zfacefold* entries, int n) {
  zitem* outline = icopyitemlist_impl(face->outlineitems, nullptr);
  // Positions are read along a turned copy, so the face's own outline keeps its order. Each
  // entry's line and fold must be set before the call.
  startatlongest(&outline);
  for (int i = 0; i < n; ++i) {
    zfacefold& e = entries[i];
    const zcoord_tag s = liststart(e.line), t = listend(e.line);
    const float len = listlength(e.line);
    const zcoord_tag mid = along(e.line, len / 2);
    e.start[0] = s.x, e.start[1] = s.y;
    e.end[0] = t.x, e.end[1] = t.y;
    e.middle[0] = mid.x, e.middle[1] = mid.y;
    float p1 = outlinepos(outline, mid);
    float p2 = outlinepos(outline, along(e.line, std::fmin(len, len / 2 + 0.5f)));
    e.position = p1;
    // A step this small or this large is not used to tell the direction; two points counted from
    // the line's start are compared instead. The stored position stays that of the middle.
    if (std::fabs(p2 - p1) < 0.2f || std::fabs(p2 - p1) > 0.8f) {
      p1 = outlinepos(outline, along(e.line, std::fmin(len, 3.0f)));
      p2 = outlinepos(outline, along(e.line, std::fmin(len, 3.5f)));
    }
    e.reversed = p2 < p1 ? 1 : 0;
    e.dirflag = e.reversed;
    const zcoord_tag a = e.reversed ? t : s, b = e.reversed ? s : t;
    e.first[0] = a.x, e.first[1] = a.y;
    e.second[0] = b.x, e.second[1] = b.y;
    e.enddist = pointdistance(a, b);
    // Here the curve fields describe the whole curve in items3, not the face's own line, and
    // dirflag, so far equal to reversed, flips when the line runs against that curve.
    if (e.fold != nullptr && e.fold->kind == 3 && e.fold->items3 != nullptr) {
      zitem* c = e.fold->items3;
      const float cl = listlength(c);
      const zcoord_tag cm = along(c, cl / 2);
      const float q1 = outlinepos(c, mid), q2 = outlinepos(c, along(e.line, std::fmin(len, len / 2 + 0.5f)));
      if (q1 > q2) e.dirflag = e.dirflag ? 0 : 1;
      const zcoord_tag cs = liststart(c), ce = listend(c);
      e.cstart[0] = cs.x, e.cstart[1] = cs.y;
      e.cend[0] = ce.x, e.cend[1] = ce.y;
      e.cmiddle[0] = cm.x, e.cmiddle[1] = cm.y;
    } else {
      e.cstart[0] = s.x, e.cstart[1] = s.y;
      e.cend[0] = t.x, e.cend[1] = t.y;
      e.cmiddle[0] = mid.x, e.cmiddle[1] = mid.y;
    }
  }
  // One or two entries stay in the caller's order. The strict comparison never swaps equal
  // positions, without which the loop might not end.
  if (n > 2) {
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (int i = 0; i + 1 < n; ++i)
        if (entries[i + 1].position < entries[i].position) {
          std::swap(entries[i], entries[i + 1]);
          swapped = true;
        }
    }
  }
  idelitemlist_impl(&outline);
}
