#include "app/docsaveconfig.h"

#include "platform/base/winstyles.h"

void CKMDocSaveConfiguration::Refresh() {
  if (!enabled_) return;
  auto loaded = std::make_unique<CStartupDatabaseOptions>();
  if (loaded->Load(kOptionSystemThenUser) != 0) {
    if (handler_ != nullptr) handler_->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
    options_ = std::make_unique<CStartupDatabaseOptions>();
    return;
  }
  options_ = std::move(loaded);
}
