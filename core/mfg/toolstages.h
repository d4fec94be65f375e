// The tool output of sample and cutting tables and the stretch to a size,
// as conversions of the output stages (core/model/outstages.h): each takes
// one input item (owned by the stage that handed it out) and appends what it
// makes to the stage's output list.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zsearch;
struct zoutstage;

// Positive stage kinds: the tools of the tables.
void starttoolstage(zdoc_tag* doc, zoutstage* stage);
void toolstage(zsearch* search, zview_tag* view, zoutstage* stage, const zitem* input);
// The tool stage's own destructor of its data.
void freetoolstage(zoutstage* stage);
// The tool name of an index into name (at least 80 bytes); the list ends
// with a name that begins with "*".
void toolnamebyindex(void* data, char* name, int index);
// Table output: kinds -5 ("MO") and -6 ("M").
void mostage(zsearch* search, zview_tag* view, zoutstage* stage, const zitem* input);
void mstage(zsearch* search, zview_tag* view, zoutstage* stage, const zitem* input);
// Kind -11, the offset filter of copying commands: the lines, arcs and
// Beziers of each outermost section come out as one group offset sideways
// by the stage's parameter. Any other item (or a nested section under KERf
// and TRAnsform) gives "UILDAT".
void starttablestage(zoutstage* stage);
void tablestage(zsearch* search, zview_tag* view, zoutstage* stage, const zitem* input);
void freetablestage(zoutstage* stage);
// Kind -4: the input stretched to the stage's width and height.
void stretchstage(zoutstage* stage, const zitem* input);
