// Fold-model services that documents, undo and outlines call.
#pragma once

struct zdoc_tag;
struct zitem;
struct zimage;

// Frees the document's fold model and 3D data.
void freefoldmodel(zdoc_tag* doc);
// True while a face of the current 3D document still shows the image.
bool graphicin3d(const zimage* image);
// True for the file names of the 3D formats a document plot opens as a 3D
// document.
bool is3dimportfile(const char* name);
// Rebuilds an item list in chain order.
void rechainitems(zitem** list);
