// The pallet-load XML services over the project's XML helper: each loaded
// document keeps a parser of its own, so that documents are independent
// of one another and go away with one call.
#include "core/fold/palletxml.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/exchange/xmlhelper.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

// A pallet load describes a few hundred cases; a file far beyond that is
// no pallet load and is not handed to the parser at all.
constexpr long long kMaxXmlFile = 32LL * 1024 * 1024;

// The attribute buffer of the integer reader.
constexpr int kAttrBuffer = 60;

void seterror(char* error, const std::string& text) {
  if (error == nullptr) return;
  const size_t n = qb::wholechars(text.data(), text.size(), kXmlErrorSize - 1);
  std::memcpy(error, text.data(), n);
  error[n] = '\0';
}

}  // namespace

struct zxmldoc {
  CXmlDocumentParser parser;
  XmlNode* document = nullptr;
};

void loadxmldoc(zxmldoc** doc, const char* path, char* error) {
  if (error != nullptr) error[0] = '\0';
  if (doc == nullptr) return;
  *doc = nullptr;
  zxmldoc* made = nullptr;
  try {
    if (path == nullptr || path[0] == '\0') {
      seterror(error, "no file name");
      return;
    }
    struct stat st {};
    if (::stat(qb::tosyspath(qb::resolvepath(path)).c_str(), &st) == 0 && st.st_size > kMaxXmlFile) {
      seterror(error, "the file is too large for a pallet load");
      return;
    }
    made = new zxmldoc;
    XmlErrorText why;
    made->document = made->parser.Parse(path, &why);
    if (made->document == nullptr) {
      seterror(error, why.reason.empty() ? why.text : why.reason);
      delete made;
      return;
    }
    *doc = made;
  } catch (...) {
    delete made;
    *doc = nullptr;
    seterror(error, "Unkown exception");
  }
}

void freexmldoc(zxmldoc* doc) { delete doc; }

XmlNode* xmldocnode(zxmldoc* doc) { return doc != nullptr ? doc->document : nullptr; }

XmlNode* findxmlelement(XmlNode* node, const char* name) { return XmlFindElement(node, name); }

XmlNode* xmlchildorself(XmlNode* node, const char* name) { return XmlFindChild(node, name); }

bool xmlchildtext(XmlNode* node, const char* name, std::string* text) {
  if (text != nullptr) text->clear();
  if (xmlchildorself(node, name) == nullptr) return false;
  std::string t;
  if (XmlGetChildText(node, name, &t) && text != nullptr) *text = t;
  return true;
}

bool xmlchildint(XmlNode* node, const char* name, int* value) {
  std::string t;
  if (!xmlchildtext(node, name, &t)) return false;
  const long v = std::strtol(t.c_str(), nullptr, 10);
  if (value != nullptr) *value = static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  return true;
}

bool xmlchildreal(XmlNode* node, const char* name, float* value) {
  std::string t;
  if (!xmlchildtext(node, name, &t)) return false;
  if (value != nullptr) *value = static_cast<float>(std::strtod(t.c_str(), nullptr));
  return true;
}

bool xmlattrtext(XmlNode* node, const char* name, char* buffer, int size) {
  return XmlGetAttributeText(node, name, buffer, size);
}

bool xmlattrint(XmlNode* node, const char* name, int* value) {
  char buffer[kAttrBuffer];
  if (!xmlattrtext(node, name, buffer, kAttrBuffer)) return false;
  const long v = std::strtol(buffer, nullptr, 10);
  if (value != nullptr) *value = static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  return true;
}
