#@ args: -s @SRC@/data/noclip.tcl
#@ copy: data/noclip.mmm
#@ show: noclip_out.mmm
