# Profile-guided optimisation of the engine library (GCC).
#
# An engine node that wakes for a message runs on caches that other work
# used while it slept, so a round trip costs what its code touches more than
# the instructions it runs. With a profile of real runs the compiler moves
# the code those runs take next to each other, lays out each function's
# usual path in a straight line and puts the rest out of the way.
#
# QV_ENGINE_PROFILE:
#   ""         no profile (the default: sanitizer, fuzz and outside builds);
#   "generate" the library counts what runs into QV_ENGINE_PROFILE_DIR;
#   "use"      the library is compiled with the counts found there.
# scripts/common.sh builds in that order around scripts/train-engine.sh;
# both stages build in the same folder, where the counts' file names (the
# objects' paths) match.
set(QV_ENGINE_PROFILE "" CACHE STRING "Profile-guided optimisation of the engine library: \"\", generate or use")
set_property(CACHE QV_ENGINE_PROFILE PROPERTY STRINGS "" generate use)
set(QV_ENGINE_PROFILE_DIR "${PROJECT_BINARY_DIR}/engine-profile" CACHE PATH
  "Where the engine library's run counts are written and read")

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
  if(QV_ENGINE_PROFILE STREQUAL "generate")
    # The engine counts from several threads at once.
    target_compile_options(${target} PRIVATE
      -fprofile-generate=${QV_ENGINE_PROFILE_DIR} -fprofile-update=atomic)
    target_link_options(${target} PRIVATE -fprofile-generate=${QV_ENGINE_PROFILE_DIR})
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
    # The library is optimised whole at link time, so that the code a usual
    # run takes is laid out together across the sources, not only within
    # each one. The objects hold only the compiler's intermediate form: the
    # code is generated once, at the link, which the options above reach too
    # (the optimiser's warnings are raised there).
    target_compile_options(${target} PRIVATE ${use_options} -flto=auto -fno-fat-lto-objects)
    target_link_options(${target} PRIVATE ${use_options} -flto=auto)
  else()
    message(FATAL_ERROR "QV_ENGINE_PROFILE is \"${QV_ENGINE_PROFILE}\": give \"\", generate or use")
  endif()
endfunction()
