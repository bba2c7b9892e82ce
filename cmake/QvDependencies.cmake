# Outside libraries, found once for every target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)

# Debian's mbed TLS 2.28 ships no CMake package or pkg-config file.
find_path(MBEDTLS_INCLUDE_DIR mbedtls/ssl.h REQUIRED)
find_library(MBEDTLS_LIBRARY mbedtls REQUIRED)
find_library(MBEDX509_LIBRARY mbedx509 REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
add_library(qv_mbedtls INTERFACE)
target_include_directories(qv_mbedtls INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(qv_mbedtls INTERFACE ${MBEDTLS_LIBRARY} ${MBEDX509_LIBRARY} ${MBEDCRYPTO_LIBRARY})

if(QV_BUILD_APP)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network SerialPort)
  # The icon tool writes the application's icon as SVG too.
  find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(Qt6Keychain REQUIRED)
  # The note player's synthesiser.
  pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
endif()

if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  if(QV_BUILD_APP)
    # Keys and clicks delivered as the window system delivers them.
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  endif()
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
