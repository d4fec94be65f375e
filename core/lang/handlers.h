// Verb handlers of the the command language itself that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zenviron;

void byecmd();
void changecmd(zdoc_tag* doc, zview_tag* view);
void changetextcmd(zdoc_tag* doc, zview_tag* view);
void closecmd();
void colortablecmd();
void cutcmd();
void defaultcmd();
void directorycmd();
void docmd();
void deletevarscmd();
void callproccmd();
void exitcmd();
void gotocmd();
void inputcmd();
void journalcmd();
void linedefaultcmd();
void loopwincmd();
void macrocmd();
void mapcmd();
void matecmd();
void menurecovercmd();
void menutrycmd();
void opencmd();
void optioncmd(zdoc_tag* doc, zview_tag* view);
void pickupcmd();
void pointselcmd();
void printcmd();
void putcmd();
void rebridgecmd(zdoc_tag* doc);
void recordcmd();
void reruncmd(zdoc_tag* doc);
void searchcmd();
void selectioncmd();
void snappointcmd();
void stylecmd(zdoc_tag* doc, zview_tag* view);
void tracecmd();
void unitscmd();
void actioncmd();
void assistcmd();
void checkcmd();
void defsubroutcmd();
void dragpromptcmd();
void endradiocmd();
void helpcmd();
void mpromptcmd();
void mdatacmd();
void muparrowcmd();
void mexitcmd();
void minitcmd();
void mtitlecmd();
void mseedcmd();
void msetinitcmd();
void mstepcmd();
void mupdatecmd();
void mvariablecmd();
void mwordcmd();
void preactioncmd();
void setpreactcmd();
void pulldowncmd();
void pdbuttoncmd();
void pdupdatecmd();
void endpullcmd();
void fastkeycmd();

// Services the execution loop and the dispatcher call.
// Block statements of a text command file (IF, ELSe, TRY, ACTion ...);
// *done when the statement goes on to the dispatcher.
void runblockverb(uint8_t* done);
// The section the command works on; write allows the current section.
void getcmdsection(zenviron* env, int write);
// The pull-down cursor moves into the submenu of its current item (PDBEGIN).
void pdentersubmenu();
// A divider follows the cursor's current item when its menu has items
// (PDDIVIDER).
void pdmarkdivider();
// Sets the pre-action flag of the console (MPREACT).
void setmenupreaction();
// Depth of the menu forms shown in the console (0 none).
int menudepth();
