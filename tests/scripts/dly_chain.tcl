#@ args: --device TGOOD -s @SRC@/data/dly_chain.tcl
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ copy: data/dly_chain.mmm
