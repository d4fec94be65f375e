// Verb handlers of sheet layout, loops and layers, rule paths and bridges,
// manufacturing tools and contour offsets that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zenviron;

void cmdlcopy();
void cmdldelete();
void cmdlinclude();
void cmdlmove();
void cmdlreplace();
void cmdvdist();
void finishcongruence(zdoc_tag* doc, zitem* items);
void cmdendcong(zdoc_tag* doc);
void cmdloopadd();
void cmdloopkerf();
void cmdlooponeup();
void cmdloopsub();
void cmdmoveover();
void cmdmreprint();
void cmdoverlayrd();
void cmdcounterr();
// The loops of the command's section united and stored back as loop classes.
void cmdjoinfills(zenviron* env);
void cmdshortcre();
void cmdbriadd();
void cmdbridel(int cmdcode);
void cmdbridge();
void chopcmd();
void cmdknife();
void cmdnameadd();
void cmdnick();
void cmdnickadd();
void cmdoknife();
void cmdrevlinein();
void cmdrevlnout();
void cmdstrapadd();
void cmdtackadd();
void cmdtackdel();
void cmdtick();
void cmdhook();
