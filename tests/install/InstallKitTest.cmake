# The installed kit, end to end: `cmake --install` of the build tree into a fresh prefix, the example game
# configured and built against that prefix alone, then run; and an installed program finds the installed assets.
# Run by ctest as `cmake -D...=... -P InstallKitTest.cmake`; the working folder is removed afterwards.
#   BUILD_DIR     the main build tree (already built)
#   EXAMPLE_DIR   examples/tiny-shooter
#   WORK_DIR      a scratch folder (emptied first, removed at the end)
#   GENERATOR, CXX_COMPILER, LAUNCHER, BUILD_TYPE   as the main build
foreach(var BUILD_DIR EXAMPLE_DIR WORK_DIR GENERATOR CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "InstallKitTest.cmake: -D${var}= is missing")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(example_build ${WORK_DIR}/example)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# Nothing may come from the source tree: the programs must find the installed assets themselves.
unset(ENV{HV_ASSETS})

function(run_step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  set(step_output "${out}${err}" PARENT_SCOPE)
  if(NOT code EQUAL 0)
    file(REMOVE_RECURSE ${WORK_DIR})
    message(FATAL_ERROR "${what} failed (${code}):\n${out}${err}")
  endif()
endfunction()

function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    file(REMOVE_RECURSE ${WORK_DIR})
    message(FATAL_ERROR "${what}: no match for \"${pattern}\" in:\n${text}")
  endif()
endfunction()

# Stripped programs: the test needs them to run, not to be debugged, and they are most of the size.
run_step("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --strip)
foreach(installed include/hvarena/engine/core/World.h include/hvarena/game/match/MatchScene.h
        lib/cmake/hvarena/hvarenaConfig.cmake lib/cmake/hvarena/hvarenaConfigVersion.cmake
        share/hvarena/assets/GameData.json bin/hv-server bin/hv-match bin/hv-hash-password)
  if(NOT EXISTS ${prefix}/${installed})
    file(REMOVE_RECURSE ${WORK_DIR})
    message(FATAL_ERROR "the kit installed no ${installed}")
  endif()
endforeach()

set(flags)
if(LAUNCHER)
  list(APPEND flags -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run_step("configuring the example" ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${example_build} -G ${GENERATOR}
         -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${prefix}
         -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON ${flags})
run_step("building the example" ${CMAKE_COMMAND} --build ${example_build})

run_step("running the example" ${example_build}/tiny-shooter Arena 20 3)
message(STATUS "${step_output}")
expect("${step_output}" "the player spawned on Arena" "the example")
expect("${step_output}" "Player +kills [0-9]+ deaths [0-9]+ score -?[0-9]+" "the example")
expect("${step_output}" "bots: 3" "the example")

# An installed program reads the installed assets: a map only the prefix has is one hv-match knows.
file(COPY_FILE ${prefix}/share/hvarena/assets/maps/Arena.json ${prefix}/share/hvarena/assets/maps/OnlyInstalled.json)
execute_process(COMMAND ${prefix}/bin/hv-match --map NoSuchMap WORKING_DIRECTORY ${WORK_DIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("${out}${err}" "the maps are .*OnlyInstalled" "the installed hv-match")

file(REMOVE_RECURSE ${WORK_DIR})
