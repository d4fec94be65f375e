// Verb handlers of the rule types, styles, text and dimensions that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;

void cmdloophatch();
void cmdltlabel();
void cmdparagraph();
void cmdplaceupd(zdoc_tag* doc, zview_tag* view);
void refreshtypetables(zdoc_tag* doc);
