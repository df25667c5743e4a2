quorvane_add_test(tcp_link_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcp_link_test.cpp
  LABELS tcp)
quorvane_add_test(tcp_transactions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcp_transactions_test.cpp
  LABELS tcp)
quorvane_add_test(tcp_slave_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcp_slave_test.cpp
  LABELS tcp)
