#include "core/graphics/imagecodec.h"

#include "core/lang/message.h"

void encodeimagedata(zimageitem* /*image*/, int /*quality*/) { setmsg("NOTIMP"); }

void getimagerow(zimageitem* /*image*/, int /*row*/, uint8_t* /*buffer*/, int* count) {
  *count = 0;
  setmsg("NOTIMP");
}
