// The folded-design document (".Q3D"): a common document whose core record
// holds a 3D state. It never asks to be saved when it closes; the fold
// angles of its designs go back into the design documents they came from.
#pragma once

#include <string>

#include "app/kmdoc.h"

// The file-extension code of a 3D workspace file.
constexpr int kFileType3D = 12;

// The unit of a stored 3D file from its "UNI$" text (null when it has
// none): inches for "I" in either case, millimetres otherwise; stored is
// the text the file keeps ("M" for a file that had none).
struct units3d {
  float factor;
  float tolerance;
  std::string stored;
};
units3d unitsof3dfile(const char* uni);
// A 3D dimension text size below 0.05 stands for none: the fallback, or
// 5.08 when the fallback is below 0.05 too.
float dimtextsize3d(float size, float fallback);

class CDimensionDefaults3D;
struct dim3ddefaults;
// The look of new 3D dimensions from the 3D dimension group, by position;
// the text size is left as it is.
void Dimension3DGroupToRecord(const CDimensionDefaults3D& group, dim3ddefaults* record);

class C3DDoc : public CKMDoc {
 public:
  C3DDoc();
  // The renderer lets go of the document's graphics, which it may still
  // hold as the last document drawn.
  ~C3DDoc() override;
  int KindCode() const override { return kKind3D; }
  bool OnNewDocument() override;
  // A preview never asks: its fold goes back into its design, which is the
  // one asked about. A 3D file of the user's own is asked about like a
  // design, or its changes would be thrown away without a word.
  bool SaveModified() override { return design_ != nullptr || CKMDoc::SaveModified(); }
  // The reshaped faces go into the file in their stored form and the fold
  // state into the fold variables; the live outlines come back after.
  bool OnSaveDocument(const std::string& path) override;
  // The fold angles written back into the open design documents (the
  // previewed design marked modified), the link to it dropped, the
  // close-ups gone.
  void OnCloseDocument() override;
  // File > Save: a read-only document says so first; a document without a
  // path of its own, from the web or read from another type asks for one.
  bool FileSave() override;
  // Offers the 3D workspace type alone; a given name is saved as one.
  bool FileSaveAs(const std::string& name) override;
  // Writes the document to the chosen file and keeps its own name, title
  // and changes; the copy joins the recent files once written.
  bool OnFileSaveCopyAs() override;
  // Opens a 3D file whose designs another 3D document takes over.
  bool OpenAsSource(const std::string& path);
  // The design a preview was made from (not owned), and its back-link.
  void SetDesignDocument(CKMDoc* design) { design_ = design; }
  CKMDoc* GetDesignDocument() const { return design_; }
  void DetachFromDesign();
  void ForgetDesign(CKMDoc* design) override {
    if (design_ == design) design_ = nullptr;
  }
  // The quality level chosen last (-1 never) and whether the view options
  // show the advanced quality lists (a tool setting of the document, which
  // starts from the view mode options).
  int qualitylevel = -1;
  bool AdvancedQuality() { return GetToolMemory().viewmode3d != 0; }
  void SetAdvancedQuality(bool on) { GetToolMemory().viewmode3d = on ? 1 : 0; }

 protected:
  bool AfterLoad(const std::string& path) override;

 private:
  void FixDimensionDefaults(float fallback);
  // A new document's dimension defaults: the 2D and the 3D dimension groups
  // into the application's 3D records, the text part handed to the core.
  void ApplyDimensionDefaults();
  // The save dialog over the 3D workspace type; false when cancelled.
  bool PromptSave3D(const std::string& title, const std::string& proposed, std::string* path, int* type);
  // The core's last error through the document's own message handler.
  void ShowCoreError();
  CKMDoc* design_ = nullptr;
};
