/*
 * Picks the crease end a point means, turns drag points into gaps, previews a gap and writes the
 * final one into the design. A pick fills the record the two drag functions share: dragcreaseend1
 * has creaseendtarget store the cut and cap measurements, and dragcreaseend2 uses them to turn the
 * gap back into a position, so they belong in that order. Setting an end builds its own record and
 * frees it again. Previews work on copies, while the record's crease pointer refers to the
 * design's own item.
 */
#include "core/mfg/creaseends.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/arcsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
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
#include "core/model/selfilter.h"
#include "core/model/search.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/mfg/samplecuts.h"
#include "core/style/ruletypes.h"

namespace {

constexpr float kTouch = 0.005f;

// A special code counts by its rule's generic type when it has one; with no document, no rule or
// no generic type the code itself is compared. clearmsg drops whatever message the lookup left.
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
    // The angle is measured in the arc's own direction and wrapped into one full turn. A
    // counterclockwise arc starting at 170 degrees and a point at -170 give -340, which wraps to
    // 20 degrees; with radius 10 that is 3.49 along.
    double turn = (g.sweep >= 0.0f ? 1.0 : -1.0) * (a - a0);
    turn -= 2.0 * 3.14159265358979 * std::floor(turn / (2.0 * 3.14159265358979));
    pos = static_cast<float>(turn * g.radius);
  } else if (g.length > 0.0f) {
    pos = ((p.x - g.startx) * (g.endx - g.startx) + (p.y - g.starty) * (g.endy - g.starty)) / g.length;
  }
  // Clamping makes the distance one to the item itself, not to its extension: for a line from 0,0
  // to 10,0 the point 13,4 projects to 13, is held at 10 and lies 5 away.
  pos = std::fmax(0.0f, std::fmin(pos, g.length));
  zcoord_tag foot{};
  ipointonline_impl(&g, pos, &foot);
  if (distance != nullptr) *distance = std::hypot(foot.x - p.x, foot.y - p.y);
  return pos;
}

// Gap positions are middles, so a gap 2 wide at position 1 reaches the end at 0. The first one
// that touches decides, and 0 stands for no gap there.
float touchingwidth(const std::vector<zgapentry>& list, float at) {
  for (const zgapentry& e : list)
    if (std::fabs(e.position - at) <= e.width / 2 + kTouch) return e.width;
  return 0.0f;
}

// Which end of the crease the point edits, judged by the part of the
// crease inside its channel; with check set the end is editable only when
// that part reaches within 10 of it.
}  // namespace

// Clips a copy of the crease to the placed channel outline and compares the point with the middle
// of what is left, not with the middle of the crease. Without a channel the record's end stays as
// the caller set it.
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
  // For a crease 100 long with the channel covering 0 to 40 the middle is 20, so a point at 30
  // means the last end. With check set that end is then refused, because 40 does not reach past
  // 90.
  rec->end = projection(g, point, nullptr) > (nearedge + faredge) / 2 ? 1 : 0;
  if (check) rec->editable = rec->end == 1 ? (faredge > g.length - 10.0f ? 1 : 0) : (nearedge < 10.0f ? 1 : 0);
}


namespace {

int generictype(zdoc_tag* doc, int16_t code) {
  int g = code;
  if (isspecialcode(code) && doc != nullptr) {
    const zruletype* r = findruletype(doc, code);
    clearmsg();
    if (r != nullptr && r->gentype != kNoGenericType) g = r->gentype;
  }
  return g;
}

bool ischannelcode(zdoc_tag* doc, int16_t code) {
  const int g = generictype(doc, code);
  return g == 100 || g == 101;
}

// The distance to the part of a crease that shows: the nicks touching its
// ends are left off.
float visibledistance(const zitem* crease, zcoord_tag p) {
  const zgeomline& g = asline(crease)->geom;
  const zgaplists lists = readgaplists(crease);
  float from = 0.0f, to = g.length;
  for (const zgapentry& e : lists.nicks) {
    if (std::fabs(e.position) <= e.width / 2 + kTouch) from = std::fmax(from, e.position + e.width / 2);
    if (std::fabs(e.position - g.length) <= e.width / 2 + kTouch) to = std::fmin(to, e.position - e.width / 2);
  }
  // Nicks that overlap leave nothing showing and would put the range the wrong way round. Two
  // nicks 6 wide at 3 and 7 on a crease 10 long give from 6 and to 4; both become 5.
  if (from > to) from = to = (from + to) / 2;
  float at = projection(g, p, nullptr);
  at = std::fmax(from, std::fmin(at, to));
  zcoord_tag foot{};
  ipointonline_impl(&g, at, &foot);
  return std::hypot(foot.x - p.x, foot.y - p.y);
}

// The section's items in place.
zitem* placedsectionitems(const zenviron& env) {
  zitem* list = copysectionitems(env.node);
  if (env.hastransform)
    for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&env.transform, i);
  return list;
}

// The crease that runs longest inside the channel near the point, within
// the reach.
zitem* creaseinchannel(zdoc_tag* doc, const zenviron& working, const zenviron& channel, zcoord_tag point,
                       float reach, zenviron* creaseenv) {
  zitem* loop = placedsectionitems(channel);
  zlineitem* probe = newlinexy(point.x, point.y, point.x, point.y);
  zseldata filter;
  parsetypeset(&filter, "0..2,1000..", "2,5,6,15,223,224,254,255");
  zsearch* state = nullptr;
  startnearsearch(&working, probe, reach, &filter, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  zitem* best = nullptr;
  float bestscore = 0.0f;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE || state->environment.depth != 0 || !iscreasecode(doc, asline(item)->typecode))
      continue;
    float d = 0.0f;
    projection(asline(item)->geom, point, &d);
    if (d > reach + 1.0f) continue;
    zitem* inside = icopyitem_impl(item);
    inside->next = nullptr;
    clipitemsbyloops(loop, nullptr, true, false, 0, true, &inside);
    // The lowest score wins: distance from the point, less a tenth of the length inside the
    // channel, counted up to 10. A crease 1.5 away with 12 inside scores 0.5 and beats one 0.8
    // away with 2 inside, which scores 0.6.
    const float score = d - 0.1f * std::fmin(listlength(inside), 10.0f);
    idelitemlist_impl(&inside);
    if (best == nullptr || score < bestscore) {
      best = item;
      bestscore = score;
      icopyenviron_impl(&state->environment, creaseenv);
    }
  }
  clearmsg();
  idelseldata_impl(&filter);
  zitem* p = probe;
  ideleteitem_impl(&p);
  idelitemlist_impl(&loop);
  return best;
}

}  // namespace

// Refusals differ in what they leave behind. With nothing in reach, or a reference text that does
// not fit, the record is untouched; a channel hit without a usable crease empties it but for edit
// mode, drag kind and the new point.
int selectcreaseend(zdoc_tag* doc, zview_tag* view, zcoord_tag point, zcreaseend* rec) {
  if (doc == nullptr || rec == nullptr || doc->rootsection == nullptr) return 0;
  float h = 8.0f;
  if (view != nullptr) {
    const ztransform_tag& t = view->disptrans1;
    const float det = std::fabs(t.m11 * t.m22 - t.m12 * t.m21);
    // The root of the determinant is the view's mean scale, so the reach stays 8 on screen: at
    // scale 2 it is 4 in the design. A collapsed transform keeps the plain 8.
    if (det > 1e-12f) h = 8.0f / std::sqrt(det);
  }
  const zenviron& working = view != nullptr && view->workenv.node != nullptr ? view->workenv : doc->workenv;
  if (working.node == nullptr) return 0;
  // The nearest crease or channel item within h.
  zlineitem* probe = newlinexy(point.x, point.y, point.x, point.y);
  zseldata filter;
  parsetypeset(&filter, "0..2,9,1000..", "2,5,6,15,100,101,223,224,254,255");
  zsearch* state = nullptr;
  startnearsearch(&working, probe, h, &filter, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  zitem* best = nullptr;
  zenviron bestenv{};
  float bestdist = 0.0f;
  bool channelpick = false;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE || state->environment.depth != 0) continue;
    const int16_t code = asline(item)->typecode;
    const bool channel = ischannelcode(doc, code);
    if (!channel && !iscreasecode(doc, code)) continue;
    float d = 0.0f;
    if (channel)
      projection(asline(item)->geom, point, &d);
    else
      d = visibledistance(item, point);
    if (d <= h && (best == nullptr || d < bestdist)) {
      best = item;
      bestdist = d;
      channelpick = channel;
      icopyenviron_impl(&state->environment, &bestenv);
    }
  }
  clearmsg();
  idelseldata_impl(&filter);
  zitem* p = probe;
  ideleteitem_impl(&p);
  if (best == nullptr) return 0;
  const int32_t editmode = rec->editmode, dragkind = rec->dragkind;
  auto cleared = [&] {
    // The lists have to be freed before the record is overwritten, or their pointers would be
    // lost.
    releasecreaseend(rec);
    *rec = zcreaseend{};
    rec->editmode = editmode;
    rec->dragkind = dragkind;
    rec->point = point;
  };
  zenviron channelenv{};
  if (channelpick) {
    // A pick on a channel takes the crease that runs longest inside it.
    icopyenviron_impl(&bestenv, &channelenv);
    zitem* outline = placedsectionitems(channelenv);
    float w = 0.0f, second = 0.0f;
    const bool measures = measurechannel(outline, &w, &second, nullptr);
    clearmsg();
    idelitemlist_impl(&outline);
    best = measures ? creaseinchannel(doc, working, channelenv, point, 3 * w + h, &bestenv) : nullptr;
    if (best == nullptr) {
      cleared();
      return 0;
    }
  }
  // The reference text must fit whole, or the pick is refused.
  char path[4096] = "";
  getrelativepath(&bestenv, &working, path, sizeof path);
  char text[4200];
  // The item number is written divided by 100: 1250 becomes 12.50. The text is made before cleared
  // runs, so that a refusal can still leave the old record alone.
  const int n = std::snprintf(text, sizeof text, "(:%s,%4.2f)", path, getitemnumber(best) / 100.0);
  if (n < 0 || n >= kCreaseEndText || std::strlen(path) + 1 >= sizeof path) return 0;
  cleared();
  const zgeomline& g = asline(best)->geom;
  rec->end = projection(g, point, nullptr) > g.length / 2 ? 1 : 0;
  icopyenviron_impl(&bestenv, &rec->creaseenv);
  rec->crease = best;
  rec->editable = 1;
  if (channelpick) {
    icopyenviron_impl(&channelenv, &rec->channelenv);
  } else {
    // The channel round the crease at the point, when there is one.
    findchannelsection(doc, best, point, false, &rec->channelenv);
    clearmsg();
  }
  creaseendside(rec, point, true);
  const zgaplists lists = readgaplists(best);
  const float at = rec->end == 1 ? g.length : 0.0f;
  rec->nickgap = touchingwidth(lists.nicks, at);
  rec->bridgegap = touchingwidth(lists.bridges, at);
  std::memcpy(rec->creasetext, text, static_cast<size_t>(n) + 1);
  if (rec->channelenv.node != nullptr) {
    // Named like the crease: the path of the section that holds the channel
    // section, and the channel section's own number in it, so that the text
    // given back as ITEMREF names the section and not one of its items.
    char channelpath[4096] = "";
    getrelativepath(&rec->channelenv, &working, channelpath, sizeof channelpath);
    if (char* last = std::strrchr(channelpath, ':')) *last = '\0';
    else channelpath[0] = '\0';
    const int m = std::snprintf(rec->channeltext, sizeof rec->channeltext, "(:%s,%4.2f)", channelpath,
                                rec->channelenv.node->firstnum / 100.0);
    // A channel whose cap is not found, or whose reference does not fit, is
    // left out rather than cut.
    if (m < 0 || m >= kCreaseEndText || locatechannelend(rec) < 0) {
      // The pick still succeeds, as a crease without a channel: the emptied environment is what
      // later tests of its node see.
      rec->channeltext[0] = '\0';
      rec->channelenv = zenviron{};
      releasecreaseend(rec);
    }
  }
  return 1;
}

float dragcreaseend1(zdoc_tag* doc, zview_tag* view, zcoord_tag point, zcreaseend* rec) {
  if (rec == nullptr || rec->crease == nullptr || rec->crease->type != ITEM_LINE) return 0.0f;
  const float L = asline(rec->crease)->geom.length;
  const float t = creaseendtarget(doc, view != nullptr ? &view->viewfilter : nullptr, rec, point);
  float lower = 0.0f;
  if (rec->endcap != nullptr) {
    zcoord_tag cs{}, ce{};
    chainends(rec->endcap, &cs, &ce);
    // The cap may go half its chord past the crease's end, -2 for a chord of 4. Drag kind 2 counts
    // gaps from the cap, so the bound shifts by the cap position: with the cap at 3 it becomes -5,
    // which dragcreaseend2 turns back into -2.
    lower = -std::hypot(ce.x - cs.x, ce.y - cs.y) / 2;
  }
  if (rec->dragkind == 2) lower -= rec->capposition;
  if (t < lower) return lower;
  return std::fmin(t, 0.6f * L);
}

zitem* dragcreaseend2(zdoc_tag* /*doc*/, int usedragkind, float gap, zcreaseend* rec) {
  if (rec == nullptr) return nullptr;
  float g = gap;
  if (usedragkind != 0) {
    // The wanted change in clearance is scaled to a distance along the crease and added to the
    // drag position. Clearance 2, cut distance 4, drag position 10 and gap 3 give 12. With a
    // clearance near zero the quotient is useless, so the gap is taken as it is.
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
  // In edit mode 0 the gap places the channel's cap, and the crease end lies capoffset from it, as
  // in setcreaseend. Outside 0 to L the copy keeps its full length.
  const float d = rec->editmode == 0 ? g + rec->capoffset : g;
  if (d > 0.0f && d < L) {
    zcoord_tag p{};
    ipointonline_impl(&line, rec->end == 1 ? L - d : d, &p);
    setgeomlineend(rec->end == 1 ? 1 : 2, &p, &line);
  }
  if (rec->editmode == 0 && rec->endcap != nullptr) copy->next = movechannelend(rec, creaseendpoint(rec, g), true);
  return copy;
}

namespace {

// The channel's end cap moved to distance J along the crease: the channel
// section's items become the left side, the moved cap, the right side and
// the rest of the outline, recorded for undo.
void movechannelcap(zdoc_tag* doc, zcreaseend* rec, float J) {
  zitem* list = movechannelend(rec, creaseendpoint(rec, J), true);
  if (list == nullptr) return;
  // A copy, because the record still owns its rest list and releasecreaseend frees it later.
  iappitemlist_impl(icopyitemlist_impl(rec->outlinerest, nullptr), &list);
  mergechain(list, 3, 0.01f);
  flattenarcs(list);
  clearmsg();
  if (rec->channelenv.hastransform) {
    // The outline was built in the crease's coordinates and has to go back into those of the
    // section.
    const ztransform_tag back = invertedtrans(rec->channelenv.transform);
    for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&back, i);
  }
  int count = 0;
  for (zitem* i = list; i != nullptr; i = i->next) ++count;
  // Steps of 100 are used as long as they fit under 30000: 300 items still get them, 301 are
  // numbered 1, 2, 3. The undo range below covers the same 1 to 30000, saved before the
  // replacement and recorded after it.
  const int step = count > 0 && count * 100 <= 30000 ? 100 : 1;
  int number = step;
  for (zitem* i = list; i != nullptr; i = i->next, number += step)
    asline(i)->itemnum = static_cast<uint16_t>(std::min(number, 30000));
  zitemtree* section = rec->channelenv.node;
  const bool undo = doc != nullptr && doc->undo.recording != 0;
  if (undo) undosaverangein(nullptr, doc, section, 1, 30000);
  replacesectionitems(doc, section, list);
  if (undo) undorecordrangein(nullptr, doc, section, 1, 30000);
}

}  // namespace

void setcreaseend(zdoc_tag* doc, const zseldata* filter, int editmode, int dragkind, float bridgevalue,
                  float nickvalue, zcoord_tag point, const zenviron* channel, const zenviron* creaseenv,
                  zlineitem* crease) {
  if (crease == nullptr || creaseenv == nullptr) return;
  const float L = crease->geom.length;
  zcreaseend rec{};
  rec.editmode = editmode;
  rec.dragkind = dragkind;
  rec.point = point;
  rec.crease = crease;
  icopyenviron_impl(creaseenv, &rec.creaseenv);
  if (channel != nullptr && channel->node != nullptr) icopyenviron_impl(channel, &rec.channelenv);
  rec.end = projection(crease->geom, point, nullptr) > L / 2 ? 1 : 0;
  creaseendside(&rec, point, false);
  // An end the channel does not reach is left as it is.
  if (rec.editable == 0) return;
  const bool same = std::fabs(bridgevalue - nickvalue) < 0.005f;
  const float tolerance = 2 * std::max(std::fabs(bridgevalue), std::fabs(nickvalue)) + 0.2f;
  const float t = editmode == 2 ? bridgevalue : nickvalue;
  const zgaplists lists = readgaplists(crease);
  float q = touchingwidth(lists.bridges, 0.0f), p = touchingwidth(lists.bridges, L);
  float r = touchingwidth(lists.nicks, 0.0f), s = touchingwidth(lists.nicks, L);
  // Both names refer to the edited end's own variables, so the later assignments change that end
  // while the other end's widths reach applycreaseends as they were read.
  float& bridge = rec.end == 1 ? p : q;
  float& nick = rec.end == 1 ? s : r;
  rec.nickgap = nick;
  rec.bridgegap = bridge;
  const bool located = rec.channelenv.node != nullptr && locatechannelend(&rec) >= 0;
  // The gap along the crease: with snapping, t is the clearance wanted from
  // the cut, reached after two correction steps.
  const float s1 = creaseendtarget(doc, filter, &rec, creaseendpoint(&rec, t));
  float J = 0.0f;
  if (dragkind == 1 && std::fabs(rec.cutclearance) > 0.005f) {
    // The first measurement at t corrects the position by the ratio of distance to clearance, the
    // second corrects what remains. With t 2, s1 1 and a ratio of 2, K is 4; if 2 is measured
    // there, J stays 4.
    const float K = (t - s1) * rec.cutdistance / rec.cutclearance + t;
    const float s2 = creaseendtarget(doc, filter, &rec, creaseendpoint(&rec, K));
    const float ratio = std::fabs(rec.cutclearance) < 0.005f ? 1.0f : rec.cutdistance / rec.cutclearance;
    J = (t - s2) * ratio + K;
  } else if (std::fabs(rec.cutclearance) < 0.005f && rec.capposition < 0.0f) {
    J = rec.capposition + t;
  } else {
    // Adds what the point at t fell short by: t 3 measured as 1.5 gives 4.5.
    J = 2 * t - s1;
  }
  // One undo step for the crease and its channel.
  if (doc != nullptr) openundostep(doc);
  if (editmode == 0 && located) movechannelcap(doc, &rec, J);
  switch (editmode) {
    case 0: {
      // Decided before nick changes: a bridge that matched the nick so far, or is asked to match
      // it, follows it.
      const bool pair = same || std::fabs(bridge - nick) <= 0.005f;
      nick = rec.capoffset + J;
      if (pair) bridge = nick;
      break;
    }
    case 2:
      bridge = J;
      break;
    case 3:
      nick = J;
      bridge = same ? J : bridgevalue;
      break;
    default:
      nick = J;
      if (same) bridge = J;
      break;
  }
  releasecreaseend(&rec);
  applycreaseends(creaseenv, doc, tolerance, crease, 0, q, p, r, s);
}
