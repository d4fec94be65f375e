// The size variables a design's tools read (arrow, dimension and text
// size) follow the document's defaults records.
#include <string>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "core/func/numformat.h"
#include "core/model/propdefaults.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"

namespace {

// The core's number format with three decimals, no leading blanks.
std::string formatsize(float value) {
  // The buffer is one byte longer than the clamp below allows pos to be and starts zeroed, so a
  // result cut to kNumTextSize still fits inside it.
  char buffer[kNumTextSize + 1] = {};
  int pos = 0;
  formatnumber(static_cast<double>(value), 'D', 0, 3, buffer, 0, &pos);
  if (pos < 0) pos = 0;
  if (pos > kNumTextSize) pos = kNumTextSize;
  std::string text(buffer, static_cast<size_t>(pos));
  const size_t first = text.find_first_not_of(' ');
  // A result of blanks alone gives the empty string, because substr would throw if handed npos as
  // its start.
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

// Without force this runs once for a set flag, which is cleared before the work, and skips a
// variable the design already has. With force the three are written whatever exists, and the flag
// is left alone.
void CKMView::ApplyTextSizes(bool force) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  CKMDoc* owner = GetDocument();
  if (!force) {
    if (owner == nullptr || !owner->GetTextSizeFlag()) return;
    owner->SetTextSizeFlag(false);
  }
  zarrowprops arrow{};
  zdimprops dimension{};
  ztextpropdefaults text{};
  igetarrowpropdefaults(doc, GetZView(), &arrow);
  igetdimpropdefaults(doc, GetZView(), &dimension);
  igettextpropdefaults(doc, GetZView(), &text);
  const struct {
    const char* name;
    float value;
  } sizes[] = {{"ASIZE", arrow.size}, {"DSIZE", dimension.size}, {"TSIZE", text.size}};
  for (const auto& s : sizes) {
    if (!force && icheckvarexists(doc, s.name) != 0) continue;
    LogGeometry(std::string(s.name) + " " + formatsize(s.value) + "*#m", false);
  }
}
