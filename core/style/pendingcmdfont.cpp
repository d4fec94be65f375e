// The "FONt" keyword reader comes with the text commands; until then it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/fonts.h"

void getcmdfont(zdoc_tag* /*doc*/, int16_t* fonttype) {
  *fonttype = 0;
  setmsg("NOTIMP");
}
