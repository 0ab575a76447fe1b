#@ args: --device TGOOD --design d3.qdb --output out3.qdb -s guided.tcl -gf g1.wcd -gm leverage
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ env: VOR_MAP_VERBOSE_GUIDE_REPORT=1
#@ copy: ../../examples/guided/d3.qdb ../../examples/guided/guided.tcl data/g1.lnm
#@ show: out3.qdb
