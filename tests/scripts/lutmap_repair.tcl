#@ copy: data/lutmap_repair.mmm
#@ show: out.mmm
set c [create_doodle]
read_cct $c lutmap_repair.mmm
simulate_cct $c
process_lutmaps $c
write_cct $c out.mmm
