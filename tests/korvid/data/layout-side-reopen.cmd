! Fails (an undefined name) unless the layout saved by layout-side.cmd opens
! as a layout again: turning it over swaps its margins back.
IF LAY.SHT1.LEFT<>7 OR LAY.SHT1.RIGHT<>5 OR DIE.X1<>90
  SET FAIL = ZZQ
ENDIF
SIDE 1 NEGATE
IF LAY.SHT1.LEFT<>5 OR LAY.SHT1.RIGHT<>7 OR DIE.X1<>10
  SET FAIL = ZZQ
ENDIF
