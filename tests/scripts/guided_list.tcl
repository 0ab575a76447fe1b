# Guides from the list file named by VOR_MAP_GUIDE_LIST_FILE: the guide g1, then
# three words that name no readable guide (a long name, a folder, a FIFO without
# a writer); each of those is skipped with a warning, in list order. Then the
# example's guided run.
set long [string repeat x 2996].wcd
file mkdir gdir.lnm
exec mkfifo fifo.lnm
set list [open list.txt w]
puts $list "g1.wcd\n$long\n  gdir.x\tfifo.x"
close $list
source guided.tcl
