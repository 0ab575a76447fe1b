#@ copy: data/texts.mmm data/sourced_ok.tcl data/sourced_bad.tcl
#@ show: dbg.txt
# Every text of the debug commands, on standard output and in the dump file;
# refusals are caught so that the script goes on.
set c [create_doodle]
read_cct $c texts.mmm
catch {dump_file}
catch {dump_file maybe}
dump_file on dbg.txt
catch {dump_file on}
catch {dump_file}
catch {current_cct x}
catch {current_cct 9}
current_cct $c
# marks
catch {mark_frag}
catch {mark_frag nomatch*}
catch {mark_frag 1 50}
mark_frag g* 3
mark_frag -p
catch {clear_marked_frags x}
clear_marked_frags
catch {write_marked_frags}
catch {write_marked_frags out.txt}
# fan dumps
catch {dump_fanin_by_frag}
catch {dump_fanin_by_frag 99}
catch {dump_fanin_by_sig 99}
catch {dump_fanin_by_frag g2 0}
catch {dump_fanout_by_sig sa 0}
dump_fanin_by_frag -c g2 5
dump_fanout_by_frag -c pin_a 5
dump_fanin_by_sig sd 1
dump_fanout_by_sig sa 1
# listings
catch {list_frags_by_type}
catch {list_frags_by_type no_trim bogus}
list_frags_by_type no_decompose_lut
catch {list_sigs_by_type}
catch {list_sigs_by_type is_redundant}
list_sigs_by_type no_clip
catch {list_module_ports}
catch {list_module_ports inout}
list_module_ports input
list_module_ports output
list_module_ports bi
list_module_ports all
# object dumps
catch {dumpf}
catch {dumpf nope*}
catch {dumpf 0}
catch {dumpf 99}
dumpf pin_*
dumpf 4
catch {dumps}
catch {dumps nope*}
catch {dumps 0}
catch {dumps 99}
dumps s?
dumps 4
# flags
catch {set_frag 1}
catch {set_frag 0 no_trim}
catch {set_frag 99 no_trim}
catch {set_frag 4 bogus}
set_frag 4 no_trim
list_frags_by_type no_trim
catch {set_sig 1}
catch {set_sig x no_trim}
catch {set_sig 0 no_trim}
catch {set_sig 99 no_trim}
catch {set_sig 4 bogus}
set_sig 4 no_merge
# scripts
catch {source}
source sourced_ok.tcl
catch {source sourced_bad.tcl}
# an empty circuit, then a current circuit that is gone
set e [create_doodle]
current_cct $e
catch {list_frags_by_type no_trim}
catch {list_sigs_by_type 0}
delete_cct $e
catch {dumpf 1}
catch {mark_frag -p}
catch {mark_frag g*}
# a dump file that cannot be opened
dump_file off
catch {dump_file on}
catch {current_cct 1}
catch {dump_file off}
catch {dump_file off x}
