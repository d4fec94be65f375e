// Verb handlers of the design commands that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zdoc_tag;

void cmdaddhole();
void cmdadjust();
void cmdadjustarc();
void cmdadjustbez();
void cmdalignhor(int direction);
void cmdangle();
void cmdangleoff();
void cmdangleoffc();
void cmdarrow();
void cmdbdefault();
void cmdbetween();
void cmdbezier();
void cmdblend3();
void cmdcdefault();
void cmdchfill();
void cmdchstroke();
void cmdclipimage();
void cmdcmyk();
void cmdcompplot();
void cmdconangle();
void cmdcondivide();
void cmdconstruct();
void cmdcontouch();
void cmdcopy();
void cmdcopyc();
void cmdcopyd();
void cmddelete();
void cmddescolor();
void cmddetail();
void cmdds();
void cmddupdesign();
void cmddupitem();
void ellipsecommand();
void cmdexpandsp();
void cmdextgeom();
void cmdextline();
void cmdfilewin();
void cmdfitdesign();
void cmdfitimage();
void cmdfollowarc();
void cmdformat();
void cmdgeomtool();
void cmdgfill();
void cmdgolayer();
void cmdgrain();
void cmdgroup();
void cmdgstroke();
void cmdhidelayer();
void cmdigeomtool();
void cmdinclude();
// The implied drawing verb: a line that begins with a geometry keyword.
void typeddraw();
void cmdintersect();
void cmditem();
void cmdlength();
void cmdlist();
void cmdmask();
void cmdmergearc();
void cmdmergebez();
void cmdmergeline();
void cmdmergesect();
void cmdmoveext();
void cmdmovelasso();
void cmdmovelayer();
void cmdmovepoint();
void cmdmtext();
void cmdnewltype();
void cmdofflines();
void cmdorigin();
void cmdoutlntext();
void cmdparallel();
void cmdparameter();
void cmdpaste();
void cmdpasted();
void rectcommand();
void cmdreorder();
void cmdrepimage();
void cmdreverse();
void cmdsave();
void cmdscroll();
void cmdsequence();
void cmdshowlayer();
void cmdside();
void cmdsize();
void cmdsplinearc();
void cmdstraight();
void cmdtack(zdoc_tag* doc);
void cmdtext();
void cmdtransform();
void cmdtranspt();
void cmdtrim();
void cmdtrimcon();
void cmdtrimp();
void cmdwork();
