# Guides from the list file named by VOR_MAP_GUIDE_LIST_FILE: the guide g1, then
# three words that name no readable guide (a long name, a folder, a FIFO without
# a writer); each of those is skipped with a warning, in list order.
set long [string repeat x 2996].wcd
file mkdir gdir.lnm
exec mkfifo fifo.lnm
set list [open list.txt w]
puts $list "g1.wcd\n$long\n  gdir.x\tfifo.x"
close $list

set f [create_factory]
set c [create_cct $f]
read_qdm $c
do_base_guide $c $f
cover $c 4
guide_report $c
write_qdm $c
