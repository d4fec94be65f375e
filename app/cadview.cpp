#include "app/cadview.h"

#include "app/stagebar.h"

#include "ui/common/clickrecording.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/viewitemstore.h"

#include "app/stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "iface/items.h"
#include "iface/selectionqueries.h"

#include "app/closeupoptions.h"
#include "ui/common/materialdlg.h"
#include "ui/props/guipropsheet.h"
#include "app/closeups.h"
#include "app/corecalls.h"
#include "app/eventregistry.h"
#include "app/corestreams.h"
#include "app/kmdoc.h"
#include "app/plothint.h"
#include "app/plotstyleapply.h"
#include "iface/docstreams.h"
#include "iface/editing.h"
#include "iface/stdmenus.h"
#include "iface/undo.h"
#include "tools/measuretool.h"
#include "platform/qt/clipboard.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/options.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "iface/display3d.h"
#include "iface/documents.h"
#include "iface/frame.h"
#include "iface/geometry.h"
#include "iface/screen.h"
#include "korvid/palette.h"
#include "iface/runcommand.h"
#include "iface/viewpaint.h"
#include "iface/viewsettings.h"
#include "iface/mfgtooling.h"
#include "iface/selectionrecords.h"
#include "platform/base/resources.h"
#include "platform/base/codepage.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"

// ---------------------------------------------------------------- CCadView

CCadView::CCadView()
    : handler_(std::make_unique<CMfcMessageHandler>()), store_(std::make_unique<CViewItemStore>(this)) {
  selection_.SetOwner(this);
}

CCadView::~CCadView() {
  // The store frees its lists.
  store_.reset();
}

void CCadView::SetItemList(int kind, zitem* list, qb::colorref color, int width) {
  store_->SetOwner(this);
  store_->SetList(kind, list, static_cast<int>(color), width);
}

void CCadView::FreeItemList(int kind) {
  if ((kind >= 0 && kind <= 4) || (kind >= 6 && kind <= 13)) store_->FreeList(kind);
}

zitem* CCadView::GetItemList(int kind, qb::colorref color) {
  store_->SetOwner(this);
  return store_->GetList(kind, static_cast<int>(color));
}

CCircleListNode* CCadView::GetCircleLists(int kind) { return store_->GetKeyed15(kind); }

CPenListNode* CCadView::GetPenLists(int kind) { return store_->GetKeyed14(kind); }

int CCadView::LogGeometry(const std::string& text, bool asundounit) {
  const std::string line = "loggeom '" + text + "'";
  if (!asundounit) {
    RunPlain(line, nullptr);
    return 0;
  }
  RunPlain("beginundo", nullptr);
  RunPlain(line, nullptr);
  return RunPlain("endundo", nullptr);
}

int CCadView::PasteFromFile(const CCoord* position, int fd, const std::string& path, bool usestream, int first,
                            int second) {
  const float x = position != nullptr ? position->x : 0.0f;
  const float y = position != nullptr ? position->y : 0.0f;
  int count = 0;
  int r = 0;
  if (usestream) {
    const zfileiofns_tag* table = UseFileStream(fd);
    isetfileiofns(table);
    r = irestorepaste(nullptr, nullptr, table, GetZDoc(), GetZView(), x, y, first, second, &count);
    ClearCoreStreams();
    isetfileiofns(nullptr);
  } else {
    const std::string folder = qb::fromutf8(CKMDoc::FolderOf(path));
    const std::string name = qb::fromutf8(CKMDoc::FileNameOf(path));
    // A folder the core's name buffer cannot hold is not cut into another.
    if (folder.size() >= 260) return 0;
    r = irestorepaste(folder.c_str(), name.c_str(), nullptr, GetZDoc(), GetZView(), x, y, first, second, &count);
  }
  return r == 2 ? 0 : r;
}

namespace {

// Where a setting code lives: the record, the word and whether the word is
// an integer (27886, a float word, holds whole numbers only).
struct settingword {
  int code;
  char record;  // 's' snap, 'o' overrun, 'c' close-up
  uint8_t word;
  char kind;    // 'r' float, 'w' integer, 't' float holding a whole number
};
constexpr settingword kSettingWords[] = {
    {21608, 'c', 0, 'r'},  {21609, 'c', 1, 'r'},  {21610, 'c', 2, 'r'},  {22039, 's', 0, 'w'},
    {22040, 's', 1, 'r'},  {22041, 's', 2, 'r'},  {22042, 's', 3, 'r'},  {22043, 's', 4, 'r'},
    {22044, 's', 7, 'w'},  {22045, 's', 8, 'w'},  {22049, 'o', 2, 'w'},  {22050, 'o', 3, 'w'},
    {22145, 's', 5, 'r'},  {22146, 's', 6, 'r'},  {22147, 'o', 1, 'r'},  {22150, 'o', 0, 'r'},
    {22882, 'c', 7, 'r'},  {27087, 'c', 3, 'r'},  {27088, 'c', 4, 'r'},  {27089, 'c', 5, 'r'},
    {27090, 'c', 8, 'w'},  {27877, 'c', 6, 'r'},  {27884, 'c', 9, 'w'},  {27886, 'c', 10, 't'},
};

const settingword* settingfor(int code) {
  for (const settingword& s : kSettingWords)
    if (s.code == code) return &s;
  return nullptr;
}

template <size_t N>
float readword(const wordrecord<N>& r, const settingword& s) {
  return s.kind == 'w' ? static_cast<float>(r.whole(s.word)) : r.real(s.word);
}

template <size_t N>
void writeword(wordrecord<N>& r, const settingword& s, float value) {
  if (s.kind == 'w') r.setwhole(s.word, static_cast<int32_t>(std::trunc(value)));
  else if (s.kind == 't') r.setreal(s.word, std::trunc(value));
  else r.setreal(s.word, value);
}

}  // namespace

float CCadView::GetValue(int code) {
  if (code == 21487) return 2.0f;
  CKMApp* app = GetKMApp();
  const settingword* s = settingfor(code);
  if (app == nullptr || s == nullptr) return 0.0f;
  switch (s->record) {
    case 's': return readword(*app->GetSnapSettings(), *s);
    case 'o': return readword(app->GetOverUnderSettings()->words, *s);
    default: return readword(*app->GetCloseUpSettings(), *s);
  }
}

bool CCadView::SetValue(int code, float value) {
  if (code == 21487) return true;
  const settingword* s = settingfor(code);
  if (s == nullptr) return false;
  CKMApp* app = GetKMApp();
  if (app == nullptr) return false;
  switch (s->record) {
    case 's': writeword(*app->GetSnapSettings(), *s, value); break;
    case 'o': writeword(app->GetOverUnderSettings()->words, *s, value); break;
    default: writeword(*app->GetCloseUpSettings(), *s, value); break;
  }
  return true;
}

std::string CCadView::GetText(int code) {
  if (code == 21488) return "F";
  if (code == 22048)
    if (CKMApp* app = GetKMApp()) return app->GetAppText();
  return std::string();
}

// ---------------------------------------------------------------- CKMView

CKMView::CKMView() : toolmgr_(std::make_unique<CToolMgr>(this)) {
  iinitview(&coreview_);
  // A new view copies the display of the view active when it is made.
  if (CMainFrame* main = CMainFrame::Get()) sourceview_ = main->GetActiveChildView();
  stylesubscriber_ =
      MakeEventSubscriber(kPlottingStyleChangedEvent, [this](intptr_t) { ApplyCurrentPlottingStyle(); });
}

CKMView::~CKMView() {
  // The design check reaches this view no more.
  if (CMainFrame* main = CMainFrame::Get()) {
    main->DesignCheck().ForgetView(this);
    if (CStageBar* bar = main->GetStageBar()) bar->ForgetView(this);
  }
  // A recording of this view's clicks ends with it.
  ForgetViewRecorder(this);
  // A view going away hears of no more style changes.
  stylesubscriber_.reset();
  if (!closeups_.empty()) CloseAllCloseUps();
  if (material_ != nullptr && material_->exists()) material_->destroywindow();
  if (CZoomOptionsDlg* d = zoomoptions_) {
    zoomoptions_ = nullptr;
    d->m_pView = nullptr;
    if (d->exists()) d->destroywindow();
    else delete d;
  }
  // The property sheet fills and applies for this view no more.
  if (CGuiPropSheet* sheet = FindSelectionSheet()) sheet->ForgetView(this);
  // The selection goes while its document and view are still there.
  GetViewSelection()->ClearInto(nullptr);
  toolmgr_.reset();
  idestroyview(&coreview_);
}

void CKMView::CloseZoomOptions() {
  if (CZoomOptionsDlg* d = zoomoptions_) {
    zoomoptions_ = nullptr;
    d->m_pView = nullptr;
    if (d->exists()) d->destroywindow();
    else delete d;
  }
}

void CKMView::OpenZoomOptions(CZoomWnd* window, int width, int height, float scale) {
  CloseZoomOptions();
  zoomoptions_ = new CZoomOptionsDlg(this, window, width, height, scale);
}

void CKMView::OnCloseUpOptions() {
  const float scale = GetValue(21610);
  const int height = static_cast<int>(GetValue(21608));
  const int width = static_cast<int>(GetValue(21609));
  OpenZoomOptions(nullptr, width, height, scale);
}

void CKMView::OnItemProperties3D() {
  TakeContextMenuFlag();
  ShowSelectionPropertySheet(this);
}

void CKMView::AddCloseUp(CZoomWnd* window) {
  if (window == nullptr) return;
  closeups_.insert(closeups_.begin(), window);
  iSetCloseUpsPresent(1);
}

void CKMView::CloseAllCloseUps() {
  // Each window leaves the list as it goes; the list is emptied first so
  // that none is visited twice.
  std::vector<CZoomWnd*> windows;
  windows.swap(closeups_);
  for (CZoomWnd* w : windows) w->destroywindow();
  iSetCloseUpsPresent(0);
}

void CKMView::RemoveCloseUp(CZoomWnd* window) {
  const auto it = std::find(closeups_.begin(), closeups_.end(), window);
  if (it == closeups_.end()) return;
  closeups_.erase(it);
  if (forwarding_ == window) forwarding_ = nullptr;
  if (zoomoptions_ != nullptr && zoomoptions_->m_pZoomWnd == window) zoomoptions_->ForgetZoomWnd();
  if (Is3DView()) iClearDragBitmap(coredoc_);
  if (closeups_.empty()) iSetCloseUpsPresent(0);
}

void CKMView::ApplyCurrentPlottingStyle() { ApplyCurrentStyleToView(this); }

void CKMView::SetCoreDocument(zdoc_tag* doc) {
  coredoc_ = doc;
  if (doc != nullptr) iinitdocview(doc, &coreview_);
}

void CKMView::SetFrameText(const std::string& text, int pane) {
  if (CMainFrame* main = CMainFrame::Get()) main->setpanetext(pane, text);
}

void CKMView::SetFrameError(const std::string& text) {
  if (CMainFrame* main = CMainFrame::Get()) main->seterrortext(text);
}

int CKMView::RunPlain(const std::string& text, int* failed) {
  int bad = 0;
  const bool ok = RunCommandLine(coredoc_, &coreview_, text, &bad);
  if (failed != nullptr) *failed = bad;
  return ok ? 1 : 0;
}

int CKMView::RunCommand(const std::string& text, int* failed) {
  return RunCommandLine(coredoc_, &coreview_, text, failed) ? 0 : 1;
}

float CKMView::GetUnitScale() { return coredoc_ != nullptr && coredoc_->unitscale > 0 ? coredoc_->unitscale : 1.0f; }

intptr_t CKMView::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  bool handled = false;
  const intptr_t answer = OnInputMessage(message, wparam, lparam, &handled);
  if (handled) return answer;
  switch (message) {
    case qb::kMsgCreate: {
      const intptr_t result = View::windowproc(message, wparam, lparam);
      if (result == -1) return result;
      if (Is3DView()) {
        scrollbars_ = false;
      } else {
        CStartupDefaultPlottingStyle style;
        scrollbars_ = style.Load(kOptionSystemThenUser, true) != 0 || style.GetBool("DisplayScrollBars");
      }
      scrollenabled_ = scrollbars_;
      qb::desk::FrameWindow* frame = parentframe();
      creatingview_ = frame != nullptr ? frame->activeview() : nullptr;
      return result;
    }
    case qb::kMsgDestroy: {
      toolmgr_->ReleaseAllTools();
      // The pinned measurement and attribute windows go with their view,
      // whichever tool pinned them and whatever tool is current now.
      CloseAllPinned(this);
      if (!closeups_.empty()) CloseAllCloseUps();
      const intptr_t r = View::windowproc(message, wparam, lparam);
      // With no view left the frame is back without a document; the
      // program's material dialog measures this view no more.
      if (CMainFrame* frame = CMainFrame::Get()) {
        frame->ForgetMaterialView(this);
        frame->postmessage(kMsgViewGone);
      }
      return r;
    }
    case qb::kMsgPaint: {
      // A tool that asked for it paints under the wait cursor.
      const int flag = GetToolFlag();
      qb::desk::Application* app = (flag & 0x1000) != 0 ? qb::desk::currentapp() : nullptr;
      if (app != nullptr) app->beginwaitcursor();
      OnPaint();
      if (app != nullptr) app->endwaitcursor();
      if ((flag & 0x1000) != 0) SetToolFlag(flag & 0xFFF);
      return 0;
    }
    case qb::kMsgEraseBackground:
      // The 3D renderer covers the whole window itself.
      if (Is3DView()) return 1;
      if (BackgroundColor() == 0xFFFFFFFFu) break;
      if (auto* dc = reinterpret_cast<qb::desk::QtDC*>(wparam)) return EraseBackground(dc) ? 1 : 0;
      break;
    case qb::kMsgSize: {
      // A minimised window keeps its picture.
      if (wparam == qb::kSizeMinimized) break;
      const int width = static_cast<int>(lparam & 0xFFFF), height = static_cast<int>((lparam >> 16) & 0xFFFF);
      zwnddata_tag* w = GetWndData();
      const bool resized = w->width > 0 && w->height > 0 && (w->width != width || w->height != height);
      zsize_tag plot{};
      if (Is3DView()) {
        // The kept picture of the old size goes; the scene is fitted anew.
        if (w->edgetree != nullptr) ideletetree(&w->edgetree);
        SetWindowSize(width, height);
        if (coredoc_ != nullptr) iget3dplottrans(coredoc_, &coreview_, w);
        clearmsg();
      } else if (!resized || coredoc_ == nullptr) {
        SetWindowSize(width, height);
      } else if (igetplotsize(coredoc_, &coreview_, &plot) != 0) {
        // The part of the plot in view stays in view; a plot wholly in
        // view is fitted.
        const CCoord a = DeviceToWorld(CCoord(0.0f, static_cast<float>(w->height)));
        const CCoord b = DeviceToWorld(CCoord(static_cast<float>(w->width), 0.0f));
        zsize_tag fit{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
        if (plot.xmin >= fit.xmin && plot.xmax <= fit.xmax && plot.ymin >= fit.ymin && plot.ymax <= fit.ymax) fit = plot;
        SetWindowSize(width, height);
        iscaletofitrect(w, fit.xmin, fit.xmax, fit.ymin, fit.ymax);
      } else {
        SetWindowSize(width, height);
        iscaletofitemptyplot(w);
      }
      break;
    }
    default:
      break;
  }
  return View::windowproc(message, wparam, lparam);
}

void CKMView::onupdate(qb::desk::View* sender, intptr_t hint, void* hintobject) {
  // A command's hint repaints what it changed; anything else the whole
  // view.
  if (auto* h = static_cast<CKMPlotHint*>(hintobject)) {
    h->Apply(this);
    for (CZoomWnd* w : closeups_) h->Apply(w);
    return;
  }
  View::onupdate(sender, hint, hintobject);
  for (CZoomWnd* w : closeups_) w->invalidate(true);
}

void CKMView::SetPaintSelection(void* selection) {
  CGWnd::SetPaintSelection(selection);
  for (CZoomWnd* w : closeups_)
    if (w != nullptr) w->SetPaintSelection(selection);
}

void CKMView::PaintExtras(CGWnd* window, qb::DeviceContext* dc) {
  if (window == nullptr || dc == nullptr || coredoc_ == nullptr) return;
  if (window != this) {
    // A close-up paints itself; the tool draws its part there again.
    if (toolmgr_ != nullptr)
      if (CTool* tool = toolmgr_->GetCurrentTool()) tool->OnPaintWindow(window, dc);
    return;
  }
  // The preview of a text being written, filled in its colour, under the
  // tool's own drawing.
  DrawFillList(dc);
  if (toolmgr_ != nullptr)
    if (CTool* tool = toolmgr_->GetCurrentTool()) tool->OnPaint(window, dc);
  if (coreview_.extlist1 == nullptr && coreview_.extlist2 == nullptr) return;  // most paints
  DrawExtraItems(dc, nullptr);
}

// ---------------------------------------------------------------- command path

CKMDoc* CKMView::GetDocument() const { return dynamic_cast<CKMDoc*>(document()); }

void CKMView::oninitialupdate() {
  if (!initialupdated_) {
    initialupdated_ = true;
    bool copied = false;
    if (CKMDoc* doc = GetDocument()) {
      // The view that was active when this one was made, if it still shows
      // this document: its display is copied.
      CKMView* source = nullptr;
      for (qb::desk::View* v : doc->views())
        if (v != this && v == sourceview_) source = dynamic_cast<CKMView*>(v);
      if (exists()) {
        const qb::winrect r = clientrect();
        SetWindowSize(r.right - r.left, r.bottom - r.top);
      }
      if (source != nullptr) {
        coredoc_ = doc->GetZDoc();
        icopyview(source->GetZView(), &coreview_);
        clearmsg();
      } else {
        SetCoreDocument(doc->GetZDoc());
        if (doc->GetZDoc()->rootsection != nullptr) ScaleToFit(doc->GetZDoc(), &coreview_, true);
      }
      copied = source != nullptr;
    }
    stage_ = CreateStage();
    // A copied 3D display keeps its own style.
    if (coredoc_ != nullptr && (!copied || !Is3DView())) ApplyStartupPlottingStyle();
    // The scroll bars show where the first picture lies.
    if (coredoc_ != nullptr && exists()) RefreshScrolling();
    // The installation's post-restore file, never one a design carries; it
    // runs last, so that what it sets is not undone by the view's own
    // set-up.
    if (CKMDoc* doc = GetDocument()) {
      CKMDoc::ProgramMacroScope scope(doc);
      RunPlain("EXE QORVELPOSTRESTORE", nullptr);
    }
  }
  // Every time: the stage's own tool is the one to return to.
  toolmgr_->SetDefaultTool(stage_ != nullptr ? stage_->GetDefaultTool() : kToolNull);
  View::oninitialupdate();
}

void CKMView::DocumentChanged(CKMPlotHint* hint) {
  // The gap and double-line marks first, so that the redraw shows them.
  if (CMainFrame* main = CMainFrame::Get())
    if (main->DesignCheck().View() == this) main->DesignCheck().RunCheck();
  if (CKMDoc* doc = GetDocument()) doc->NotifyChanged(hint);
  else if (hint != nullptr) hint->Apply(this);
}

void CKMView::UpdateAllViews(CKMPlotHint* hint) {
  if (CKMDoc* doc = GetDocument()) doc->updateallviews(nullptr, 0, hint);
  else if (hint != nullptr) hint->Apply(this);
}

void CKMView::ToolCommandDone(CKMPlotHint* hint) {
  CTool* tool = toolmgr_->GetCurrentTool();
  if (tool == nullptr) return;
  tool->ClearExtendItems(hint);
  tool->CommandDone(hint);
}

bool CKMView::HasParametricVariables() { return exists() && coredoc_ != nullptr && inumbervqmenus(coredoc_) > 0; }

int CKMView::Execute(const std::string& text, bool removeextends, bool recolor, int* failed, bool asundounit) {
  return GetGeometryMgr()->Execute(text, removeextends, recolor, failed, asundounit);
}

void CCadView::RebuildPalette(int mode) {
  (void)mode;
  CKMApp* app = GetKMApp();
  CMainFrame* frame = app != nullptr ? app->MainFrame() : nullptr;
  if (frame == nullptr) return;
  int count = 0;
  qb::colorref tints[12];
  frame->GetDistinctBarTints(&count, tints);
  zpalettebuild palette{};
  inewpalettestart(count, tints, &palette);
  std::vector<CKMDoc*> docs;
  app->CollectOpenDocuments(&docs);
  for (CKMDoc* doc : docs) {
    zdoc_tag* core = doc->GetZDoc();
    if (core == nullptr || core->workenv.node == nullptr) continue;
    for (qb::desk::View* v : doc->views())
      if (auto* view = dynamic_cast<CKMView*>(v)) inewpaletteview(core, &view->GetZView()->viewfilter, &palette);
  }
  int changed = 0;
  frame->SetScreenPalette(inewpaletteend(&palette, &changed));
}

void CCadView::RemoveExtendItems(CKMPlotHint* hint) {
  if (GetZDoc() == nullptr) return;
  idel_extend_items(GetZDoc(), GetZView(), hint != nullptr ? hint->GetHintRecord() : nullptr);
}

bool CKMView::ExecuteLogged(const std::string& text, bool removeextends, bool recolor) {
  CGeometryMgr* g = GetGeometryMgr();
  CKMPlotHint hint(this);
  g->BeginUndo(&hint);
  if (!g->LogCommandChecked(&hint, text)) {
    // An open bracket would merge the next commands into this step.
    g->EndUndo(&hint);
    return false;
  }
  if (recolor) RunPlain("recolor", nullptr);
  if (removeextends) RemoveExtendItems(&hint);
  else ToolCommandDone(&hint);
  if (hint.palettechanged) RebuildPalette(0);
  g->AfterCommand(&hint);
  g->EndUndo(&hint);
  return true;
}

void CKMView::ExecuteOnGivenSelection(const std::string& text, CViewSelection* selection, int offset,
                                      bool removeextends, bool allwindows) {
  std::string kept;
  if (selection != nullptr) selection->GetText(&kept);
  CGeometryMgr* g = GetGeometryMgr();
  CKMPlotHint hint(this);
  if (coredoc_ != nullptr)
    ideleteSelectedExtends(coredoc_, &coreview_, GetViewSelection()->Record(), hint.GetHintRecord());
  g->BeginUndo(&hint);
  g->LogItemCommand(&hint, text, offset);
  // What the command left is the caller's to see, not the bracket's.
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  if (removeextends) RemoveExtendItems(&hint);
  else ToolCommandDone(&hint);
  hint.owneronly = !allwindows;
  if (selection != nullptr) {
    selection->Clear(false);
    selection->SelectByText(kept, false);
    selection->SelectByText(std::string(), false);
  }
  g->AfterCommand(&hint);
  g->EndUndo(&hint);
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
}

void CKMView::ExecuteRecolor(const std::string& text) {
  CGeometryMgr* g = GetGeometryMgr();
  CKMPlotHint hint(this);
  g->RunHintedCommand(&hint, text);
  RunPlain("recolor", nullptr);
  ToolCommandDone(&hint);
  if (hint.palettechanged) RebuildPalette(0);
  g->AfterCommand(&hint);
  UpdateAllViews(&hint);
  hint.ClearHints();
}

CFRect CKMView::GetPlotRect() {
  zsize_tag extent{};
  if (coredoc_ == nullptr || igetplotsize(coredoc_, &coreview_, &extent) == 0) return CFRect();
  return CFRect(extent);
}

int CKMView::GetBackgroundIndex() const {
  static const qb::colorref kShades[] = {0x000000, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF};
  for (int i = 0; i < 4; ++i)
    if (BackgroundColor() == kShades[i]) return i + 1;
  return 4;
}

std::string CKMView::CopyCommandText() {
  CViewSelection* selection = GetViewSelection();
  std::string text;
  if (Is3DView()) {
    // The folded designs as the 3D view shows them.
    text = "(:FOLDED,0.01..)";
  } else if (selection->IsEmpty()) {
    // Nothing selected: the layers shown, every layer when none is named.
    char names[4096] = {}, numbers[4096] = {};
    if (coredoc_ != nullptr) igetlayersontext(coredoc_, &coreview_.viewfilter, names, numbers);
    text = numbers[0] != '\0' ? "(:," + std::string(numbers) + ")" : "(:,1..101)";
  } else {
    selection->GetText(&text);
  }
  const int last = coredoc_ != nullptr ? igetlastpasteitem(coredoc_, &coreview_) : 0;
  const CKMDoc* doc = GetDocument();
  const bool design = doc == nullptr || doc->GetCoreKind() == kKindDesign;
  std::string command = std::string(design ? "copyd " : "copyc ") + text + " item " + std::to_string(last + 1);
  if (selection->Kind() == kLayoutSelectionKind) command += " layout";
  return command;
}

bool CKMView::CopyToClipboard(std::vector<qb::desk::clipformat>* formats) {
  if (coredoc_ == nullptr) return false;
  if (IsSelectionTooLong(this)) {
    ShowAppMessageBox(std::string(qb::res::string(24656)) + " " + std::string(qb::res::string(24711)), qb::kBoxOk,
                      qb::kNoWindow);
    return false;
  }
  Execute(CopyCommandText(), false, false, nullptr, true);
  std::unique_ptr<CoreBlock> block = MakeClipboardBlock(coredoc_, &coreview_, 1);
  if (block == nullptr) {
    // The picture goes all the same; only this program's block is missing.
    if (formats != nullptr && !formats->empty()) qb::desk::setclipboard(*formats);
    return false;
  }
  const std::string origin = ClipboardOrigin();
  std::vector<qb::desk::clipformat> all;
  if (formats != nullptr) all = std::move(*formats);
  all.push_back({kClipboardWorkspace, std::move(block->bytes)});
  all.push_back({kClipboardWorkspaceOrigin, std::vector<uint8_t>(origin.begin(), origin.end())});
  qb::desk::setclipboard(all);
  // A 3D view's block is the picture of what it shows, not its designs.
  return !Is3DView();
}

// ---------------------------------------------------------------- stages

std::unique_ptr<CStage> CKMView::CreateStage() {
  if (Is3DView()) return std::make_unique<C3DStage>(this);
  return std::make_unique<CDesStage>(this);
}

void CKMView::OnStageCommand(uint32_t id) {
  (void)id;
  if (stage_ == nullptr) return;
  stage_->Deactivate();
  stage_->Activate(true);
}

void CKMView::OnUpdateStageCommand(qb::desk::CommandUI& ui) {
  const bool own = stage_ != nullptr && static_cast<int>(ui.id()) == stage_->GetStageCommand();
  ui.enable(own);
  ui.setcheck(own ? 1 : 0);
}

float CCadView::EvaluateReal(const std::string& text, int* failed) {
  int f = 0;
  const float value = EvalRealExpr(GetZDoc(), GetZView(), text, &f);
  if (failed != nullptr) *failed = f;
  // A caller that takes no failure leaves it to be said.
  else if (f != 0) ShowErrorBox(std::string(qb::res::string(21669)) + text, true);
  return value;
}

std::string CCadView::EvaluateText(const std::string& text, int* failed) {
  int f = 0;
  std::string value = EvalText(GetZDoc(), GetZView(), text, &f);
  if (failed != nullptr) *failed = f;
  else if (f != 0) ShowErrorBox(std::string(qb::res::string(21669)) + text, true);
  return value;
}

CCoord CCadView::GetCursorPoint() {
  const zview_tag* view = GetZView();
  if (view != nullptr && view->curpointset != 0) return CCoord(view->lastpoint.x, view->lastpoint.y);
  return cursor_;
}
