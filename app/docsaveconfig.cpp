#include "app/docsaveconfig.h"

#include "platform/base/winstyles.h"

void CKMDocSaveConfiguration::Refresh() {
  if (!enabled_) return;
  CStartupDatabaseOptions loaded;
  if (loaded.Load(kOptionSystemThenUser) != 0) {
    if (handler_ != nullptr) handler_->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
    options_ = CStartupDatabaseOptions();
    return;
  }
  options_ = loaded;
}
