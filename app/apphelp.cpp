// The application's about box and help commands, and the view's feedback
// command.
#include "app/aboutdlg.h"
#include "app/cadview.h"
#include "app/feedbackdlg.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/webhelp.h"
#include "platform/base/winstyles.h"

void CKMApp::OnAppAbout() {
  CAboutDlg dialog;
  dialog.domodal(mainwindow());
}

void CKMApp::OnHelpGuide() {
  if (!OpenHelpGuide("adminguide")) ShowAppMessageBoxById(28175, qb::kBoxOk, qb::kNoWindow);
}

void CKMApp::OnProductWebSite() { OpenUrlInBrowser(GetProductWebSiteUrl()); }

void CKMApp::OnKnowledgeBase() {
  const std::string address = GetKnowledgeBaseUrl();
  if (CheckUrlReachable(address)) OpenUrlInBrowser(address);
  else ShowAppMessageBoxById(28364, qb::kBoxOk, qb::kNoWindow);
}

void CKMView::OnFeedback() {
  CMainFrame* main = CMainFrame::Get();
  CStageBar* bar = main != nullptr ? main->GetStageBar() : nullptr;
  if (bar != nullptr) bar->SetFeedbackButtonState(true);
  CFeedbackDlg dialog;
  dialog.domodal(this);
  if (bar != nullptr) bar->SetFeedbackButtonState(false);
}

void CKMView::OnDesignCheck() {
  CMainFrame* main = CMainFrame::Get();
  if (main == nullptr) return;
  CDesignCheckState& check = main->DesignCheck();
  if (check.View() == nullptr) check.SetView(this, false);
  check.ShowDialog(!check.IsDialogVisible(), main);
}

void CKMView::OnUpdateDesignCheck(qb::desk::CommandUI& ui) {
  // Before the window is first made the item keeps its state.
  CMainFrame* main = CMainFrame::Get();
  if (main == nullptr || main->DesignCheck().Dialog() == nullptr) return;
  ui.setcheck(main->DesignCheck().IsDialogVisible() ? 1 : 0);
}
