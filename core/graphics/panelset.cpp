/*
 * Keeps a design's panels as an array of entries, each owning two item lists, and ties points to
 * them. The set is filled from selected lines or grown by a point, and its line trees are built
 * separately by iGetOverlapPanels_impl. Searches run in the design's own coordinates, while the
 * entries of a mirrored design are held mirrored in x, so points, extents and outlines are turned
 * over when passing between the two. registerpanelpoints relies on registerfillpoint, which lets
 * points on the same panel share a record. Failures travel through the global message code, which
 * several functions clear or restore.
 */
#include "core/graphics/panelset.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/func/exprchecks.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/panellines.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr size_t kPointListMax = 4095;
constexpr size_t kPointWordMax = 255;

bool designmirrored(zdoc_tag* doc) {
  char saved[6];
  // The message code is set aside and put back around the lookup, so a failing read of SIDE
  // neither leaves a message behind nor wipes one that was already pending.
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  float side = 0.0f;
  const bool got = doc != nullptr && varexists(doc, "SIDE") && getrealvarbyname(doc, "SIDE", &side) != 0;
  std::memcpy(gwork->messagecode, saved, 6);
  return got && side < 0.0f;
}

// The y component of the outline's direction at its point nearest to p, and
// the distance to it.
float directionat(const zitem* outline, zcoord_tag p, float* distance) {
  *distance = 1e30f;
  float dy = 0.0f;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag foot{};
    float pos = 0.0f, d = 0.0f;
    // Items for which the projection fails are passed over, and on equal distances the earlier
    // item wins. With no hit at all the distance stays 1e30, which fails the caller's 0.2 limit.
    if (!projpointitem(p, i, &foot, &pos, &d) || std::fabs(d) >= *distance) continue;
    *distance = std::fabs(d);
    const zgeomline& g = asline(i)->geom;
    if (g.radius > 0.0f) {
      // The caller looks only at the sign of dy. A foot 5 to the right of the centre gives 5 for a
      // positive sweep, which runs upward there, and -5 for a negative one.
      const float rx = foot.x - g.centrex;
      dy = g.sweep >= 0.0f ? rx : -rx;  // the tangent (-ry, rx) turned by the sense
    } else {
      dy = g.endy - g.starty;
    }
  }
  return dy;
}

}  // namespace

void freepanelentries(zpanelset* set) {
  if (set == nullptr || set->entries == nullptr) return;
  for (int i = 0; i < set->count; ++i) {
    idelitemlist_impl(&set->entries[i].outline);
    idelitemlist_impl(&set->entries[i].visible);
  }
  // The lists have to go first, because the array holds the only pointers to them. Resetting the
  // pointer and both counts makes a second call do nothing.
  delete[] set->entries;
  set->entries = nullptr;
  set->count = 0;
  set->assigned = 0;
}

void mirrorchain(zitem** list) {
  if (list == nullptr) return;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      zgeomline& g = asline(i)->geom;
      g.startx = -g.startx;
      g.endx = -g.endx;
      g.centrex = -g.centrex;
      // Mirroring turns the sense of an arc, so the sweep changes sign along with the x values.
      g.sweep = -g.sweep;
    } else if (i->type == ITEM_BEZIER) {
      for (zcoord_tag& c : asbezier(i)->p) c.x = -c.x;
    }
  }
  reverseitemlist(list);
}

// The point comes in design coordinates. An entry must pass three tests: its outline lies within
// 0.2 of the point, runs the right way there, and agrees with the loop found in the tree.
int matchpanelatpoint(zdoc_tag* doc, const zpanelset* set, int n, bool mirror, zcoord_tag point) {
  if (set == nullptr || set->entries == nullptr) return -1;
  zfillpanelrequest r;
  r.doc = doc;
  r.tree = set->overlaptree != nullptr ? set->overlaptree : set->tree;
  r.point = point;
  r.filtermode = 2;
  r.countstart = true;
  char text[kFillRefSize];
  r.text = text;
  zitem* loop = nullptr;
  r.outlist = &loop;
  if (r.tree != nullptr || doc != nullptr) igetfillpanelpoint_impl(r);
  // A failed search is no error here: loop stays null, and distance and direction alone decide the
  // match.
  if (!msgok()) clearmsg();
  const zcoord_tag p = mirror ? zcoord_tag{-point.x, point.y} : point;
  int found = -1;
  for (int i = 0; i < n && i < set->count && found < 0; ++i) {
    const zitem* outline = set->entries[i].outline;
    float distance = 0.0f;
    const float dy = directionat(outline, p, &distance);
    if (!(distance < 0.2f)) continue;
    // A counter-clockwise outline runs upward on its right-hand side. Mirroring moves that side to
    // the left, where the outline runs downward, so the sign test is reversed.
    if (mirror ? !(dy < 0.0f) : !(dy >= 0.0f)) continue;
    if (loop != nullptr) {
      // The loop lies in design coordinates, so a mirrored outline is turned back before the
      // comparison. That is done on a copy, which leaves the entry as it was.
      zitem* copy = icopyitemlist_impl(outline, nullptr);
      if (mirror) mirrorchain(&copy);
      const bool same = chainmatches(copy, loop, 0.1f);
      idelitemlist_impl(&copy);
      if (!same) continue;
    }
    found = i;
  }
  idelitemlist_impl(&loop);
  return found;
}

void setpanelsides(zpanelset* set, const int* sides, const float* angles, int k) {
  if (set == nullptr || k > 3 || k < 0) return;
  // The turn that takes side k to 0. For k = 1, a is 3, so side 1 becomes (3 + 1) % 4 = 0, side 2
  // becomes 1 and side 0 becomes 3. Both sides and angles need a value for each entry visited.
  const int a = (4 - k) % 4;
  const int n = set->assigned > 0 ? set->assigned : set->count;
  for (int i = 0; i < n && i < set->count; ++i) {
    zpanelentry& e = set->entries[i];
    const int b = sides[i];
    if (b >= 0 && b <= 3) {
      e.side = (a + b) % 4;
      e.printkind = 1;
    } else if ((b == 4 || b == 5) && e.side >= 0 && e.side <= 5) {
      e.side = b;
      // Top and bottom turn in opposite senses. For k = 1 and a given angle of 0, code 4 gets one
      // quarter turn, 1.571, and code 5 gets three, 4.712, which the loops below bring to -1.571.
      // The result lies above -pi and up to pi.
      const int m = b == 5 ? a : 4 - a;
      float angle = static_cast<float>(m) * 1.5707964f + angles[i];
      while (angle > 3.1415927f) angle -= 6.2831855f;
      while (angle <= -3.1415927f) angle += 6.2831855f;
      e.labelangle = angle;
    }
  }
}

bool parsepointlist(const char* text, std::vector<zcoord_tag>* points) {
  points->clear();
  if (text == nullptr) return true;
  if (std::strlen(text) > kPointListMax) {
    setmsg("UITBUF");
    return false;
  }
  const std::string t = text;
  for (size_t p = 0; p < t.size();) {
    if (t[p] == ' ') {
      ++p;
      continue;
    }
    const size_t end = t.find(' ', p);
    const std::string word = t.substr(p, end == std::string::npos ? std::string::npos : end - p);
    p = end == std::string::npos ? t.size() : end;
    if (word.size() > kPointWordMax) {
      setmsg("UITBUF");
      return false;
    }
    zcoord_tag q{};
    if (evalpointtext(word.c_str(), &q) == 0 || !msgok()) {
      // A message raised by the evaluation itself is kept; UIDINV stands in only when it failed
      // silently.
      if (msgok()) setmsg("UIDINV");
      return false;
    }
    points->push_back(q);
  }
  return true;
}

int iGetSelectOverlapPanels_impl(zdoc_tag* doc, const zenviron* base, const zselitemref* selection, zpanelset* set) {
  if (set == nullptr) return 0;
  const bool mirror = designmirrored(doc);
  std::vector<zitem*> outlines(kMaxPanels, nullptr);
  const int n = iGetSelectPanels_impl(doc, base, selection, outlines.data());
  if (n <= 0) return 0;
  // The pointer is overwritten, so a set that still owns entries must go through freepanelentries
  // first.
  set->entries = new zpanelentry[static_cast<size_t>(n)]();
  for (int i = 0; i < n; ++i) {
    zpanelentry& e = set->entries[i];
    e.outline = outlines[static_cast<size_t>(i)];
    if (mirror) mirrorchain(&e.outline);
    e.printkind = 1;
    e.side = -1;
    // The entry takes over the outline, and visible is a separate copy because freepanelentries
    // frees both lists.
    e.visible = icopyitemlist_impl(e.outline, nullptr);
  }
  set->count = n;
  set->fromselection = 1;
  for (int32_t& w : set->viewslots) w = -1;
  return n;
}

int iFixRepeatPanels_impl(zdoc_tag* doc, const zpanelset* set, std::string* text, std::vector<float>* values) {
  if (doc != nullptr) setcurdoc(doc);
  std::vector<zcoord_tag> points;
  parsepointlist(text->c_str(), &points);
  const int count = static_cast<int>(points.size());
  const int panels = set != nullptr ? (set->assigned > 0 ? set->assigned : set->count) : 0;
  if (count == 0 || panels == 0) return count;
  const bool mirror = designmirrored(doc);
  std::vector<int> entry(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) entry[static_cast<size_t>(i)] = matchpanelatpoint(doc, set, panels, mirror, points[static_cast<size_t>(i)]);
  std::vector<bool> keep(static_cast<size_t>(count), true);
  bool dropped = false;
  // A point gives way to any later one on the same entry: entries 2, 5, 2 drop the first point and
  // return 2. Points that matched no entry, marked -1, are all kept.
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count && keep[static_cast<size_t>(i)]; ++j)
      if (entry[static_cast<size_t>(i)] >= 0 && entry[static_cast<size_t>(i)] == entry[static_cast<size_t>(j)]) {
        keep[static_cast<size_t>(i)] = false;
        dropped = true;
      }
  if (!dropped) return count;
  // The kept words, each with the separator that stood before it.
  std::string out;
  std::vector<float> kept;
  // The values are taken as equal groups in point order: 6 values for 3 points make 2 for each,
  // and word w owns those from w * 2 on.
  const size_t per = values != nullptr && count > 0 ? values->size() / static_cast<size_t>(count) : 0;
  int w = 0;
  for (size_t p = 0; p < text->size() && w < count;) {
    size_t start = p;
    while (p < text->size() && (*text)[p] == ' ') ++p;
    // Words are split at blanks exactly as parsepointlist does it, so word w belongs to point w
    // and to keep[w].
    const size_t end = text->find(' ', p);
    const size_t stop = end == std::string::npos ? text->size() : end;
    if (p >= stop) break;
    if (keep[static_cast<size_t>(w)]) {
      out += text->substr(start, stop - start);
      for (size_t v = 0; v < per; ++v) kept.push_back((*values)[static_cast<size_t>(w) * per + v]);
    }
    ++w;
    p = stop;
  }
  *text = out;
  if (values != nullptr) *values = kept;
  int n = 0;
  for (bool k : keep) n += k ? 1 : 0;
  return n;
}

namespace {

bool findpoint(zpanelset* set, zdoc_tag* doc, zview_tag* view, bool given, zcoord_tag p, zfillpoint* rec) {
  zfillpanelrequest r;
  r.doc = doc;
  r.view = view;
  // Points given by the user are looked up among the overlap additions too, when that tree exists;
  // points made from entries use the plain panel-line tree.
  r.tree = given && set->overlaptree != nullptr ? set->overlaptree : set->tree;
  r.point = p;
  char text[kFillRefSize];
  r.text = text;
  zcoord_tag out{};
  r.outpoint = &out;
  zitem* loop = nullptr;
  r.outlist = &loop;
  igetfillpanelpoint_impl(r);
  // Finding no panel is an ordinary outcome and its message is dropped. UITBUF stays, because
  // callers stop on it.
  if (!msgok() && std::memcmp(gwork->messagecode, "UITBUF", 6) != 0) clearmsg();
  // A reference that the record cannot hold whole is never kept cut short.
  if (loop != nullptr && std::strlen(text) >= sizeof rec->text) {
    idelitemlist_impl(&loop);
    setmsg("UITBUF");
  }
  if (loop == nullptr) return false;
  rec->point = out;  // the crossing on the panel's right-hand side
  std::memcpy(rec->text, text, std::strlen(text) + 1);
  // The record may still hold the loop of an earlier search or of a failed attempt, so that one is
  // released before the new loop moves in. On failure the record is left untouched.
  idelitemlist_impl(&rec->loop);
  rec->loop = loop;
  return true;
}

}  // namespace

int registerfillpoint(zpanelset* set, zcoord_tag point, const zsize_tag* extent, std::vector<zfillpoint>* records,
                      int* counter, zdoc_tag* doc, zview_tag* view) {
  const int f = extent == nullptr ? 1 : 0;
  int inside = -1, same = -1;
  for (int i = 0; i < *counter; ++i) {
    zfillpoint& r = (*records)[static_cast<size_t>(i)];
    // A record without a tree cannot be tested and is skipped. The search notes both the last
    // record around the point and the last one that also has the same flag.
    if (r.tree == nullptr || pointinlooptest(point, r.tree, 0.005f) != 1) continue;
    inside = i;
    if (r.flag == f) same = i;
  }
  // A record of the same origin is reused without a new search. One of the other origin is only a
  // candidate, to be confirmed by comparing loops further down.
  if (same >= 0) return same;
  if (*counter >= kMaxFillPoints) {
    setmsg("UIDSUR");
    return -1;
  }
  // The slot is filled before it is counted. If the search fails, the counter stays and the next
  // call reuses the slot; freefillpoints walks the whole vector, so a loop left there is still
  // released.
  if (static_cast<int>(records->size()) <= *counter) records->resize(static_cast<size_t>(*counter) + 1);
  zfillpoint& rec = (*records)[static_cast<size_t>(*counter)];
  if (!findpoint(set, doc, view, f != 0, point, &rec)) return -1;
  if (inside >= 0 && chainmatches(rec.loop, (*records)[static_cast<size_t>(inside)].loop, 0.1f)) {
    idelitemlist_impl(&rec.loop);
    return inside;
  }
  // An outline strictly inside the panel's extent is an inner loop (a hole
  // or a window): step over it to the right and look again. A step that
  // does not move the point ends the search where it is.
  zcoord_tag start = point;
  for (int guard = 0; extent != nullptr && guard < 1000; ++guard) {
    zsize_tag e{};
    itemlistextent(rec.loop, &e);
    if (!(e.xmin > extent->xmin + 0.005f && e.xmax < extent->xmax - 0.005f && e.ymin > extent->ymin + 0.005f &&
          e.ymax < extent->ymax - 0.005f))
      break;
    zcoord_tag p = start;
    // The test line ends one loop width beyond the loop's right edge, so it is sure to pass it.
    // With p.x = 2 and a loop from 1 to 4 it ends at 2 + 3 + 2 = 7.
    zlineitem* line = newlinexy(p.x, p.y, p.x + (e.xmax - e.xmin) + (e.xmax - p.x), p.y);
    for (zitem* i = rec.loop; i != nullptr; i = i->next) {
      zitem* next = i->next;
      // The item is unlinked so that it is intersected alone, and linked again afterwards to keep
      // the loop whole.
      i->next = nullptr;
      int16_t count = 0;
      intentry hits[kMaxIntEntries];
      intitems(line, i, 0.005f, &count, hits);
      i->next = next;
      // The extra 0.1 puts the point just past the crossed edge, so the next search starts outside
      // this inner loop.
      if (count > 0 && hits[0].x > p.x) p.x = hits[0].x + 0.1f;
    }
    zitem* l = line;
    ideleteitem_impl(&l);
    if (!(p.x > start.x)) break;
    start = p;
    if (!findpoint(set, doc, view, f != 0, p, &rec)) return -1;
  }
  zitem* copy = icopyitemlist_impl(rec.loop, nullptr);
  buildlooptree(&copy, &rec.tree);
  // Without a tree the copy has no other owner and is freed here. Such a record still counts but
  // can never be found by the inside test above.
  if (rec.tree == nullptr) idelitemlist_impl(&copy);
  rec.flag = f;
  return (*counter)++;
}

int registerpanelpoints(zview_tag* view, zdoc_tag* doc, zpanelset* set, int n, const zcoord_tag* given, int ngiven,
                        bool mirror, std::vector<int>* entryrecords, std::vector<int>* givenrecords,
                        std::vector<zfillpoint>* records) {
  // Records are numbered from 0 on each call, so the vector should arrive empty, as freefillpoints
  // leaves it.
  int counter = 0;
  entryrecords->clear();
  givenrecords->clear();
  for (int i = 0; i < n && i < set->count && msgok(); ++i) {
    zitem* copy = icopyitemlist_impl(set->entries[i].outline, nullptr);
    zitemtree* tree = nullptr;
    buildlooptree(&copy, &tree);
    int index = -1;
    if (tree != nullptr) {
      // The extent is copied because the tree is deleted before registerfillpoint reads it.
      zsize_tag e = tree->extent;
      zcoord_tag p{};
      findinsidepointex(tree, false, &p);
      ideletetree_impl(&tree);
      if (!msgok()) clearmsg();
      if (mirror) {
        // Entries are stored mirrored, so the point and the extent go back to design coordinates.
        // The bounds swap as they change sign: 2 to 10 becomes -10 to -2.
        p.x = -p.x;
        const float a = -e.xmax, b = -e.xmin;
        e.xmin = a;
        e.xmax = b;
      }
      index = registerfillpoint(set, p, &e, records, &counter, doc, view);
    } else {
      idelitemlist_impl(&copy);
    }
    // An entry without a record still pushes -1, which keeps the positions in step with the
    // entries.
    entryrecords->push_back(index);
  }
  for (int g = 0; g < ngiven && msgok(); ++g) {
    // A given point sits on the panel's right-hand side, so half a unit to the left brings it
    // inside.
    const zcoord_tag p{given[g].x - 0.5f, given[g].y};
    const int index = registerfillpoint(set, p, nullptr, records, &counter, doc, view);
    entryrecords->push_back(index);
    givenrecords->push_back(index);
  }
  return counter;
}

void freefillpoints(std::vector<zfillpoint>* records) {
  for (zfillpoint& r : *records) {
    idelitemlist_impl(&r.loop);
    if (r.tree != nullptr) ideletetree_impl(&r.tree);
  }
  records->clear();
}

void addpanelatpoint(zdoc_tag* doc, zview_tag* view, const zcoord_tag* points, int n, bool mirror, zpanelset* set) {
  if (set == nullptr || points == nullptr || n < 1) return;
  const zcoord_tag p = points[n - 1];
  if (matchpanelatpoint(doc, set, set->count, mirror, p) >= 0) return;
  if (set->count >= kMaxPanels) {
    setmsg("UIDSUR");
    return;
  }
  zseldata filter;
  iinitseldata_impl(&filter);
  if (view != nullptr) copyselblockkind(&view->viewfilter, &filter, SELK_ITEMS);
  dieruleselfilter(&filter);
  zitemtree* tree = buildpanellinetree(doc, &filter, true);
  idelseldata_impl(&filter);
  zitem* loop = tree != nullptr ? loopatpoint(doc, tree, p, nullptr) : nullptr;
  if (tree != nullptr) ideletetree_impl(&tree);
  if (loop == nullptr) {
    clearmsg();
    // No panel at the point is not treated as an error, and the set stays as it was.
    return;
  }
  if (mirror) mirrorchain(&loop);
  // Copying the entries moves their lists to the new array, so only the old array is deleted, not
  // the outlines. The count goes up last, once the new entry is complete.
  zpanelentry* grown = new zpanelentry[static_cast<size_t>(set->count) + 1]();
  for (int i = 0; i < set->count; ++i) grown[i] = set->entries[i];
  delete[] set->entries;
  set->entries = grown;
  zpanelentry& e = set->entries[set->count];
  e.outline = loop;
  e.visible = icopyitemlist_impl(loop, nullptr);
  e.side = -1;
  ++set->count;
}

void iGetOverlapPanels_impl(zdoc_tag* doc, zview_tag* view, int kind, int flag, zpanelset* set) {
  if (set == nullptr) return;
  zseldata filter;
  panellinefilter(doc, view, &filter);
  set->tree = buildpanellinetree(doc, &filter, false);
  set->overlaptree = nullptr;
  if ((kind == 1 || kind == 3) && flag != 0) {
    // The filter is widened in place, so the plain tree has to be built before this. Where
    // overlaptree stays null, the point searches fall back to tree.
    addoverlayfiltertypes(&filter);
    set->overlaptree = buildpanellinetree(doc, &filter, false);
  }
  idelseldata_impl(&filter);
}
