# hv-load: the room service load generator (a plain program, not a Google Benchmark).
# Included from bench/CMakeLists.txt, so it lands in the build's bench/ folder.
add_executable(hv-load
  ${CMAKE_CURRENT_LIST_DIR}/LoadGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LatencyHistogram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LobbyCluster.cpp)
target_link_libraries(hv-load PRIVATE hv_realtime CLI11::CLI11 nlohmann_json::nlohmann_json)
# The default --server-binary is this build's apps/hv-server/hv-server.
target_compile_definitions(hv-load PRIVATE HV_BINARY_DIR="${CMAKE_BINARY_DIR}")
if(TARGET hv-server)
  add_dependencies(hv-load hv-server)
endif()
