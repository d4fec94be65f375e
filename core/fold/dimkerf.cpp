// DIMension and KERf: thin rewrites of the command around the copy engine.
#include "core/cmds/copyitems.h"
#include "core/cmds/handlers.h"
#include "core/geom/autodim.h"
#include "core/fold/handlers.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"
#include "core/model/work.h"

namespace {

// The dimension stage reads the document's dimension settings; the text
// keywords the line gave (read into the text defaults) are carried over so
// the new dimensions take them.
void takelinetextsettings(zdoc_tag* doc) {
  const zdrawdefaults& d = doc->drawdefaults;
  zdimprops& dim = doc->propdefaults.dim;
  if (haskey(KEY_SIZE)) dim.size = dim.msize = d.textsize;
  if (haskey(KEY_ORIENT)) dim.rot = d.textrotation * 57.29577951f;
  if (haskey(KEY_FORMAT)) {
    dim.format = d.numformat;
    dim.ndec = dim.mmdec = d.numdecimals;
  }
  gautodimcontext.fontgiven = haskey(KEY_FONT) || haskey(KEY_TYPE) ? 1 : 0;
  gautodimcontext.fontnum = d.fonttype;
  gautodimcontext.slantgiven = haskey(KEY_SLANT) ? 1 : 0;
  gautodimcontext.slant = d.textslant;
}

}  // namespace

void dimensioncmd() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // The text keywords of the line shape the new dimensions only: the
  // document's text defaults and dimension settings come back whatever the
  // copy did.
  const zdrawdefaults saved = doc->drawdefaults;
  const zdimprops savedprops = doc->propdefaults.dim;
  cmdbdefault();
  if (msgok()) {
    takelinetextsettings(doc);
    // FONt is read: to the copy it would ask for a copy of the groups in
    // place, which makes no dimensions.
    zparsedcmd& p = gwork->parsedcmd;
    const bool font = haskey(KEY_FONT);
    if (font) removefromset(p.keyset, KEY_FONT);
    cmdcopy();
    if (font) addtoset(p.keyset, KEY_FONT);
  }
  gautodimcontext.fontgiven = gautodimcontext.slantgiven = 0;
  doc->drawdefaults = saved;
  doc->propdefaults.dim = savedprops;
}

void kerfcmd() {
  zparsedcmd& p = gwork->parsedcmd;
  // OFFset takes BY's descriptor as it stands (empty when BY is absent), so
  // the transform reports a missing allowance itself. A slot of a keyword
  // not given may still hold an earlier command's values.
  p.keyslots[KEY_OFFSET] = keyslot(KEY_BY);
  removefromset(p.keyset, KEY_BY);
  addtoset(p.keyset, KEY_OFFSET);
  p.cmdcode = VERB_TRANSFORM;
  // The verb's leading values are item ranges already (TRAnsform's own
  // parse marks them for its point form): straight into the replacing copy.
  idelseldata_impl(&commandfilter);
  copyitems(false, false, true);
}
