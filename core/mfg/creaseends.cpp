#include "core/mfg/creaseends.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/search.h"
#include "core/model/view.h"
#include "core/style/ruletypes.h"

namespace {

constexpr float kTouch = 0.005f;

bool iscreasecode(zdoc_tag* doc, int16_t code) {
  int g = code;
  if (isspecialcode(code) && doc != nullptr) {
    const zruletype* r = findruletype(doc, code);
    clearmsg();
    if (r != nullptr && r->gentype != kNoGenericType) g = r->gentype;
  }
  return g == 2 || g == 5 || g == 6 || g == 15 || g == 223 || g == 224 || (g >= 253 && g <= 255);
}

// Position of the point's projection along a line or arc from its start,
// and its distance from it.
float projection(const zgeomline& g, zcoord_tag p, float* distance) {
  float pos = 0.0f;
  if (g.radius > 0.0f) {
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double a = std::atan2(p.y - g.centrey, p.x - g.centrex);
    double turn = (g.sweep >= 0.0f ? 1.0 : -1.0) * (a - a0);
    turn -= 2.0 * 3.14159265358979 * std::floor(turn / (2.0 * 3.14159265358979));
    pos = static_cast<float>(turn * g.radius);
  } else if (g.length > 0.0f) {
    pos = ((p.x - g.startx) * (g.endx - g.startx) + (p.y - g.starty) * (g.endy - g.starty)) / g.length;
  }
  pos = std::fmax(0.0f, std::fmin(pos, g.length));
  zcoord_tag foot{};
  ipointonline_impl(&g, pos, &foot);
  if (distance != nullptr) *distance = std::hypot(foot.x - p.x, foot.y - p.y);
  return pos;
}

float touchingwidth(const std::vector<zgapentry>& list, float at) {
  for (const zgapentry& e : list)
    if (std::fabs(e.position - at) <= e.width / 2 + kTouch) return e.width;
  return 0.0f;
}

// Which end of the crease the point edits, judged by the part of the
// crease inside its channel; with check set the end is editable only when
// that part reaches within 10 of it.
}  // namespace

void creaseendside(zcreaseend* rec, zcoord_tag point, bool check) {
  rec->editable = 1;
  if (rec->crease == nullptr || rec->channelenv.node == nullptr) return;
  zitem* loop = copysectionitems(rec->channelenv.node);
  if (loop != nullptr && rec->channelenv.hastransform)
    for (zitem* i = loop; i != nullptr; i = i->next) itranspitem_impl(&rec->channelenv.transform, i);
  zitem* inside = icopyitem_impl(rec->crease);
  inside->next = nullptr;
  if (loop != nullptr) clipitemsbyloops(loop, nullptr, true, false, 0, true, &inside);
  clearmsg();
  idelitemlist_impl(&loop);
  if (inside == nullptr) {
    rec->editable = 0;
    return;
  }
  const zgeomline& g = asline(rec->crease)->geom;
  float nearedge = g.length, faredge = 0.0f;
  for (zitem* i = inside; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& h = asline(i)->geom;
    for (const zcoord_tag q : {zcoord_tag{h.startx, h.starty}, zcoord_tag{h.endx, h.endy}}) {
      const float at = projection(g, q, nullptr);
      nearedge = std::fmin(nearedge, at);
      faredge = std::fmax(faredge, at);
    }
  }
  idelitemlist_impl(&inside);
  rec->end = projection(g, point, nullptr) > (nearedge + faredge) / 2 ? 1 : 0;
  if (check) rec->editable = rec->end == 1 ? (faredge > g.length - 10.0f ? 1 : 0) : (nearedge < 10.0f ? 1 : 0);
}


int selectcreaseend(zdoc_tag* doc, zview_tag* view, zcoord_tag point, zcreaseend* rec) {
  if (doc == nullptr || rec == nullptr || doc->rootsection == nullptr) return 0;
  float h = 8.0f;
  if (view != nullptr) {
    const ztransform_tag& t = view->disptrans1;
    const float det = std::fabs(t.m11 * t.m22 - t.m12 * t.m21);
    if (det > 1e-12f) h = 8.0f / std::sqrt(det);
  }
  const zenviron& working = view != nullptr && view->workenv.node != nullptr ? view->workenv : doc->workenv;
  if (working.node == nullptr) return 0;
  // The nearest crease within h.
  zlineitem* probe = newlinexy(point.x, point.y, point.x, point.y);
  zsearch* state = nullptr;
  startnearsearch(&working, probe, h, nullptr, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  zitem* best = nullptr;
  zenviron bestenv{};
  float bestdist = 0.0f;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE || !iscreasecode(doc, asline(item)->typecode) || state->environment.depth != 0)
      continue;
    float d = 0.0f;
    projection(asline(item)->geom, point, &d);
    if (d <= h && (best == nullptr || d < bestdist)) {
      best = item;
      bestdist = d;
      icopyenviron_impl(&state->environment, &bestenv);
    }
  }
  clearmsg();
  zitem* p = probe;
  ideleteitem_impl(&p);
  if (best == nullptr) return 0;
  // The reference text must fit whole, or the pick is refused.
  char path[4096] = "";
  getrelativepath(&bestenv, &working, path, sizeof path);
  char text[4200];
  const int n = std::snprintf(text, sizeof text, "(:%s,%4.2f)", path, getitemnumber(best) / 100.0);
  if (n < 0 || n >= kCreaseEndText || std::strlen(path) + 1 >= sizeof path) return 0;
  const int32_t editmode = rec->editmode, dragkind = rec->dragkind;
  *rec = zcreaseend{};
  rec->editmode = editmode;
  rec->dragkind = dragkind;
  rec->point = point;
  const zgeomline& g = asline(best)->geom;
  rec->end = projection(g, point, nullptr) > g.length / 2 ? 1 : 0;
  icopyenviron_impl(&bestenv, &rec->creaseenv);
  rec->crease = best;
  rec->editable = 1;
  // The channel round the crease at the point, when there is one.
  findchannelsection(doc, best, point, false, &rec->channelenv);
  clearmsg();
  creaseendside(rec, point, true);
  if (rec->channelenv.node != nullptr) {
    char channelpath[4096] = "";
    getrelativepath(&rec->channelenv, &working, channelpath, sizeof channelpath);
    const int m = std::snprintf(rec->channeltext, sizeof rec->channeltext, "(:%s,%4.2f)", channelpath,
                                rec->channelenv.node->firstnum / 100.0);
    // A channel reference that does not fit is left out rather than cut.
    if (m < 0 || m >= kCreaseEndText) {
      rec->channeltext[0] = '\0';
      rec->channelenv = zenviron{};
    }
  }
  const zgaplists lists = readgaplists(best);
  const float at = rec->end == 1 ? g.length : 0.0f;
  rec->nickgap = touchingwidth(lists.nicks, at);
  rec->bridgegap = touchingwidth(lists.bridges, at);
  rec->capoffset = rec->nickgap - rec->capposition;
  std::memcpy(rec->creasetext, text, static_cast<size_t>(n) + 1);
  return 1;
}

float dragcreaseend1(zdoc_tag* /*doc*/, zview_tag* /*view*/, zcoord_tag point, zcreaseend* rec) {
  if (rec == nullptr || rec->crease == nullptr || rec->crease->type != ITEM_LINE) return 0.0f;
  const zgeomline& g = asline(rec->crease)->geom;
  const float along = projection(g, point, nullptr);
  const float s = rec->end == 1 ? g.length - along : along;
  rec->dragposition = s;
  float t = s;
  if (rec->dragkind == 1) {
    // No cut was found near the point: the clearance is the position itself.
    rec->cutdistance = s;
    rec->cutclearance = 0.0f;
    t = s;
  } else if (rec->dragkind == 2) {
    t = s - rec->capposition;
  }
  float lower = 0.0f;
  if (rec->dragkind == 2) lower -= rec->capposition;
  if (t < lower) return lower;
  return std::fmin(t, 0.6f * g.length);
}

zitem* dragcreaseend2(zdoc_tag* /*doc*/, int usedragkind, float gap, zcreaseend* rec) {
  if (rec == nullptr) return nullptr;
  float g = gap;
  if (usedragkind != 0) {
    if (rec->dragkind == 1 && std::fabs(rec->cutclearance) > 0.005f)
      g = (gap - rec->cutclearance) * rec->cutdistance / rec->cutclearance + rec->dragposition;
    else if (rec->dragkind == 2)
      g = gap + rec->capposition;
  }
  rec->lastgap = gap;
  if (usedragkind == 0 || rec->editable == 0 || rec->crease == nullptr || rec->crease->type != ITEM_LINE)
    return nullptr;
  zitem* copy = icopyitem_impl(rec->crease);
  copy->next = nullptr;
  zgeomline& line = asline(copy)->geom;
  const float L = line.length;
  const float d = rec->editmode == 0 ? g + rec->capoffset : g;
  if (d <= 0.0f || d >= L) return copy;
  zcoord_tag p{};
  ipointonline_impl(&line, rec->end == 1 ? L - d : d, &p);
  if (line.radius > 0.0f) {
    const float sweep = (L - d) / line.radius;
    const float sign = line.sweep >= 0.0f ? 1.0f : -1.0f;
    if (rec->end == 1) {
      line.endx = p.x;
      line.endy = p.y;
    } else {
      line.startx = p.x;
      line.starty = p.y;
    }
    line.sweep = sign * sweep;
    line.length = L - d;
  } else {
    if (rec->end == 1) {
      line.endx = p.x;
      line.endy = p.y;
    } else {
      line.startx = p.x;
      line.starty = p.y;
    }
    calcgeomlength(&line);
  }
  return copy;
}
