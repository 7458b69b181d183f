# hv-load: the room service load generator (a plain program, not a Google Benchmark).
# Included from bench/CMakeLists.txt, so it lands in the build's bench/ folder.
file(GLOB hv_load_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM hv_load_sources ${CMAKE_CURRENT_LIST_DIR}/LoadGenerator.cpp)
add_library(hv_load STATIC ${hv_load_sources})
target_include_directories(hv_load PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(hv_load PUBLIC hv_realtime nlohmann_json::nlohmann_json)

add_executable(hv-load ${CMAKE_CURRENT_LIST_DIR}/LoadGenerator.cpp)
target_link_libraries(hv-load PRIVATE hv_load CLI11::CLI11)
# The default --server-binary is this build's apps/hv-server/hv-server.
target_compile_definitions(hv-load PRIVATE HV_BINARY_DIR="${CMAKE_BINARY_DIR}")
if(TARGET hv-server)
  add_dependencies(hv-load hv-server)
endif()

# Its tests: the options, the merge of the threads' figures, the goal verdicts, and a short real run.
if(HV_BUILD_TESTS)
  hv_add_test_dirs(hvload ${CMAKE_SOURCE_DIR}/tests/bench/load hv_load)
  # Beside the other test programs, so `make bench` (every bench/bench_*) does not take it for a benchmark.
  set_target_properties(hvload_root_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME hvload.ShortRun
           COMMAND hv-load --threads 2 --rooms 2 --players 3 --rate 20 --duration 1 --drain 0.5 --probe-rate 2)
  set_tests_properties(hvload.ShortRun PROPERTIES LABELS hvload TIMEOUT 60)
endif()
