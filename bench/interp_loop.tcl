#!/usr/bin/env tclsh
# The loop of interp_bench.cpp in Tcl: one million passes of three
# assignments with arithmetic, a test and a jump back (five statements each).
# Usage: tclsh bench/interp_loop.tcl ?passes?
set passes [expr {$argc > 0 ? [lindex $argv 0] : 1000000}]

proc run {passes} {
    set i 0
    while 1 {
        set i [expr {$i + 1}]
        set a [expr {$i * 2 + 3}]
        set b [expr {$a / 2.0 - $i}]
        if {$i < $passes} continue
        break
    }
    return $b
}

set t0 [clock microseconds]
run $passes
set us [expr {[clock microseconds] - $t0}]
set stmts [expr {$passes * 5}]
puts [format "tcl loop: %d passes in %.3f s, %.0f statements/s" \
    $passes [expr {$us / 1e6}] [expr {$stmts * 1e6 / $us}]]
