#@ args: -i
