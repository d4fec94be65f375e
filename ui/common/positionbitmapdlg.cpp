/*
 * Lets the user choose how a replacement picture is placed, and keeps the choice in public fields
 * for the caller to read. On opening, oninitdialog counts the outlines and bleeds of the print
 * item, and ApplySameScaleRule turns these counts and samescale into what is enabled, pressed and
 * preselected. Exchange moves the check boxes and radio buttons between window and fields, while
 * windowproc keeps the anchor as soon as its button is clicked. A click on the same-scale box must
 * run Exchange(true) before the rule, because the rule ends by writing the fields back to the
 * window.
 */
#include "ui/common/positionbitmapdlg.h"

#include <QAbstractButton>

#include "app/cadview.h"
#include "core/lang/message.h"
#include "ui/controls/cadviewcontext.h"
#include "iface/designtools.h"
#include "iface/designvars.h"
#include "iface/mfgtooling.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"

namespace {

// The index is the anchor, row by row from top left to bottom right. The pictures below and the
// words in AnchorWord must keep the same order.
constexpr uint32_t kAnchorButtons[9] = {5626, 5627, 5628, 1200, 1201, 5629, 1205, 5630, 5631};
constexpr uint32_t kAnchorPictures[9][4] = {
    {476, 477, 476, 26548}, {483, 482, 483, 26547}, {478, 479, 478, 26549}, {492, 491, 492, 26545}, {490, 489, 490, 26544},
    {494, 493, 494, 26546}, {485, 484, 485, 26542}, {487, 486, 487, 26541}, {480, 481, 480, 26543}};
constexpr uint32_t kSameScale = 6005, kTrim = 2456, kFillScale = 5603, kPosition = 5618, kTrimGroup = 6008;
constexpr uint32_t kOuterBleed = 6026, kInnerBleed = 6025, kDesignOutline = 6007;
// The index is the value of trimtarget: 0 outer bleed, 1 inner bleed, 2 design outline.
constexpr uint32_t kTrimRadios[3] = {kOuterBleed, kInnerBleed, kDesignOutline};

// How many outlines of the layer class the print item holds (the core
// answers whether there is one).
int outlines(zdoc_tag* doc, zview_tag* view, int printitem, int kind) {
  zitem* found = nullptr;
  const int n = ifindbleedlines(doc, view, printitem, kind, &found);
  // Only the count is wanted, so the list is released here and any message of the lookup is
  // cleared.
  idelconglist(&found);
  clearmsg();
  return n;
}

}  // namespace

CPositionBitmapDlg::CPositionBitmapDlg(CKMView* view, bool same, bool fill)
    : qb::desk::Dialog(885), fillscale(fill), samescale(same), view_(view) {}

const char* CPositionBitmapDlg::AnchorWord(int a) {
  static const char* const kWords[9] = {"top left", "top",         "top right", "left",        "center",
                                        "right",    "bottom left", "bottom",    "bottom right"};
  // An index out of range gives the word of the default anchor, 4.
  return a >= 0 && a < 9 ? kWords[a] : "center";
}

const uint32_t* CPositionBitmapDlg::AnchorPictures(int a) { return a >= 0 && a < 9 ? kAnchorPictures[a] : nullptr; }

uint32_t CPositionBitmapDlg::AnchorButton(int a) { return a >= 0 && a < 9 ? kAnchorButtons[a] : 0; }

int CPositionBitmapDlg::ButtonAnchor(uint32_t id) {
  for (int a = 0; a < 9; ++a)
    if (kAnchorButtons[a] == id) return a;
  return -1;
}

void CPositionBitmapDlg::Exchange(bool save) {
  if (save) {
    samescale = isdlgbuttonchecked(kSameScale) != 0;
    trim = isdlgbuttonchecked(kTrim) != 0;
    fillscale = isdlgbuttonchecked(kFillScale) != 0;
    // With no radio button checked, trimtarget keeps its former value. The path and size texts are
    // only shown, not read back.
    for (int n = 0; n < 3; ++n)
      if (isdlgbuttonchecked(kTrimRadios[n]) != 0) trimtarget = n;
    return;
  }
  setdlgitemtext(5623, newpath);
  setdlgitemtext(5622, newsize);
  setdlgitemtext(5625, oldpath);
  setdlgitemtext(5624, oldsize);
  checkdlgbutton(kSameScale, samescale ? 1 : 0);
  checkdlgbutton(kTrim, trim ? 1 : 0);
  checkdlgbutton(kFillScale, fillscale ? 1 : 0);
  for (int n = 0; n < 3; ++n) checkdlgbutton(kTrimRadios[n], trimtarget == n ? 1 : 0);
}

void CPositionBitmapDlg::showpicture(int n, uint32_t picture) {
  // shown_ changes only together with a real button window, so ShownPicture keeps giving 0 for a
  // button that was never attached.
  if (!anchors_[n].exists()) return;
  anchors_[n].setimage(picture);
  shown_[n] = picture;
}

// Passing -1 matches no button and so releases all nine. Column 1 of the table is the pressed
// picture, column 0 the normal one.
void CPositionBitmapDlg::PressOnly(int a) {
  for (int n = 0; n < 9; ++n) {
    showpicture(n, kAnchorPictures[n][n == a ? 1 : 0]);
    if (qb::desk::Window* w = getdlgitem(kAnchorButtons[n]))
      if (auto* b = qobject_cast<QAbstractButton*>(w->widget())) b->setDown(n == a);
  }
}

void CPositionBitmapDlg::ApplySameScaleRule() {
  auto enable = [&](uint32_t id, bool on) {
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
  };
  // Without a design outline there is nothing to fit to: the old scale.
  if (designoutlines == 0) samescale = true;
  enable(kSameScale, designoutlines != 0);
  if (samescale) {
    enable(kPosition, true);
    for (uint32_t id : kAnchorButtons) enable(id, true);
    PressOnly(anchor);
    for (uint32_t id : {kTrimGroup, kOuterBleed, kInnerBleed, kDesignOutline, kTrim, kFillScale}) enable(id, false);
  } else {
    PressOnly(-1);
    enable(kPosition, false);
    for (uint32_t id : kAnchorButtons) enable(id, false);
    // Must follow PressOnly(-1), which has just put on the normal pictures; column 3 holds the
    // disabled ones.
    for (int n = 0; n < 9; ++n) showpicture(n, kAnchorPictures[n][3]);
    // Fitting needs exactly one design outline. With two, the same-scale box stays enabled, but
    // the trim and fill controls do not.
    const bool one = designoutlines == 1;
    enable(kTrimGroup, one);
    const bool outer = one && outerbleeds == 1, inner = one && innerbleeds == 1;
    enable(kOuterBleed, outer);
    enable(kInnerBleed, inner);
    if (one) {
      zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
      const bool outside = doc == nullptr || iGetDesSide(doc) != 1;
      // This replaces any earlier choice. Outside, exactly one outer bleed gives 0; inside,
      // exactly one inner bleed gives 1; otherwise the design outline, 2, is taken. No document
      // counts as outside.
      trimtarget = outside ? (outer ? 0 : 2) : (inner ? 1 : 2);
    }
    for (uint32_t id : {kDesignOutline, kTrim, kFillScale}) enable(id, one);
  }
  Exchange(false);
}

bool CPositionBitmapDlg::oninitdialog() {
  // The buttons show their pictures; their words stay as tips.
  for (int n = 0; n < 9; ++n) {
    // A button already attached is skipped, so a repeated call does not subclass it again.
    if (anchors_[n].exists() || !anchors_[n].subclassdlgitem(kAnchorButtons[n], this)) continue;
    const std::string word = anchors_[n].text();
    const uint32_t* p = kAnchorPictures[n];
    anchors_[n].LoadBitmaps(p[0], p[1], p[2], p[3]);
    shown_[n] = p[0];
    anchors_[n].SetToolTipText(word, false);
  }
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  zview_tag* view = view_ != nullptr ? view_->GetZView() : nullptr;
  printitem = 0;
  // Without a document the counts stay 0, and the rule then forces the old scale.
  designoutlines = outerbleeds = innerbleeds = 0;
  if (doc != nullptr) {
    zprintitem* items = nullptr;
    CCadViewContext(view_).ListPrintItems(&printitem, &items);
    idelpritem(&items);
    clearmsg();
    outerbleeds = outlines(doc, view, printitem, 7);
    innerbleeds = outlines(doc, view, printitem, 16);
    designoutlines = outlines(doc, view, printitem, 0);
  }
  ApplySameScaleRule();
  return true;
}

void CPositionBitmapDlg::onok() {
  // The controls are read before the dialog ends, so the fields are current when DoModal returns.
  Exchange(true);
  enddialog(qb::kAnswerOk);
}

intptr_t CPositionBitmapDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    const uint32_t id = qb::loword(wparam);
    if (id == kSameScale) {
      Exchange(true);
      ApplySameScaleRule();
      return 0;
    }
    const int a = ButtonAnchor(id);
    if (a >= 0) {
      anchor = a;
      PressOnly(a);
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
