// Small services shared by the log rewrites and the resize frame: the text
// of a logged command, layer paths and their lookup, and the saved layer
// contents that a resize or a playback snapshot keeps aside.
#pragma once

#include <string>

struct zdoc_tag;
struct zitemtree;
struct zundocmd;

// The command text of a log entry / its replacement.
std::string logentrytext(const zundocmd* rec);
void setlogentrytext(zundocmd* rec, const std::string& text);

// ":S:U" for 0 (":S" with base), ":O<n>" for n.
std::string layerpath(int n, bool base = false);
// The section a path names from the document's working section, or null;
// code (6 bytes) receives the lookup's message code (blank when found). The
// work record's message code is left as it was.
zitemtree* findlayer(zdoc_tag* doc, const std::string& path, char* code);
// "ZNOL" / "CUROL" truncated, 0 when undefined.
int docintvar(zdoc_tag* doc, const char* name);
// A new inner node with no children and the empty extent.
zitemtree* newlayernode();
// Releases a saved layer content: its subtrees with their items, its
// header, and the node itself; the slot is cleared.
void freelayernode(zitemtree** slot);
// Adds a new empty section below parent and returns it.
zitemtree* addlayersection(zitemtree* parent, const char* name, int number, int classcode);
// 100 above the highest item number at or below 10,200 of the section.
int nextoverlaynumber(zitemtree* root);
