! RECT.VC (a metric Vellum drawing: the four lines of a 100 by 50
! rectangle) opened as a design, and its filled area through a FILE
! reference; INCHLINE.VC (an inch drawing, the line (0,0)-(1,0)) restored.
! Both are written by the library's write direction (core_tests,
! VellumImport.WritesSampleDrawings).
SIZE SECTION S:U VARIABLE X1 Y1 X2 Y2
IF (ABS(X1)>0.001) OR (ABS(Y1)>0.001) OR (ABS(X2-100)>0.001) OR (ABS(Y2-50)>0.001)
  SET FAIL = ZZQ
ENDIF
AREA FILL FILE RECT.VC VARIABLE A
IF ABS(A-5000)>0.01
  SET FAIL = ZZQ
ENDIF
CLEAR
RESTORE INCHLINE.VC
SIZE SECTION S:U:U1 VARIABLE X1 Y1 X2 Y2
IF (ABS(X1)>0.001) OR (ABS(X2-25.4)>0.001) OR (ABS(Y2)>0.001)
  SET FAIL = ZZQ
ENDIF
