// A document's record of the database save options, read again at the
// start of every save of a document made while the program runs.
#pragma once

#include <memory>

#include "app/msgboxes.h"
#include "app/options.h"

class CKMDocSaveConfiguration {
 public:
  void Enable() { enabled_ = true; }
  bool Enabled() const { return enabled_; }
  // Reloads the options (system, then the user's); a group that cannot be
  // read keeps its factory values and the reason goes to the handler.
  void Refresh();
  const CStartupDatabaseOptions& Options() const { return *options_; }
  void SetHandler(CMessageHandler* handler) { handler_ = handler; }

 private:
  bool enabled_ = false;
  std::unique_ptr<CStartupDatabaseOptions> options_ = std::make_unique<CStartupDatabaseOptions>();
  CMessageHandler* handler_ = nullptr;
};
