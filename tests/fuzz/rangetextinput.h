// Feeds one input, as a dialog's range or filter text, through the range
// readers and the filter text compiler. Aborts when a bound leaves its range,
// a chain is malformed, or the interpreter's position is not put back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

namespace rangetextinput {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline void run(const uint8_t* data, size_t size, bool filtertext = true) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  clearmsg();
  for (int flag = 0; flag <= 1; ++flag) {
    int16_t from = -1, to = -1;
    parseintrangetext(text.c_str(), &from, &to, flag);
    check(from >= 0 && to >= 0);
  }
  ioneselrangeok_impl(text.c_str(), 1);
  if (text.size() < 200) ioneselrangeok_impl(text.c_str(), 0);
  clearmsg();
  float lo = 0, hi = 0;
  int count = -1;
  parserealrangetext(text.c_str(), &lo, &hi, &count);
  check(count >= 0 && count <= 2);
  realrangefromtext(text.c_str(), 1, &lo, &hi);
  numberinrangetext(text.c_str(), text.c_str());
  clearmsg();
  for (int kind : {SELK_ITEMS, SELK_TYPES}) {
    zselblock* chain = nullptr;
    isetuprangesel_impl(kind, text.c_str(), &chain);
    if (text.size() > static_cast<size_t>(kRangeListSize)) check(chain == nullptr && msgis("UITBUF"));
    for (const zselblock* r = chain; r != nullptr; r = r->nextrange)
      check(r->kind == kind && r->u.i.rangefrom >= 0 && r->u.i.rangeto >= 0);
    freeselranges(&chain);
    clearmsg();
  }
  if (!filtertext) return;
  const int16_t scanpos = gwork->scanpos, filelevel = gwork->filelevel;
  const int32_t limit = gwork->icodeblocksize;
  zseldata filter;
  iinitseldata_impl(&filter);
  if (parseselfiltertext(nullptr, text.c_str(), &filter)) idelseldata_impl(&filter);
  check(gwork->scanpos == scanpos && gwork->filelevel == filelevel && gwork->icodeblocksize == limit);
  clearmsg();
  clearcmdstate();
}

}  // namespace rangetextinput
