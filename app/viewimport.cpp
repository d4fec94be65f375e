// Export to the document's older formats and import of foreign files into
// the view's document: pictures, PDF pages, PostScript and exchange files
// through the import dialog, and workspaces, each pasted at the top left of
// the window with the Move tool ready to place it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/companions.h"
#include "app/controlbars.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/stage.h"
#include "app/toolmgr.h"
#include "app/viewimport.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/frame.h"
#include "iface/designpreviews.h"
#include "iface/files.h"
#include "iface/images.h"
#include "iface/importtuning.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/dialogs/importdlgs.h"

namespace {

constexpr int kToolMove = 25526;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "%1" of a resource text replaced by the path.
std::string withpath(uint32_t id, const std::string& path) {
  std::string text = str(id);
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

// The first 1500 bytes of the file and their workspace type; -1 when the
// file cannot be read.
int classify(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char head[1501] = {};
  const ssize_t got = ::pread(fd, head, 1500, 0);
  ::close(fd);
  if (got < 0) return -1;
  return igetwsptype(head);
}

void record(const std::string& value) { Usage::Recorder::Instance().AddRecord("IMPORT", value); }

// The button of the command on the first of the frame's tool bars that
// holds it shows neither pressed nor checked any more.
void releasebutton(CMainFrame* frame, int command) {
  if (frame == nullptr || command <= 0) return;
  for (int k = 0; k < CMainFrame::kToolBarCount; ++k) {
    CFlyOutToolBar* bar = frame->GetBarByIndex(k);
    if (bar == nullptr || bar->GroupOfCommand(static_cast<uint32_t>(command)) < 0) continue;
    bar->SetButtonState(static_cast<uint32_t>(command), 0);
    return;
  }
}

}  // namespace

std::vector<int> ExportTypesFor(uint32_t command, bool manufacturing) {
  switch (command) {
    case 26895: return {24};
    case 26896: return {22};
    case 26897: return {8};
    case 26898: return {9};
    case 26924: return {28};
    case 27720: return {manufacturing ? 37 : 36};
    case 27721: return manufacturing ? std::vector<int>{34} : std::vector<int>{33, 70};
    case 29504: return {manufacturing ? 71 : 70};
    default: return {};
  }
}

std::string FileExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return upper(path.substr(dot));
}

ImportRoute ImportRouteFor(const std::string& path, int workspacetype) {
  const std::string ext = FileExtensionOf(path);
  if (ext == ".PDF" || ext == ".AI") {
    // An Illustrator file written as PostScript goes the PostScript way.
    if (ext == ".AI" && workspacetype == 3) return ImportRoute::Classified;
    return ImportRoute::Pdf;
  }
  if (ext == ".TIF" || ext == ".PNG" || ext == ".JPG") return ImportRoute::Picture;
  if (ext == ".BMP" || ext == ".DIB") return ImportRoute::PixelPicture;
  return ImportRoute::Classified;
}

bool CKMView::OnExportCommand(uint32_t command) {
  const bool manufacturing = IsManufacturingView();
  if (manufacturing && (command == 26895 || command == 26896 || command == 26897 || command == 26898 ||
                        command == 26924)) {
    // The older single-design formats hold no layout: refused in words,
    // nothing is saved.
    clearmsg();
    ShowAppMessageBoxById(32611, qb::kBoxOk | qb::kBoxIconInformation, GetHwnd());
    return false;
  }
  CKMDoc* doc = GetDocument();
  CKMApp* app = GetKMApp();
  if (doc == nullptr || app == nullptr) return false;
  PromptFileCall call;
  call.open = false;
  call.title = str(21552);
  call.codes = ExportTypesFor(command, manufacturing);
  // The free export offers the design and the drawing exchange file; a
  // name ending in .DXF is that file whichever filter was shown.
  const bool free = call.codes.empty();
  call.templates = free;
  if (free && !manufacturing) call.codes.push_back(kFileTypeDxf);
  call.filename = upper(doc->MakeFileName(2));
  std::string path;
  int type = 0;
  if (!app->PromptFileName(&path, &type, call)) return false;
  if (type == 0 && !free) type = call.codes.front();
  if (free && !manufacturing) type = FileExtensionOf(path) == ".DXF" ? kFileTypeDxf : kFileTypeNative;
  // A drawing exchange file is a copy for another program: the design stays
  // the document, with its name and its unsaved changes (otherwise the next
  // save, or the prompt at exit, would go to a file that cannot hold it all).
  if (type == kFileTypeDxf) return doc->WriteExportFile(type, path);
  doc->SetSavePath(type, path);
  return doc->OnSaveDocument(path);
}

bool CKMView::ImportPicture(const std::string& path, float scale) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  const CCoord at = ClientToWorld(5, 5);
  const zcoord_tag corner{at.x, at.y};
  clearmsg();
  const int r = iimport_bitmap(doc, GetZView(), qb::fromutf8(path).c_str(), corner, corner, scale);
  if (r == 1) {
    clearmsg();
    if (CStage* stage = GetStage()) stage->Activate(true);
    PasteLast();
    PasteAt(kToolMove);
    return true;
  }
  std::string text;
  switch (r) {
    case 2: text = withpath(18129, path); break;
    case 5: text = str(24410); break;
    case 14: text = str(18267); break;
    default: text = withpath(21784, path); break;
  }
  ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
  return false;
}

bool CKMView::PasteWorkspaceFile(const std::string& path, bool withheader, int mode, bool report) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const CCoord at = ClientToWorld(5, 5);
  clearmsg();
  const int r = PasteFromFile(&at, fd, path, true, withheader ? 1 : 0, mode);
  ::close(fd);
  if (r == 1) {
    clearmsg();
    PasteLast();
    PasteAt(kToolMove);
    return true;
  }
  if (report) {
    ShowAppMessageBox(str(22727) + " " + CKMDoc::FileNameOf(path) + ".", qb::kBoxOk | qb::kBoxIconWarning,
                      GetHwnd());
  }
  return false;
}

bool CKMView::ImportFileByType(const std::string& path, bool pictureonly) {
  const int wsptype = classify(path);
  switch (ImportRouteFor(path, wsptype)) {
    case ImportRoute::Pdf: {
      int mode = 0;
      const int answer = pictureonly ? qb::kAnswerOk : AskPdfImportMode(this, path, &mode);
      if (answer < 0) return false;
      if (answer == qb::kAnswerOk && mode == 0) {
        SetFrameText(str(18133), 0);
        CWaitCursorScope wait;
        return ImportPicture(path, DeviceToWorldLength(1.0));
      }
      break;
    }
    case ImportRoute::Picture: return ImportPicture(path, 1.0f);
    case ImportRoute::PixelPicture: return ImportPicture(path, DeviceToWorldLength(1.0));
    case ImportRoute::Classified: break;
  }
  if (wsptype < 0) return false;
  if ((wsptype >= 3 && wsptype <= 8) || wsptype == 13 || wsptype == 14) {
    int mode = 0;
    if (wsptype == 3) {
      int option = 0;
      const int answer = AskPostScriptImportOption(this, path, &option);
      if (answer < 0) return false;
      if (answer != qb::kAnswerOk || option != 1)
        return PasteWorkspaceFile(path, true, answer == qb::kAnswerOk ? 2 : -1, true);
      mode = option;
    }
    ImportFileChoice choice;
    const int answer = RunImportFileDialog(this, wsptype, path, mode, &choice);
    if (answer != qb::kAnswerOk || choice.aborted || choice.document == nullptr) return false;
    record(wsptype == 14 ? ".dxf" : "other");
    CWaitCursorScope wait;
    clearmsg();
    // The drawing joins a design that has its own layers: it is scaled and
    // flattened and its attribute sections become plain sections, but it
    // gets no layers, sheet or skeleton of its own to paste along.
    const int post = ipostimporttune(choice.document, choice.tuning.c_str(), choice.table, choice.attrs,
                                     choice.options, 1, choice.steps);
    clearmsg();
    if (post == 1) ShowAppMessageBoxById(18406, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    const CCoord at = ClientToWorld(5, 5);
    clearmsg();
    if (icopypastedoc(GetZDoc(), choice.document, zcoord_tag{at.x, at.y}, 1) == 0) return false;
    clearmsg();
    PasteLast();
    PasteAt(kToolMove);
    return true;
  }
  record(wsptype == 1 ? ".qrd" : "other");
  return PasteWorkspaceFile(path, wsptype != 12, -1, false);
}

bool CKMView::ImportFile(const std::string& title, bool pictureonly) {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return false;
  PromptFileCall call;
  call.open = true;
  call.title = title;
  call.codes = {16};
  call.flags = 0x1806;
  // Always opens on the designs' filter, whatever was chosen last time.
  call.filterindex = 1;
  std::string path;
  int type = 0;
  if (!app->PromptFileName(&path, &type, call)) return false;
  return ImportFileByType(path, pictureonly);
}

void CKMView::OnImportFile() { ImportFile(str(22336), false); }

void CKMView::OnAddImage() {
  if (CTool* tool = GetToolMgr() != nullptr ? GetToolMgr()->GetCurrentTool() : nullptr) tool->Suspend(true);
  // The suspended tool's button no longer shows it working.
  releasebutton(GetMainFrame(), GetCurrentToolId());
  if (IsInputBlocked()) {
    SetFrameText(str(24567), 0);
    return;
  }
  char folder[261] = {};
  if (!idirectoryexists("SYMBOL", folder)) {
    clearmsg();
    std::string text = str(22730);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, "SYMBOL");
    ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, GetHwnd());
    return;
  }
  clearmsg();
  // The file dialog starts in the symbol folder; the working folder is
  // the user's again afterwards.
  CKMApp* app = GetKMApp();
  const std::string kept = app != nullptr ? app->WorkingFolder() : std::string();
  if (app != nullptr) app->SetWorkingFolder(qb::toutf8(folder));
  ImportFile(str(22726), true);
  releasebutton(GetMainFrame(), 25668);
  if (app != nullptr) app->SetWorkingFolder(kept);
}
