! Fails (an undefined name) unless the rule types saved by ruletypes.cmd
! come back and RECOLOR leaves them as they are.
RECOLOR
IF TYPES.NTYPE<>2 OR TYPES.TP1.GENTP<>7
  SET FAIL = ZZQ
ENDIF
IF FSTring('Copy1 of Perf',TYPES.TP1.NAME$)<>1 OR FSTring('Copy',TYPES.TP2.NAME$)<>0
  SET FAIL = ZZQ
ENDIF
