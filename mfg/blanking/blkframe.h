// Sizing rules of the blanking frame and the upper blanking board, combined
// from the "BLK." settings and the layout on the sheet. Results are written
// back into the settings; a null document gives 0 and writes nothing.
#pragma once

struct zdoc_tag;

int blkframetype(zdoc_tag* doc);
// Piece thicknesses: the custom ones of a frame whose type is not 0 when they
// exist, else those of the standard members.
float blkfrontthick(zdoc_tag* doc);
float blkrearthick(zdoc_tag* doc);
float blksidethick(zdoc_tag* doc);
// The custom front piece of a type-1 frame when it exists, else the standard.
float blkfrontheight(zdoc_tag* doc);
float blkfrontwidth(zdoc_tag* doc);
// sheetref: the reference coordinate of ":SHEET:EDGE"; layoutbottom: the
// lowest y of the layout on the sheet.
int blkframeoffset(zdoc_tag* doc, float sheetref, float layoutbottom, float* out);
// Writes "BLK.FRAME.BOTTOM"; the writer's result.
int blkframebottom(zdoc_tag* doc, float sheetref, float layoutbottom);
// The largest layout the frame of the selected machine takes.
int blkframesizeformachine(zdoc_tag* doc, float sheetref, float layoutbottom, float* maxwidth, float* maxheight);
// 1 when the layout is wider than the largest width (beyond 0.005), 2 when it
// is taller than the largest height, else 0.
int blkframefitcheck(float width, float height, float maxwidth, float maxheight);
int blkuppermaxsize(zdoc_tag* doc, float* height, float* width);
// Sizes the upper board around the box by the method of "BLK.UEDGE.SUGG".
int blkupperboardsize(zdoc_tag* doc, float xmin, float xmax, float ymin, float ymax);
bool blkframeuseskit(zdoc_tag* doc);
