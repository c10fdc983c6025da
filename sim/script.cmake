# The session script's reader and writer (script.cpp), one small library of
# the simulated platform's and the viewer's (which includes this file from
# its own project, built for the PC with the PC's compiler).
add_library(pirtscript OBJECT ${CMAKE_CURRENT_LIST_DIR}/script.cpp)
target_include_directories(pirtscript PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(pirtscript PRIVATE -Wall -Wextra -Werror)
