// Runs arbitrary bytes as a report template onto the temporary output of a
// small host design: the template is restored with its command log, which
// the run replays, and its file windows and calc texts are filled from the
// host as the only source. The run must end with a page or an error text,
// never leave the host's output half replaced, and leave no message code.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/reportpages.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

void writefile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

zdoc_tag* newdoc(zview_tag** view) {
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  auto* v = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  initdoc(doc);
  iinitview_impl(v);
  *view = v;
  return doc;
}

void freeboth(zdoc_tag* doc, zview_tag* view) {
  freeview(view);
  destroydoc(doc);
  std::free(doc);
  std::free(view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/reportrun_fuzz_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    path = std::string(tmpl) + "/R.QRD";
    std::atexit([] {
      std::remove(path.c_str());
      ::rmdir(path.substr(0, path.rfind('/')).c_str());
    });
  }
  writefile(path, data, size);

  // The host: one line in its output section.
  zview_tag* hostview = nullptr;
  zdoc_tag* host = newdoc(&hostview);
  host->loaded = 1;
  host->rootsection = newnamedtreenode("");
  initenviron(host, host->rootsection, &host->workenv);
  initenviron(host, host->rootsection, &hostview->workenv);
  zitemtree* out = newnamedtreenode("TEMPOUTPUT");
  addsectionnode(out, "TEMPOUTPUT", kTempOutputNumber, host->rootsection);
  out->header->classcode = kTempOutputClass;
  zlineitem* l = newlinexy(0, 0, 10, 5);
  l->itemnum = 100;
  l->typecode = 1;
  additemnode(host, l, out, nullptr);

  zview_tag* repview = nullptr;
  zdoc_tag* rep = newdoc(&repview);
  setcurdoc(rep);
  setcurview(repview);
  clearmsg();
  const int restored = restoredesignfile(rep, path.c_str(), 1);
  clearmsg();
  gwork->pendingcode[0] = ' ';
  if (restored != 0 && rep->rootsection != nullptr) {
    bindviewtodoc(rep, repview);
    setcurdoc(host);
    setcurview(hostview);
    zreportsource source;
    source.doc = host;
    source.view = hostview;
    std::vector<zreportsource*> sources{&source};
    const float scales[3] = {0.5f, 1.0f, 2.0f};
    char error[132] = {};
    float enlargement = 0;
    int uses = 0;
    zitemtree* page = irunreport_impl(rep, repview, &sources, nullptr, nullptr, nullptr, nullptr, 1,
                                      const_cast<float*>(scales), 3, 1.0f, 1.0f, &uses, 0, nullptr, &enlargement,
                                      error);
    if (!msgok()) __builtin_trap();
    if (getcurdoc() != host) __builtin_trap();
    if (page == nullptr && error[0] == '\0') __builtin_trap();
    if (page != nullptr) {
      if (!(enlargement >= 1.0f - 0.01f)) __builtin_trap();
      placereporttree(page);
      zenviron env{};
      if (igetsecenv_impl(host, ":TEMPOUTPUT", &env) == 0 || env.node != page) __builtin_trap();
    }
    clearmsg();
    gwork->pendingcode[0] = ' ';
  }
  setcurdoc(nullptr);
  setcurview(nullptr);
  // A page may place designs embedded in the template: the template is
  // kept for as long as the host shows its page.
  freeboth(host, hostview);
  freeboth(rep, repview);
  return 0;
}
