# Profile-guided optimisation of the engine library and of the application's
# own libraries (GCC).
#
# An engine node that wakes for a message runs on caches that other work
# used while it slept, so a round trip costs what its code touches more than
# the instructions it runs. The application's side of a transfer is the same:
# each piece passes through the main window, the recorder, the handlers and
# the host, far more code than the instruction cache holds. With a profile of
# real runs the compiler moves the code those runs take next to each other,
# lays out each function's usual path in a straight line and puts the rest
# out of the way.
#
# QV_ENGINE_PROFILE:
#   ""         no profile (the default: sanitizer, fuzz and outside builds);
#   "generate" the libraries count what runs into QV_ENGINE_PROFILE_DIR;
#   "use"      the libraries are compiled with the counts found there.
# scripts/common.sh builds in that order around scripts/train-engine.sh;
# both stages build in the same folder, where the counts' file names (the
# objects' paths) match.
set(QV_ENGINE_PROFILE "" CACHE STRING "Profile-guided optimisation of the engine's and the application's libraries: \"\", generate or use")
set_property(CACHE QV_ENGINE_PROFILE PROPERTY STRINGS "" generate use)
set(QV_ENGINE_PROFILE_DIR "${PROJECT_BINARY_DIR}/engine-profile" CACHE PATH
  "Where the libraries' run counts are written and read")

function(qv_engine_profile target)
  if(QV_ENGINE_PROFILE STREQUAL "")
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "QV_ENGINE_PROFILE needs GCC")
  endif()
  # Neither stage goes through the compiler cache: it sees neither the
  # counts an object is compiled with nor the folder an instrumented object
  # writes its counts to, which would be another clone's.
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "" C_COMPILER_LAUNCHER "")
  get_target_property(type ${target} TYPE)
  if(QV_ENGINE_PROFILE STREQUAL "generate")
    # The engine and the application count from several threads at once.
    target_compile_options(${target} PRIVATE
      -fprofile-generate=${QV_ENGINE_PROFILE_DIR} -fprofile-update=atomic)
    # A static library's counters are linked into the programs that use it,
    # which then need the counting run-time.
    if(type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} INTERFACE -fprofile-generate=${QV_ENGINE_PROFILE_DIR})
    else()
      target_link_options(${target} PRIVATE -fprofile-generate=${QV_ENGINE_PROFILE_DIR})
    endif()
  elseif(QV_ENGINE_PROFILE STREQUAL "use")
    # Code the runs did not reach is optimised as without a profile. A
    # function edited since the counts were taken (a build run by hand after
    # an edit) is compiled without its counts, as GCC does on a mismatch,
    # instead of failing the build; the next run of the scripts trains again.
    # The warnings that follow the optimiser's inlining (bounds, overflow,
    # overlap, uninitialised reads) are checked on the instrumented build,
    # whose inlining does not depend on counts that vary from run to run;
    # here they would come and go with the counts.
    set(use_options
      -fprofile-use=${QV_ENGINE_PROFILE_DIR} -fprofile-partial-training -Wno-missing-profile -Wno-coverage-mismatch
      -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict
      -Wno-maybe-uninitialized -Wno-free-nonheap-object -Wno-use-after-free -Wno-dangling-pointer)
    if(type STREQUAL "STATIC_LIBRARY")
      # Every test program links the application's libraries, so they are
      # not optimised at link time: that would compile the whole application
      # again at each of those links. Each object's usual code goes to the
      # hot text sections and the code the runs never took to the unlikely
      # ones, which the linker gathers across the objects of a program.
      target_compile_options(${target} PRIVATE ${use_options})
      # An object compiled from sources edited since the training (a build
      # run by hand after an edit) can meet a call whose counts name a
      # function it no longer finds; GCC warns about that under no option
      # of its own, so with warnings as errors the build would stop on
      # counts, not on code. These objects keep their warnings as warnings:
      # the instrumented stage compiles the very sources of the counts with
      # warnings as errors. Added after the project's -Werror
      # (qv_warnings_as_errors, at the end of the top folder), which it
      # must follow. (A deferred call reads its variables when it runs, so
      # the target's name is written into it here.)
      cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
        CALL target_compile_options [[${target}]] PRIVATE -Wno-error)")
    else()
      # The library is optimised whole at link time, so that the code a usual
      # run takes is laid out together across the sources, not only within
      # each one. The objects hold only the compiler's intermediate form: the
      # code is generated once, at the link, which the options above reach too
      # (the optimiser's warnings are raised there).
      target_compile_options(${target} PRIVATE ${use_options} -flto=auto -fno-fat-lto-objects)
      target_link_options(${target} PRIVATE ${use_options} -flto=auto)
    endif()
  else()
    message(FATAL_ERROR "QV_ENGINE_PROFILE is \"${QV_ENGINE_PROFILE}\": give \"\", generate or use")
  endif()
endfunction()
