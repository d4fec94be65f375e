// Exported redo and test-dump services.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zplothints;

// Redoes the next step with the hints on the view for the call; a warning
// counts as success. With single false, following dimension-size steps are
// redone too.
bool iexredogui(zdoc_tag* doc, zview_tag* view, bool single, zplothints* hints);
// Writes the structure dump of the document: 0 when the file cannot be made.
int isavefortesting(zdoc_tag* doc, zview_tag* view, const char* path);
