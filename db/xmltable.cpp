#include "db/xmltable.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/base/codepage.h"

namespace qbdb {

using namespace xercesc;

namespace {

bool xercesUp() {
  static bool up = [] {
    try {
      XMLPlatformUtils::Initialize();
      return true;
    } catch (...) {
      return false;
    }
  }();
  return up;
}

std::string escape(const std::string& utf8) {
  std::string s;
  for (unsigned char c : utf8) {
    switch (c) {
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '&': s += "&amp;"; break;
      case '"': s += "&quot;"; break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') s += "&#xFFFD;";
        else s += static_cast<char>(c);
    }
  }
  return s;
}

// UTF-16 from Xerces to UTF-8, by hand to stay clear of the transcoder's locale.
std::string utf8(const XMLCh* x) {
  std::string out;
  if (!x) return out;
  for (; *x; ++x) {
    uint32_t c = *x;
    if (c >= 0xD800 && c <= 0xDBFF && x[1] >= 0xDC00 && x[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (x[1] - 0xDC00);
      ++x;
    }
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 63)); }
    else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12)); out += static_cast<char>(0x80 | ((c >> 6) & 63));
      out += static_cast<char>(0x80 | (c & 63));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18)); out += static_cast<char>(0x80 | ((c >> 12) & 63));
      out += static_cast<char>(0x80 | ((c >> 6) & 63)); out += static_cast<char>(0x80 | (c & 63));
    }
  }
  return out;
}

struct Silent : HandlerBase {
  void warning(const SAXParseException&) override {}
  void error(const SAXParseException& e) override { throw e; }
  void fatalError(const SAXParseException& e) override { throw e; }
};

}  // namespace

bool writeTableXml(const std::string& path, const char* table, const std::vector<XmlColumn>& cols,
                   const std::vector<Row>& rows, std::string& error) {
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorbyx-table name=\"" << table << "\">\n";
  for (const Row& r : rows) {
    o << " <row>";
    for (size_t i = 0; i < cols.size() && i < r.size(); ++i) {
      o << "<v p=\"" << cols[i].dispid << "\">";
      if (cols[i].type == Col::Real) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", r[i].r);
        o << buf;
      } else if (cols[i].type == Col::Int) o << r[i].i;
      else o << escape(qb::toutf8(r[i].s));
      o << "</v>";
    }
    o << "</row>\n";
  }
  o << "</quorbyx-table>\n";
  // Written beside the target and renamed: a failed write leaves the old file.
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << o.str();
    f.flush();
    if (!f) { error = "the XML file cannot be written"; std::remove(tmp.c_str()); return false; }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "the XML file cannot be written";
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool parseTableXml(const char* data, size_t size, const char* table, const std::vector<XmlColumn>& cols,
                   std::vector<Row>& rows, std::string& error) {
  rows.clear();
  if (!xercesUp()) { error = "the XML reader cannot start"; return false; }
  XercesDOMParser parser;
  parser.setValidationScheme(XercesDOMParser::Val_Never);
  parser.setDoNamespaces(false);
  parser.setLoadExternalDTD(false);
  parser.setCreateEntityReferenceNodes(false);
  // Outside text: no DTD, no external entities, no entity expansion bombs.
  parser.setDisableDefaultEntityResolution(true);
  parser.setSkipDTDValidation(true);
  SecurityManager limits;
  limits.setEntityExpansionLimit(1000);
  parser.setSecurityManager(&limits);
  Silent handler;
  parser.setErrorHandler(&handler);
  MemBufInputSource src(reinterpret_cast<const XMLByte*>(data), size, "xml", false);
  try {
    parser.parse(src);
  } catch (...) {
    error = "the XML file is damaged";
    return false;
  }
  DOMDocument* doc = parser.getDocument();
  DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
  XMLCh nameAttr[8], pAttr[4];
  XMLString::transcode("name", nameAttr, 7);
  XMLString::transcode("p", pAttr, 3);
  if (!root || utf8(root->getTagName()) != "quorbyx-table" || utf8(root->getAttribute(nameAttr)) != table) {
    error = "the XML file holds no table of this kind";
    return false;
  }
  std::map<int, size_t> index;
  for (size_t i = 0; i < cols.size(); ++i) index[cols[i].dispid] = i;
  for (DOMNode* n = root->getFirstChild(); n; n = n->getNextSibling()) {
    if (n->getNodeType() != DOMNode::ELEMENT_NODE || utf8(static_cast<DOMElement*>(n)->getTagName()) != "row") continue;
    Row row;
    for (const XmlColumn& c : cols)
      row.push_back(c.type == Col::Int ? Value::i4(0) : c.type == Col::Real ? Value::r8(0) : Value::text(""));
    for (DOMNode* v = n->getFirstChild(); v; v = v->getNextSibling()) {
      if (v->getNodeType() != DOMNode::ELEMENT_NODE) continue;
      auto* e = static_cast<DOMElement*>(v);
      if (utf8(e->getTagName()) != "v") continue;
      std::string p = utf8(e->getAttribute(pAttr));
      char* end = nullptr;
      long d = std::strtol(p.c_str(), &end, 10);
      if (p.empty() || *end || !index.count(static_cast<int>(d))) continue;
      size_t i = index[static_cast<int>(d)];
      std::string text = utf8(e->getTextContent());
      if (cols[i].type == Col::Int) row[i] = Value::i4(static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
      else if (cols[i].type == Col::Real) row[i] = Value::r8(std::strtod(text.c_str(), nullptr));
      else row[i] = Value::text(qb::fromutf8(text));
    }
    rows.push_back(std::move(row));
  }
  return true;
}

bool readTableXml(const std::string& path, const char* table, const std::vector<XmlColumn>& cols,
                  std::vector<Row>& rows, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) { error = "the XML file cannot be read"; return false; }
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return parseTableXml(data.data(), data.size(), table, cols, rows, error);
}

}  // namespace qbdb
