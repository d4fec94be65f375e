// The conversion to 3D is not built yet: its services answer "NOTIMP".
#include "core/fold/conversion3d.h"

#include "core/lang/message.h"

zholesec* makeslitchains(zfolddesign*, zitemlistnode**, zitemlistnode** second) {
  if (second != nullptr) *second = nullptr;
  setmsg("NOTIMP");
  return nullptr;
}
