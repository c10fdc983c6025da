# pirt_web_page(TARGET): TARGET.html beside TARGET.js and TARGET.wasm, the
# page that runs the program of the web flavour in a browser (web/page.html).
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
endfunction()
