#@ args: --device XC0000
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
