# Zero, unknown and non-numeric circuit tags are refused with status 1 and no text.
foreach command {{dump_cct 0} {dump_cct 99} {simulate_cct x} {read_cct 0 two_luts.mmm}
                 {write_cct 99 out.mmm}} {
    if {[catch $command result]} {
        puts "refused: $command ($result)"
    }
}
