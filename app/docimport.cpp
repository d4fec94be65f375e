#include "app/docimport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "iface/documents.h"
#include "iface/files.h"
#include "iface/frame.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

// The drawing read into the document by the importer of its format: a DXF
// drawing through the core's restore, which hands it to the foreign-file
// import. The DDES, CFF2 and HPGL readers are not built yet.
bool runimporter(CKMDoc* doc, const std::string& path, int type) {
  clearmsg();
  if (type != 7) {
    setmsg("NOTIMP");
    return false;
  }
  // The drawing is restored into an empty workspace: the new design the
  // document started with goes first.
  zdoc_tag* core = doc->GetZDoc();
  idestroydoc(core);
  iinitdoc(core);
  const std::string name = qb::fromutf8(path);
  char text[kRestoreTextSize + 1] = {};
  int status = 0;
  int16_t failcode = 0, version = 0;
  int skipped = 0;
  const int r = irestore(nullptr, name.c_str(), nullptr, core, nullptr, nullptr, nullptr, 1, text, &status,
                         &failcode, &version, &skipped, nullptr, 0, nullptr, 0, nullptr);
  if (r == 0 || core->rootsection == nullptr) {
    char code[7] = {};
    std::memcpy(code, text, strnlen(text, 6));
    idestroydoc(core);
    iinitdoc(core);
    clearmsg();
    setmsg(code[0] != '\0' && code[0] != ' ' ? code : "UIFWSP");
    return false;
  }
  core->loaded = 1;
  if (zview_tag* view = doc->GetCoreView()) iinitdocview(core, view);
  return true;
}

}  // namespace

int ExchangeFileType(const std::string& path) {
  const std::string local = qb::toutf8(qb::fromutf8(path));
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // The classifier looks at the first bytes and may change the buffer.
  char head[1501] = {};
  const ssize_t got = ::pread(fd, head, 1500, 0);
  ::close(fd);
  if (got <= 0) return 0;
  // Workspace types of the classifier: 5 DDES, 4 DXF, 8 CFF2, 7 HPGL.
  switch (igetwsptype(head)) {
    case 5: return 2;
    case 4: return 7;
    case 8: return 14;
    case 7: return 19;
    default: return 0;
  }
}

std::unique_ptr<CKMDoc> ImportExchangeFile(const std::string& path, int* type, int* result, bool prompting) {
  if (result != nullptr) *result = 0;
  const int found = ExchangeFileType(path);
  if (type != nullptr) *type = found;
  if (found == 0) return nullptr;
  auto doc = std::make_unique<CKMDoc>();
  doc->SetQuiet(true);
  if (doc->OnNewDocument() && runimporter(doc.get(), path, found)) {
    doc->SetFileType(found);
    doc->SetQuiet(false);
    return doc;
  }
  // Whatever the importer left goes with the document.
  char code[7] = {};
  std::memcpy(code, gwork->messagecode, 6);
  doc.reset();
  if (result != nullptr) *result = 1;
  if (prompting) {
    std::string text(qb::res::string(61697));
    if (code[0] != ' ' && code[0] != '\0') text += "\n" + qb::toutf8(igeterrormsgshort(code));
    ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconError, qb::kNoWindow);
  }
  std::memcpy(gwork->messagecode, code[0] != '\0' ? code : "      ", 6);
  return nullptr;
}

bool Is3DImportFile(const std::string& path, int* type) {
  const int t = i3DImportFileType(qb::fromutf8(path).c_str());
  if (type != nullptr) *type = t;
  return t != 0;
}
