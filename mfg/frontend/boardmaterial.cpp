/*
 * Edits the colours, gloss and transparency used to draw a board's two faces, and asks the owner's
 * manager before a user's change is kept. Buttons and boxes arrive through oncommand, the spins
 * through a Qt signal; both end in PickColour or storevalue, which store a value only when the
 * manager does not answer 0. State sits in arrays indexed by face (0 outside, 1 inside) and row,
 * and kFaces maps the same indices to control ids. The colour setters only store, so
 * RefreshColours has to follow them. oninitdialog has to run before any layout, because it records
 * the row positions layoutface uses.
 */
#include "mfg/frontend/boardmaterial.h"

#include <QColor>
#include <QColorDialog>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mfg/frontend/boardcontrols.h"
#include "platform/base/resources.h"
#include "platform/qt/commondialogs.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

struct faceids {
  uint32_t labels[4], swatches[4], buttons[4];
  uint32_t glosslabel, glossbox, spin, advanced, group;
};
// The four ids in each list follow the order of the kAmbient to kEmissive enum, so one row number
// serves the ids, the colours and the shown flags alike. Reordering one of them breaks that match.
constexpr faceids kFaces[2] = {
    {{9122, 9123, 9124, 9125}, {9113, 9114, 9115, 9116}, {9100, 9101, 9102, 9103}, 9126, 9110, 9136, 9109, 9121},
    {{9129, 9130, 9131, 9132}, {9117, 9118, 9119, 9120}, {9104, 9105, 9106, 9107}, 9133, 9112, 9138, 9108, 9128},
};
constexpr uint32_t kTransparencyBox = 9111, kTransparencySpin = 9137;
// Green is only the chooser's starting colour for a row that has no colour shown yet.
constexpr uint32_t kGreen = 65280, kWhite = 0xFFFFFF;
// The colour chooser's first custom colour.
constexpr uint32_t kCustomColour = 11134718;

int red(uint32_t c) { return static_cast<int>(c & 0xFF); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
// Clamping keeps a channel from spilling into its neighbour's byte: a scaled red of 300 becomes
// 255 instead of adding to green.
uint32_t rgb(int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}
// Products such as 40 x 2.55 land a hair below the whole number they
// stand for; the truncation keeps that number.
int whole(double v) { return static_cast<int>(std::floor(v + 1e-7)); }

// 64 bytes hold even the largest float: a sign, 39 digits, the point and two decimals.
std::string twoplaces(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

}  // namespace

int CBoardMaterialMgr::ChooseColour(uint32_t* colour, int always, int pickcontext, CBoardMaterialDlg* dialog) {
  (void)always, (void)pickcontext, (void)dialog;
  if (colour == nullptr) return 0;
  QColorDialog::setCustomColor(0, QColor(red(kCustomColour), green(kCustomColour), blue(kCustomColour)));
  const QColor chosen = QColorDialog::getColor(QColor(red(*colour), green(*colour), blue(*colour)));
  // Cancelling the chooser gives an invalid colour; the caller's value then stays untouched and
  // the answer is 0.
  if (!chosen.isValid()) return 0;
  *colour = rgb(chosen.red(), chosen.green(), chosen.blue());
  return 1;
}

// Works on each channel alone and drops fractions: red 200 at 0.3 gives 60. Factors above 1
// saturate at 255.
uint32_t ScaleColour(uint32_t colour, float f) {
  const double k = f;
  return rgb(whole(red(colour) * k), whole(green(colour) * k), whole(blue(colour) * k));
}

// Null outputs are skipped. Ambient is 30 percent of the diffuse colour, specular a grey set by
// the gloss (40 gives 102 in each channel), emissive black.
void DeriveColours(uint32_t diffuse, float gloss, uint32_t* ambient, uint32_t* specular, uint32_t* emissive) {
  if (ambient != nullptr) *ambient = ScaleColour(diffuse, 0.3f);
  if (specular != nullptr) *specular = ScaleColour(kWhite, gloss / 100.0f);
  if (emissive != nullptr) *emissive = 0;
}

// The brightest channel decides, on a scale where 255 is 100: a channel of 102 gives gloss 40. The
// value 0xFFFFFFFF counts as no colour and gives 0, while plain white 0xFFFFFF gives 100.
float ColourToGloss(uint32_t colour) {
  if (colour == 0xFFFFFFFFu) return 0.0f;
  return static_cast<float>(std::max({red(colour), green(colour), blue(colour)}) / 2.55);
}

// Counterpart of ColourToGloss that keeps the hue: the brightest channel moves to gloss x 2.55 and
// the others follow in proportion. Gloss 40 on (204, 102, 0) has a top of 102 and a factor of 0.5,
// giving (102, 51, 0).
uint32_t GlossToColour(float gloss, uint32_t colour) {
  if (colour == 0xFFFFFFFFu) colour = 0;
  const int m = std::max({red(colour), green(colour), blue(colour)});
  const double top = static_cast<double>(gloss) * 2.55;
  // Black has no hue to keep and would make the division below one by zero, so it becomes a grey
  // of the wanted brightness.
  if (m == 0) {
    const int g = whole(top);
    return rgb(g, g, g);
  }
  const double k = top / m;
  return rgb(whole(red(colour) * k), whole(green(colour) * k), whole(blue(colour) * k));
}

// Halves go up for negative numbers too: 2.5 gives 3 and -2.5 gives -2.
float RoundToWhole(float x) {
  const float w = std::floor(x);
  return x - w < 0.5f ? w : w + 1.0f;
}

// The window is destroyed here while the swatches and edit boxes held as members still exist; the
// base destructor runs only after they are gone.
CBoardMaterialDlg::~CBoardMaterialDlg() {
  if (exists()) destroywindow();
}

bool CBoardMaterialDlg::oninitdialog() {
  for (int f = 0; f < 2; ++f)
    for (int r = 0; r < 4; ++r) swatches_[f][r].subclassdlgitem(kFaces[f].swatches[r], this);
  for (uint32_t id : {kFaces[0].glossbox, kFaces[1].glossbox, kTransparencyBox}) {
    auto* edit = new CFocusNotifyEdit;
    // A box that cannot be attached is dropped at once; the others live in owned_ as long as the
    // dialog object.
    if (!edit->subclassdlgitem(id, this)) delete edit;
    else owned_.emplace_back(edit);
  }
  // The spins are small scroll bars: the upper arrow raises the value.
  for (uint32_t id : {kFaces[0].spin, kFaces[1].spin, kTransparencySpin}) {
    qb::desk::Window* w = getdlgitem(id);
    auto* bar = w != nullptr ? qobject_cast<QScrollBar*>(w->widget()) : nullptr;
    if (bar == nullptr) continue;
    // Resting at 1 in a range of 0 to 2 leaves one step free in both directions.
    bar->setRange(0, 2);
    bar->setValue(1);
    const qb::windowid me = handle();
    // The lambda keeps the window handle rather than the dialog's address and looks the dialog up
    // on each action, so an action that finds no dialog does nothing.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, me, id](int action) {
      auto* self = dynamic_cast<CBoardMaterialDlg*>(qb::desk::Window::fromhandle(me));
      if (self == nullptr) return;
      if (action == QAbstractSlider::SliderSingleStepSub) self->Spin(id, -1);
      if (action == QAbstractSlider::SliderSingleStepAdd) self->Spin(id, 1);
      // Qt sends this signal after moving the slider position but before taking it over as the
      // value, so putting the position back here keeps the bar in the middle for the next click.
      bar->setSliderPosition(1);
    });
  }
  // These are the template's positions, read before layoutface moves anything. It needs both tops
  // to lift the diffuse row and to put it back.
  for (int f = 0; f < 2; ++f)
    for (int r = 0; r < 2; ++r)
      if (qb::desk::Window* w = getdlgitem(kFaces[f].swatches[r])) {
        const qb::winrect s = w->windowrect();
        tops_[f][r] = screentoclient({s.left, s.top}).y;
      }
  return false;
}

// Nothing is repainted here. An index outside 0 to 3 is ignored, but the face is not checked and
// must be 0 or 1.
void CBoardMaterialDlg::setcolour(int face, int index, int shown, uint32_t colour) {
  if (index < 0 || index > 3) return;
  shown_[face][index] = static_cast<unsigned char>(shown != 0);
  colours_[face][index] = colour;
}

// With show 0 the box is left empty and the stored gloss unchanged; ColourButton reads an empty
// box as no gloss given yet. A shown gloss is rounded first: 12.5 is stored as 13 and appears as
// 13.00.
void CBoardMaterialDlg::setgloss(int face, float value, int show) {
  setdlgitemtext(kFaces[face].glossbox, std::string());
  if (show == 0) return;
  gloss_[face] = RoundToWhole(value);
  setdlgitemtext(kFaces[face].glossbox, twoplaces(gloss_[face]));
}

// Unlike a gloss, the transparency is stored unrounded; only its text is cut to two decimals.
void CBoardMaterialDlg::SetTransparency(float value, int show) {
  setdlgitemtext(kTransparencyBox, std::string());
  if (show == 0) return;
  transparency_ = value;
  setdlgitemtext(kTransparencyBox, twoplaces(value));
}

void CBoardMaterialDlg::paint(int face, int row) {
  CColorStatic& s = swatches_[face][row];
  if (!s.exists()) return;
  s.SetColor(colours_[face][row], true);
  s.showwindow(shown_[face][row] != 0 ? qb::kShowNormal : qb::kShowHide);
}

// Layout comes last because paint shows a swatch by its flag alone, and layoutface then hides the
// rows that the simple form leaves out.
void CBoardMaterialDlg::RefreshColours() {
  for (int f = 0; f < 2; ++f)
    for (int r = 0; r < rowsinuse(); ++r) paint(f, r);
  layoutface(0);
  layoutface(1);
}

// Switches a face between its forms. Advanced shows the rows in use with diffuse at its own place;
// simple hides the other rows and lifts diffuse to the ambient row's top. Only vertical positions
// change.
void CBoardMaterialDlg::layoutface(int face) {
  if (!exists()) return;
  const faceids& ids = kFaces[face];
  auto place = [&](uint32_t id, int top) {
    qb::desk::Window* w = getdlgitem(id);
    if (w == nullptr) return;
    const qb::winrect r = w->windowrect();
    const qb::winpoint at = screentoclient({r.left, r.top});
    w->movewindow(at.x, top, r.width(), r.height());
  };
  auto show = [&](uint32_t id, bool on) {
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(on ? qb::kShowNormal : qb::kShowHide);
  };
  const bool inside = face == 1;
  // Inside rows may reappear only while the inside group is visible; otherwise the advanced form
  // would bring them up in a one-colour layout.
  const bool groupshown = !inside || (getdlgitem(ids.group) != nullptr && getdlgitem(ids.group)->isvisible());
  if (advanced_[face] != 0) {
    for (int r = 0; r < rowsinuse(); ++r) {
      show(ids.labels[r], groupshown);
      show(ids.buttons[r], groupshown);
      show(ids.swatches[r], groupshown && shown_[face][r] != 0);
    }
    place(ids.swatches[1], tops_[face][1]);
    place(ids.buttons[1], tops_[face][1]);
    place(ids.labels[1], tops_[face][1] + 3);
    setdlgitemtext(ids.advanced, res(9601));
  } else {
    for (int r : {0, 2, 3}) {
      show(ids.labels[r], false);
      show(ids.buttons[r], false);
      show(ids.swatches[r], false);
    }
    place(ids.swatches[1], tops_[face][0]);
    place(ids.buttons[1], tops_[face][0]);
    place(ids.labels[1], tops_[face][0] + 3);
    setdlgitemtext(ids.advanced, res(9602));
  }
}

// Kinds 0 and 2 both mean the diffuse row. Without a manager, on a cancelled choice or on a
// refusal the answer is 0 and the stored colour stays as it was.
int CBoardMaterialDlg::PickColour(int face, int kind) {
  const int row = kind == 1 ? kAmbient : kind == 3 ? kSpecular : kind == 4 ? kEmissive : kDiffuse;
  uint32_t colour = shown_[face][row] != 0 ? colours_[face][row] : kGreen;
  if (manager_ == nullptr) return 0;
  if (manager_->ChooseColour(&colour, 1, pickcontext_, this) == 0) return 0;
  if (manager_->ColourChanged(face, kind, colour) == 0) return 0;
  colours_[face][row] = colour;
  shown_[face][row] = 1;
  paint(face, row);
  return 1;
}

void CBoardMaterialDlg::ColourButton(int face, int row) {
  switch (row) {
    case kAmbient:
      PickColour(face, 1);
      break;
    case kDiffuse: {
      if (PickColour(face, advanced_[face] != 0 ? 2 : 0) == 0) break;
      // The simple form has just the diffuse button, so the other three colours are computed from
      // the new diffuse colour and the face's gloss.
      if (advanced_[face] == 0) {
        DeriveColours(colours_[face][kDiffuse], gloss_[face], &colours_[face][kAmbient], &colours_[face][kSpecular],
                      &colours_[face][kEmissive]);
        for (int r : {kAmbient, kSpecular, kEmissive}) {
          shown_[face][r] = 1;
          paint(face, r);
        }
        layoutface(face);
      }
      if (face == 0) {
        if (getdlgitemtext(kFaces[0].glossbox).empty()) SetOutsideGloss(gloss_[0], 1);
        if (getdlgitemtext(kTransparencyBox).empty()) SetTransparency(0.0f, 1);
      } else if (getdlgitemtext(kFaces[1].glossbox).empty()) {
        // An inside face without a shown gloss takes over the outside one.
        SetInsideGloss(gloss_[0], 1);
      }
      break;
    }
    case kSpecular: {
      if (PickColour(face, 3) == 0) break;
      const float old = gloss_[face];
      // The gloss follows the picked specular colour: (102, 102, 102) puts 40.00 in the box. The
      // manager thus hears of the pick first as a colour and then as a gloss.
      gloss_[face] = ColourToGloss(colours_[face][kSpecular]);
      const int ok = manager_ == nullptr ? 1
                     : face == 0         ? manager_->OutsideGlossChanged(gloss_[face])
                                         : manager_->InsideGlossChanged(gloss_[face]);
      if (ok == 0) gloss_[face] = old;
      setdlgitemtext(kFaces[face].glossbox, twoplaces(gloss_[face]));
      break;
    }
    case kEmissive:
      PickColour(face, 4);
      break;
    default:
      break;
  }
}

void CBoardMaterialDlg::showbox(uint32_t box, float value) { setdlgitemtext(box, twoplaces(value)); }

// Stores an accepted value of a box and lets the specular colour follow a
// gloss; a refusal puts the old value back.
bool CBoardMaterialDlg::storevalue(uint32_t box, float value) {
  // A face of -1 stands for the transparency, which belongs to the whole board and has no specular
  // colour to update.
  const int face = box == kFaces[0].glossbox ? 0 : box == kFaces[1].glossbox ? 1 : -1;
  float& stored = face >= 0 ? gloss_[face] : transparency_;
  // Leaving a box whose number has not changed tells the manager nothing.
  if (std::fabs(value - stored) <= 0.0001f) return true;
  const float old = stored;
  // The new value is in place before the manager is asked, so a manager reading it back from the
  // dialog during the call gets the new one.
  stored = value;
  int ok = 1;
  if (manager_ != nullptr)
    ok = face == 0 ? manager_->OutsideGlossChanged(value)
         : face == 1 ? manager_->InsideGlossChanged(value)
                     : manager_->TransparencyChanged(value);
  if (ok == 0) {
    stored = old;
    showbox(box, old);
    return false;
  }
  if (face >= 0) {
    colours_[face][kSpecular] = GlossToColour(value, colours_[face][kSpecular]);
    shown_[face][kSpecular] = 1;
    paint(face, kSpecular);
  }
  return true;
}

// An empty box is left alone. Numbers from 0 to 100, both ends included, go to storevalue;
// anything else brings a message and returns the focus to the box with its text selected.
void CBoardMaterialDlg::LeaveBox(uint32_t box) {
  const std::string text = getdlgitemtext(box);
  if (text.empty()) return;
  double v = 0.0;
  if (!ParseNumberText(text, &v) || v < 0.0 || v > 100.0) {
    qb::desk::messagebox(this, res(9600), std::string(), qb::kBoxOk);
    if (qb::desk::Window* w = getdlgitem(box)) {
      w->setfocus();
      if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, -1);
    }
    return;
  }
  storevalue(box, static_cast<float>(v));
}

void CBoardMaterialDlg::Spin(uint32_t spin, int delta) {
  const uint32_t box = spin == kFaces[0].spin ? kFaces[0].glossbox
                       : spin == kFaces[1].spin ? kFaces[1].glossbox
                       : spin == kTransparencySpin ? kTransparencyBox
                                                  : 0;
  if (box == 0) return;
  double v = 0.0;
  if (!ParseNumberText(getdlgitemtext(box), &v)) return;
  // A delta of 0 or less raises the value, matching the upper arrow. A step beyond the range is
  // dropped, not clamped: 95 stays 95 on the way up.
  v += delta <= 0 ? 10.0 : -10.0;
  if (v < 0.0 || v > 100.0) return;
  // The text is written before storing because storevalue puts the old text back on a refusal; the
  // other order would leave the refused number on show.
  showbox(box, static_cast<float>(v));
  storevalue(box, static_cast<float>(v));
}

void CBoardMaterialDlg::SetColourLayout(qb::desk::Window* control, int twosided) {
  (void)control;
  if (!exists()) return;
  const faceids& in = kFaces[1];
  auto show = [&](uint32_t id, bool on) {
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(on ? qb::kShowNormal : qb::kShowHide);
  };
  // Only the shown flags are cleared; the inside colours themselves stay stored.
  if (twosided == 0)
    for (unsigned char& s : shown_[1]) s = 0;
  setdlgitemtext(kFaces[0].group, res(twosided != 0 ? 9603 : 9604));
  for (uint32_t id : {in.group, in.glosslabel, in.glossbox, in.spin, in.labels[1], in.buttons[1], in.advanced})
    show(id, twosided != 0);
  show(in.swatches[1], twosided != 0 && shown_[1][kDiffuse] != 0);
  qb::desk::Window* last = getdlgitem(twosided != 0 ? in.group : kFaces[0].group);
  if (last == nullptr) return;
  const qb::winrect g = last->windowrect();
  // The dialog ends 6 units below the last group in use, so hiding the inside group shortens it.
  const int bottom = screentoclient({g.left, g.bottom}).y + 6;
  const qb::winrect me = windowrect();
  const qb::winpoint at = parent() != nullptr ? parent()->screentoclient({me.left, me.top}) : qb::winpoint{me.left, me.top};
  movewindow(at.x, at.y, clientrect().width(), bottom);
}

bool CBoardMaterialDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  const uint32_t code = qb::hiword(wparam);
  for (int f = 0; f < 2; ++f) {
    for (int r = 0; r < 4; ++r)
      if (id == kFaces[f].buttons[r] && code == qb::kNotifyButtonClicked) return ColourButton(f, r), true;
    if (id == kFaces[f].advanced && code == qb::kNotifyButtonClicked) {
      advanced_[f] = advanced_[f] != 0 ? 0 : 1;
      layoutface(f);
      return true;
    }
  }
  // Typed numbers are taken when the box loses the focus, not at each key, so half-typed values
  // never reach the manager.
  if ((id == kFaces[0].glossbox || id == kFaces[1].glossbox || id == kTransparencyBox) &&
      code == qb::kNotifyEditKillFocus)
    return LeaveBox(id), true;
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

