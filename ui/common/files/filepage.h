// The commands of the file-window property page: every change on the page
// becomes one command line on the selected file windows (the prefix, then
// one keyword with its value), run at once. This is the page's state and
// its handlers, apart from the controls that show them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The file-window part of the properties of a selection; a validity byte is
// 0 when the selected windows disagree or lack the value.
struct FileWindowProperties {
  uint8_t valid[9] = {};  // type, number, scale, position, orientation, margin, side, layers, text
  int filetype = 0;       // 1 to 6
  int filenumber = 0;
  float scale = 0;
  int position = 0;       // 0 to 8
  int orientation = 0;    // 0 to 6
  float margin = 0;
  int side = 0;           // 0 to 4
  int32_t mask1 = 0;
  int32_t mask2 = 0;
  std::string text;
};

struct zselfilewinprops;

// The page's view of the selection's file-window block: the margin from
// core units into document units (unitscale world units each), the text
// from GBK into UTF-8.
FileWindowProperties FileWindowPropertiesFrom(const zselfilewinprops& block, float unitscale);

enum FileWindowType { kFileWinPrint = 0, kFileWinDesign, kFileWin3D, kFileWinMfg, kFileWinSymbol, kFileWinBom };

// "cha " + the selection's item text + " lev 0 to "; empty without a live
// view or with nothing selected.
std::string FileWindowCommandPrefix(const std::string& itemtext);

// The anchor keywords, index 0 (top left) to 8 (bottom right).
const char* FileWindowAnchorKeyword(int index);

// A bill-of-material row as its layer value: 0 unchecked, else the size in
// hundredths of a millimetre (metric sizes x 100, inch sizes x 2,540),
// negated for "first page only" (header) or "last page only" (footer).
int BomRowValue(bool checked, float size, bool onepage, bool metric);
// The row back from its value.
void BomRowFromValue(int value, bool metric, bool* checked, float* size, bool* onepage);

class CFilePageCommands {
 public:
  // run gets the whole command line; it answers whether it succeeded.
  using Runner = std::function<bool(const std::string& command)>;

  CFilePageCommands(Runner run, bool metric);
  void SetPrefix(const std::string& prefix) { prefix_ = prefix; }

  // The page shows the properties (no command).
  void Refresh(const FileWindowProperties& p);

  int FileType() const { return type_; }
  int ScaleMode() const { return scalemode_; }
  int Orientation() const { return orientation_; }
  int Side() const { return side_; }
  int LayerChoice() const { return layerchoice_; }
  int PressedAnchor() const { return anchor_; }
  float ScaleValue() const { return scalevalue_; }

  void ChooseFileType(int index);
  void ChooseScaleMode(int mode);
  void ChooseOrientation(int index);
  void ChooseSide(int index);
  void PressAnchor(int index);
  void ChooseLayers(int choice, int32_t mask1, int32_t mask2);
  // The edits report every change of their text and the loss of focus.
  void EditFileNumber(const std::string& text) { numbertext_ = text, numberedited_ = true; }
  void EditScale(float value) { scalevalue_ = value, scaleedited_ = true; }
  void EditMargin(float value) { margin_ = value, marginedited_ = true; }
  void FileNumberDone();
  void ScaleDone();
  void MarginDone();
  // The bill-of-material rows changed.
  void BomRows(bool header, float headersize, bool firstpage, bool footer, float footersize, bool lastpage);
  // The symbol group's keyword (" CALCEXP `...`").
  void SymbolKeyword(const std::string& keyword) { send(keyword); }

  int Changes() const { return changes_; }

 private:
  bool send(const std::string& keyword);
  void leavetype(int from, int to);

  Runner run_;
  bool metric_;
  std::string prefix_;
  int type_ = -1;
  int scalemode_ = -1;
  float scalevalue_ = 1.0f;
  int orientation_ = -1;
  int side_ = -1;
  int layerchoice_ = -1;
  int anchor_ = -1;
  float margin_ = 0;
  std::string numbertext_;
  bool numberedited_ = false;
  bool scaleedited_ = false;
  bool marginedited_ = false;
  int32_t mask1_ = 0;
  int32_t mask2_ = 0;
  int bomheader_ = 0;
  int bomfooter_ = 0;
  int changes_ = 0;
};
