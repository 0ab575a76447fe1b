#@ copy: data/mark_tags.mmm
# Frag tags beyond 16 bits and below 1 are marked and listed as they are; marks
# whose frags the current circuit lacks are listed as <none>.
read_cct [create_doodle] mark_tags.mmm
mark_frag 70000 -2
mark_frag -p
puts [catch {mark_frag 65537}]
create_doodle
current_cct 2
mark_frag -p
