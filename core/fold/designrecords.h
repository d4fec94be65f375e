// The live 3D designs as the workspace file keeps them, and back: the file
// holds one record a design (board, base face placement, colours, names,
// master or model number) with its folds (line, angle, reverse and broken
// marks, face numbers, fold number); the faces themselves are rebuilt from
// the design sections.
#pragma once

#include <vector>

#include "core/fold/foldscene.h"

struct zdoc_tag;

// The records of the document's live designs, in list order.
std::vector<zfolddesign> designrecordsof(zdoc_tag* doc);

// Replaces the scene's design records by those of the live design list.
// A document without live designs keeps the records it holds (read from a
// file and never restored, they are still its designs).
void storedesignrecords(zdoc_tag* doc);

// A new live design from a file record: its faces (as many as the record
// counts, each unplaced), its folds linked to them, its placement, colours
// and names. The base face is found but not yet made.
zfolddesign* designfromrecord(const zfolddesign& record);
