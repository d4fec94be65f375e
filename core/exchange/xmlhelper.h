// A small helper over the DOM parser and serializer for the exchange code's
// XML configuration files (the font import map and others). Callers see
// opaque nodes only; the parser library stays behind this interface. Texts
// in and out are narrow texts of the system code page.
#pragma once

#include <string>

// A node of a parsed or built document (a document is a node too). Nodes
// belong to the parser that made their document.
struct XmlNode;

// Where failing operations put their messages: each message ends with a
// line break and sets the failed flag. The caller decides what to show.
struct XmlErrorText {
  std::string text;
  // The library's own words for the last failure, without the lines
  // around them, for callers that show the reason alone.
  std::string reason;
  bool failed = false;
  void Append(const std::string& message) {
    text += message;
    text += "\n";
    failed = true;
  }
  void Clear() {
    text.clear();
    reason.clear();
    failed = false;
  }
};

// One parser: documents it returns live until the next parse or the
// parser's end. External DTDs and entities are never loaded.
class CXmlDocumentParser {
 public:
  CXmlDocumentParser();
  ~CXmlDocumentParser();
  CXmlDocumentParser(const CXmlDocumentParser&) = delete;
  CXmlDocumentParser& operator=(const CXmlDocumentParser&) = delete;

  XmlNode* Parse(const char* file, XmlErrorText* error);
  XmlNode* ParseString(const char* text, XmlErrorText* error);
  // A document without any child node, to be built and saved.
  XmlNode* CreateEmptyDocument(XmlErrorText* error);

 private:
  struct impl;
  impl* impl_;
};

// Finding nodes and reading values. Names compare exactly.
XmlNode* XmlFindElement(XmlNode* node, const char* name);
XmlNode* XmlFindChild(XmlNode* node, const char* name);
// The first child node of the node (none for a null node) and the next
// sibling of a node, to walk children in document order.
XmlNode* XmlFirstChild(XmlNode* node);
XmlNode* XmlNextSibling(XmlNode* node);
bool XmlGetChildText(XmlNode* node, const char* name, std::string* text);
bool XmlGetChildInt(XmlNode* node, const char* name, int* value);
bool XmlGetChildDouble(XmlNode* node, const char* name, double* value);
bool XmlGetChildFloat(XmlNode* node, const char* name, float* value);
bool XmlGetAttribute(XmlNode* element, const char* name, std::string* value);
bool XmlGetAttributeText(XmlNode* element, const char* name, char* buffer, int size);
bool XmlGetAttributeInt(XmlNode* element, const char* name, int* value);
bool XmlGetAttributeDouble(XmlNode* element, const char* name, double* value);
std::string XmlNodeName(XmlNode* node);
// UTF-16 text (zero-terminated) in the narrow code page; empty when it
// cannot be converted.
std::string XmlNarrowText(const char16_t* text);

// Building documents.
bool XmlAddComment(XmlNode* document, const char* text);
XmlNode* XmlAddElement(XmlNode* document, XmlNode* parent, const char* name);
XmlNode* XmlAddTextElement(XmlNode* document, XmlNode* parent, const char* name, const char* text);
XmlNode* XmlAddFloatElement(XmlNode* document, XmlNode* parent, const char* name, float value);
XmlNode* XmlAddIntElement(XmlNode* document, XmlNode* parent, const char* name, int value);
bool XmlSetAttribute(XmlNode* element, const char* name, const char* value);

// Writing: a file (pretty-printed, with its declaration), or a node as
// UTF-8 text without declaration.
bool XmlSaveFile(XmlNode* document, const char* file);
bool XmlSaveString(XmlNode* node, std::string* text);
