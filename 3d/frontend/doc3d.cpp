/*
 * Carries a folded design through its life as a document: created, loaded, saved, closed. A new
 * document gets its 3D state from the core first and its dimension defaults after; a loaded one
 * has its unit settled before the fold is restored. Saving and closing wrap the base class's work,
 * because the outlines and fold angles live in the core record and must be written out before the
 * base class runs. The application's dimension record is shared state: a new document fills it,
 * and a later load takes its text size as the fallback.
 */
#include "3d/frontend/doc3d.h"

#include <cctype>
#include <cstring>
#include <string>

#include "3d/frontend/view3d.h"
#include "3d/render/pipeline.h"
#include "app/closeups.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/options.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/designgroups.h"
#include "core/fold/dimdefs3d.h"
#include "core/fold/outlinerebuild.h"
#include "core/lang/message.h"
#include "iface/display3d.h"
#include "iface/docvars.h"
#include "iface/files.h"
#include "iface/workspace.h"
#include "iface/fold3d.h"
#include "iface/frame.h"
#include "iface/select3d.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/dialogs/registrysettings.h"

// Only "I" and "i" give inches: factor 25.4 and tolerance 0.005 / 25.4, about 0.0002. Other text
// counts as millimetres with tolerance 0.005, and stored hands the text back unchanged.
units3d unitsof3dfile(const char* uni) {
  // A file without a unit was made in the factory unit, millimetres.
  std::string stored = uni != nullptr ? uni : "M";
  const bool inch = (stored == "I" || stored == "i");
  if (uni == nullptr) stored = "M";
  const float factor = inch ? 25.4f : 1.0f;
  return {factor, 0.005f / factor, stored};
}

// For example 0.03 with fallback 3.0 gives 3.0, and 0 with fallback 0 gives 5.08.
float dimtextsize3d(float size, float fallback) {
  if (size >= 0.05f) return size;
  return fallback >= 0.05f ? fallback : 5.08f;
}

C3DDoc::C3DDoc() { SetCoreKind(kKind3D); }

// Runs before the base class destructor, while GetZDoc() can still be asked for the record whose
// context is closed.
C3DDoc::~C3DDoc() { close3dcontextfor(GetZDoc()); }

void C3DDoc::ShowCoreError() {
  std::string text = std::string(qb::res::string(21670)) + ":" + std::string(qb::res::string(21668));
  const char* code = igetlasterror();
  // A null, empty or blank code means there is no detail to add, so the general text stands alone.
  if (code != nullptr && code[0] != ' ' && code[0] != '\0') text += qb::toutf8(igeterrormsg(code));
  ShowText(text, kMessageError);
}

void C3DDoc::FixDimensionDefaults(float fallback) {
  zdimdefs3d defs{};
  zdoc_tag* z = GetZDoc();
  if (iget3ddimdefs(z, &defs) == 0) {
    clearmsg();
    return;
  }
  // Written back only when the size has to be replaced; a usable size leaves the document's record
  // untouched.
  if (defs.size < 0.05f) {
    defs.size = dimtextsize3d(defs.size, fallback);
    iset3ddimdefs(z, &defs);
  }
  clearmsg();
}

void Dimension3DGroupToRecord(const CDimensionDefaults3D& group, dim3ddefaults* r) {
  if (r == nullptr) return;
  Dimension3DLookRecord look;
  group.ToRecord(&look);
  r->thickness = look.thickness;
  r->arrowsize = look.arrowsize;
  r->arrowwidth = look.arrowwidth;
  r->textposition = look.textposition;
  r->autorotatetext = look.autorotatetext;
  r->setdirection = look.setdirection;
}

void C3DDoc::ApplyDimensionDefaults() {
  // A group that cannot be read says why and goes on with what it holds.
  CDimensionDefaults dims;
  if (dims.Load(kOptionSystemThenUser) != 0) ShowText(LastOptionsErrorText(), kMessageError);
  // A reference, so the values set below stay in the application's record after this document is
  // made. AfterLoad reads the size from there.
  zdimdefs3d& text = AppDimensionDefaults();
  dims.To3DRecord(&text);
  CDimensionDefaults3D look;
  if (look.Load(kOptionSystemThenUser) != 0) ShowText(LastOptionsErrorText(), kMessageError);
  // With a fallback of 0, a group without a usable text size ends up with 5.08.
  text.size = dimtextsize3d(text.size, 0.0f);
  // New dimensions of the document take the look of the 3D group too.
  Dimension3DLookRecord drawn;
  look.ToRecord(&drawn);
  text.haslook = 1;
  text.postyp = static_cast<int16_t>(drawn.textposition);
  text.hsize = static_cast<int16_t>(drawn.arrowsize);
  text.hwidth = static_cast<int16_t>(drawn.arrowwidth);
  text.width = static_cast<int16_t>(drawn.thickness);
  text.autor = static_cast<int16_t>(drawn.autorotatetext);
  if (CCadApp* app = GetCadApp()) {
    dim3ddefaults record;
    // The record is filled first (1) and handed back after the changes (0), so fields that neither
    // the group nor the text size sets keep their values.
    app->Transfer3DDimensionDefaults(&record, 1);
    Dimension3DGroupToRecord(look, &record);
    record.textsize = text.size;
    app->Transfer3DDimensionDefaults(&record, 0);
  }
  iset3ddimdefs(GetZDoc(), &text);
  clearmsg();
}

bool C3DDoc::OnNewDocument() {
  if (!CKMDoc::OnNewDocument()) return false;
  zdoc_tag* z = GetZDoc();
  if (inew3ddoc(z) == 0) {
    ShowCoreError();
    return false;
  }
  ApplyDimensionDefaults();
  SetCoreKind(kKind3D);
  return true;
}

bool C3DDoc::AfterLoad(const std::string& path) {
  zdoc_tag* z = GetZDoc();
  char text[4097] = {};
  const bool has = igetitextvar(z, "UNI$", text) != 0;
  clearmsg();
  // Without "UNI$" the null gives millimetres, and "M" is put into the document so that the
  // variable exists from here on.
  const units3d units = unitsof3dfile(has ? text : nullptr);
  if (!has) isetitextvar(z, "UNI$", units.stored.c_str());
  if (!CKMDoc::AfterLoad(path)) return false;
  // Set after the base class's AfterLoad, so these values replace whatever it leaves in the two
  // fields.
  z->unitscale = units.factor;
  z->pointtol = units.tolerance;
  // An imported 3D drawing is read by its importer, not restored here.
  if (i3DImportFileType(qb::fromutf8(path).c_str()) != 0) return false;
  if (irestorefolded(z) == 0) {
    ShowCoreError();
    return false;
  }
  FixDimensionDefaults(AppDimensionDefaults().size);
  if (auto* view = dynamic_cast<C3DView*>(GetActiveKMView())) {
    view->ApplyViewModeDefaults(0, 0);
    view->SelectTool(kNullToolId);
  }
  SetCoreKind(kKind3D);
  isetfilename(z, qb::fromutf8(path).c_str());
  return true;
}

bool C3DDoc::OnSaveDocument(const std::string& path) {
  zdoc_tag* z = GetZDoc();
  zoutlinerec outlines{};
  iSetOrigFaceOutlines(z, &outlines);
  zview_tag* view = GetActiveCoreView();
  isavefoldvars(z, view != nullptr ? view : GetCoreView(), 1);
  // Decided from the scale, not from the text read at load: 1.0 gives "M", and 25.4 exceeds 1 by
  // 24.4 and gives "I".
  isetitextvar(z, "UNI$", z->unitscale - 1.0f < 0.005f ? "M" : "I");
  clearmsg();
  const bool saved = CKMDoc::OnSaveDocument(path);
  // Runs whether or not the save succeeded, or a failed save would leave the open document with
  // its outlines in stored form.
  iresetFaceOutlines(z, &outlines);
  return saved;
}

void C3DDoc::DetachFromDesign() {
  // The design's link is cleared only if it still points here; a design that has moved on to
  // another preview keeps that one.
  if (design_ != nullptr && design_->GetPreviewDocument() == this) design_->SetPreviewDocument(nullptr);
  design_ = nullptr;
}

void C3DDoc::OnCloseDocument() {
  zdoc_tag* z = GetZDoc();
  if (z->foldmodel != nullptr) {
    zview_tag* view = GetActiveCoreView();
    isavefoldanglesindes(z, view != nullptr ? view : GetCoreView());
    clearmsg();
  }
  // Must come before DetachFromDesign, which sets design_ to null.
  if (design_ != nullptr) design_->setmodified(true);
  DetachFromDesign();
  for (qb::desk::View* v : views())
    if (auto* k = dynamic_cast<CKMView*>(v)) k->CloseAllCloseUps();
  CKMDoc::OnCloseDocument();
}

bool C3DDoc::OpenAsSource(const std::string& path) {
  if (!OnOpenDocument(path)) return false;
  // Cuts after the last separator or drive colon, so "C:\\a\\box.Q3D" is restored under the name
  // "box.Q3D".
  const size_t cut = path.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  RunDocCommand("restore \"" + name + "\" update", nullptr);
  return true;
}

namespace {

bool startsnocase7(const std::string& path, const char* head) {
  if (path.size() < 7) return false;
  for (int i = 0; i < 7; ++i)
    if (std::tolower(static_cast<unsigned char>(path[static_cast<size_t>(i)])) != head[i]) return false;
  return true;
}

}  // namespace

bool C3DDoc::PromptSave3D(const std::string& title, const std::string& proposed, std::string* path, int* type) {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return false;
  PromptFileCall call;
  call.open = false;
  call.title = title;
  call.filename = proposed;
  call.flags = qb::kFileHideReadOnly;
  call.codes = {kFileType3D};
  call.kind = 1;
  *type = kFileType3D;
  if (!app->PromptFileName(path, type, call)) return false;
  // A type of 0 coming back from the prompt is taken as the 3D workspace type.
  if (*type == 0) *type = kFileType3D;
  return true;
}

bool C3DDoc::FileSave() {
  SetSavePath(kFileTypeNative, pathname());
  if (IsReadOnly()) {
    ShowText(std::string(qb::res::string(18497)), kMessageError);
    return false;
  }
  const std::string path = pathname();
  if (path.empty() || startsnocase7(path, "http://") || GetFileType() != kFileTypeNative)
    return FileSaveAs(std::string());
  return DoSave(path, true);
}

bool C3DDoc::FileSaveAs(const std::string& name) {
  std::string path = name;
  int type = kFileType3D;
  if (path.empty()) {
    std::string proposed = MakeFileName(2);
    const size_t colon = proposed.find(':');
    // In this mode the text up to the first colon is dropped from the proposal: "a:b" becomes "b".
    if (GetZDoc()->docmode == 4 && colon != std::string::npos) proposed = proposed.substr(colon + 1);
    if (!PromptSave3D(std::string(qb::res::string(61441)), proposed, &path, &type)) return false;
  }
  return SaveAsTarget(path, type);
}

bool C3DDoc::OnFileSaveCopyAs() {
  std::string path;
  int type = kFileType3D;
  if (!PromptSave3D("Save Copy As", MakeFileName(2), &path, &type)) return false;
  // Written as an export is: the document's own name, save type and
  // unsaved changes stay as they were.
  if (!WriteExportFile(type, path)) return false;
  if (CKMApp* app = GetKMApp()) app->AddToRecentFileList(path);
  return true;
}
