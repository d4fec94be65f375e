// The class tables of a document's layout.
#pragma once

struct zdoc_tag;

// Refreshes the document's class tables after a class change.
void refreshclasses(zdoc_tag* doc);
