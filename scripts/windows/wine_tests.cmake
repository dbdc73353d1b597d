# Included by the top-level CMakeLists.txt when cross-building for Windows (scripts/build-windows.sh):
# ctest runs each Windows test program through Wine, with the Windows Qt's DLLs and mingw's
# runtime DLLs on its path, in the Wine prefix that build-windows.sh makes (its COM ports mapped).
find_program(CARDRW_WINE wine REQUIRED)
set(CARDRW_WINEPREFIX "" CACHE PATH "The Wine prefix the tests run in (scripts/build-windows.sh makes one)")

get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin "${qt_core_dll}" DIRECTORY)
set(dll_dirs "${qt_bin}")
foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime} OUTPUT_VARIABLE dll
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(dir "${dll}" DIRECTORY)
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND dll_dirs "${dir}")
endforeach()
# Wine's drive Z: is the host's root.
set(CARDRW_WINEPATH)
foreach(dir IN LISTS dll_dirs)
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND CARDRW_WINEPATH "${dir}")
endforeach()
list(JOIN CARDRW_WINEPATH ";" CARDRW_WINEPATH)

# Qt's offscreen platform on Windows takes its fonts from one folder (QT_QPA_FONTDIR), not from the
# system: the host's Chinese and Latin fonts, linked into one.
set(CARDRW_TEST_FONTS ${CMAKE_BINARY_DIR}/test-fonts)
file(GLOB fonts /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf)
if(NOT fonts)
    message(FATAL_ERROR "No fonts for the tests under Wine (Debian's fonts-wqy-zenhei and fonts-dejavu-core)")
endif()
file(REMOVE_RECURSE ${CARDRW_TEST_FONTS})
file(MAKE_DIRECTORY ${CARDRW_TEST_FONTS})
foreach(font IN LISTS fonts)
    get_filename_component(name ${font} NAME)
    file(CREATE_LINK ${font} ${CARDRW_TEST_FONTS}/${name} SYMBOLIC)
endforeach()
string(REPLACE "/" "\\" CARDRW_TEST_FONTS_WINDOWS "Z:${CARDRW_TEST_FONTS}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
# The test programs list their tests when ctest runs, in Wine, not at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
