#@ args: --design d2.qdb --output out2.qdb -s guided.tcl -gf g1.wcd
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ env: VOR_MAP_VERBOSE_GUIDE_REPORT=1
#@ copy: ../../examples/guided/d2.qdb ../../examples/guided/guided.tcl data/g1.lnm
#@ show: out2.qdb g1.lnm
