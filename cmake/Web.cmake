# The WebAssembly + WebGL 2 build (the "web" preset, Debian's emscripten).
#
# Included at the end of the first project() call (CMAKE_PROJECT_TOP_LEVEL_INCLUDES), so the
# project's own CMakeLists stay as they are for both targets: the native build finds Debian's
# packages, and here a dependency provider answers the same find_package calls with libraries
# built from their upstream sources for wasm.
#
# Sources of the libraries that have no wasm package: each is declared by its public home and
# pinned (an upstream commit, or an archive's SHA256). When PRINTSHOP_THIRD_PARTY_DIR holds the
# archives (a build without internet), they are taken from there and checked against the hashes
# below; otherwise FetchContent clones the pinned commits. Nothing of them is kept in the tree.

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "cmake/Web.cmake is for the emscripten toolchain (cmake --preset web)")
endif()

include(FetchContent)

set(_web_default_third_party "")
if(EXISTS "${CMAKE_SOURCE_DIR}/../shared/third_party/SHA256SUMS")
  get_filename_component(_web_default_third_party "${CMAKE_SOURCE_DIR}/../shared/third_party" ABSOLUTE)
endif()
set(PRINTSHOP_THIRD_PARTY_DIR "${_web_default_third_party}" CACHE PATH
  "Folder with the library source archives (empty: fetch them from their public homes)")

# name | archive | SHA256 of the archive | public repository | upstream commit
set(_web_libs bullet recast pugixml sdl2)
set(_web_bullet_archive bullet3-3.24-src.tar.gz)
set(_web_bullet_sha256 f346a9180bf7e282673fa1f93a5afddab6925412a970414977116afef4020606)
set(_web_bullet_git https://github.com/bulletphysics/bullet3.git)
set(_web_bullet_commit 7dee3436e747958e7088dfdcea0e4ae031ce619e)  # 3.24
set(_web_recast_archive recastnavigation-e75adf86.tar.gz)
set(_web_recast_sha256 1f4bea5ed40ed000b1ce984510de6b95181fb912ab66b0a951189333d708cdf3)
set(_web_recast_git https://github.com/recastnavigation/recastnavigation.git)
set(_web_recast_commit e75adf86f91eb3082220085e42dda62679f9a3ea)  # 1.5.1+git20210215
set(_web_pugixml_archive pugixml-1.13.tar.gz)
set(_web_pugixml_sha256 ed0e6a09a4bac549ef93d5072b7ac507b908b3fb5e1e1c47d5c4ae65ebd81407)
set(_web_pugixml_git https://github.com/zeux/pugixml.git)
set(_web_pugixml_commit a0e064336317c9347a91224112af9933598714e9)  # 1.13
# The tag emscripten 3.1.6's SDL port is made for.
set(_web_sdl2_archive SDL-release-2.0.20.tar.gz)
set(_web_sdl2_sha256 d2a87002ecb600266f2ffd7b238a78922146e0cfe6a93f3482a57c0eb16970a4)
set(_web_sdl2_git https://github.com/libsdl-org/SDL.git)
set(_web_sdl2_commit b424665e0899769b200231ba943353a5fee1b6b6)  # release-2.0.20

foreach(lib IN LISTS _web_libs)
  set(archive "${PRINTSHOP_THIRD_PARTY_DIR}/${_web_${lib}_archive}")
  if(PRINTSHOP_THIRD_PARTY_DIR AND EXISTS "${archive}")
    FetchContent_Declare(web_${lib} URL "${archive}" URL_HASH SHA256=${_web_${lib}_sha256})
  elseif(PRINTSHOP_THIRD_PARTY_DIR)
    message(FATAL_ERROR "${archive} is missing: put the archive there, or configure with "
      "-DPRINTSHOP_THIRD_PARTY_DIR= to fetch ${_web_${lib}_git} at ${_web_${lib}_commit}")
  else()
    FetchContent_Declare(web_${lib} GIT_REPOSITORY ${_web_${lib}_git}
      GIT_TAG ${_web_${lib}_commit} GIT_SHALLOW FALSE)
  endif()
  # Only the sources are wanted: their own CMake projects are not entered.
  FetchContent_GetProperties(web_${lib})
  if(NOT web_${lib}_POPULATED)
    FetchContent_Populate(web_${lib})
  endif()
endforeach()

# --- emscripten's cache ---------------------------------------------------------------------------
# Debian's emscripten freezes its cache, and the SDL port is built into it. The build keeps a copy
# of its own: the system cache linked file by file (nothing copied), the port added beside it.
execute_process(COMMAND ${CMAKE_C_COMPILER} --cache OUTPUT_VARIABLE _web_system_cache
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _web_cache_rc)
if(NOT _web_cache_rc EQUAL 0 OR NOT IS_DIRECTORY "${_web_system_cache}")
  set(_web_system_cache /usr/share/emscripten/cache)
endif()
set(WEB_EM_CACHE "${CMAKE_BINARY_DIR}/emcache")
if(NOT EXISTS "${WEB_EM_CACHE}/sysroot_install.stamp")
  file(REMOVE_RECURSE "${WEB_EM_CACHE}")
  execute_process(COMMAND cp -rs "${_web_system_cache}" "${WEB_EM_CACHE}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make a writable copy of emscripten's cache ${_web_system_cache}")
  endif()
  # The lock file is written to, so it is the one real file.
  file(REMOVE "${WEB_EM_CACHE}/cache.lock")
endif()
# Every compile and link goes through this: the writable cache, not frozen ("0" would count as
# frozen), and the SDL port from the declared source.
set(_web_env EM_CACHE=${WEB_EM_CACHE} EM_FROZEN_CACHE= EMCC_LOCAL_PORTS=sdl2=${web_sdl2_SOURCE_DIR}
  NODE_PATH=/usr/share/nodejs)
set(_web_launcher ${CMAKE_COMMAND} -E env ${_web_env})
set(CMAKE_C_COMPILER_LAUNCHER ${_web_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_web_launcher})
set(CMAKE_C_LINKER_LAUNCHER ${_web_launcher})
set(CMAKE_CXX_LINKER_LAUNCHER ${_web_launcher})

# The SDL port is built once here, so that its headers are in the cache's sysroot before anything
# includes them and parallel compiles never race to build it.
if(NOT EXISTS "${WEB_EM_CACHE}/sysroot/include/SDL2/SDL.h")
  message(STATUS "Building SDL ${_web_sdl2_commit} for wasm (once)")
  file(WRITE "${CMAKE_BINARY_DIR}/sdl-port-probe.c" "#include <SDL2/SDL.h>\nint main(void){return SDL_Init(0);}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${_web_env}
      ${CMAKE_C_COMPILER} -sUSE_SDL=2 "${CMAKE_BINARY_DIR}/sdl-port-probe.c" -o "${CMAKE_BINARY_DIR}/sdl-port-probe.js"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building emscripten's SDL port failed:\n${out}")
  endif()
endif()

# Exceptions are caught as in the native build: a broken scene reports its faults, it does not
# abort the page. WebAssembly's own exceptions (every browser with WebGL 2 and wasm has had them
# since 2021-22) rather than emscripten's JavaScript ones, whose every call that may throw goes
# out to JavaScript and back: a smaller program, and its scenes built in about two thirds of the
# time. They unwind through the page's main loop differently, see RunWindowed.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)


# --- The libraries ----------------------------------------------------------------------------------
# Warnings in upstream code are theirs: compiled without the project's flags. They are compiled
# for size (-Os): the page downloads them, and their share of a frame is small.
set(_web_bullet ${web_bullet_SOURCE_DIR}/src)
file(GLOB_RECURSE _web_linear_math ${_web_bullet}/LinearMath/*.cpp)
file(GLOB_RECURSE _web_collision ${_web_bullet}/BulletCollision/*.cpp)
add_library(LinearMath STATIC ${_web_linear_math})
target_include_directories(LinearMath SYSTEM PUBLIC ${_web_bullet})
target_compile_options(LinearMath PRIVATE -w -Os)
add_library(BulletCollision STATIC ${_web_collision})
target_link_libraries(BulletCollision PUBLIC LinearMath)
target_compile_options(BulletCollision PRIVATE -w -Os)

set(_web_recast ${web_recast_SOURCE_DIR})
set(_web_recast_includes ${_web_recast}/Recast/Include ${_web_recast}/Detour/Include
  ${_web_recast}/DetourCrowd/Include)
foreach(part Recast Detour DetourCrowd)
  file(GLOB sources ${_web_recast}/${part}/Source/*.cpp)
  add_library(${part} STATIC ${sources})
  target_include_directories(${part} SYSTEM PUBLIC ${_web_recast_includes})
  target_compile_options(${part} PRIVATE -w -Os)
endforeach()
target_link_libraries(DetourCrowd PUBLIC Detour)
target_link_libraries(Detour PUBLIC Recast)
# engine/nav looks these up with find_path/find_library: already answered here.
set(RECAST_INCLUDE_DIR "${_web_recast_includes}" CACHE STRING "" FORCE)
set(RECAST_LIBRARY Recast CACHE STRING "" FORCE)
set(DETOUR_LIBRARY Detour CACHE STRING "" FORCE)
set(DETOUR_CROWD_LIBRARY DetourCrowd CACHE STRING "" FORCE)

add_library(web_pugixml STATIC ${web_pugixml_SOURCE_DIR}/src/pugixml.cpp)
target_include_directories(web_pugixml SYSTEM PUBLIC ${web_pugixml_SOURCE_DIR}/src)
target_compile_options(web_pugixml PRIVATE -w -Os)
add_library(pugixml::pugixml ALIAS web_pugixml)

# Debian's header-only libraries, as they are: a folder that shows just them, since the rest of
# /usr/include is the host's C library and must not be seen by a wasm compile.
set(_web_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_web_host_headers}")
foreach(dir nlohmann glm stb)
  if(NOT IS_DIRECTORY /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/bootstrap")
  endif()
  file(CREATE_LINK /usr/include/${dir} "${_web_host_headers}/${dir}" SYMBOLIC)
endforeach()
add_library(web_host_headers INTERFACE)
target_include_directories(web_host_headers SYSTEM INTERFACE "${_web_host_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS web_host_headers)
add_library(glm::glm ALIAS web_host_headers)

# SDL comes from the port (its headers are in the sysroot); the link takes -sUSE_SDL=2.
add_library(web_sdl2 INTERFACE)
target_link_options(web_sdl2 INTERFACE -sUSE_SDL=2)
add_library(SDL2::SDL2 ALIAS web_sdl2)
# GLES 3.0 is WebGL 2.
add_library(web_gles INTERFACE)
target_link_options(web_gles INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(PkgConfig::PS_GLES ALIAS web_gles)
add_library(web_bullet INTERFACE)
target_link_libraries(web_bullet INTERFACE BulletCollision)
add_library(PkgConfig::BULLET ALIAS web_bullet)
# The test and benchmark libraries have no wasm build: their programs are configured, not built
# (the web build makes only the game's program, see WEB_TARGETS).
foreach(t GTest::gtest GTest::gmock GTest::gtest_main benchmark::benchmark benchmark::benchmark_main)
  string(MAKE_C_IDENTIFIER "web_none_${t}" stub)
  add_library(${stub} INTERFACE)
  add_library(${t} ALIAS ${stub})
endforeach()

# pkg_check_modules for the two modules the project asks pkg-config about.
macro(pkg_check_modules prefix)
  set(${prefix}_FOUND TRUE)
  if("${ARGN}" MATCHES "bullet")
    set(${prefix}_INCLUDE_DIRS ${_web_bullet})
  else()
    set(${prefix}_INCLUDE_DIRS "")
  endif()
endmacro()

macro(web_provide_dependency method name)
  if("${name}" MATCHES "^(nlohmann_json|glm|pugixml|GTest|benchmark|SDL2|PkgConfig)$")
    set(${name}_FOUND TRUE)
    set(PKG_CONFIG_FOUND TRUE)
  endif()
endmacro()
cmake_language(SET_DEPENDENCY_PROVIDER web_provide_dependency SUPPORTED_METHODS FIND_PACKAGE)

# --- The page ----------------------------------------------------------------------------------------
# At the end of the top directory, once the program's target exists.
function(web_finish)
  include("${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake")
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL web_finish)
