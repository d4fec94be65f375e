// The board a design is made of travels as the document's settings block
// and the six board variables of the board table; all six are lengths.
#include "core/cmds/boardsettings.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"

namespace {

constexpr float kInch = 25.4f;
constexpr const char* kBoardVars[] = {"CAL", "IL", "OG", "CRRV", "HRRV", "SRRV"};

bool metric(const zdoc_tag* doc) { return doc->unitscale <= 1.005f; }

}  // namespace

void copyboardsettings(zdoc_tag* dest, zview_tag*, zdoc_tag* source, zview_tag*) {
  if (!msgok() || dest == nullptr || source == nullptr || dest == source) return;
  std::memcpy(dest->settings, source->settings, sizeof dest->settings);
  const bool from = metric(source), to = metric(dest);
  for (const char* name : kBoardVars) {
    float v = 0.0f;
    if (getrealvarbyname(source, name, &v) != 1) {
      clearmsg();  // a board value the source lacks stays as it is
      continue;
    }
    if (from != to) v = to ? v * kInch : v / kInch;
    if (setrealvarbyname(dest, name, v) != 1) return;
  }
}
