#@ copy: data/debug.mmm
#@ show: dbg.txt
# The debug state and the dump file: the current circuit, marks listed in tag
# order, cleared marks, and the transcript the dump file keeps.
read_cct [create_doodle] debug.mmm
dump_file on dbg.txt
current_cct 1
mark_frag 3 7
mark_frag -p
clear_marked_frags
mark_frag -p
dump_file off
