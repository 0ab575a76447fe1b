#@ args: -gm -i
