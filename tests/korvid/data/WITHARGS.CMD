PARAMETER &A &B &C$
SET GA = &A
SET GB = &B
SET GC$ = &C$
SET &A = &A+1
