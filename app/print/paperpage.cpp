/*
 * Edits paper settings in document units while the caller keeps them in millimetres.
 * LoadFromPrintDlg divides the lengths by the unit scale before the dialog opens, and
 * StoreToPrintDlg multiplies them back afterwards. In between, oninitdialog fills the controls
 * from the public members, and OK reads them back through readvalues. The ten numeric fields are
 * handled by index, so the arrays of control ids, values and members must all keep the same order.
 */
#include "app/print/paperpage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/print/printjob.h"
#include "defaults/catalogue/plotstyles.h"
#include "iface/viewsettings.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"

namespace {

constexpr uint32_t kTemplate = 7, kSheetCaption = 21864;
constexpr uint32_t kWidth = 3513, kHeight = 3514, kLeft = 2717, kRight = 2718, kTop = 2719, kBottom = 2720,
                   kStartX = 1022, kStartY = 1023, kHStretch = 3519, kVStretch = 3520;
constexpr uint32_t kPosition = 2122, kStyle = 3521, kSide = 3522, kConstruction = 3523;
constexpr uint32_t kSideDefault = 21537;
constexpr uint32_t kEdits[10] = {kWidth, kHeight, kLeft, kRight, kTop, kBottom, kStartX, kStartY, kHStretch, kVStretch};

// h runs from 0 at the left to 2 at the right, v from 0 at the bottom to 2 at the top.
struct position {
  const char* text;
  int h, v;
};
constexpr position kPositions[9] = {{"左上", 0, 2}, {"上中心", 1, 2}, {"右上", 2, 2}, {"左中", 0, 1}, {"中心", 1, 1},
                                    {"右中", 2, 1}, {"左下 ", 0, 0}, {"下中", 1, 0}, {"右下", 2, 0}};

// Formats with four decimals and then strips the tail: 210 becomes "210.0000", then "210." and
// finally "210", while 0.5 stays "0.5". The decimal point stops the stripping, so the zeros of a
// whole number such as 100 survive.
std::string shown(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  // Trailing zeros say nothing.
  std::string s = text;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Null when the control is missing or is no combo box; the callers then skip that list.
qb::desk::ComboBox* combo(const qb::desk::Dialog* d, uint32_t id) {
  return dynamic_cast<qb::desk::ComboBox*>(d->getdlgitem(id));
}

}  // namespace

CPrintPaperPage::CPrintPaperPage() : qb::desk::Dialog(kTemplate) {}

int CPrintPaperPage::PositionIndex(int h, int v) {
  for (int k = 0; k < 9; ++k)
    if (kPositions[k].h == h && kPositions[k].v == v) return k;
  return -1;
}

// An index outside the table, such as -1 for no selection, gives the centre. A pair that
// PositionIndex didn't find therefore becomes centred once OK is pressed.
void CPrintPaperPage::PositionJustification(int index, int* h, int* v) {
  if (index < 0 || index >= 9) {
    *h = *v = 1;
    return;
  }
  *h = kPositions[index].h;
  *v = kPositions[index].v;
}

// u is the number of millimetres in one document unit: with u = 25.4 a width of 254 mm is shown as
// 10. Stretches and justifications are no lengths and are taken over unscaled.
void CPrintPaperPage::LoadFromPrintDlg(float u, bool systemprinter, const qb::print::printsettings& s,
                                       int construction, CCadView* view) {
  view_ = view;
  // Zero, negative, infinite and NaN scales fall back to 1, which keeps the divisions below
  // defined.
  unitScale = u > 0 && std::isfinite(u) ? u : 1.0f;
  isWindowsPrinter = systemprinter;
  pageWidth = s.paperSize.x / unitScale;
  pageHeight = s.paperSize.y / unitScale;
  marginLeft = s.margins.left / unitScale;
  marginRight = s.margins.right / unitScale;
  marginTop = s.margins.top / unitScale;
  marginBottom = s.margins.bottom / unitScale;
  startX = s.paperStart.x / unitScale;
  startY = s.paperStart.y / unitScale;
  hStretch = s.hStretch;
  vStretch = s.vStretch;
  hJustification = s.hJustification;
  vJustification = s.vJustification;
  plotStyleName = s.plotStyleName;
  withConstruction = construction;
  sideUp = s.sideUp;
}

void CPrintPaperPage::StoreToPrintDlg(qb::print::printsettings* s, int* construction) const {
  s->paperSize = {pageWidth * unitScale, pageHeight * unitScale};
  s->margins = {marginLeft * unitScale, marginRight * unitScale, marginTop * unitScale, marginBottom * unitScale};
  s->paperStart = {startX * unitScale, startY * unitScale};
  s->hStretch = hStretch;
  s->vStretch = vStretch;
  s->hJustification = hJustification;
  s->vJustification = vJustification;
  s->plotStyleName = plotStyleName;
  *construction = withConstruction;
  s->sideUp = sideUp;
}

bool CPrintPaperPage::oninitdialog() {
  settext(std::string(qb::res::string(kSheetCaption)));
  const float values[10] = {pageWidth, pageHeight, marginLeft, marginRight, marginTop,
                            marginBottom, startX, startY, hStretch, vStretch};
  for (int k = 0; k < 10; ++k) {
    CValueEdit& e = edits_[k];
    // The page reads every edit itself on OK.
    if (e.subclassdlgitem(kEdits[k], this)) {
      e.NoCommitOnFocusLoss();
      e.SetKeypadLink(0);
      if (view_ != nullptr) e.SetCadView(view_);
    }
    setdlgitemtext(kEdits[k], shown(values[k]));
    // Filling the text is no user edit, so the dirty mark is cleared after it.
    e.SetDirty(0);
    // Indexes 0 to 5 are the paper size and margins; readvalues uses the same bound to skip them.
    if (auto* w = dynamic_cast<qb::desk::Edit*>(getdlgitem(kEdits[k]))) w->setreadonly(k < 6 && isWindowsPrinter);
  }
  if (qb::desk::ComboBox* c = combo(this, kPosition)) {
    c->resetcontent();
    for (const position& p : kPositions) c->addstring(p.text);
    c->setcursel(PositionIndex(hJustification, vJustification));
  }
  if (qb::desk::ComboBox* c = combo(this, kStyle)) {
    c->resetcontent();
    // The styles of the plotting style table, its own and then its user
    // ones, by their names as the user sees them.
    if (const CPlottingStyleTable* table = GetPlottingStyleTable()) {
      for (size_t k = 0; k < table->GetSystemStyleCount(); ++k)
        c->addstring(CPlottingStyleTable::GetStyleName(table->GetSystemStyle(k)));
      for (size_t k = 0; k < table->GetUserStyleCount(); ++k)
        c->addstring(CPlottingStyleTable::GetStyleName(table->GetUserStyle(k)));
    }
    // A style the table doesn't hold is added, so that opening the page and pressing OK doesn't
    // replace it by another.
    if (!plotStyleName.empty() && c->findstringexact(-1, plotStyleName) < 0) c->addstring(plotStyleName);
    // The first entry is the fallback and stands when the name isn't found.
    c->setcursel(0);
    const int at = c->findstringexact(-1, plotStyleName);
    if (at >= 0) c->setcursel(at);
  }
  if (qb::desk::ComboBox* c = combo(this, kSide)) {
    c->resetcontent();
    // Each entry carries the value for sideUp as its data, so readvalues doesn't depend on the
    // order of the list. A sideUp that is neither outside nor inside is shown as the default and
    // read back as 0.
    int k = c->addstring(std::string(qb::res::string(qb::print::kSideOutside)));
    c->setitemdata(k, qb::print::kSideOutside);
    k = c->addstring(std::string(qb::res::string(qb::print::kSideInside)));
    c->setitemdata(k, qb::print::kSideInside);
    k = c->addstring(std::string(qb::res::string(kSideDefault)));
    c->setitemdata(k, 0);
    c->setcursel(sideUp == qb::print::kSideOutside ? 0 : sideUp == qb::print::kSideInside ? 1 : 2);
  }
  checkdlgbutton(kConstruction, withConstruction != 0 ? 1 : 0);
  return true;
}

// Collects all ten numbers before storing one of them, so an entry that fails at the eighth field
// leaves the first seven members as they were.
bool CPrintPaperPage::readvalues() {
  float* members[10] = {&pageWidth, &pageHeight, &marginLeft, &marginRight, &marginTop,
                        &marginBottom, &startX, &startY, &hStretch, &vStretch};
  float values[10];
  for (int k = 0; k < 10; ++k) {
    // The present value is the starting point and stays for fields that are skipped or give no
    // finite number.
    values[k] = *members[k];
    // A system printer's size and margins are its own.
    if (k < 6 && isWindowsPrinter) continue;
    CValueEdit& e = edits_[k];
    if (!e.exists()) continue;
    // A number or an expression of the document, its unit suffixes
    // included; what does not evaluate is shown and nothing is taken.
    e.SetDirty(1);
    int error = 0;
    const float v = e.GetValue(&error);
    if (error != 0) return false;
    if (std::isfinite(v)) values[k] = v;
  }
  for (int k = 0; k < 10; ++k) *members[k] = values[k];
  if (qb::desk::ComboBox* c = combo(this, kPosition)) PositionJustification(c->getcursel(), &hJustification, &vJustification);
  if (qb::desk::ComboBox* c = combo(this, kSide)) {
    const int k = c->getcursel();
    sideUp = k >= 0 ? static_cast<int>(c->getitemdata(k)) : 0;
  }
  if (qb::desk::ComboBox* c = combo(this, kStyle)) {
    const int k = c->getcursel();
    if (k >= 0) plotStyleName = c->getlbtext(k);
  }
  withConstruction = isdlgbuttonchecked(kConstruction) != 0 ? 1 : 0;
  return true;
}

void CPrintPaperPage::onok() {
  // The dialog stays open when a field doesn't evaluate, so the user can correct it.
  if (!readvalues()) return;
  enddialog(qb::kAnswerOk);
}
