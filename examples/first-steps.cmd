! First steps: variables, arithmetic, a decision and a trapped failure.
! Run with: korvid examples/first-steps.cmd
! Blanks separate values, so an expression is written without blanks or
! in brackets.
SET BOXL = 120
SET BOXW = 80
SET BOXD = (BOXL/2 + 5)
SET AREA1 = 2*(BOXL*BOXW+BOXL*BOXD+BOXW*BOXD)
IF AREA1>50000
  SET BIG = 1
ELSE
  SET BIG = 0
ENDIF
! ZZQ is not defined: the failure is caught and the file goes on.
TRY UIVUND
  SET FLAP = ZZQ+1
RECOVER
  SET FLAP = 15
ENDTRY
! PRInt writes a text expression on the console.
PRINT 'Box ',NUMTEXT(BOXL,1,0,0),' x ',NUMTEXT(BOXW,1,0,0),' x ',NUMTEXT(BOXD,1,0,0)
PRINT 'Surface ',NUMTEXT(AREA1,1,0,0),', big ',NUMTEXT(BIG,1,0,0),', flap ',NUMTEXT(FLAP,1,0,0)
