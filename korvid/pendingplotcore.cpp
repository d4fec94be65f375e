// Services of the plotting core whose work has not landed yet: each answers
// "NOTIMP". The owning work deletes a stub here and writes the body in its
// own file.
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/plotcore.h"

void paintsection(zenviron*, zseldata*, const ztransform_tag*) { setmsg("NOTIMP"); }

void drawsampletiles(const float*, int, const ztransform_tag*) { setmsg("NOTIMP"); }

zplotstyle* findplotstylebyname(const char*) {
  setmsg("NOTIMP");
  return nullptr;
}

zimageitem* render3dimage(zdoc_tag*, zview_tag*, int32_t, int32_t, int) {
  setmsg("NOTIMP");
  return nullptr;
}

void opendevicechannel(int, const char*, zdevchannel** channel, zoutdevice** device) {
  *channel = nullptr;
  *device = nullptr;
  setmsg("NOTIMP");
}

void closedevicechannel(zdevchannel** channel) {
  if (*channel != nullptr) setmsg("NOTIMP");
  *channel = nullptr;
}

void newscreenplot(zoutdevice** device) {
  *device = nullptr;
  setmsg("NOTIMP");
}

// Without a display keyword (and without a plot style named by the view)
// there is nothing to apply yet.
void applystylekeys(zplotoptions** /*options*/) {
  static const int kKeys[] = {KEY_LN,     KEY_SN,    KEY_BRIDGE, KEY_ORIGIN, KEY_CP,     KEY_DN,    KEY_CENTER,
                              KEY_ENDPT,  KEY_MIDPT, KEY_COUNTER, KEY_INAMES, KEY_FNAMES, KEY_STYLE};
  bool any = false;
  for (int k : kKeys) any = any || haskey(k);
  const zview_tag* view = getcurview();
  const int verb = gwork->parsedcmd.cmdcode;
  if ((verb == VERB_PLOT || verb == VERB_MPLOT) && view != nullptr && view->stylename[0] != '\0') any = true;
  if (any) setmsg("NOTIMP");
}

void freeplotoptions(zplotoptions** options) { *options = nullptr; }

void plotdevicetiles(zdevchannel*, zoutdevice*, zenviron*, zseldata*, const ztransform_tag*) { setmsg("NOTIMP"); }
