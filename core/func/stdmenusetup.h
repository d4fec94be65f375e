// The standard menus the system builds itself (the board table menu of the
// board values and the LWD menu of length, width and depths), the
// conversion of old standards' menus into the current form, the document
// plots of menus and radio groups, and the copy of a standard's variable
// records into a new design. Nothing here reports a failure: missing
// variables are skipped and a menu that cannot be converted stays as it was.
#pragma once

#include <string>

struct zdoc_tag;

// Sizes of the texts of igetvqradiodocplot (text and NUL).
constexpr int kStdPlotFileSize = 260;
constexpr int kStdPlotPartSize = 132;
constexpr int kStdPlotTextSize = 2001;

// The board table menu: only when menu m has no variables yet.
void iinitvqboardtablemenu_impl(zdoc_tag* doc, int m);
// The LWD variables of menu m for the mode (0 L W D; 1 L W; 2 L W D DSEC):
// only when the menu has no variables yet.
void iinitvqlwdmenu_impl(zdoc_tag* doc, int m, int mode);
// Converts every old menu of the design; file names the design where the
// old form names no plot file.
void iresolveoldstdvmenus_impl(zdoc_tag* doc, const char* file);
// The plot file "~" of every menu and radio group becomes file.
void iadjuststdvdocplotnames_impl(zdoc_tag* doc, const char* file);
// The parts of radio group i's document plot: file (kStdPlotFileSize),
// section and item (kStdPlotPartSize each), text the whole PLT$
// (kStdPlotTextSize). All empty when the group has none.
void igetvqradiodocplot_impl(zdoc_tag* doc, int m, int i, char* file, char* section, char* item, char* text);
void isetvqradiodocplot_impl(zdoc_tag* doc, int m, int i, const char* text);
// Words 4, 5 and 6 of menu m's LWD command line: the text handed to the
// front end (kStdPlotPartSize), the flag (1 unless word 5 begins with "0")
// and the mode (0 without a sixth word).
void iVQMenuParseLWDCommandLine_impl(zdoc_tag* doc, int m, char* text, int* flag, int* mode);
// Copies the standard's records and variables from the design file.
void icopystandardvars_impl(zdoc_tag* doc, const char* file);

// The menu's document plot: the plot file, and the old form's item of the
// design-wide plot file (writing it deletes the item of the new form).
void setstdmenuplotfile(zdoc_tag* doc, int m, const char* file);
void setstdmenuplot(zdoc_tag* doc, int m, const char* text);
std::string getstdmenuplot(zdoc_tag* doc, int m);
