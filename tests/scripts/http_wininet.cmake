# The WinInet fetch against the local test server: the HTTP test program's
# WinInet tests run under Wine while tests/support/http_server.py serves a
# scratch folder on 127.0.0.1 and acts as the proxy for the proxy tests.
if(WIN32 AND CMAKE_CROSSCOMPILING AND TARGET http_tests)
  find_program(AU_PYTHON3 python3 REQUIRED)
  set(http_scratch ${CMAKE_BINARY_DIR}/http-server)
  file(MAKE_DIRECTORY ${http_scratch}/www)
  set(http_server ${AU_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/support/http_server.py --root ${http_scratch}/www --proxy)
  set(http_wine ${CMAKE_SOURCE_DIR}/tests/support/wine-run.sh ${AU_WINE_DIR})

  add_test(NAME http_wininet
           COMMAND ${http_server} --log ${http_scratch}/requests.log
                   --rule /no-length.bin:no-length
                   --rule /lower-length.bin:lower-length
                   --rule /truncated.zip:truncate=100000
                   --rule /dropped.zip:drop=131072
                   --rule /slow.xml:delay=1.5
                   --rule /stalled.zip:stall=100000
                   --rule /stalled-ranges.zip:stall=100000
                   --rule /silent.xml:delay=60
                   --exec ${http_wine} $<TARGET_FILE:http_tests> --gtest_filter=WinInetFetch.*)
  # Wine reads proxy credentials from http_proxy only, once per process.
  add_test(NAME http_wininet_proxy_credentials
           COMMAND ${http_server} --log ${http_scratch}/requests-credentials.log
                   --rule /private.xml:proxy-auth=puser:ppass
                   --exec env http_proxy=http://puser:ppass@127.0.0.1:{port}
                          ${http_wine} $<TARGET_FILE:http_tests> --gtest_filter=WinInetProxyCredentials.*)
  # The proxy tests change the user's proxy settings of the shared Wine
  # prefix while they run. A skipped test here means the server was missing.
  set_tests_properties(http_wininet http_wininet_proxy_credentials PROPERTIES
                       LABELS "unit" TIMEOUT 600 RUN_SERIAL TRUE FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()
