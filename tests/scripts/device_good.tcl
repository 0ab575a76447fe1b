#@ args: --device TGOOD
#@ env: KOR_DEVICE_PATH=/nonexistent:@B@/tests/devmod
