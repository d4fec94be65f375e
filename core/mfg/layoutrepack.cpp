// Re-packing an estimated layout round one one-up: its column is stacked
// again from the nests of each pair, then it and the columns right of it
// are shifted so that neighbouring columns touch by their outlines, and the
// sheet is refitted. Columns stand on the low-y margin and follow each other
// from the low-x margin, as the layout search lays its rows.
#include "core/mfg/layoutrepack.h"

#include <algorithm>
#include <cmath>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/oneupplacement.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"

namespace {

using zcolumn = std::vector<zrepackup>;

float width(const zrepackup& u) { return u.extent[1] - u.extent[0]; }
float centrex(const zrepackup& u) { return (u.extent[0] + u.extent[1]) * 0.5f; }
float centrey(const zrepackup& u) { return (u.extent[2] + u.extent[3]) * 0.5f; }

void readextent(zrepackup* u) {
  const zsize_tag& e = u->node->extent;
  u->extent[0] = e.xmin;
  u->extent[1] = e.xmax;
  u->extent[2] = e.ymin;
  u->extent[3] = e.ymax;
  u->refx = centrex(*u);
  u->refy = centrey(*u);
}

bool incolumn(const zcolumn& column, int item) {
  return std::any_of(column.begin(), column.end(), [&](const zrepackup& u) { return u.item == item; });
}

// F may stand on or under E: their across ranges overlap by enough.
bool overlapsacross(const zrepackup& e, const zrepackup& f) {
  const float we = width(e), wf = width(f);
  return std::fabs(centrex(e) - centrex(f)) - std::fabs(wf - we) * 0.5f < 0.45f * std::min(we, wf);
}

// A column holds no more one-ups than a row of the layout search; on a
// sheet edited by hand the rest stay out of it.
constexpr size_t kColumnMax = 30;

void growcolumn(const std::vector<zrepackup>& all, zcolumn* column, bool up) {
  while (!column->empty() && column->size() < all.size() && column->size() < kColumnMax) {
    const zrepackup& edge = up ? column->back() : column->front();
    const zrepackup* best = nullptr;
    float nearest = 0.0f;
    for (const zrepackup& f : all) {
      const float d = up ? f.refy - edge.refy : edge.refy - f.refy;
      if (d <= 0.0f || incolumn(*column, f.item) || !overlapsacross(edge, f)) continue;
      if (best == nullptr || d < nearest) {
        best = &f;
        nearest = d;
      }
    }
    if (best == nullptr) return;
    if (up)
      column->push_back(*best);
    else
      column->insert(column->begin(), *best);
  }
}

zcolumn columnfrom(const std::vector<zrepackup>& all, const zrepackup& u) {
  zcolumn column{u};
  growcolumn(all, &column, true);
  growcolumn(all, &column, false);
  return column;
}

// How far each one-up of the layout stands right of the column: the
// difference of across centres to the member nearest it along; members
// are the column itself.
struct zoffsets {
  std::vector<float> across;
  std::vector<uint8_t> member;
};

zoffsets columnoffsets(const std::vector<zrepackup>& all, const zcolumn& column) {
  zoffsets o;
  o.across.assign(all.size(), 0.0f);
  o.member.assign(all.size(), 0);
  if (column.empty()) return o;
  for (size_t k = 0; k < all.size(); ++k) {
    if (incolumn(column, all[k].item)) {
      o.member[k] = 1;
      continue;
    }
    const zrepackup* nearest = &column.front();
    for (const zrepackup& m : column)
      if (std::fabs(centrey(m) - centrey(all[k])) < std::fabs(centrey(*nearest) - centrey(all[k]))) nearest = &m;
    o.across[k] = centrex(all[k]) - centrex(*nearest);
  }
  return o;
}

zcolumn neighbourcolumn(const std::vector<zrepackup>& all, const zoffsets& o, bool right) {
  const zrepackup* best = nullptr;
  float nearest = 0.0f;
  for (size_t k = 0; k < all.size(); ++k) {
    if (o.member[k] != 0) continue;
    const float d = right ? o.across[k] : -o.across[k];
    if (d <= 0.0f) continue;
    if (best == nullptr || d < nearest) {
      best = &all[k];
      nearest = d;
    }
  }
  return best != nullptr ? columnfrom(all, *best) : zcolumn{};
}

zlaydesign* designof(const zlayestim* c, const zrepackup& u) {
  return u.design >= 1 && u.design <= c->ndesigns ? c->designrecs[u.design - 1] : nullptr;
}

// The along gutter a lower one-up keeps from the one above it.
float pairgap(const zlayestim* c, const zrepackup& lower, const zrepackup& upper) {
  if (lower.group < 0 || lower.group >= c->ngroups || upper.group < 0 || upper.group >= kEstMaxGroups) return 0.0f;
  const zlaygroup* g = c->groups[lower.group];
  return g != nullptr ? g->guttery[upper.group] : 0.0f;
}

// The nest the estimator holds for the pair, the follower's turn honoured.
zlaynest* currentpairnest(const zlayestim* c, const zrepackup& lower, const zrepackup& upper) {
  zlaydesign* d = designof(c, lower);
  if (d == nullptr || designof(c, upper) == nullptr) return nullptr;
  const int rev = lower.turned != 0 ? 1 : 0;
  zlaynest* n = d->chosen[rev][upper.design - 1];
  if (n != nullptr && n->followerrev == upper.turned) return n;
  for (n = d->nests[rev][upper.design - 1]; n != nullptr; n = n->next)
    if (n->followerrev == upper.turned) return n;
  return nullptr;
}

// The nest of the lower design's list that the pair stands in becomes its
// current one.
void bindpairnest(const zlayestim* c, const zrepackup& lower, const zrepackup& upper) {
  zlaydesign* d = designof(c, lower);
  if (d == nullptr || designof(c, upper) == nullptr) return;
  const int rev = lower.turned != 0 ? 1 : 0;
  const float dx = upper.tx - lower.tx;
  const float dy = upper.ty - lower.ty - pairgap(c, lower, upper);
  for (zlaynest* n = d->nests[rev][upper.design - 1]; n != nullptr; n = n->next)
    if (n->followerrev == upper.turned && std::fabs(n->across - dx) < 0.005f && std::fabs(n->along - dy) < 0.005f) {
      d->chosen[rev][upper.design - 1] = n;
      return;
    }
}

void moveoneup(zrepackup* u, float dx, float dy) {
  if (dx == 0.0f && dy == 0.0f) return;
  zplacement* p = u->node->header->placement;
  p->transform.tx += dx;
  p->transform.ty += dy;
  u->tx = p->transform.tx;
  u->ty = p->transform.ty;
  includeextent(p->document, u->node, p);
  updateancestors(u->node);
  readextent(u);
}

// The sheet's one-ups and a column's copies of them kept in step.
struct zrepack {
  zlayestim* c;
  std::vector<zrepackup> all;

  zrepackup* find(int item) {
    for (zrepackup& u : all)
      if (u.item == item) return &u;
    return nullptr;
  }
  void move(zcolumn* column, size_t k, float dx, float dy) {
    zrepackup& u = (*column)[k];
    if (zrepackup* a = find(u.item)) {
      moveoneup(a, dx, dy);
      u = *a;
    }
  }
  void movecolumn(zcolumn* column, float dx, float dy) {
    for (size_t k = 0; k < column->size(); ++k) move(column, k, dx, dy);
  }
  void refresh(zcolumn* column) {
    for (zrepackup& u : *column)
      if (const zrepackup* a = find(u.item)) u = *a;
  }
  // One-ups k + 1 .. top brought onto one-up k by their nest.
  void restack(zcolumn* column, size_t k) {
    const zrepackup& lower = (*column)[k];
    const zrepackup& upper = (*column)[k + 1];
    const zlaynest* n = currentpairnest(c, lower, upper);
    if (n == nullptr) return;
    const float dx = lower.tx + n->across - upper.tx;
    const float dy = lower.ty + n->along + pairgap(c, lower, upper) - upper.ty;
    for (size_t j = k + 1; j < column->size(); ++j) move(column, j, dx, dy);
  }
  // The shift across that brings column b against column a.
  float distance(const zcolumn& a, const zcolumn& b) {
    if (b.empty()) return 0.0f;
    if (a.empty()) {
      float low = b.front().extent[0];
      for (const zrepackup& u : b) low = std::min(low, u.extent[0]);
      return c->usable[USE_ACROSSLOW] - low;
    }
    std::vector<zlayposition> positions;
    for (const zcolumn* column : {&a, &b})
      for (const zrepackup& u : *column) {
        if (u.group < 0 || u.group >= c->ngroups || c->groups[u.group] == nullptr) return 0.0f;
        positions.push_back(zlayposition{u.group, u.tx, u.ty, u.turned});
      }
    const int na = static_cast<int>(a.size());
    return compactrows(c, positions.data(), 0, na, static_cast<int>(positions.size()), false, 0.0f);
  }
  // Members of the column by a, the one-ups right of it by a + b.
  void shiftcolumns(const zoffsets& o, float a, float b) {
    for (size_t k = 0; k < all.size(); ++k) {
      const float d = o.member[k] != 0 ? a : o.across[k] > 0.0f ? a + b : 0.0f;
      if (d != 0.0f) moveoneup(&all[k], d, 0.0f);
    }
  }
  // The one-ups outside column A at or right of column K by a.
  void shiftbeyond(const zoffsets& oa, float a, const zoffsets& ok) {
    if (a == 0.0f) return;
    for (size_t k = 0; k < all.size(); ++k)
      if (oa.member[k] == 0 && (ok.member[k] != 0 || ok.across[k] >= 0.0f)) moveoneup(&all[k], a, 0.0f);
  }
  // The one-ups right of column A (as it stood) by a.
  void shiftright(const zoffsets& oa, float a) {
    if (a == 0.0f) return;
    for (size_t k = 0; k < all.size(); ++k)
      if (oa.member[k] == 0 && oa.across[k] > 0.0f) moveoneup(&all[k], a, 0.0f);
  }
};

bool layoutfillsmargins(zdoc_tag* doc, const zlayestim* c) {
  float w = 0.0f, h = 0.0f;
  layoutsheetsize(doc, &w, &h);
  zsize_tag e{};
  const bool have = igetl1size_impl(doc, &e) != 0;
  clearmsg();
  return have && e.xmin < c->margins[0] + 1.0f && e.xmax > w - c->margins[2] - 1.0f && e.ymin < c->margins[1] + 1.0f &&
         e.ymax > h - c->margins[3] - 1.0f;
}

// The sheet round the one-ups, never below the smallest sheet; a layout
// that did not reach its margins keeps a sheet at least as large.
void fitsheettolayout(zdoc_tag* doc, zlayestim* c, zlayout* r, const std::vector<zrepackup>& all, bool fills) {
  float maxx = -1e30f, maxy = -1e30f;
  for (const zrepackup& u : all) {
    maxx = std::max(maxx, u.extent[1]);
    maxy = std::max(maxy, u.extent[3]);
  }
  if (all.empty()) return;
  float w = std::max(maxx + c->usable[USE_ACROSSHIGH], c->usable[USE_MINACROSS]);
  float h = std::max(maxy + c->usable[USE_ALONGHIGH], c->usable[USE_MINALONG]);
  float oldw = 0.0f, oldh = 0.0f;
  layoutsheetsize(doc, &oldw, &oldh);
  clearmsg();
  if (!fills) {
    if (!(w >= oldw + 0.005f)) w = oldw;
    if (!(h >= oldh + 0.005f)) h = oldh;
  }
  r->sizeacross = w;
  r->sizealong = h;
  // Board area is priced per gross sheet, as the cost pass counts it.
  r->boardarea = w * h * static_cast<float>(r->grosssheets);
  const float scale = layoutunitscale(doc);
  setrealvarbyname(doc, "LAY.SHT1.SIZEX", w / scale);
  setrealvarbyname(doc, "LAY.SHT1.SIZEY", h / scale);
  imakesheet_impl(doc);
}

}  // namespace

std::vector<zrepackup> layoutoneups(zdoc_tag* doc) {
  std::vector<zrepackup> all;
  zlayestim* c = getestimatecontext(doc);
  zitemtree* l1 = layoutlayer(doc, ":L1");
  if (l1 == nullptr) return all;
  const zlayout* r = c != nullptr ? getlayout(doc, c->curlayout) : nullptr;
  forsectionentries(l1, [&](zitemtree* node) {
    if (node->kind != TREE_INCLUDE || node->header == nullptr || node->header->placement == nullptr) return true;
    const zplacement* p = node->header->placement;
    const ztransform_tag& t = p->transform;
    zrepackup u{};
    u.item = node->firstnum;
    u.node = node;
    u.document = p->document;
    u.tx = t.tx;
    u.ty = t.ty;
    // Read as the layout records read a reversed position: a one-up across
    // the grain is a quarter turn (its m22 is 0), reversed when its m12 is
    // positive; otherwise reversed when its m22 is negative.
    u.turned = std::fabs(t.m12) > std::fabs(t.m11) ? (t.m12 > 0.0f ? 1 : 0) : (t.m22 < 0.0f ? 1 : 0);
    const size_t k = all.size();
    u.group = r != nullptr && k < static_cast<size_t>(r->nups) && k < kLayMaxUps ? r->positions[k].group : -1;
    if (c != nullptr) {
      const int designs = c->nquant > 1 ? std::min(c->ndesigns, 1) : c->ndesigns;
      for (int d = 0; d < designs; ++d)
        if (c->designrecs[d] != nullptr && c->designrecs[d]->document == p->document) u.design = d + 1;
    }
    readextent(&u);
    all.push_back(u);
    return true;
  });
  return all;
}

std::vector<zrepackup> oneupcolumnof(const std::vector<zrepackup>& all, int item) {
  for (const zrepackup& u : all)
    if (u.item == item) return columnfrom(all, u);
  return {};
}

int findrecordindex(const std::vector<zrepackup>& records, int value) {
  int found = 0;
  for (size_t k = 0; k < records.size(); ++k)
    if (records[k].item == value) found = static_cast<int>(k) + 1;
  return found;
}

int repacklayout(zdoc_tag* doc, int mode, int item, const float* point) {
  zlayestim* c = doc != nullptr ? getestimatecontext(doc) : nullptr;
  if (c == nullptr || point == nullptr) return 0;
  zlayout* r = getlayout(doc, c->curlayout);
  if (r == nullptr) return 0;
  const bool fills = layoutfillsmargins(doc, c);
  zrepack p{c, layoutoneups(doc)};
  zcolumn column = oneupcolumnof(p.all, item);
  const int a = findrecordindex(column, item) - 1;
  if (a < 0) {
    setmsg("LAYITE");
    return 0;
  }
  int b = a;
  const zrepackup* nearest = nullptr;
  if (mode == 2 || mode == 3) {
    for (const zrepackup& u : p.all)
      if (nearest == nullptr || std::hypot(u.refx - point[0], u.refy - point[1]) <
                                    std::hypot(nearest->refx - point[0], nearest->refy - point[1]))
        nearest = &u;
    if (nearest == nullptr) {
      setmsg("LAYITE");
      return 0;
    }
  }
  if (mode == 2) {
    b = findrecordindex(column, nearest->item) - 1;
    if (b < 0) mode = 3;
  }
  const zoffsets offsets = columnoffsets(p.all, column);
  zcolumn left = neighbourcolumn(p.all, offsets, false);
  zcolumn right = neighbourcolumn(p.all, offsets, true);
  if (mode == 1 || mode == 2) {
    // Pairs away from the change keep the nest they stand in; the caller
    // set the nests of the others.
    for (int k = 0; k + 1 < static_cast<int>(column.size()); ++k)
      if (k + 1 < a || k > b) bindpairnest(c, column[k], column[k + 1]);
    if (mode == 2 && a != b) {
      const zrepackup moved = column[a];
      column.erase(column.begin() + a);
      column.insert(column.begin() + b, moved);
    }
    if (c->rightalign == 0) p.move(&column, 0, 0.0f, c->usable[USE_ALONGLOW] - column.front().extent[2]);
    for (size_t k = 0; k + 1 < column.size(); ++k) p.restack(&column, k);
    if (c->rightalign != 0) {
      float low = 1e30f, high = -1e30f;
      for (const zrepackup& u : column) {
        low = std::min(low, u.extent[2]);
        high = std::max(high, u.extent[3]);
      }
      if (r->sizealong > c->usable[USE_ALONGLOW] + (high - low) + c->usable[USE_ALONGHIGH])
        p.movecolumn(&column, 0.0f, r->sizealong - (high + c->usable[USE_ALONGHIGH]));
    }
    p.refresh(&left);
    p.refresh(&right);
    const float e1 = p.distance(left, column);
    const float e2 = p.distance(column, right);
    p.shiftcolumns(offsets, e1, e2);
  } else {
    zcolumn k = columnfrom(p.all, *nearest);
    const zoffsets ok = columnoffsets(p.all, k);
    zcolumn kleft = neighbourcolumn(p.all, ok, false);
    zcolumn kright = neighbourcolumn(p.all, ok, true);
    // Every distance is measured where the columns stood; the gap the
    // column leaves is closed by the one-ups that stood right of it.
    const float w = p.distance(left, right);
    if (centrex(k.front()) > centrex(column[static_cast<size_t>(a)])) {
      const float e1 = p.distance(k, column);
      const float e2 = p.distance(column, kright);
      p.movecolumn(&column, e1, 0.0f);
      for (size_t j = 0; j < p.all.size(); ++j)
        if (ok.member[j] == 0 && ok.across[j] > 0.0f && offsets.member[j] == 0) moveoneup(&p.all[j], e1 + e2, 0.0f);
      p.refresh(&column);
      p.movecolumn(&column, w, 0.0f);
    } else {
      const float e1 = p.distance(kleft, column);
      const float e2 = p.distance(column, k);
      p.movecolumn(&column, e1, 0.0f);
      p.shiftbeyond(offsets, e1 + e2, ok);
    }
    p.shiftright(offsets, w);
  }
  if (!msgok()) return 0;
  fitsheettolayout(doc, c, r, p.all, fills);
  if (!msgok()) return 0;
  if (c->opened == 0) costlayouts(doc, 1, c->layouts);
  clearmsg();
  readsheetlayout(doc, c->curlayout);
  return setcurrentlayout(doc, c->curlayout, true);
}
