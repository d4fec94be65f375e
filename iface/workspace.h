// Exported workspace services: paste saves, design-data file information,
// file names, rule types by name, the 3D paste section and the console's
// current item.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zddesinfo;
struct zfileiofns_tag;

int isavepaste(const zfileiofns_tag* file, zdoc_tag* doc, zview_tag* view, int mode);
zddesinfo* iddesgetfileinfo(const char* filename, int handle);
int ifindlinetypebyname(zdoc_tag* doc, const char* name);
void isetfilename(zdoc_tag* doc, const char* path);
zitemtree* iMake3DPasteSec(zdoc_tag* doc, zview_tag* view);
zitemtree* iDelete3DPasteSec();
void iInitKorvidCmdCurrentItem(zdoc_tag* doc, zview_tag* view);
