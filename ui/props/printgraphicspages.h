// The dynamic art page and the print area page of the selection sheet:
// each change one update command on the selected sections; after a
// command succeeds the page's cache takes the value and its flag.
#pragma once

#include <cstdint>
#include <string>

#include "ui/common/controls/buttons.h"
#include "ui/common/controls/dropdowns.h"
#include "ui/common/controls/picturecombos.h"
#include "ui/controls/checkgroupbar.h"
#include "ui/controls/fontcombo.h"
#include "ui/props/printgraphics.h"

class CDynamicArtPropPage : public CGuiPropPage {
 public:
  explicit CDynamicArtPropPage(CGuiPropSheet* sheet);
  ~CDynamicArtPropPage() override;
  int Kind() const override { return 20; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;
  void SetProperties(const zseldynartprops* record);
  CDropDownButton& ColourButton(bool label) { return label ? labelcolour_ : textcolour_; }

  bool ApplyFont(bool label);
  bool ApplySize(bool label, const std::string& text);
  // The edit's text when it was changed since it was last taken.
  bool ApplyLabelText(const std::string& text);
  bool ApplyText(const std::string& text);
  bool ApplyInstances(const std::string& text);
  bool ApplyOrientation(int orient);
  bool ApplyImageFile(const std::string& path);
  // The open-file dialog for the image; its path then runs.
  bool ChooseImageFile();
  const std::string& ImagePath() const { return imagepath_; }
  bool ApplyColourRow(bool label, int row);
  const zseldynartprops& Cache() const { return cache_; }
  // The orientation buttons 508, 512, 514, 516 (0 to 3).
  CCheckGroupBar& OrientationBar() { return orientation_; }

 private:
  std::string style(bool label) const;
  void showorientation();
  zseldynartprops cache_{};
  std::string imagepath_;
  CCheckGroupBar orientation_;
  CDropDownButton labelcolour_, textcolour_;
  CFontCombo labelfonts_, textfonts_;
  // Label bold, italic, text bold, italic (6078 to 6081) as pictures.
  CToggleButton styles_[4];
};

class CPrintAreaPropPage : public CGuiPropPage {
 public:
  explicit CPrintAreaPropPage(CGuiPropSheet* sheet);
  ~CPrintAreaPropPage() override;
  int Kind() const override { return 19; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;
  void SetProperties(const zselprintareaprops* record);
  CDropDownButton& ColourButton() { return colour_; }
  CFontCombo& Fonts(int line) { return line == 1 ? line1fonts_ : line2fonts_; }
  void EnableControls();

  bool ApplyFont(int line);
  bool ApplySize(int line, const std::string& text);
  bool ApplyLineText(int line, const std::string& text);
  bool ApplyLine2(bool on);
  bool ApplyRotation(const std::string& text);
  bool ApplyStrokeWidth(const std::string& text);
  bool ApplySide(int row);
  bool ApplyMainPanel(bool on);
  bool ApplyArrow(bool on);
  bool ApplyColourRow(int row);
  bool ApplyOffsets();
  // The head size chosen or typed into its combo, in hundredths of an
  // inch.
  bool ApplyHeadSize();
  bool ApplyHeadType(int row);
  const zselprintareaprops& Cache() const { return cache_; }
  bool usesizefactor = true;

 private:
  std::string style(int line) const;
  zselprintareaprops cache_{};
  CDropDownButton colour_;
  // Its edited flag: the text was typed and not yet read.
  CArrowSizePtComboBox headsizes_;
  CArrowComboBox heads_;
  CFontCombo line1fonts_, line2fonts_;
  // Typed as expressions of the view's document with the keypad; Enter
  // commits (message 1125), leaving the field is the page's own check.
  CAngleEdit rotation_;
  CTextSizeEdit strokewidth_;
  CValueEdit offset_, offset2_;
  // Line 1 bold, italic (1614, 1615), line 2 bold, italic (1618, 1619) as
  // pictures.
  CToggleButton styles_[4];
};
