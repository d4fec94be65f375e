! Fails (an undefined name) unless arrows, texts, dimensions, holes, Bezier
! items, intersections, extensions and three-item blends give what they
! should (a metric design); a dimension that cannot be made is skipped.
FROM 0,0 TO 0,30
FROM 30,0 TO 30,30
DISTANCE 1 2
IF ABSolute(VALUE(3)-30)>0.001
  SET FAIL = ZZQ
ENDIF
DISTANCE (0,0) (30,40)
IF ABSolute(VALUE(4)-50)>0.001
  SET FAIL = ZZQ
ENDIF
! Not parallel: skipped in a command file, nothing made.
FROM 0,0 TO 30,40
DISTANCE 1 5
CENTER 50,50 RADIUS 12
RADIUS 6
IF ABSolute(VALUE(7)-12)>0.001
  SET FAIL = ZZQ
ENDIF
ARROW FROM 0,0 TO 10,0 RADIUS 10
IF ABSolute(XORD(END(8))-10)>0.001
  SET FAIL = ZZQ
ENDIF
FROM 100,0 TO 110,0
FROM 105,-5 TO 105,5
INT 9 10
IF ABSolute(XORD(END(9))-105)>0.001 OR ABSolute(YORD(START(10)))>0.001
  SET FAIL = ZZQ
ENDIF
EXTLINE 9 FROM 105,0 BYLENGTH 2
IF ABSolute(XORD(END(9))-107)>0.001
  SET FAIL = ZZQ
ENDIF
FROM 200,20 TO 200,0
FROM 200,0 TO 210,0
FROM 210,0 TO 210,20
BLEND3 11 12 13
IF ABSolute(RADIUS(12)-5)>0.02
  SET FAIL = ZZQ
ENDIF
SET OK = 0
TRY UINPLL
  DISTANCE 1 5
RECOVER
  SET OK = 1
ENDTRY
IF OK<>1
  SET FAIL = ZZQ
ENDIF
