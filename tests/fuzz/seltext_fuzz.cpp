// Selection texts from arbitrary bytes: read, written into a guarded buffer
// and read again. Aborts when a writer touches the guard bytes, a text is
// not terminated within its buffer, or a text written whole and read back
// is written differently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr unsigned char kGuard = 0xA5;
constexpr int kGuardBytes = 32;

zitemtree* section(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  ijointree_impl(n, parent);
  return n;
}

// Writes the selection into a buffer of the length followed by guard bytes.
// complete, when given, is false for a text the writer had to cut short.
std::string write(zselection* sel, int mode, int length, bool* complete = nullptr) {
  std::string buffer(static_cast<size_t>(length + kGuardBytes), static_cast<char>(kGuard));
  const int r = iformatseltext(sel, mode, buffer.data(), length);
  for (int i = length; i < length + kGuardBytes; ++i)
    if (static_cast<unsigned char>(buffer[i]) != kGuard) std::abort();
  if (r != 0 && std::memchr(buffer.data(), '\0', static_cast<size_t>(length)) == nullptr) std::abort();
  if (complete != nullptr) *complete = r == 1;
  return r == 0 ? std::string() : std::string(buffer.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  static zdoc_tag doc;
  static zview_tag view;
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zitemtree* l1 = section(doc.rootsection, "L1", 100);
  section(l1, "G", 300);
  section(doc.rootsection, "L2", 200);
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setcurdoc(&doc);
  setcurview(&view);
  clearmsg();

  const std::string text(reinterpret_cast<const char*>(data), size);
  const int length = 1 + static_cast<int>(size > 0 ? data[0] : 0) * 8;
  zselection sel{1, nullptr};
  parseseltext(&doc, text.c_str(), &sel, 0);
  write(&sel, 0, length);
  bool firstcomplete = false;
  const std::string first = write(&sel, 0, 4096, &firstcomplete);
  zselection again{1, nullptr};
  parseseltext(&doc, first.c_str(), &again, 0);
  bool complete = false;
  const std::string second = write(&again, 0, 4096, &complete);
  if (firstcomplete && second != first) std::abort();
  zselection third{1, nullptr};
  parseseltext(&doc, second.c_str(), &third, 1);
  // A cut text loses its last group's numbers, so reading it back is a
  // different selection; only a text written whole must come back the same.
  const std::string last = write(&third, 0, 4096);
  if (complete && last != second) std::abort();
  idelselitemlst_impl(&sel.refs);
  idelselitemlst_impl(&again.refs);
  idelselitemlst_impl(&third.refs);

  setcurdoc(saveddoc);
  setcurview(savedview);
  freeview(&view);
  freedoc(&doc);
  clearmsg();
  return 0;
}
