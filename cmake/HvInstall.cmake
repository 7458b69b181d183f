# The installed kit: the libraries with their headers, the apps, the game's assets and the CMake package
# hvarena, so that a game of its own is built with
#   find_package(hvarena CONFIG REQUIRED)
#   target_link_libraries(my-game PRIVATE hvarena::game)
# Imported targets: hvarena::base, hvarena::engine, hvarena::realtime, hvarena::game and, when it was built,
# hvarena::client. Included before the libraries are defined; hv_install_kit() runs after.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Headers keep the paths code includes them by ("engine/core/World.h") below include/hvarena.
set(HV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/hvarena)
set(HV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/hvarena)
set(HV_INSTALL_ASSETSDIR ${CMAKE_INSTALL_DATADIR}/hvarena/assets)
# An installed program finds the installed assets by this path from its own folder (engine/resources/AssetSearch.h).
file(RELATIVE_PATH HV_ASSETS_FROM_PROGRAM_DIR /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${HV_INSTALL_ASSETSDIR})

# hv_install_libraries(TARGET...): each library made by hv_add_library, exported as hvarena::NAME (NAME without
# the hv_ prefix), with the headers of the folders it was made from.
function(hv_install_libraries)
  foreach(target ${ARGN})
    string(REGEX REPLACE "^hv_" "" exported ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${exported})
    get_target_property(folders ${target} HV_SOURCE_FOLDERS)
    foreach(folder ${folders})
      install(DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}/ DESTINATION ${HV_INSTALL_INCLUDEDIR}/${folder}
              FILES_MATCHING PATTERN "*.h")
    endforeach()
  endforeach()
  install(TARGETS ${ARGN} EXPORT hvarenaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${HV_INSTALL_INCLUDEDIR})
endfunction()

# hv_install_kit(): the libraries, the assets and the package; the apps install themselves (apps/CMakeLists.txt).
function(hv_install_kit)
  set(libraries hv_base hv_engine hv_realtime hv_game)
  set(HV_KIT_HAS_CLIENT OFF)
  if(TARGET hv_client)
    list(APPEND libraries hv_client)
    set(HV_KIT_HAS_CLIENT ON)
  endif()
  hv_install_libraries(${libraries})
  if(HV_SANITIZE)
    # Libraries built with the sanitizers need their run-time libraries in every program that links them.
    target_link_options(hv_base INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  endif()
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${HV_INSTALL_ASSETSDIR})

  install(EXPORT hvarenaTargets NAMESPACE hvarena:: DESTINATION ${HV_INSTALL_CMAKEDIR})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/hvarenaConfig.cmake.in
                                ${CMAKE_BINARY_DIR}/hvarenaConfig.cmake INSTALL_DESTINATION ${HV_INSTALL_CMAKEDIR}
                                PATH_VARS HV_INSTALL_ASSETSDIR HV_INSTALL_INCLUDEDIR)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/hvarenaConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/hvarenaConfig.cmake ${CMAKE_BINARY_DIR}/hvarenaConfigVersion.cmake
                ${CMAKE_SOURCE_DIR}/cmake/HvLinkDependencies.cmake
          DESTINATION ${HV_INSTALL_CMAKEDIR})
endfunction()
