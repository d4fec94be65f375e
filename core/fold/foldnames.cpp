/*
 * Reads the fold names saved as variables of a flat design, ties them to the fold lines recorded
 * in a table, and finds the recorded line under a given item. The names are read first and passed
 * to the recording step, which fills two parallel lists, so entry k of one belongs to entry k of
 * the other. Both searches take candidates from the table's box lookup and then measure real
 * distances.
 */
#include "core/fold/foldnames.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "core/fold/itemgrid.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Design numbers beyond this are not looked for: a count variable per
// design, so a damaged design cannot make the walk endless.
constexpr int kMaxSavedDesigns = 32767;
// Also keeps the fold index within the int16_t it is stored in.
constexpr int kMaxSavedFolds = 32767;

zcoord_tag startpt(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}

zcoord_tag endpt(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

bool lineorarc(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

zcoord_tag middleof(const zitem* i) {
  zcoord_tag m{};
  if (lineorarc(i)) {
    ipointonline_impl(&asline(i)->geom, asline(i)->geom.length * 0.5f, &m);
  } else {
    pointalongoffset(i, &m, listlength(i) * 0.5f, 0.0f);
  }
  return m;
}

// Clamped distance from the point to the item; 1e11 when it has none.
float distanceto(zcoord_tag p, const zitem* i) { return iperplinedist_impl(p, i); }

// The first design has no number in its prefix: fold 5 of design 1 is "FOLDA.I5$", of design 3
// "FOLDA.D3.I5$".
std::string prefixof(int d) {
  if (d <= 1) return "FOLDA.";
  return "FOLDA.D" + std::to_string(d) + ".";
}

}  // namespace

std::vector<zfoldname> readfoldnames(zdoc_tag* design) {
  std::vector<zfoldname> out;
  if (design == nullptr) return out;
  for (int d = 1; d <= kMaxSavedDesigns; ++d) {
    const std::string prefix = prefixof(d);
    const std::string count = prefix + "NFOLDS";
    float n = 0.0f;
    if (!varexists(design, count.c_str()) || getrealvarbyname(design, count.c_str(), &n) == 0) break;
    // An unusable count skips this design only, while a missing one ends the walk.
    if (!std::isfinite(n)) continue;
    // Clamped before the cast, since converting an out-of-range float to int is undefined.
    const int folds = n < 0.0f ? 0 : n > kMaxSavedFolds ? kMaxSavedFolds : static_cast<int>(n);
    for (int i = 1; i <= folds; ++i) {
      const std::string var = prefix + "I" + std::to_string(i) + "$";
      // A gap is passed over and later folds keep their own numbers: with a count of 3 and no I2$,
      // entries 1 and 3 remain.
      if (!varexists(design, var.c_str())) continue;
      char b[kVarTextSize + 1] = {};
      if (gettextvarbyname(design, var.c_str(), b, kVarTextSize) == 0) continue;
      out.push_back(zfoldname{static_cast<int16_t>(i), static_cast<int16_t>(d), b});
    }
  }
  clearmsg();
  return out;
}

const zfoldname* findfoldname(const std::string& text, const std::vector<zfoldname>& list) {
  for (const zfoldname& e : list)
    if (e.name == text) return &e;
  return nullptr;
}

const zfoldname* findfoldbasename(const std::string& text, const std::vector<zfoldname>& list) {
  for (const zfoldname& e : list) {
    const size_t hash = e.name.rfind('#');
    // "A#1#2" gives "A#1", and "#2" stays whole.
    const std::string base = hash != std::string::npos && hash > 0 ? e.name.substr(0, hash) : e.name;
    if (base == text) return &e;
  }
  return nullptr;
}

zfoldlinetable::zfoldlinetable() = default;

zfoldlinetable::~zfoldlinetable() {
  // The table owns its copies; each was cut from its chain when recorded, so this frees one item
  // at a time.
  for (zitem* i : lines) idelitemlist_impl(&i);
}

std::vector<int> zfoldlinetable::near(const zitem* item, float pad) const {
  std::vector<int> out;
  constexpr size_t kSmall = 32;
  if (lines.size() <= kSmall || item == nullptr) {
    for (size_t k = 0; k < lines.size(); ++k) out.push_back(static_cast<int>(k));
    return out;
  }
  // The line count is the only sign that the grid is stale, so lines may be appended but not
  // replaced in place.
  if (grid_ == nullptr || gridlines_ != lines.size()) {
    // Beziers too: the grid of boxes takes every kind of line.
    std::vector<zsize_tag> boxes(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] != nullptr) iitemextent_impl(lines[k], &boxes[k]);
      else boxes[k] = zsize_tag{1e30f, -1e30f, 1e30f, -1e30f};
    }
    grid_.reset();
    grid_ = std::make_unique<zitemgrid>(boxes);
    gridlines_ = lines.size();
  }
  zsize_tag b{};
  iitemextent_impl(item, &b);
  return grid_->near(b, pad);
}

void zfoldlinetable::record(const std::string& name, const zitem* line, const std::vector<zfoldname>& saved) {
  zfoldname e;
  e.name = name;
  const zfoldname* found = findfoldname(name, saved);
  // An exact name wins over one that matches only without its '#' suffix; with neither, index and
  // design stay 0.
  if (found == nullptr) found = findfoldbasename(name, saved);
  if (found != nullptr) {
    e.index = found->index;
    e.design = found->design;
  }
  names.push_back(e);
  zitem* copy = icopyitem_impl(line);
  copy->next = nullptr;
  lines.push_back(copy);
}

int matchfoldline(const zfoldlinetable& table, const zitem* item, int* second) {
  if (second != nullptr) *second = -1;
  if (item == nullptr) return -1;
  const size_t n = std::min(table.lines.size(), table.names.size());
  const zcoord_tag m = middleof(item);
  int result = -1, other = -1;
  // Every match below lies within 0.05 of the item.
  const std::vector<int> nearby = table.near(item, 0.06f);
  // A recorded line lying wholly on the item is tried first. Its middle is tested as well as its
  // ends, because two arcs can share ends and bulge differently.
  if (lineorarc(item)) {
    for (size_t c = 0; c < nearby.size() && result < 0; ++c) {
      const size_t k = static_cast<size_t>(nearby[c]);
      if (k >= n) break;
      const zitem* t = table.lines[k];
      if (!lineorarc(t) || table.names[k].index <= 0) continue;
      if (distanceto(startpt(t), item) < 0.02f && distanceto(endpt(t), item) < 0.02f &&
          distanceto(middleof(t), item) < 0.02f)
        result = static_cast<int>(k);
    }
  }
  zcoord_tag probe = m;
  if (lineorarc(item)) {
    const zgeomline& g = asline(item)->geom;
    // An item 10 long is probed at 3, one 4 long at 2, which is its middle.
    ipointonline_impl(&g, std::min(g.length * 0.5f, 3.0f), &probe);
  }
  // The middle is tried only when the first probe found nothing.
  for (int pass = 0; pass < 2 && result < 0; ++pass) {
    const zcoord_tag p = pass == 0 ? probe : m;
    for (size_t c = 0; c < nearby.size() && other < 0; ++c) {
      const size_t k = static_cast<size_t>(nearby[c]);
      // Candidates come in ascending order, so the rest would be out of range too.
      if (k >= n) break;
      const zitem* t = table.lines[k];
      bool match = false;
      if (lineorarc(t) && lineorarc(item)) {
        zcoord_tag q{};
        float pos = 0.0f, dist = 1e10f;
        // The foot must lie more than 0.1 inside both ends, so a line that merely touches the item
        // at its tip does not match.
        match = projpointitemdist(t, p, &q, &pos, &dist) && std::fabs(dist) < 0.02f && pos > 0.1f &&
                pos < asline(t)->geom.length - 0.1f;
      } else {
        match = distanceto(m, t) < 0.05f;
      }
      if (!match) continue;
      if (result < 0) result = static_cast<int>(k);
      else other = static_cast<int>(k);
    }
  }
  if (second != nullptr) *second = other;
  return result;
}

bool designitemreversed(const zfoldlinetable& table, const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return false;
  const zcoord_tag s = startpt(item), e = endpt(item), m = middleof(item);
  const int16_t rule = static_cast<const zitemhdr*>(item)->typecode;
  zsize_tag box{};
  iitemextent_impl(item, &box);
  constexpr float kNear = 0.005f;
  const float reach = 2 * kNear;
  bool reversed = false;
  for (int k : table.near(item, 2 * reach)) {
    const zitem* t = table.lines[static_cast<size_t>(k)];
    if (t == nullptr || (t->type != ITEM_LINE && t->type != ITEM_BEZIER)) continue;
    if (static_cast<const zitemhdr*>(t)->typecode != rule) continue;
    zsize_tag tb{};
    iitemextent_impl(t, &tb);
    // The lookup used a wider pad (0.02), so the boxes are compared again at 0.01.
    if (tb.xmin > box.xmax + reach || tb.xmax < box.xmin - reach || tb.ymin > box.ymax + reach ||
        tb.ymax < box.ymin - reach)
      continue;
    const zcoord_tag q = middleof(t);
    if (!((std::fabs(q.x - m.x) < kNear && std::fabs(q.y - m.y) < kNear) || distanceto(q, item) < kNear)) continue;
    const zcoord_tag st = startpt(t);
    // For a table line from (0,0) to (10,0) and an item from (10,0) to (0,0), the distances are 0
    // and 10, so it is reversed. Equal distances, as on a closed item, count as not reversed.
    reversed = pointdistance(st, e) < pointdistance(st, s);
  }
  return reversed;
}
