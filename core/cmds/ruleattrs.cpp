// The rule type, subtype, pointage and bridges every new line or arc gets
// from the command's keywords or the document's defaults.
#include <algorithm>

#include "core/cmds/typeddraw.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/work.h"

namespace {

// A whole number of the keyword; the keyword is shown when it fails. The
// first failure of the command stays the reported one.
void keywholenumber(int k, int16_t* out) {
  // An earlier failure would make msgok() false even for a good value, so the code is set aside
  // while this keyword is read. Afterwards a saved code goes back over any new one; a blank first
  // character means there was none, and a new failure stays.
  char before[6];
  std::copy(gwork->messagecode, gwork->messagecode + 6, before);
  clearmsg();
  int16_t v = 0;
  getkeyinteger(k, &v);
  if (msgok()) *out = v;
  if (before[0] != ' ') std::copy(before, before + 6, gwork->messagecode);
}

}  // namespace

// Takes the rule type from defaults[0] and the pointage from defaults[1], then lets the keywords
// override them. The bridge pointer is cleared without being freed, so rec must not own bridge
// data on entry.
void readruleattrs(const int16_t* defaults, zlineitem* rec) {
  rec->typecode = defaults[0];
  rec->pointage = defaults[1];
  rec->bridgeset = 0;
  rec->bridgekind = 0;
  rec->bridge = nullptr;
  if (haskey(KEY_TYPE)) keywholenumber(KEY_TYPE, &rec->typecode);
  if (haskey(KEY_SUBTYPE)) {
    int16_t v = 0;
    keywholenumber(KEY_SUBTYPE, &v);
    // Only the low byte is kept, so 256 gives 0; a failed read leaves v at 0.
    rec->bridgeset = static_cast<uint8_t>(v & 0xff);
  }
  if (haskey(KEY_POINTAGE)) {
    char before[6];
    std::copy(gwork->messagecode, gwork->messagecode + 6, before);
    clearmsg();
    int16_t p = rec->pointage;
    getkeybyte(&p);
    if (msgok()) rec->pointage = p;
    if (before[0] != ' ') std::copy(before, before + 6, gwork->messagecode);
  }
}

// Old bridges are removed before any keyword is read, so an early return on a bad value leaves the
// line without them.
void readbridgekeys(zdoc_tag* doc, zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zlineitem* line = asline(item);
  setitembridges(nullptr, item);
  line->bridgekind = 0;
  const bool bridgekey = haskey(KEY_BRIDGE);
  const bool widthkey = haskey(KEY_WIDTH);
  if (!bridgekey && !widthkey) {
    resetitembridges(doc, item);
    return;
  }
  const zbritune* settings = doc != nullptr ? &doc->bridging : nullptr;
  const bool automatic = settings != nullptr && (settings->autobridging & 0xff) != 0;
  const float length = line->geom.length;
  // A negative radius marks a straight line.
  const bool arc = line->geom.radius >= 0.0f;
  int count = 0;
  if (!bridgekey) {
    if (automatic) {
      count = autobridgecount(settings, arc, length);
    } else if (widthkey) {
      count = 1;
    }
  }
  float width = 0.0f;
  if (!widthkey && (bridgekey || automatic)) width = autobridgewidth(settings, length);
  if (bridgekey) {
    int16_t n = 0;
    getkeyinteger(KEY_BRIDGE, &n);
    if (!msgok()) return;
    if (n >= 0) {
      count = n;
    } else {
      // A negative number is a minimum for the automatic count: with -3, an automatic 2 becomes 3
      // and an automatic 5 stays 5.
      count = autobridgecount(settings, arc, length);
      if (count < -n) count = -n;
    }
  }
  if (widthkey) {
    float w = 0.0f;
    getkeylength(KEY_WIDTH, doc != nullptr ? doc->unitscale : 25.4f, &w);
    if (!msgok()) return;
    if (w < 0.005f) {
      setmsg("UIDINV");
      return;
    }
    width = w;
    // Applies when the automatic count is 0; an explicit zero with the bridge keyword still gives
    // no bridges.
    if (!bridgekey && count == 0) count = 1;
  }
  if (count > kMaxBridges) count = kMaxBridges;
  if (count <= 0) return;
  if (width < 0.005f) {
    // Bridges without a width hold nothing to share: the kind stays alone.
    line->bridgekind = 1;
    return;
  }
  static zbridgedata request;
  // The static request keeps its contents between calls, so it is cleared before being filled.
  request = zbridgedata{};
  request.kind = 1;
  request.count = static_cast<int16_t>(count);
  request.width = width;
  setitembridges(&request, item);
  line->bridgekind = static_cast<uint8_t>(line->bridge != nullptr ? 1 : 0);
  placebridges(0, item, length);
}
