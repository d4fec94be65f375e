/*
 * Brings a flat design into a view's 3D document as a new 3D design and folds it from a base face.
 * The whole job runs while the dialog initialises: the gap settings are gathered, bounded and
 * rounded, the member runadd converts the design and looks for its base face, and complete then
 * folds it. The dialog's answer and result code carry the outcome back to the two entry points
 * that run it. The conversion and the base-face step go through a replaceable table of calls, and
 * clearmsg follows most core calls so that a message left by one is not taken for the result of
 * the next.
 */
#include "3d/frontend/addunfolded.h"

#include <cmath>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/renderingdlgs.h"
#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "app/toolmgr.h"
#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "defaults/catalogue/appgroups.h"
#include "iface/docvars.h"
#include "iface/fold3d.h"
#include "iface/frame.h"
#include "iface/items.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "platform/base/resources.h"
#include "ui/common/util/evaluation.h"
#include "ui/dialogs/registrysettings.h"
#include "ui/common/util/formatting.h"

namespace {

// A null pointer, an empty string and a string starting with a space all count as no error.
bool blankcode() {
  const char* code = igetlasterror();
  return code == nullptr || code[0] == ' ' || code[0] == '\0';
}

// A stored tolerance: none when the variable is missing, zero or not a
// number at all.
bool storedtolerance(zdoc_tag* design, const char* name, float* value) {
  float v = 0.0f;
  const bool has = design != nullptr && igetirealvar(design, name, &v) != 0;
  clearmsg();
  // Only an exact zero or a NaN counts as unset. A negative or infinite value is accepted here and
  // brought into range later by bounded. The output is written only on success.
  if (!has || v == 0.0f || std::isnan(v)) return false;
  *value = v;
  return true;
}

// With a top of 10, 12 gives 10 and -1 gives 0.005, while 0 stays 0.
float bounded(float v, float top) {
  if (v < 0.0f) return 0.005f;
  if (v > top) return top;
  return v;
}

// Each call with true needs its matching call with false. Without an application object both do
// nothing.
void waitcursor(bool on) {
  if (CKMApp* app = GetKMApp()) {
    if (on) app->BeginWaitCursor();
    else app->EndWaitCursor();
  }
}

addunfoldedcalls defaultcalls() {
  addunfoldedcalls c;
  c.add = [](zdoc_tag* doc3d, zview_tag* view3d, zview_tag* view2d, zdoc_tag* design, int mode, float real,
             zunfoldgaps* gaps, int* code, zitem** all, zitem** kinds24, zitem** kind3) {
    // The core's last two outputs are received here and dropped; callers of the table see only the
    // code and the three lists.
    char flag = 0;
    int status = 0;
    return iaddunfolded(doc3d, view3d, view2d, 1, 1, design, mode, real, gaps, code, all, kinds24, kind3, &flag,
                        &status);
  };
  c.setbaseface = [](zdoc_tag* doc3d, zview_tag* view3d, zfolddesign* design, zfoldface* face, int first,
                     int previous, int creases, int placement, int mode) {
    return isetbaseface(doc3d, view3d, design, face, first, previous, creases, placement, mode);
  };
  return c;
}

// One table serves the whole process. A replaced entry stays in force for every later add until
// resetaddunfoldedcore puts the defaults back.
addunfoldedcalls gcalls = defaultcalls();

}  // namespace

addunfoldedcalls& addunfoldedcore() { return gcalls; }
void resetaddunfoldedcore() { gcalls = defaultcalls(); }

zunfoldgaps designgaptolerances(zdoc_tag* design, const CToolDefaults3D& options) {
  zunfoldgaps g;
  if (!storedtolerance(design, "FOLDA.FIXGAP", &g.fixgap)) g.fixgap = options.GetFloat("Conv3DFixGapTol");
  if (!storedtolerance(design, "FOLDA.EXTCR", &g.extcrease)) g.extcrease = options.GetFloat("Conv3DExtCreaseTol");
  g.showgap = options.GetFloat("Conv3DShowGapTol");
  g.fixgap = bounded(g.fixgap, 10.0f);
  g.showgap = bounded(g.showgap, 10.0f);
  g.extcrease = bounded(g.extcrease, 20.0f);
  g.density = 0.5f;
  return g;
}

bool ignoresconnectedcreases(zdoc_tag* design) {
  float v = 0.0f;
  const bool has = design != nullptr && igetirealvar(design, "FOLDA.IGNCON", &v) != 0;
  clearmsg();
  // Truncation makes 1.9 count as 1, while 0.99 and 2.0 do not.
  return has && std::isfinite(v) && std::trunc(v) == 1.0f;
}

// The value goes through the text form and back, so it takes on the precision of the display. If
// lengths are shown with three decimals, 1.5 mm in an inch design becomes 0.059 in and comes back
// as 1.4986 mm. Text that is empty or does not evaluate leaves the value alone.
float roundedtodisplay(float value, bool metric) {
  const float shown = metric ? value : value / 25.4f;
  const std::string text = FormatLengthForUnits(shown, -1);
  if (text.empty()) return value;
  int failed = 0;
  const float back = EvalReal(text, &failed);
  clearmsg();
  if (failed != 0 || !std::isfinite(back)) return value;
  return metric ? back : back * 25.4f;
}

// Codes 5 and 7 share one text, and 12 has no entry, so it gives an empty string.
std::string addresulttext(int code) {
  static const struct {
    int code;
    uint32_t string;
  } texts[] = {{0, 126},     {1, 24571},  {2, 24572},  {3, 24573},  {4, 24574},  {5, 24575},
               {6, 24724},   {7, 24575},  {8, 24725},  {9, 24876},  {10, 24877}, {11, 18427},
               {13, 18439},  {14, 18778}, {99, 20225}};
  for (const auto& t : texts)
    if (t.code == code) return std::string(qb::res::string(t.string));
  return std::string();
}

CAddUnfoldedDesDlg::CAddUnfoldedDesDlg(CKMView* view, CKMDoc* source, CKMView* sourceview, int placement, int mode,
                                       int keeplink, float real, qb::desk::Window* parent)
    : qb::desk::Dialog(kDlgAddUnfolded),
      view_(view),
      source_(source),
      sourceview_(sourceview),
      placement_(placement),
      mode_(mode),
      keeplink_(keeplink),
      real_(real),
      parent_(parent) {
  // The document's source link is noted before the add can change it, so that complete can put it
  // back when the link is not to be kept.
  if (view_ != nullptr && view_->GetZDoc() != nullptr)
    if (z3dstate* s = foldstate(view_->GetZDoc())) savedlink_ = s->sourcedocument;
}

CAddUnfoldedDesDlg::~CAddUnfoldedDesDlg() { freelists(); }

// The dialog owns the three item lists. They are released before each add, which fills them anew,
// and again at destruction; the null left behind makes a repeated call do nothing.
void CAddUnfoldedDesDlg::freelists() {
  for (zitem** list : {&all_, &kind3_, &kinds24_}) {
    if (*list != nullptr) idelitemlist(list);
    *list = nullptr;
  }
  clearmsg();
}

bool CAddUnfoldedDesDlg::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  waitcursor(true);
  code_ = 0;
  ignorewarnings_ = previousangles_ = ignorecon_ = false;
  zdoc_tag* design = source_ != nullptr ? source_->GetZDoc() : nullptr;
  ignorecon_ = ignoresconnectedcreases(design);
  CToolDefaults3D options(nullptr, "");
  options.Load(kDefaultsSystemThenUser);
  clearmsg();
  const zunfoldgaps raw = designgaptolerances(design, options);
  // Only a design whose unit scale is within 0.005 of 25.4 is treated as an inch design. A scale
  // of 1 differs by 24.4 and is metric, and so is a missing design.
  metric_ = design == nullptr || std::fabs(design->unitscale - 25.4f) > 0.005f;
  gaps_.fixgap = roundedtodisplay(raw.fixgap, metric_);
  gaps_.showgap = roundedtodisplay(raw.showgap, metric_);
  gaps_.extcrease = roundedtodisplay(raw.extcrease, metric_);
  gaps_.density = 0.5f;
  runadd();
  waitcursor(false);
  // complete uses view_ without a test of its own. A missing view or document leaves design_ null
  // in runadd, so this condition keeps complete from being reached.
  const int answer = code_ == 0 && design_ != nullptr ? complete() : static_cast<int>(qb::kAnswerCancel);
  if (answer != qb::kAnswerOk) {
    // The add's base-face step ends with the dialog however it ends: the
    // designs it offered may be deleted next.
    iclosebaseface();
    clearmsg();
  }
  enddialog(answer);
  return true;
}

void CAddUnfoldedDesDlg::runadd() {
  zview_tag* view2d = nullptr;
  // The source view given by the caller wins over the source's active view. With neither, the add
  // gets a null 2D view.
  CKMView* sv = sourceview_ != nullptr ? sourceview_ : (source_ != nullptr ? source_->GetActiveKMView() : nullptr);
  if (sv != nullptr) view2d = sv->GetZView();
  freelists();
  zdoc_tag* doc3d = view_ != nullptr ? view_->GetZDoc() : nullptr;
  zdoc_tag* design = source_ != nullptr ? source_->GetZDoc() : nullptr;
  if (doc3d == nullptr || design == nullptr) {
    // code_ is still 0 on this path, so the null design is the only sign that nothing was added.
    design_ = nullptr;
    return;
  }
  design_ = gcalls.add(doc3d, view_->GetZView(), view2d, design, mode_, real_, &gaps_, &code_, &all_, &kinds24_,
                       &kind3_);
  // AddUnfoldedDesignFile passes 0 here because its source document is a local that is closed
  // before that function returns, and the 3D document must not go on pointing to it.
  if (design_ != nullptr && keeplink_ == 0) {
    iClearUnfolddocPtr(doc3d, design);
    clearmsg();
  }
  const bool ok = blankcode() && code_ == 0 && design_ != nullptr;
  clearmsg();
  if (ok) {
    zfoldface* saved = nullptr;
    const bool anglessaved = ibfoldanglesaved(doc3d, &saved) != 0;
    clearmsg();
    // A face saved along with the fold angles takes precedence; the design is asked for its own
    // base face only when there is none.
    if (saved != nullptr) {
      baseface_ = saved;
    } else {
      int count = 0;
      // The core hands the face back through its design pointer type.
      baseface_ = igetbaseface(design_, &count);
      clearmsg();
    }
    if (anglessaved) previousangles_ = true;
    // The first-placement flag passed to the base-face step stays 1 only when no base face was
    // found.
    if (baseface_ != nullptr) firstplacement_ = 0;
  }
  if (code_ == 99) ShowDesignProblemBox();
}

int CAddUnfoldedDesDlg::complete() {
  zdoc_tag* doc3d = view_->GetZDoc();
  // The link is put back before the base-face step, so it is restored whether that step succeeds
  // or fails.
  if (keeplink_ == 0)
    if (z3dstate* s = foldstate(doc3d)) s->sourcedocument = savedlink_;
  const int r = gcalls.setbaseface(doc3d, view_->GetZView(), design_, baseface_, firstplacement_,
                                   previousangles_ ? 1 : 0, ignorecon_ ? 2 : 1, placement_, 1);
  clearmsg();
  if (r == 0) {
    iclosebaseface();
    clearmsg();
    return qb::kAnswerOk;
  }
  if (r == 2) ShowDesignProblemBox();
  zitem* lines = iGetCurveFoldErrorLines(doc3d, source_ != nullptr ? source_->GetZDoc() : nullptr);
  clearmsg();
  if (lines != nullptr) idelitemlist(&lines);
  clearmsg();
  return qb::kAnswerCancel;
}

namespace {

// The result text is copied for either answer. leftover is set only on failure and may be null,
// when the conversion produced no design; otherwise it points to a design still in the 3D document
// that the caller has to deal with.
int runadd(CKMView* view, CKMDoc* source, int placement, int mode, int keeplink, std::string* text,
           zfolddesign** leftover) {
  if (view == nullptr) return 0;
  if (mode == 0) view->SelectTool(kNullToolId);
  CAddUnfoldedDesDlg dialog(view, source, nullptr, placement, mode, keeplink, -1.0f);
  const int answer = dialog.DoModal();
  if (text != nullptr) *text = dialog.GetResultText();
  if (answer != qb::kAnswerOk) {
    if (leftover != nullptr) *leftover = dialog.Design();
    return 0;
  }
  zdoc_tag* z = view->GetZDoc();
  iSetBackGrdMode(z, 0);
  zwnddata_tag* w = view->GetWndData();
  iscaleToFit3D(z, view->GetZView(), w->width, w->height, 0.3f);
  clearmsg();
  return 1;
}

}  // namespace

int RunAddUnfoldedDesDlg(CKMView* view, CKMDoc* source, int placement, int mode, int keeplink, std::string* text) {
  return runadd(view, source, placement, mode, keeplink, text, nullptr);
}

bool AddFoldedDesignFile(CKMView* view, const std::string& path) {
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  C3DDoc source;
  source.SetQuiet(true);
  // OnCloseDocument is called on the failing path as well as after the add, so the local document
  // is closed before it goes out of scope.
  if (!source.OnNewDocument() || !source.OpenAsSource(path)) {
    source.OnCloseDocument();
    return false;
  }
  waitcursor(true);
  iaddfolded(view->GetZDoc(), view->GetZView(), FoldedSourceOf(&source));
  clearmsg();
  waitcursor(false);
  source.OnCloseDocument();
  return true;
}

bool AddUnfoldedDesignFile(CKMView* view, const std::string& path, std::string* text) {
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  CDesDoc source;
  source.SetQuiet(true);
  if (!source.OnOpenDocument(path)) {
    source.OnCloseDocument();
    clearmsg();
    return false;
  }
  zfolddesign* leftover = nullptr;
  // Mode 2 leaves the view's tool alone, since only mode 0 resets it, and keeplink 0 drops the
  // link to the local source.
  const int added = runadd(view, &source, 0, 2, 0, text, &leftover);
  // A design the fold refused is no part of the model the user sees as
  // unchanged.
  if (added == 0 && leftover != nullptr && iget3dNumberDes(view->GetZDoc()) > 0) {
    idel3ddesign(view->GetZDoc(), view->GetZView(), leftover);
    clearmsg();
  }
  clearmsg();
  source.OnCloseDocument();
  clearmsg();
  return added == 1;
}
