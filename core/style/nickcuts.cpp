// A rule line cut at its nicks for output that shows them as gaps: the
// pieces between the nicks keep the line's rule type.
#include <algorithm>
#include <vector>

#include "core/geom/itempieces.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/plotconvert.h"

bool cutatnicks(zdoc_tag*, int nickcut, float scale, zitem** chain) {
  if (nickcut == 0 || chain == nullptr || *chain == nullptr || (*chain)->type != ITEM_LINE) return false;
  const zlineitem* line = asline(*chain);
  static zbridgedata rec;  // large; the core runs on one thread
  copybridgedata(line->bridgekind, line->bridge, &rec);
  const int n = std::min<int>(rec.nickcount, kMaxNicks);
  if (n <= 0) return false;
  struct zgap {
    float from, to;
  };
  std::vector<zgap> gaps;
  const float len = line->geom.length;
  for (int i = 0; i < n; ++i) {
    const float half = (rec.varying ? rec.nickwidths[i] : rec.nickwidth) * scale * 0.5f;
    const float c = rec.nickcentres[i];
    gaps.push_back({std::clamp(c - half, 0.0f, len), std::clamp(c + half, 0.0f, len)});
  }
  std::sort(gaps.begin(), gaps.end(), [](const zgap& a, const zgap& b) { return a.from < b.from; });
  zitem* pieces = nullptr;
  zitem* tail = nullptr;
  float from = 0.0f;
  for (size_t k = 0; k <= gaps.size(); ++k) {
    const float to = k < gaps.size() ? gaps[k].from : len;
    if (to - from >= 0.005f) appenditemtail(linepiece(line, line->typecode, from, to), &pieces, &tail);
    if (k < gaps.size()) from = std::max(from, gaps[k].to);
  }
  idelitemlist_impl(chain);
  *chain = pieces;
  return true;
}
