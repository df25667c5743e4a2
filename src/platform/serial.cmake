# The serial device, its lock file, the ports present, who holds a device
# and why a port will not open: one source per system (and what the
# serial device does alike on every system).
if(WIN32)
  set(system win)
  target_sources(quorvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WideText_win.cpp)
  target_link_libraries(quorvane_core PUBLIC setupapi)
else()
  set(system posix)
  target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SerialSpeed_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Files_posix.cpp
  )
endif()
target_sources(quorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SerialDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialDevice_${system}.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialLock_${system}.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialPorts_${system}.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceHolders_${system}.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialDiagnosis_${system}.cpp
)
