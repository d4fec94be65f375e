#include "app/docimport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/annotations.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/expressions.h"
#include "iface/files.h"
#include "iface/frame.h"
#include "iface/importtuning.h"
#include "iface/mfglayers.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/references.h"
#include "iface/workspace.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/mfglayers.h"
#include "ui/dialogs/importfiledlg.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

void warn(const std::string& text) { ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow); }

std::string sectionname(const zsechead* head) {
  std::string name(head->name, strnlen(head->name, sizeof head->name));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

int GetWorkspaceFileType(const std::string& path) {
  if (path.empty()) return 0;
  const std::string local = qb::toutf8(qb::fromutf8(path));
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // The classifier looks at the first bytes and may change the buffer.
  char head[1501] = {};
  const ssize_t got = ::pread(fd, head, 1500, 0);
  ::close(fd);
  if (got <= 0) return 0;
  const int type = igetwsptype(head);
  clearmsg();
  return type;
}

bool IsImportedWorkspaceType(int type) { return (type >= 3 && type <= 8) || type == 10 || type == 11 || type == 13 || type == 14; }

int ExchangeFileType(const std::string& path) {
  const int kind = GetWorkspaceFileType(path);
  return IsImportedWorkspaceType(kind) ? CKMDoc::FileTypeOfWorkspaceType(kind) : 0;
}

std::unique_ptr<CKMDoc> ImportFile(const std::string& path, int* epsfmode, int* error, bool inwindow,
                                   ImportedFileSetup* setup) {
  if (error != nullptr) *error = 0;
  const int kind = GetWorkspaceFileType(path);
  if (!IsImportedWorkspaceType(kind)) return nullptr;
  int mode = epsfmode != nullptr ? *epsfmode : -1;
  if (kind == 3) {
    if (!AskEpsfImportOptions(&mode)) {
      if (epsfmode != nullptr) *epsfmode = mode;
      return nullptr;
    }
    if (epsfmode != nullptr) *epsfmode = mode;
  }
  CImportFileDlg dialog(kind, path, !inwindow, mode, inwindow);
  auto cancelled = [&]() -> std::unique_ptr<CKMDoc> {
    if (epsfmode != nullptr) *epsfmode = 9;
    if (error != nullptr) *error = 1;
    return nullptr;
  };
  if (dialog.DoModal() != qb::kAnswerOk || dialog.Failed()) return cancelled();
  const CImportFileDlg::Parameters p = dialog.GetImportParameters();
  zdoc_tag* imported = p.document;
  if (imported == nullptr) return cancelled();
  // From here on the imported document is the flow's: it goes into the
  // new document, or is freed when that cannot be made.
  auto release = [&] {
    idestroydoc(imported);
    iinitdoc(imported);
  };
  CWaitCursorScope wait;
  clearmsg();
  const int post = ipostimporttune(imported, p.format.c_str(), dialog.Table(), p.attrs, p.mode, 0, p.steps);
  const bool nothing = msgis("IMPNON");
  const bool full = msgis("UILSPA");
  clearmsg();
  static constexpr uint32_t kPostWarnings[] = {18406, 29526, 29527, 29528};
  if (post >= 1 && post <= 4) warn(str(kPostWarnings[post - 1]));
  // The tuning matched none of the drawing's layers: the document still
  // comes, so that another tuning can be tried, but not as if all were well.
  if (nothing) warn(qb::toutf8(igeterrormsgshort("IMPNON")));
  // A layer that ran out of item numbers left the rest of its items out.
  if (full) warn(qb::toutf8(igeterrormsgshort("UILSPA")));
  for (zdoc_tag* d = imported; d != nullptr; d = d->docchainnext) {
    TranslateImportedOverlayNames(d, d->docmode == 5 ? false : p.mode == 1, kind);
    clearmsg();
  }
  const bool layout = p.mode == 1;
  std::unique_ptr<CKMDoc> doc;
  if (layout) {
    doc = std::make_unique<CMfgDoc>();
  } else {
    // A design like every other design of the program, so that a layout
    // can take it as a one-up; its records come from the drawing, not from
    // the installation's check.
    auto design = std::make_unique<CDesDoc>();
    design->SetMadeByCopy(true);
    doc = std::move(design);
  }
  doc->SetQuiet(true);
  doc->settitle(CKMDoc::FileNameOf(path));
  if (!doc->OnNewDocument()) {
    release();
    return cancelled();
  }
  doc->SetFileTypeFromWorkspaceType(kind);
  // The new document takes the imported records whole.
  zdoc_tag* core = doc->GetZDoc();
  const int corekind = doc->GetCoreKind();
  idestroydoc(core);
  icopyfiledoc(imported, nullptr, core);
  doc->SetCoreKind(corekind);
  std::memset(static_cast<void*>(imported), 0, sizeof *imported);
  iinitdoc(imported);
  core->loaded = 1;
  if (zview_tag* view = doc->GetCoreView()) irebinddocview(core, view);
  clearmsg();
  doc->SetPathName(path, false);
  const std::filesystem::path where(path);
  std::string base = where.stem().string();
  const std::string corename = CKMDoc::FolderOf(path) + base + str(layout ? 22609 : 22298);
  isetfilename(core, qb::fromutf8(corename).c_str());
  clearmsg();
  doc->SetQuiet(false);
  if (setup != nullptr) {
    setup->kind = kind;
    setup->layout = layout;
    setup->designunits = p.designunits;
    setup->scale = dialog.Scale();
    setup->fitsheet = layout;
  }
  return doc;
}

void FinishImportedView(CKMView* view, const ImportedFileSetup& setup) {
  if (view == nullptr) return;
  CKMDoc* doc = view->GetDocument();
  zdoc_tag* core = view->GetZDoc();
  if (doc == nullptr || core == nullptr) return;
  iinitcurrenv(core, view->GetZView());
  clearmsg();
  if (setup.fitsheet) {
    const float m = setup.designunits;
    FitSheetToLayout(core, doc, m, m, m, m, view);
    // The sheet the drawing brought is told when the chosen presses cannot
    // take it; the layout opens all the same.
    if (CKMApp* app = GetKMApp()) app->CheckSheetFitsPress(core);
  }
  if (std::fabs(setup.scale - 1.0f) > 1e-6f) {
    iupddimvalue(core, view->GetZView(), core->rootsection, nullptr);
    clearmsg();
  }
  view->ZoomToFit(false);
  const int k = setup.kind;
  if (k == 4 || k == 5 || k == 8 || k == 11 || k == 14) {
    if (CheckOneUpOverlays(view, setup.layout)) view->invalidate(true);
  }
  // A drawing from elsewhere says nothing of its side and grain: it takes
  // those of its parameter set, and one that does is checked against them.
  doc->CheckSideAndGrain(false, true);
  view->invalidate(true);
}

std::unique_ptr<CKMDoc> ImportExchangeFile(const std::string& path, int* type, int* result, bool prompting,
                                           ImportedFileSetup* setup, bool inwindow) {
  (void)prompting;
  if (result != nullptr) *result = 0;
  const int found = ExchangeFileType(path);
  if (type != nullptr) *type = found;
  if (found == 0) return nullptr;
  int mode = -1, error = 0;
  std::unique_ptr<CKMDoc> doc = ImportFile(path, &mode, &error, inwindow, setup);
  if (setup != nullptr) setup->epsfmode = mode;
  // Kept as graphics, a PostScript file is opened by the caller.
  if (doc == nullptr && result != nullptr) *result = mode == 9 ? 1 : 0;
  return doc;
}

void FitSheetToLayout(zdoc_tag* core, CKMDoc* doc, float left, float right, float bottom, float top, CKMView* view) {
  if (core == nullptr) return;
  zview_tag own{};
  zview_tag* cv = view != nullptr ? view->GetZView() : nullptr;
  const bool temporary = cv == nullptr;
  if (temporary) {
    iinitview(&own);
    iinitdocview(core, &own);
    cv = &own;
  }
  zsize_tag box{};
  bool have = igetl1size(core, &box) != 0;
  clearmsg();
  if (!have) {
    have = igetmfgsizeexsheet(core, cv, &box);
    clearmsg();
  }
  if (have && box.xmax >= box.xmin && box.ymax >= box.ymin) {
    // The one-ups: the sections of the layout other than the sheets.
    std::string list;
    int listed = 0;
    foreachsectionentry(core->rootsection, [&](zitemtree* n) {
      if (n->header == nullptr || listed >= 100) return;
      const std::string name = sectionname(n->header);
      if (name.rfind("SHEET", 0) == 0) return;
      const int number = n->firstnum / 100;
      if (number <= 0) return;
      list += (list.empty() ? "" : ",") + std::to_string(number);
      ++listed;
    });
    const float unit = core->unitscale > 0.0f ? core->unitscale : 1.0f;
    const float width = box.xmax - box.xmin + left + right;
    const float height = box.ymax - box.ymin + bottom + top;
    if (!list.empty()) {
      char text[256];
      std::snprintf(text, sizeof text, "trans sec : item %s level all from (%.6f, %.6f) pos (%.6f, %.6f)", list.c_str(),
                    (box.xmin + box.xmax) / 2.0f / unit, box.ymin / unit, width / 2.0f / unit, bottom / unit);
      int failed = 0;
      RunCommandLine(core, cv, text, &failed);
      clearmsg();
    }
    // The import leaves out a sheet that has nothing on it, and only a
    // sheet that is there takes the size: without one the layout would
    // have its size but no sheet to show it.
    zenviron found{};
    const bool sheet = igetsecenv(core, ":SHEET", &found) != 0 && found.node != nullptr;
    clearmsg();
    if (!sheet && cv->workenv.node == core->rootsection) {
      // Making the section enters it; the layout stays the work section.
      const zenviron viewwork = cv->workenv, docwork = core->workenv;
      int failed = 0;
      RunCommandLine(core, cv, "section SHEET", &failed);
      clearmsg();
      cv->workenv = viewwork;
      core->workenv = docwork;
    }
    isetirealvar(core, "LAY.SHT1.SIZEX", width / unit);
    isetirealvar(core, "LAY.SHT1.SIZEY", height / unit);
    ichangesheetsize(core, cv);
    clearmsg();
  }
  (void)doc;
  if (temporary) idestroyview(&own);
}

bool CheckOneUpOverlays(CKMView* view, bool mfg) {
  if (view == nullptr) return false;
  zdoc_tag* core = view->GetZDoc();
  zview_tag* cv = view->GetZView();
  if (core == nullptr || cv == nullptr) return true;
  auto holds = [&](zdoc_tag* d, int layer) {
    char name[16];
    if (layer == 0) std::snprintf(name, sizeof name, ":S");
    else std::snprintf(name, sizeof name, ":O%d", layer);
    const bool empty = iemptysec(d, name) != 0;
    clearmsg();
    return !empty;
  };
  auto table = std::make_unique<zoverlayuse>();
  if (mfg) {
    bool result = true;
    int32_t marks[25] = {};
    float n = 0.0f;
    if (igetirealvar(core, "LAY.N1UPS", &n) == 0) n = 0.0f;
    clearmsg();
    for (int k = 1; k <= static_cast<int>(n); ++k) {
      char var[40];
      std::snprintf(var, sizeof var, "LAY.FIL%d.ONAME$", k);
      std::string text(4097, '\0');
      if (igetitextvar(core, var, text.data()) == 0) {
        clearmsg();
        continue;
      }
      const std::string oneup = qb::fromutf8(NormaliseOneUpName(qb::toutf8(text.c_str())));
      zdoc_tag* d = igetdocdata1(core, oneup.c_str());
      clearmsg();
      if (d == nullptr) continue;
      std::memset(static_cast<void*>(table.get()), 0, sizeof *table);
      igetoverlaysused(d, nullptr, table.get());
      clearmsg();
      if (holds(d, 0)) result = false;
      for (int layer = 1; layer <= table->count && layer < kOverlaySlots; ++layer) {
        const int cls = table->kinds[layer];
        if (cls >= 1 && cls <= 25 && holds(d, layer)) marks[cls - 1] = 1;
      }
    }
    int32_t reported[25] = {};
    // The classes the layout view draws now: without its selection every
    // class would count as drawn and nothing would ever be added.
    icheckoneupoverlays(core, cv, &cv->viewfilter, reported, 25);
    clearmsg();
    for (int i = 0; i < 25; ++i)
      if (marks[i] != 0 && reported[i] != 0) return false;
    if (result) {
      for (int i = 0; i < 25; ++i) marks[i] = marks[i] != 0 || reported[i] != 0 ? 1 : 0;
      isetoneupoverlays(core, cv, &cv->viewfilter, marks, 25);
      clearmsg();
    }
    return result;
  }
  std::memset(static_cast<void*>(table.get()), 0, sizeof *table);
  igetoverlaysused(core, cv, table.get());
  clearmsg();
  int last = 0;
  for (int layer = 1; layer <= table->count && layer < kOverlaySlots; ++layer) {
    const bool full = holds(core, layer);
    if (full && table->shown[layer] != 0) return false;
    if (full) last = layer;
  }
  for (int layer = 1; layer <= last; ++layer) table->shown[layer] = 1;
  isetoverlaysused(core, cv, table.get());
  clearmsg();
  return true;
}

bool Is3DImportFile(const std::string& path, int* type) {
  const int t = i3DImportFileType(qb::fromutf8(path).c_str());
  if (type != nullptr) *type = t;
  return t != 0;
}
