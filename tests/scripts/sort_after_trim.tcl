# Trimming leaves holes in a circuit's signal and frag lists, down to lists of
# nothing but holes; sorting squeezes them out and sorts what is left.
set f [create_factory]
set c [create_cct $f]
add_constant $c 1 k
trim $c
sort_sigs_by_name $c
sort_frags_by_name $c
dump_cct $c
set d [create_doodle]
add_doodle_sig $d s
trim_sig $d s
sort_sigs_by_name $d
foreach s {z y x w} {add_doodle_sig $d $s}
trim_sig $d y
sort_sigs_by_name $d
dump_cct $d
