// Mate and reference texts from arbitrary bytes: the saved designs' mate
// texts ("FOLDA.MI%d$") that the conversion's overlay filter resolves to
// sections, and the name texts of mate-label sections that become mate
// records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fold/boardtexture.h"
#include "core/fold/foldrecords.h"
#include "core/fold/matelabels.h"
#include "core/fold/overlayfilters.h"
#include "core/geom/primitives.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

namespace {

// Defines every dotted prefix, dot included, before the full name: "FOLDA.NMATE" defines "FOLDA."
// and then "FOLDA.NMATE".
void define(zdoc_tag* d, const std::string& name) {
  for (size_t at = name.find('.'); at != std::string::npos; at = name.find('.', at + 1))
    definevarbyname(d, name.substr(0, at + 1).c_str());
  definevarbyname(d, name.c_str());
  clearmsg();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  size_t from = 0;
  // The test is <= so that empty input still gives one empty text, and "a" followed by a newline
  // gives "a" and an empty text. The list therefore holds 1 to 16 texts.
  while (from <= input.size() && texts.size() < 16) {
    size_t to = input.find('\n', from);
    if (to == std::string::npos) to = input.size();
    std::string t = input.substr(from, to - from);
    // The variable setter takes a terminated string, so cutting at the first zero byte gives it
    // the same text as matesectionname, which takes a length.
    const size_t nul = t.find('\0');
    if (nul != std::string::npos) t.resize(nul);
    texts.push_back(t);
    from = to + 1;
  }
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  d->loaded = 1;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  addsubsection(d, d->rootsection, "ART", 300, 0);
  addsubsection(d, d->rootsection, "MATE1", 700, 0);
  define(d, "FOLDA.NFOLDS");
  setrealvarbyname(d, "FOLDA.NFOLDS", 1.0f);
  define(d, "FOLDA.NMATE");
  // The count has to agree with the variables defined below, which are numbered from 1: three
  // texts give MI1$, MI2$ and MI3$.
  setrealvarbyname(d, "FOLDA.NMATE", static_cast<float>(texts.size()));
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::string name = "FOLDA.MI" + std::to_string(k + 1) + "$";
    define(d, name);
    settextvarbyname(d, name.c_str(), texts[k].c_str());
    std::string section;
    matesectionname(texts[k].data(), texts[k].size(), &section);
  }
  clearmsg();
  zseldata f{};
  iinitseldata_impl(&f);
  // The filter begins with number 300 alone, the one given to ART; MATE1 at 700 lies outside this
  // range when addmatesections is called.
  appendselrange(&f, SELK_ITEMS, 300, 300);
  addmatesections(d, &f);
  idelseldata_impl(&f);
  // The first text as a mate label's name, whole.
  zitemtree* m = addsubsection(d, d->rootsection, "MATE2", 900, 907);
  zitemtree* l = addsubsection(d, m, "L1", 100, 0);
  zlineitem* e = newlinexy(0, 0, 10, 0);
  e->typecode = 1;
  additemnode(d, e, l, nullptr);
  zitemtree* n = addsubsection(d, m, "NAME1", 300, 0);
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  // Takes the raw input, with its newlines and zero bytes, not the split texts. The length is
  // capped at 32767, the largest 16-bit signed value.
  makelongstr(input.data(), static_cast<int>(std::min<size_t>(input.size(), 32767)), &astext(t)->text);
  additemnode(d, t, n, nullptr);
  addsubsection(d, m, "TEXTA", 500, 0);
  zfoldmate* labels = makematelabels(d, ztransform_tag{0, 0, 1, 0, 0, 1});
  // The label list is released by its own call, separately from the document it was made from.
  freematelist(&labels);
  freedoc(d);
  // The document's storage came from calloc, so it is freed here after freedoc has released its
  // contents.
  std::free(d);
  clearmsg();
  return 0;
}
