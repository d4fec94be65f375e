! What a journey reads back from a saved design: the blank's size and the
! rule length of every rule type the design uses, by the type's name.
SIZE VARIABLE BX1 BY1 BX2 BY2 BW BH
PRINT 'size ',NUMTEXT(BW,1,1,0),' x ',NUMTEXT(BH,1,1,0)
SET N = 1
SET MORE = 1
SET RULES = 0
LABEL 1
TRY UIDVAL
  SET RULE$ = LTNAME(N,1)
RECOVER
  SET MORE = 0
ENDTRY
IF MORE=1
  SET RULES = RULES+LTLENGTH(N,1)
  IF LTLENGTH(N,1)>0
    PRINT 'rule ',RULE$,' ',NUMTEXT(LTLENGTH(N,1),1,1,0)
  ENDIF
  SET N = N+1
  GOTO 1
ENDIF
PRINT 'rules ',NUMTEXT(RULES,1,1,0)
