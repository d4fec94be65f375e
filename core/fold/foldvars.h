// The fold state of 3D designs kept in variables of the command language,
// so that a folded design survives saving, restoring and the replay of its
// command log: "FOLDA." / "FOLDA.D%d." in the flat design documents, and the
// view and animations under "FOLD.", "ANIM." and "ANIMC.".
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zlineitem;
struct zitem;

// "FOLDA." for copy 1, "FOLDA.D%d." for the others.
std::string foldprefix(int copy);
// "(%s,%4.2f)": the section path and the item number times 0.01.
std::string foldidentity(const char* sectionpath, int itemnumber);

// ---- saving
void savedesignfoldvars(zdoc_tag* doc3d, zview_tag* view, zfolddesign* design, zdoc_tag* target, int copy);
void saveviewvars(zdoc_tag* doc3d, zdoc_tag* target, zview_tag* view);
void saveanimvars(zdoc_tag* doc3d, zdoc_tag* target);
void markconfigcurrent(zdoc_tag* doc3d);
// The fold entry and curve entry texts of an animation frame.
std::string foldentrytext(int design, int fold, float angle, float v2, float v3);
std::string curveentrytext(int design, int face, const float bend[5]);
// The base face of design number n: BASEF$ (the saved folds on the base
// face, when any is saved), the base face transform BS1.* and, for a design
// of one fold, BASEFN (the base face's place in the face list).
void writebasefacevars(zdoc_tag* target, zfolddesign* design, int n, int nsaved, const char* list);
// The twelve values of the base face transform under stem, index and ".".
void writefacexformvars(zdoc_tag* target, const char* stem, int index, zfolddesign* design);
// The bend faces, longest-cut references and mates of design number n.
void writerefvars(zdoc_tag* doc3d, zdoc_tag* target, zfolddesign* design, int n);
// BE<k>$ (the saved folds touching bend face k, "1F" for the first face of
// a design's only fold) and its angle record BE<k>A .. E.
void writebendvars(zdoc_tag* unused, zdoc_tag* target, zfolddesign* design, int n);
// Plain write of the closure of one design.
void saveclosurevars(zdoc_tag* doc3d, zdoc_tag* target, zfolddesign* design, int copy);

// ---- restoring
// 1 when a saved entry was given to the fold.
int restorefoldentry(zdoc_tag* source, int copy, int count, const char* identity, int length, zfold* fold);
// What a fold builder does for every fold of a design that has an identity
// text and no order number yet; the number of folds restored.
int restoredesignfolds(zdoc_tag* source, zfolddesign* design);
int foldsfromnumbers(zdoc_tag* source, zfolddesign* design, int copy, const char* list, zfold** result,
                     int capacity);
zlineitem* itemfromidentity(zdoc_tag* doc, const char* identity);
// The item of any kind an identity names, or null.
zitem* anyitemfromidentity(zdoc_tag* doc, const char* identity);
int basefaceswapped(zdoc_tag* source, zfolddesign* design, const char* prefix, int* lineaway);
void restorebendedges(zdoc_tag* doc3d, zdoc_tag* source, zfolddesign* first, zfolddesign* design);
int restorebasetransform(zdoc_tag* source, const char* bsprefix, zfolddesign* design);
