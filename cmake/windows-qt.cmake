# The Qt of the Windows cross build: the cache that scripts/windows-deps --qt builds from Debian's
# qt6-base sources (its folder is TAMREL_WINDOWS_QT; scripts/windows-qt prints it). Its moc, rcc
# and uic are the host's, of the same version.
#
# The programs load Qt as shared libraries (LGPL-3: a user may replace them with their own build),
# so the folder of the GUI programs gets what they load: Qt's libraries, the platform plugins
# (windows for the desktop, offscreen for headless runs), the Windows style, and the C++ run-time
# that Qt's libraries were linked against. Nothing of the host's.
set(TAMREL_WINDOWS_QT "" CACHE PATH "Qt built for mingw-w64 (scripts/windows-deps --qt)")
if(NOT EXISTS "${TAMREL_WINDOWS_QT}/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR "no Qt for Windows in '${TAMREL_WINDOWS_QT}': build it with "
        "scripts/windows-deps --qt, or configure with -DTAMREL_GUI=OFF")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${TAMREL_WINDOWS_QT})
set(QT_HOST_PATH /usr CACHE PATH "the host's Qt, whose tools the cross build runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
    "the CMake packages of the host's Qt")

function(tamrel_runtime_dll name out)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "the mingw-w64 run-time ${name} is not where the compiler says")
    endif()
    get_filename_component(path ${path} REALPATH)
    set(${out} ${path} PARENT_SCOPE)
endfunction()

set(TAMREL_WINDOWS_DLLS)
foreach(module Core Gui Widgets)
    list(APPEND TAMREL_WINDOWS_DLLS ${TAMREL_WINDOWS_QT}/bin/Qt6${module}.dll)
endforeach()
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    tamrel_runtime_dll(${runtime} path)
    list(APPEND TAMREL_WINDOWS_DLLS ${path})
endforeach()
# The folders Wine looks in for the DLLs of the GUI tests (Windows separates them with ";", which
# a CMake list must escape).
set(dirs ${TAMREL_WINDOWS_QT}/bin)
foreach(dll ${TAMREL_WINDOWS_DLLS})
    get_filename_component(dir ${dll} DIRECTORY)
    list(APPEND dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES dirs)
list(TRANSFORM dirs PREPEND "Z:")
string(REPLACE ";" "\\;" TAMREL_WINDOWS_RUNTIME_PATH "${dirs}")

set(TAMREL_WINDOWS_PLUGINS
    platforms/qwindows.dll
    platforms/qoffscreen.dll
    styles/qwindowsvistastyle.dll)

# tamrel_deploy_windows_runtime(FOLDER): a target that copies what the GUI programs load into
# FOLDER, where they are built, and install rules for the same files beside the installed programs.
function(tamrel_deploy_windows_runtime folder)
    set(copies)
    set(installed)
    foreach(dll ${TAMREL_WINDOWS_DLLS})
        get_filename_component(name ${dll} NAME)
        list(APPEND copies ${folder}/${name})
        list(APPEND installed ${CMAKE_INSTALL_BINDIR}/${name})
        add_custom_command(OUTPUT ${folder}/${name}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${folder}/${name}
            DEPENDS ${dll})
    endforeach()
    foreach(plugin ${TAMREL_WINDOWS_PLUGINS})
        list(APPEND copies ${folder}/${plugin})
        get_filename_component(subfolder ${plugin} DIRECTORY)
        add_custom_command(OUTPUT ${folder}/${plugin}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${subfolder}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different
                ${TAMREL_WINDOWS_QT}/plugins/${plugin} ${folder}/${plugin}
            DEPENDS ${TAMREL_WINDOWS_QT}/plugins/${plugin})
        install(FILES ${TAMREL_WINDOWS_QT}/plugins/${plugin}
            DESTINATION ${CMAKE_INSTALL_BINDIR}/${subfolder})
        list(APPEND installed ${CMAKE_INSTALL_BINDIR}/${plugin})
    endforeach()
    add_custom_target(windows-runtime ALL DEPENDS ${copies})
    install(FILES ${TAMREL_WINDOWS_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
    # A stripped install (cmake --install --strip, and CPack's) strips the programs; the DLLs lose
    # their symbol tables too, which are most of their size (Debian's libstdc++-6.dll is 23 MB
    # with them, 2 MB without). They keep their exports: a user's own build still replaces them.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(file ${installed})
                execute_process(COMMAND ${CMAKE_STRIP}
                    \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file} COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endfunction()
