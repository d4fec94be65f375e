// Design-file locks as the program uses them: the owner record of this
// user and instance, the lock test with its texts, and the dialog that
// tells the user a design is being edited elsewhere.
#pragma once

#include <string>

#include "platform/base/lockfile.h"
#include "platform/qt/dialog.h"

// Owner: the user's display name; created: now; instance: this running
// program's identifier (empty without application object).
void FillLockForCurrentUser(qb::lockrecord* record);
// Whether the record names this running program instance.
bool IsOwnLock(const qb::lockrecord& record);
// "MM/DD/YYYY 于 hh:mm:ss" in local time.
std::string FormatLockTime(const qb::lockrecord& record);
// The lock test of a design path; a failure's message starts with the
// program's "cannot read the lock" text.
bool TestFileLock(const std::string& path, qb::lockrecord* record, bool* locked, std::string* message);

class CKMDoc;
// While a document writes a copy of itself: the group "AUTSV." with its
// title, path, core file name, file type and embedded-files folder.
void DefineSaveVariables(CKMDoc* doc);
void DeleteSaveVariables(CKMDoc* doc);

enum : int { kLockOpening = 1, kLockSavingAs = 2, kLockAddingToLayout = 3 };

class CFileInUseDlg : public qb::desk::Dialog {
 public:
  CFileInUseDlg(int mode, const std::string& path, const qb::lockrecord& record);
  bool oninitdialog() override;
  int Mode() const { return mode_; }
  const std::string& PathText() const { return pathtext_; }
  const std::string& HolderText() const { return holdertext_; }
  const std::string& ExplanationText() const { return explanation_; }

 private:
  int mode_;
  std::string pathtext_, holdertext_, explanation_;
};
