// Exported document, view, environment and section-tree services.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zitemtree;

// The embedded document of that file name in doc's chain, or null.
zdoc_tag* igetdocdata1(zdoc_tag* doc, const char* filename);
zdoc_tag* inewtemporarydesign();
void iclosetemporarydesign(zdoc_tag* doc);
// Restores the view's state from the document (doc and view current).
bool igetcurrstate(zdoc_tag* doc, zview_tag* view, bool design);
zview_tag* iinitview(zview_tag* view);
// Initialises the view and binds it to the document's top section with its
// item numbering; returns the view.
zview_tag* iinitdocview(zdoc_tag* doc, zview_tag* view);
// Makes the document a new empty design (under the core lock) whose top
// section is the working section of the document and of the view.
void icreatenewdes(zdoc_tag* doc, zview_tag* view);
zview_tag* icopyview(const zview_tag* source, zview_tag* dest);
int icopyenviron(const zenviron* source, zenviron* result);
// Frees the tree in the slot; returns what the slot holds afterwards (null).
zitemtree* ideletetree(zitemtree** slot);
// Joins node into root with doc and view current.
void ijointree(zdoc_tag* doc, zview_tag* view, zitemtree* node, zitemtree* root);
