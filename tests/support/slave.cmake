# The libmodbus test slave, its launcher and the scripted fake TCP peer.
if(NOT WIN32)
  quorvane_add_peer(modbus_test_slave SOURCES ${CMAKE_CURRENT_LIST_DIR}/modbus_test_slave.cpp
    LIBS quorvane_demo_common)
endif()
target_sources(quorvane_testsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TestSlave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeTcpPeer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnansweredTcpPort_${system}.cpp
)
target_compile_definitions(quorvane_testsupport PRIVATE QUORVANE_TEST_SLAVE="${modbus_test_slave_path}")
