#@ args: --device TGOOD --design d2.qdb --output out2.qdb -s guided.tcl
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ env: VOR_MAP_VERBOSE_GUIDE_REPORT=1
#@ env: VOR_MAP_GUIDE_LIST_FILE=missing.txt
#@ copy: ../../examples/guided/d2.qdb ../../examples/guided/guided.tcl data/g1.lnm
