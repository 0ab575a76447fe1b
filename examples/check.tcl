# The dump file of the debug commands: from `dump_file on` to `dump_file off`,
# every debug command also writes its echo and its texts to dbg.txt in the
# current folder, which can be read at any time:
#     kormap -s examples/check.tcl && cat dbg.txt
read_cct [create_doodle] [file join [file dirname [info script]] check.mmm]
dump_file on dbg.txt
current_cct 1
mark_frag 3 7
mark_frag -p
dump_file off
