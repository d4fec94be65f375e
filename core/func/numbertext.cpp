// The number-to-text conversions that text expressions apply to numbers:
// a number in the document's default format (TEXTVAL1), in a given packed
// format (TEXTVAL), and a text fitted to a format's width (TEXTWID).
#include <cstring>

#include "core/func/builtins.h"
#include "core/func/numformat.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Formats the value and pushes the text; the value is then popped.
void pushformatted(float value, char letter, int width, int decimals) {
  static char buffer[kNumTextSize];
  int pos = 0;
  formatnumber(static_cast<double>(value), letter, width, decimals, buffer, 0, &pos);
  if (!msgok()) return;
  pushtext(buffer, pos);
  if (!msgok()) return;
  float dropped = 0;
  popreal(&dropped);
}

// The packed format code on top of the real stack, popped.
bool popformat(char* letter, int* width, int* decimals) {
  float code = 0;
  if (!popreal(&code)) return false;
  decodenumformat(static_cast<uint16_t>(static_cast<int32_t>(code)), letter, width, decimals);
  return true;
}

}  // namespace

void bftextval1(int) {
  if (!needreals(1)) return;
  const zdoc_tag* doc = getcurdoc();
  const bool inch = doc != nullptr && doc->unitscale > 10.0f;
  char letter = inch ? coresettings->inchformat : coresettings->metricformat;
  const int decimals = inch ? coresettings->inchdecimals : coresettings->metricdecimals;
  if (letter == '\0') letter = 'D';
  pushformatted(realat(0), letter, 1, decimals);
}

void bftextval(int) {
  if (!needreals(2)) return;
  char letter = 'D';
  int width = 0, decimals = 0;
  if (!popformat(&letter, &width, &decimals)) return;
  pushformatted(realat(0), letter, width, decimals);
}

void bftextwid(int) {
  if (!needreals(1) || !needtexts(1)) return;
  char letter = 'D';
  int width = 0, decimals = 0;
  if (!popformat(&letter, &width, &decimals)) return;
  static char text[kTextArgSize];
  int length = 0;
  if (!toptext(text, &length)) return;
  if (width < 0) width = 0;
  // The field may hold more than the pool: replacetoptext refuses it whole.
  if (width >= kTextArgSize) {
    setmsg("UITBUF");
    return;
  }
  static char field[kTextArgSize];
  const int kept = length < width ? length : width;
  std::memset(field, ' ', static_cast<size_t>(width - kept));
  std::memcpy(field + (width - kept), text, static_cast<size_t>(kept));
  replacetoptext(field, width);
}
