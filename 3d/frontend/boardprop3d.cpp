/*
 * Shows and edits the board properties of the selected 3D designs. Refresh reads them into props,
 * whose apply flags mark the fields that hold a value, and the edit handlers change one field,
 * flag it and set pending. ApplyProperties sends the record if something is pending and asks first
 * through ConfirmAllCopies; when that is declined, the handlers put the old value back. Choosing a
 * board in the tree fills several fields at once and then sets colours, papers and textures
 * through the three ApplyDBBoard functions. Lengths are stored in document units and shown divided
 * by UnitScale.
 */
#include "3d/frontend/boardprop3d.h"

#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "3d/frontend/colourprop3d.h"
#include "3d/frontend/proppages3d.h"
#include "3d/frontend/texprop3d.h"
#include "3d/frontend/view3d.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "db/dbclient.h"
#include "iface/dbrecords.h"
#include "iface/display3d.h"
#include "iface/ruletypes.h"
#include "iface/state3d.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

// Basis weights of the database are per square metre; an inch document
// keeps them per thousand square feet.
constexpr float kInchWeight = 4882.427734375f;

// Record texts are fixed arrays that may fill their whole size without a closing zero, so the
// length search stops at size.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Cuts text that is too long to size - 1 bytes, so the field always ends in a zero. size must be
// at least 1, or size - 1 wraps round.
void setfield(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

// The record's two bytes the getter alone fills.
constexpr int kTearPointsPresent = 6, kEdgeBandPossible = 7;

}  // namespace

// ---------------------------------------------------------------- the board's settings

void ApplyDBBoardColors(zdoc_tag* doc, zview_tag* view, const BoardDBEnt& b) {
  const bool corrugated = iIDBIsBoardCorrugated(&b);
  clearmsg();
  // Used where the database gives -1 for a colour: the first value is for the outside, the second
  // for the inside.
  const int32_t defaults[2] = {corrugated ? 0xA9E6FE : 0xC8C8C8, corrugated ? 0xA9E6FE : 0xB3BFC6};
  const int32_t given[2][3] = {{b.outsideColour, b.outsideAmbient, b.outsideSpecular},
                               {b.insideColour, b.insideAmbient, b.insideSpecular}};
  for (int side = 0; side < 2; ++side) {
    const int32_t diffuse = given[side][0] != -1 ? given[side][0] : defaults[side];
    // A missing ambient colour is derived from the diffuse one just settled, whether that was
    // given or a default, so diffuse has to be worked out first.
    const int32_t ambient = given[side][1] != -1 ? given[side][1] : idarkenColor(diffuse, 0.3f);
    const int32_t specular = given[side][2] != -1 ? given[side][2] : 0;
    iset3ddescolor(doc, view, side, 2, diffuse);
    iset3ddescolor(doc, view, side, 1, ambient);
    iset3ddescolor(doc, view, side, 3, specular);
  }
  // Only the transparency is flagged in this otherwise zero record; a database value of -1 means
  // none was given and becomes 0.
  zboardrec r{};
  r.transparency = b.transparency == -1.0f ? 0.0f : b.transparency;
  r.apply[kBoardTransparency] = 1;
  iset3dBoardProperties(doc, &r);
  clearmsg();
}

void ApplyDBBoardPapers(zdoc_tag* doc, const BoardDBEnt& b) {
  auto used = [](const char* code, size_t size) { return strnlen(code, size) > 0; };
  int liners = 0, media = 0;
  // Liner 3b (index 3) is counted on its own.
  for (int i : {0, 1, 2, 4, 5})
    if (used(b.layers[i].code, sizeof b.layers[i].code)) ++liners;
  for (const auto& m : b.media)
    if (used(m.code, sizeof m.code)) ++media;
  const bool second = used(b.layers[3].code, sizeof b.layers[3].code);
  iset3DNumPapers(doc, media, liners, second ? 1 : 0);
  // Liners take the even paper numbers and media the odd ones between them, with layer 3 set apart
  // as 9. A board with layers 0 and 1 and medium 0 counts two liners and one medium and fills
  // papers 0, 2 and 1, which is liner, medium, liner from one side to the other.
  constexpr int kLinerIndex[6] = {0, 2, 4, 9, 6, 8};
  for (int i = 0; i < 6; ++i) {
    const auto& l = b.layers[i];
    if (!used(l.code, sizeof l.code)) continue;
    const std::string name = field(l.code, sizeof l.code);
    iset3DPaperProperties(doc, kLinerIndex[i], l.caliper, l.colour, name.c_str());
  }
  constexpr int kMediumIndex[4] = {1, 3, 5, 7};
  for (int i = 0; i < 4; ++i) {
    const auto& m = b.media[i];
    if (!used(m.code, sizeof m.code)) continue;
    const std::string name = field(m.code, sizeof m.code), flute = field(m.flute, sizeof m.flute);
    iset3DPaperProperties(doc, kMediumIndex[i], m.caliper, m.colour, name.c_str());
    // Flutes are numbered by medium, 0 to 3, and not by the paper number used in the call above.
    iset3DFluteProperties(doc, i, m.fluteHeight, m.flutePitch, flute.c_str());
  }
  clearmsg();
}

int ApplyDBBoardTextures(zdoc_tag* doc, const BoardDBEnt& b, std::string* failed) {
  const std::string files[3] = {field(b.outsideImage, sizeof b.outsideImage),
                                field(b.insideImage, sizeof b.insideImage), field(b.edgeImage, sizeof b.edgeImage)};
  int result = 1;
  for (int side = 1; side <= 3; ++side) {
    const std::string& file = files[side - 1];
    const int code = iset3DBoardTexture(doc, side, file.c_str());
    // Code 1 is success, and 0 is accepted for a side that names no picture. Any other outcome is
    // kept and the loop goes on, so when several sides fail the last one's code and file are
    // reported.
    if (code == 1 || (code == 0 && file.empty())) continue;
    result = code;
    if (failed != nullptr) *failed = file;
  }
  iset3DBoardStretch(doc, b.wopt);
  iset3DBoardTextureHeight(doc, 1, b.outsideImageHeight);
  iset3DBoardTextureHeight(doc, 2, b.insideImageHeight);
  iset3DBoardTextureWidth(doc, 1, b.onp);
  iset3DBoardTextureWidth(doc, 2, b.inp);
  iset3DBoardTextureWidth(doc, 3, b.enp);
  clearmsg();
  return result;
}

// ---------------------------------------------------------------- page

C3DBoardProp::~C3DBoardProp() {
  if (tree_.exists()) tree_.destroywindow();
}

C3DView* C3DBoardProp::GetView() const {
  // The sheet's view comes first and directView is the fallback. The result can be null, and
  // callers test for that.
  if (C3DView* v = sheet_ != nullptr ? Live3DView(sheet_->View()) : nullptr) return v;
  return Live3DView(directView);
}

float C3DBoardProp::UnitScale() const {
  C3DView* v = GetView();
  const float u = v != nullptr ? v->GetUnitScale() : 1.0f;
  // Callers divide by this, so a zero, negative, infinite or NaN scale is replaced by 1; NaN fails
  // the first comparison.
  return u > 0 && std::isfinite(u) ? u : 1.0f;
}

bool C3DBoardProp::oninitdialog() {
  TellOnLeave(this, kCaliper);
  TellOnLeave(this, kInsideLoss);
  if (!tree_.exists()) {
    const qb::winrect r = mapdialogrect({10, 14, 152, 190});
    tree_.Create(r, this, kTree);
  }
  // The tree window is made once, but its rows are cleared and loaded at every initialisation, so
  // they do not pile up.
  if (QTreeWidget* t = tree_.tree()) t->clear();
  tree_.LoadBoardHierarchy();
  clearmsg();
  if (auto* s = dynamic_cast<qb::desk::Trackbar*>(getdlgitem(kTearSlider))) {
    // The five stops 0 to 4 stand for tear sizes 0, 0.25, 0.5, 0.75 and 1.
    s->setrange(0, 4);
    s->setpagesize(1);
    s->setlinesize(1);
    s->settickfreq(1);
    s->setpos(0);
  }
  if (!picture_.exists()) picture_.subclassdlgitem(kTearPicture, this);
  picture_.SetBitmapId(12621);
  SizeToBitmap(&picture_);
  Refresh();
  return true;
}

bool C3DBoardProp::ValidateAndApply() {
  // The page's own pending edits go first; if the user declines them, the other pages are not
  // asked.
  if (!ApplyProperties(true)) return false;
  C3DSheetPages* pages = Get3DSheetPages();
  return pages == nullptr || pages->AcceptOK();
}

bool C3DBoardProp::Refresh() {
  C3DView* v = GetView();
  if (v == nullptr || !exists()) return false;
  // Edits not yet sent are given up here, as the record is about to be read again. With no design
  // selected the record is left alone and only the name and check boxes are shown again from the
  // members.
  pending = false;
  zdoc_tag* doc = v->GetZDoc();
  const bool designs = iDesignSelIsEmpty(doc) == 0;
  clearmsg();
  if (designs) {
    props = zboardrec{};
    iget3dBoardProperties(doc, &props);
    clearmsg();
    // Only a database board chosen here brings a basis weight.
    props.applyweight = 0;
    const float u = UnitScale();
    setdlgitemtext(kCaliper, props.apply[kBoardCaliper] != 0 ? FormatDecimal(props.caliper / u) : "");
    setdlgitemtext(kInsideLoss, props.apply[kBoardInsideLoss] != 0 ? FormatDecimal(props.insideloss / u) : "");
    partCutOut = props.apply[kBoardReversed] != 0 && props.reversed == 1;
    edgeCrush = props.apply[kBoardEdgeCrush] != 0 && props.edgecrush == 1;
    edgeBand = props.apply[kBoardEdgeBand] != 0 && props.edgeband == 1;
    if (qb::desk::Window* band = getdlgitem(kEdgeBand))
      band->showwindow(props.apply[kEdgeBandPossible] != 0 ? qb::kShowNormal : qb::kShowHide);
    // Adding 0.5 rounds to the nearest stop: a size of 0.75 gives 3.5, cut to 3.
    if (auto* s = dynamic_cast<qb::desk::Trackbar*>(getdlgitem(kTearSlider)))
      s->setpos(props.apply[kBoardTearSize] != 0 ? static_cast<int>(props.tearsize * 4 + 0.5f) : 0);
    ShowTearPoints(props.apply[kTearPointsPresent] != 0);
    if (props.apply[kBoardName] != 0) {
      boardText = field(props.boardname, sizeof props.boardname);
      // A board that the tree does not hold clears the selection, while the name field still shows
      // its description.
      if (!boardText.empty() && tree_.SelectBoardByDescription(boardText) == 0) tree_.ClearSelection();
    } else {
      boardText.clear();
      tree_.ClearSelection();
    }
  }
  setdlgitemtext(kName, boardText);
  checkdlgbutton(kReversed, partCutOut ? 1 : 0);
  checkdlgbutton(kEdgeCrush, edgeCrush ? 1 : 0);
  checkdlgbutton(kEdgeBand, edgeBand ? 1 : 0);
  return true;
}

// With tear points the slider group shows and the two edge boxes stand
// beside it; without, they take its place.
void C3DBoardProp::ShowTearPoints(bool shown) {
  qb::desk::Window* group = getdlgitem(kTearGroup);
  for (uint32_t id : {kTearSlider, kTearPicture, kTearGroup})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(shown ? qb::kShowNormal : qb::kShowHide);
  if (group == nullptr) return;
  const qb::winrect g = group->windowrect();
  // Only the left edge changes. With the group at 200 to 300 on the screen, the boxes start at 312
  // beside it or at 200 in its place, converted to client coordinates; their height on the page
  // and their size are kept.
  const int left = screentoclient(qb::winpoint{shown ? g.right + 12 : g.left, g.top}).x;
  for (uint32_t id : {kEdgeCrush, kEdgeBand})
    if (qb::desk::Window* w = getdlgitem(id)) {
      const qb::winrect r = w->windowrect();
      w->movewindow(left, screentoclient(qb::winpoint{r.left, r.top}).y, r.right - r.left, r.bottom - r.top);
    }
}

void C3DBoardProp::Redraw(bool dropoutlines) {
  C3DView* v = GetView();
  if (v == nullptr) return;
  if (dropoutlines) v->DiscardEdgeTrees();
  v->RebuildPalette(0);
  if (CKMDoc* d = v->GetDocument()) {
    d->setmodified(true);
    d->updateallviews(nullptr, 0, nullptr);
  }
}

// Returns false only when the user declines the change to all copies. pending then stays set, so a
// handler that restores its old value has to clear it as well.
bool C3DBoardProp::ApplyProperties(bool redraw) {
  if (!pending) return true;
  C3DView* v = GetView();
  if (v == nullptr) return true;
  if (!ConfirmAllCopies(v->GetZDoc(), Get3DSheetPages())) return false;
  const CWaitCursorScope wait;
  // The whole record is sent, so fields that Refresh found flagged go along with the edited one.
  iset3dBoardProperties(v->GetZDoc(), &props);
  clearmsg();
  if (redraw)
    Redraw(directView != nullptr && (props.apply[kBoardCaliper] != 0 || props.apply[kBoardInsideLoss] != 0 ||
                                     props.apply[kBoardTearSize] != 0));
  pending = false;
  return true;
}

void C3DBoardProp::OnValueCommitted(uint32_t id) {
  if (id != kCaliper && id != kInsideLoss) return;
  C3DView* v = GetView();
  const std::string text = getdlgitemtext(id);
  // An emptied field is no value: the stored length and its flag stay as they are.
  if (text.empty()) return;
  int bad = 0;
  const float shown = v != nullptr ? EvalRealExpr(v->GetZDoc(), v->GetZView(), text, &bad) : EvalReal(text, &bad);
  // A text that does not evaluate is reported as every value edit reports
  // it, with the core's message, and changes nothing.
  if (bad != 0) ShowErrorBox(std::string(qb::res::string(21669)) + text, true);
  // The error box shows the core's message, so clearmsg has to wait until after it.
  const bool failed = bad != 0;
  clearmsg();
  // Lengths are never negative, nor beyond any board.
  if (failed || !std::isfinite(shown) || shown < 0 || shown > 1e6f) return;
  const int flag = id == kCaliper ? kBoardCaliper : kBoardInsideLoss;
  float& stored = id == kCaliper ? props.caliper : props.insideloss;
  const float old = stored;
  props.apply[flag] = 1;
  pending = true;
  // With a scale of 25.4, a typed 0.125 is stored as 3.175.
  stored = shown * UnitScale();
  // A change of up to 0.005 document units is kept and left pending without a redraw; it goes out
  // with the next send. At a scale of 25.4, going from 0.125 to 0.1251 moves the stored value by
  // about 0.0025 and waits here.
  if (std::fabs(stored - old) <= 0.005f) return;
  if (!ApplyProperties(true)) {
    stored = old;
    setdlgitemtext(id, FormatDecimal(old / UnitScale()));
    pending = false;
  }
}

void C3DBoardProp::OnTearSlider() {
  auto* s = dynamic_cast<qb::desk::Trackbar*>(getdlgitem(kTearSlider));
  if (s == nullptr) return;
  // Stop 3 gives 0.75; the clamp holds the size within 0 to 1 whatever position is reported.
  const float size = std::clamp(s->getpos() * 0.25f, 0.0f, 1.0f);
  const float old = props.tearsize;
  props.tearsize = size;
  props.apply[kBoardTearSize] = 1;
  pending = true;
  if (std::fabs(size - old) > 0.01f && !ApplyProperties(true)) {
    props.tearsize = old;
    pending = false;
  }
}

void C3DBoardProp::OnCheck(uint32_t id) {
  // The id picks three things that must match: the page's state, the record's value and its flag.
  // An id other than the first two counts as the edge band box, so windowproc passes only these
  // three ids.
  bool& state = id == kReversed ? partCutOut : id == kEdgeCrush ? edgeCrush : edgeBand;
  int16_t& value = id == kReversed ? props.reversed : id == kEdgeCrush ? props.edgecrush : props.edgeband;
  const int flag = id == kReversed ? kBoardReversed : id == kEdgeCrush ? kBoardEdgeCrush : kBoardEdgeBand;
  const bool old = state;
  state = isdlgbuttonchecked(id) != 0;
  value = state ? 1 : 0;
  props.apply[flag] = 1;
  pending = true;
  if (ApplyProperties(true)) return;
  state = old;
  checkdlgbutton(id, old ? 1 : 0);
  value = old ? 1 : 0;
  pending = false;
}

void C3DBoardProp::OnBoardChosen(const BoardDBEnt* b) {
  C3DView* v = GetView();
  if (v == nullptr || b == nullptr) return;
  const std::string name = field(b->description, sizeof b->description);
  // Choosing the board already shown does nothing. This also stops a selection notice for the old
  // board, should selecting it again below raise one.
  if (name == boardText) return;
  zdoc_tag* doc = v->GetZDoc();
  // Asked before any field changes, so declining only has to put the tree's selection back.
  if (!ConfirmAllCopies(doc, Get3DSheetPages())) {
    if (boardText.empty() || tree_.SelectBoardByDescription(boardText) == 0) tree_.ClearSelection();
    pending = false;
    return;
  }
  setfield(props.boardname, sizeof props.boardname, name);
  props.apply[kBoardName] = 1;
  setfield(props.flutename, sizeof props.flutename, field(b->flute, sizeof b->flute));
  props.apply[kBoardFluteName] = 1;
  props.caliper = b->caliper;
  props.apply[kBoardCaliper] = 1;
  props.insideloss = b->insideLoss;
  props.apply[kBoardInsideLoss] = 1;
  // A scale above 10 is taken to mean an inch document: 25.4 passes and 1 does not.
  props.basisweight = b->weightPerArea * (UnitScale() > 10.0f ? kInchWeight : 1.0f);
  props.applyweight = 1;
  const bool corrugated = iIDBIsBoardCorrugated(b);
  clearmsg();
  // Choosing a corrugated board ticks the reversed box and any other board clears it, whatever the
  // user had set before.
  props.reversed = corrugated ? 1 : 0;
  props.apply[kBoardReversed] = 1;
  partCutOut = corrugated;
  const float u = UnitScale();
  setdlgitemtext(kCaliper, FormatDecimal(props.caliper / u));
  setdlgitemtext(kInsideLoss, FormatDecimal(props.insideloss / u));
  boardText = name;
  setdlgitemtext(kName, boardText);
  checkdlgbutton(kReversed, partCutOut ? 1 : 0);
  pending = true;
  // Sent without a redraw, because colours, papers and textures are still to come; the single
  // Redraw below shows them all together.
  ApplyProperties(false);
  // Later sends of this page carry no weight of their own.
  props.applyweight = 0;
  ApplyDBBoardColors(doc, v->GetZView(), *b);
  ApplyDBBoardPapers(doc, *b);
  std::string failedfile;
  const int textures = ApplyDBBoardTextures(doc, *b, &failedfile);
  Redraw(true);
  if (C3DSheetPages* pages = Get3DSheetPages(); pages != nullptr && sheet_ != nullptr) {
    // The colours, textures and papers have changed underneath the other pages, so those that are
    // in this sheet read them again.
    if (C3DColorProp* c = pages->ColorPage(); c != nullptr && sheet_->HasPage(c)) c->Refresh();
    if (C3DTextureProp* t = pages->TexturePage(); t != nullptr && sheet_->HasPage(t)) t->Refresh();
    if (C3DPapersProp* q = pages->PapersPage(); q != nullptr && sheet_->HasPage(q)) q->Refresh();
  }
  // The view's own message for the loader's code, naming the file.
  if (textures != 1) ShowAppMessageBox(ImageErrorText(textures, qb::toutf8(failedfile)), qb::kBoxOk, handle());
}

intptr_t C3DBoardProp::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgHScroll) {
    qb::desk::Window* s = getdlgitem(kTearSlider);
    // A horizontal scroll message carries the control's handle in lparam; one from any other
    // control goes on to the base class.
    if (s != nullptr && static_cast<intptr_t>(s->handle()) == lparam) {
      OnTearSlider();
      return 0;
    }
  }
  if (message == WM_BRDTREE_SELCHANGED && (lparam == 0 || lparam == static_cast<intptr_t>(kTree))) {
    // The selected board may be null, for instance on a row that is no board; OnBoardChosen then
    // returns at once.
    OnBoardChosen(tree_.GetSelectedBoard());
    return 0;
  }
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
    // A typed length is taken when its field loses the focus, not at each key.
    if ((id == kCaliper || id == kInsideLoss) && code == qb::kNotifyEditKillFocus) return OnValueCommitted(id), 0;
    if ((id == kReversed || id == kEdgeCrush || id == kEdgeBand) && code == qb::kNotifyButtonClicked)
      return OnCheck(id), 0;
    if (id == qb::kAnswerOk && code == qb::kNotifyButtonClicked) {
      // OK is handed to the code shared by the sheet's pages, and returning 0 keeps the base class
      // from handling it too.
      if (C3DSheetPages* pages = Get3DSheetPages()) pages->OnPageOK(sheet_);
      return 0;
    }
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}
