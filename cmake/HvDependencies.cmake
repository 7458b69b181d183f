# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
# msgpack-cxx is header-only; used without its optional Boost adaptors.
find_path(MSGPACK_INCLUDE_DIR msgpack.hpp REQUIRED)
add_library(msgpack-cxx INTERFACE)
target_include_directories(msgpack-cxx SYSTEM INTERFACE ${MSGPACK_INCLUDE_DIR})
target_compile_definitions(msgpack-cxx INTERFACE MSGPACK_NO_BOOST MSGPACK_DEFAULT_API_VERSION=3)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# Recast/Detour ship no CMake or pkg-config files in Debian.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
endforeach()
add_library(hv_recast INTERFACE)
target_include_directories(hv_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(hv_recast INTERFACE ${RECAST_DetourCrowd_LIBRARY} ${RECAST_Detour_LIBRARY} ${RECAST_Recast_LIBRARY})

if(HV_BUILD_CLIENT)
  find_package(SDL2 QUIET)
  pkg_check_modules(IMGUI QUIET IMPORTED_TARGET imgui)
  pkg_check_modules(EPOXY QUIET IMPORTED_TARGET epoxy)
  # stb is header-only here: the client compiles the PNG writer into itself.
  find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb)
  if(NOT SDL2_FOUND OR NOT IMGUI_FOUND OR NOT EPOXY_FOUND OR NOT STB_INCLUDE_DIR)
    message(STATUS "SDL2, Dear ImGui, libepoxy or stb not found: the windowed client is not built")
    set(HV_BUILD_CLIENT OFF)
  endif()
endif()
