! A 20 by 10 rectangle: the design the include verbs read from the working folder.
FROM 0,0 TO 20,0
FROM 20,0 TO 20,10
FROM 20,10 TO 0,10
FROM 0,10 TO 0,0
