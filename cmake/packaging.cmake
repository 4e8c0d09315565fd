# What `cmake --install` puts beside the programs, and the packages CPack makes of it:
#   Linux:   cpack -G DEB   (scripts/package, from the package preset)
#   Windows: cpack -G NSIS and -G ZIP (scripts/package windows, from the windows-package preset)
# The programs' own install rules are beside their targets (src/, src/gui/). The GUI programs,
# their desktop entry, icon and Start-menu entry are part of a package exactly when the build
# makes them; a Windows package without them says so in its name ("-cli").
set(TAMREL_PACKAGE_CONTACT "the recompute-averages developers <recompute-averages@example.org>"
    CACHE STRING "maintainer of the packages, \"name <address>\"")

if(TARGET recompute-averages)
    set(tamrel_gui_built ON)
else()
    set(tamrel_gui_built OFF)
endif()
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

# Documentation. Windows users open text files by their ending, hence LICENSE.txt there.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${packaging}/THIRD-PARTY-NOTICES.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
            RENAME LICENSE.txt)
    # The Qt libraries that come with the GUI programs are under the LGPL, which is the GPL with
    # added permissions, and the GCC run-time DLLs Qt loads are under the GPL with the GCC Runtime
    # Library Exception: their texts go with them.
    if(tamrel_gui_built)
        install(FILES ${packaging}/licenses/LGPL-3.txt ${packaging}/licenses/GPL-3.txt
                      ${packaging}/licenses/GCC-RLE-3.1.txt
                DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses)
    endif()
else()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(NOT WIN32)
    # Manual pages and the Debian changelog are installed compressed, as Debian wants them; gzip -n
    # leaves out the time stamp, so that the same sources give the same package. The pages' title
    # lines name the version: they are written from packaging/man/PAGE.in.
    set(tamrel_man_pages tamrel-avg.1 tamrel-demo.1)
    if(tamrel_gui_built)
        list(APPEND tamrel_man_pages recompute-averages.1 suite-dialogs.1)
    endif()
    set(tamrel_generated)
    foreach(page IN LISTS tamrel_man_pages)
        set(source ${PROJECT_BINARY_DIR}/packaging/man/${page})
        configure_file(${packaging}/man/${page}.in ${source} @ONLY)
        set(output ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND gzip -9 -n -c ${source} > ${output}
            DEPENDS ${source} VERBATIM)
        list(APPEND tamrel_generated ${output})
        install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()

    # The changelog's newest entry must be this version: a new version needs its entry.
    file(STRINGS ${packaging}/changelog changelog_head LIMIT_COUNT 1)
    if(NOT changelog_head MATCHES "^recompute-averages \\(${PROJECT_VERSION}\\) ")
        message(FATAL_ERROR "packaging/changelog: the newest entry is not version "
            "${PROJECT_VERSION}: ${changelog_head}")
    endif()
    set(output ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9 -n -c ${packaging}/changelog > ${output}
        DEPENDS ${packaging}/changelog VERBATIM)
    list(APPEND tamrel_generated ${output})
    install(FILES ${output} ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

    if(tamrel_gui_built)
        install(FILES ${packaging}/recompute-averages.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        # The icon as drawn, and the sizes menus and docks ask for, drawn from it. Each size's
        # folder is made by its rule: Ninja makes an output's folder, the other generators do not.
        find_program(RSVG_CONVERT rsvg-convert REQUIRED)
        set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
        install(FILES ${packaging}/recompute-averages.svg DESTINATION ${icons}/scalable/apps)
        foreach(size 16 24 32 48 64 128 256)
            set(folder ${PROJECT_BINARY_DIR}/packaging/${size}x${size})
            set(output ${folder}/recompute-averages.png)
            add_custom_command(OUTPUT ${output}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${output}
                        ${packaging}/recompute-averages.svg
                DEPENDS ${packaging}/recompute-averages.svg VERBATIM)
            list(APPEND tamrel_generated ${output})
            install(FILES ${output} DESTINATION ${icons}/${size}x${size}/apps)
        endforeach()
    endif()
    add_custom_target(tamrel_packaging_files ALL DEPENDS ${tamrel_generated})
endif()

# The packages.
set(CPACK_PACKAGE_NAME recompute-averages)
set(CPACK_PACKAGE_VENDOR "the recompute-averages developers")
set(CPACK_PACKAGE_CONTACT ${TAMREL_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "recompute theta/beta averages of EEG neurofeedback training sessions")
# Debian shows the description as it is wrapped here; an empty line starts a paragraph.
set(CPACK_PACKAGE_DESCRIPTION [[
recompute-averages recomputes, for every training period of a neurofeedback
training session, the mean theta and beta amplitudes and their squared ratio
from the session's raw recording (.RAW) and summary (.SUM), leaving out
artifact frames. Pick a client and tick recordings: it shows the report,
saves it as a text file and draws the ratio's trend across the sessions.
Recordings and summaries are only ever read.

tamrel-avg is a command line over the same core, for batch work and
scripting (reports, CSV rows, the files' contents as JSON); tamrel-demo
writes a demo suite to try them on.
]])
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
    set(CPACK_GENERATOR NSIS ZIP)
    set(tamrel_file_name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
    if(NOT tamrel_gui_built)
        string(APPEND tamrel_file_name -cli)
    endif()
    set(CPACK_PACKAGE_FILE_NAME ${tamrel_file_name})
    set(CPACK_PACKAGE_INSTALL_DIRECTORY recompute-averages)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY recompute-averages)
    # A 64-bit installer for 64-bit programs: into the 64-bit "Program Files" and registry, and
    # it runs where only 64-bit programs can (Debian's wine64 in CI). CPack splits makensis'
    # arguments at blanks, so the directive goes into the script, after its general settings;
    # scripts/test-package fails on an installer that is not 64-bit.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    # Also the name of the Start-menu folder.
    set(CPACK_NSIS_PACKAGE_NAME "Recompute averages")
    set(CPACK_NSIS_DISPLAY_NAME "Recompute averages ${PROJECT_VERSION}")
    set(CPACK_NSIS_CONTACT ${TAMREL_PACKAGE_CONTACT})
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
    # A new version replaces the old one rather than landing beside it.
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # The Start-menu folder holds the uninstaller, and the program when the package has it.
    if(tamrel_gui_built)
        set(CPACK_PACKAGE_EXECUTABLES recompute-averages "Recompute averages")
    endif()
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # dpkg-shlibdeps sees only linked libraries: the ZIP library is loaded when the first archive
    # is read (src/platform/zipreader.cpp), so its package is named here, by the soname loaded.
    # Without dpkg (not a Debian system) there is no Debian package to make.
    find_program(DPKG_QUERY dpkg-query)
    if(DPKG_QUERY)
        execute_process(COMMAND ${DPKG_QUERY} -S "*/${TAMREL_ZIP_LIBRARY}"
            OUTPUT_VARIABLE zip_owner RESULT_VARIABLE zip_owner_status ERROR_QUIET)
        string(REGEX MATCH "^[^:,]+" zip_package "${zip_owner}")
        if(NOT zip_owner_status EQUAL 0 OR NOT zip_package)
            message(WARNING "no Debian package holds ${TAMREL_ZIP_LIBRARY}; "
                "a Debian package made here would not depend on it")
        else()
            set(CPACK_DEBIAN_PACKAGE_DEPENDS ${zip_package})
        endif()
    endif()
endif()

include(CPack)
