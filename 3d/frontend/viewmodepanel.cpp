/*
 * Runs the 3D view's display settings: a panel of controls, the options dialog that hosts it and a
 * small pop-up slider for quality. The panel keeps its state in values: FillFromView loads it from
 * the core, ShowValues puts it on the controls, ReadControls takes it back, and ApplySettings
 * checks it and writes it to the core. Because ShowValues rewrites the controls, a handler must
 * read them first or lose what was typed. Panel and pop-up share the quality scale 0 to 4, which
 * the functions near the top convert to and from a resolution and a smoothing sample count.
 */
#include "3d/frontend/viewmodepanel.h"

#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "core/style/plotstyles.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/controls.h"
#include "platform/qt/ownerlists.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/common/util/filepaths.h"

namespace {

constexpr uint32_t kRenderRadios[] = {2426, 2427, 2428, 2429, 2430};
// Runs parallel to kRenderRadios: the radio at index k stands for the render mode at index k, so
// the last radio, 2430, is mode 1. Keep both arrays the same length and order, as the loops over
// them count to 5.
constexpr int kRenderOfRadio[] = {0, 2, 3, 4, 1};
constexpr uint32_t kPerspective = 2456, kThickness = 2457, kGraphics = 2458, kTransparent = 2459;
constexpr uint32_t kCreases = 2963, kBox = 2964, kAxes = 7085, kDims = 7084, kInvisible = 6180, kMating = 7131;
constexpr uint32_t kContinuous = 2431, kImmediate = 2432, kWheel = 7132, kLights = 7130, kRotateBox = 7135;
constexpr uint32_t kShadow = 7129, kIntensity = 2439, kSharpness = 2440, kIntensityLabel = 6158,
                   kSharpnessLabel = 6159, kIntensitySpin = 4825, kSharpnessSpin = 6196;
constexpr uint32_t kWindowsColour = 6168, kRed = 2436, kGreen = 2437, kBlue = 2438, kSwatch = 6236,
                   kChooseColour = 1004;
constexpr uint32_t kColourLabels[] = {6074, 6075, 6130};
constexpr uint32_t kPicture = 6179, kPictureName = 6131, kBrowse = 1198, kAlign = 7086;
constexpr uint32_t kPlotStyle = 2460, kAdvanced = 7133, kResolution = 2461, kFilter = 6193, kSmoothing = 6194,
                   kEdgeMode = 7134;
constexpr uint32_t kQuality = 6231, kLimit = 6022, kHint = 6076;
constexpr uint32_t kAdvancedGroup[] = {1110, 2461, 7041, 6193, 7042, 6194, 7134};
// Shown while the advanced box is off, and kAdvancedGroup while it is on. The limit note kLimit is
// left out of both because it also depends on limitshown_.
constexpr uint32_t kSimpleGroup[] = {6231, 7081, 7082, 7083, 6076};
constexpr uint32_t kHiddenBoxes[] = {6077, 6078, 6079, 6080, 2435, 7150, 2433, 2434, 2441, 2442, 2443, 2444};

bool member(uint32_t id, std::initializer_list<uint32_t> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
template <size_t N>
bool member(uint32_t id, const uint32_t (&ids)[N]) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The window colour of the desktop's palette.
uint32_t windowcolour() { return static_cast<uint32_t>(qb::desk::getsyscolour(qb::desk::syscolour::window)) & 0x00FFFFFFu; }

// Serves both the panel and the pop-up, which use the same slider id. Gives null when the control
// is absent or its widget is not a QSlider, so callers test the result.
QSlider* sliderof(qb::desk::Dialog* d) {
  qb::desk::Window* w = d->getdlgitem(kQuality);
  return w != nullptr ? qobject_cast<QSlider*>(w->widget()) : nullptr;
}

// Calls come in pairs, so code between the on and the off call must not return early.
void waitcursor(bool on) {
  if (CKMApp* app = GetKMApp()) {
    if (on) app->BeginWaitCursor();
    else app->EndWaitCursor();
  }
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes of non-ASCII text can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The resolution and sample count for each quality level; level 2 is resolution 2 with 4 samples.
// Levels out of range are clamped, so 9 gives the pair of level 4.
qualitypair qualitylevelpair(int level) {
  static const qualitypair pairs[] = {{1, 0}, {2, 2}, {2, 4}, {3, 8}, {4, 16}};
  return pairs[std::clamp(level, 0, 4)];
}

namespace {
// Counts between two levels go to the higher one: 6 samples give level 3, 12 give level 4.
int levelofsamples(int s) {
  if (s <= 0) return 0;
  if (s <= 2) return 1;
  if (s <= 4) return 2;
  if (s <= 8) return 3;
  return 4;
}
}  // namespace

// The better of the two settings decides: resolution 2 counts as 1 and 8 samples as 3, so together
// they give level 3. Each pair from qualitylevelpair comes back as its own level, which the slider
// relies on.
int qualitylevelof(int resolution, int samples) {
  int r = 0;
  switch (resolution) {
    case 2: r = 1; break;
    case 3: r = 3; break;
    case 4: r = 4; break;
    default: r = 0; break;
  }
  return std::max(r, levelofsamples(samples));
}

// The highest level the card can reach. A maximum resolution of 2 counts as level 2 here, not 1 as
// in qualitylevelof, because levels 1 and 2 both use that resolution. Samples can raise it
// further: resolution 2 with 8 samples gives 3.
int hardwarequalitylevel(int maxresolution, int maxsamples) {
  int r = 4;
  if (maxresolution == 0 || maxresolution == 1) r = 0;
  else if (maxresolution == 2) r = 2;
  else if (maxresolution == 3) r = 3;
  return std::max(r, levelofsamples(maxsamples));
}

// The test means n is at most maxsamples: a maximum of 8 gives 0, 2, 4, 6, 8. The leading 0 (no
// smoothing) is there even for a card without samples, so the list is not empty, and it rises,
// which the searches for the nearest lower count depend on.
std::vector<int> smoothingcounts(int maxsamples) {
  std::vector<int> out{0};
  for (int n : {2, 4, 6, 8, 12, 16})
    if (maxsamples > n - 1) out.push_back(n);
  return out;
}

// Drops leading folders until fewer than 24 bytes are left: "/data/projects/boxes/front.png"
// becomes ".../boxes/front.png". The dots come on top of that length. A long file name without a
// further separator stays whole.
std::string shortimagename(const std::string& path) {
  std::string rest = path;
  if (rest.size() < 24) return rest;
  bool cut = false;
  while (rest.size() >= 24) {
    // Paths of this platform part at '/', stored Windows paths at '\\'.
    const size_t at = rest.find_first_of("\\/", 1);
    if (at == std::string::npos) break;
    rest = rest.substr(at);
    cut = true;
  }
  return cut ? "..." + rest : rest;
}

// Goes by the extension alone, in upper or lower case. Both the browse button and ApplySettings
// ask here, so they refuse the same files.
bool refusedimagetype(const std::string& path) {
  const std::string ext = upper(GetFileExtension(path));
  return ext == "PDF" || ext == "AI";
}

// ---------------------------------------------------------------- panel

std::vector<std::string> C3DViewModeCtrl::ResolutionTexts() const {
  std::vector<std::string> out;
  // Level 1 takes string 24888, level 2 the next one. The list index is thus the level minus one,
  // which the resolution entry relies on.
  for (int level : reslevels_) out.emplace_back(qb::res::string(24887 + static_cast<uint32_t>(level)));
  return out;
}

std::vector<std::string> C3DViewModeCtrl::SmoothingTexts() const {
  static const std::pair<int, uint32_t> ids[] = {{0, 18811}, {2, 18812}, {4, 18813}, {6, 18814},
                                                 {8, 18815}, {12, 18816}, {16, 18817}};
  std::vector<std::string> out;
  // The texts follow the order of samplecounts_, and ShowValues pairs the two by index. A count
  // added to smoothingcounts needs a row in this table as well, or later entries would shift.
  for (int n : samplecounts_)
    for (const auto& p : ids)
      if (p.first == n) out.emplace_back(qb::res::string(p.second));
  return out;
}

bool C3DViewModeCtrl::oninitdialog() {
  // The exists() tests keep the two controls from being subclassed twice if the dialog is
  // initialised again.
  if (!swatch_.exists()) swatch_.subclassdlgitem(kSwatch, this);
  if (!picturename_.exists()) picturename_.subclassdlgitem(kPictureName, this);
  for (uint32_t id : kHiddenBoxes)
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  // The simple slider takes the place of the advanced lists.
  qb::desk::Window* from = getdlgitem(7083);
  qb::desk::Window* to = getdlgitem(1110);
  if (from != nullptr && to != nullptr) {
    // Both corners are taken before the loop because 7083 is itself among the windows moved. Every
    // control shifts by b - a: with 7083 at (200, 40) and 1110 at (20, 40), one at (230, 60) goes
    // to (50, 60).
    const qb::winpoint a = screentoclient({from->windowrect().left, from->windowrect().top});
    const qb::winpoint b = screentoclient({to->windowrect().left, to->windowrect().top});
    for (uint32_t id : {7081u, 7082u, 7083u, 6076u, 6231u, 6022u})
      if (qb::desk::Window* w = getdlgitem(id)) {
        const qb::winrect r = w->windowrect();
        const qb::winpoint p = screentoclient({r.left, r.top});
        w->movewindow(p.x + b.x - a.x, p.y + b.y - a.y, r.right - r.left, r.bottom - r.top, false);
      }
  }
  setdlgitemtext(kLimit, std::string(qb::res::string(18826)));
  // With the quality group moved left the panel ends just after the
  // advanced box.
  if (qb::desk::Window* box = getdlgitem(7043)) {
    const qb::winrect me = windowrect();
    const qb::winpoint right = screentoclient({box->windowrect().right, box->windowrect().top});
    // movewindow is given the parent's client coordinates here, or screen coordinates when there
    // is no parent.
    const qb::winpoint at =
        parent() != nullptr ? parent()->screentoclient({me.left, me.top}) : qb::winpoint{me.left, me.top};
    movewindow(at.x, at.y, right.x + 6, me.bottom - me.top, false);
  }
  if (QSlider* s = sliderof(this)) {
    s->setRange(0, 4);
    s->setPageStep(1);
    s->setSingleStep(1);
    s->setTickInterval(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setValue(0);
    // showing_ is set while ShowValues moves the slider itself. Without the test that move would
    // come back as a user's choice and overwrite the resolution and smoothing in values.
    QObject::connect(s, &QSlider::valueChanged, s, [this](int v) {
      if (!showing_) MoveQuality(v);
    });
  }
  // The shadow edits' up-downs step their values.
  for (const auto& [spin, intensity] : {std::pair{4825u, true}, std::pair{6196u, false}}) {
    qb::desk::Window* w = getdlgitem(spin);
    auto* bar = w != nullptr ? qobject_cast<QScrollBar*>(w->widget()) : nullptr;
    if (bar == nullptr) continue;
    // The bar's own value means nothing. It is held at 50 in the middle of its range, so that both
    // arrows keep working however often they are pressed.
    bar->setRange(0, 100);
    bar->setValue(50);
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this, bar, intensity = intensity](int action) {
      if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub) return;
      // The step must start from what stands in the edit now, and the ShowValues that follows
      // would otherwise replace other values typed but not yet read.
      ReadControls();
      // The upper arrow of a vertical bar steps up.
      const bool up = action == QAbstractSlider::SliderSingleStepSub;
      if (intensity) StepIntensity(up);
      else StepSharpness(up);
      // Qt sends actionTriggered before it takes over the new slider position, so setting it back
      // here cancels the bar's own movement.
      bar->setSliderPosition(50);
    });
  }
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kFilter))) {
    c->resetcontent();
    for (const char* t : {"最近的", "线的", "透视"}) c->addstring(t);
  }
  // The names have a fixed width, may lack a terminator and are padded with blanks, hence strnlen
  // and the trimming. Styles with a blank name are left out, so a plot style entry is an index
  // into styles_ and not a position in the core's list. The pointers still belong to that list.
  styles_.clear();
  for (zplotstyle* p = igetallpenmaps(); p != nullptr; p = p->next) {
    std::string name(p->name, strnlen(p->name, sizeof p->name));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) styles_.push_back(p);
  }
  clearmsg();
  values.rendermode = 0;
  ShowValues();
  return true;
}

// Brings visibility, enabling and the colour swatch into line with values, but writes no edit or
// check box. ShowValues ends with it; it is also called alone where typed text must stay.
void C3DViewModeCtrl::applyrules() {
  if (!exists()) return;
  for (uint32_t id : kAdvancedGroup)
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(IsShown(id) ? qb::kShow : qb::kShowHide);
  for (uint32_t id : kSimpleGroup)
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(IsShown(id) ? qb::kShow : qb::kShowHide);
  if (qb::desk::Window* w = getdlgitem(kLimit)) w->showwindow(IsShown(kLimit) ? qb::kShow : qb::kShowHide);
  for (uint32_t id : {kRed, kGreen, kBlue, kChooseColour, kColourLabels[0], kColourLabels[1], kColourLabels[2],
                      kPictureName, kBrowse, kAlign, kPerspective, kIntensity, kSharpness, kIntensityLabel,
                      kSharpnessLabel, kIntensitySpin, kSharpnessSpin, kResolution, kEdgeMode})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(IsEnabled(id));
  if (auto* s = dynamic_cast<CColorStatic*>(getdlgitem(kSwatch)))
    s->SetColor(values.windowscolour ? windowcolour()
                                     : (static_cast<uint32_t>(values.red) | static_cast<uint32_t>(values.green) << 8 |
                                        static_cast<uint32_t>(values.blue) << 16),
                true);
}

bool C3DViewModeCtrl::IsShown(uint32_t id) const {
  // Tested before the groups: the limit note shows just when the card can't reach the top level
  // and the simple slider is in use.
  if (id == kLimit) return limitshown_ && !values.advanced;
  if (member(id, kAdvancedGroup)) return values.advanced;
  if (member(id, kSimpleGroup)) return !values.advanced;
  return true;
}

// The dependencies between settings. The alignment box needs a picture, and an aligned picture in
// turn locks perspective. Ids not named here stay enabled.
bool C3DViewModeCtrl::IsEnabled(uint32_t id) const {
  if (member(id, {kRed, kGreen, kBlue, kChooseColour, kColourLabels[0], kColourLabels[1], kColourLabels[2]}))
    return !values.windowscolour;
  if (id == kPictureName || id == kBrowse) return values.picture;
  if (id == kAlign) return values.picture && values.align;
  if (id == kPerspective) return !(values.picture && values.align);
  if (member(id, {kIntensity, kSharpness, kIntensityLabel, kSharpnessLabel, kIntensitySpin, kSharpnessSpin}))
    return values.shadow;
  if (id == kResolution) return resenabled_;
  if (id == kEdgeMode) return edgeenabled_;
  return true;
}

// Writes all of values to the controls and refills the lists whose length depends on the card or
// the plot styles. Does nothing before the window exists, so values can be set up without one.
void C3DViewModeCtrl::ShowValues() {
  if (!exists()) return;
  showing_ = true;
  auto check = [this](uint32_t id, bool on) { checkdlgbutton(id, on ? qb::kChecked : qb::kUnchecked); };
  for (size_t k = 0; k < 5; ++k) check(kRenderRadios[k], kRenderOfRadio[k] == values.rendermode);
  check(kPerspective, values.perspective);
  check(kThickness, values.thickness);
  check(kGraphics, values.graphics);
  check(kTransparent, values.transparent);
  check(kCreases, values.creases);
  check(kBox, values.boundingbox);
  check(kAxes, values.axes);
  check(kDims, values.dimensions);
  check(kInvisible, values.invisible);
  check(kMating, values.mating);
  check(kContinuous, values.anglemode == 0);
  check(kImmediate, values.anglemode == 1);
  check(kWheel, values.wheel);
  check(kLights, values.lights);
  check(kRotateBox, values.rotatebbox);
  check(kShadow, values.shadow);
  char text[32];
  // %g drops needless zeros: 50 shows as "50", 33.5 as "33.5".
  std::snprintf(text, sizeof text, "%g", values.intensity);
  setdlgitemtext(kIntensity, text);
  std::snprintf(text, sizeof text, "%g", values.sharpness);
  setdlgitemtext(kSharpness, text);
  check(kWindowsColour, values.windowscolour);
  setdlgitemtext(kRed, std::to_string(values.red));
  setdlgitemtext(kGreen, std::to_string(values.green));
  setdlgitemtext(kBlue, std::to_string(values.blue));
  check(kPicture, values.picture);
  check(kAlign, values.align);
  check(kAdvanced, values.advanced);
  check(kEdgeMode, values.edgemode);
  setdlgitemtext(kPictureName, imagetext_);
  if (auto* t = dynamic_cast<CColoredTextStatic*>(getdlgitem(kPictureName)))
    t->SetTextColor(imagered_ ? qb::rgbcolor(255, 0, 0) : qb::rgbcolor(0, 0, 0));
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kResolution))) {
    c->resetcontent();
    for (const std::string& t : ResolutionTexts()) c->addstring(t);
    c->setcursel(values.resolution);
  }
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kSmoothing))) {
    c->resetcontent();
    const std::vector<std::string> texts = SmoothingTexts();
    for (size_t k = 0; k < texts.size(); ++k) c->setitemdata(c->addstring(texts[k]), static_cast<uintptr_t>(samplecounts_[k]));
    c->setcursel(values.smoothing);
  }
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kFilter))) c->setcursel(values.filter);
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPlotStyle))) {
    c->resetcontent();
    for (zplotstyle* p : styles_) {
      std::string name(p->name, strnlen(p->name, sizeof p->name));
      while (!name.empty() && name.back() == ' ') name.pop_back();
      c->addstring(qb::toutf8(name.c_str()));
    }
    c->setcursel(values.plotstyle);
  }
  if (QSlider* s = sliderof(this)) s->setValue(values.quality);
  // Cleared after the slider has been set, as setValue sends its signal at once, within the call.
  showing_ = false;
  applyrules();
}

// Takes the controls into values and returns false if one of the number edits can't be read;
// everything else is still taken. Without a window it returns true and leaves values as set by the
// program.
bool C3DViewModeCtrl::ReadControls() {
  if (!exists()) return true;
  auto on = [this](uint32_t id) { return isdlgbuttonchecked(id) == qb::kChecked; };
  for (size_t k = 0; k < 5; ++k)
    if (on(kRenderRadios[k])) values.rendermode = kRenderOfRadio[k];
  values.perspective = on(kPerspective);
  values.thickness = on(kThickness);
  values.graphics = on(kGraphics);
  values.transparent = on(kTransparent);
  values.creases = on(kCreases);
  values.boundingbox = on(kBox);
  values.axes = on(kAxes);
  values.dimensions = on(kDims);
  values.invisible = on(kInvisible);
  values.mating = on(kMating);
  values.anglemode = on(kImmediate) ? 1 : 0;
  values.wheel = on(kWheel);
  values.lights = on(kLights);
  values.rotatebbox = on(kRotateBox);
  values.shadow = on(kShadow);
  values.windowscolour = on(kWindowsColour);
  values.picture = on(kPicture);
  values.align = on(kAlign);
  values.advanced = on(kAdvanced);
  values.edgemode = on(kEdgeMode);
  bool good = true;
  // Leaves the old value in place when the text does not begin with a finite number. Text after
  // the number is ignored here; ValidateControls is the strict test.
  auto number = [&](uint32_t id, float* out) {
    const std::string t = getdlgitemtext(id);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || end == t.c_str() || !std::isfinite(v)) good = false;
    else *out = static_cast<float>(v);
  };
  number(kIntensity, &values.intensity);
  number(kSharpness, &values.sharpness);
  float r = 0, g = 0, b = 0;
  number(kRed, &r);
  number(kGreen, &g);
  number(kBlue, &b);
  // The three colour parts are taken together or not at all, and one unreadable shadow value holds
  // them back too. They are clamped, so 300 becomes 255.
  if (good) {
    values.red = std::clamp(static_cast<int>(r), 0, 255);
    values.green = std::clamp(static_cast<int>(g), 0, 255);
    values.blue = std::clamp(static_cast<int>(b), 0, 255);
  }
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kResolution))) values.resolution = c->getcursel();
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kSmoothing))) values.smoothing = c->getcursel();
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kFilter))) values.filter = c->getcursel();
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kPlotStyle))) values.plotstyle = c->getcursel();
  if (QSlider* s = sliderof(this)) values.quality = s->value();
  return good;
}

// A shadow needs perspective: switching perspective off drops the shadow, and SetShadow switches
// perspective on. Neither calls the other, so there is no loop.
void C3DViewModeCtrl::SetPerspective(bool on) {
  values.perspective = on;
  if (!on && values.shadow) values.shadow = false;
  ShowValues();
}

void C3DViewModeCtrl::SetShadow(bool on) {
  values.shadow = on;
  if (on && !values.perspective) values.perspective = true;
  ShowValues();
}

void C3DViewModeCtrl::StepIntensity(bool up) {
  // Steps of 10 stop at the ends: 95 stepped up gives 100, not 105.
  values.intensity = std::clamp(values.intensity + (up ? 10.0f : -10.0f), 0.0f, 100.0f);
  ShowValues();
}

void C3DViewModeCtrl::StepSharpness(bool up) {
  values.sharpness = std::clamp(values.sharpness + (up ? 5.0f : -5.0f), 0.0f, 100.0f);
  ShowValues();
}

// Like the setters after it, this changes one value and then redraws every control from values.
// Call ReadControls first if the controls may hold newer input.
void C3DViewModeCtrl::SetAdvanced(bool on) {
  values.advanced = on;
  ShowValues();
}

void C3DViewModeCtrl::SetWindowsColour(bool on) {
  values.windowscolour = on;
  ShowValues();
}

void C3DViewModeCtrl::SetPicture(bool on) {
  values.picture = on;
  ShowValues();
}

void C3DViewModeCtrl::SetAlignment(bool on) {
  values.align = on;
  ShowValues();
}

// Recomputes the quality level after a change in the resolution list. Entry 0 is resolution 1, and
// no selection counts as 1 too. Both parts are capped at what the card allows: entry 1 with 4
// samples gives level 2.
void C3DViewModeCtrl::SelectResolution(int entry) {
  values.resolution = entry;
  const int res = entry >= 0 ? entry + 1 : 1;
  const int samples = values.smoothing >= 0 && values.smoothing < static_cast<int>(samplecounts_.size())
                          ? samplecounts_[static_cast<size_t>(values.smoothing)]
                          : 0;
  values.quality = qualitylevelof(std::min(maxres_, res), std::min(maxsamples_, samples));
  ShowValues();
}

void C3DViewModeCtrl::SelectSmoothing(int entry) {
  values.smoothing = entry;
  // The level depends on both lists, so the smoothing entry is stored first and the other routine
  // works out the quality from it.
  SelectResolution(values.resolution);
}

// The reverse of SelectResolution: the slider sets both lists. The position is cut to the card's
// highest level, so the slider jumps back when it is pulled too far.
void C3DViewModeCtrl::MoveQuality(int position) {
  position = std::clamp(position, 0, 4);
  position = std::min(position, HighestLevel());
  values.quality = position;
  const qualitypair p = qualitylevelpair(position);
  // A pair can ask for more than the card's list holds: level 3 wants resolution 3, entry 2, but
  // with two levels listed the last entry, 1, is taken.
  values.resolution = std::min(p.resolution - 1, static_cast<int>(reslevels_.size()) - 1);
  int entry = 0;
  // The counts rise, so the last match is the largest one not above the wanted samples: for 16
  // wanted and a list ending at 8, that is 8.
  for (size_t k = 0; k < samplecounts_.size(); ++k)
    if (samplecounts_[k] <= p.samples) entry = static_cast<int>(k);
  values.smoothing = entry;
  ShowValues();
}

// Keeps the full path for ApplySettings and a shortened text for display. The name turns red when
// the picture was refused or the file is not there; an empty path is not marked. The error code
// passed to exists() keeps it from throwing.
void C3DViewModeCtrl::SetImageName(const std::string& path, bool accepted) {
  imagepath_ = path;
  imagetext_ = shortimagename(path);
  std::error_code ec;
  const bool missing = !std::filesystem::exists(std::filesystem::path(path), ec);
  imagered_ = !path.empty() && (!accepted || missing);
  ShowValues();
}

void C3DViewModeCtrl::BrowsePicture() {
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = exists() ? handle() : qb::kNoWindow;
  call.filename = imagepath_;
  call.filter = "位图文件 (*.JPG,*.TIF,*.PNG,*.BMP,*.DIB)|*.JPG;*.TIF;*.PNG;*.BMP;*.DIB|" +
                std::string(qb::res::string(61442)) + "|*.*||";
  call.flags = qb::kFilePathMustExist | qb::kFileHideReadOnly;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return;
  // Read before SetImageName, whose ShowValues would overwrite unsaved input. Reading after
  // values.picture is set would undo that setting from the box.
  ReadControls();
  values.picture = true;
  const std::string& path = r.paths.front();
  const bool refused = refusedimagetype(path);
  if (refused) ShowAppMessageBox("不支持此图像类型。", qb::kBoxOk | qb::kBoxIconWarning, exists() ? handle() : qb::kNoWindow);
  // A refused file is still shown, in red, so the user sees what was picked; ApplySettings refuses
  // it again.
  SetImageName(path, !refused);
}

// With the simple slider and a card below level 4, the reachable part of the scale is marked up to
// selectiontop_ and the limit note appears. -1 stands for no marking.
void C3DViewModeCtrl::limitrange() {
  const int top = HighestLevel();
  if (!values.advanced && top < 4) {
    selectiontop_ = top;
    limitshown_ = true;
  } else {
    selectiontop_ = -1;
    limitshown_ = false;
  }
}

// Rebuilds both lists from the card's limits and pulls the entries back into them: with a maximum
// of 3 the levels are 1, 2, 3 and entry 3 becomes 2. A maximum of 0 still lists level 1, but the
// list is disabled.
void C3DViewModeCtrl::SetHardware(int maxresolution, int maxsamples) {
  maxres_ = maxresolution;
  maxsamples_ = maxsamples;
  reslevels_.clear();
  for (int level = 1; level <= std::clamp(maxresolution, 1, 4); ++level) reslevels_.push_back(level);
  resenabled_ = maxresolution != 0;
  samplecounts_ = smoothingcounts(maxsamples);
  values.resolution = std::min(values.resolution, static_cast<int>(reslevels_.size()) - 1);
  values.smoothing = std::min(values.smoothing, static_cast<int>(samplecounts_.size()) - 1);
  limitrange();
  ShowValues();
}

// Loads values from the core and the document. The advanced flag comes first because SetHardware
// uses it for the limit note, and the lists must exist before entries are looked up in them. A
// quality level stored in the document (0 or more) is preferred over one worked out from the
// current settings.
void C3DViewModeCtrl::FillFromView(C3DView* view) {
  zdoc_tag* z = view != nullptr ? view->GetZDoc() : nullptr;
  if (z == nullptr) return;
  zview_tag* zv = view->GetZView();
  auto* doc = dynamic_cast<C3DDoc*>(view->GetDocument());
  values.advanced = doc != nullptr && doc->AdvancedQuality();
  // 1. resolution levels the card allows
  const int m = iMax3dGraphicRes(z);
  int cap1 = 0, cap2 = 0, cap3 = 0;
  iGetHardwareSupport(z, &cap1, &cap2, &cap3);
  SetHardware(m, cap3);
  const int res = iGet3DGraphicRes(z);
  // Turns the resolution into a list entry: resolution 3 on a card that allows 2 gives entry 1.
  values.resolution = m != 0 ? std::max(0, std::min(m, res) - 1) : 0;
  // 2.-4.
  values.filter = std::clamp(iGetImageFilter(z), 0, 2);
  // Entry 0 stays selected if the view's plot style is not among those listed.
  values.plotstyle = 0;
  zplotstyle* current = igetplotstyle(z, zv);
  for (size_t k = 0; k < styles_.size(); ++k)
    if (styles_[k] == current) values.plotstyle = static_cast<int>(k);
  const viewmode3d mode = getviewmode3d(z, zv);
  values.rendermode = mode.rendermode >= 0 && mode.rendermode <= 4 ? mode.rendermode : 0;
  values.thickness = mode.thickness == 1;
  values.graphics = mode.graphics == 1;
  values.transparent = mode.transparent == 1;
  values.creases = mode.pinkcreases == 1;
  values.perspective = mode.perspective == 1;
  values.dimensions = mode.dimensions == 1;
  values.invisible = mode.invisible == 1;
  // 5.
  const int current_samples = iGetSmoothEdges(z);
  // 6. background picture
  char buffer[1024] = {};
  const bool loaded = iGet3DBackGroundImage(z, buffer) == 1;
  // Ticked when a picture is both loaded and shown; one that is loaded but hidden still has its
  // name displayed.
  values.picture = loaded && mode.backgroundimage == 1;
  // 7.
  values.boundingbox = iIsBoundingBoxOn(z) == 1;
  values.axes = mode.axes == 1;
  const uint32_t colour = static_cast<uint32_t>(mode.background);
  // The box is derived by comparing colours, so a background chosen by hand that equals the window
  // colour ticks it as well.
  values.windowscolour = colour == windowcolour();
  values.red = static_cast<int>(colour & 0xFF);
  values.green = static_cast<int>((colour >> 8) & 0xFF);
  values.blue = static_cast<int>((colour >> 16) & 0xFF);
  values.align = iGetBackGrdMode(z) != 0;
  float intensity = 0.0f, sharpness = 0.0f;
  values.shadow = iGetShadow(z, &intensity, &sharpness) == 1;
  // The edits show the stored values as they are; only the up-downs (held
  // at their middle here) would have taken them rounded.
  values.intensity = intensity;
  values.sharpness = sharpness;
  int continuous = 0, wheel = 0, lights = 0;
  iGetViewAngleMode(z, &continuous, &wheel, &lights);
  values.anglemode = continuous != 0 ? 1 : 0;
  // The core's wheel and lights values run the other way round from the boxes: 0 means ticked.
  // ApplySettings turns them back when it writes.
  values.wheel = wheel == 0;
  values.lights = lights == 0;
  values.mating = iGetShowMate(z) == 1;
  values.edgemode = iGetEdgesMode(z) == 1;
  values.rotatebbox = iGetRotateBBox(z) == 1;
  // 8.
  edgeenabled_ = isCartonsOnly(z) == 1;
  if (!edgeenabled_) values.edgemode = false;
  // 9. smoothing the card allows
  values.smoothing = 0;
  // Picks the largest listed count that is not above the current one: 5 samples select the entry
  // for 4.
  for (size_t k = 0; k < samplecounts_.size(); ++k)
    if (samplecounts_[k] <= current_samples) values.smoothing = static_cast<int>(k);
  limitrange();
  // 10.-11.
  if (doc != nullptr && doc->qualitylevel >= 0) values.quality = doc->qualitylevel;
  else values.quality = qualitylevelof(std::min(m, res), std::min(cap3, current_samples));
  clearmsg();
  // Stays last, because its ShowValues is what brings the finished values to the controls.
  SetImageName(qb::toutf8(buffer), loaded);
}

// Checks the raw text before ReadControls clamps it or takes part of it. The first edit that fails
// gets a message and the focus, and the checks end there.
bool C3DViewModeCtrl::ValidateControls() {
  if (!exists()) return true;
  // As the dialog's data exchange refuses them: a colour value that is not
  // a whole number from 0 to 255, a shadow value not from 0 to 100.
  auto refuse = [this](uint32_t id, const char* text) {
    ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, handle());
    if (qb::desk::Window* w = getdlgitem(id)) w->setfocus();
    return false;
  };
  for (uint32_t id : {kRed, kGreen, kBlue}) {
    const std::string t = getdlgitemtext(id);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    while (end != nullptr && *end == ' ') ++end;
    // The whole text must be used up apart from trailing blanks: "12 " passes, "12.5" stops at the
    // point and is refused. A number too large for long is held at its limit by strtol and fails
    // the range test.
    if (t.empty() || end == t.c_str() || *end != '\0') return refuse(id, "请输入一个整数。");
    if (v < 0 || v > 255) return refuse(id, "请输入一个介于 0 和 255 之间的整数。");
  }
  for (uint32_t id : {kIntensity, kSharpness}) {
    const std::string t = getdlgitemtext(id);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    while (end != nullptr && *end == ' ') ++end;
    // strtod also accepts "inf" and "nan", hence the test for a finite value. Fractions are
    // allowed here: 33.5 passes, 100.5 fails the range.
    if (t.empty() || end == t.c_str() || *end != '\0' || !std::isfinite(v)) return refuse(id, "请输入一个数。");
    if (v < 0 || v > 100) return refuse(id, "请输入一个介于 0 和 100 之间的数。");
  }
  return true;
}

// Writes values to the core and refreshes the view. A false result comes before the core has been
// touched. A picture that can't be used is dropped while the other settings still apply, and the
// result is then true.
bool C3DViewModeCtrl::ApplySettings(C3DView* view) {
  zdoc_tag* z = view != nullptr ? view->GetZDoc() : nullptr;
  if (z == nullptr) return false;
  if (!ValidateControls() || !ReadControls()) return false;
  // Needed when the panel has no window: ValidateControls and ReadControls then pass values set by
  // the program without looking at them.
  if (values.intensity < 0 || values.intensity > 100 || values.sharpness < 0 || values.sharpness > 100) return false;
  waitcursor(true);
  zview_tag* zv = view->GetZView();
  if (i3dDimSelIsEmpty(z) == 0) view->ClearSelection(true);
  // The entry can lie outside the list, for instance when nothing is selected; the view then keeps
  // its plot style.
  if (values.plotstyle >= 0 && values.plotstyle < static_cast<int>(styles_.size())) {
    zplotstyle* p = styles_[static_cast<size_t>(values.plotstyle)];
    std::string name(p->name, strnlen(p->name, sizeof p->name));
    isetplotstyle(z, zv, p->identifier, name.c_str());
  }
  // The old settings are read before the new ones are written, since the comparisons below decide
  // what must be rebuilt.
  const viewmode3d old = getviewmode3d(z, zv);
  const int oldfilter = iGetImageFilter(z);
  const bool oldedges = iGetEdgesMode(z) == 1;
  // 6. the background picture
  int backgd = 0;
  bool refused = false;
  // backgd becomes 1 when the picture is usable. One already loaded under the same path is not
  // loaded again; a new one counts when the core returns 1, and other results are turned into a
  // message.
  if (values.picture && !imagepath_.empty()) {
    char loaded[1024] = {};
    const bool has = iGet3DBackGroundImage(z, loaded) == 1;
    if (refusedimagetype(imagepath_)) {
      refused = true;
    } else if (has && qb::toutf8(loaded) == imagepath_) {
      backgd = 1;
    } else {
      const int r = iSet3DBackGroundImage(z, zv, qb::fromutf8(imagepath_).c_str());
      if (r == 1) {
        backgd = 1;
      } else {
        refused = true;
        clearmsg();
        ShowAppMessageBox(ImageErrorText(r, imagepath_), qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
      }
    }
    if (refused) {
      values.picture = false;
      imagered_ = true;
    }
  }
  clearmsg();
  viewmode3d m;
  m.rendermode = values.rendermode;
  m.thickness = values.thickness;
  m.graphics = values.graphics;
  m.transparent = values.transparent;
  m.pinkcreases = values.creases;
  m.perspective = values.perspective;
  m.dimensions = values.dimensions;
  m.invisible = values.invisible;
  m.background = static_cast<int>(values.windowscolour ? windowcolour()
                                                        : (static_cast<uint32_t>(values.red) |
                                                           static_cast<uint32_t>(values.green) << 8 |
                                                           static_cast<uint32_t>(values.blue) << 16));
  m.backgroundimage = backgd;
  m.axes = values.axes;
  // Edge trees depend on thickness, perspective and the edge mode. They are thrown away when one
  // of these changes and kept otherwise, which saves building them again.
  if (m.thickness != old.thickness || m.perspective != old.perspective || values.edgemode != oldedges)
    view->DiscardEdgeTrees();
  setviewmode3d(z, zv, m);
  iDisplayBoundingBox(z, values.boundingbox ? 1 : 0);
  // Alignment refers to the background picture, so without a usable one it is switched off before
  // the mode is written.
  if (!values.picture || refused) values.align = false;
  iSetBackGrdMode(z, values.align ? 1 : 0);
  iSetShadow(z, values.shadow ? 1 : 0, values.intensity, values.sharpness);
  // List entry back to resolution: entry 0 is level 1. The tool managers are marked just when the
  // resolution really changes.
  const int level = values.resolution >= 0 ? values.resolution + 1 : 1;
  if (level != iGet3DGraphicRes(z)) {
    iSet3DGraphicRes(z, zv, level);
    view->MarkToolManagers();
  }
  const int filter = std::max(0, values.filter);
  if (filter != oldfilter) iSetImageFilter(z, zv, filter);
  iSetViewAngleMode(z, values.anglemode, values.wheel ? 0 : 1, values.lights ? 0 : 1);
  iSetShowMate(z, values.mating ? 1 : 0);
  // edgeenabled_ was set when the view was read, so the mode can't be turned on for a model whose
  // box is disabled.
  iSetEdgesMode(z, values.edgemode && edgeenabled_ ? 1 : 0);
  const int samples = values.smoothing >= 0 && values.smoothing < static_cast<int>(samplecounts_.size())
                          ? samplecounts_[static_cast<size_t>(values.smoothing)]
                          : 0;
  iSetSmoothEdges(z, zv, samples);
  if (auto* doc = dynamic_cast<C3DDoc*>(view->GetDocument())) {
    doc->SetAdvancedQuality(values.advanced);
    doc->qualitylevel = values.quality;
  }
  iSetRotateBBox(z, values.rotatebbox ? 1 : 0);
  clearmsg();
  // The refresh waits until all the settings are in the core, so the palette and view are rebuilt
  // from the finished state.
  view->RebuildPalette(0);
  view->DocumentChanged3D();
  C3DView::ShowQualityLevel(values.quality);
  // Shows what was corrected on the way, such as a picture or an alignment that was dropped.
  ShowValues();
  waitcursor(false);
  return true;
}

// The low 16 bits of wparam are the control's id, the next 16 the notification. For a button click
// the controls are read before the switch, because the handlers redraw them all from values.
bool C3DViewModeCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  auto on = [this](uint32_t c) { return isdlgbuttonchecked(c) == qb::kChecked; };
  if (code == qb::kNotifyButtonClicked) {
    ReadControls();
    switch (id) {
      case kPerspective: SetPerspective(on(kPerspective)); return true;
      case kShadow: SetShadow(on(kShadow)); return true;
      case kWindowsColour:
      case kPicture:
      case kAlign:
      // The new box states are already in values after ReadControls, so these need no more than a
      // redraw to enable, hide or show what depends on them.
      case kAdvanced: ShowValues(); return true;
      case kBrowse: BrowsePicture(); return true;
      case kChooseColour: {
        uint32_t colour = static_cast<uint32_t>(values.red) | static_cast<uint32_t>(values.green) << 8 |
                          static_cast<uint32_t>(values.blue) << 16;
        if (colourchooser()(&colour)) {
          values.red = static_cast<int>(colour & 0xFF);
          values.green = static_cast<int>((colour >> 8) & 0xFF);
          values.blue = static_cast<int>((colour >> 16) & 0xFF);
          ShowValues();
        }
        return true;
      }
      default: break;
    }
  }
  // The swatch follows a colour value once its edit is left.
  if (code == qb::kNotifyEditKillFocus && (id == kRed || id == kGreen || id == kBlue)) {
    ReadControls();
    // applyrules rather than ShowValues, so the text stays as typed: for 300 the swatch uses 255,
    // but the edit keeps 300 and ValidateControls can still refuse it.
    applyrules();
    return true;
  }
  if (code == qb::kNotifyComboSelChange && (id == kResolution || id == kSmoothing)) {
    ReadControls();
    if (id == kResolution) SelectResolution(values.resolution);
    else SelectSmoothing(values.smoothing);
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

intptr_t C3DViewModeCtrl::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgKillFocus) applyrules();
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- options dialog

bool CViewOptionsDlg::oninitdialog() {
  settext(std::string(qb::res::string(18810)));
  if (!panel_.exists()) panel_.createmodeless(this);
  const qb::winrect client = clientrect();
  const qb::winrect pr = panel_.windowrect();
  const int pw = pr.right - pr.left, ph = pr.bottom - pr.top;
  panel_.movewindow(client.left + 10, client.top + 10, pw, ph, false);
  panel_.showwindow(qb::kShow);
  qb::desk::Window* ok = getdlgitem(qb::kAnswerOk);
  qb::desk::Window* cancel = getdlgitem(qb::kAnswerCancel);
  qb::desk::Window* apply = getdlgitem(7036);
  const int bh = ok != nullptr ? ok->windowrect().bottom - ok->windowrect().top : 0;
  const qb::winrect wr = windowrect();
  // The panel has a margin of 10 on each side and the buttons sit below it. A panel of 400 by 300
  // with buttons 23 high makes the dialog 420 by 393.
  movewindow(wr.left, wr.top, pw + 20, ph + bh + 70, false);
  int right = 10 + pw;
  const int top = 10 + ph + 10;
  // Placed from right to left, so they read OK, Cancel, Apply. With a right edge of 410, an Apply
  // button 75 wide starts at 335 and the next one ends at 331, leaving a gap of 4.
  for (qb::desk::Window* b : {apply, cancel, ok}) {
    if (b == nullptr) continue;
    const qb::winrect r = b->windowrect();
    const int w = r.right - r.left;
    b->movewindow(right - w, top, w, r.bottom - r.top, false);
    right -= w + 4;
  }
  if (apply != nullptr) apply->showwindow(qb::kShow);
  // The panel must already have its window here, since ShowValues does nothing without one.
  panel_.FillFromView(view_);
  // The options dialog offers no browse button. It is disabled after FillFromView because
  // applyrules, called from there, sets its state again.
  if (qb::desk::Window* browse = panel_.getdlgitem(1198)) {
    browse->enablewindow(false);
    browse->showwindow(qb::kShowHide);
  }
  return true;
}

void CViewOptionsDlg::onok() {
  // A refused value keeps the dialog open, with the focus on the edit in question.
  if (panel_.ApplySettings(view_)) enddialog(qb::kAnswerOk);
}

bool CViewOptionsDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  if ((wparam & 0xFFFF) == 7036 && ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    // The result is not needed: Apply leaves the dialog open whether or not the settings were
    // taken.
    panel_.ApplySettings(view_);
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- quality pop-up

C3DSliderDlg::C3DSliderDlg(C3DView* view) : qb::desk::Dialog(kDlgQualityPopup), view_(view) {
  // The window is made once and kept hidden. Place moves it and loads its position but does not
  // show it.
  createmodeless(view);
  showwindow(qb::kShowHide);
}

bool C3DSliderDlg::oninitdialog() {
  if (QSlider* s = sliderof(this)) {
    s->setRange(0, 4);
    s->setPageStep(1);
    s->setSingleStep(1);
    s->setTickInterval(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setValue(0);
    // While the thumb is dragged the position is just followed; the costly change to the model
    // waits for the release. valueChanged also fires during a drag, which is why its handler tests
    // isSliderDown.
    QObject::connect(s, &QSlider::sliderMoved, s, [this](int v) { MoveTo(v, false); });
    QObject::connect(s, &QSlider::sliderReleased, s, [this, s] { MoveTo(s->value(), true); });
    // A click beside the thumb, a key or the wheel is a scroll of its own
    // that ends at once: applied as a release is.
    QObject::connect(s, &QSlider::valueChanged, s, [this, s](int v) {
      if (!s->isSliderDown()) MoveTo(v, true);
    });
  }
  setdlgitemtext(kLimit, std::string(qb::res::string(18826)));
  if (qb::desk::Window* w = getdlgitem(kLimit)) w->showwindow(qb::kShowHide);
  return true;
}

intptr_t C3DSliderDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void C3DSliderDlg::showposition() {
  if (QSlider* s = sliderof(this)) {
    // Without the blocker setValue would send valueChanged, whose handler would apply the level,
    // even when Place is merely loading it.
    const QSignalBlocker block(s);
    s->setValue(position_);
  }
  if (qb::desk::Window* w = getdlgitem(kLimit)) w->showwindow(limitshown_ ? qb::kShow : qb::kShowHide);
}

// Puts the pop-up beside the point (x, y) and loads the document's quality. Side 1 is to the
// right, 2 to the left; below 1, kind 1 hangs it under the point and 2 sets it above. A 200 by 80
// window at (500, 300) with kind 2 covers (400, 220) to (600, 300). Other values leave it where it
// is.
void C3DSliderDlg::Place(C3DView* view, int x, int y, int side, int kind) {
  if (view == nullptr) return;
  view_ = view;
  qb::winrect r = windowrect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (side < 1) {
    if (kind == 1) r = {x - w / 2, y, x - w / 2 + w, y + h};
    else if (kind == 2) r = {x - w / 2, y - h, x - w / 2 + w, y};
  } else if (side == 1) {
    r = {x, y - h / 2, x + w, y - h / 2 + h};
  } else if (side == 2) {
    r = {x - w, y - h / 2, x, y - h / 2 + h};
  }
  // Keeps the wanted place, before it is shifted to fit the screen.
  placed_ = r;
  // Kept on the monitor the view is on.
  if (QWidget* vw = view->widget()) {
    if (QScreen* screen = vw->screen()) {
      const QRect area = screen->availableGeometry();
      int dx = 0, dy = 0;
      // QRect's right() and bottom() name the last pixel inside, hence the + 1. The left and top
      // edges are tested after the shift and win if the window is larger than the area.
      if (r.right > area.right() + 1) dx = area.right() + 1 - r.right;
      if (r.left + dx < area.left()) dx = area.left() - r.left;
      if (r.bottom > area.bottom() + 1) dy = area.bottom() + 1 - r.bottom;
      if (r.top + dy < area.top()) dy = area.top() - r.top;
      r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
  }
  movewindow(r.left, r.top, r.right - r.left, r.bottom - r.top, false);
  zdoc_tag* z = view->GetZDoc();
  if (z == nullptr) return;
  maxres_ = iMax3dGraphicRes(z);
  const int res = iGet3DGraphicRes(z);
  const int samples = iGetSmoothEdges(z);
  int cap1 = 0, cap2 = 0, cap3 = 0;
  iGetHardwareSupport(z, &cap1, &cap2, &cap3);
  maxsamples_ = cap3;
  clearmsg();
  auto* doc = dynamic_cast<C3DDoc*>(view->GetDocument());
  // The document's stored level is used if there is one (0 or more), otherwise the level is worked
  // out from the current settings within the card's limits.
  position_ = doc != nullptr && doc->qualitylevel >= 0
                  ? doc->qualitylevel
                  : qualitylevelof(std::min(maxres_, res), std::min(maxsamples_, samples));
  const int top = hardwarequalitylevel(maxres_, maxsamples_);
  if (top <= 3) {
    selectiontop_ = top;
    limitshown_ = true;
  } else {
    selectiontop_ = -1;
    limitshown_ = false;
  }
  showposition();
}

// Relies on maxres_ and maxsamples_ as read by Place. The position is cut to the card's highest
// level and shown; just when the move has ended is it stored in the document and sent to the core.
void C3DSliderDlg::MoveTo(int position, bool ended) {
  const int top = hardwarequalitylevel(maxres_, maxsamples_);
  position_ = std::clamp(std::min(position, top), 0, 4);
  showposition();
  if (!ended || view_ == nullptr) return;
  zdoc_tag* z = view_->GetZDoc();
  if (z == nullptr) return;
  auto* doc = dynamic_cast<C3DDoc*>(view_->GetDocument());
  if (doc != nullptr) doc->qualitylevel = position_;
  const qualitypair p = qualitylevelpair(position_);
  waitcursor(true);
  // Capped again one by one, because a level may be reached through one part alone: a card with
  // resolution 2 and 8 samples allows level 3, whose pair is 3 and 8, and gets 2 and 8.
  iSet3DGraphicRes(z, view_->GetZView(), std::min(maxres_, p.resolution));
  iSetSmoothEdges(z, view_->GetZView(), std::min(maxsamples_, p.samples));
  clearmsg();
  view_->MarkToolManagers();
  view_->RebuildPalette(0);
  view_->DocumentChanged3D();
  C3DView::ShowQualityLevel(position_);
  waitcursor(false);
}
