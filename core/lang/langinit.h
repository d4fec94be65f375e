// Start-up steps of the command language engine that the core's start-up runs.
#pragma once

// initcore: the lexical tables.
void initlextables();
// initcore: the console prompt record (80 columns, the prompt keywords).
void initconsoleprompt();
// latedefaults: lexical defaults (resetlexer, resetcompiler, initclasssets).
void lexdefaults();
// interpdefaults: the interpreter's command defaults.
void interpcmddefaults();
// Empties the parsed command (counts, keyword set, names) before a command.
void clearcmdstate();
