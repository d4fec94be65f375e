/*
 * Maps two kinds of check-box groups to the pair of integers a file window stores. The layer
 * groups walk a table in which each box stands for one bit of mask 1 or 2, so showing, reading and
 * clicking share one loop over bits_. The bill-of-material group instead turns a check, a size and
 * a one-page box into one value per row. Either kind reports a change through the callback given
 * by the page; the bill-of-material group first compares with the last pair, which SetValues must
 * have set for the current selection.
 */
#include "ui/common/files/filewingroups.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/cadview.h"
#include "core/lang/message.h"
#include "platform/base/cnum.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/files/filepage.h"
#include "ui/common/util/evaluation.h"
#include "ui/props/guipropsheet.h"

namespace {

// No bit occurs twice for the same mask, and the manufacturing table starts at 4096, above the
// highest design bit, 2048. AddMasks depends on this, as it adds rather than ors: a bit counted
// twice would carry into the next one.
const std::vector<FileLayerBit> kDesignBits = {
    {3760, 1, 512}, {3761, 1, 256}, {3762, 1, 128}, {3763, 1, 64}, {2460, 1, 32},  {2461, 1, 16},
    {2462, 1, 8},   {2463, 1, 4},   {2464, 1, 2},   {2465, 1, 1},  {6225, 2, 2048}, {6226, 2, 1024},
    {7522, 2, 512}, {7521, 2, 256}, {6224, 2, 128}, {6223, 2, 64}, {6222, 2, 32},  {6069, 2, 16},
    {6068, 2, 8},   {6070, 2, 4},   {6067, 2, 2},   {6066, 2, 1},
};

const std::vector<FileLayerBit> kMfgBits = {
    {3773, 1, 0x200000}, {3774, 1, 0x100000}, {3775, 1, 0x80000}, {3776, 1, 0x40000}, {3777, 1, 0x20000},
    {3778, 1, 0x10000},  {3779, 1, 0x8000},   {7311, 1, 0x4000},  {3781, 1, 8192},    {3780, 1, 4096},
    {3788, 2, 0x40000},  {3787, 2, 0x20000},  {3786, 2, 0x10000}, {3785, 2, 0x8000},  {3784, 2, 0x4000},
    {3783, 2, 8192},     {3782, 2, 4096},
};

}  // namespace

// ---------------------------------------------------------------- layers

void CFileLayerSpecCtrl::SetMasks(int32_t mask1, int32_t mask2) {
  // Bits without a box in this group are ignored, so the design and the manufacturing group can be
  // given the same full masks.
  for (const FileLayerBit& b : bits_) {
    const int32_t m = b.mask == 1 ? mask1 : mask2;
    checkdlgbutton(b.control, (m & b.bit) != 0 ? qb::kChecked : qb::kUnchecked);
  }
}

// Adds to what the caller passes in, so the masks must start from 0, and one pair can be handed
// through both groups in turn, each group once.
void CFileLayerSpecCtrl::AddMasks(int32_t* mask1, int32_t* mask2) const {
  for (const FileLayerBit& b : bits_) {
    if (isdlgbuttonchecked(b.control) != qb::kChecked) continue;
    *(b.mask == 1 ? mask1 : mask2) += b.bit;
  }
}

bool CFileLayerSpecCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  // Only a click on a box of the table counts as a change; any other button is left to the base
  // class.
  if (code == qb::kNotifyButtonClicked)
    for (const FileLayerBit& b : bits_)
      if (b.control == id) {
        if (changed_) changed_();
        return true;
      }
  return CCtrlGroupDlg::oncommand(wparam, lparam);
}

CFileLayerDesCtrl::CFileLayerDesCtrl(qb::desk::Window* page, Changed changed)
    : CFileLayerSpecCtrl(646, page, kDesignBits, std::move(changed)) {}

CFileLayerMfgCtrl::CFileLayerMfgCtrl(qb::desk::Window* page, Changed changed)
    : CFileLayerSpecCtrl(644, page, kMfgBits, std::move(changed)) {}

// ---------------------------------------------------------------- bill of material

bool FileWindowEditValue(const qb::desk::Window* page, const std::string& text, float& value) {
  // The scale, margin and row-size fields are value edits: a number or an
  // expression of the document's variables, as every other value field.
  if (text.find_first_not_of(" \t") == std::string::npos) return false;
  CKMView* view = GetPageOwnerView(page);
  int failed = 0;
  const float v = EvalRealExpr(view != nullptr ? view->GetZDoc() : nullptr, view != nullptr ? view->GetZView() : nullptr,
                               text, &failed);
  // Done before the failure is looked at, so it happens for either outcome. Telling the user about
  // a bad text is left to the caller.
  clearmsg();
  if (failed != 0) return false;
  value = v;
  return true;
}

// Gives 0 for a text that does not evaluate, which cannot be told from a real 0; Recompute
// therefore tests the texts of checked rows itself first.
float CBOMTableFileWinCtrl::size(uint32_t edit) const {
  float v = 0.0f;
  return FileWindowEditValue(parent(), getdlgitemtext(edit), v) ? v : 0.0f;
}

// The label, size and one-page box of a row can be used only while the row is checked.
void CBOMTableFileWinCtrl::enablerows() {
  const bool header = isdlgbuttonchecked(kHeader) == qb::kChecked;
  const bool footer = isdlgbuttonchecked(kFooter) == qb::kChecked;
  for (uint32_t id : {kHeaderLabel, kHeaderSize, kFirstPage})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(header);
  for (uint32_t id : {kFooterLabel, kFooterSize, kLastPage})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(footer);
}

void CBOMTableFileWinCtrl::SetValues(int header, int footer, bool metric) {
  metric_ = metric;
  // Remembering the loaded pair keeps a later Recompute from reporting values the user never
  // changed.
  lastheader_ = header;
  lastfooter_ = footer;
  bool checked = false, onepage = false;
  float value = 0.0f;
  char text[32];
  BomRowFromValue(header, metric, &checked, &value, &onepage);
  checkdlgbutton(kHeader, checked ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kFirstPage, onepage ? qb::kChecked : qb::kUnchecked);
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  setdlgitemtext(kHeaderSize, text);
  BomRowFromValue(footer, metric, &checked, &value, &onepage);
  checkdlgbutton(kFooter, checked ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kLastPage, onepage ? qb::kChecked : qb::kUnchecked);
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  setdlgitemtext(kFooterSize, text);
  enablerows();
}

void CBOMTableFileWinCtrl::Values(int* header, int* footer) const {
  *header = BomRowValue(isdlgbuttonchecked(kHeader) == qb::kChecked, size(kHeaderSize),
                        isdlgbuttonchecked(kFirstPage) == qb::kChecked, metric_);
  *footer = BomRowValue(isdlgbuttonchecked(kFooter) == qb::kChecked, size(kFooterSize),
                        isdlgbuttonchecked(kLastPage) == qb::kChecked, metric_);
}

void CBOMTableFileWinCtrl::Recompute() {
  // A checked row whose size does not evaluate would go out as 0, which
  // the table reads as no row at all: nothing is sent until it does.
  float v = 0.0f;
  for (auto [check, edit] : {std::pair{kHeader, kHeaderSize}, std::pair{kFooter, kFooterSize}})
    if (isdlgbuttonchecked(check) == qb::kChecked && !FileWindowEditValue(parent(), getdlgitemtext(edit), v)) return;
  int header = 0, footer = 0;
  Values(&header, &footer);
  // Leaving a size field unchanged ends here, so it sends no second command.
  if (header == lastheader_ && footer == lastfooter_) return;
  // Stored before the call, so that a Recompute started from within the callback finds nothing
  // new.
  lastheader_ = header;
  lastfooter_ = footer;
  if (changed_) changed_(header, footer);
}

bool CBOMTableFileWinCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  if (code == qb::kNotifyButtonClicked && (id == kHeader || id == kFooter || id == kFirstPage || id == kLastPage)) {
    // A click can switch a row on or off, so its fields follow before the values are read.
    // Switching on a row whose size is empty sends nothing yet; leaving the size field does.
    enablerows();
    Recompute();
    return true;
  }
  if (code == qb::kNotifyEditKillFocus && (id == kHeaderSize || id == kFooterSize)) {
    Recompute();
    return true;
  }
  return CCtrlGroupDlg::oncommand(wparam, lparam);
}

intptr_t CBOMTableFileWinCtrl::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Lets a size edit report a new value without losing the focus; it takes the same path as
  // leaving the field.
  if (message == kMsgBomSizeChanged) {
    Recompute();
    return 0;
  }
  return CCtrlGroupDlg::windowproc(message, wparam, lparam);
}
