// Bringing the core up and taking it down again.
//
// The application shell calls iinit once with its version text: the work
// record and the core's tables are created, the installation is checked
// (GUIROOTDIR must be set, the display must be usable), the version number
// is derived and the start-up command file runs. At exit iend closes the
// core's files and releases every pool.
#pragma once

#include <string>

constexpr int kStartErrorSize = 4096;  // start error text buffer, terminator included
constexpr int kVersionTextLen = 9;     // version and build texts keep this many

// The start error text when GUIROOTDIR is not set anywhere.
extern const char* const kGuiRootMissingText;
// The caption of the information box that shows a start error.
extern const char* const kMessageBoxCaption;

// The core start itself; starterror (kStartErrorSize bytes) is emptied first
// and holds the reason when the core cannot be used. 1 when it stays empty.
int startcore(char* starterror);
// The last start step: the display check and the menu-pick flag.
void startchecks(char* starterror);

// Reads the core's start-up options from the argument text: "-" or "/"
// followed by a letter. Option R keeps the file name that follows it (up to
// the next blank) in the work record. A word holding a second "/" is a path,
// not an option.
void parsestartoptions(const char* text);
// The program's arguments after its name, joined by blanks.
std::string processarguments();

// Version number from the program's version text ("12.1.4en" gives 1201;
// never below 680; a text that gives 0 or less keeps the earlier value).
void setcoreversion(const char* versiontext);
// The version text the program starts the core with, kept across the start
// (the work record does not exist before it); 11 characters are kept. A
// started core whose work record has no version text yet takes it, so that
// a crash log written before the front end sets its version texts names it.
void setversiontext(const char* versiontext);
const char* getstartversiontext();
// Runs "EXE QORVELSTARTUP" in a temporary document and view; 1 on success.
// Start-up files are looked for in the installation's library folders before
// the current folder. A start-up file that cannot be run (missing, or one
// that fails) is a failing start-up file; its code
// stays in the interface message buffer (gifacemsg).
int iinitstartup_impl();

// Bodies of the exported start and end (iface/init.h).
int iinit_impl(const char* versiontext);
int iinit_byErrorCodes_impl(const char* versiontext, char* starterror);
// closeall: the low byte non-zero also closes every open stream of the
// run-time library; returns the number closed then, else 0.
int iend_core(int closeall);
// The release part of the end: the memory bitmap, the command windows, every
// pool, the work record.
void iend_impl();
// Releases every list and pool of the core; a second call does nothing.
void freecorepools();

// Version and build texts of the program, each cut to 9 characters.
void isetversioninfo_impl(const char* version, const char* build);
const char* getversiontext();
const char* getbuildtext();
// The heading of the command window on the console:
//   "Version 16.01.0 PlenorCAD 12.01 Jun 1 2004" for version number 1201.
void iKorvidCmdWindowWriteHeading_impl();
// The heading's version line alone (without line ends), for the above.
void formatversionheading(char* out, int size);
