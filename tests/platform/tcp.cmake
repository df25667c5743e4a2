# Why a TCP connection was not made, and the words for it.
quorvane_add_test(platform_tcp_connect_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcp_connect_test.cpp LABELS tcp)
