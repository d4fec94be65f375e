// The XML helper over the Xerces-C DOM. Every library exception is turned
// into lines of the caller's error text here; nothing is thrown out.
#include "core/exchange/xmlhelper.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/paths.h"

using namespace xercesc;

namespace {

// Xerces objects made by a factory go back through their own release().
struct releaser {
  // The pointers come from Xerces factories, which allocate through the library's memory manager;
  // release() gives them back there, which a plain delete would not do. One template serves both
  // the serializer and the output object.
  template <class T>
  void operator()(T* p) const {
    if (p != nullptr) p->release();
  }
};


// Stands in as the document's name in the library's messages when the bytes come from memory and
// not from a file.
const char* const kMemoryId = "myxml (in memory)";

// XmlNode is never defined: an XmlNode* is a DOMNode* under another type. Both casts keep the
// address as it is, so what goes in must already be a DOMNode*, not a pointer to a derived class
// cast directly.
XmlNode* wrap(DOMNode* n) { return reinterpret_cast<XmlNode*>(n); }
DOMNode* unwrap(XmlNode* n) { return reinterpret_cast<DOMNode*>(n); }
// DOMDocument has several base classes, so its DOMNode part need not lie at the object's own
// address. The static_cast adjusts the pointer first; without it unwrap() would give back a wrong
// DOMNode*.
XmlNode* wrapdoc(DOMDocument* d) { return d != nullptr ? wrap(static_cast<DOMNode*>(d)) : nullptr; }

// Takes the document itself or a node inside it. The type test is needed because
// getOwnerDocument() returns null for a document node.
DOMDocument* asdocument(XmlNode* n) {
  DOMNode* d = unwrap(n);
  if (d == nullptr) return nullptr;
  if (d->getNodeType() == DOMNode::DOCUMENT_NODE) return static_cast<DOMDocument*>(d);
  return d->getOwnerDocument();
}

// The type test must come before the static_cast, which checks nothing itself. Documents, texts
// and comments give null here, so the attribute functions fail on them quietly.
DOMElement* aselement(XmlNode* n) {
  DOMNode* d = unwrap(n);
  if (d == nullptr || d->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  return static_cast<DOMElement*>(d);
}

// UTF-8 and UTF-16 by hand: the library's transcoders depend on its locale.
std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  // The byte count is an upper bound: sequences of one to three bytes give one unit, four bytes
  // give two.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The default covers a byte that cannot start a sequence, such as a stray continuation byte:
    // it becomes one U+FFFD and the loop moves on by one byte.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6) len = 2, cp = c & 0x1F;
    else if ((c >> 4) == 14) len = 3, cp = c & 0x0F;
    else if ((c >> 3) == 30) len = 4, cp = c & 0x07;
    if (len > 1) {
      // A sequence cut off by the end of the text gives U+FFFD for its lead byte alone, and the
      // bytes after it are read again on their own. E2 82 at the end thus gives two U+FFFD.
      if (i + len > utf8.size()) {
        cp = 0xFFFD;
        len = 1;
      } else {
        // Each continuation byte adds its low six bits. For E2 82 AC: 0x02, then 0x82, then
        // 0x20AC.
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      }
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // Values above 0xFFFF are split into a surrogate pair. U+1F600 leaves 0xF600; its upper ten
      // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      // Four bytes can encode values above 0x10FFFF, which UTF-16 cannot hold; these end here as
      // U+FFFD.
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

// Strict where utf16() is lenient: an unpaired surrogate fails the whole text. *out then holds the
// part converted so far, so callers must not use it after false. A null text counts as empty and
// succeeds.
bool utf8of(const char16_t* x, std::string* out) {
  out->clear();
  if (x == nullptr) return true;
  for (; *x != 0; ++x) {
    uint32_t c = *x;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // Reading x[1] stays inside the text: at worst it is the terminating zero, which fails the
      // test like any other unit that is not a low surrogate.
      if (x[1] < 0xDC00 || x[1] > 0xDFFF) return false;
      // The reverse of the split in utf16(): D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra ++x below skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (x[1] - 0xDC00);
      ++x;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 63)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 63)));
      out->push_back(static_cast<char>(0x80 | (c & 63)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 63)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 63)));
      out->push_back(static_cast<char>(0x80 | (c & 63)));
    }
  }
  return true;
}

// Goes from the code page to UTF-8 and then to UTF-16. Null becomes an empty text, so callers that
// treat null as an error must test for it before.
std::u16string wide(const char* narrow) { return utf16(qb::toutf8(narrow != nullptr ? narrow : "")); }

std::string narrow(const XMLCh* text) { return XmlNarrowText(text); }

// Compares the whole node name, including a prefix such as "a:" in "a:b"; case counts.
bool samename(DOMNode* n, const std::u16string& name) {
  const XMLCh* own = n->getNodeName();
  return own != nullptr && name == own;
}

// Nodes that are neither elements nor documents also have names, such as "#text" or "#comment";
// the type test keeps a search from returning them. A document is matched by its own name,
// "#document".
bool named(DOMNode* n, const std::u16string& name) {
  const auto t = n->getNodeType();
  return (t == DOMNode::ELEMENT_NODE || t == DOMNode::DOCUMENT_NODE) && samename(n, name);
}

DOMNode* finddeep(DOMNode* n, const std::u16string& name) {
  // Depth first in document order, without recursion: a deep document
  // must not exhaust the stack.
  DOMNode* root = n;
  // The start node itself is tested first, so a search can return the node it was given.
  DOMNode* cur = n;
  while (cur != nullptr) {
    if (named(cur, name)) return cur;
    // Children come before siblings, which gives document order. The climb below runs only from a
    // node without children and stops at the first ancestor that has a next sibling.
    if (cur->getFirstChild() != nullptr) {
      cur = cur->getFirstChild();
      continue;
    }
    while (cur != nullptr && cur != root && cur->getNextSibling() == nullptr) cur = cur->getParentNode();
    // Back at the start node the whole subtree has been seen. Without this test the walk would go
    // on into the start node's own siblings.
    if (cur == nullptr || cur == root) return nullptr;
    cur = cur->getNextSibling();
  }
  return nullptr;
}

// The leading decimal number of a text, the way the C library reads it.
bool leadingint(const std::string& s, int* value) {
  char* end = nullptr;
  // Leading blanks are skipped and reading stops at the first character that does not fit: "12px"
  // gives 12 and "abc" gives 0. Values outside the int range are clamped, so "3000000000" gives
  // 2147483647. The function returns true even when there are no digits.
  const long v = std::strtol(s.c_str(), &end, 10);
  (void)end;
  *value = static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  return true;
}

// Same leniency as leadingint(): text without a number gives 0.0. The decimal point is the one of
// the current C locale.
double leadingdouble(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

}  // namespace

// The parser holds plain pointers to the handler and the security manager, so both must stay alive
// for as long as it may use them.
struct CXmlDocumentParser::impl {
  std::unique_ptr<XercesDOMParser> parser;
  std::unique_ptr<HandlerBase> handler;
  std::unique_ptr<SecurityManager> security;

  // Fatal errors raise; plain errors and warnings pass. Nothing outside
  // the document is ever read.
  void prepare() {
    // prepare() runs before each parse, so all documents are read under the same settings. Without
    // schema, namespaces or validation, a document needs only to be well-formed.
    parser->setDoSchema(false);
    parser->setDoNamespaces(false);
    parser->setValidationScheme(XercesDOMParser::Val_Never);
    parser->setLoadExternalDTD(false);
    parser->setDisableDefaultEntityResolution(true);
    // Expanded entity text then sits directly below its element, where XmlGetChildText() looks,
    // and not inside a separate reference node.
    parser->setCreateEntityReferenceNodes(false);
    parser->setSecurityManager(security.get());
    // The assignment frees the previous handler while the parser still points to it, so the new
    // one has to be set before anything else uses the parser.
    handler = std::make_unique<HandlerBase>();
    parser->setErrorHandler(handler.get());
  }

  // The common path of Parse() and ParseString(). error must not be null here; both callers put a
  // local object in its place. Each library exception ends as text in *error and a null result.
  XmlNode* parsebuffer(const std::string& bytes, const char* id, XmlErrorText* error, bool file) {
    try {
      // The parser would keep every document it ever made until its end: a
      // parser kept for the program's life would grow with each file read.
      parser->resetDocumentPool();
      prepare();
      // The last argument leaves the buffer with the caller: bytes has to outlive the parse, but
      // not the document, which keeps its own text.
      MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), id, false);
      parser->parse(source);
      return wrapdoc(parser->getDocument());
    } catch (const OutOfMemoryException&) {
      error->Append("XMLParser error: OutOfMemoryException.");
      // A file that runs out of memory gets two lines in the text, a string only the one above;
      // the reason is the same for both.
      if (file) error->Append("Out of memory");
      error->reason = "Out of memory";
    } catch (const XMLException& e) {
      error->reason = narrow(e.getMessage());
      error->Append("An error occurred\n Error: " + error->reason);
    } catch (const SAXException& e) {
      error->reason = narrow(e.getMessage());
      error->Append("An error occurred\n Error: " + error->reason);
    } catch (const DOMException& e) {
      error->reason = narrow(e.getMessage());
      error->Append("An error occurred\n Error: " + error->reason);
    } catch (...) {
      error->reason = "unknown";
      error->Append("An error occurred\n Error: unknown");
    }
    return nullptr;
  }
};

CXmlDocumentParser::CXmlDocumentParser() : impl_(new impl) {
  // This must run before any other library object is made: the memory manager used on the next
  // line exists only after it. Initialize() calls are counted, so several parsers can live at once
  // as long as each is matched by a Terminate().
  XMLPlatformUtils::Initialize();
  impl_->parser = std::make_unique<XercesDOMParser>(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
  impl_->security = std::make_unique<SecurityManager>();
  // Internal entities may not blow a small file up into a huge document.
  impl_->security->setEntityExpansionLimit(10000);
}

CXmlDocumentParser::~CXmlDocumentParser() {
  // The parser goes first because it points to the other two. Members destroyed in their default
  // order would go the other way round, with the security manager first.
  impl_->parser.reset();
  impl_->handler.reset();
  impl_->security.reset();
  delete impl_;
  // Has to come last: the objects above give their memory back to the library, which the final
  // Terminate() shuts down.
  XMLPlatformUtils::Terminate();
}

XmlNode* CXmlDocumentParser::Parse(const char* file, XmlErrorText* error) {
  XmlErrorText sink;
  // Lets the code below write to *error without testing it; a caller who passes null simply loses
  // the messages.
  if (error == nullptr) error = &sink;
  if (file == nullptr) {
    error->Append("An error occurred\n Error: no file name");
    return nullptr;
  }
  // The file is read here, so the parser never resolves names itself.
  FILE* f = std::fopen(qb::tosyspath(qb::resolvepath(file)).c_str(), "rb");
  if (f == nullptr) {
    error->reason = std::string("unable to open primary document entity '") + file + "'";
    error->Append("An error occurred\n Error: " + error->reason);
    return nullptr;
  }
  // The file is read as raw bytes, with no conversion, so that the parser can work out the
  // encoding from the byte order mark or the XML declaration.
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return impl_->parsebuffer(bytes, file, error, true);
}

XmlNode* CXmlDocumentParser::ParseString(const char* text, XmlErrorText* error) {
  XmlErrorText sink;
  if (error == nullptr) error = &sink;
  if (text == nullptr) {
    error->Append("Fail to encode the string.");
    return nullptr;
  }
  // The text goes to the parser as it stands and is not converted from the system code page. Its
  // XML declaration decides the encoding, and without one it is read as UTF-8.
  return impl_->parsebuffer(std::string(text), kMemoryId, error, false);
}

XmlNode* CXmlDocumentParser::CreateEmptyDocument(XmlErrorText* error) {
  XmlErrorText sink;
  if (error == nullptr) error = &sink;
  try {
    impl_->parser->resetDocumentPool();
    impl_->prepare();
    // The parser hands out a document only after a parse, so a minimal one is parsed and its root
    // is then removed. The 6 below is the length of the seed without its terminating zero.
    static const char kSeed[] = "<EOF/>";
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(kSeed), 6, kMemoryId, false);
    impl_->parser->parse(source);
    DOMDocument* doc = impl_->parser->getDocument();
    if (doc == nullptr) {
      error->Append("An error occurred creating the document");
      return nullptr;
    }
    while (DOMNode* child = doc->getFirstChild()) doc->removeChild(child)->release();
    return wrapdoc(doc);
  } catch (const OutOfMemoryException&) {
    error->Append("XMLParser error: OutOfMemoryException.");
  } catch (const DOMException& e) {
    error->Append("DOMException code is:  " + narrow(e.getMessage()));
  } catch (...) {
    error->Append("An error occurred creating the document");
  }
  return nullptr;
}

XmlNode* XmlFindElement(XmlNode* node, const char* name) {
  if (node == nullptr || name == nullptr) return nullptr;
  // Searches the whole subtree, the node itself included, and returns the first match in document
  // order.
  return wrap(finddeep(unwrap(node), wide(name)));
}

XmlNode* XmlFindChild(XmlNode* node, const char* name) {
  if (node == nullptr || name == nullptr) return nullptr;
  DOMNode* n = unwrap(node);
  const std::u16string w = wide(name);
  // The node itself counts as its own child when it bears the name, so callers can pass either the
  // parent or the element. Direct children are tested by name alone, whatever their type; deeper
  // levels are not searched.
  if (named(n, w)) return node;
  for (DOMNode* c = n->getFirstChild(); c != nullptr; c = c->getNextSibling())
    if (samename(c, w)) return wrap(c);
  return nullptr;
}

XmlNode* XmlFirstChild(XmlNode* node) { return node != nullptr ? wrap(unwrap(node)->getFirstChild()) : nullptr; }

XmlNode* XmlNextSibling(XmlNode* node) { return node != nullptr ? wrap(unwrap(node)->getNextSibling()) : nullptr; }

bool XmlGetChildText(XmlNode* node, const char* name, std::string* text) {
  XmlNode* child = XmlFindChild(node, name);
  if (child == nullptr) return false;
  // The first text or CDATA node is the whole answer; later pieces are not joined to it, so
  // "a<!--x-->b" gives "a". An element without text returns false and leaves *text alone.
  for (DOMNode* c = unwrap(child)->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    if (c->getNodeType() == DOMNode::TEXT_NODE || c->getNodeType() == DOMNode::CDATA_SECTION_NODE) {
      if (text != nullptr) *text = narrow(c->getNodeValue());
      return true;
    }
  }
  return false;
}

bool XmlGetChildInt(XmlNode* node, const char* name, int* value) {
  std::string t;
  // A missing child or text gives false and leaves *value untouched; text that is there but is no
  // number gives true and 0.
  if (!XmlGetChildText(node, name, &t)) return false;
  int v = 0;
  leadingint(t, &v);
  if (value != nullptr) *value = v;
  return true;
}

bool XmlGetChildDouble(XmlNode* node, const char* name, double* value) {
  std::string t;
  if (!XmlGetChildText(node, name, &t)) return false;
  if (value != nullptr) *value = leadingdouble(t);
  return true;
}

bool XmlGetChildFloat(XmlNode* node, const char* name, float* value) {
  double d = 0.0;
  if (!XmlGetChildDouble(node, name, &d)) return false;
  if (value != nullptr) *value = static_cast<float>(d);
  return true;
}

bool XmlGetAttribute(XmlNode* element, const char* name, std::string* value) {
  DOMElement* e = aselement(element);
  // A missing attribute gives false, while one that is present but empty gives true and an empty
  // text.
  if (e == nullptr || name == nullptr || !e->hasAttributes()) return false;
  const std::u16string w = wide(name);
  DOMAttr* a = e->getAttributeNode(reinterpret_cast<const XMLCh*>(w.c_str()));
  if (a == nullptr) return false;
  if (value != nullptr) *value = narrow(a->getValue());
  return true;
}

bool XmlGetAttributeText(XmlNode* element, const char* name, char* buffer, int size) {
  if (element == nullptr || buffer == nullptr || size <= 0) return false;
  std::string v;
  if (!XmlGetAttribute(element, name, &v)) return false;
  size_t n = v.size();
  // A value that does not fit is cut, and the call still returns true. At most size - 1 bytes are
  // asked for, to leave room for the zero: a buffer of 4 takes 3 bytes of "abcdef". A multi-byte
  // character should not be split.
  if (n >= static_cast<size_t>(size)) n = qb::wholechars(v.data(), v.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, v.data(), n);
  buffer[n] = '\0';
  return true;
}

bool XmlGetAttributeInt(XmlNode* element, const char* name, int* value) {
  std::string v;
  // Here an empty attribute counts as missing, unlike in XmlGetAttribute(); text without digits
  // still gives 0.
  if (!XmlGetAttribute(element, name, &v) || v.empty()) return false;
  int i = 0;
  leadingint(v, &i);
  if (value != nullptr) *value = i;
  return true;
}

bool XmlGetAttributeDouble(XmlNode* element, const char* name, double* value) {
  std::string v;
  if (!XmlGetAttribute(element, name, &v) || v.empty()) return false;
  if (value != nullptr) *value = leadingdouble(v);
  return true;
}

std::string XmlNodeName(XmlNode* node) { return node != nullptr ? narrow(unwrap(node)->getNodeName()) : std::string(); }

std::string XmlNarrowText(const char16_t* text) {
  std::string utf8;
  // A partly converted text is dropped whole, so callers get either the full text or an empty one.
  if (!utf8of(text, &utf8)) return std::string();
  return qb::fromutf8(utf8);
}

bool XmlAddComment(XmlNode* document, const char* text) {
  DOMDocument* d = asdocument(document);
  if (d == nullptr) return false;
  try {
    const std::u16string w = wide(text);
    DOMComment* c = d->createComment(w.c_str());
    if (c == nullptr) return false;
    // The comment goes to the end of the document's own children, whichever node was passed:
    // before the root element if none exists yet, else after it.
    d->appendChild(c);
    return true;
  } catch (...) {
    return false;
  }
}

XmlNode* XmlAddElement(XmlNode* document, XmlNode* parent, const char* name) {
  DOMDocument* d = asdocument(document);
  if (d == nullptr || parent == nullptr || name == nullptr) return nullptr;
  try {
    const std::u16string w = wide(name);
    DOMElement* e = d->createElement(w.c_str());
    // The DOM refuses a parent from another document, and a second root element below a document;
    // it throws in both cases and the caller gets null.
    unwrap(parent)->appendChild(e);
    return wrap(e);
  } catch (...) {
    return nullptr;
  }
}

XmlNode* XmlAddTextElement(XmlNode* document, XmlNode* parent, const char* name, const char* text) {
  XmlNode* e = XmlAddElement(document, parent, name);
  if (e == nullptr) return nullptr;
  try {
    // A null text becomes an empty one. If setting the text throws, the element stays in the tree
    // and is still returned.
    const std::u16string w = wide(text);
    unwrap(e)->setTextContent(w.c_str());
  } catch (...) {
  }
  return e;
}

XmlNode* XmlAddFloatElement(XmlNode* document, XmlNode* parent, const char* name, float value) {
  char buf[64];
  // Six digits after the point: 1.5 is written as "1.500000", and values below half a millionth
  // become zero. The longest float needs 47 characters, so the buffer is big enough.
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(value));
  return XmlAddTextElement(document, parent, name, buf);
}

XmlNode* XmlAddIntElement(XmlNode* document, XmlNode* parent, const char* name, int value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", value);
  return XmlAddTextElement(document, parent, name, buf);
}

bool XmlSetAttribute(XmlNode* element, const char* name, const char* value) {
  DOMElement* e = aselement(element);
  if (e == nullptr || name == nullptr) return false;
  try {
    const std::u16string n = wide(name), v = wide(value);
    // Replaces the value if the attribute exists already; a null value is stored as an empty one.
    e->setAttribute(n.c_str(), v.c_str());
    return true;
  } catch (...) {
    return false;
  }
}

bool XmlSaveFile(XmlNode* document, const char* file) {
  DOMDocument* d = asdocument(document);
  if (d == nullptr || file == nullptr) return false;
  try {
    static const XMLCh kLs[] = {'L', 'S', 0};
    // Asks the registry for an implementation with the load and save feature, which the cast to
    // DOMImplementationLS below relies on.
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kLs);
    if (impl == nullptr) return false;
    // Released however the write ends: an unwritable target throws.
    std::unique_ptr<DOMLSSerializer, releaser> writer(static_cast<DOMImplementationLS*>(impl)->createLSSerializer());
    if (writer == nullptr) return false;
    DOMConfiguration* config = writer->getDomConfig();
    // setParameter() throws for a setting the serializer does not support, so it is asked first;
    // pretty printing is then just left out.
    if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
      config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    const std::string path = qb::tosyspath(qb::resolvepath(file));
    // Opens the file for writing at once and throws if it cannot. The target is declared before
    // the output object that points to it, so it is destroyed after it.
    LocalFileFormatTarget target(path.c_str());
    std::unique_ptr<DOMLSOutput, releaser> out(static_cast<DOMImplementationLS*>(impl)->createLSOutput());
    out->setByteStream(&target);
    return writer->write(d, out.get());
  } catch (...) {
    return false;
  }
}

bool XmlSaveString(XmlNode* node, std::string* text) {
  if (node == nullptr || text == nullptr) return false;
  try {
    static const XMLCh kCore[] = {'C', 'o', 'r', 'e', 0};
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kCore);
    if (impl == nullptr) return false;
    std::unique_ptr<DOMLSSerializer, releaser> writer(static_cast<DOMImplementationLS*>(impl)->createLSSerializer());
    if (writer == nullptr) return false;
    DOMConfiguration* config = writer->getDomConfig();
    if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
      config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    if (config->canSetParameter(XMLUni::fgDOMXMLDeclaration, false))
      config->setParameter(XMLUni::fgDOMXMLDeclaration, false);
    // The serializer returns UTF-16 in a buffer that the caller has to free. It is converted first
    // and released before any return below.
    XMLCh* w = writer->writeToString(unwrap(node));
    std::string utf8;
    const bool ok = w != nullptr && utf8of(w, &utf8);
    if (w != nullptr) XMLString::release(&w);
    // A failed conversion leaves *text as it was. The result is UTF-8, not the code page that the
    // reading functions use.
    if (!ok) return false;
    *text = utf8;
    return !utf8.empty();
  } catch (...) {
    return false;
  }
}
