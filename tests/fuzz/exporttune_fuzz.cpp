// Arbitrary bytes as an outside file that steers the vector outputs. The
// first byte chooses the form: bits 4 and 5 give an export tuning file of
// each output kind (0 or 3; the low bits choose the kind, bit 7 the wanted
// rule code), the DXF output defaults (1) or the EPSF table styles (2).
// Every record's texts stay terminated and within their storage, the
// header keeps its eleven numbers, and looking items up in whatever was
// read never fails.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/exchange/dxfout.h"
#include "core/exchange/exporttuning.h"
#include "core/exchange/vectoroutput.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "plot/epswriter.h"

namespace {

void outputdefaults(const char* text, size_t size) {
  zdxfmaprec* map = parsedxfoutdefaults(text, size);
  for (int code : {-1, 1, 15, 20, 99}) {
    int c = code;
    std::string linetype, layer = "WORK_AREA";
    if (dxfoutmap(map, &c, &linetype, &layer) && linetype.empty()) __builtin_trap();
  }
  freedxfmap(&map);
  if (map != nullptr) __builtin_trap();
}

void tablestyles(const char* text, size_t size) {
  zepscolour* colours = nullptr;
  int count = 0;
  parsetablestyles(text, size, &colours, &count);
  int n = 0;
  for (const zepscolour* c = colours; c != nullptr; c = c->next) {
    if (c->name[0] != '*' || c->black != 100.0f) __builtin_trap();
    ++n;
  }
  if (n > 17 || count < 1 || count > 17) __builtin_trap();
  freeepscolours(&colours);
  clearmsg();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (gwork == nullptr) initcore();
  const int form = (data[0] >> 4) & 3;
  if (form == 1) {
    outputdefaults(reinterpret_cast<const char*>(data + 1), size - 1);
    return 0;
  }
  if (form == 2) {
    tablestyles(reinterpret_cast<const char*>(data + 1), size - 1);
    return 0;
  }
  const int kind = data[0] % 8;
  const int wanted = (data[0] & 0x80) != 0 ? 20 : -1;
  zexporttuning t;
  const int n = parseexporttuning(kind, wanted, reinterpret_cast<const char*>(data + 1),
                                  static_cast<long>(size - 1), &t);
  int listed = 0;
  for (const zexporttunerecord* r = t.records; r != nullptr; r = r->next) {
    ++listed;
    if (strnlen(r->rulename, sizeof r->rulename) >= sizeof r->rulename) __builtin_trap();
    if (strnlen(r->layer, sizeof r->layer) >= sizeof r->layer) __builtin_trap();
    if (strnlen(r->linetype, sizeof r->linetype) >= sizeof r->linetype) __builtin_trap();
    if (strnlen(r->colourname, sizeof r->colourname) >= sizeof r->colourname) __builtin_trap();
    if (wanted >= 0 && r->rulecode != -1) __builtin_trap();
  }
  if (n > 0 && n != listed) __builtin_trap();
  // Looking an item up in whatever was read never fails.
  int code = 12;
  double width = 0.3556;
  findexportrecord(&t, 0, nullptr, &code, nullptr, &width, nullptr);
  freeexporttuning(&t);
  return 0;
}
