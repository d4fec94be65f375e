#!/usr/bin/env tclsh
# The loop shapes of interp_bench.cpp in Tcl, each in a proc, for the
# side-by-side comparison that BM_InterpShape makes in the same run.
# Usage: tclsh bench/interp_shapes.tcl SHAPE PASSES ?RUNS? ?SUBFILE?
#   SHAPE: arith, block, func, text or exec (exec sources SUBFILE each pass)
# Prints the best time of RUNS runs of the proc in microseconds.

proc arith {n} {
    set i 0
    while 1 {
        set i [expr {$i + 1}]
        set a [expr {$i * 2 + 3}]
        set b [expr {$a / 2.0 - $i}]
        if {$i < $n} continue
        break
    }
}

proc block {n} {
    set i 0; set p 0; set a 0; set b 0
    while 1 {
        set i [expr {$i + 1}]
        set p [expr {1 - $p}]
        if {$p == 1} {
            set a [expr {$a + $i}]
        } else {
            set b [expr {$b + 1}]
        }
        if {$i < $n} continue
        break
    }
}

proc func {n} {
    set i 0
    while 1 {
        set i [expr {$i + 1}]
        set a [expr {fmod($i, 7)}]
        set b [expr {sqrt($i) + abs($a - 3)}]
        set c [expr {int($b * 2)}]
        if {$i < $n} continue
        break
    }
}

proc text {n} {
    set i 0
    set t abc
    while 1 {
        set i [expr {$i + 1}]
        set u "${t}def"
        set v "$u${t}x"
        set w ghi
        if {$i < $n} continue
        break
    }
}

# The called file runs in this proc's frame, as a command file runs with the
# values it is given; R is the variable it adds to.
proc execute {n sub} {
    set i 0
    set R 0
    while 1 {
        set i [expr {$i + 1}]
        set A $i
        set B 2
        source $sub
        if {$i < $n} continue
        break
    }
}

lassign $argv shape passes runs sub
if {$runs eq ""} { set runs 1 }
set best {}
for {set r 0} {$r < $runs} {incr r} {
    set t0 [clock microseconds]
    if {$shape eq "exec"} { execute $passes $sub } else { $shape $passes }
    set us [expr {[clock microseconds] - $t0}]
    if {$best eq "" || $us < $best} { set best $us }
}
puts $best
