# The web build's page: the program linked for the browser (and node), its assets packed beside
# it, and the page's own files. Run from cmake/Web.cmake once every target exists.

# EM_ASM's JavaScript names its arguments $0, $1..., which -Wpedantic questions. Clang's -Wall
# also has -Woverloaded-virtual, which the native build's GCC leaves out of -Wall: the same
# warnings as there.
set_property(TARGET ps_warnings APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
  -Wno-dollar-in-identifier-extension -Wno-gnu-zero-variadic-macro-arguments -Wno-overloaded-virtual)

set(WEB_SITE_DIR "${CMAKE_BINARY_DIR}/site")
set(_web_page_src "${CMAKE_SOURCE_DIR}/app/web")

# The game's assets, and the one font the game shows (the user's system fonts are not reachable
# from a page). They keep their native paths, so project.json's lists hold on both targets.
set(_web_font /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
if(NOT EXISTS ${_web_font})
  message(FATAL_ERROR "${_web_font} is missing: run scripts/bootstrap")
endif()

set_target_properties(printshop PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${WEB_SITE_DIR}")
target_link_options(printshop PRIVATE
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@${CMAKE_SOURCE_DIR}/assets"
  "SHELL:--preload-file ${_web_font}@${_web_font}"
  # The linker's last optimisation pass (binaryen) at -O2: the browser compiles each function
  # when it first runs, and the start (the scenes built, the first frame) runs thousands of
  # them once each. -Oz is 23 KB smaller gzipped, but folds similar functions into shared ones
  # and inlines less, and the page's first frame came 35-80 ms later with it.
  -O2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web,node
  # A program that ends (main returns, or the page's loop finishes) ends its runtime: the page hears
  # the exit code.
  -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=[FS,callMain]
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/engine/platform/web/pre.js"
  # Nothing is emulated: the renderer speaks GLES 3.0 as WebGL 2 has it.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=1
  # The page makes the WebGL context while the program downloads (Module.preinitializedWebGLContext).
  -sGL_PREINITIALIZED_CONTEXT=1)
# A change of an asset repacks the data file.
file(GLOB_RECURSE _web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set_property(TARGET printshop APPEND PROPERTY LINK_DEPENDS ${_web_assets} ${CMAKE_SOURCE_DIR}/engine/platform/web/pre.js)

# The page's files beside the program.
set(_web_page_files index.html manifest.webmanifest sw.js icon.svg)
set(_web_page_outputs "")
foreach(f IN LISTS _web_page_files)
  add_custom_command(OUTPUT "${WEB_SITE_DIR}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy "${_web_page_src}/${f}" "${WEB_SITE_DIR}/${f}"
    DEPENDS "${_web_page_src}/${f}" VERBATIM)
  list(APPEND _web_page_outputs "${WEB_SITE_DIR}/${f}")
endforeach()
# Home screens want PNG icons: drawn from the same shapes as icon.svg by a script of the project.
find_program(WEB_NODE NAMES node nodejs REQUIRED)
set(_web_icon_sizes 180 192 512)
set(_web_icons "")
foreach(size IN LISTS _web_icon_sizes)
  list(APPEND _web_icons "${WEB_SITE_DIR}/icon-${size}.png")
endforeach()
add_custom_command(OUTPUT ${_web_icons}
  COMMAND ${WEB_NODE} "${CMAKE_SOURCE_DIR}/scripts/make-icons.mjs" "${WEB_SITE_DIR}" ${_web_icon_sizes}
  DEPENDS "${CMAKE_SOURCE_DIR}/scripts/make-icons.mjs" VERBATIM)
list(APPEND _web_page_outputs ${_web_icons})
add_custom_target(web_page ALL DEPENDS ${_web_page_outputs})
add_dependencies(printshop web_page)
