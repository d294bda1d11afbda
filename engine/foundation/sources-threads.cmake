# Thread, time, timer, timecode and processor units of the foundation, with
# their platform layer, and the localise hook the month names go through;
# included by this folder's CMakeLists.txt.
list(APPEND TINCTOR_FOUNDATION_THREAD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/os/os_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os/os_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os/os_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvMutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvReadWriteLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvDateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvLocalizeHook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvTimeCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MvCPUInfo.cpp
)
