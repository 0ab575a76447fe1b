#@ args: --device TGOOD --design d1.qdb --output g1.lnm -s map.tcl
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ env: VOR_MAP_VERBOSE_GUIDE_REPORT=1
#@ copy: ../../examples/guided/d1.qdb ../../examples/guided/map.tcl
#@ show: g1.lnm
