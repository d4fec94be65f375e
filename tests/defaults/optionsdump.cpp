// optionsdump: the checking tool of the option groups.
//
//   optionsdump [--load N] [--write FILE [--inch]] CLASS [ROW ...]
//
// Builds the whole defaults tree, records its key paths and destroys it, as
// start-up does; then builds CLASS on its own (no parent, the empty key
// name), with a row made by AddRow for each ROW when CLASS is a table, and
// loads it from source N when asked. Without --write it prints the group in
// pre-order, one line per item, fields parted by a tab:
//   G depth class keypath labelid corepath children     a group
//   H ...                                               a row's parameter set
//   V depth name kind current factory corepath labelid [choices]
// With --write it writes the group into a new document (millimetres, or
// inches with --inch) with force 1 and saves the document as a workspace.
// Exit status: 0, 1 when a load or the write failed (the reason on
// standard error), 2 for bad arguments or an unknown class.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/cmds/savecmd.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/startup.h"
#include "defaults/catalogue/classes.h"
#include "tests/defaults/groupclasses.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "korvid/settings.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"

#ifndef QB_DATA_DIR
#define QB_DATA_DIR "data"
#endif

namespace {

std::string number(const CCADDefault& v, uint32_t word) {
  char buf[64];
  if (v.IsFloat()) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    // The shortest decimal that reads back as the same float.
    const auto end = std::to_chars(buf, buf + sizeof buf - 1, f).ptr;
    *end = '\0';
  } else {
    std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(word));
  }
  return buf;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (size_t k = 0; k < list.size(); ++k) out += (k ? "|" : "") + list[k];
  return out;
}

void dump(CDefault* item, int depth, char tag) {
  if (item->IsGroup()) {
    CDefaultContainer* g = static_cast<CDefaultContainer*>(item);
    std::printf("%c\t%d\t%s\t%s\t%u\t%s\t%zu\n", tag, depth, g->ClassName(), g->GetKeyPath().c_str(),
                g->GetLabelId(), g->GetCoreVariableName().c_str(), g->Count());
    for (CDefault* child : g->Children()) dump(child, depth + 1, 'G');
    if (CParameterSetTableData* row = dynamic_cast<CParameterSetTableData*>(g))
      if (row->GetParameters() != nullptr) dump(row->GetParameters(), depth + 1, 'H');
    return;
  }
  const CCADDefault& v = *static_cast<CCADDefault*>(item);
  std::string current, factory;
  if (v.IsNumber()) {
    current = number(v, v.CurrentWord());
    factory = number(v, v.FactoryWord());
  } else if (v.IsText()) {
    current = v.GetText();
    factory = v.GetFactoryText();
  } else {
    current = joined(v.List());
    if (const CStringArrayDefault* list = dynamic_cast<const CStringArrayDefault*>(&v))
      factory = joined(list->FactoryList());
  }
  std::printf("V\t%d\t%s\t%s\t%s\t%s\t%s\t%u", depth, v.GetName().c_str(), DefaultKindName(v.Kind()),
              current.c_str(), factory.c_str(), v.GetCoreVariableName().c_str(), v.GetLabelId());
  if (const CRadioButtonDefault* radio = dynamic_cast<const CRadioButtonDefault*>(&v)) {
    std::string choices;
    for (size_t k = 0; k < radio->Choices().size(); ++k)
      choices += (k ? "," : "") + std::to_string(radio->Choices()[k]);
    std::printf("\t%s", choices.c_str());
  }
  std::printf("\n");
}

int usage() {
  std::fprintf(stderr, "usage: optionsdump [--load N] [--write FILE [--inch]] CLASS [ROW ...]\n");
  return 2;
}

// Writes the group into a new document and saves it; 0, else 1.
int writedocument(CDefaultContainer* group, const std::string& file, bool inch) {
  if (getenvsetting("ERRORFILE")[0] == '\0') setsettingoverride("ERRORFILE", QB_DATA_DIR "/messages.txt");
  if (getenvsetting("RECDEFS")[0] == '\0') setsettingoverride("RECDEFS", QB_DATA_DIR "/recdefs.bin");
  initcore();
  latedefaults();
  static zdoc_tag doc;
  static zview_tag view;
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  doc.loaded = 1;
  if (inch) {
    doc.unitscale = 25.4f;
    doc.savedunitscale = 25.4f;
  }
  setcurdoc(&doc);
  setcurview(&view);
  newemptydoc(&doc, "");
  resetdocworksection(&doc, &view);
  setdefaultdocview(&doc, &view);
  int status = 0;
  if (inch && settextvarbyname(&doc, "UNI$", "I") == 0) status = 1;
  if (status == 0 && group->WriteToDocument(&doc, 1) != 0) {
    std::fprintf(stderr, "optionsdump: %s\n", DefaultsErrorText().c_str());
    status = 1;
  }
  if (status == 0) {
    clearmsg();
    const std::string name = qb::fromutf8(file);
    if (savedesignwithembedded(&doc, name.c_str()) != 1) {
      std::fprintf(stderr, "optionsdump: cannot save %s\n%s\n", file.c_str(), std::string(gwork->messagecode, 6).c_str());
      status = 1;
    }
  }
  setdefaultdocview(nullptr, nullptr);
  setcurview(nullptr);
  setcurdoc(nullptr);
  idestroydoc_impl(&doc);
  freeview(&view);
  iend_core(0);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int load = 0;
  bool inch = false;
  std::string write;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--load" && i + 1 < argc) {
      char* end = nullptr;
      load = static_cast<int>(std::strtol(argv[++i], &end, 10));
      if (end == argv[i] || *end != '\0') return usage();
    } else if (a == "--write" && i + 1 < argc) {
      write = argv[++i];
    } else if (a == "--inch") {
      inch = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      words.push_back(a);
    }
  }
  if (words.empty() || (inch && write.empty())) return usage();
  qb::regSetSystemFolder(QB_DATA_DIR);

  // As start-up does: the whole tree, its key paths recorded, then gone.
  {
    CPlenorCADDefaults root(nullptr, "");
    CDefaultContainer::RegisterKeyPaths(&root);
  }

  CDefaultContainer* group = MakeDefaultsGroup(words[0]);
  if (group == nullptr) {
    std::fprintf(stderr, "optionsdump: unknown class %s\n", words[0].c_str());
    return 2;
  }
  int status = 0;
  if (words.size() > 1) {
    CTableDefaults* table = dynamic_cast<CTableDefaults*>(group);
    if (table == nullptr) {
      std::fprintf(stderr, "optionsdump: %s is not a table\n", words[0].c_str());
      delete group;
      return 2;
    }
    for (size_t k = 1; k < words.size(); ++k)
      if (table->AddRow(words[k]) == nullptr) {
        std::fprintf(stderr, "optionsdump: %s makes no row %s\n", words[0].c_str(), words[k].c_str());
        status = 1;
      }
  }
  if (load != 0 && group->Load(load, 1) != 0) {
    std::fprintf(stderr, "optionsdump: %s\n", DefaultsErrorText().c_str());
    status = 1;
  }
  if (write.empty()) {
    dump(group, 0, 'G');
  } else if (writedocument(group, write, inch) != 0) {
    status = 1;
  }
  delete group;
  std::fflush(stdout);
  return status;
}
