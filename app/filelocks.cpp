#include "app/filelocks.h"

#include <ctime>

#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "iface/docvars.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

}  // namespace

void FillLockForCurrentUser(qb::lockrecord* record) {
  record->owner = qb::lockownername();
  record->created = static_cast<int64_t>(std::time(nullptr));
  CCadApp* app = GetCadApp();
  record->instance = app != nullptr ? app->GetGuidText() : std::string();
}

bool IsOwnLock(const qb::lockrecord& record) {
  CCadApp* app = GetCadApp();
  return record.instance == (app != nullptr ? app->GetGuidText() : std::string());
}

std::string FormatLockTime(const qb::lockrecord& record) {
  const std::time_t t = static_cast<std::time_t>(record.created);
  std::tm local{};
  localtime_r(&t, &local);
  char date[32], time[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return std::string(date) + " " + str(18465) + " " + time;
}

bool TestFileLock(const std::string& path, qb::lockrecord* record, bool* locked, std::string* message) {
  std::string detail;
  if (qb::testfilelock(path, record, locked, &detail)) return true;
  if (message != nullptr) *message = str(18463) + " - " + detail;
  return false;
}

CFileInUseDlg::CFileInUseDlg(int mode, const std::string& path, const qb::lockrecord& record)
    : Dialog(27889), mode_(mode), pathtext_(path) {
  holdertext_ = record.owner + " " + str(18464) + " " + FormatLockTime(record);
  explanation_ = str(mode == kLockOpening ? 18466 : mode == kLockSavingAs ? 18467 : 18468);
}

bool CFileInUseDlg::oninitdialog() {
  setdlgitemtext(7295, pathtext_);
  setdlgitemtext(7296, holdertext_);
  setdlgitemtext(5796, explanation_);
  if (mode_ == kLockOpening) setdlgitemtext(qb::kAnswerOk, str(18469));
  if (mode_ == kLockSavingAs)
    if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) ok->showwindow(qb::kShowHide);
  return true;
}

void DefineSaveVariables(CKMDoc* doc) {
  zdoc_tag* z = doc->GetZDoc();
  // Setting a variable does not make it: the group and each of its
  // variables are defined first.
  idefinevariable(z, "AUTSV.");
  auto text = [z](const char* name, const std::string& value) {
    idefinevariable(z, name);
    isetitextvar(z, name, value.c_str());
  };
  text("AUTSV.TITLE$", qb::fromutf8(doc->title()));
  text("AUTSV.PATH$", qb::fromutf8(doc->pathname()));
  text("AUTSV.IFLNM$", z->docfilename);
  idefinevariable(z, "AUTSV.RESTYP");
  isetirealvar(z, "AUTSV.RESTYP", static_cast<float>(doc->GetFileType()));
  if (!doc->EmbedFolder().empty()) text("AUTSV.EMDIR$", qb::fromutf8(doc->EmbedFolder()));
}

void DeleteSaveVariables(CKMDoc* doc) { ideleteivar(doc->GetZDoc(), "AUTSV."); }
