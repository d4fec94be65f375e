// The 3D areas of a workspace file: the 3D designs with their models,
// meshes, pairs, fold bases and extent (key 26; older files 25, 24, 23), the
// animations (27, extended 29), the tagged extension records (28, extended
// 30) and the mesh vectors (31); and the fold subset of a picture save.
//
// Everything read here is outside input: every count is checked against the
// bytes left in its area before anything is allocated, and a damaged area
// ends the reading with a result the restore turns into a message code.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zwsstate;
struct zfolddesign;
struct zitemtree;
struct z3dmesh;

constexpr int kMaxMeshCount = 100000000;

// ---- fold subset (save type 2)
// Counts bases and other designs, sets the all-designs flag unless both are
// present, "FOLD.NBASES", and the copy table ("UWSCPY" beyond 20 pairs).
void countfoldbases(zdoc_tag* doc, zwsstate* st);
void buildcopytable(zdoc_tag* doc, zwsstate* st);
bool issavedfold(const zwsstate* st, const zfolddesign& design);
// 1 + the saved designs before position (1-based) n.
int savedfoldindex(const zdoc_tag* doc, const zwsstate* st, int n);
// The pair of positions as numbers among the counted designs; false when no
// counted design lies between them.
bool foldrangeindex(const zdoc_tag* doc, const zwsstate* st, int a, int b, int* outa, int* outb);
int basepositionof(const zdoc_tag* doc, const zwsstate* st, int n);
bool groupsaved(const zdoc_tag* doc, const zwsstate* st, int model);

// What the save walk does with a section below "UNFOLDED" in a fold subset
// save: false to leave it out; true to write it, then *name (10 characters)
// and *code are its new name and code and *content the section whose items
// go under it (the node itself, or the copy whose diagram a base takes).
bool foldsectiontest(zdoc_tag* doc, zwsstate* st, zitemtree* node, char* name, int16_t* code,
                     zitemtree** content);

// ---- writing (a 3D document saved at revision 0 or 5 and above)
// The texture word a mesh record carries; texture coordinates follow
// exactly when it is not 0. A mesh's own texture number, else, for a part
// printed by one of its model's print groups, the group's number, so that
// the group's mapping survives a save; 0 when the mesh holds no coordinates
// for every vertex, or nothing shows them.
int16_t meshtextureword(const z3dmesh& mesh);
void write3ddesigns(zdoc_tag* doc, zwsstate* st);
void writeanimations(zdoc_tag* doc, zwsstate* st);
void write3dextras(zdoc_tag* doc, zwsstate* st, int level);
void writemeshvectors(zdoc_tag* doc, zwsstate* st);
// All four as the save calls them after the bridge tables.
void write3dareas(zdoc_tag* doc, zwsstate* st);

// Tests only: the file version and 3D format whose layout the next saves
// write (0, 0: the save's own).
void setws3dlayout(int version, int format);

// ---- reading
// The number of 3D designs read (0 for an empty area), -1 without any of
// keys 26 to 23, -2 for a newer record version, -3 for a damaged area.
int read3ddesigns(zdoc_tag* doc, zwsstate* st);
// The animation count, 0 without an area, -2 for a form above 2, -3 for a
// damaged area.
int readanimations(zdoc_tag* doc, zwsstate* st);
int read3dextras(zdoc_tag* doc, zwsstate* st);
void readmeshvectors(zdoc_tag* doc, zwsstate* st);
// The 3D areas as the restore reads them: 0 done (or none), else the code
// and status to report ("UWSPCE" or "CICODE", status 20).
int read3dareas(zdoc_tag* doc, zwsstate* st);
