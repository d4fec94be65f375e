// What the dynamic art and print area pages share: the head of their
// update commands on the selected sections, running a command in its own
// undo step, the texts of fonts, sizes and colours, and the check of a
// typed value. Also the channel page, which only shows.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/selprintprops.h"
#include "ui/controls/valueedit.h"
#include "ui/props/guipropsheet.h"

class CKMView;

// "PLACEUPD " (class 909) or "PANELUPD " (class 908) and the selected
// sections of the class; "" when none is selected.
std::string PrintGraphicsHead(CKMView* view, int klass, const char* word);
inline std::string PlaceHead(CKMView* view) { return PrintGraphicsHead(view, 909, "PLACEUPD "); }
inline std::string PanelHead(CKMView* view) { return PrintGraphicsHead(view, 908, "PANELUPD "); }

// The command in an undo step of its own, counted by the page's sheet.
// The step is closed on every path, a failed command's too.
bool RunPageCommand(CGuiPropPage* page, const std::string& command, bool keepselection, bool colourchange);
// The command after its head; nothing runs (false) without a head, that
// is without selected sections of the page's class.
bool RunPlace(CGuiPropPage* page, const std::string& keywords, bool keepselection, bool colourchange);
bool RunPanel(CGuiPropPage* page, const std::string& keywords, bool keepselection, bool colourchange);
bool RunKeywordValue(CGuiPropPage* page, const std::string& head, const std::string& keyword,
                     const std::string& value, bool keepselection, bool colourchange);

// keyword `style` `name`, or keyword `name` without a style; "" without a
// name or keyword.
std::string FontText(const std::string& name, const std::string& style, const std::string& keyword);
// The size (millimetres) in document units, or as the document's size
// factor of it followed by "*#MSIZE" when asked and there is one.
std::string SizeText(CKMView* view, float size, bool usesizefactor);
// kind 0 " cmyk ", 1 " fcmyk "; a negative cyan is the default colour.
std::string ColourText(int kind, int c, int m, int y, int k);
// Evaluated in the view's document and accepted when min < value <= max;
// the messages only when asked.
bool CheckPageValue(CKMView* view, const std::string& text, float min, float max, const std::string& error,
                    const std::string& caption, bool show, float* value);

class CChannelPropPage : public CGuiPropPage {
 public:
  explicit CChannelPropPage(CGuiPropSheet* sheet) : CGuiPropPage(28167, sheet) {}
  int Kind() const override { return 21; }
  bool oninitdialog() override;
  void OnSetActive() override;
  void SetProperties(const zselchannelprops* record);

 private:
  zselchannelprops record_{};
  CValueEdit width_, depth_;
};
