// The view mode of a design view: which item kinds are drawn, which
// attribute values, which display marks, the plotting style and the screen
// colour. Everything lives in the view's core record; prints and previews
// then plot what the view shows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/qt/dialog.h"

class CKMView;
class CPlotSelList;
struct zoverlayuse;
struct zplotstyle;

namespace qb::print {

// The check boxes' states by control id.
using viewmodeflags = std::map<uint32_t, bool>;
// What follows from check box id having been set or cleared.
void viewmoderule(viewmodeflags& f, uint32_t id);
// A choice in a drop list (1688 line types, 1690 point sizes, else bridge
// counts): geometry is switched back on when nothing of it is, and the
// list's attribute filter is set.
void viewmodelistchanged(viewmodeflags& f, uint32_t listid);
// The dropped height of a list of count items of a height, with room to
// the work area's bottom.
int fitdropheight(int itemheight, int count, int room);
// A point size as the list shows it (the stored 1.5 as "1.5") and a typed
// point size text as the core reads it ("1.5" as "255").
std::string pointsizetext(float value);
std::string typedpointsizes(const std::string& text);
// Chosen point sizes ("2,255") as the view's filter compares them ("2,1.5").
std::string filterpointsizes(const std::string& values);
// The view's filter text with its line-type, pointage and bridge-count
// restrictions replaced by the given ranges; an empty range drops that
// restriction, so every value of it is drawn.
std::string withattrfilters(const std::string& filter, const std::string& linetypes, const std::string& pointages,
                            const std::string& bridgecounts);
// The restriction of word (LINTYPE, POINTAGES or BRINUM) in the view's
// filter text as a comma-separated range list ("4,6..8"); false when the
// filter does not restrict that attribute.
bool attrfilterrange(const std::string& filter, const char* word, std::string* ranges);

}  // namespace qb::print

class CPlotSelectDlg : public qb::desk::Dialog {
 public:
  explicit CPlotSelectDlg(CKMView* view);
  ~CPlotSelectDlg() override;
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // Reads the view into the controls, and the controls into the view.
  void LoadFromView();
  bool ApplyToView();
  // The dialog's hooks, which the manufacturing variant replaces: the
  // overlay record of the view (read, and handed out), what an apply adds
  // (nothing here), the style list of one kind, the nick types, the screen
  // colours and the apply of a changed screen colour.
  virtual void LoadOverlays();
  virtual void AfterApply() {}
  virtual zoverlayuse* GetOverlayRecord();
  virtual void FillStyleList(const zplotstyle* current, int kind);
  virtual void FillNickTypes();
  virtual void FillScreenColours();
  virtual void ApplyScreenColour();
  // Every kind shown again and the display of new views.
  void Reset();
  qb::print::viewmodeflags& Flags() { return flags_; }
  // Moves the flags into the check boxes (false) or back (true).
  void Exchange(bool save);
  // A drop list (its list id) applied a choice.
  void OnListChanged(uint32_t listid);
  // The drop list of list id 1688, 1690 or 1692 (null before the dialog
  // is made).
  CPlotSelList* DropList(uint32_t listid) const;
  // Which drop list changed last (its list id, 0 none).
  uint32_t ChangedList() const { return changedlist_; }
  // The position the dialog keeps in its view between runs.
  virtual void SavePosition(qb::winpoint at);
  virtual bool GetSavedPosition(qb::winpoint* at) const;
  // A drop list opens to as many entries as fit the screen, at most 20.
  virtual void FitDropHeight(uint32_t listid);
  // "最小化 <<": only the column of buttons, or everything again.
  void ToggleCompact();
  bool Compact() const { return compact_; }

 private:
  bool CreateDropLists();
  void StackButtons(int x, int y);
  // Widens the button column (and the dialog) to the buttons' texts.
  void FitButtonColumn();
  CKMView* view_;
  qb::print::viewmodeflags flags_;
  std::unique_ptr<zoverlayuse> overlays_;
  bool colourchanged_ = false;
  uint32_t changedlist_ = 0;
  std::unique_ptr<CPlotSelList> lists_[3];
  bool compact_ = false;
  // The button column as the dialog opened: the OK button's place, each
  // button's size and the gap between them.
  qb::winpoint firstbutton_{};
  int buttonwidth_ = 0, buttonheight_ = 0, buttongap_ = 0;
};
