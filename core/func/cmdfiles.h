// The verbs that run command files (EXEcute, GOSUB, REAd) and the front
// end's query of the parameters a command file declares.
#pragma once

#include <cstdint>

struct zdoc_tag;

constexpr int kParamNameSlot = 10;   // one parameter name: 9 characters and a NUL

// EXEcute, GOSUB and REAd from the parsed command: the procedure name, the
// placement keywords of EXEcute and the GOSUB label.
void callproccmd();

// Procedures answered inside the engine while the window front end runs the
// core (CFINIT, UTBFTMEN, SUBGETBRD and MZOOMR in its second mode,
// UTSTDRECVY in its normal one): true when the name was answered.
bool builtinproc(const char* name);
// Defines the level variables of the check files and their start values.
void initcheckfilevars(zdoc_tag* doc);
// "PLOT SEC :" at the top level while the recovery procedure runs.
void zoomrestorestep();
// A deferred message code becomes the command's code.
void recoverystep();

// Binds the values passed to the level just entered (kinds 0 and 1): each
// value becomes a new level variable slot; a text longer than 4,095
// characters gives "UITBUF". A variable named in the WITh list of EXEcute is
// shared with the caller instead ("UIPUND" when the caller has none).
void bindpassedvalues(int kind);
// Texts a library call passes after its reals (the top texts of the value
// stack); set only for the moment the call enters its level.
extern int16_t glibrarytextargs;

// Lists the parameters that a command file declares: 0 on failure, 1 for a
// text command file, 2 for a compiled one; *count names are written in
// 10-character slots of names (slot i at offset 10 i, NUL-terminated).
int igetcmdfileparams_impl(const char* filename, int* count, char* names);
// The exported form: the document is made current for the call.
int igetcmdfileparams(zdoc_tag* doc, const char* filename, int* count, char* names);
