# Options alone name no start frag: the usage block, and the command fails.
puts [catch {dump_fanin_by_frag -m}]
