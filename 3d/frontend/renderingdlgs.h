// The rendering engine options of 3D views and the choice of the open 3D
// document into which a 3D document's designs are added.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/fold/fold3dtypes.h"
#include "platform/qt/dialog.h"

class C3DDoc;
class CKMView;

constexpr uint32_t kDlgRenderingOptions = 12239;
constexpr uint32_t kDlgAddToOpen3D = 12509;

// "3D渲染选项": Direct3D (0) or OpenGL (1), and whether bitmaps of 3D
// views are made with OpenGL; the caller stores the choice.
class C3DRenderingOptionsDlg : public qb::desk::Dialog {
 public:
  explicit C3DRenderingOptionsDlg(qb::desk::Window* parent = nullptr)
      : qb::desk::Dialog(kDlgRenderingOptions), parent_(parent) {}
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int engine = 1;
  bool openGLBitmaps = true;

 private:
  void readcontrols();
  qb::desk::Window* parent_;
};

// The rendering options of the program run from a view: the stored
// engine and bitmap switch offered, a changed choice stored and handed to
// the renderer.
void RunRenderingOptions(qb::desk::Window* parent);

// The open 3D documents, in the order the program holds them; tests give
// their own list.
std::vector<C3DDoc*> Open3DDocuments();
void SetOpen3DDocumentsHook(std::function<std::vector<C3DDoc*>()> hook);
// A 3D document's name: its path, else the name it would be saved under.
std::string Document3DName(const C3DDoc* doc);
// The name the core keeps for the document (empty when never saved).
std::string CoreFileName(C3DDoc* doc);
// The other open 3D documents (by the core's file name, letter case
// aside; two never saved count as the same).
std::vector<C3DDoc*> AddTargets(C3DDoc* self);
// The open 3D document of the name, letter case aside; null when none.
C3DDoc* FindOpen3DDocument(const std::string& name);
// The frame of the document's window made the active one.
void ActivateDocumentFrame(C3DDoc* doc);
// What the core's add of folded designs takes from their document.
z3daddrec* FoldedSourceOf(C3DDoc* doc);
// "file - folder\" of a path.
std::string NameAndFolderText(const std::string& path);

// "增加至打开的3D": the open 3D documents other than the view's, one
// line each; chosenName is the chosen document's name after OK.
class CAddToOpen3DDlg : public qb::desk::Dialog {
 public:
  CAddToOpen3DDlg(qb::desk::Window* parent, CKMView* view)
      : qb::desk::Dialog(kDlgAddToOpen3D), parent_(parent), view(view) {}
  bool oninitdialog() override;
  void onok() override;
  void CollectNames();
  void FillList();
  const std::string* FindName(const std::string& name) const;

  std::vector<std::string> names;
  std::string chosenName;
  // The entries' item data: indexes into names (-1 none), by list position.
  std::vector<int> entrydata;

 private:
  qb::desk::Window* parent_;
  CKMView* view;
};
