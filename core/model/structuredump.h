// A plain-text dump of a document for comparing runs: its command log, every
// item of its working section in a fixed text form, and its variables
// (without the date and time ones), reals with few decimals.
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;

// The dump as text.
std::string structuredump(zdoc_tag* doc);
// Writes the dump to the file (replaced when it exists): 0 when it cannot be
// created, else 1. The message code is blank before and after.
int isavefortesting_impl(zdoc_tag* doc, zview_tag* view, const char* path);
