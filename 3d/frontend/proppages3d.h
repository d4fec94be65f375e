// The 3D pages of the selection property sheet: which pages a fill for a
// 3D view shows, the sheet's OK step for them, the question asked before a
// change reaches copies that are not all selected, and the bounding-box
// page.
#pragma once

#include <memory>

#include "platform/qt/dialog.h"
#include "ui/props/guipropsheet.h"

struct zdoc_tag;
class C3DView;
class C3DBoundBoxProp;
class C3DDimProp;
class C3DColorProp;
class C3DBoardProp;
class C3DTextureProp;
class C3DPapersProp;

// The 3D branch of the sheet. The application keeps one (installed with
// the 3D windows); it owns the 3D pages it made.
class C3DSheetPages : public CSheet3DBranch {
 public:
  C3DSheetPages();
  ~C3DSheetPages() override;
  void Update(CGuiPropSheet* sheet, CKMView* view) override { Update3DPages(sheet, view); }
  void Remove(CGuiPropSheet* sheet) override { RemovePages(sheet); }
  void ForgetView(const CKMView* view) override;

  void Update3DPages(CGuiPropSheet* sheet, CKMView* view);
  // Every 3D page out; the message page in.
  void ShowEmptyPage(CGuiPropSheet* sheet);
  // The OK step of the 3D pages (Enter in a page): the sheet closes as
  // with its OK button.
  void OnPageOK(CGuiPropSheet* sheet);
  // Whether the sheet may close with a 3D page on top; when it may, the
  // selection's highlight is brought up to date first.
  bool AcceptOK();
  // Whether the sheet's OK may act at all; a page that sends a pending
  // change on OK asks this before it sends.
  bool MayClose() const { return okBlocked == 0 && okEnabled != 0; }

  C3DBoundBoxProp* BoundBoxPage() const { return bboxPage.get(); }
  C3DDimProp* DimPage() const { return dimPage.get(); }
  C3DColorProp* ColorPage() const { return colorPage.get(); }
  C3DBoardProp* BoardPage() const { return boardPage.get(); }
  C3DTextureProp* TexturePage() const { return texturePage.get(); }
  C3DPapersProp* PapersPage() const { return papersPage.get(); }
  // The view the sheet was last filled for while it is a live 3D view.
  C3DView* GetView() const;

  int okBlocked = 0;
  int okEnabled = 1;
  int copiesChoice = -1;  // -1 not asked, 0 change all copies, 1 independent copies

 private:
  void RemovePages(CGuiPropSheet* sheet);
  CKMView* view = nullptr;
  std::unique_ptr<C3DBoundBoxProp> bboxPage;
  std::unique_ptr<C3DDimProp> dimPage;
  std::unique_ptr<C3DColorProp> colorPage;
  std::unique_ptr<C3DBoardProp> boardPage;
  std::unique_ptr<C3DTextureProp> texturePage;
  std::unique_ptr<C3DPapersProp> papersPage;
  // Made when missing, refreshed and added at the end when absent.
  template <class Page>
  Page* Show(CGuiPropSheet* sheet, std::unique_ptr<Page>& page);
};

// The branch the program installed, or null.
C3DSheetPages* Get3DSheetPages();
void Install3DSheetPages();
void Remove3DSheetPages();

// Asks before a change to the selected designs reaches copies that are not
// all selected; false when the user cancelled. With the pages given, an
// answer to change all copies holds for the rest of their fill.
bool ConfirmAllCopies(zdoc_tag* doc, C3DSheetPages* pages);

// The 3D pages' shared pieces: an edit of a dialog that tells the dialog
// (kNotifyEditKillFocus) when it loses the focus or takes Enter, and the
// view of a sheet while it is a live 3D view.
void TellOnLeave(qb::desk::Dialog* dialog, uint32_t id);
C3DView* Live3DView(CKMView* view);

// The copies question (dialog 12454): choice 0 change all copies, 1 make
// independent copies.
class C3DCopiesSelWarning : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kTemplate = 12454;
  C3DCopiesSelWarning(int total, int selected) : qb::desk::Dialog(kTemplate), total_(total), selected_(selected) {}
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int choice = 0;

 private:
  int total_, selected_;
};

// The bounding-box page (dialog 1062): the selection's size, its preview
// under a scale factor, the scaling of glued designs and the dimple
// percentage.
class C3DBoundBoxProp : public CGuiPropPage {
 public:
  static constexpr uint32_t kTemplate = 1062;
  static constexpr uint32_t kX = 2436, kY = 2437, kZ = 2438, kGroup = 6072, kScaleText = 6074, kScale = 2460,
                            kApply = 1004, kDimpleText = 6130, kDimple = 2439;
  explicit C3DBoundBoxProp(CGuiPropSheet* sheet) : CGuiPropPage(kTemplate, sheet) {}
  int Kind() const override { return 35; }
  bool oninitdialog() override;
  bool ValidateAndApply() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void Refresh();
  void ShowSizes(float factor);
  C3DView* GetView() const;
  // The handlers.
  void OnScaleChosen();
  void OnScaleTyped();
  void OnApply();
  void OnDimple();
};
