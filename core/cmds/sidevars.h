// The design variables that hold the board grain ("GRAIN": 1 or 2), the
// printed side ("SIDE": negative is the reverse side) and the die side
// ("DSIDE"), as the front end reads and writes them, and the base section:
// a section that stands in for the document's working environment until it
// is reset.
#pragma once

struct zdoc_tag;

int iGetDesGrain_impl(zdoc_tag* doc);
int iSetDesGrain_impl(zdoc_tag* doc, float value);
int iIsGrainVarDef_impl(zdoc_tag* doc);
const char* iGetGrainVarName_impl();
int iGetDesSide_impl(zdoc_tag* doc);
int iIsSideVarDef_impl(zdoc_tag* doc);
const char* iGetSideVarName_impl();
int iGetDieSide_impl(zdoc_tag* doc);
int iSetDieSide_impl(zdoc_tag* doc, float value);
int iIsDSideVarDef_impl(zdoc_tag* doc);
const char* iGetDSideVarName_impl();

// Puts the document's own environment back when a base section stands in
// for it; then, with a path, resolves the path from that environment and
// makes the section found the document's environment. 1 done; 0 when the
// path does not resolve (no message code is left).
int iSetBaseSection_impl(zdoc_tag* doc, const char* path);
