! A 100 by 60 cut rectangle: the design the layout one-up verbs include.
FROM 0,0 TO 100,0
FROM 100,0 TO 100,60
FROM 100,60 TO 0,60
FROM 0,60 TO 0,0
