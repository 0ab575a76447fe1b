#@ env: KOR_DEBUG=1
puts [create_factory]; puts [create_factory]; set c [create_cct 2]; puts $c; delete_cct $c; delete_factory 1; delete_factory 2
