# What a Windows build made on Linux needs beyond its toolchain file: the Wine runner for CTest,
# the header-only libraries and GoogleTest taken from Debian's packages.
#
# Debian ships CLI11 and nlohmann-json for the build machine only; they are header-only, so the
# cross build sees just their own directories (never /usr/include as a whole, whose C library
# headers would shadow mingw-w64's). GoogleTest is compiled from the sources that libgtest-dev
# ships, with the cross compiler, as the build machine's library cannot link into a .exe.

# Large test files exceed the object format's default section count.
add_compile_options(-Wa,-mbig-obj)

# Every program CTest starts runs under Wine, in a prefix of this build tree.
set(ORVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run ${ORVANE_WINE_PREFIX})

set(ORVANE_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
function(orvane_host_header_library target dir)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps windows")
  endif()
  file(MAKE_DIRECTORY ${ORVANE_HOST_HEADERS})
  file(CREATE_LINK /usr/include/${dir} ${ORVANE_HOST_HEADERS}/${dir} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ORVANE_HOST_HEADERS}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ORVANE_HOST_HEADERS})
endfunction()
orvane_host_header_library(CLI11::CLI11 CLI)
orvane_host_header_library(nlohmann_json::nlohmann_json nlohmann)

if(ORVANE_BUILD_TESTS AND BUILD_TESTING)
  set(ORVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build")
  if(NOT EXISTS ${ORVANE_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${ORVANE_GTEST_SOURCE} is missing: run scripts/install-deps windows")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Its own CMake file names the targets GTest::gtest, GTest::gtest_main, GTest::gmock.
endif()

# A path of this build machine as the Windows programs under Wine spell it (drive Z: is "/").
function(orvane_program_path out path)
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()
