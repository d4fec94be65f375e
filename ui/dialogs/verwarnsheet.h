// The sheet shown when a design saved by a later version is opened: what
// happened and both versions, the attributes this version does not know,
// and the command log lines concerned. It only informs: OK alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/controls/guilistctrl.h"

// One unknown attribute as the document's load passes it (46 bytes).
#pragma pack(push, 1)
struct zverwarnattr_tag {
  int16_t id;
  int16_t count;
  char description[42];
};
#pragma pack(pop)
static_assert(sizeof(zverwarnattr_tag) == 46);

class CVerWarnGeneralPage : public qb::desk::Dialog {
 public:
  CVerWarnGeneralPage() : qb::desk::Dialog(639) {}
  std::string text1, text2, text3;
  int kind = 0;
  int logstatus = 0;
  int savedversion = 0;  // the version × 100
  bool oninitdialog() override;
};

class CVerWarnAttrDetailPage : public qb::desk::Dialog {
 public:
  static constexpr int kMaxRecords = 17;
  CVerWarnAttrDetailPage() : qb::desk::Dialog(640) {}
  // Keeps at most the page's room of records.
  void SetRecords(int count, const zverwarnattr_tag* records);
  int RecordCount() const { return count_; }
  CGuiListCtrl& List() { return list_; }
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  CGuiListCtrl list_;
  int count_ = 0;
  zverwarnattr_tag records_[kMaxRecords] = {};
};

class CVerWarnLogFileDetailPage : public qb::desk::Dialog {
 public:
  CVerWarnLogFileDetailPage() : qb::desk::Dialog(641) {}
  int logstatus = 0;
  std::string logtext;
  std::string explanation;
  bool oninitdialog() override;
};

// The explanation of a log status, as the general page's third text and
// the log page give it.
std::string VersionLogStatusText(int logstatus, bool logpage);

class CVerWarnSheet : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kApplyId = 12321;
  static constexpr uint32_t kHelpId = 9;
  static constexpr uint32_t kFirstTabId = 3540;
  CVerWarnSheet();
  ~CVerWarnSheet() override;

  CVerWarnGeneralPage general;
  CVerWarnAttrDetailPage attributes;
  CVerWarnLogFileDetailPage log;

  // The pages in the sheet, in tab order, and the one shown.
  void AddPage(qb::desk::Dialog* page);
  void RemovePage(qb::desk::Dialog* page);
  const std::vector<qb::desk::Dialog*>& Pages() const { return pages_; }
  qb::desk::Dialog* ActivePage() const { return active_; }
  void ActivatePage(qb::desk::Dialog* page);
  // The tab of a page's place, null when there is none.
  qb::desk::Button* Tab(size_t index) const { return index < tabs_.size() ? tabs_[index].get() : nullptr; }

  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  void layout();
  std::vector<qb::desk::Dialog*> pages_;
  std::vector<std::unique_ptr<qb::desk::Button>> tabs_;
  qb::desk::Dialog* active_ = nullptr;
};

// Kind 1: the general and attribute pages; kind 2: the general and log
// pages; kind 0 all three. Runs the sheet modally.
int ShowVersionWarning(int kind, int savedversion, int attrcount, const zverwarnattr_tag* attrs, int logstatus,
                       const char* logtext);
