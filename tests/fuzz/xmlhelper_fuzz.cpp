// Arbitrary bytes as an XML text: parsed from memory and from a file, then
// walked by every getter and written back; nothing may throw or crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/exchange/xmlhelper.h"

namespace {

// Runs each input through one parser that lives as long as the process, first as a string and then
// as a file, and traps if a parse gives no document without setting failed. Only the document from
// memory is walked, searched and saved. The walk returns once depth passes 64, and it asks for
// children by names it has just met, so the lookups have something to find.
void walk(XmlNode* node, int depth) {
  if (depth > 64) return;
  for (XmlNode* n = XmlFirstChild(node); n != nullptr; n = XmlNextSibling(n)) {
    const std::string name = XmlNodeName(n);
    std::string text;
    int i = 0;
    double d = 0;
    float f = 0;
    char buf[8] = {};
    XmlGetChildText(n, name.c_str(), &text);
    XmlGetChildInt(node, name.c_str(), &i);
    XmlGetChildDouble(node, name.c_str(), &d);
    XmlGetChildFloat(node, name.c_str(), &f);
    XmlGetAttribute(n, "Name", &text);
    XmlGetAttributeText(n, "Name", buf, sizeof buf);
    // The buffer starts zeroed and its last byte must stay zero, so a value may fill 7 characters
    // at most.
    if (buf[7] != '\0') __builtin_trap();
    XmlGetAttributeInt(n, "a", &i);
    XmlGetAttributeDouble(n, "a", &d);
    walk(n, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CXmlDocumentParser* parser = new CXmlDocumentParser();
  const std::string text(reinterpret_cast<const char*>(data), size);
  XmlErrorText error;
  XmlNode* doc = parser->ParseString(text.c_str(), &error);
  if (doc == nullptr && !error.failed) __builtin_trap();
  if (doc != nullptr) {
    walk(doc, 0);
    XmlFindElement(doc, "FontMap");
    std::string out;
    XmlSaveString(doc, &out);
  }
  static const std::string path = "/tmp/xmlhelper_fuzz_" + std::to_string(::getpid()) + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  XmlErrorText ferror;
  XmlNode* fdoc = parser->Parse(path.c_str(), &ferror);
  if (fdoc == nullptr && !ferror.failed) __builtin_trap();
  std::remove(path.c_str());
  return 0;
}
