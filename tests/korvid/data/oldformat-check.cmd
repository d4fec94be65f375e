! Fails (an undefined name) unless the old-format sample gave its variables.
IF A<>0.25
  SET FAIL = ZZQ
ENDIF
IF B<>-1500
  SET FAIL = ZZQ
ENDIF
