# The fault-injecting Modbus TCP slave and its launcher.
add_executable(fault_slave ${CMAKE_CURRENT_LIST_DIR}/fault_slave.cpp)
target_link_libraries(fault_slave PRIVATE PkgConfig::MODBUS)
set_target_properties(fault_slave PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
# A peer, not code under test: no sanitizer slows its answers down.
if(QUORVANE_SANITIZE)
  target_compile_options(fault_slave PRIVATE -fno-sanitize=all)
  target_link_options(fault_slave PRIVATE -fno-sanitize=all)
endif()

target_sources(quorvane_testsupport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FaultSlave.cpp)
target_compile_definitions(quorvane_testsupport PRIVATE
  QUORVANE_FAULT_SLAVE="$<TARGET_FILE:fault_slave>")
add_dependencies(quorvane_testsupport fault_slave)
