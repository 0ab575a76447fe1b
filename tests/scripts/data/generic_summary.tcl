# The default script's lines, writing the result to the file MAPPED names,
# then the user's checks of that file with qdmtool.
set factory_tag [create_factory]
set cct_tag [create_cct $factory_tag]
read_qdm $cct_tag
write_qdm $cct_tag $env(MAPPED)
delete_cct $cct_tag
delete_factory $factory_tag
exec $env(QDMTOOL) check $env(MAPPED)
puts [exec $env(QDMTOOL) summary $env(MAPPED)]
