#@ copy: data/drc.mmm
# One message per check, in frag order: pads, a ROM, required pins; the slew note last.
set f [create_factory]
set c [create_cct $f]
read_cct $c drc.mmm
logical_drc $c
