# 32-bit x86 Linux, for fast runs and benchmarks on a PC, in three kinds by
# PIRT_SANITIZE: empty (host32), "undefined" (host32-ubsan: trapping on
# undefined behaviour) or "address" (host32-asan: AddressSanitizer and
# UBSan, and the fuzz targets). Every kind keeps the flags that make it the
# build it checks: SSE2 arithmetic in C and C++ alike, which rounds every
# real to double at each step as the ARM's VFP unit does (the x87 unit's
# extended precision would change results), and, but for the address kind,
# static programs without position-independent code, as on the Pi (on x86
# such code would fetch its own address in every routine that touches the
# state record).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# The kind reaches the compiler checks, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PIRT_SANITIZE)
set(flags "-msse2 -mfpmath=sse")
if(PIRT_SANITIZE STREQUAL "address")
  # Dynamically linked: the sanitizers' runtimes are shared libraries of the
  # cross toolchain. The executables name the cross toolchain's own dynamic
  # linker and libraries: the system's 32-bit ld-linux.so.2 belongs to
  # another libc, and fork() then crashes. The search path is an old-style
  # RPATH, which holds for the libraries' own needs too (libasan's libm and
  # libgcc_s): a machine without the system's 32-bit libraries finds them
  # nowhere else.
  set(sanitize "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
  set(flags "${flags} ${sanitize}")
  set(CMAKE_EXE_LINKER_FLAGS_INIT
      "${sanitize} -Wl,--dynamic-linker=/usr/i686-linux-gnu/lib/ld-linux.so.2 -Wl,-rpath,/usr/i686-linux-gnu/lib -Wl,--disable-new-dtags")
else()
  if(PIRT_SANITIZE STREQUAL "undefined")
    set(flags "${flags} -fsanitize=undefined -fsanitize-undefined-trap-on-error -fno-sanitize=vptr")
  elseif(NOT PIRT_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PIRT_SANITIZE is \"\", \"undefined\" or \"address\", not \"${PIRT_SANITIZE}\"")
  endif()
  # CMake's POSITION_INDEPENDENT_CODE OFF gives only the link's -no-pie:
  # the compile's -fno-pie, against a compiler that makes PIE by default,
  # has to be said here.
  set(flags "${flags} -fno-pie")
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -no-pie")
endif()
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
