// The included design documents of a layout: design files read into
// embedded documents, designs included as one-ups, the replacing design of
// LREPLACE, the LAY.FIL<n> file records and the included files that changed
// on disk since they were included.
#include "core/mfg/includeddocs.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

const char* filepart(const char* path) {
  const char* p = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\' || *c == ':') p = c + 1;
  }
  return p;
}

// The message code of a failure kept while the clean-up runs.
struct keptcode {
  char code[6];
  keptcode() { std::memcpy(code, gwork->messagecode, 6); }
  void restore() const { std::memcpy(gwork->messagecode, code, 6); }
};

void setfilename(zdoc_tag* doc, const char* name) {
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", name);
}

}  // namespace

bool loaddesignfile(zdoc_tag* doc, const char* file) {
  if (doc->rootsection != nullptr) return true;
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", file);
  auto dir = static_cast<zwsdirectory*>(std::calloc(1, sizeof(zwsdirectory)));
  if (dir == nullptr) std::abort();
  std::snprintf(dir->filename, sizeof dir->filename, "%s", file);
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  restorebytype(doc, 0, kRestoreEmbedded, nullptr, nullptr, nullptr, nullptr, 0, 1, dir, 0, nullptr, text, &status);
  std::free(dir);
  setfilename(doc, filepart(file));
  if (msgok() && doc->rootsection == nullptr) setmsg("UFAINC");
  if (!msgok()) {
    // A file that broke off leaves nothing half read behind.
    keptcode kept;
    clearmsg();
    ideletetree_impl(&doc->rootsection);
    kept.restore();
    return false;
  }
  doc->loaded = 1;
  initenviron(doc, doc->rootsection, &doc->workenv);
  return true;
}

zdoc_tag* includedesignfile(zdoc_tag* layout, const char* file) {
  const char* name = filepart(file);
  zdoc_tag* existing = igetdocdata1_impl(layout, name);
  if (existing == layout || (existing != nullptr && existing->docchaintop == nullptr)) {
    setmsg("NEMBED");
    return nullptr;
  }
  zdoc_tag* doc = existing;
  if (doc != nullptr) {
    destroydoc(doc);
  } else {
    doc = addembeddoc(layout, name);
    if (doc == nullptr) {
      setmsg("UFANEX");
      return nullptr;
    }
    doc->usecount = 0;
  }
  if (!loaddesignfile(doc, file)) {
    if (existing == nullptr) {
      keptcode kept;
      clearmsg();
      deletedoc(doc);
      kept.restore();
    }
    return nullptr;
  }
  return doc;
}

void replacementname(char* name, int size) {
  char* dot = std::strrchr(name, '.');
  const char* slash = std::strrchr(name, '/');
  if (dot != nullptr && slash != nullptr && dot < slash) dot = nullptr;
  if (dot != nullptr && (dot[1] == 'M' || dot[1] == 'm') && (dot[2] == 'F' || dot[2] == 'f') &&
      (dot[3] == 'G' || dot[3] == 'g') && dot[4] == '\0')
    return;
  if (dot != nullptr) *dot = '\0';
  const size_t n = std::strlen(name);
  if (n + 4 < static_cast<size_t>(size)) std::memcpy(name + n, ".QRD", 5);
}

zdoc_tag* replacementdesign(zdoc_tag* layout, const char* file, bool split, bool /*regroup*/) {
  const char* name = filepart(file);
  zdoc_tag* existing = igetdocdata1_impl(layout, name);
  if (existing == layout || (existing != nullptr && existing->docchaintop == nullptr)) {
    setmsg("NEMBED");
    return nullptr;
  }
  zdoc_tag* doc = existing;
  if (doc == nullptr) {
    doc = addembeddoc(layout, name);
    if (doc == nullptr) {
      setmsg("UFANEX");
      return nullptr;
    }
    doc->usecount = 0;
  } else if (!split) {
    const int16_t uses = doc->usecount;
    destroydoc(doc);
    doc->usecount = uses;
  }
  if (split) return doc;
  const int16_t uses = doc->usecount;
  if (!loaddesignfile(doc, file)) {
    if (existing == nullptr) {
      keptcode kept;
      clearmsg();
      deletedoc(doc);
      kept.restore();
    }
    return nullptr;
  }
  doc->usecount = existing == nullptr ? 0 : uses;
  replacementname(doc->docfilename, static_cast<int>(sizeof doc->docfilename));
  doc->docchaintop = layout;
  return doc;
}

void copydesigninto(zdoc_tag* source, zdoc_tag* target, const char* file) {
  ideletetree_impl(&target->rootsection);
  if (source->rootsection != nullptr) target->rootsection = duplicatetree(source->rootsection, nullptr);
  target->unitscale = source->unitscale;
  // The settings a one-up is placed by come along.
  for (const char* v : {"SIDE", "GRAIN", "TYPES.CITEM"}) {
    float value = 0.0f;
    if (getrealvarbyname(source, v, &value) != 0) {
      definevarbyname(target, v);
      setrealvarbyname(target, v, value);
    }
  }
  char units[8] = {};
  if (gettextvarbyname(source, "UNI$", units, 4) != 0) {
    definevarbyname(target, "UNI$");
    settextvarbyname(target, "UNI$", units);
  }
  clearmsg();
  setfilename(target, filepart(file));
  target->usecount = 0;
  target->loaded = 1;
  if (target->rootsection != nullptr) initenviron(target, target->rootsection, &target->workenv);
}
