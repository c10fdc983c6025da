# WebAssembly through Debian's emscripten, for the simulated platform in a
# web page and under node. wasm32 is a 32-bit target, like the Pi's.
#
# The kernel's device headers (linux/fb.h, input.h, kd.h, vt.h, drm/) are
# not in emscripten's system headers: the build takes the kernel's own, as
# Debian installs them for 32-bit x86, whose structures are laid out as
# wasm32's (ILP32, the same alignments); only those folders, after the
# system's own, so that nothing of that target's C library is seen.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# The optimiser emscripten runs at an optimised link is a node script that
# needs Debian's node modules (acorn) on node's path.
if(IS_DIRECTORY /usr/share/nodejs)
  set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()
set(kernel "${CMAKE_BINARY_DIR}/kernel-headers")
if(NOT EXISTS "${kernel}/linux")
  file(MAKE_DIRECTORY "${kernel}")
  foreach(dir linux asm asm-generic drm)
    file(CREATE_LINK /usr/i686-linux-gnu/include/${dir} "${kernel}/${dir}" SYMBOLIC)
  endforeach()
endif()
set(flags "-idirafter ${kernel}")
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")

# One build serves node and a page (page.html): under node the machine's
# files and environment (web/environment.js), in a page the program yields
# to it at every wait (asyncify: its waits return to the browser and resume).
# The exit status is the program's. The runtime's frame and heap area is a
# static 64 MiB; the screen's memory grows the heap as it is needed.
# (The kit's toolchain file gives its users' programs the same.)
set(PIRT_WEB_LINK "-lnodefs.js -sASYNCIFY -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=96MB -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=_main")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${PIRT_WEB_LINK} --pre-js ${CMAKE_CURRENT_LIST_DIR}/../web/environment.js")
