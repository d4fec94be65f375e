// The nine geometry checks of the core from the design view: every check at
// once with its factory values, what each found, and on the user's word the
// repair of what may be repaired, one undo step per kind of fault.
#include <cmath>
#include <string>

#include "app/cadview.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "iface/frame.h"
#include "iface/mfgtooling.h"
#include "platform/base/codepage.h"
#include "platform/base/winstyles.h"

namespace {

constexpr int kChecks = 9;
// The order the combined pass takes its records in.
constexpr int32_t kCodes[kChecks] = {kCheckSplit,  kCheckMerge, kCheckOverrun,  kCheckNearAxis, kCheckDouble,
                                     kCheckShort,  kCheckGaps,  kCheckVectArcs, kCheckSmooth};
// The kinds the combined pass reports without the curve fits.
constexpr int kReported = 7;
const char* const kNames[kReported] = {"交叉未拆分", "端点未合并", "过长或不足", "接近水平或垂直",
                                       "重线",       "短线",       "间隙"};

int countof(const zanomaly* a, bool fixableonly) {
  int n = 0;
  for (; a != nullptr; a = a->next)
    if (!fixableonly || (a->fixable != 0 && a->kind != kCheckNearAxis)) ++n;
  return n;
}

}  // namespace

std::string GeometryCheckReport(zanomaly* const* lists, int* fixable, const std::string& note) {
  std::string text;
  int found = 0;
  *fixable = 0;
  for (int k = 0; k < kReported; ++k) {
    const int n = countof(lists[k], false);
    if (n == 0) continue;
    found += n;
    *fixable += countof(lists[k], true);
    text += std::string(kNames[k]) + ": " + std::to_string(n) + "\n";
  }
  if (found == 0) return note.empty() ? "几何检查没有发现问题。" : "几何检查没有发现问题。\n\n" + note;
  text = "几何检查发现的问题:\n" + text;
  if (!note.empty()) text += "\n" + note + "\n";
  if (*fixable > 0) text += "\n修复其中可修复的 " + std::to_string(*fixable) + " 处吗?";
  return text;
}

void CKMView::OnGeometryChecks() {
  zdoc_tag* doc = GetZDoc();
  zview_tag* view = GetZView();
  if (doc == nullptr) return;
  zcommanddata data[kChecks] = {};
  zanomaly* lists[kChecks] = {};
  bool ready = true;
  std::string note;
  for (int k = 0; k < kChecks && ready; ++k) {
    ready = iGetFilterCommandData(doc, view, &data[k], kCodes[k]) != 0;
    // The factory angles are degrees; the checks read radians.
    data[k].angle = data[k].angle * 3.14159265f / 180.0f;
  }
  if (ready) {
    // The search itself deletes items of no length that touch a chain: that
    // is a step of its own, so that it is undone apart from what came
    // before, whatever the user says to the repairs.
    zdoc_tag* olddoc = getcurdoc();
    zview_tag* oldview = getcurview();
    setcurdoc(doc);
    setcurview(view);
    const zundostep* before = doc->undo.undolist;
    const bool wasopen = doc->undo.stepopen != 0;
    // A new step would drop what the user may still redo; only a search
    // that changed the design may do so.
    zundostep* redos = doc->undo.redolist;
    const int32_t redocount = doc->undo.redocount;
    const zundoinfo& undo = doc->undo;
    const bool dropsredos =
        undo.maxundosteps > 0 && undo.undoon != 0 && !(getguirunning() != 0 && undo.replaceredos != 0);
    doc->undo.redolist = nullptr;
    doc->undo.redocount = 0;
    beginundostep(doc);
    openundostep(doc);
    iGetAllAnomalies(doc, view, data, lists, 0);
    // A pile of items too dense to examine pair by pair only shortens the
    // search: the user is told where the report falls short.
    if (msgis("UCKPIL")) {
      char message[1024] = {};
      getinterrmsg("UCKPIL", message);
      note = qb::toutf8(message);
    }
    setcurdoc(doc);
    setcurview(view);
    zundostep* step = doc->undo.undolist;
    const bool ours = !wasopen && step != nullptr && step != before;
    bool deleted = false;
    if (ours)
      for (const zundocmd* c = step->commands; c != nullptr; c = c->next)
        if (c->before != nullptr || c->after != nullptr) deleted = true;
    // A search that deleted nothing leaves no step behind.
    if (ours && !deleted) freeundocmdlist(&step->commands);
    endundostep(doc);
    // A step that was open already may hold a deletion of the search's own.
    if ((deleted || wasopen) && dropsredos) {
      freeundolist(doc, &redos);
    } else if (doc->undo.redolist == nullptr) {
      doc->undo.redolist = redos;
      doc->undo.redocount = redocount;
    } else {
      freeundolist(doc, &redos);
    }
    setcurdoc(olddoc);
    setcurview(oldview);
    if (deleted) {
      CKMPlotHint hint(this);
      hint.GetHintRecord()->redrawall = 1;
      DocumentChanged(&hint);
    }
  }
  clearmsg();
  if (ready) {
    int fixable = 0;
    const std::string report = GeometryCheckReport(lists, &fixable, note);
    const uint32_t buttons = fixable > 0 ? qb::kBoxYesNo | qb::kBoxIconQuestion : qb::kBoxOk | qb::kBoxIconInformation;
    if (ShowAppMessageBox(report, buttons, qb::kNoWindow) == qb::kAnswerYes && fixable > 0) {
      for (int k = 0; k < kReported; ++k)
        if (kCodes[k] != kCheckNearAxis && countof(lists[k], true) > 0) iFixAnomalies(doc, view, &data[k], &lists[k], 1);
      clearmsg();
      CKMPlotHint hint(this);
      hint.GetHintRecord()->redrawall = 1;
      DocumentChanged(&hint);
    }
  }
  for (int k = 0; k < kChecks; ++k) {
    ideleteanomalies(&lists[k]);
    iDeleteCommandData(&data[k]);
  }
}
