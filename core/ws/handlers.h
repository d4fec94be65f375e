// Verb handlers of the workspace files and command log that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zdoc_tag;

void cmdbackcolor();
void cmdbegincong();
void cmdcolor();
void cmdcongsec(zdoc_tag* doc);
void cmdcreate();
void cmddictionary();
void cmdfixplot();
void cmdholes();
void cmdmatchsec();
void cmdnew();
void cmdold();
void cmdpasteinit(zdoc_tag* doc);
void cmdregroup();
void cmdreplace();
void cmdrestore();
void cmdscancff2();
void cmdscanddes();
void cmdsection();
void cmdstroke();
void cmdungroup();
void cmdungroupall();
void cmdunsave();
