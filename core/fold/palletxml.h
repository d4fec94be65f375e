// The few XML services of the pallet-load reader: load a file into a
// document with the parser's reason on failure, find elements, and read
// child texts and attributes as numbers. Texts are narrow texts of the
// system code page; names compare exactly.
#pragma once

#include <string>

struct XmlNode;
// A loaded document; its nodes live as long as it does.
struct zxmldoc;

// Room the error text of loadxmldoc needs.
constexpr int kXmlErrorSize = 200;

// Loads the file into *doc; on failure *doc is none and the error text
// (at least kXmlErrorSize bytes) holds the reason. Nothing but the file
// itself is ever read: no DTD and no external entity.
void loadxmldoc(zxmldoc** doc, const char* path, char* error);
void freexmldoc(zxmldoc* doc);
// The document node, to search from.
XmlNode* xmldocnode(zxmldoc* doc);

// The node itself when its name matches, else the first element of the name
// below it in document order.
XmlNode* findxmlelement(XmlNode* node, const char* name);
// The node itself when its name matches, else its first child of the name.
XmlNode* xmlchildorself(XmlNode* node, const char* name);
// True when the child element exists, even without text; the text is then
// that of its first text child, empty when it has none.
bool xmlchildtext(XmlNode* node, const char* name, std::string* text);
// As xmlchildtext; on true the value is the leading decimal integer of the
// text (0 without digits) or the text read as a real. On false the value
// is left alone.
bool xmlchildint(XmlNode* node, const char* name, int* value);
bool xmlchildreal(XmlNode* node, const char* name, float* value);
// The attribute's value cut to size - 1 bytes (whole characters) and
// terminated; false when the node has no such attribute.
bool xmlattrtext(XmlNode* node, const char* name, char* buffer, int size);
// The attribute read as a decimal integer, from its first 59 characters.
bool xmlattrint(XmlNode* node, const char* name, int* value);
