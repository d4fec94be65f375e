// The controls a board's papers and textures are shown and edited with:
// child dialogs that the board pages and the 3D property pages embed. The
// texture control reports every change to its owner's manager, which may
// refuse it; a refusal puts the old state back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iface/dbrecords.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/controls/realedit.h"
#include "ui/controls/treecombo.h"

class QLineEdit;

// A number as typed into a small box: trimmed, a digit, '-' or '.' first,
// then digits and points only; the leading number is read. False (value
// untouched) for anything else, '+' and exponents included.
bool ParseNumberText(const std::string& text, double* value);

// ---- papers

class CBoardPapersCtrl : public qb::desk::Dialog {
 public:
  static constexpr int kPaperBoxes = 14;
  CBoardPapersCtrl() : qb::desk::Dialog(9002) {}
  ~CBoardPapersCtrl() override;
  bool oninitdialog() override;

  virtual void SetAllEnabled(int flag);
  virtual void SetTextsOnly(int flag) { textsonly_ = flag; }
  virtual void SetLiner1(const std::string& t) { settextof(0, t); }
  virtual void SetLiner2(const std::string& t) { settextof(1, t); }
  virtual void SetLiner3a(const std::string& t) { settextof(2, t); }
  virtual void SetLiner3b(const std::string& t) { settextof(3, t); }
  virtual void SetLiner4(const std::string& t) { settextof(4, t); }
  virtual void SetLiner5(const std::string& t) { settextof(5, t); }
  virtual void SetMedium1(const std::string& t) { settextof(6, t); }
  virtual void SetMedium2(const std::string& t) { settextof(7, t); }
  virtual void SetMedium3(const std::string& t) { settextof(8, t); }
  virtual void SetMedium4(const std::string& t) { settextof(9, t); }
  virtual void SetMedium1Flute(const std::string& t) { settextof(10, t); }
  virtual void SetMedium2Flute(const std::string& t) { settextof(11, t); }
  virtual void SetMedium3Flute(const std::string& t) { settextof(12, t); }
  virtual void SetMedium4Flute(const std::string& t) { settextof(13, t); }
  virtual void SetBoardFlute(const std::string& text);
  virtual void ShowMoreButton(int flag);
  virtual std::string GetBoardFlute() const { return flute_; }

  // The stored text of a box in setter order (liners, mediums, flutes).
  const std::string& StoredText(int index) const { return texts_[index]; }
  // The paper box of a setter place (liner 1 first).
  CBRDTreeCombo& Box(int index) { return boxes_[index]; }
  static uint32_t BoxId(int index);

 private:
  void settextof(int index, const std::string& text);
  std::string texts_[kPaperBoxes];
  std::string flute_;
  int textsonly_ = 0;
  CBRDTreeCombo boxes_[kPaperBoxes];
};

// The papers of a record, read-only.
class CPapersInfoDlg : public qb::desk::Dialog {
 public:
  explicit CPapersInfoDlg(zidbboard* record) : qb::desk::Dialog(26526), record_(record) {}
  ~CPapersInfoDlg() override;
  bool oninitdialog() override;
  CBoardPapersCtrl papers;

 private:
  zidbboard* record_;
};

// ---- textures

// What the texture control asks of its owner; every answer but the file
// chooser's accepts by default.
class CBoardTextureMgr {
 public:
  virtual ~CBoardTextureMgr() = default;
  virtual int IsValidImageFile(const std::string& name) {
    (void)name;
    return 1;
  }
  virtual int OutsideImageChanged(const std::string& name, std::string* error) { return (void)name, (void)error, 1; }
  virtual int InsideImageChanged(const std::string& name, std::string* error) { return (void)name, (void)error, 1; }
  virtual int EdgeImageChanged(const std::string& name, std::string* error) { return (void)name, (void)error, 1; }
  virtual int OutsideTextureSwitched(int flag) { return (void)flag, 1; }
  virtual int InsideTextureSwitched(int flag) { return (void)flag, 1; }
  virtual int EdgeTextureSwitched(int flag) { return (void)flag, 1; }
  virtual int EdgeWrapChanged(int option) { return (void)option, 1; }
  virtual int OutsideHeightChanged(float value) { return (void)value, 1; }
  virtual int InsideHeightChanged(float value) { return (void)value, 1; }
  virtual int OutsideWidthChanged(int setting) { return (void)setting, 1; }
  virtual int InsideWidthChanged(int setting) { return (void)setting, 1; }
  virtual int EdgeWidthChanged(int setting) { return (void)setting, 1; }
  virtual std::string TextQuery() { return std::string(); }
  // The image file chooser: the full path chosen, empty when cancelled.
  virtual std::string BrowseImageFile(const std::string& current);
};

class CBoardTextureCtrl : public qb::desk::Dialog {
 public:
  CBoardTextureCtrl() : qb::desk::Dialog(9003) {}
  ~CBoardTextureCtrl() override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  virtual void SetTextureManager(CBoardTextureMgr* manager) { manager_ = manager; }
  virtual void SetOutsideImage(const std::string& text) { setimage(0, text); }
  virtual void SetInsideImage(const std::string& text) { setimage(1, text); }
  virtual void SetEdgeImage(const std::string& text) { setimage(2, text); }
  virtual void SetOutsideHeight(float value) { setheight(0, value); }
  virtual void SetInsideHeight(float value) { setheight(1, value); }
  virtual void SetOutsideWidth(int setting) { setwidth(0, setting); }
  virtual void SetInsideWidth(int setting) { setwidth(1, setting); }
  virtual void SetEdgeWidth(int setting) { setwidth(2, setting); }
  virtual void SetEdgeWrap(int option);
  virtual void SetOutsideOn(int flag) { seton(0, flag); }
  virtual void SetInsideOn(int flag) { seton(1, flag); }
  virtual void SetEdgeOn(int flag) { seton(2, flag); }
  virtual std::string GetOutsideImage() const { return images_[0]; }
  virtual std::string GetInsideImage() const { return images_[1]; }
  virtual std::string GetEdgeImage() const { return images_[2]; }
  virtual float GetOutsideHeight();
  virtual float GetInsideHeight();
  virtual int GetOutsideWidth() const { return widths_[0]; }
  virtual int GetInsideWidth() const { return widths_[1]; }
  virtual int GetEdgeWidth() const { return widths_[2]; }
  virtual int GetEdgeWrap();
  virtual int IsOutsideOn();
  virtual int IsInsideOn();
  virtual int IsEdgeOn();

  void SetAllTextureControlsEnabled(int flag);
  // A record shown read-only; u is the unit factor of the heights.
  void LoadRecord(const zidbboard* record, float u);
  // The box selects the setting's entry, or shows it as a number.
  static void ShowWidthSetting(qb::desk::ComboBox* box, int setting);
  // What leaving a box or choosing an entry does (the tests and the
  // framework's notifications come through these).
  void LeaveFileBox(int group);
  void LeaveHeightBox(int group);
  void WidthChosen(int group);
  void WidthTyped(int group);
  void Browse(int group);
  void Switched(int group);
  void StretchSwitched();

 private:
  void setimage(int group, const std::string& text);
  void setheight(int group, float value);
  void setwidth(int group, int setting);
  void seton(int group, int flag);
  void enablegroup(int group);
  void readchecks();
  void applywidth(int group, int setting);
  float boxvalue(int group);
  int managerimagechanged(int group, const std::string& name, std::string* error);

  int on_[3] = {1, 1, 1};
  int stretch_ = 1;
  std::string images_[3];
  float heights_[2] = {0.0f, 0.0f};
  int widths_[3] = {-1, -1, -1};
  CBoardTextureMgr* manager_ = nullptr;
  std::vector<std::unique_ptr<qb::desk::Edit>> owned_;
  // The height boxes read their own numbers and warn of a text they cannot
  // take; the page hears of each when it loses the focus.
  class CHeightEdit : public qb::ui::CRealEdit {
   public:
    // The notice goes only once the box has read the height.
    CHeightEdit() { setkillfocusnotice(false); }

   protected:
    intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  };
  std::unique_ptr<CHeightEdit> heightedits_[2];
};

// The textures of a record, read-only; u is 1 with the millimetre flag,
// else 25.4.
class CTextureInfoDlg : public qb::desk::Dialog {
 public:
  CTextureInfoDlg(zidbboard* record, int millimetres) : qb::desk::Dialog(26526), record_(record), mm_(millimetres) {}
  ~CTextureInfoDlg() override;
  bool oninitdialog() override;
  CBoardTextureCtrl texture;

 private:
  zidbboard* record_;
  int mm_;
};

// A child dialog made from its template inside parent at (x, y) in dialog
// units of the parent, shown; false when it could not be made.
bool CreateChildControl(qb::desk::Dialog& child, qb::desk::Window* parent, int x, int y);
// Sizes a one-button dialog around its child control and centres the OK
// button below it.
void FitAroundControl(qb::desk::Dialog& dialog, qb::desk::Window& control, int margin);
