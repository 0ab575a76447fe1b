#@ args: -u -s @SRC@/data/noclip.tcl
#@ env: VOR_MAP_NO_U_NO_TRIM=1
#@ copy: data/noclip.mmm
#@ show: noclip_out.mmm
