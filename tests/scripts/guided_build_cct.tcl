#@ args: -s @SCRIPT@ -gf g1.wcd
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ env: VOR_MAP_VERBOSE_GUIDE_REPORT=1
#@ copy: ../../examples/guided/d2.qdb data/g1.lnm
#@ show: mapexp.qdm
# Guided mapping of a design that the script imports itself: no design is
# registered with the run, so the target is the circuit's own logical design.
set f [create_factory]
set c [create_cct $f]
build_cct $c d2.qdb
do_base_guide $c $f
cover $c 4
guide_report $c
write_qdm $c
