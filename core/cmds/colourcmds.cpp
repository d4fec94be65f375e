// Colour verbs: the colour number or the RGB percentages of CMYK values.
#include "core/cmds/handlers.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

void cmdcmyk() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("USNNOT");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount < 4) {
    setmsg("UIDMIS");
    return;
  }
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = cmdvalue(slot.firstvalue + i);
  const zparsedcmd& pc = gwork->parsedcmd;
  const int names = pc.varnamecount;
  if (names < 3) {
    deftypesrecord(doc);
    const int colour = igetcmykcolor_impl(doc, v[0], v[1], v[2], v[3]);
    if (!msgok() || names < 1) return;
    definecmdvars(doc);
    if (msgok()) setrealvar(doc, &pc.varnames[0], 1, static_cast<float>(colour));
    return;
  }
  float rgb[3];
  cmyktorgb(v[0], v[1], v[2], v[3], &rgb[0], &rgb[1], &rgb[2]);
  definecmdvars(doc);
  for (int i = 0; i < 3 && msgok(); ++i) setrealvar(doc, &pc.varnames[i], 1, rgb[i]);
}
