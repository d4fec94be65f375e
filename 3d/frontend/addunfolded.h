// A flat design brought into the 3D document of a view: converted into a
// new 3D design, its base face chosen and the design folded from it. The
// dialog does the whole add while it initialises and ends before it is
// ever shown; the caller reads the result text.
#pragma once

#include <functional>
#include <string>

#include "core/fold/fold3dtypes.h"
#include "platform/qt/dialog.h"

class CKMDoc;
class CKMView;
class CToolDefaults3D;

constexpr uint32_t kDlgAddUnfolded = 27887;

// The conversion's gap settings in millimetres, in the order the core
// reads them: fix gap, show gap, crease extension and the arc density.
struct zunfoldgaps {
  float fixgap = 0.5f;
  float showgap = 1.5f;
  float extcrease = 1.0f;
  float density = 0.5f;
};

// The tolerances of a design: its "FOLDA.FIXGAP" and "FOLDA.EXTCR" where
// set (a missing, zero or unreadable value takes the option), the show gap
// always from the options; each bounded (a negative value 0.005, the gaps
// at most 10, the crease extension at most 20).
zunfoldgaps designgaptolerances(zdoc_tag* design, const CToolDefaults3D& options);
// "FOLDA.IGNCON" truncated to a whole number is 1.
bool ignoresconnectedcreases(zdoc_tag* design);
// A length in millimetres as the current length format shows it, read
// back (an inch design's value shown in inches); unchanged when it cannot
// be shown.
float roundedtodisplay(float value, bool metric);

// The text of a result code of the add; empty for codes without one.
std::string addresulttext(int code);

// The core calls of the add that tests replace; the defaults call the
// exported functions.
struct addunfoldedcalls {
  std::function<zfolddesign*(zdoc_tag* doc3d, zview_tag* view3d, zview_tag* view2d, zdoc_tag* design, int mode,
                             float real, zunfoldgaps* gaps, int* code, zitem** all, zitem** kinds24,
                             zitem** kind3)>
      add;
  std::function<int(zdoc_tag* doc3d, zview_tag* view3d, zfolddesign* design, zfoldface* face, int first,
                    int previous, int creases, int placement, int mode)>
      setbaseface;
};
addunfoldedcalls& addunfoldedcore();
void resetaddunfoldedcore();

class CAddUnfoldedDesDlg : public qb::desk::Dialog {
 public:
  CAddUnfoldedDesDlg(CKMView* view, CKMDoc* source, CKMView* sourceview, int placement, int mode, int keeplink,
                     float real, qb::desk::Window* parent = nullptr);
  ~CAddUnfoldedDesDlg() override;
  // kAnswerOk when the design was added and folded, else kAnswerCancel.
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  std::string GetResultText() const { return addresulttext(code_); }

  int ResultCode() const { return code_; }
  const zunfoldgaps& Gaps() const { return gaps_; }
  zfolddesign* Design() const { return design_; }
  bool IgnoreConnectedCreases() const { return ignorecon_; }

 private:
  void freelists();
  void runadd();
  int complete();
  CKMView* view_;
  CKMDoc* source_;
  CKMView* sourceview_;
  int placement_, mode_, keeplink_;
  float real_;
  qb::desk::Window* parent_;
  zunfoldgaps gaps_;
  bool metric_ = true;
  zdoc_tag* savedlink_ = nullptr;
  zfolddesign* design_ = nullptr;
  zfoldface* baseface_ = nullptr;
  int code_ = 0;
  zitem* all_ = nullptr;
  zitem* kind3_ = nullptr;
  zitem* kinds24_ = nullptr;
  int firstplacement_ = 1;
  bool ignorewarnings_ = false, previousangles_ = false, ignorecon_ = false;
};

// The add run on a 3D view (after resetting its tool when mode is 0):
// 1 when the design was added and folded (the background mode off and the
// view fitted), else 0; text receives the result text.
int RunAddUnfoldedDesDlg(CKMView* view, CKMDoc* source, int placement, int mode, int keeplink, std::string* text);

// The designs of a 3D file added to the view's 3D document (false when
// the file cannot be opened).
bool AddFoldedDesignFile(CKMView* view, const std::string& path);
// A flat design file added and folded (false when it cannot be opened or
// the add fails, the reason in text). A failed add leaves the 3D document
// as it was: a design the fold refused is taken out again.
bool AddUnfoldedDesignFile(CKMView* view, const std::string& path, std::string* text);
