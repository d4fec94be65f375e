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

void cmdnewitems(zdoc_tag* doc, int mode);
void cmdolditems(zdoc_tag* doc);
void cmdredo(zdoc_tag* doc);
void cmdundo(zdoc_tag* doc, int count);

// Services of later work that the execution loop and the dispatcher call.
// Takes the next command of a running REDO into the command text buffer;
// *fed tells whether one was put there.
void feedredocmd(zdoc_tag* doc, uint8_t* fed);
