# pam_wrapper for the programs that check Windows credentials through PAM in
# tests and benchmarks: what to preload and the environment it needs.
# Under AddressSanitizer its runtime must be loaded first and pam_wrapper must
# not load libpam with RTLD_DEEPBIND, which the sanitizer refuses. Debian 12's
# pam_wrapper 1.1.4 reads UID_WRAPPER_DISABLE_DEEPBIND for that (the name of
# the uid_wrapper code it shares), later ones PAM_WRAPPER_DISABLE_DEEPBIND:
# both are set.
find_package(pam_wrapper REQUIRED CONFIG)

set(ZELVANO_PAM_PRELOAD ${PAM_WRAPPER_LIBRARY})
set(ZELVANO_PAM_DEEPBIND 1)
set(ZELVANO_PAM_EXTRA_ENV)
if(ZELVANO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ZELVANO_PAM_PRELOAD "${asan_runtime} ${PAM_WRAPPER_LIBRARY}")
  set(ZELVANO_PAM_DEEPBIND 0)
  set(ZELVANO_PAM_EXTRA_ENV PAM_WRAPPER_DISABLE_DEEPBIND=1 UID_WRAPPER_DISABLE_DEEPBIND=1)
endif()
