// Exported document, view, environment and section-tree services.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zitemtree;
struct zfileiofns_tag;

// ---- the life of documents and views
// initdoc under the core lock.
void iinitdoc(zdoc_tag* doc);
// Releases what the document owns (under the core lock, a fault caught and
// logged): 1, or 0 for no document or a fault.
int idestroydoc(zdoc_tag* doc);
// Releases what the view owns with the view current meanwhile (a fault
// caught and logged): 1, or 0 for no view or a fault.
int idestroyview(zview_tag* view);
// Restores a file into the document with a fresh view current meanwhile
// (arguments as the workspace restore takes them): 1 restored, 2 restored
// with record kinds skipped, 0 failed with the code in the interface message
// buffer; an interrupted restore ("ZZSTOP") is a failure.
int irestore(const zfileiofns_tag* callbacks, const char* filename, void* unused3, zdoc_tag* doc,
             const char* secpath, const char* tuning, void* unused7, int playback, char* text, int* status,
             int16_t* failcode, int16_t* tableversion, int* skippedcount, void* skipped, int typetwo,
             const char* extractdir, int flag, void* unused18);
// Saves the document (or its embedded design of that name) through the
// front end's file, or under its own name without one; true when the save
// left no message.
bool isavedesign(zdoc_tag* doc, const zfileiofns_tag* file, int revision, const char* embedname);

// The embedded document of that file name in doc's chain, or null.
zdoc_tag* igetdocdata1(zdoc_tag* doc, const char* filename);
zdoc_tag* inewtemporarydesign();
void iclosetemporarydesign(zdoc_tag* doc);
// Restores the view's state from the document (doc and view current).
bool igetcurrstate(zdoc_tag* doc, zview_tag* view, bool design);
// Stores the view's state (current point, plot style, overlays) in the
// document's "STATE." variables; false without a document or view.
bool isavecurrstate(zdoc_tag* doc, zview_tag* view);
// Runs "EXE NEWLAYDOC" in the document through a temporary view bound to
// it; true when it succeeded.
bool inewlaydoc(zdoc_tag* doc);
// The empty sheet layout the document becomes: the one-up layer ":L1" and
// the sheet ":SHEET" in place of what it held, the "LAY." record with no
// one-ups and a sheet of no size; the view, when bound to the document,
// works in the new tree.
void inewlayoutmodel(zdoc_tag* doc, zview_tag* view);
// Copies the whole document record into copy, which then shares what doc
// owns (only one of the two may be released). Its working section is its
// root, or the environment's section, which becomes its root; the embedded
// documents of its chain are held by the copy. 1; 0 without both records.
int icopyfiledoc(zdoc_tag* doc, const zenviron* env, zdoc_tag* copy);
zview_tag* iinitview(zview_tag* view);
// Initialises the view and binds it to the document's top section with its
// item numbering; returns the view.
zview_tag* iinitdocview(zdoc_tag* doc, zview_tag* view);
// The same for a view bound before: what it holds for its earlier design
// (layer filter, lists, plot and screen state) is released first.
zview_tag* irebinddocview(zdoc_tag* doc, zview_tag* view);
// Makes the document a new empty design (under the core lock) whose top
// section is the working section of the document and of the view.
void icreatenewdes(zdoc_tag* doc, zview_tag* view);
zview_tag* icopyview(const zview_tag* source, zview_tag* dest);
int icopyenviron(const zenviron* source, zenviron* result);
// Frees the tree in the slot; returns what the slot holds afterwards (null).
zitemtree* ideletetree(zitemtree** slot);
// Joins node into root with doc and view current.
void ijointree(zdoc_tag* doc, zview_tag* view, zitemtree* node, zitemtree* root);
