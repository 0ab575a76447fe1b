#@ copy: data/fan.mmm
#@ show: dbg.txt
# Fan-in and fan-out dumps over reconvergence and a loop, on standard output and
# in the dump file: levels 1, the default, the whole cone, and marks from a signal.
read_cct [create_doodle] fan.mmm
dump_file on dbg.txt
dump_fanin_by_frag gd 1
dump_fanin_by_frag ge
dump_fanin_by_sig -c nf
dump_fanout_by_frag -c ga 3
dump_fanout_by_sig -m nb 1
mark_frag -p
dump_file off
