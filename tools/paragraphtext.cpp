/*
 * Places a block of text: a pick fixes the anchor point, a modeless dialog supplies the text and
 * its attributes, and a preview follows until the command is run. Attributes may be unset, and
 * both the preview and the command fill the gaps from a defaults record read again each time.
 * EffectiveParagraph resolves them to numbers for drawing, while ParagraphFontSpec writes them as
 * command text. Step 0 takes the anchor; step 1 takes a point for the angle, hands its text to the
 * keypad and returns to step 0. View item list 13 holds the preview, and cache_ remembers what it
 * was built from.
 */
#include "tools/paragraphtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "iface/annotations.h"
#include "iface/designpreviews.h"
#include "iface/draftaids.h"
#include "iface/expressions.h"
#include "iface/itemmakers.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "tools/paragraphtextdlg.h"
#include "tools/toolpick.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/texthelpers.h"
#include "ui/param/keypad.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The length stops at the field's size, so a name that fills its field with no terminating zero is
// still read within bounds.
std::string recordtext(const char* text, size_t size) { return qb::toutf8(std::string(text, strnlen(text, size))); }

std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

constexpr float kPi = 3.14159265f;

}  // namespace

// A defaults record takes the default text colour when it says so, and
// when it holds no colour at all: a record never set (a design's own before
// its text defaults are chosen, and the factory one) has the flag clear and
// CMYK 0 0 0 0, which is no ink, and its texts and their preview would not
// show on the paper.
namespace {
bool defaultcolourof(const ztextpropdefaults& d) {
  return d.dfclr != 0 || (d.clr[0] == 0 && d.clr[1] == 0 && d.clr[2] == 0 && d.clr[3] == 0);
}
}  // namespace

ParagraphAttributes ParagraphDefaults(const ztextpropdefaults& d) {
  ParagraphAttributes a;
  a.fontname = recordtext(d.fontname, sizeof d.fontname);
  // The record's size is scaled so that 25.4 becomes 100: a record size of 6.35 is offered as 25.
  // EffectiveParagraph and ParagraphFontSpec apply the inverse, so the three factors must change
  // together.
  a.size = d.size * 100.0f / 25.4f;
  a.orient = d.rot;
  // The letter spacing of the defaults is not offered as a start value.
  a.expand = 0.0f;
  a.wscale = d.scale;
  a.position = d.ali;
  a.cyan = d.clr[0];
  a.magenta = d.clr[1];
  a.yellow = d.clr[2];
  a.black = d.clr[3];
  a.usedefaultcolour = defaultcolourof(d) ? 1 : 0;
  return a;
}

// Each attribute falls back to the record on its own, so a text can set just its size and keep the
// default font and rotation. Results are in the record's units, not the dialog's.
EffectiveTextAttributes EffectiveParagraph(const ParagraphAttributes& a, const ztextpropdefaults& d) {
  EffectiveTextAttributes e;
  e.style = !a.style.empty() ? a.style : recordtext(d.fontfile, sizeof d.fontfile);
  // With no style in either place a single space is passed on, so the font lookup and outline
  // calls never get an empty style.
  if (e.style.empty()) e.style = " ";
  e.fontname = !a.fontname.empty() ? a.fontname : recordtext(d.fontname, sizeof d.fontname);
  e.size = !IsUnsetTextValue(a.size) ? a.size * 25.4f / 100.0f : d.size;
  e.orient = !IsUnsetTextValue(a.orient) ? a.orient : d.rot;
  e.expand = !IsUnsetTextValue(a.expand) ? a.expand : d.kern;
  e.wscale = !IsUnsetTextValue(a.wscale) ? a.wscale : d.scale;
  e.position = a.position != kUnsetTextCode ? a.position : d.ali;
  // Cyan alone marks whether a colour was given. All four inks then come from the same source, and
  // a magenta set while cyan is unset is ignored.
  if (a.cyan != kUnsetTextCode) {
    e.cmyk[0] = a.cyan, e.cmyk[1] = a.magenta, e.cmyk[2] = a.yellow, e.cmyk[3] = a.black;
  } else {
    for (int i = 0; i < 4; ++i) e.cmyk[i] = d.clr[i];
  }
  e.usedefaultcolour = a.usedefaultcolour != kUnsetTextCode ? a.usedefaultcolour == 1 : defaultcolourof(d);
  return e;
}

// Codes run row by row from 0 at the top left to 8 at the bottom right, so 4 is the centre; a code
// outside that range gives the bottom right. The spaces around each word let it be joined to its
// neighbours directly.
std::string ParagraphPositionWord(int code) {
  static const char* const words[] = {" TOP LEFT ", " TOP ",    " TOP RIGHT ", " LEFT ",        " CENTER ",
                                      " RIGHT ",    " BOTTOM LEFT ", " BOTTOM ", " BOTTOM RIGHT "};
  return code >= 0 && code <= 8 ? words[code] : words[8];
}

// Builds the tail of the TEXT command, from the font to the colour. A rotation expression wins
// over the numeric angle and is written as typed, so the command evaluates it; the angle in the
// attributes is used only when that expression is empty.
std::string ParagraphFontSpec(const ParagraphAttributes& a, const ztextpropdefaults& d, const std::string& rotation,
                              float unitscale) {
  const std::string defstyle = recordtext(d.fontfile, sizeof d.fontfile);
  const std::string defname = recordtext(d.fontname, sizeof d.fontname);
  std::string out = " font ";
  // One given half is enough to write both in straight quotes, the other half coming from the
  // defaults. Only when neither is given are the default names written in backquotes.
  if (!a.fontname.empty() || !a.style.empty())
    out += "'" + (a.style.empty() ? defstyle : a.style) + "' '" + (a.fontname.empty() ? defname : a.fontname) + "'";
  else
    out += "`" + defstyle + "` `" + defname + "` ";
  out += " size ";
  if (IsUnsetTextValue(a.size)) {
    // An unset size is written as the word tsize instead of a number, unlike the other unset
    // values, which are written out from the record.
    out += " tsize ";
  } else {
    const float scale = unitscale > 0.0f ? unitscale : 1.0f;
    // Gives the size in the document's units: a size of 25 becomes 0.25 at a unit scale of 25.4
    // and 6.35 at a scale of 1. A zero or negative scale counts as 1, which keeps the division
    // defined.
    out += FormatValue(25.4f / scale * a.size / 100.0f, 68, 3);
  }
  out += " orient ";
  if (!rotation.empty()) out += rotation;
  else if (!IsUnsetTextValue(a.orient)) out += printed("%f", a.orient);
  else out += FormatValue(d.rot, 68, 2);
  out += " expand ";
  out += !IsUnsetTextValue(a.expand) ? printed("%f", a.expand) : FormatValue(d.kern, 68, 3);
  out += " wscale ";
  out += !IsUnsetTextValue(a.wscale) ? printed("%f", a.wscale) : FormatValue(d.scale, 68, 3);
  // Only the low 16 bits of a given position select the word, so 0x10004 still reads as 4, the
  // centre.
  out += ParagraphPositionWord(a.position != kUnsetTextCode ? (a.position & 0xFFFF) : d.ali);
  if (a.usedefaultcolour == 0 && a.cyan != kUnsetTextCode) {
    char colour[96];
    // Four integers of at most 11 characters each, with the fixed text, need 56 characters, so the
    // buffer cannot truncate the clause. The last argument leaves an empty pair of quotes.
    std::snprintf(colour, sizeof colour, " cmyk %d %d %d %d '%s'", a.cyan, a.magenta, a.yellow, a.black, "");
    out += colour;
  }
  return out;
}

// An empty result means there is nothing to run, and RunTextCommand relies on that. The spec is
// appended without a separator because it begins with a space.
std::string ParagraphTextCommand(const std::string& text, const std::string& position, const std::string& spec) {
  if (text.empty() || position.empty()) return std::string();
  return "TEXT " + QuoteText(text, '"') + " POSITION " + position + spec;
}

// Zero means the size is accepted; otherwise the result is a message id. 800 is still accepted,
// while 0, negative sizes and a NaN are refused, as a NaN fails both comparisons.
uint32_t ParagraphSizeCheck(float hundredths) { return hundredths > 0.0f && hundredths <= 800.0f ? 0 : 21711; }

// ---------------------------------------------------------------- the tool

CParagraphTextTool::CParagraphTextTool() : CFreePointPick<CDragTool>(25560, 0) {}

CParagraphTextTool::~CParagraphTextTool() {
  // The dialog goes with the tool; its window first, so that it calls back
  // into nothing.
  if (dialog_ != nullptr && dialog_->exists()) dialog_->destroywindow();
  dialog_.reset();
  retired_.reset();
  if (GetCadView() != nullptr) RemovePreview(true);
}

// The view is attached first because reading the defaults and checking the layer both go through
// it. A failed layer check does not make this return false; it shows in finished_ instead.
bool CParagraphTextTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  LoadDefaults();
  Restart();
  return true;
}

// The record starts zeroed, so without an application every field is zero except the scale. A
// scale below 0.00005 is replaced by 1, since a text of no width could not be seen.
ztextpropdefaults CParagraphTextTool::ReadDefaults() {
  ztextpropdefaults d{};
  CCadView* view = GetCadView();
  if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&d, 1, view != nullptr ? view->GetView() : nullptr);
  if (d.scale * 100.0f < 0.005f) d.scale = 1.0f;
  return d;
}

void CParagraphTextTool::LoadDefaults() {
  attributes_ = ParagraphDefaults(ReadDefaults());
  // With the style empty, the defaults' font file is looked up at each use instead of being fixed
  // here.
  attributes_.style.clear();
}

void CParagraphTextTool::Restart() {
  finished_ = 0;
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  SetStep(0);
  if (!CheckTextLayer()) finished_ = 1;
  CDragTool::Restart();
}

void CParagraphTextTool::Stop() {
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  RemovePreview(true);
  CloseDialog();
  CDragTool::Stop();
}

void CParagraphTextTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  // Setting the current step again restores its snap flags and prompt, which may have changed
  // while the tool was suspended.
  if (!on) SetStep(step_);
}

// Returns the step less one. Steps other than 0 and 1 change nothing, so 2 just gives back 1.
int CParagraphTextTool::SetStep(int step) {
  if (step != 0 && step != 1) return step - 1;
  step_ = step;
  SetAppSnapFlags(step == 0 ? 0x700 : 0x4F000);
  ShowStatusPrompt();
  return step == 0 ? -1 : 0;
}

void CParagraphTextTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  view->SetFrameText(res(step_ == 0 ? 22291 : 20209), 0);
}

// The text sizes are applied on each call that has a view, even when the layer check is off.
// Without a view, or with either flag clear, the answer is true and the tool goes on.
bool CParagraphTextTool::CheckTextLayer() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k != nullptr) k->ApplyTextSizes(false);
  if (k == nullptr || layercheckpending_ == 0 || layercheckon_ == 0) return true;
  zdoc_tag* doc = view->GetZDoc();
  // A layer that passes here leaves the check pending, so the next restart tests again. Only the
  // path below, which changes layers, uses it up.
  if (doc != nullptr && iCheckLayerHasItemType(doc, doc->curoneup, ITEM_TEXT, ITEM_TEXT) != 0) {
    clearmsg();
    return true;
  }
  clearmsg();
  // Once in the tool's life, and without a question: a layer of notes is
  // made current, or made when the design has none.
  layercheckpending_ = 0;
  const int kinds[] = {5};
  return k->EnsureLayerKind(kinds, 1, 22133);
}

// While the angle is being picked, the drag tool's own ending is skipped.
bool CParagraphTextTool::EndPick() {
  if (step_ == 1) return true;
  return CDragTool::EndPick();
}

bool CParagraphTextTool::EndPickStep() {
  EndPick();
  CCadView* view = GetCadView();
  if (view != nullptr && view->GetZView() != nullptr) {
    zitem* lines = iDeleteAutoHorizVert(view->GetZView());
    // The list taken from the view belongs to this code from here on and has to be freed.
    if (lines != nullptr) idelitemlist(&lines);
  }
  if (step_ == 0) {
    point_ = GetSnapPoint();
    positiontext_ = pointtext_;
    // A free point has no text of its own: its coordinate in the
    // document's units.
    if (positiontext_.empty() && view != nullptr) {
      const float u = view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
      // With a unit scale of 25.4, the point (50.8, 25.4) is written with the coordinates 2 and 1.
      positiontext_ = "COORD(" + FormatLengthForUnits(point_.x / u, -1) + "," + FormatLengthForUnits(point_.y / u, -1) + ")";
    }
    // The first pick opens the dialog. Later picks, with text entered or the dialog already open,
    // only move the preview to the new point.
    if (text_.empty() && dialog_ == nullptr) OpenDialog();
    else Preview(text_);
    if (dialog_ != nullptr && dialog_->exists()) {
      EraseRubberBand();
      dialog_->setfocus();
      if (qb::desk::Window* edit = dialog_->getdlgitem(2241)) edit->setfocus();
    }
  } else {
    TakeAngleFromLine(pointtext_);
    SetAppSnapFlags(0);
  }
  // Both branches end in step 0, so after an angle pick the next click places the text again, with
  // that step's snap flags in force.
  SetStep(0);
  return true;
}

// Without a dialog the typed value is dropped. Otherwise it becomes the rotation expression, and
// the dialog's attributes are taken along with it.
void CParagraphTextTool::AcceptValueText(const std::string& text) {
  if (dialog_ == nullptr) return;
  dialog_->SetRotationText(text);
  CopyAttributes(dialog_->Attributes(), text_, text);
}

void CParagraphTextTool::StartMeasuring(int mode) {
  if (mode == 2) SetStep(1);
}

// No angle is worked out here: a point text P goes to the keypad as at(P), to be used in the
// expression there.
void CParagraphTextTool::TakeAngleFromLine(const std::string& pointtext) {
  CCadView* view = GetCadView();
  if (view != nullptr) {
    view->RefreshSnap();
    view->SetFrameText(res(20212), 1);
  }
  ClearPickRecord();
  if (MAppPads* pads = GetAppPads())
    if (CKeypad* keypad = pads->GetKeypad()) keypad->InsertText("at(" + pointtext + ")", true);
}

void CParagraphTextTool::OpenDialog() {
  if (dialog_ != nullptr) return;
  // A dialog closed earlier can be freed now, because its handler has long returned.
  retired_.reset();
  LoadDefaults();
  dialog_ = std::make_unique<CParagraphTextDlg>(this);
  if (!dialog_->createmodeless(nullptr)) {
    // Dropping the object leaves dialog_ null, so the next pick tries to open it again.
    dialog_.reset();
    return;
  }
  dialog_->showwindow(qb::kShowNormal);
}

void CParagraphTextTool::CloseDialog() {
  if (dialog_ != nullptr) {
    // Called from the dialog's own OK or Cancel too: the object stays until
    // the next dialog or the tool's end, so that its handler returns into
    // a live object.
    retired_ = std::move(dialog_);
    // dialog_ is already null while the window goes down, so a call back into the tool at this
    // moment finds no dialog to close twice.
    if (retired_->exists()) retired_->destroywindow();
    text_.clear();
  }
  LoadDefaults();
}

// An empty text keeps the earlier one, but an empty rotation does clear the earlier expression.
void CParagraphTextTool::CopyAttributes(const ParagraphAttributes& a, const std::string& text,
                                        const std::string& rotation) {
  attributes_ = a;
  if (!text.empty()) text_ = text;
  rotationtext_ = rotation;
}

// The anchor search measures the text with the current attributes, so new attributes have to be
// copied in before this is called.
void CParagraphTextTool::SetText(const std::string& text) {
  text_ = text;
  positiontext_ = AnchorPosition(text);
}

void CParagraphTextTool::SetPreviewColour(qb::colorref colour) {
  if (CCadView* view = GetCadView()) view->SetPreviewColour(colour);
}

qb::colorref CParagraphTextTool::GetPreviewColour() const {
  CCadView* view = GetCadView();
  return view != nullptr ? view->GetPreviewColour() : 0xFF0000;
}

qb::colorref CParagraphTextTool::GetDefaultTextColour() {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr) return 0xFF0000;
  return static_cast<qb::colorref>(igettextcolor(view->GetZView()));
}

// Builds the text at the point with resolved attributes. The caller owns both results and frees
// them with idelitemlist; both are null when there is no document.
void CParagraphTextTool::MakeTextItem(const std::string& text, CCoord at, bool lines, zitem** item, zitem** plotlines) {
  *item = nullptr;
  *plotlines = nullptr;
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  const EffectiveTextAttributes e = EffectiveParagraph(attributes_, ReadDefaults());
  // These strings must outlive the call that makes the item, because the values hold bare pointers
  // into them.
  const std::string bytes = qb::fromutf8(text);
  const std::string style = qb::fromutf8(e.style), name = qb::fromutf8(e.fontname);
  zplottextvalues values{};
  values.text = bytes.c_str();
  values.font = igettextfontnumber(view->GetZDoc(), style.c_str(), name.c_str());
  values.size = e.size;
  values.angle = e.orient * kPi / 180.0f;
  values.slant = 0.0f;
  values.widthscale = e.wscale;
  values.anchor = zcoord_tag{at.x, at.y};
  values.justify = static_cast<int16_t>(e.position);
  values.expand = e.expand;
  zplottext made{};
  igetplottextitem(view->GetZDoc(), view->GetZView(), &values, lines ? 1 : 0, &made);
  clearmsg();
  *item = made.item;
  *plotlines = made.lines;
}

void CParagraphTextTool::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (w == nullptr || step_ != 0 || dc == nullptr) return;
  zitem* item = nullptr;
  zitem* lines = nullptr;
  // Before a text is entered a sample word is dragged, so the size and angle can already be
  // judged. The items are built and freed again on each draw.
  MakeTextItem(text_.empty() ? std::string("Aaaaaa") : text_, WorldPoint(), true, &item, &lines);
  if (lines != nullptr) w->DrawItemsInColor(dc, lines, kRubberBandColour);
  if (lines != nullptr) idelitemlist(&lines);
  if (item != nullptr) idelitemlist(&item);
}

void CParagraphTextTool::Preview(const std::string& text) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  const EffectiveTextAttributes e = EffectiveParagraph(attributes_, ReadDefaults());
  const int usedefault = e.usedefaultcolour ? 1 : 0;
  // Nothing is rebuilt while the inputs match the last preview. Positions within 0.005 count as
  // equal, so a point moved by 0.004 keeps the old outline.
  if (text == cache_.text && std::fabs(point_.x - cache_.x) < 0.005f && std::fabs(point_.y - cache_.y) < 0.005f &&
      e.fontname == cache_.fontname && e.size == cache_.size && std::fabs(e.orient - cache_.orient) < 0.00001f &&
      e.expand == cache_.expand && std::fabs(e.wscale - cache_.wscale) < 0.005f && e.position == cache_.position &&
      attributes_.style == cache_.style && std::memcmp(e.cmyk, cache_.cmyk, sizeof e.cmyk) == 0 &&
      usedefault == cache_.usedefault)
    return;
  RemovePreview(true);
  zitem* item = nullptr;
  zitem* unused = nullptr;
  MakeTextItem(text, point_, false, &item, &unused);
  if (item == nullptr) return;
  // The command language's own single-line fonts are drawn as strokes.
  const int mode = e.fontname.find("Korvid") != std::string::npos ? 1 : 0;
  zitem* outline = nullptr;
  zitem* curves = nullptr;
  const std::string style = qb::fromutf8(e.style), name = qb::fromutf8(e.fontname);
  igettextoutline(view->GetZDoc(), view->GetZView(), nullptr, style.c_str(), name.c_str(), mode, item, 0, &outline,
                  &curves);
  clearmsg();
  if (outline == nullptr && mode == 0) {
    // A font that cannot be loaded (a stroke font whose file is not
    // installed) is drawn by the core in its built-in stroke font: the
    // preview shows that, never nothing.
    if (curves != nullptr) idelitemlist(&curves);
    igettextoutline(view->GetZDoc(), view->GetZView(), nullptr, style.c_str(), name.c_str(), 1, item, 0, &outline,
                    &curves);
    clearmsg();
  }
  idelitemlist(&item);
  if (curves != nullptr) idelitemlist(&curves);
  ++previews_;
  previewmode_ = mode;
  // The outline is not freed here: it stays in list 13 until RemovePreview frees that list.
  view->SetItemList(13, outline, 0, 0);
  view->Invalidate(true);
  // The cache is filled only now because RemovePreview above resets it; filled earlier, it would
  // be lost and each call would rebuild.
  cache_.text = text;
  cache_.x = point_.x;
  cache_.y = point_.y;
  cache_.fontname = e.fontname;
  cache_.size = e.size;
  cache_.orient = e.orient;
  cache_.expand = e.expand;
  cache_.wscale = e.wscale;
  cache_.position = e.position;
  cache_.style = attributes_.style;
  std::memcpy(cache_.cmyk, e.cmyk, sizeof e.cmyk);
  cache_.usedefault = usedefault;
}

void CParagraphTextTool::RemovePreview(bool update) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetItemList(13, 0) == nullptr) return;
  CWaitCursorScope wait;
  view->FreeItemList(13);
  // The next preview is built afresh, even of the same text.
  cache_ = cache{};
  if (update) view->Invalidate(true);
}

// Looks for an anchor expression that suits the text's extent at the picked point. Snap kinds 5
// and 6 keep the picked position, and each failure falls back to it as well, so the result can be
// assigned without a check.
std::string CParagraphTextTool::AnchorPosition(const std::string& text) {
  if (GetSnapKind() == 5 || GetSnapKind() == 6) return positiontext_;
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr || text.empty()) return positiontext_;
  zitem* item = nullptr;
  zitem* unused = nullptr;
  // This item serves only to measure the extent and is freed before the search.
  MakeTextItem(text, point_, false, &item, &unused);
  if (item == nullptr) return positiontext_;
  zsize_tag extent{};
  iitemextent(item, &extent);
  idelitemlist(&item);
  char anchor[600] = {};
  const int found =
      igetautoanchor(view->GetZDoc(), view->GetZView(),
                     view->GetZView() != nullptr ? &view->GetZView()->viewfilter : nullptr, 1, &extent, zcoord_tag{point_.x, point_.y}, anchor, 0);
  clearmsg();
  if (found != 0 && anchor[0] != '\0') return qb::toutf8(anchor);
  return positiontext_;
}

// True means that a command was composed and kept in lastcommand_, not that it succeeded: the
// outcome of the execution is not examined. False means there was no view, text or position.
bool CParagraphTextTool::RunTextCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  const std::string command =
      ParagraphTextCommand(text_, positiontext_, ParagraphFontSpec(attributes_, ReadDefaults(), rotationtext_,
                                                                   view->GetUnitScale()));
  if (command.empty()) return false;
  lastcommand_ = command;
  if (CGeometryMgr* g = GeometryOf(view)) g->ExecuteItemCommandRecolor(command, 0);
  return true;
}
