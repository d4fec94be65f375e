// Pastes arbitrary bytes, and a saved design cut short or overwritten by
// them, as a design file into a fixed target: the answer is 0 or 1, a 0
// leaves the target's paste buffer as it was, and the temporary document
// read from the bytes is freed (the leak checker of the sanitizer run).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cmds/pastedesign.h"
#include "core/geom/primitives.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/pastebuffer.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

void writebytes(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::vector<uint8_t> readbytes(const std::string& path) {
  std::vector<uint8_t> out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return out;
}

void addline(zdoc_tag* doc, int number, float y) {
  zlineitem* l = newlinexy(0.0f, y, 10.0f, y);
  l->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, l, doc->rootsection, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  static std::string folder;
  static zdoc_tag* target = nullptr;
  static zview_tag* view = nullptr;
  static std::vector<uint8_t> sample;
  if (folder.empty()) {
    char tmpl[] = "/tmp/pastedesign_fuzz_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    folder = tmpl;
    target = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    iinitdoc_impl(target);
    iinitview_impl(view);
    setcurdoc(target);
    setcurview(view);
    newemptydoc(target, "");
    addline(target, 100, 0.0f);
    // A small design of its own, saved once, as the base of the cut and
    // overwritten inputs.
    zdoc_tag* src = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    iinitdoc_impl(src);
    setcurdoc(src);
    newemptydoc(src, "");
    for (int i = 1; i <= 5; ++i) addline(src, 100 * i, static_cast<float>(i));
    const std::string s = folder + "/SAMPLE.QRD";
    savedesignfile(src, s.c_str(), 0);
    clearmsg();
    sample = readbytes(s);
    std::remove(s.c_str());
    freedoc(src);
    std::free(src);
    setcurdoc(target);
    std::atexit([] {
      ::rmdir(folder.c_str());
    });
  }
  const std::string path = folder + "/F.QRD";
  if (size > 0 && (data[0] & 3) == 1 && !sample.empty()) {
    // The saved design cut short.
    const size_t keep = size > 2 ? ((size_t(data[1]) << 8 | data[2]) % sample.size()) : sample.size() / 2;
    writebytes(path, sample.data(), keep);
  } else if (size > 0 && (data[0] & 3) == 2 && !sample.empty()) {
    // The saved design with the input written over it at an offset.
    std::vector<uint8_t> bytes = sample;
    const size_t at = size > 1 ? (size_t(data[1]) * 7) % bytes.size() : 0;
    for (size_t i = 2; i < size && at + i - 2 < bytes.size(); ++i) bytes[at + i - 2] = data[i];
    writebytes(path, bytes.data(), bytes.size());
  } else {
    writebytes(path, data, size);
  }
  const int before = igetlastpasteitem_impl(target);
  clearmsg();
  int flag = 0;
  const int r = irestorepaste_impl(nullptr, path.c_str(), nullptr, target, view, zcoord_tag{1, 2}, 0, nullptr, &flag);
  if (r != 0 && r != 1) std::abort();
  const int after = igetlastpasteitem_impl(target);
  clearmsg();
  if (r == 0 && after != before) std::abort();
  if (r == 1 && after != before + 1) std::abort();
  // The target keeps its own item and goes back to no entries.
  zitemtree* own = nullptr;
  finditembynum(target->rootsection, 100, &own);
  if (own == nullptr) std::abort();
  while (igetlastpasteitem_impl(target) > 0) droplastpasteentry(target);
  clearmsg();
  std::remove(path.c_str());
  return 0;
}
