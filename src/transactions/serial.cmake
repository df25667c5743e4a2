target_sources(quorvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Crc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Serial.cpp
)
