#@ copy: data/lutmap_pack_refused.mmm
#@ show: out.mmm
set c [create_doodle]
read_cct $c lutmap_pack_refused.mmm
simulate_cct $c
puts "process_lutmaps: [catch {process_lutmaps $c}]"
write_cct $c out.mmm
