// Verb handlers of the core data model that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
// The handlers already written are declared with their code: beginundostep,
// endundostep, cmdsetundo, cmdflushundo, cmdlog, saveundovar (undo.h) and
// clearworkspace (doc.h).
#pragma once

#include <cstdint>

#include "core/model/doc.h"
#include "core/model/undo.h"

// NEWITEMS and OLDITEMS (undorecords.cpp).
void cmdnewitems(zdoc_tag* doc, int mode);
void cmdolditems(zdoc_tag* doc);
// REDO and UNDO (undoexec.cpp); a non-zero count undoes steps that changed
// no geometry together with the next one.
void cmdredo(zdoc_tag* doc);
void cmdundo(zdoc_tag* doc, int count);

// Called by the execution loop while a REDO is running: takes the next
// command of the redo into the command text buffer (*fed tells whether one
// was put there) and applies the records that have no command text.
void feedredocmd(zdoc_tag* doc, uint8_t* fed);
