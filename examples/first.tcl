# A first kormap script. Every command names its objects by tags: a command
# that makes or finds an object gives its tag as its result, and the script
# keeps the tag in a variable.
set here [file dirname [info script]]
set factory [create_factory]
set cct [create_cct $factory]

# A circuit text dump: a 4-bit ripple-carry adder of 2-input look-up tables
# (docs/circuit-text-dump.md tells how to read one).
read_cct $cct [file join $here cover.mmm]

# Frags and signals are found by name; dump_frag prints one: its look-up
# table's function over its inputs, and the signal on each pin.
set g4 [find_frag $cct g4]
puts "the first carry, frag g4, has the tag $g4:"
dump_frag $cct $g4

# A command that fails stops the script unless it is caught; a lookup that
# finds nothing fails without a text.
if {[catch {find_frag $cct no_such_frag}]} {
    puts "there is no frag named no_such_frag"
}

# Cover the logic with look-up tables of up to 4 inputs: each table takes in
# the tables before it that nothing else reads: g4 takes in both AND gates.
cover $cct 4
puts "after the cover, g4 reads:"
dump_frag $cct [find_frag $cct g4]

delete_cct $cct
delete_factory $factory
