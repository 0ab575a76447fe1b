# A first kormap script. Commands take their objects as tags and hand back
# the tags of what they make; scripts keep them in variables. A command that
# fails stops the script unless it is caught.
set tag 0
cct_summary $tag
if {[catch {cct_summary not_a_tag}]} {
    puts "cct_summary refused a word that is not a tag"
}
puts "kormap is ready"
