#@ args: -s @SRC@/stage_tie_off.tcl
#@ env: KOR_DEBUG=1
#@ copy: data/tie_ff.mmm
