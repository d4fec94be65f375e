! A 50 by 30 cut rectangle: the design LREPLACE gives one-ups instead.
FROM 0,0 TO 50,0
FROM 50,0 TO 50,30
FROM 50,30 TO 0,30
FROM 0,30 TO 0,0
