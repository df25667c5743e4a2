if(QUORVANE_GUI)
  # The bold face the windows load, on real font files.
  quorvane_add_test(bold_face_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoldFaceTest.cpp GUI)
endif()
