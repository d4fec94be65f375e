#include "app/mainframe.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/splash.h"
#include "platform/base/codepage.h"
#include "platform/qt/application.h"

bool ReadHandoverRecord(const qb::copydata& data, InstanceHandoverRecord* out) {
  if (data.data != kHandoverTag || data.size != sizeof(InstanceHandoverRecord) || data.bytes == nullptr) return false;
  InstanceHandoverRecord r;
  std::memcpy(&r, data.bytes, sizeof r);
  if (std::memchr(r.path, '\0', sizeof r.path) == nullptr) return false;
  if (out != nullptr) *out = r;
  return true;
}

CMainFrame* CMainFrame::Get() {
  qb::desk::Application* app = qb::desk::currentapp();
  return app != nullptr ? dynamic_cast<CMainFrame*>(app->mainwindow()) : nullptr;
}

void CMainFrame::RegisterWindowClass() {
  if (qb::desk::findclass(kMainFrameClass) != nullptr) return;
  qb::desk::windowclass cls;
  cls.name = kMainFrameClass;
  cls.style = qb::kClassDoubleClicks | qb::kClassHRedraw | qb::kClassVRedraw;
  qb::desk::registerclass(cls);
}

bool CMainFrame::precreatewindow(qb::desk::createparams& p) {
  RegisterWindowClass();
  p.classname = kMainFrameClass;
  return MdiFrame::precreatewindow(p);
}

intptr_t CMainFrame::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCopyData) {
    const auto* data = reinterpret_cast<const qb::copydata*>(lparam);
    return data != nullptr ? OnCopyData(*data) : 0;
  }
  if (message == kMsgHideSplash) {
    HideSplashScreen(500);
    return 0;
  }
  if (message == kMsgCloseDocument) {
    if (CKMApp* app = GetKMApp()) app->CloseDocument(reinterpret_cast<CKMDoc*>(lparam), false);
    return 0;
  }
  if (message == qb::kMsgClose) {
    // Every design is asked about its changes; one kept open keeps the
    // program running.
    if (CKMApp* app = GetKMApp(); app != nullptr && app->MainFrame() == this)
      for (const auto& w : app->OpenWindows())
        if (!w->Document()->SaveModified()) return 0;
  }
  return MdiFrame::windowproc(message, wparam, lparam);
}

intptr_t CMainFrame::OnCopyData(const qb::copydata& data) {
  InstanceHandoverRecord record;
  if (!ReadHandoverRecord(data, &record)) return 0;
  CKMApp* app = GetKMApp();
  if (app == nullptr || app->MainFrame() != this || record.path[0] == '\0') return 0;
  // A name with no file behind it only raised this instance.
  const std::string path = qb::toutf8(record.path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  return app->OpenDocumentFile(path) != nullptr ? 1 : 0;
}
