! Panels of a flat carton: a fill, print areas over selected squares and
! their update. Fails (an undefined name) when a step does not do its part.
FROM 0,0 TO 100,0
FROM 100,0 TO 200,0
FROM 200,0 TO 200,100
FROM 200,100 TO 100,100
FROM 100,100 TO 0,100
FROM 0,100 TO 0,0
FROM 100,0 TO 100,100 TYPE 2
! The left panel is filled; a point outside every panel is refused.
FILLPANEL 50,30
SET OK = 0
TRY UINPTH
  FILLPANEL 500,30
RECOVER
  SET OK = 1
ENDTRY
IF OK<>1
  SET FAIL = ZZQ
ENDIF
! Two squares become the panels P1 and P2 of a section PA.
FROM 300,0 TO 310,0
FROM 310,0 TO 310,10
FROM 310,10 TO 300,10
FROM 300,10 TO 300,0
FROM 320,0 TO 330,0
FROM 330,0 TO 330,10
FROM 330,10 TO 320,10
FROM 320,10 TO 320,0
PANEL SELECTION 9 10 11 12 13 14 15 16
PANELUPD (:PA17,1) WSIDE 7
PANELUPD (:PA17,2) CP 1 TEXT 'BACK'
! Without loop values or a selection the panels are not known.
SET OK = 0
TRY UIDMIS
  PANEL OFFSET 3 1
RECOVER
  SET OK = 1
ENDTRY
IF OK<>1
  SET FAIL = ZZQ
ENDIF
! Print areas from flap-log loop values: the left panel as the front
! (section PA18 then holds P1).
PANEL 50,30 OFFSET 0 0 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5
PANELUPD (:PA18,1) CP 1
! Margins 3 and 1: the area lies 3 inside the cuts and 1 inside the crease
! at x 100 (section PA19 holds P1).
PANEL 50,30 OFFSET 3 1 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5
IF ABSolute(XORD(START((:PA19:P1:L,1)))-3)>0.01 OR ABSolute(YORD(START((:PA19:P1:L,1)))-3)>0.01
  SET FAIL = ZZQ
ENDIF
IF ABSolute(XORD(START((:PA19:P1:L,3)))-99)>0.01 OR ABSolute(YORD(END((:PA19:P1:L,3)))-97)>0.01
  SET FAIL = ZZQ
ENDIF
PANELUPD (:PA19,1) OFFSET 4
