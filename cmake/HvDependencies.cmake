# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# The libraries without a CMake package of their own: pkg-config modules, msgpack-cxx and Recast/Detour.
set(HV_LINK_CLIENT ${HV_BUILD_CLIENT})
include(HvLinkDependencies)
if(HV_MISSING_DEPENDENCIES)
  message(FATAL_ERROR "hv-arena needs: ${HV_MISSING_DEPENDENCIES} (scripts/install-deps.sh installs them)")
endif()

if(HV_BUILD_CLIENT)
  find_package(SDL2 QUIET)
  if(NOT SDL2_FOUND OR HV_MISSING_CLIENT_DEPENDENCIES)
    message(STATUS "SDL2, Dear ImGui, libepoxy or stb not found: the windowed client is not built")
    set(HV_BUILD_CLIENT OFF)
  endif()
endif()
