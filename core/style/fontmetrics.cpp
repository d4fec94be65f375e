#include "core/style/fontmetrics.h"

#include "core/lang/message.h"

// The font tables (glyph runs, kerning, double-byte fonts) have not landed;
// until then a run in a font cannot be measured.
float textrunwidth(const char* /*text*/, zfont* /*font*/, int /*first*/, int /*last*/,
                   float /*scale*/) {
  setmsg("NOTIMP");
  return 0.0f;
}
