# Run by CPack on the staged install tree, before it is zipped: refuses an
# incomplete tree (an install of a partial build leaves out the virtual
# devices), then adds the README for Windows users and the SHA-256 of every
# file.
set(top "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${top}/bin")
    file(GLOB top LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
endif()
foreach(shipped bin/voveved.dll bin/voveved-probe.exe bin/voveved-virtual-devices.exe
                bin/vovejoy.sys bin/vovejoy.inf include/voveved.h lib/libvoveved.dll.a)
    if(NOT EXISTS "${top}/${shipped}")
        message(FATAL_ERROR "the release archive needs ${shipped}, which is not built: "
                            "build everything first (cmake --build BUILD_DIR)")
    endif()
endforeach()

set(VERSION "${CPACK_PACKAGE_VERSION}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/README.txt" "${top}/README.txt" @ONLY NEWLINE_STYLE CRLF)

file(GLOB_RECURSE files RELATIVE "${top}" "${top}/*")
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
    file(SHA256 "${top}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${top}/SHA256SUMS" "${sums}")
