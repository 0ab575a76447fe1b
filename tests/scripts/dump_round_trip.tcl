#@ copy: data/two_luts.mmm
# A dump read into a doodle circuit, simulated, shown, written, read back and
# written again: the two writings agree.
proc text_of {file} {
    set f [open $file]
    set text [read $f]
    close $f
    return $text
}
set c [create_doodle]
read_cct $c two_luts.mmm
simulate_cct $c
dump_cct $c
write_cct $c first.mmm
set d [create_doodle]
read_cct $d first.mmm
write_cct $d second.mmm
puts "writings agree: [expr {[text_of first.mmm] eq [text_of second.mmm]}]"
