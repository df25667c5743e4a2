target_sources(quorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SerialDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialSpeed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialDiagnosis.cpp
)
