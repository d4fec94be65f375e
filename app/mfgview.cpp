#include "app/mfgview.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/mfgdoc.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "platform/base/codepage.h"

std::string UpgradeOverlayList(const std::string& list, int version) {
  if (version >= 11500 || list.empty()) return list;
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    const long value = std::strtol(entry.c_str(), &end, 10);
    const bool number = end != entry.c_str() && *end == '\0';
    if (!out.empty() || start > 0) out += ',';
    out += number && value > 9 ? std::to_string(value + 3) : entry;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

const qb::desk::MessageMap* CMfgView::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(26175, 26175),
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(27753, 27753),
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(27755, 27755),
      qb::desk::oncmdrange<&CMfgView::OnRepeatCommand>(27757, 27757),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(26175),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(27753),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(27755),
      qb::desk::onupdateui<&CMfgView::OnUpdateRepeat>(27757),
      qb::desk::onupdateui<&CMfgView::OnUpdateUndoSteps>(57643),
      qb::desk::onupdateui<&CMfgView::OnUpdateRedoSteps>(57644),
  };
  static const qb::desk::MessageMap map{CDesView::classmap(), entries};
  return &map;
}

CMfgDoc* CMfgView::GetMfgDocument() const { return dynamic_cast<CMfgDoc*>(GetDocument()); }

void CMfgView::UpgradeOverlayNumbers(int version) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr || version >= 11500) return;
  std::string text(4097, '\0');
  const bool found = icheckvarexists(doc, "STATE.OVSON$") != 0 && igetitextvar(doc, "STATE.OVSON$", text.data()) != 0;
  clearmsg();
  if (!found || text[0] == '\0') return;
  isetitextvar(doc, "STATE.OVSON$", UpgradeOverlayList(text.c_str(), version).c_str());
  clearmsg();
}

int CMfgView::GetTackValue(int a, int b) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return 0;
  isetirealvar(doc, "&tmpt", 0.0f);
  clearmsg();
  char text[128];
  std::snprintf(text, sizeof text, "exe TACKVAR with %d %d &tmpt FILE MFG", a, b);
  int failed = 0;
  RunPlain(text, &failed);
  clearmsg();
  const float value = EvaluateReal("&tmpt", &failed);
  clearmsg();
  return failed != 0 ? 0 : static_cast<int>(std::trunc(value));
}

void CMfgView::SetCongruentRepeat(int mode) {
  CKMDoc* doc = GetDocument();
  if (doc == nullptr) return;
  ToolMemory& memory = doc->GetToolMemory();
  if (mode < 0 || mode == memory.repeatcount) {
    memory.autorepeat = memory.autorepeat != 0 ? 0 : 1;
  } else {
    memory.repeatcount = static_cast<int16_t>(mode);
    memory.autorepeat = 1;
  }
}

void CMfgView::OnRepeatCommand(uint32_t id) {
  switch (id) {
    case 27753: SetCongruentRepeat(0); break;
    case 27755: SetCongruentRepeat(1); break;
    case 27757: SetCongruentRepeat(2); break;
    default: SetCongruentRepeat(-1); break;
  }
}

void CMfgView::OnUpdateRepeat(qb::desk::CommandUI& ui) {
  ui.enable(true);
  CKMDoc* doc = GetDocument();
  ui.setcheck(doc != nullptr && doc->GetToolMemory().autorepeat != 0 ? 1 : 0);
}

void CMfgView::OnUpdateUndoSteps(qb::desk::CommandUI& ui) {
  int failed = 0;
  const float n = GetZDoc() != nullptr ? EvaluateReal("#nundo", &failed) : 0.0f;
  clearmsg();
  ui.enable(failed == 0 && n > 0.0f);
}

void CMfgView::OnUpdateRedoSteps(qb::desk::CommandUI& ui) {
  int failed = 0;
  const float n = GetZDoc() != nullptr ? EvaluateReal("#nredo", &failed) : 0.0f;
  clearmsg();
  ui.enable(failed == 0 && n > 0.0f);
}
