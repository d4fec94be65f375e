// The dynamic art page and the print area page of the selection sheet:
// each change one update command on the selected sections; after a
// command succeeds the page's cache takes the value and its flag.
#pragma once

#include <cstdint>
#include <string>

#include "ui/props/printgraphics.h"

// What the selected dynamic art shares (a flag per value: 0 label font,
// 1 text font, 2 label style, 3 text style, 4 label size, 5 text size,
// 7 orientation, 8 label text, 9 text, 10 label colour, 11 text colour,
// 14 instances).
struct zseldynartprops {
  uint8_t same[16] = {};
  char labelfont[51] = {}, labelstyle[20] = {}, textfont[51] = {}, textstyle[20] = {};
  float labelsize = 0, textsize = 0;
  int32_t orient = 0;
  char labeltext[256] = {}, text[256] = {};
  int32_t labelcmyk[4] = {}, textcmyk[4] = {};
  int32_t labeldefault = 1, textdefault = 1;
  int32_t instances = 0;
};

class CDynamicArtPropPage : public CGuiPropPage {
 public:
  explicit CDynamicArtPropPage(CGuiPropSheet* sheet) : CGuiPropPage(28160, sheet) {}
  int Kind() const override { return 20; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;
  void SetProperties(const zseldynartprops* record);

  bool ApplyFont(bool label);
  bool ApplySize(bool label, const std::string& text);
  // The edit's text when it was changed since it was last taken.
  bool ApplyLabelText(const std::string& text);
  bool ApplyText(const std::string& text);
  bool ApplyInstances(const std::string& text);
  bool ApplyOrientation(int orient);
  bool ApplyImageFile(const std::string& path);
  bool ApplyColourRow(bool label, int row);
  const zseldynartprops& Cache() const { return cache_; }

 private:
  std::string style(bool label) const;
  zseldynartprops cache_{};
};

// What the selected panels share (flags: 0 line 1 font, 1 line 2 font,
// 2 and 3 their styles, 4 and 5 their sizes, 6 rotation, 7 line 1 text,
// 8 line 2, 9 colour, 11 arrow, 13 head type, 14 head size, 15 stroke
// width, 16 offset, 17 second offset, 18 main panel, 19 side).
struct zselprintareaprops {
  uint8_t same[20] = {};
  char font1[51] = {}, style1[20] = {}, font2[51] = {}, style2[20] = {};
  float size1 = 0, size2 = 0, rotation = 0;
  char text1[256] = {}, text2[256] = {};
  int32_t cmyk[4] = {};
  int32_t line2 = 0, side = 0, mainpanel = 0;
  float offset = 0, offset2 = 0;
  int32_t arrow = 0, usedefault = 1, headtype = 0;
  float headsize = 0, strokewidth = 0;
};

class CPrintAreaPropPage : public CGuiPropPage {
 public:
  explicit CPrintAreaPropPage(CGuiPropSheet* sheet) : CGuiPropPage(12631, sheet) {}
  int Kind() const override { return 19; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;
  void SetProperties(const zselprintareaprops* record);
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
  const zselprintareaprops& Cache() const { return cache_; }
  bool usesizefactor = true;

 private:
  std::string style(int line) const;
  zselprintareaprops cache_{};
};
