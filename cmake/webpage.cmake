# pirt_web_page(TARGET [FILE...]): TARGET.html beside TARGET.js and
# TARGET.wasm, the page that runs the program of the web flavour in a
# browser (web/page.html), with the files its program reads.
# Serve the folder over HTTP (browsers load no .wasm from file://).
# The template: web/page.html in the source tree, page.html beside this file
# in an installed kit.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/page.html)
  set(PIRT_WEB_PAGE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/page.html CACHE INTERNAL "the web page's template")
else()
  set(PIRT_WEB_PAGE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../web/page.html CACHE INTERNAL "the web page's template")
endif()
function(pirt_web_page target)
  set(PIRT_PAGE_TITLE ${target})
  set(PIRT_PAGE_SCRIPT ${target}.js)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  configure_file(${PIRT_WEB_PAGE_TEMPLATE} ${dir}/${target}.html @ONLY)
  # The browser's storage, which the page's kept folder lives in.
  target_link_options(${target} PRIVATE -lidbfs.js)
  # The files named after the target go into the page's file system, at its
  # root (the program's working folder in a page), before the program starts:
  # TARGET.data beside the page, which the page fetches.
  foreach(file IN LISTS ARGN)
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${path}@/${name}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${path})
  endforeach()
endfunction()
