! A first look at the command reader: each statement is reported with the
! verb it names (or with its message code and text when it names none).
ACTION
ZOOM; TO 10 20
UNDO;REDO   ! two statements on one line, then a comment
MACHINE
