// Restores arbitrary bytes as a workspace file into a fresh document (with
// and without its command log and standard list), and copies records out of
// the same bytes: a copy that fails leaves the target document as it was.
// The same bytes are also spliced into a saved 3D document as the area of
// one of the 3D keys (23 to 31), read as a file of one of the versions whose
// layouts differ. A file that records included designs is opened as a sheet
// layout and asked what a layout is asked, turned over and scanned. The
// stripping board repairs run on every restored document. The stored
// variables are also walked as the layer list of a layout walks them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/ws/wssave.h"

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/layoutqueries.h"
#include "core/mfg/layoutside.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "core/ws/wslog.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wsvarlist.h"
#include "korvid/context.h"

namespace {

// A saved 3D document with every 3D area.
std::vector<uint8_t> template3d(const std::string& folder) {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  newfolddocument(doc, true);
  z3dscene& s = doc->foldmodel->scene;
  z3dmodel model;
  model.name = "M";
  z3dmesh mesh;
  mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.indices = {0, 1, 2};
  mesh.offsets = {0, 3};
  mesh.hasvectors = 1;
  mesh.vectors = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  model.meshes.push_back(mesh);
  s.models.push_back(model);
  zfolddesign placed;
  placed.model = 1;
  s.designs.push_back(placed);
  zfolddesign folded;
  folded.faces.resize(2);
  folded.faces[0].marker = 1;
  folded.folds.resize(1);
  folded.folds[0].ext[0] = 1.0f;
  folded.labels1.resize(1);
  s.designs.push_back(folded);
  zanimation anim;
  anim.frames.resize(2);
  zanimgroup group;
  group.folds.push_back({2, 1, 0.5f, 0.0f, 0.0f});
  anim.groups1.push_back(group);
  s.animations.push_back(anim);
  const std::string path = folder + "/T.Q3D";
  savedesignfile(doc, path.c_str(), 0);
  clearmsg();
  freedoc(doc);
  std::free(doc);
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

// Every answer of a layout's queries is a count, -1 or 0; nothing may leave
// more than a code behind.
void asklayout(zdoc_tag* doc) {
  doc->docmode = 3;
  float w, h, l, r, b, t, x, y, a;
  igetsheetdefined(doc, &w, &h);
  igetsheettrim(doc, &l, &r, &b, &t);
  const int n = igetnumberup(doc);
  if (n < 0 || n > 100000) __builtin_trap();
  for (int station = 0; station <= 3; ++station) {
    int file = 0, item = 0;
    char m = 0;
    igetstationposition(doc, station, &file, &item, &x, &y, &a, &m);
  }
  const int files = igetnembeddesigns(doc);
  char name[4096];
  for (int i = 0; i <= 2; ++i) {
    igetembeddesname(doc, i, name);
    igetembednprtitems(doc, i);
    igetembedprtnumberup(doc, i, 1);
    zitem* scan = nullptr;
    const int count = iinitembeddesignlinescan(doc, i, 1, i == 2 ? 4 : 0, &scan);
    if (count > 10000 && i == 2) __builtin_trap();
    idelitemlist_impl(&scan);
  }
  (void)files;
  zitem* scan = nullptr;
  iinitdesignlinescan(doc, 1, 9, &scan);
  idelitemlist_impl(&scan);
  clearmsg();
  setdesignsides(doc, 1);
  reverselayoutvars(doc, false);
  reverselayoutvars(doc, false);
  imakesheet_impl(doc);
  clearmsg();
  iFixNumberUp(doc);
  clearmsg();
}

void restorebytes(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  clearmsg();
  restoredesignfile(doc, path.c_str());
  clearmsg();
  // The restore has repaired the stripping boards; they are repaired once
  // more, as the front end may ask, over whatever the bytes left.
  if (doc->rootsection != nullptr) {
    ifixLowerBoard_impl(doc);
    ifixUpperBoard_impl(doc);
    clearmsg();
  }
  if (varexists(doc, "LAY.N1UPS")) asklayout(doc);
  clearmsg();
  gwork->pendingcode[0] = ' ';
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
}

// The template with the input as the area of one 3D key: the key's entry
// points past the file's end, where the input is appended.
void splice3d(const std::vector<uint8_t>& base, const std::string& path, const uint8_t* data, size_t size) {
  if (base.size() < 1024 || size < 2) return;
  static const int16_t versions[4] = {11000, 10800, 10500, 10012};
  const int key = 23 + data[0] % 9;
  std::vector<uint8_t> file = base;
  file[10] = static_cast<uint8_t>(versions[data[1] % 4] >> 8);
  file[11] = static_cast<uint8_t>(versions[data[1] % 4] & 0xFF);
  auto get32 = [&](size_t at) {
    return static_cast<int32_t>((uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) |
                                (uint32_t(file[at + 2]) << 8) | file[at + 3]);
  };
  auto put32 = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(uint32_t(v) >> (24 - 8 * i));
  };
  // The entry to take: the key itself, else the 3D entry of its group.
  const int group = key <= 26 ? 26 : (key == 27 || key == 29 ? 29 : (key == 28 || key == 30 ? 30 : 31));
  const size_t toc = static_cast<size_t>(get32(20)) - 1024;
  size_t entry = 0;
  for (size_t e = toc; e + 10 <= file.size(); e += 10) {
    const int k = (file[e] << 8) | file[e + 1];
    if (k <= 0 || k > 32) break;
    if (k == key || (entry == 0 && (k == group || (group == 29 && k == 27) || (group == 30 && k == 28)))) entry = e;
  }
  if (entry == 0) return;
  file[entry] = 0;
  file[entry + 1] = static_cast<uint8_t>(key);
  const size_t start = (file.size() + 1023) / 1024 * 1024;
  file.resize(start, 0);
  file.insert(file.end(), data + 2, data + size);
  put32(entry + 2, static_cast<int32_t>(start + 1024));
  put32(entry + 6, static_cast<int32_t>(file.size() + 1024));
  file.resize((file.size() + 1023) / 1024 * 1024, 0);
  restorebytes(path, file.data(), file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  // The file lives in a folder of the run's own, removed at the end.
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/restore_fuzz_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    path = std::string(tmpl) + "/F.QRD";
    std::atexit([] {
      std::remove(path.c_str());
      ::rmdir(path.substr(0, path.rfind('/')).c_str());
    });
  }
  static const std::vector<uint8_t> base = template3d(path.substr(0, path.rfind('/')));
  splice3d(base, path, data, size);
  restorebytes(path, data, size);

  // The layer list of a layout walks the stored variables without reading
  // them into a document.
  walkwsfilevars(path.c_str(), false, [](const char* name, int kind, const char* text, int length, float) {
    if (std::strlen(name) > 7 || length < 0 || length > 255 || (kind == 1 && text == nullptr)) __builtin_trap();
    return true;
  });
  clearmsg();

  // With playback the log (key 17) and the standard list (key 20) are read
  // too: a restore that fails attaches neither.
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  clearmsg();
  if (restoredesignfile(doc, path.c_str(), 1) == 0 &&
      (doc->undo.undolist != nullptr || doc->stdlist != nullptr))
    __builtin_trap();
  for (const zstdline* l = doc->stdlist; l != nullptr; l = l->next) {
    if (l->text.size() > 4095) __builtin_trap();
  }
  clearmsg();
  // The 3D designs the file held become live designs: no fold that lacks
  // a face is left to be folded through, and every base face is a face of
  // its own design.
  if (doc->foldmodel != nullptr && !doc->foldmodel->scene.designs.empty()) {
    zdoc_tag* was = getcurdoc();
    setcurdoc(doc);
    rebuild3dstate();
    clearmsg();
    for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
      for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
        if ((f->firstface == nullptr || f->secondface == nullptr) && f->excluded == 0) __builtin_trap();
      bool own = d->basefacep == nullptr;
      for (const zfoldface* x = d->facelist; x != nullptr && !own; x = x->next) own = x == d->basefacep;
      if (!own) __builtin_trap();
    }
    // The animations the file held name only designs, folds and faces the
    // rebuilt document has.
    for (const z3danimation* a = doc->foldmodel->animlist; a != nullptr; a = a->next)
      for (const z3dchange* list : {a->behind, a->ahead})
        for (const z3dchange* r = list; r != nullptr; r = r->next) {
          for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
            bool found = false;
            for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr && !found; d = d->next)
              for (const zfold* f = d == e->design ? d->foldlist : nullptr; f != nullptr && !found; f = f->masterlink)
                found = f == e->fold;
            if (!found) __builtin_trap();
          }
          for (const z3dchangecurve* e = r->curves; e != nullptr; e = e->next)
            if (getfacenumber(e->design, e->face) == 0) __builtin_trap();
          for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
            bool found = false;
            for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr && !found; d = d->next)
              found = d == e->design;
            if (!found) __builtin_trap();
          }
        }
    if (!doc->foldmodel->scene.animations.empty() && doc->foldmodel->animlist == nullptr &&
        doc->foldmodel->designlist != nullptr)
      __builtin_trap();
    setcurdoc(was);
  }
  gwork->pendingcode[0] = ' ';
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);

  zdoc_tag* target = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(target);
  target->loaded = 1;
  setrealvarbyname(target, "KEEP", 1.0f);
  for (const char* source : {"#W.", "TYPES.", "STDV."}) {
    const int result = icopyiwsrecvar_impl(target, path.c_str(), source, "COPY.");
    if (result < 1 || result > 3 || !msgok()) __builtin_trap();
    float keep = 0.0f;
    if (getrealvarbyname(target, "KEEP", &keep) != 1 || keep != 1.0f) __builtin_trap();
    if (result != 1 && varexists(target, "COPY.")) __builtin_trap();
    deletevarbyname(target, "COPY.");
    clearmsg();
  }
  freedoc(target);
  std::free(target);
  return 0;
}
