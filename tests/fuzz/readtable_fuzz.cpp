// Reads arbitrary bytes as a menu definition table (the lines a command file
// gives READTABLE) into a record of a fresh design, twice: the second read
// must refuse the record that holds a table already.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/func/readtable.h"
#include "core/lang/cmdscan.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

void initcore();
void latedefaults();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  static zdoc_tag doc;
  initdoc(&doc);
  doc.loaded = 1;
  setcurdoc(&doc);
  clearmsg();
  for (const char* n : {"T.", "T.NAME$", "T.NXDATA"}) definevarbyname(&doc, n);
  settextvarbyname(&doc, "T.NAME$", "Main");
  setrealvarbyname(&doc, "T.NXDATA", 3);
  clearmsg();
  zvarname record{};
  parsevarnametext("T.", &record);
  for (int pass = 0; pass < 2; ++pass) {
    size_t at = 0;
    clearmsg();
    readmenutable(&doc, record, [&](std::string* line) {
      if (at >= text.size()) return false;
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      // Lines come at most 132 characters at a time, as the channel gives them.
      if (end - at > static_cast<size_t>(kTableLineMax)) end = at + kTableLineMax;
      *line = text.substr(at, end - at);
      at = end < text.size() && text[end] == '\n' ? end + 1 : end;
      return true;
    });
    if (pass == 1 && msgok() && text.find("Menu") != std::string::npos) {
      // A table was read the first time: the second must not succeed over it.
      float n = 0;
      if (getrealvarbyname(&doc, "T.NUMNOD", &n) != 0) __builtin_trap();
    }
  }
  clearmsg();
  setcurdoc(nullptr);
  freedoc(&doc);
  return 0;
}
