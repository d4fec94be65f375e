// Arbitrary bytes as a pallet-load XML file: loaded, then searched and read
// by every service under the names the reader uses; a failed load leaves
// no document and a terminated reason. Nothing may crash or read another
// file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fold/palletxml.h"

namespace {

const char* const kNames[] = {"palletload", "PlenorCAD_Pallet_Load", "units", "secondary_pack", "shipping_pack",
                              "pallet_parts", "part", "length", "index", "id", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/palletxml_fuzz_" + std::to_string(::getpid()) + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zxmldoc* doc = nullptr;
  char error[kXmlErrorSize];
  std::memset(error, 'x', sizeof error);
  loadxmldoc(&doc, path.c_str(), error);
  if (std::memchr(error, '\0', sizeof error) == nullptr) __builtin_trap();
  if (doc == nullptr && error[0] == '\0') __builtin_trap();
  XmlNode* d = xmldocnode(doc);
  for (const char* name : kNames) {
    XmlNode* e = findxmlelement(d, name);
    for (const char* child : kNames) {
      std::string text;
      int i = 0;
      float r = 0;
      char buf[8];
      xmlchildtext(e, child, &text);
      xmlchildint(e, child, &i);
      xmlchildreal(e, child, &r);
      if (xmlattrtext(e, child, buf, sizeof buf) && std::memchr(buf, '\0', sizeof buf) == nullptr) __builtin_trap();
      xmlattrint(e, child, &i);
      xmlchildorself(e, child);
    }
  }
  freexmldoc(doc);
  std::remove(path.c_str());
  return 0;
}
