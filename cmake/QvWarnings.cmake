# Compiler warnings: on for everything the project compiles; with QV_WERROR
# they fail the build. CI turns QV_WERROR on (scripts/test.sh when CI is
# "true"), so a new warning fails CI, while other builds (another compiler,
# a newer GCC with new warnings) keep warnings as warnings.
option(QV_WERROR "Treat compiler warnings in the project's own code as errors" OFF)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# Adds -Werror to every target compiled from the project's own folders.
# Outside code keeps its warnings: libraries come prebuilt with their
# headers on system include paths, and a folder of outside sources added to
# the build (below the build tree) is skipped.
function(qv_warnings_as_errors)
  if(NOT QV_WERROR)
    return()
  endif()
  set(folders "${PROJECT_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE own)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${folder}" NORMALIZE generated)
    if(NOT own OR generated)
      continue()
    endif()
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        target_compile_options(${target} PRIVATE -Werror)
        # Code optimised at link time is compiled, and warned about, there.
        if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
          target_link_options(${target} PRIVATE -Werror)
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()
