// Reading a menu table file: the search path, the boxes of a table that
// cannot be read and the warning dialog.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <QListWidget>

#include "app/menutable.h"
#include "app/menutablewarn.h"
#include "app/msgboxes.h"
#include "platform/base/paths.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/filepaths.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// A table is a few kilobytes; anything far larger is not one.
constexpr std::streamoff kLargestTable = 16 << 20;

int causeoferrno(int e) {
  switch (e) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case EBADF: return 6;
    case EIO: return 10;
    case ENOSPC: return 13;
    default: return 1;
  }
}

bool quietreal(const std::string& text, float* value) {
  int failed = 0;
  const float v = EvalReal(text, &failed);
  if (failed != 0) return false;
  *value = v;
  return true;
}

}  // namespace

CTableWarn::CTableWarn(std::string heading, std::vector<std::string> warnings)
    : qb::desk::Dialog(136), heading_(std::move(heading)), warnings_(std::move(warnings)) {}

bool CTableWarn::oninitdialog() {
  setdlgitemtext(1005, heading_);
  qb::desk::Window* w = getdlgitem(1002);
  if (auto* list = w != nullptr ? qobject_cast<QListWidget*>(w->widget()) : nullptr)
    for (const std::string& line : warnings_) list->addItem(QString::fromStdString(line));
  return true;
}

std::string TableFileErrorText(int cause) {
  return cause >= 1 && cause <= 14 ? str(22298 + static_cast<uint32_t>(cause)) : std::string();
}

bool CTable::Read(const std::string& name, bool showmessages, int* fileerror) {
  int spare = 0;
  int* cause = fileerror != nullptr ? fileerror : &spare;
  *cause = 0;
  warnings_.clear();
  std::string path;
  if (!FindTextFileOnSearchPath(name, &path)) path = name;
  // The search list names folders the Windows way.
  std::ifstream in(qb::resolvepath(path));
  std::string text;
  if (in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > kLargestTable) {
      in.close();
      errno = EIO;
    } else {
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str();
    }
  }
  if (!in.is_open()) {
    *cause = causeoferrno(errno);
    if (showmessages)
      ShowMessageBox(str(21643) + " - " + path + "\n" + TableFileErrorText(*cause), str(21644),
                     qb::kBoxOk | qb::kBoxIconError, qb::kNoWindow);
    return false;
  }
  if (!Parse(text, quietreal)) {
    if (showmessages)
      ShowMessageBox(str(21645) + " - " + path, str(21644), qb::kBoxOk | qb::kBoxIconError, qb::kNoWindow);
    return false;
  }
  if (!warnings_.empty() && showmessages) {
    CTableWarn dialog(str(21647) + path, warnings_);
    dialog.domodal();
  }
  return true;
}
