#@ args: --device TGOOD -s @SRC@/data/dly_chain.tcl
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ env: VOR_MAP_TRACK_PATH=n2
#@ copy: data/dly_chain.mmm
