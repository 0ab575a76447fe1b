#@ copy: data/two_luts.mmm
# A dump that ends inside its signals ends the run with a fatal message.
set whole [open two_luts.mmm]
set cut [open cut.mmm w]
puts -nonewline $cut [string range [read $whole] 0 400]
close $whole
close $cut
set c [create_doodle]
read_cct $c cut.mmm
puts "not reached"
