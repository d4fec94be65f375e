// Copying panels of a design onto another edge: the faces and the folds
// joining them, turned and moved from where they stand onto the target
// face's edge, the target's outline taking the new fold's rule there.
#pragma once

struct zdoc_tag;

// Builds the copies the document's copy-panel record describes and frees
// the record. The number of faces made; 0, nothing changed, without a
// record, a design, a target face or faces to copy.
int copypanels(zdoc_tag* doc);
