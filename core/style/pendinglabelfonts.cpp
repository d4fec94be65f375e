// The alternative label font and plain text geometry come with the text
// styles work; until then they answer "NOTIMP" and give nothing.
#include "core/style/labelfonts.h"

#include "core/lang/message.h"

zfont* getalttextfont(zdoc_tag*, int16_t* number) {
  if (number != nullptr) *number = 0;
  setmsg("NOTIMP");
  return nullptr;
}

zitem* texttoplain(zdoc_tag*, const zitem*) {
  setmsg("NOTIMP");
  return nullptr;
}
