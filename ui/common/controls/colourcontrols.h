// Print colours as CMYK percentages (each a whole number 0..100) and their
// RGB swatches: the named colours of the table "TBLFCCOL" in a combo, the
// composite colour control of the property pages (a name combo and four
// edits), the CMYK colour dialog and the swatch and coloured-label statics.
//
// A table line is a name and four values separated by blanks, the values
// taken from the right (C M Y K); underscores in the name stand for blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/dc.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/common/controls/colourtable.h"

// The named colours of the table, each shown as its name with a swatch.
class C3DColorCombo : public qb::desk::ComboBox {
 public:
  // -1 for an empty line; the caller counts the entry.
  int AddColorEntry(const std::string& line);
  // The first counted entry of these values, -1 when none.
  int FindColorIndex(int c, int m, int y, int k) const;
  // The first entry whose line holds the name (blanks as underscores);
  // the last entry when none does.
  qb::colorref GetColorByName(const std::string& name, int* c, int* m, int* y, int* k) const;
  bool HasColorName(const std::string& name) const;
  static std::string GetDisplayName(const std::string& line);
  int& EntryCount() { return count_; }
  const std::vector<std::string>& Entries() const { return entries_; }
  static constexpr int kItemHeight = 16;

 private:
  std::vector<std::string> entries_;
  int count_ = 0;
};

// A swatch of one colour; nothing painted until a colour is given.
class CColorStatic : public qb::desk::Static {
 public:
  // value is a COLORREF when rgb, else a word of red, green and blue
  // percentages.
  bool SetColor(uint32_t value, bool rgb);
  bool HasColor() const { return hascolour_; }
  qb::colorref Brush() const { return brush_; }
  uint32_t Value() const { return value_; }

 private:
  bool hascolour_ = false;
  uint32_t value_ = 0xFFFFFF;
  qb::colorref brush_ = 0xFFFFFF;
};

// A label drawn in a chosen colour over what lies behind it.
class CColoredTextStatic : public qb::desk::Static {
 public:
  void SetTextColor(qb::colorref colour);
  qb::colorref TextColor() const { return colour_; }

 private:
  qb::colorref colour_ = 0;
};

// An edit that tells its parent when it loses the focus (every platform
// edit now does).
class CFocusNotifyEdit : public qb::desk::Edit {};

// The run-time colour control of a page: a name combo and four labelled
// CMYK edits. The ids come from the variant.
class CColorCtrl : public qb::desk::Window {
 public:
  ~CColorCtrl() override;
  // 0, or -1 when the window, a label or an edit cannot be made; origin is
  // overwritten.
  virtual int Create(qb::winpoint& origin, qb::desk::Window* parent);
  virtual void ShowControls(bool show);
  virtual void ApplyFont();
  virtual void LoadColorTable();
  virtual int GetComboDropHeight() const { return 110; }
  virtual int GetComboWidth() const { return 81; }
  virtual int GetEditWidth() const { return 71; }
  virtual int GetEditHeight() const { return 9; }
  virtual int GetEditColumnX() const { return 0; }
  virtual int GetNameColumnX() const { return 0; }
  virtual uint32_t GetCtrlId() const = 0;
  virtual uint32_t GetComboId() const = 0;
  virtual uint32_t GetCyanEditId() const = 0;
  virtual uint32_t GetMagentaEditId() const = 0;
  virtual uint32_t GetYellowEditId() const = 0;
  virtual uint32_t GetBlackEditId() const = 0;
  virtual void SetEditValues(int c, int m, int y, int k);
  virtual int SetColor(int c, int m, int y, int k);
  virtual void OnColorChanged(int c, int m, int y, int k) { (void)c, (void)m, (void)y, (void)k; }
  virtual void GetSelectedColor(int* c, int* m, int* y, int* k);
  // On the first bad component: message 9600, the focus back in its edit
  // and -2 as that component.
  virtual bool ReadEditValues(int* c, int* m, int* y, int* k);
  virtual std::string GetSelectedName() const;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  C3DColorCombo& Combo() { return combo_; }
  qb::desk::Edit& ComponentEdit(int which) { return edits_[which]; }
  CColoredTextStatic& Label(int which) { return labels_[which]; }
  bool Edited() const { return edited_ != 0; }

 private:
  C3DColorCombo combo_;
  CColoredTextStatic labels_[5];
  CFocusNotifyEdit edits_[4];
  int edited_ = 0;
  int validating_ = 1;
};

// The CMYK colour dialog (template 9000): the table combo, four edits and a
// swatch; the components are read back after OK.
class CCMYKColorDlg : public qb::desk::Dialog {
 public:
  CCMYKColorDlg(int c, int m, int y, int k, qb::desk::Window* parent = nullptr);
  ~CCMYKColorDlg() override;
  // 0 when all four are negative.
  qb::colorref GetRgbColor() const;
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }
  bool ReadEditValues(int* c, int* m, int* y, int* k) const;
  void UpdateSwatch(int c, int m, int y, int k);

  // Set before the dialog is shown: the table's full path ("" leaves the
  // combo empty).
  std::string tablepath;
  int cyan, magenta, yellow, black;

  C3DColorCombo& Combo() { return combo_; }
  CColorStatic& Swatch() { return swatch_; }

 private:
  void LoadColorTable();
  void SetEditValues(int c, int m, int y, int k);
  void SelectMatchingEntry();
  // The selected entry's values into the four components; none selected
  // leaves them.
  void GetComboColor();
  void EditLeft(uint32_t id);

  qb::desk::Window* parent_;
  C3DColorCombo combo_;
  CFocusNotifyEdit edits_[4];
  CColorStatic swatch_;
};

// The colour fields of the item property sheet.
void SetColorStaticFromCmyk(int c, int m, int y, int k, CColorStatic* swatch);
void SelectColorEntry(int16_t c, int16_t m, int16_t y, int16_t k, C3DColorCombo* combo, int* result);
