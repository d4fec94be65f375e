// Rule designs: a design file whose geometry is built for a given length
// (the profile of a reverse channel, the name of a steel counter frame).
// The file is found on the search path and read into a temporary document
// of its own (a side design); a parametric one is rebuilt from its log for
// every build, a plain one gives what it holds.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zsidedesign;
struct ztoolparams;

// The open design; the caller keeps it and closes it. Empty while closed.
struct zruledesign {
  zsidedesign* side = nullptr;
};

// Opens the rule design file found on the search path (a name with a
// folder is tried as it stands first). 0 and the record left empty when it
// cannot: "UFANEX" when no such file is found, "UFAREA" when it cannot be
// read as a design. The current document and view stay as they were.
int openruledesign(const char* filename, zruledesign* record);
// The design's parameters evaluated in the document's context, as a tool
// takes a design's values: the document's standard-design values (into
// params, which may be null) and carried variables go into the rule design,
// and its prompted formulas are evaluated with the document and the view
// current. 1, or 0 when the record is not open. The code is left clear.
int evalruledesign(zdoc_tag* doc, zview_tag* view, zruledesign* record, ztoolparams* params);
// Its geometry built for the length: with a length above 0 the design's
// "L" becomes the length over its unit scale and its lines are returned;
// with length 0 it keeps its own values and its texts come along (a name
// design). A parametric design is rebuilt from its log each time and gives
// nothing when the rebuild fails. The caller frees the list; the code is
// left clear.
zitem* buildruledesign(zruledesign* record, float length);
// The open design's own document (for merging its rule types), none when
// closed.
zdoc_tag* ruledesigndoc(const zruledesign* record);
// Frees the temporary document and empties the record; closing an empty
// record does nothing.
void closeruledesign(zruledesign* record);
