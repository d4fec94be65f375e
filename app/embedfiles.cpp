// Files a design carries inside its workspace file live in a folder of
// their own while it is open, where macros and commands find them, and go
// back into the file at every save.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/kmdoc.h"

#include <unistd.h>

#include "app/corecalls.h"
#include "core/lang/varstore.h"
#include "iface/cmdlogs.h"
#include "iface/docvars.h"
#include "iface/frame.h"
#include "iface/mfgtooling.h"
#include "iface/stdmenus.h"
#include "iface/undo.h"
#include "platform/base/resources.h"
#include "core/lang/message.h"
#include "iface/items.h"
#include "platform/base/codepage.h"
#include "ui/common/files/folderhelpers.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSearchLists = 3;
// An older release's format that is not written.
constexpr uint32_t kOldReleaseNotWritten = 29987;

}  // namespace

bool CKMDoc::EmbedFolderHasFiles() const {
  if (embedfolder_.empty()) return false;
  return !FolderHasNoFiles(embedfolder_);
}

void CKMDoc::SetEmbedSearch(bool on) {
  if (embedfolder_.empty()) return;
  const std::string folder = qb::fromutf8(embedfolder_);
  for (int list = 0; list < kSearchLists; ++list) {
    // Behind the program's own folders: a design's files are found, but
    // never in place of the installation's macros.
    if (on) iaddsearch(folder.c_str(), "", list, false);
    else iremovesearch(folder.c_str(), list);
  }
}

std::string CKMDoc::MakeEmbedFolder(const std::string& folder) {
  RemoveEmbedFolder();
  if (!folder.empty()) {
    embedfolder_ = folder;
  } else {
    std::string base = workingfolder_.empty() ? std::string(".") : workingfolder_;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    for (int i = 1; i <= 99999; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "EMB%05d", i);
      const std::string path = base + "/" + name;
      // Made only when it did not exist: another document's folder is never
      // shared.
      if (::mkdir(path.c_str(), 0700) == 0) {
        embedfolder_ = path;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  SetEmbedSearch(true);
  return embedfolder_;
}

void CKMDoc::RemoveEmbedFolder() {
  if (embedfolder_.empty()) return;
  SetEmbedSearch(false);
  DeleteFolderWithFiles(embedfolder_);
  embedfolder_.clear();
}

bool CKMDoc::IsOldFormatSaveType(int type) {
  switch (type) {
    case 8: case 9: case 10: case 22: case 23: case 24: case 25: case 28: case 29:
    case 33: case 34: case 36: case 37: case 70: case 71:
      return true;
    default:
      return false;
  }
}

std::string OldFormatLogWarning(int check) {
  auto str = [](uint32_t id) { return std::string(qb::res::string(id)); };
  if (check <= 0) return std::string();
  if (check == 9) return str(24020);
  if (check <= 8) return str(24011) + str(static_cast<uint32_t>(24011 + check));
  return str(21441) + str(static_cast<uint32_t>(21290 + check));
}

int OldFormatLevel(int type) {
  switch (type) {
    case 22: case 23: return 1;
    case 24: case 25: return 2;
    case 28: case 29: return 3;
    case 36: case 37: return 4;
    case 33: case 34: return 5;
    case 70: case 71: return 6;
    default: return 0;
  }
}

bool CKMDoc::SaveOldFormat() {
  const int type = savetype_;
  const int level = OldFormatLevel(type);
  const bool design = type == 22 || type == 24 || type == 28 || type == 33 || type == 70;
  const std::string target = oldformattarget_.empty() ? savepath_ : oldformattarget_;
  // The throw-away copy is a document of its own, read back from a native
  // save: what the old format drops is dropped there, never here.
  // (A copy that cannot be written fails the save as its own save does.)
  const std::string temp = SaveCopyToTemp();
  if (temp.empty()) return false;
  CKMDoc copy;
  copy.SetQuiet(true);
  const bool loaded = copy.OnOpenDocument(temp);
  ::unlink(temp.c_str());
  if (!loaded) return false;
  zdoc_tag* doc = copy.GetZDoc();
  zview_tag* view = copy.GetCoreView();
  // The copy is read back with the document's command log; only the formats
  // that carry rebuild information keep it, the others are written without.
  const bool keeplog = design || type == 36;
  if (!keeplog) iclearredo(doc, view, 1);
  auto run = [&](const std::string& command) {
    int failed = 0;
    const bool ok = RunCommandLine(doc, view, command, &failed);
    if (!ok && !quiet_)
      handler_->ShowMessage(std::string(qb::res::string(21660)) + command + "\n" +
                                qb::toutf8(igeterrormsg(igetlasterror())),
                            kMessageError, qb::kNoWindow);
    return ok;
  };
  // The command line is converted to the core's code page when it runs.
  const std::string quoted = "\"" + target + "\"";
  // The save's own fresh name beside the target: the core writes no file
  // over one that exists.
  if (!oldformattarget_.empty()) ::unlink(oldformattarget_.c_str());
  if (level != 0) {
    if (design) {
      const std::string reason = OldFormatLogWarning(icheckexportlogfile(doc, level));
      if (!reason.empty())
        handler_->ShowMessage(std::string(qb::res::string(22101)) + ":" + reason, kMessageWarning, qb::kNoWindow);
      if (icheckvarexists(doc, "MFG.") != 0) deletevarbyname(doc, "MFG.");
    }
    iConvertToOldTypes(level, doc);
    clearmsg();
    // The release formats of designs before 3.2x, and layouts of release 5
    // and before, are not written: the save fails with a message.
    if (design || (coredoc_.docmode == 3 && level <= 5)) {
      ShowText(std::string(qb::res::string(kOldReleaseNotWritten)), kMessageError);
      return false;
    }
    // A layout of release 1.6x and earlier carries its one-up's file name;
    // the standard file record gives it when the layout has none.
    if (type == 23) {
      std::string name;
      if (!copy.EvaluateText("CFN$", &name, nullptr) || name.empty()) {
        zstdcfnrec rec{};
        if (igetsetstdfileinfo(doc, 1, 0, &rec) != 0 && rec.kind == 6 && rec.file[0] != '\0') {
          std::string file(rec.file);
          if (file.back() == 'W') file.pop_back();
          definevarbyname(doc, "CFN$");
          isetitextvar(doc, "CFN$", file.c_str());
        }
      }
      clearmsg();
    }
    return run("save " + quoted + " REV " + std::to_string(level));
  }
  std::string command = "save " + quoted + " REV 1";
  if (type == 10) command += " old";
  if (copy.EvaluateReal("FOLD.NBASES") == 0.0f) idelfoldnbases(doc, nullptr);
  clearmsg();
  if (icheckvarexists(doc, "MFG.") != 0) deletevarbyname(doc, "MFG.");
  run("cha level 0 arrow dim to headtype 0 swidth 0 unittype 0 postype 0 format2 0");
  run("cha level 0 arrow to radius 0");
  if (copy.EvaluateReal("secexists(:PASTE)") > 0.0f) run("ds :PASTE");
  if (copy.EvaluateReal("secexists(:REBUILD)") > 0.0f) run("ds :REBUILD");
  clearmsg();
  return run(command);
}
