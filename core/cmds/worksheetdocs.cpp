// A worksheet is opened as a rule design is: found on the search path and
// read into a side design of its own. Its handle is the side design's
// document, so the open records are kept here by that document.
#include "core/cmds/worksheetdocs.h"

#include <map>
#include <memory>

#include "core/cmds/geomtools.h"
#include "core/cmds/ruledesigns.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/model/doc.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

std::map<zdoc_tag*, std::unique_ptr<zruledesign>>& openworksheets() {
  static std::map<zdoc_tag*, std::unique_ptr<zruledesign>> open;
  return open;
}

zruledesign* recordof(zdoc_tag* worksheet) {
  auto& open = openworksheets();
  const auto found = open.find(worksheet);
  return found != open.end() ? found->second.get() : nullptr;
}

}  // namespace

zdoc_tag* openworksheetdoc(const char* path, void*) {
  auto record = std::make_unique<zruledesign>();
  if (openruledesign(path, record.get()) != 1) return nullptr;
  zdoc_tag* doc = ruledesigndoc(record.get());
  openworksheets()[doc] = std::move(record);
  return doc;
}

zitem* worksheetitems(zdoc_tag* worksheet, zdoc_tag* source) {
  zruledesign* record = recordof(worksheet);
  if (record == nullptr || source == nullptr) return nullptr;
  zsidedesign* side = record->side;
  // The rebuild hands the current pair back to what it was when it began.
  side->saveddoc = getcurdoc();
  side->savedview = getcurview();
  // The worksheet's log comes from outside: it is replayed only as a
  // rebuild, whose replay refuses the commands that reach beyond the
  // worksheet (programs, file removal). A design without a log is the
  // geometry it holds.
  zitem* items = worksheet->parametric == 1 ? rebuildsidefrom(side, source) : sidelines(worksheet, false);
  clearmsg();
  return items;
}

zitem* worksheetitemsatlength(zdoc_tag* worksheet, int flag, float length) {
  zruledesign* record = recordof(worksheet);
  if (record == nullptr || worksheet->parametric != 1) return nullptr;
  zsidedesign* side = record->side;
  side->saveddoc = getcurdoc();
  side->savedview = getcurview();
  zitem* items = rebuildsidewithlength(side, flag, length);
  clearmsg();
  return items;
}

void copyworksheettypes(zdoc_tag* doc, zdoc_tag* worksheet) {
  if (doc == nullptr || worksheet == nullptr || doc == worksheet) return;
  deftypesrecord(doc);
  icopyirecvar2doc_impl(doc, worksheet, "TYPES.", "TYPES.");
  clearmsg();
}

void closeworksheetdoc(zdoc_tag* worksheet) {
  auto& open = openworksheets();
  const auto found = open.find(worksheet);
  if (found == open.end()) return;
  closeruledesign(found->second.get());
  open.erase(found);
}
