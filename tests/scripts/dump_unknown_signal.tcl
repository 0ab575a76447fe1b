#@ copy: data/two_luts.mmm
# A pin line that names a signal tag the dump does not hold is refused by the
# reader, naming the pin line.
set whole [open two_luts.mmm]
set bad [open bad.mmm w]
puts -nonewline $bad [string map {"I1 2 // k" "I1 9 // k"} [read $whole]]
close $whole
close $bad
set c [create_doodle]
read_cct $c bad.mmm
puts "not reached"
