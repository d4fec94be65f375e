/*
 * Builds and runs the update commands of the dynamic art and print area pages, and shows the
 * channel page's values. PrintGraphicsHead turns the selection into a command's start. An empty
 * head stops RunPlace, RunPanel and RunKeywordValue before RunPageCommand opens an undo step.
 * FontText, SizeText and ColourText write the keywords that follow the head, and CheckPageValue
 * tests typed numbers. Calls that evaluate or query the core are followed by clearmsg, so no
 * message of theirs is left pending.
 */
#include "ui/props/printgraphics.h"

#include <cstdio>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "iface/expressions.h"
#include "iface/selections.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/formatting.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The view's unit scale as a divisor: 1 without a view or with a scale not above 0, so that
// callers can divide by it unchecked.
float unitfactor(CKMView* view) {
  return view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
}

}  // namespace

// The core writes the section list into a buffer one longer than its limit, zeroed beforehand. An
// empty list gives an empty head, which callers take as the sign to run nothing; a bare keyword
// without sections must not reach RunPageCommand.
std::string PrintGraphicsHead(CKMView* view, int klass, const char* word) {
  if (view == nullptr || view->GetViewSelection()->IsEmpty()) return std::string();
  char text[kSecClassSelText + 1] = {};
  const int found = igetSecClassSelText(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record(), klass, text);
  clearmsg();
  // The core answers the length of the text it wrote.
  if (found <= 0 || text[0] == '\0') return std::string();
  return word + qb::toutf8(text);
}

bool RunPageCommand(CGuiPropPage* page, const std::string& command, bool keepselection, bool colourchange) {
  CKMView* view = page != nullptr ? page->OwnerView() : nullptr;
  if (view == nullptr) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  if (g == nullptr) return false;
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  // Every way out closes the step it opened: a step left open would take
  // the next commands in.
  if (!g->LogCommandChecked(&hint, command)) {
    g->EndUndo(&hint);
    return false;
  }
  // Counted only once the command succeeded, and before the page is looked at again, so a command
  // that ends the page is still counted.
  if (page->Sheet() != nullptr) ++page->Sheet()->changeCount;
  // The page's window can be gone after the command. The step is closed and the answer is false
  // although the command ran, so the caller does not go on to update its controls.
  if (!page->exists()) {
    g->EndUndo(&hint);
    return false;
  }
  // The views redraw the sections without taking the selection marks
  // down and up again.
  CViewSelection* selection = view->GetViewSelection();
  const int count = selection->count;
  if (keepselection) {
    selection->count = 0;
    hint.GetHintRecord()->selchanged = 0;
    view->SetSelectionFlag(0);
  }
  if (colourchange) {
    view->RebuildPalette(0);
    if (page->Sheet() != nullptr) page->Sheet()->RealizeViewPalette(page);
  }
  // The hook is a design's.
  if (view->GetZDoc() != nullptr && view->GetZDoc()->docmode == 4) g->AfterCommand(&hint);
  g->EndUndo(&hint);
  // Put back only after EndUndo, so that the step closes while the selection still counts as
  // empty.
  if (keepselection) selection->count = count;
  return true;
}

bool RunPlace(CGuiPropPage* page, const std::string& keywords, bool keepselection, bool colourchange) {
  const std::string head = PlaceHead(page != nullptr ? page->OwnerView() : nullptr);
  if (head.empty()) return false;
  return RunPageCommand(page, head + keywords, keepselection, colourchange);
}

bool RunPanel(CGuiPropPage* page, const std::string& keywords, bool keepselection, bool colourchange) {
  const std::string head = PanelHead(page != nullptr ? page->OwnerView() : nullptr);
  if (head.empty()) return false;
  return RunPageCommand(page, head + keywords, keepselection, colourchange);
}

bool RunKeywordValue(CGuiPropPage* page, const std::string& head, const std::string& keyword,
                     const std::string& value, bool keepselection, bool colourchange) {
  if (head.empty() || keyword.empty() || value.empty()) return false;
  return RunPageCommand(page, head + keyword + " " + value, keepselection, colourchange);
}

std::string FontText(const std::string& name, const std::string& style, const std::string& keyword) {
  if (name.empty() || keyword.empty()) return std::string();
  std::string out = keyword + " `";
  if (!style.empty()) out += style + "` `";
  return out + name + "`";
}

std::string SizeText(CKMView* view, float size, bool usesizefactor) {
  if (view == nullptr) return std::string();
  if (usesizefactor) {
    // Millimetres over 0.254 are hundredths of an inch: 2.54 mm asks for the factor of 10. A
    // factor of 0.005 or less counts as none, and the size is then written in document units.
    const float factor = igetmsizefactor(view->GetZDoc(), size / 0.254f);
    clearmsg();
    if (factor > 0.005f) return FormatValue(factor, 'D', 5) + "*#MSIZE";
  }
  // With a unit scale of 25.4, a size of 12.7 mm is written as the value 0.5.
  return FormatValue(size / unitfactor(view), 'D', 5);
}

std::string ColourText(int kind, int c, int m, int y, int k) {
  const char* keyword = kind == 0 ? " cmyk " : " fcmyk ";
  // Only the cyan is tested, so -1 there is enough to send the default, whatever the other three
  // hold.
  if (c < 0) return std::string(keyword) + "0 0 0 0 \"-\"";
  char text[64];
  std::snprintf(text, sizeof text, "%s%d %d %d %d", keyword, c, m, y, k);
  return text;
}

bool CheckPageValue(CKMView* view, const std::string& text, float min, float max, const std::string& error,
                    const std::string& caption, bool show, float* value) {
  if (view == nullptr || text.empty()) return false;
  int failed = 0;
  *value = view->EvaluateReal(text, &failed);
  clearmsg();
  if (failed != 0) {
    if (show) ShowMessageBox(res(21466), res(21466), qb::kBoxOk, qb::kNoWindow);
    return false;
  }
  // The lower limit itself is refused and the upper one accepted: with 0 and 144, 0 fails and 144
  // passes. The negated test also refuses a NaN. The value has already been stored by then, so a
  // caller must look at the result before using it.
  if (*value > max || !(*value > min)) {
    if (show) ShowMessageBox(error, caption, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- channels

bool CChannelPropPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  // Shown only: the edits read the document's units and expressions.
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&width_, 7762u}, {&depth_, 7763u}}) {
    if (!edit->exists() && !edit->subclassdlgitem(id, this)) continue;
    edit->SetCadView(OwnerView());
    edit->enablewindow(false);
  }
  SetProperties(nullptr);
  return true;
}

// A record that arrives before the window exists is only kept; oninitdialog then calls with null,
// which shows the kept one.
void CChannelPropPage::SetProperties(const zselchannelprops* record) {
  if (record != nullptr) record_ = *record;
  if (!exists()) return;
  const float unit = unitfactor(OwnerView());
  if (width_.exists()) width_.SetValue(record_.width / unit);
  if (depth_.exists()) depth_.SetValue(record_.depth / unit);
}

void CChannelPropPage::OnSetActive() {
  KeepRightOfMargin();
  CGuiPropPage::OnSetActive();
}
