#@ args: --design @SRC@/data/netlist.blif -s @SCRIPT@
