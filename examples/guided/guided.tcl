# The second run: maps a changed design following the guide of the first one.
#
#   kormap --device TGOOD --design d2.qdb --output out2.qdb -s guided.tcl -gf g1.wcd
#
# With VOR_MAP_VERBOSE_GUIDE_REPORT=1 guide_report prints the summary:
#   Total number of frags in guide LNMs = 3.      the guide's LUTs g3, g5 and g8 (its
#                                                 trashcan is no frag)
#   Total number of guided frags = 2.             g3 and g8
#   66.667 % of guide LNM frags were guided.
#   Total number of frags after mapping = 3.
# Why:
# - y3's user map m1 is packed first, as in the first run, then guided;
# - y1's guide LUT (a, b, c, d) is rebuilt over g1, g2 and g3 as a guided LUT;
# - y2's guide LUT (e, f, g) is refused silently: g5 now reads h as well, and h also
#   feeds g6, so the guide LUT's logic has four outside signals for three inputs;
# - cover then maps y2 into a LUT of e, f, g and h, which matches no guide block.
# The script runs no trim: g9, whose output has no load, is clipped by replaying
# the guide's trimming.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
do_base_guide $c $f
cover $c 4
guide_report $c
write_qdm $c
