#include "core/style/fontencoding.h"

#include "core/lang/message.h"

// The mapping tables come with the font table of the rule types, styles and
// text; until then both maps answer "NOTIMP" and write nothing.
int iMapFontEncoding_impl(const char*, int, char*) {
  setmsg("NOTIMP");
  return 0;
}

int iMapFontEncoding2_impl(const char*, int, char*) {
  setmsg("NOTIMP");
  return 0;
}
