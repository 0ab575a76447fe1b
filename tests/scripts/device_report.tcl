#@ args: --device TGOOD --report report.txt
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ show: report.txt
