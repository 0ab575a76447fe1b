#@ args: --device TGOOD --design d2.qdb --output out2.qdb -s @SCRIPT@
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ env: VOR_MAP_VERBOSE_GUIDE_REPORT=1
#@ env: VOR_MAP_GUIDE_LIST_FILE=list.txt
#@ copy: ../../examples/guided/d2.qdb data/g1.lnm ../../examples/guided/guided.tcl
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
