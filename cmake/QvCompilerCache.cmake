# Compiles through ccache when it is installed, keyed so that any clone of the
# project on this machine shares one cache: paths under the source root are
# hashed relative to it, the working directory is left out of the hash, and
# debug information names source paths relative to the root. A fresh clone
# (CI's, a second work tree) then reuses what an earlier build compiled.
find_program(CCACHE_PROGRAM ccache)
if(NOT CCACHE_PROGRAM)
  return()
endif()

# pch_defines and time_macros let ccache cache compiles that use the
# precompiled headers; the mtime/ctime checks would reject every header of a
# clone made seconds before its build.
set(QV_CCACHE_LAUNCHER
  ${CMAKE_COMMAND} -E env
  "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
  CCACHE_NOHASHDIR=1
  "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
  ${CCACHE_PROGRAM})
set(CMAKE_C_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})
set(CMAKE_CXX_COMPILER_LAUNCHER ${QV_CCACHE_LAUNCHER})

# The object files then hold the same paths whatever folder the clone is in.
add_compile_options(
  "-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=."
  "-fdebug-prefix-map=${PROJECT_BINARY_DIR}=build")
