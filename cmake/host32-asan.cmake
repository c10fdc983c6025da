# host32 with AddressSanitizer and UBSan: dynamically linked (the sanitizers'
# runtimes are shared libraries of the cross toolchain). The executables name
# the cross toolchain's own dynamic linker and libraries: the system's 32-bit
# ld-linux.so.2 belongs to another libc, and fork() then crashes. The search
# path is an old-style RPATH, which holds for the libraries' own needs too
# (libasan's libm and libgcc_s): a machine without the system's 32-bit
# libraries finds them nowhere else.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(sanitize "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse ${sanitize}")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse ${sanitize}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "${sanitize} -Wl,--dynamic-linker=/usr/i686-linux-gnu/lib/ld-linux.so.2 -Wl,-rpath,/usr/i686-linux-gnu/lib -Wl,--disable-new-dtags")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(PIRT_SANITIZER_OPTIONS ON CACHE BOOL "link cmake/sanitizer_options.c into every executable")
# The fuzz targets run in this flavour.
set(PIRT_FUZZ ON CACHE BOOL "run the fuzz targets with the tests")
