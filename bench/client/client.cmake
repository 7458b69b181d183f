# The client's frame benchmark; only with the windowed client.
if(TARGET hv_client_app)
  add_executable(bench_ClientFrames ${CMAKE_CURRENT_LIST_DIR}/ClientFrames.cpp)
  target_link_libraries(bench_ClientFrames PRIVATE hv_client_app benchmark::benchmark)
endif()
