# The mapping flow of a device script: reads the logical design that kormap
# registered (--design), takes it through every mapping stage in order and
# writes the physical view, which kormap saves at the end of the run:
#
#     kormap --design accum.qdb --output accum_map.qdb -s flow.tcl
#
# Each stage prints its name, its own messages, and its timer line
# ("Timer N stopped, CPU Time: ..., Real Time: ...").
proc stage {tag args} {
    print_status "[lindex $args 0]:"
    timer start $tag
    set result [{*}$args]
    timer stop $tag
    return $result
}
set f [create_factory]
set c [create_cct $f]
stage 1 read_qdm $c
# Reports before mapping goes on: unconnected required pins, pads without
# driver or load.
stage 2 logical_drc $c
# Marks every signal no_clip, with the switch -u only.
stage 3 set_no_clip $c
stage 4 trim $c
stage 5 gather_constants $c
stage 6 push_bufinv $c
# Packs each user look-up-table map (FMAP) into one table.
stage 7 process_lutmaps $c
# No table wider than the cover's size before the cover.
stage 8 decompose_cct $c 4 4
# Tables of at most 4 inputs: kormap -cl K maps to K-input tables instead, and
# -cm speed or -cm balanced changes the mode. -k N is not the same: it allows N
# inputs but makes this 4 the FG size, above which each further input doubles a
# table's cost, so that the cover seldom builds a wider table. "Cover result:"
# names the K, the mode and the FG size it ran with.
stage 9 cover $c 4
# After trim, which would disconnect a tie.
stage 10 tie_off $c
# Any ERROR so far (the import's, the design-rule check's, a stage's) ends the run
# here with exit status 4, and nothing is saved.
abort_on_error
stage 11 write_qdm $c
