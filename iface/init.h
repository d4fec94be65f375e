// Exported start and end of the core, and the version services.
#pragma once

// 1 when the core started and the start-up command file ran without error.
// A start error is shown in an information box.
int iinit(const char* versiontext);
// The same start, the reason returned instead of shown: 0 started, 1 the
// core could not start (reason in starterror, 4,096 bytes), 3 the start-up
// command file failed.
int iinit_byErrorCodes(const char* versiontext, char* starterror);
// Runs "EXE QORVELSTARTUP" on a temporary document and view; 1 when it
// succeeded (the code of a failure stays in the interface message buffer).
int iinitstartup();
// On a temporary document and view runs "UNSAVE T", then "TRACE OUT T";
// the second command's result.
int istarttrace();
// Ends the core; with the low byte of closeall set also closes every open
// stream of the run-time library and returns how many.
int iend(int closeall);
void isetversioninfo(const char* version, const char* build);
void iKorvidCmdWindowWriteHeading();
// A setting's value for the front end (out: at least 8,192 bytes).
void igetrootdir(const char* name, char* out);
int isetguirunning(int flag);
// Exported for front ends that still link against them; the core has
// nothing behind them, so all four do nothing.
void getoptbridges();
void setoptbridges();
void iPDFLTerminateFinal();
void iPDFLUnloadDLL();
