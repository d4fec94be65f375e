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
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// An absent key reads as 0, the same as a typed zero, so callers that must tell them apart ask
// haskey themselves. They also test msgok after the reads, since no error is returned here.
float lengthof(int key, float unit) {
  float v = 0.0f;
  if (haskey(key)) getkeylength(key, unit, &v);
  return v;
}

}  // namespace

// The keys choose one of three routes. With no width key, LENGTH shortens the creases of the
// command's section. With a width but no item reference, end gaps are made for that whole section.
// With a reference, one crease end is set at the FROM point.
void cmdshortcre() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = getdocunitscale();
  float cal = 0.0f;
  if (varexists(doc, "CAL")) getrealvarbyname(doc, "CAL", &cal);
  // A design without CAL, or one whose value can't be read, goes on with the caliper at 0 unless a
  // value was stored, and with no message left to fail the msgok tests below.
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
  // LENGTHS takes precedence over NICKWIDTH when both are given.
  if (haskey(KEY_LENGTHS)) n = lengthof(KEY_LENGTHS, unit);
  float a = 0.0f, b = 0.0f, k = 0.0f;
  // Up to three factors are read in order; those not typed stay 0 and so add nothing to the nick
  // value reckoned below.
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
    // NICKWIDTH without BRIWIDTH gives end kind 1, BRIWIDTH alone gives 2, and both together or
    // LENGTHS alone give 0.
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
    // The environment is copied out because the list is freed before it is used. Only the first
    // number of the first range counts, and it must name a line item; anything else leaves the
    // crease null and ends in UILINV.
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
    // The factors apply to caliper, rule thickness and channel width in that order. With factors
    // 2, 1.5 and 0.5, caliper 0.5, thickness 2, typed width 0.1 and main width 3, the nick is 3 +
    // 1 + 0.1 = 4.1, then 5.6 with the channel's share.
    nickvalue = rulethickness(crease, doc) * b + caliper * a + n;
    float mainwidth = 0.0f, second = 0.0f, depth = 0.0f;
    if (channel.node != nullptr && k > 0.0f && channelproperties(doc, channel.node, &mainwidth, &second, &depth))
      nickvalue += mainwidth * k;
    clearmsg();
    // This copy also decides the edit mode below: a positive reckoned nick without BRIWIDTH gives
    // 1 + 2 = 3, while a plain NICKWIDTH gives 1 and a plain positive BRIWIDTH gives 2.
    if (!haskey(KEY_BRIWIDTH)) bridgevalue = nickvalue;
  }
  // A gap reckoned from the factors is the bridge's as well: the end's
  // bridge is set with its nick.
  const int editmode = haskey(KEY_LENGTHS) ? 0 : (haskey(KEY_NICKWIDTH) ? 1 : 0) + (bridgevalue > 0.0f ? 2 : 0);
  // No GAP key means 0, a bare GAP means 1, and otherwise its first value is taken.
  int16_t gap = 0;
  if (haskey(KEY_GAP)) {
    gap = 1;
    if (keyslot(KEY_GAP).valuecount > 0) gap = static_cast<int16_t>(cmdvalue(keyslot(KEY_GAP).firstvalue));
  }
  // A channel named by ITEMREF is kept. The search runs only for gap 2 or edit mode 0, and finding
  // nothing is not an error, so its code is cleared.
  if (channel.node == nullptr && (gap == 2 || editmode == 0)) {
    findchannelsection(doc, crease, point, true, &channel);
    clearmsg();
  }
  // The cuts a snapped end measures from: those in the ITEm number ranges.
  zseldata cuts;
  iinitseldata_impl(&cuts);
  // Typed, the word reads as ITEms; the numbers come as ranges either way.
  const bool limited = haskey(KEY_ITEM) || haskey(KEY_ITEMS);
  addkeyfilterblock(KEY_ITEMS, SELK_ITEMS, doc->unitscale, 2, &cuts);
  addkeyfilterblock(KEY_ITEM, SELK_ITEMS, doc->unitscale, 2, &cuts);
  setcreaseend(doc, limited ? &cuts : nullptr, editmode, gap, bridgevalue, nickvalue, point, &channel,
               &env, crease);
  idelseldata_impl(&cuts);
}
