# Marks the signals no_clip when the host was given -u.
set c [create_doodle]
read_cct $c noclip.mmm
set_no_clip $c
write_cct $c noclip_out.mmm
