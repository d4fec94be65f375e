// How a 3D view is drawn: the view mode panel (render mode, switches, view
// turning, background, shadow, plot style and quality), the view options
// dialog that hosts it, and the quality pop-up of the tool bar.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "ui/common/controls/colourcontrols.h"

class C3DView;
struct zplotstyle;

constexpr uint32_t kDlgViewModePanel = 223;
constexpr uint32_t kDlgViewOptions = 12323;
constexpr uint32_t kDlgQualityPopup = 12514;
constexpr uint32_t kCmdViewOptions = 27793;

// ---- quality levels 0 to 4 and their (resolution level, samples)
struct qualitypair {
  int resolution;
  int samples;
};
qualitypair qualitylevelpair(int level);
// The larger of the level the resolution gives and the least level that
// holds the samples.
int qualitylevelof(int resolution, int samples);
// The highest level a graphics card of that maximum resolution level and
// sample count allows.
int hardwarequalitylevel(int maxresolution, int maxsamples);
// The smoothing entries the card allows: 0 always, then 2 ... 16 while the
// card's maximum is above one less than each.
std::vector<int> smoothingcounts(int maxsamples);
// A picture's path as the panel shows it: whole while under 24 characters,
// else with its leading folders replaced by "..." until it fits.
std::string shortimagename(const std::string& path);
// "PDF" or "AI" files are no background pictures.
bool refusedimagetype(const std::string& path);

// The panel's settings, exchanged with its controls.
struct viewmodevalues {
  int rendermode = 0;
  bool perspective = true, thickness = true, graphics = true, transparent = false, creases = false;
  bool boundingbox = false, axes = false, dimensions = false, invisible = true, mating = true;
  int anglemode = 0;  // 0 continuous, 1 immediate
  bool wheel = true, lights = false, rotatebbox = false;
  bool shadow = false;
  float intensity = 0.0f, sharpness = 0.0f;
  bool windowscolour = false;
  int red = 255, green = 255, blue = 255;
  bool picture = false, align = false;
  int plotstyle = 0;
  bool advanced = false;
  int resolution = 0;  // entry of the resolution list
  int filter = 0;
  int smoothing = 0;   // entry of the smoothing list
  bool edgemode = false;
  int quality = 0;
};

class C3DViewModeCtrl : public qb::desk::Dialog {
 public:
  C3DViewModeCtrl() : qb::desk::Dialog(kDlgViewModePanel) {}
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void FillFromView(C3DView* view);
  // False (nothing applied) for shadow values outside 0 to 100.
  bool ApplySettings(C3DView* view);
  void SetImageName(const std::string& path, bool accepted);
  // The "..." button: a picture chosen from a file dialog switches the
  // background picture on; PDF and Illustrator files are refused with a
  // message and shown in red.
  void BrowsePicture();

  // ---- the user's changes, as the controls report them
  void SetPerspective(bool on);
  void SetShadow(bool on);
  void StepIntensity(bool up);
  void StepSharpness(bool up);
  void SetAdvanced(bool on);
  void SetWindowsColour(bool on);
  void SetPicture(bool on);
  void SetAlignment(bool on);
  void SelectResolution(int entry);
  void SelectSmoothing(int entry);
  // The slider moved to position: kept within what the card allows, the
  // advanced lists following.
  void MoveQuality(int position);
  // The card's maximum resolution level and sample count: the lists keep
  // the entries it allows.
  void SetHardware(int maxresolution, int maxsamples);

  viewmodevalues values;
  // Whether a control is enabled or shown by the rules that tie them.
  bool IsEnabled(uint32_t id) const;
  bool IsShown(uint32_t id) const;
  const std::vector<int>& ResolutionLevels() const { return reslevels_; }
  const std::vector<int>& SmoothingCounts() const { return samplecounts_; }
  std::vector<std::string> ResolutionTexts() const;
  std::vector<std::string> SmoothingTexts() const;
  int HighestLevel() const { return hardwarequalitylevel(maxres_, maxsamples_); }
  // The slider's selection range top (-1: none shown).
  int SelectionTop() const { return selectiontop_; }
  bool LimitShown() const { return limitshown_; }
  const std::string& ImagePath() const { return imagepath_; }
  const std::string& ImageText() const { return imagetext_; }
  bool ImageRed() const { return imagered_; }
  // The edits of the controls read into the values (false when a value is
  // not a number).
  bool ReadControls();
  // The colour and shadow edits checked as the dialog's data exchange
  // does, with its message and the focus on the first bad one.
  bool ValidateControls();
  void ShowValues();

 private:
  void applyrules();
  void limitrange();
  std::vector<int> reslevels_{1, 2, 3, 4};
  std::vector<int> samplecounts_{0, 2, 4, 6, 8, 12, 16};
  std::vector<zplotstyle*> styles_;
  int maxres_ = 4, maxsamples_ = 16;
  bool resenabled_ = true, edgeenabled_ = true;
  int selectiontop_ = -1;
  bool limitshown_ = false;
  std::string imagepath_, imagetext_;
  bool imagered_ = false;
  bool showing_ = false;
  // The template's background swatch and picture name, drawn by the panel.
  CColorStatic swatch_;
  CColoredTextStatic picturename_;
};

// "视图模式": the panel over OK, Cancel and Apply.
class CViewOptionsDlg : public qb::desk::Dialog {
 public:
  CViewOptionsDlg(C3DView* view, qb::desk::Window* parent) : qb::desk::Dialog(kDlgViewOptions), view_(view) {
    (void)parent;
  }
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  bool Apply() { return panel_.ApplySettings(view_); }
  C3DViewModeCtrl& Panel() { return panel_; }

 private:
  C3DView* view_;
  C3DViewModeCtrl panel_;
};

// The quality slider shown by the tool bar button.
class C3DSliderDlg : public qb::desk::Dialog {
 public:
  explicit C3DSliderDlg(C3DView* view);
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // side < 1: centred on x, below y (kind 1) or above it (kind 2); side 1
  // or 2: centred on y, right (1) or left (2) of x; then kept on the
  // monitor and loaded from the view.
  void Place(C3DView* view, int x, int y, int side, int kind);
  // The slider moved (ended: released there).
  void MoveTo(int position, bool ended);
  int Position() const { return position_; }
  int SelectionTop() const { return selectiontop_; }
  bool LimitShown() const { return limitshown_; }
  // The rectangle Place chose before it was kept on the monitor.
  const qb::winrect& PlacedRect() const { return placed_; }

 private:
  void showposition();
  C3DView* view_;
  int maxres_ = 4, maxsamples_ = 16;
  int position_ = 0;
  int selectiontop_ = -1;
  bool limitshown_ = false;
  qb::winrect placed_{};
};
