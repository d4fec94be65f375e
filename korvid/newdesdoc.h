// New design documents: factory property defaults, then the installation's
// start command file.
#pragma once

struct zdoc_tag;

// Gives doc the factory property defaults and runs "EXE NEWDESDOC" in it
// with a temporary view; 1 when the command file ran without error.
int inewdesdoc_impl(zdoc_tag* doc);

// Setting the dimension or text defaults also makes their font the
// document's default font and loads it; true when it loaded.
bool loaddefaultfont(zdoc_tag* doc, const char* fontname, const char* fontfile);
