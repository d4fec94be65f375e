// The renderer's buffer sets of render records are not built yet: its
// services answer "NOTIMP".
#include "core/fold/render3d.h"

#include "core/lang/message.h"

bool rendereractive(zdoc_tag*) {
  setmsg("NOTIMP");
  return false;
}

void buildsurfacetexture(zdoc_tag*, zfolddesign*, int) { setmsg("NOTIMP"); }



void createbuffersets(zdoc_tag*, zfolddesign*) { setmsg("NOTIMP"); }

void releaseindexbuffer(void** handle) {
  setmsg("NOTIMP");
  *handle = nullptr;
}

void releasetexture(void** handle) {
  setmsg("NOTIMP");
  *handle = nullptr;
}

void releasefacedisplaylist(zfacenode*, int) { setmsg("NOTIMP"); }

void renewprinttexture(zdoc_tag*, zfolddesign*, int) { setmsg("NOTIMP"); }
