#@ args: -cl 40000 -i
