#@ args: -u -s @SRC@/data/noclip.tcl
#@ env: VOR_MAP_BETTER_U=1
#@ copy: data/noclip.mmm
#@ show: noclip_out.mmm
