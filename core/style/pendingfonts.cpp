// The design font tables come with later work: until then no design font is
// found and a font's style name answers "NOTIMP". Their owner replaces these.
#include "core/lang/message.h"
#include "core/style/fontmetrics.h"

zfont* findfont(zdoc_tag* /*doc*/, const char* /*name*/, const char* /*style*/, int16_t* /*fonttype*/) {
  return nullptr;
}

zfont* fontforcode(zdoc_tag* /*doc*/, int /*fonttype*/) { return nullptr; }

void getfontstylename(zdoc_tag* /*doc*/, int /*fonttype*/, char* out, int size) {
  if (out != nullptr && size > 0) out[0] = '\0';
  setmsg("NOTIMP");
}

void getcmdfont(zdoc_tag* /*doc*/, int16_t* fonttype) {
  *fonttype = 0;
  setmsg("NOTIMP");
}
