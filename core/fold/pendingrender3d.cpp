// The 3D renderer is not built yet: its services answer "NOTIMP".
#include "core/fold/render3d.h"

#include "core/lang/message.h"



























































































































zitem* designprintgraphics(zdoc_tag*, zfolddesign*, int) {
  setmsg("NOTIMP");
  return nullptr;
}

// The int pointer is not written, so a caller must set its own variable before the call.
zfolddesign* buildsolid(zdoc_tag*, zdoc_tag*, zview_tag*, float, int*) {
  setmsg("NOTIMP");
  return nullptr;
}

// The string is left as passed; the null result and the message are the whole answer.
const zimageitem* sidetextureimage(zdoc_tag*, zfolddesign*, int, std::string*) {
  setmsg("NOTIMP");
  return nullptr;
}

void add3ddimssection(zdoc_tag*, const z3dcamera*, int, int, zitemtree*) { setmsg("NOTIMP"); }
