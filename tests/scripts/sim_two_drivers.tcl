#@ copy: data/two_drivers.mmm
# A signal with two drivers is reported once, however often it is simulated.
set c [create_doodle]
read_cct $c two_drivers.mmm
trim $c
cover $c 4
simulate_cct $c
