# Read by cpack as it starts: the build it runs first prints nothing for
# minutes, so say what is coming.
message(STATUS "voveved: building every target of this build tree first (the DLL, the tools "
               "and the tests: some minutes on a fresh tree), then packing "
               "${CPACK_PACKAGE_FILE_NAME}.zip into ${CPACK_PACKAGE_DIRECTORY}")
