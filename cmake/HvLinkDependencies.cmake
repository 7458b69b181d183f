# The third-party libraries hv-arena's libraries link that ship no CMake package of their own, found the same way
# by the build (HvDependencies.cmake) and by the installed kit's package (hvarenaConfig.cmake). The caller has
# found PkgConfig and sets HV_LINK_CLIENT when the client library is wanted. Nothing here is REQUIRED: what is
# missing is listed in HV_MISSING_DEPENDENCIES (the client's in HV_MISSING_CLIENT_DEPENDENCIES) and the caller
# decides.
set(HV_MISSING_DEPENDENCIES)
set(HV_MISSING_CLIENT_DEPENDENCIES)

# pkg-config modules, imported as PkgConfig::NAME (global, so that every folder of a consumer sees them).
pkg_check_modules(BULLET QUIET IMPORTED_TARGET GLOBAL bullet)
pkg_check_modules(ENET QUIET IMPORTED_TARGET GLOBAL libenet)
pkg_check_modules(SODIUM QUIET IMPORTED_TARGET GLOBAL libsodium)
pkg_check_modules(HIREDIS QUIET IMPORTED_TARGET GLOBAL hiredis)
foreach(module bullet libenet libsodium hiredis)
  string(REGEX REPLACE "^lib" "" prefix ${module})
  string(TOUPPER ${prefix} prefix)
  if(NOT ${prefix}_FOUND)
    list(APPEND HV_MISSING_DEPENDENCIES "${module} (pkg-config)")
  endif()
endforeach()

# msgpack-cxx is header-only; used without its optional Boost adaptors.
find_path(MSGPACK_INCLUDE_DIR msgpack.hpp)
if(MSGPACK_INCLUDE_DIR)
  if(NOT TARGET msgpack-cxx)
    add_library(msgpack-cxx INTERFACE IMPORTED GLOBAL)
    target_include_directories(msgpack-cxx SYSTEM INTERFACE ${MSGPACK_INCLUDE_DIR})
    target_compile_definitions(msgpack-cxx INTERFACE MSGPACK_NO_BOOST MSGPACK_DEFAULT_API_VERSION=3)
  endif()
else()
  list(APPEND HV_MISSING_DEPENDENCIES "msgpack-cxx (msgpack.hpp)")
endif()

# Recast/Detour ship no CMake or pkg-config files in Debian.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
set(hv_recast_libraries)
foreach(lib DetourCrowd Detour Recast)
  find_library(RECAST_${lib}_LIBRARY ${lib})
  if(RECAST_${lib}_LIBRARY)
    list(APPEND hv_recast_libraries ${RECAST_${lib}_LIBRARY})
  else()
    list(APPEND HV_MISSING_DEPENDENCIES "${lib} (Recast/Detour)")
  endif()
endforeach()
if(NOT RECAST_INCLUDE_DIR)
  list(APPEND HV_MISSING_DEPENDENCIES "Recast.h (Recast/Detour)")
elseif(NOT TARGET hv_recast)
  add_library(hv_recast INTERFACE IMPORTED GLOBAL)
  target_include_directories(hv_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
  target_link_libraries(hv_recast INTERFACE ${hv_recast_libraries})
endif()

# The windowed client's backends (SDL2 itself is a CMake package the caller finds).
if(HV_LINK_CLIENT)
  pkg_check_modules(IMGUI QUIET IMPORTED_TARGET GLOBAL imgui)
  pkg_check_modules(EPOXY QUIET IMPORTED_TARGET GLOBAL epoxy)
  # stb is header-only here: the client compiles the PNG writer into itself.
  find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb)
  if(NOT IMGUI_FOUND)
    list(APPEND HV_MISSING_CLIENT_DEPENDENCIES "imgui (pkg-config)")
  endif()
  if(NOT EPOXY_FOUND)
    list(APPEND HV_MISSING_CLIENT_DEPENDENCIES "epoxy (pkg-config)")
  endif()
  if(NOT STB_INCLUDE_DIR)
    list(APPEND HV_MISSING_CLIENT_DEPENDENCIES "stb_image_write.h (stb)")
  endif()
endif()
