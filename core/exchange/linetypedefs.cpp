/*
 * Loads named dash patterns from XML, given as a file or as text, into a map of shared
 * definitions. Both readers empty the map and then pass the parsed document to one collector, so
 * missing input or a failed parse leaves no definitions behind. A separate search supplies the
 * path of the definitions file; its empty result, when nothing is found, is accepted by the file
 * reader as no definitions.
 */
#include "core/exchange/linetypedefs.h"

#include <cmath>
#include <cstdio>

#include "core/exchange/xmlhelper.h"
#include "core/model/filehelpers.h"
#include "core/model/searchlist.h"
#include "korvid/channels.h"

namespace {

constexpr const char* kFileName = "LinetypeDefinitions.xml";

void collect(XmlNode* document, bool inch, zlinedefinitions* out) {
  XmlNode* definitions = XmlFindElement(document, "Definitions");
  for (XmlNode* n = XmlFirstChild(definitions); n != nullptr; n = XmlNextSibling(n)) {
    if (XmlNodeName(n) != "Linetype") continue;
    char name[256] = {};
    int count = 0;
    if (!XmlGetAttributeText(n, "name", name, sizeof name) || !XmlGetAttributeInt(n, "count", &count)) continue;
    // An unusable entry is skipped without ending the read. Of two entries with the same name the
    // later replaces the earlier.
    if (name[0] == '\0' || count <= 0 || count > kMaxLineDashes) continue;
    auto def = std::make_shared<CLineDefinition>();
    int unitless = 0;
    def->unitless = XmlGetAttributeInt(n, "Unitless", &unitless) && unitless == 1;
    def->count = count;
    def->dashes.assign(static_cast<size_t>(count), 0.0);
    for (int i = 0; i < count; ++i) {
      char attr[24];
      std::snprintf(attr, sizeof attr, "Dash%d", i + 1);
      double v = 0.0;
      // A missing or unusable dash becomes 0 and keeps its place, so the later dashes don't shift
      // and count still matches the vector.
      if (!XmlGetAttributeDouble(n, attr, &v) || !std::isfinite(v) || std::fabs(v) > 1e9) v = 0.0;
      // Unitless patterns are never converted; for others 12.7 becomes 0.5.
      if (inch && !def->unitless) v /= 25.4;
      def->dashes[static_cast<size_t>(i)] = v;
    }
    (*out)[name] = def;
  }
}

}  // namespace

// Absolute values are summed, so dashes of 5 and -3 give 8.
double CLineDefinition::patternlength() const {
  double sum = 0.0;
  for (double d : dashes) sum += std::fabs(d);
  return sum;
}

void readlinedefinitions(const char* file, bool inch, zlinedefinitions* out) {
  out->clear();
  if (file == nullptr || file[0] == '\0') return;
  CXmlDocumentParser parser;
  XmlErrorText error;
  XmlNode* document = parser.Parse(file, &error);
  if (document == nullptr || error.failed) return;
  collect(document, inch, out);
}

void parselinedefinitions(const char* text, bool inch, zlinedefinitions* out) {
  out->clear();
  if (text == nullptr) return;
  CXmlDocumentParser parser;
  XmlErrorText error;
  XmlNode* document = parser.ParseString(text, &error);
  if (document == nullptr || error.failed) return;
  collect(document, inch, out);
}

// The search path takes precedence over the client library folder.
std::string findlinedefinitions() {
  char path[kHelperPathSize] = {};
  if (ifileexists_in_searchpath_impl(kFileName, kSearchText, path)) return path;
  char folder[kHelperPathSize] = {};
  if (!igetclientlibdir_impl(folder)) return std::string();
  const std::string p = std::string(folder) + "\\" + kFileName;
  return testfileexists(p.c_str()) ? p : std::string();
}
