// OKNIFE: the overlap test of a layout's one-ups with the knife tolerances,
// restricted to item ranges or named layers and to classes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/doubleknives.h"
#include "core/mfg/handlers.h"
#include "core/mfg/knifeoverlap.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxRanges = 800;
constexpr int16_t kToLast = 30001;

}  // namespace

void readknifeitemranges(std::vector<int16_t>* low, std::vector<int16_t>* high) {
  low->clear();
  high->clear();
  if (!haskey(KEY_ITEMS)) return;
  const zkeyslot& slot = keyslot(KEY_ITEMS);
  for (int i = 0; i + 1 < slot.valuecount && static_cast<int>(low->size()) < kMaxRanges; i += 2) {
    const float from = cmdvalue(slot.firstvalue + i), to = cmdvalue(slot.firstvalue + i + 1);
    // Item numbers are given in hundredths: 1.5 is item 150.
    auto hundredths = [](float v) {
      return static_cast<int16_t>(std::clamp(std::trunc(v * 100.0f + 0.1f), 0.0f, 30000.0f));
    };
    low->push_back(hundredths(from));
    high->push_back(to > 300.0f ? kToLast : hundredths(to));
  }
}

// The command's item filter, as the double-knife command builds it, with
// the "CLAsses" ranges (an upper value of 1e10 or more is open). Item
// numbers are left out: "ITEms" and the "LAYERs" names restrict the test
// through its range tables, which count at the level inside the one-ups.
static void takeknifefilter(zdoc_tag* doc, zseldata* out) {
  buildselfilter(doc);
  idelseldata_impl(out);
  *out = commandfilter;
  commandfilter.blocks = nullptr;
  commandfilter.windows = nullptr;
  idelseldata_impl(&commandfilter);
  for (zselblock** link = &out->blocks; *link != nullptr;) {
    if ((*link)->kind != SELK_ITEMS) {
      link = &(*link)->nextblock;
      continue;
    }
    zselblock* b = *link;
    *link = b->nextblock;
    b->nextblock = nullptr;
    iremselblks_impl(&b);
  }
}

void cmdoknife() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float scale = doc->unitscale > 0 ? doc->unitscale : 25.4f;
  zoverlaptest rec{};
  iinitseldata_impl(&rec.filter);
  std::vector<int16_t> low, high;
  readknifeitemranges(&low, &high);
  const bool layers = haskey(KEY_LAYERS);
  if (layers && keyslot(KEY_LAYERS).textcount > 0) {
    const zkeyslot& slot = keyslot(KEY_LAYERS);
    for (int t = 0; t < slot.textcount && static_cast<int>(low.size()) < kMaxRanges; ++t) {
      int length = 0;
      const char* text = cmdtextslot(slot.firsttext + t, &length);
      if (text == nullptr) continue;
      zenviron layer{};
      zenviron from{};
      initenviron(doc, doc->workenv.node, &from);
      char code[6];
      lookupsection(length, text, &from, &layer, code);
      if (code[0] != ' ' || layer.node == nullptr) {
        // A layer that is not there is left out, not reported.
        clearmsg();
        continue;
      }
      low.push_back(layer.node->firstnum);
      high.push_back(layer.node->firstnum);
    }
  }
  const bool remove = haskey(KEY_DELETE);
  const bool variable = haskey(KEY_VARIABLE);
  const bool selection = haskey(KEY_SELECTION);
  // Finds are drawn or selected only where the document is shown.
  const bool shown = doc->displayed != 0 && view != nullptr;
  zplotstyle* style = nullptr;
  if (haskey(KEY_STYLE) && shown) {
    char name[261];
    getkeytext(KEY_STYLE, name, sizeof name);
    int rule = 0;
    if (msgok()) findpenmap(name, &style, &rule);
    if (!msgok()) {
      idelseldata_impl(&rec.filter);
      return;
    }
  }
  const bool change = remove || !(variable || haskey(KEY_STYLE) || selection);
  int16_t keep = 0;
  if (haskey(KEY_KEEP)) {
    const zkeyslot& slot = keyslot(KEY_KEEP);
    if (slot.valuecount > 0) getkeycount(slot.firstvalue, &keep);
    if (msgok() && keep > 99) setmsg("UIDVAL");
  }
  zknifesettings& s = knifesettings();
  if (msgok() && haskey(KEY_GAP)) {
    float g = 0;
    getkeylength(KEY_GAP, scale, &g);
    if (msgok()) s.coincidence = g;
  }
  s.nearby = s.coincidence + 0.005f;
  zenviron section{};
  if (msgok()) {
    // "SECtion" with "SN" keeps the section named; "LAYERs" never does.
    if (layers || (haskey(KEY_SN) && !haskey(KEY_SECTION))) {
      initenviron(doc, doc->workenv.node, &section);
    } else if (haskey(KEY_SN) && !haskey(KEY_FILE)) {
      // SN makes the working section the base the section is named from.
      const zkeyslot& slot = keyslot(KEY_SECTION);
      int length = 0;
      const char* text = slot.textcount > 0 ? cmdtextslot(slot.firsttext, &length) : nullptr;
      if (text == nullptr || length <= 0) {
        icopyenviron_impl(&doc->workenv, &section);
      } else {
        resolvesectionname(text, length, &doc->workenv, &section);
      }
      if (msgok() && change && section.depth > 0) setmsg("UISWRT");
    } else {
      getcmdsection(&section, change ? 1 : 0);
    }
  }
  if (msgok() && section.node == nullptr) setmsg("UWSCUR");
  if (msgok()) takeknifefilter(doc, &rec.filter);
  if (!msgok()) {
    idelseldata_impl(&rec.filter);
    return;
  }
  rec.first = section;
  rec.second = section;
  rec.undoenv = section;
  rec.doc = doc;
  rec.report = variable ? 0 : 1;
  rec.setvariable = variable ? 1 : 0;
  rec.variable = variable && gwork->parsedcmd.varnamecount > 0 ? &gwork->parsedcmd.varnames[0] : nullptr;
  rec.keep = haskey(KEY_KEEP) ? 1 : 0;
  rec.crossings = 1;
  rec.extend = haskey(KEY_EXTEND) ? 1 : 0;
  rec.overview = haskey(KEY_OVERVIEW) ? 1 : 0;
  rec.oldstyle = haskey(KEY_OLD) ? 1 : 0;
  rec.segments = selection && shown ? 1 : 0;
  rec.highlight = style != nullptr ? 1 : 0;
  rec.style = style;
  rec.rangecount = static_cast<int16_t>(low.size());
  rec.rangelow = low.empty() ? nullptr : low.data();
  rec.rangehigh = high.empty() ? nullptr : high.data();
  goverlap.tolerance = s.coincidence;
  goverlap.repair = change ? 1 : 0;
  goverlap.crossflag = 1;
  goverlap.marker = 32767;
  overlaptest(rec.overview != 0, &rec);
  idelseldata_impl(&rec.filter);
}
