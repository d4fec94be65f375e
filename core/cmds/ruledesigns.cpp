#include "core/cmds/ruledesigns.h"

#include <cstdio>
#include <memory>

#include "core/cmds/geomtools.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/filehelpers.h"
#include "core/model/view.h"
#include "core/ws/cmdlogclean.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// Where the file lies: the search path first; a name the path does not
// know is read as it stands, as the design reader itself does.
bool locateruledesign(const char* filename, char* path) {
  if (findinsearchpath(getcurdoc(), filename, nullptr, path)) return true;
  if (!testfileexists(filename)) return false;
  std::snprintf(path, kHelperPathSize, "%s", filename);
  return true;
}

void failopen(const char* filename, const char* code) {
  setmsgfilename(filename);
  setmsg(code);
}

}  // namespace

int openruledesign(const char* filename, zruledesign* record) {
  if (record == nullptr) return 0;
  closeruledesign(record);
  if (filename == nullptr || filename[0] == '\0') {
    setmsg("UIFMIS");
    return 0;
  }
  char path[kHelperPathSize] = {};
  if (!locateruledesign(filename, path)) {
    failopen(filename, "UFANEX");
    return 0;
  }
  auto side = std::make_unique<zsidedesign>();
  // A file that is not a whole design leaves no document behind: the side
  // design is closed again before it answers 0.
  if (opensidedesign(path, side.get()) != 1) {
    failopen(filename, "UFAREA");
    return 0;
  }
  record->side = side.release();
  return 1;
}

int evalruledesign(zdoc_tag* doc, zview_tag* view, zruledesign* record, ztoolparams* params) {
  zsidedesign* side = record != nullptr ? record->side : nullptr;
  if (side == nullptr || side->doc == nullptr || doc == nullptr) return 0;
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  {
    // Prompted formulas are evaluated as commands would be: the command
    // text in hand is put back afterwards.
    const zcmdbufkeep keep;
    ztoolparams local;
    ztoolparams* area = params != nullptr ? params : &local;
    setcurdoc(doc);
    setcurview(view != nullptr ? view : keepview);
    buildtoolparams(doc, area);
    clearmsg();
    carrytoolvars(doc, side->doc);
    clearmsg();
    if (side->doc->parametric == 1) applytoolparams(side->doc, *area, true, doc);
    setcurdoc(keepdoc);
    setcurview(keepview);
  }
  clearmsg();
  return 1;
}

zitem* buildruledesign(zruledesign* record, float length) {
  zsidedesign* side = record != nullptr ? record->side : nullptr;
  if (side == nullptr || side->doc == nullptr || !(length >= 0.0f)) return nullptr;
  // The rebuild hands the current pair back to what it was when it began.
  side->saveddoc = getcurdoc();
  side->savedview = getcurview();
  zitem* out = nullptr;
  if (side->doc->parametric == 1) {
    // With no length the design keeps its values and its texts (the name
    // a text design shows); a length reaches it as "L".
    out = rebuildsidewithlength(side, length > 0.0f ? 1 : 0, length);
  } else {
    // Nothing to rebuild: the design is the geometry it holds.
    out = sidelines(side->doc, length == 0.0f);
  }
  clearmsg();
  return out;
}

zdoc_tag* ruledesigndoc(const zruledesign* record) {
  return record != nullptr && record->side != nullptr ? record->side->doc : nullptr;
}

void closeruledesign(zruledesign* record) {
  if (record == nullptr || record->side == nullptr) return;
  std::unique_ptr<zsidedesign> side(record->side);
  record->side = nullptr;
  side->saveddoc = getcurdoc();
  side->savedview = getcurview();
  closesidedesign(side.get());
}
