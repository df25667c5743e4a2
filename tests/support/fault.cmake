# The fault-injecting Modbus TCP slave and its launcher.
if(NOT WIN32)
  quorvane_add_peer(fault_slave SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault_slave.cpp LIBS PkgConfig::MODBUS)
endif()
target_sources(quorvane_testsupport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FaultSlave.cpp)
target_compile_definitions(quorvane_testsupport PRIVATE QUORVANE_FAULT_SLAVE="${fault_slave_path}")
