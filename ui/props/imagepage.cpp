/*
 * Turns a placed picture's record into the page's texts and replaces the picture by another file.
 * Refresh keeps the record, finds the image's reference text in the selection, builds the texts
 * with ImagePageTexts and has Load put them into the controls. Browse marks a chosen file as
 * pending and ReplaceImage carries it out: it measures the file, asks for the placement, imports
 * the file as a paste item and executes a paste command on the stored reference. Refresh has to
 * run on the selection first, as that reference and the old picture's size come from it.
 */
#include "ui/props/imagepage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/filerules.h"
#include "app/msgboxes.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/selitems.h"
#include "iface/designtools.h"
#include "iface/editing.h"
#include "iface/images.h"
#include "iface/selectionrecords.h"
#include "iface/viewsettings.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"
#include "platform/base/fileerrors.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/commondialogs.h"
#include "ui/props/guipropsheet.h"
#include "ui/common/positionbitmapdlg.h"

namespace {

constexpr uint32_t kPath = 1036, kPathLabel = 5781, kType = 5604, kResolution = 5605, kPlaced = 5606, kSize = 5625;
constexpr uint32_t kBrowse = 1192;
constexpr qb::colorref kRed = 255;

std::string restext(uint32_t id) { return std::string(qb::res::string(id)); }

std::string pair3(float a, float b, const std::string& unit) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.3f x %.3f %s", static_cast<double>(a), static_cast<double>(b), unit.c_str());
  return buf;
}

// Millimetres over 25.4 are inches, and inches times dpi are pixels, rounded to the nearest: 254
// mm at 300 dpi give 3000.
long pixels(float mm, float dpi) { return std::lround(mm / 25.4f * dpi); }

}  // namespace

// Each text stays empty and its flag false unless the record marks the value as present, so Load
// can copy the result without further tests. Whether the file exists is passed in; the disk is not
// looked at here.
imagepagetexts ImagePageTexts(const zimageinfo& info, float unitfactor, bool fileexists) {
  imagepagetexts t;
  const bool inches = unitfactor > 1.005f;
  if (info.valid != 0) {
    static const char* const kTypes[] = {"", "Adobe Acrobat PDF", "TIF", "JPEG"};
    // Type 0 gives an empty text and a number outside 0 to 3 gives "Other"; the range is tested
    // first because the number indexes the table.
    t.type = info.type >= 0 && info.type <= 3 ? kTypes[info.type] : "Other";
  }
  // The path may fill its array without a closing zero, so the length is bounded by the array's
  // size.
  const std::string path(info.path, strnlen(info.path, sizeof info.path));
  if (info.haspath != 0 && !path.empty()) {
    t.path = qb::toutf8(path);
    t.showpath = true;
    t.missing = !fileexists;
    t.pathlabel = restext(fileexists ? 24430 : 24431);
  }
  // Both flags must be set, but one side above zero is enough: a width of 100 with a height of 0
  // is still shown.
  if (info.sizeflags[0] != 0 && info.sizeflags[1] != 0 && (info.width > 0 || info.height > 0)) {
    t.size = pair3(info.width, info.height, restext(inches ? 22142 : 22143));
    t.showsize = true;
  }
  // The record holds the placed size in millimetres: 50.8 reads 50.800, or 2.000 when the page
  // shows inches.
  if (info.placedflags[0] != 0 && info.placedflags[1] != 0)
    t.placedsize = inches ? pair3(info.placedwidth / 25.4f, info.placedheight / 25.4f, restext(22142))
                          : pair3(info.placedwidth, info.placedheight, restext(22143));
  if (info.hasresolution != 0) {
    char buf[128];
    // The pixel counts are worked out from the placed size and the resolution, not read from the
    // picture file.
    std::snprintf(buf, sizeof buf, "%ld dpi, %ld x %ld pixels", std::lround(info.resolution),
                  pixels(info.placedwidth, info.resolution), pixels(info.placedheight, info.resolution));
    t.resolution = buf;
  }
  return t;
}

// With n 12 and reference R, the same scale gives "paste 12 endpt R " and the anchor's word, and
// the other answers are ignored. Otherwise trim target 0, layer text L, trim on and fill off give
// "paste 12 endpt R class 7  layer L cp  sc".
std::string BuildImagePasteCommand(int n, const std::string& reference, const imageplacement& how,
                                   const std::string& layertext) {
  char head[64];
  std::snprintf(head, sizeof head, "%d endpt ", n);
  std::string cmd = "paste " + std::string(head) + reference;
  if (how.samescale) return cmd + " " + CPositionBitmapDlg::AnchorWord(how.anchor);
  static const char* const kClasses[3] = {"7 ", "16 ", "0 "};
  // A target outside 0 to 2 counts as 2, class 0. ReplaceImage picks the class for the layer text
  // by the same rule; if the two differed, the command would pair one class with the layers of
  // another.
  const int target = how.trimtarget >= 0 && how.trimtarget < 3 ? how.trimtarget : 2;
  cmd += std::string(" class ") + kClasses[target] + " layer " + layertext;
  if (how.trim) cmd += " cp ";
  if (!how.fillscale) cmd += " sc";
  return cmd;
}

namespace {

std::string lowered(std::string text) {
  // Only A to Z change. Other bytes, such as those of UTF-8 letters beyond ASCII, stay as they
  // are.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The file name after the last separator, lower case, without blanks
// around it.
std::string barename(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  std::string name = lowered(cut == std::string::npos ? path : path.substr(cut + 1));
  const size_t b = name.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return name.substr(b, name.find_last_not_of(' ') - b + 1);
}

}  // namespace

bool SameImageFile(const std::string& oldpath, const std::string& newpath) {
  // The lengths compared are those of the whole paths, the names only the last parts:
  // C:/a/Logo.TIF and D:/b/logo.tif match, both 13 characters long, although their folders differ.
  return oldpath.size() == newpath.size() && barename(oldpath) == barename(newpath);
}

bool FillsByDefault(const std::string& path) {
  const std::string name = barename(path);
  const size_t dot = name.rfind('.');
  // The name is already in lower case, so .PDF and .pdf are treated alike. A name without a dot
  // has an empty extension and fills.
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return ext != ".pdf" && ext != ".tif" && ext != ".ai";
}

CKMView* CImagePage::view() const { return view_ != nullptr ? view_ : OwnerView(); }

bool CImagePage::oninitdialog() {
  // Both statics are subclassed before Load, which sets their text colour.
  pathstatic_.subclassdlgitem(kPath, this);
  pathlabel_.subclassdlgitem(kPathLabel, this);
  Load();
  return true;
}

void CImagePage::Load() {
  if (!exists()) return;
  setdlgitemtext(kType, texts_.type);
  setdlgitemtext(kPath, texts_.path);
  setdlgitemtext(kPathLabel, texts_.pathlabel.empty() ? restext(24430) : texts_.pathlabel);
  setdlgitemtext(kSize, texts_.size);
  setdlgitemtext(kPlaced, texts_.placedsize);
  setdlgitemtext(kResolution, texts_.resolution);
  // The colour is set on every call, so the red of a missing file does not stay on for the next
  // picture.
  const qb::colorref colour = texts_.missing ? kRed : 0;
  pathstatic_.SetTextColor(colour);
  pathlabel_.SetTextColor(colour);
  if (qb::desk::Window* w = getdlgitem(kPath)) w->showwindow(texts_.showpath ? qb::kShow : qb::kShowHide);
  if (qb::desk::Window* w = getdlgitem(kSize)) w->showwindow(texts_.showsize ? qb::kShow : qb::kShowHide);
}

void CImagePage::Refresh(const zimageinfo* info) {
  // The record is stored before the window and the view are checked, so one handed over early is
  // still there for a later call with null.
  if (info != nullptr) info_ = *info;
  CKMView* v = view();
  if (!exists() || v == nullptr) return;
  int images = 0;
  CViewSelection* sel = v->GetViewSelection();
  if (sel != nullptr && !sel->IsEmpty()) {
    zitem* image = nullptr;
    char ref[1024] = {};
    // The reference found here is the one ReplaceImage puts into its paste command. The count
    // decides on the browse button: with two or more images there is no single picture to replace.
    images = ifindimageinselection(v->GetZDoc(), v->GetZView(), sel->Record()->refs, "", &image, ref);
    clearmsg();
    reference_ = ref;
  }
  if (qb::desk::Window* b = getdlgitem(kBrowse)) b->enablewindow(images < 2);
  const std::string path(info_.path, strnlen(info_.path, sizeof info_.path));
  const bool exists = !path.empty() && testfileexists(path.c_str());
  // Without a document the view's own unit scale chooses between inches and millimetres.
  const float factor = v->GetDocument() != nullptr ? v->GetDocument()->GetUnitFactor() : v->GetUnitScale();
  texts_ = ImagePageTexts(info_, factor, exists);
  // A file chosen for the former record must not be carried over to this one.
  pending_ = false;
  Load();
}

void CImagePage::Browse() {
  // Only a live view with its design can take the new picture in.
  CKMView* target = view();
  if (target == nullptr || target->GetZDoc() == nullptr) return;
  FileFilter filter;
  AddFileTypeFilter(filter, 18);
  AddFileTypeFilter(filter, 32);
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = handle();
  call.title = "Pathname";
  call.filter = filter.text;
  if (!texts_.path.empty()) call.filterindex = 2;
  call.filename = texts_.path;
  call.flags = qb::kFileMustExist | qb::kFilePathMustExist | qb::kFileHideReadOnly | qb::kFileOverwritePrompt;
  const qb::desk::filedialogresult chosen = qb::desk::filedialog(call);
  if (!chosen.ok || chosen.paths.empty()) return;
  // IsIdle answers false from here until the replacement is done and the selection has been read
  // again.
  idle_ = false;
  qb::desk::Application* app = qb::desk::currentapp();
  if (app != nullptr) app->beginwaitcursor();
  // ReplaceImage does nothing unless pending_ is set, so flag and path are set right before the
  // call. A cancelled file dialog has returned by now with the page unchanged.
  pending_ = true;
  pendingpath_ = chosen.paths.front();
  if (ReplaceImage(pendingpath_)) {
    texts_.path = pendingpath_;
    // The page shows the picture that now stands in the selection.
    CKMView* v = view();
    CViewSelection* sel = v != nullptr ? v->GetViewSelection() : nullptr;
    if (sel != nullptr && !sel->IsEmpty()) {
      zitem* image = nullptr;
      char reference[1024] = {};
      zitemproperties props{};
      // The image is looked up again through the selection, because the paste command has run
      // since the page last read it.
      igetallproperties(v->GetZDoc(), v->GetZView(), sel->Record()->refs, &props);
      if (props.kindcount[SELF_IMAGE] > 0 &&
          ifindimageinselection(v->GetZDoc(), v->GetZView(), sel->Record()->refs, "", &image, reference) > 0) {
        zimageinfo info{};
        igetimageproperties(v->GetZDoc(), v->GetZView(), image, &info);
        clearmsg();
        Refresh(&info);
      }
      clearmsg();
    }
    pending_ = false;
    Load();
  }
  pending_ = false;
  if (app != nullptr) app->endwaitcursor();
  idle_ = true;
  // The sheet shows the selection anew without forgetting the commands it
  // counted for Cancel; a page without a window lets the sheet close.
  if (exists() && Sheet() != nullptr) {
    const int counted = Sheet()->changeCount;
    Sheet()->Refill(view());
    Sheet()->changeCount = counted;
  } else if (CGuiPropSheet* sheet = FindSelectionSheet()) {
    sheet->CloseSheet();
  }
}

// True means that nothing was pending or that the paste command was issued. False means no window,
// no view or design, a file that could not be measured or imported, or a cancelled placement
// dialog.
bool CImagePage::ReplaceImage(const std::string& path) {
  if (!pending_) return true;
  if (!exists()) return false;
  // Cleared before a message box or dialog opens: a page change meanwhile comes back here through
  // OnKillActive and would start the same replacement again.
  pending_ = false;
  Load();
  CKMView* v = view();
  if (v == nullptr || v->GetZDoc() == nullptr) return false;
  zdoc_tag* doc = v->GetZDoc();
  zview_tag* zv = v->GetZView();
  const std::string core = qb::fromutf8(path);
  int32_t w = 0, h = 0;
  // Only 1 is success. Measuring first reports an unusable file before the user is asked how to
  // place it.
  const int sized = icalculate_bitmap_size(doc, zv, core.c_str(), &w, &h);
  clearmsg();
  if (sized != 1) {
    ShowAppMessageBox(ImageErrorText(sized, path), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return false;
  }
  char oldsize[64], newsize[64];
  std::snprintf(oldsize, sizeof oldsize, "%ld x %ld pixels", pixels(info_.placedwidth, info_.resolution),
                pixels(info_.placedheight, info_.resolution));
  std::snprintf(newsize, sizeof newsize, "%d x %d pixels", w, h);
  // The same picture file again suggests keeping the old scale; a picture
  // that is no page or drawing file suggests filling the outline.
  CPositionBitmapDlg dlg(v, SameImageFile(texts_.path, path), FillsByDefault(path));
  dlg.oldpath = texts_.path;
  dlg.oldsize = oldsize;
  dlg.newpath = path;
  dlg.newsize = newsize;
  if (dlg.DoModal() != qb::kAnswerOk) return false;
  // The import and the paste take a while; the sheet's own replacement on
  // leaving the page shows the wait as well.
  qb::desk::Application* app = qb::desk::currentapp();
  if (app != nullptr) app->beginwaitcursor();
  // Its destructor ends the wait cursor on each return below, that of a failed import included.
  struct arrow {
    qb::desk::Application* app;
    ~arrow() {
      if (app != nullptr) app->endwaitcursor();
    }
  } restore{app};
  const CCoord corner = v->ClientToWorld(5, 5);
  // The width of one screen pixel in world units, taken between client x 5 and x 6.
  const float pixel = std::fabs(v->ClientToWorld(6, 5).x - corner.x);
  const int imported = iimport_bitmap(doc, zv, core.c_str(), corner.ToCore(), corner.ToCore(), pixel);
  clearmsg();
  if (imported != 1) {
    ShowAppMessageBox(ImageErrorText(imported, path), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return false;
  }
  const int n = igetlastpasteitem(doc, zv);
  imageplacement how;
  how.samescale = dlg.samescale;
  how.anchor = dlg.anchor;
  how.trimtarget = dlg.trimtarget;
  how.trim = dlg.trim;
  how.fillscale = dlg.fillscale;
  std::string layers;
  // Keeping the scale places by the anchor alone; only a placement by an outline needs that
  // outline's layer text.
  if (!how.samescale) {
    static const int kClasses[3] = {7, 16, 0};
    char buf[2000] = {};
    igetbleedlayertext(doc, zv, dlg.printitem, kClasses[how.trimtarget >= 0 && how.trimtarget < 3 ? how.trimtarget : 2],
                       buf);
    clearmsg();
    layers = buf;
  }
  int failed = 0;
  v->Execute(BuildImagePasteCommand(n, reference_, how, layers), false, false, &failed, true);
  // The sheet's Cancel takes the replacement back with the other changes.
  if (Sheet() != nullptr) ++Sheet()->changeCount;
  return true;
}

void CImagePage::OnSetActive() {
  KeepRightOfMargin();
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
  CGuiPropPage::OnSetActive();
}

bool CImagePage::OnKillActive() { return ReplaceImage(pendingpath_); }

intptr_t CImagePage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Only a click on the browse button is taken; other notices of that button go to the base class
  // like the rest.
  if (message == qb::kMsgCommand && qb::loword(wparam) == kBrowse && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    Browse();
    return 0;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}
