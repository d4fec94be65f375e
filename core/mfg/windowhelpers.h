// Small helpers of report window content: manufacturing layers chosen by a
// file window's flag words, the copy of a view's layer choice, the rubber
// sheet a window's texts refer to, rubber labels cropped to the window and
// calc texts stripped from copied content.
#pragma once

struct zdoc_tag;
struct zitemtree;
struct zseldata;
struct zsize_tag;

// 1 when the layer (named without its colon) exists; its item number then
// joins the section-number ranges of the filter.
int addlayerfilter(zdoc_tag* doc, const char* layer, zseldata* filter);
// The layers the two flag words choose go in front of the filter's blocks;
// 1 when any was found.
int layerwindowfilter(zdoc_tag* doc, int first, int second, zseldata* filter);
// The first section-number block of the source in front of the target's
// blocks; 1 when there was one.
int copysectionfilter(const zseldata* source, zseldata* target);
// The rubber sheet that exactly one calc text of the node refers to
// ("RUBT.R[RUBS.S<n>"); -1 otherwise.
int windowrubbersheet(zitemtree* node);
// Members of the rubber fill and label sections of the content whose
// centre lies outside the window (widened by 0.005) are removed.
void croprubberlabels(const zsize_tag& window, zitemtree* content);
// Texts of the content lose their calc expressions and window numbers.
void stripcalctexts(zitemtree* content);

struct zenviron;

// The section of the environment's ":RLAYOUT" whose name begins "S<n>";
// none when missing.
zitemtree* findrubbersheetlayout(const zenviron* env, int sheet);
// The lowest class code of the one-ups of the design's layout that place
// the design's file; 0 when none or without a layout.
int oneupofdesign(zdoc_tag* design);
// The extent of what the filter finds in the environment's section; image
// groups (class 992) count by their stored extent.
void filteredextent(const zseldata* filter, const zenviron* env, zsize_tag* out);

// Each special rule of the content (not of the designs it includes, which
// their sources share) that the plot draws out becomes a section "LTL<n>"
// holding the rule followed by its plotted pieces; the number expanded.
int expandwindowspecialrules(zitemtree* content);

// Rubber label texts of the content scaled about their centres by the
// inverse of the window scale: they keep their size on the page.
void keeprubberlabelsize(zitemtree* content, float scale);
// The class codes of the sections the view's filter shows in the document's
// working section join the filter's class block (at most 102 codes); their
// count.
int addviewsectionclasses(zdoc_tag* doc, const zseldata* viewfilter, zseldata* filter);
