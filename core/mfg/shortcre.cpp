// SHORTCRE: the end gaps of every crease of a design, of one crease end
// named by an item reference, or creases shortened by a length.
#include <algorithm>
#include <cmath>

#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/creaseends.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/handlers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kTouch = 0.005f;

float lengthof(int key, float unit) {
  float v = 0.0f;
  if (haskey(key)) getkeylength(key, unit, &v);
  return v;
}

// The width of the entry that touches the end at distance `at` (0 none).
float touching(const std::vector<zgapentry>& list, float at) {
  for (const zgapentry& e : list)
    if (std::fabs(e.position - at) <= e.width / 2 + kTouch) return e.width;
  return 0.0f;
}

// One crease end set to its gap: edit mode 1 nick, 2 bridge, 3 both; the
// end is the one nearer the point.
void setcreaseend(zdoc_tag* doc, const zenviron* env, int editmode, float bridgevalue, float nickvalue,
                  zcoord_tag point, zlineitem* crease, const zenviron* channel) {
  const zgeomline& g = crease->geom;
  const float L = g.length;
  zcreaseend rec{};
  rec.crease = crease;
  icopyenviron_impl(env, &rec.creaseenv);
  if (channel != nullptr && channel->node != nullptr) icopyenviron_impl(channel, &rec.channelenv);
  rec.end = -1;
  creaseendside(&rec, point, false);
  // An end the channel does not reach is left as it is.
  if (rec.editable == 0) return;
  // Which end: the point's projection beyond the middle picks the last.
  float position = 0.0f;
  if (g.radius > 0.0f) {
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double a = std::atan2(point.y - g.centrey, point.x - g.centrex);
    double turn = (g.sweep >= 0.0f ? 1.0 : -1.0) * (a - a0);
    turn -= 2.0 * 3.14159265358979 * std::floor(turn / (2.0 * 3.14159265358979));
    position = static_cast<float>(turn * g.radius);
  } else if (L > 0.0f) {
    position = ((point.x - g.startx) * (g.endx - g.startx) + (point.y - g.starty) * (g.endy - g.starty)) / L;
  }
  const bool last = rec.end >= 0 ? rec.end == 1 : position > L / 2;
  const bool same = std::fabs(bridgevalue - nickvalue) < 0.005f;
  const float tolerance = 2 * std::max(std::fabs(bridgevalue), std::fabs(nickvalue)) + 0.2f;
  const float J = editmode == 2 ? bridgevalue : nickvalue;
  const zgaplists lists = readgaplists(crease);
  float q = touching(lists.bridges, 0.0f), p = touching(lists.bridges, L);
  float r = touching(lists.nicks, 0.0f), s = touching(lists.nicks, L);
  float& bridge = last ? p : q;
  float& nick = last ? s : r;
  switch (editmode) {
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
  applycreaseends(env, doc, tolerance, crease, 0, q, p, r, s);
}

}  // namespace

void cmdshortcre() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = getdocunitscale();
  float cal = 0.0f;
  if (varexists(doc, "CAL")) getrealvarbyname(doc, "CAL", &cal);
  clearmsg();
  const float caliper = cal * unit;
  const bool widths = haskey(KEY_BRIWIDTH) || haskey(KEY_NICKWIDTH) || haskey(KEY_LENGTHS);
  if (!widths) {
    if (!haskey(KEY_LENGTH)) return;
    const float a = lengthof(KEY_LENGTH, unit);
    if (!msgok()) return;
    zenviron env;
    getcmdsection(&env, 1);
    if (!msgok()) return;
    shortencreases(&env, a);
    return;
  }
  const float e = lengthof(KEY_BRIWIDTH, unit);
  float n = lengthof(KEY_NICKWIDTH, unit);
  if (haskey(KEY_LENGTHS)) n = lengthof(KEY_LENGTHS, unit);
  float a = 0.0f, b = 0.0f, k = 0.0f;
  if (haskey(KEY_TIMES)) {
    const zkeyslot& slot = keyslot(KEY_TIMES);
    if (slot.valuecount >= 1) a = cmdvalue(slot.firstvalue);
    if (slot.valuecount >= 2) b = cmdvalue(slot.firstvalue + 1);
    if (slot.valuecount >= 3) k = cmdvalue(slot.firstvalue + 2);
  }
  if (!msgok()) return;
  const zkeyslot& refs = keyslot(kFreeValuesKey);
  const bool single = haskey(KEY_ITEMREF) || refs.valuecount > 0 || refs.textcount > 0;
  if (!single) {
    zenviron env;
    getcmdsection(&env, 1);
    if (!msgok()) return;
    const bool nickonly = haskey(KEY_NICKWIDTH) && !haskey(KEY_BRIWIDTH);
    const bool bridgeonly = haskey(KEY_BRIWIDTH) && !haskey(KEY_NICKWIDTH) && !haskey(KEY_LENGTHS);
    const int endkind = nickonly ? 1 : bridgeonly ? 2 : 0;
    makecreaseendgaps(doc, &env, nullptr, kGapFixed, endkind, 0, 0.0f, 0.005f, e, n, a, b);
    return;
  }
  if (!haskey(KEY_FROM)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag point{};
  getkeypoint(KEY_FROM, unit, &point);
  if (!msgok()) return;
  zview_tag* view = getcurview();
  zselitemref* list = getkeyitemrefs(kFreeValuesKey, 0, view != nullptr ? &view->workenv : nullptr);
  if (!msgok()) {
    idelselitemlst_impl(&list);
    return;
  }
  zlineitem* crease = nullptr;
  zenviron env{};
  if (list != nullptr && list->ranges != nullptr) {
    icopyenviron_impl(&list->env, &env);
    zitemtree* node = nullptr;
    finditembynum(env.node, list->ranges->from, &node);
    if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_LINE)
      crease = asline(node->item);
  }
  idelselitemlst_impl(&list);
  if (crease == nullptr) {
    setmsg("UILINV");
    return;
  }
  // The channel named by ITEMREF, else the one round the crease at the point.
  zenviron channel{};
  if (haskey(KEY_ITEMREF)) {
    zselitemref* named = getkeyitemrefs(KEY_ITEMREF, 0, view != nullptr ? &view->workenv : nullptr);
    if (!msgok()) {
      idelselitemlst_impl(&named);
      return;
    }
    if (named != nullptr && named->ranges != nullptr) {
      zitemtree* node = nullptr;
      finditembynum(named->env.node, named->ranges->from, &node);
      if (node != nullptr && node->header != nullptr) {
        icopyenviron_impl(&named->env, &channel);
        channel.node = node;
      }
    }
    idelselitemlst_impl(&named);
  }
  float bridgevalue = e, nickvalue = n;
  if (haskey(KEY_NICKWIDTH) && haskey(KEY_TIMES)) {
    nickvalue = rulethickness(crease, doc) * b + caliper * a + n;
    float mainwidth = 0.0f, second = 0.0f, depth = 0.0f;
    if (channel.node != nullptr && k > 0.0f && channelproperties(doc, channel.node, &mainwidth, &second, &depth))
      nickvalue += mainwidth * k;
    clearmsg();
    if (!haskey(KEY_BRIWIDTH)) bridgevalue = nickvalue;
  }
  const int editmode = haskey(KEY_LENGTHS) ? 0 : (haskey(KEY_NICKWIDTH) ? 1 : 0) + (e > 0.0f ? 2 : 0);
  int16_t gap = 0;
  if (haskey(KEY_GAP)) {
    gap = 1;
    if (keyslot(KEY_GAP).valuecount > 0) gap = static_cast<int16_t>(cmdvalue(keyslot(KEY_GAP).firstvalue));
  }
  if (channel.node == nullptr && (gap == 2 || editmode == 0)) {
    findchannelsection(doc, crease, point, true, &channel);
    clearmsg();
  }
  // Gaps from the channel end are set as nicks: the channel's cap is not moved.
  setcreaseend(doc, &env, editmode == 0 ? 1 : editmode, bridgevalue, nickvalue, point, crease, &channel);
}
