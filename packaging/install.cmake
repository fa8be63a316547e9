# What `cmake --install` puts where, and the Debian package built from it
# with `cpack -G DEB` (see scripts/package.sh).

set(KVR48_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KVR48_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${KVR48_PACKAGE_NAME})
set(KVR48_MAINTAINER "KVR48 tools maintainers <kvr48-tools@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
# Directories made by the install get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Programs and the library with its soname link, header and pkg-config file.
install(TARGETS seqstudio seqtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS linkbridge LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# seqtool's project checks for the Python package, beside the library it uses.
install(TARGETS seqtool_library LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
# What an install needs built, for a build that skips "all" (tests and
# benchmarks): scripts/package.sh builds this. A target installed above
# belongs here too; the package's file list check fails otherwise.
add_custom_target(install_contents DEPENDS seqstudio seqtool linkbridge seqtool_library compressed_docs)
install(FILES ${PROJECT_SOURCE_DIR}/linkbridge/linkbridge.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/linkbridge)
# The .pc file names its prefix relative to itself, so it stays right under
# `cmake --install --prefix` and in a moved tree.
file(RELATIVE_PATH KVR48_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KVR48_PC_TO_PREFIX "${KVR48_PC_TO_PREFIX}")
configure_file(${KVR48_PACKAGING_DIR}/linkbridge.pc.in ${CMAKE_BINARY_DIR}/linkbridge.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/linkbridge.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# Beside it, the build tree's own: pkg-config takes NAME-uninstalled.pc
# first, so PKG_CONFIG_PATH=build builds against this tree's header and
# library (with a run path to it), never the installed ones.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/linkbridge-uninstalled.pc CONTENT
"libdir=$<TARGET_FILE_DIR:linkbridge>
includedir=${PROJECT_SOURCE_DIR}

Name: linkbridge
Description: USB/SPI link to the KVR48 module (this build tree, not installed)
Version: ${PROJECT_VERSION}
Libs: -L\${libdir} -Wl,-rpath,\${libdir} -llinkbridge
Cflags: -I\${includedir}
")

# Shipped data: language files, command file, demo, examples. The udev rule
# goes where udev reads rules that packages bring.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${KVR48_DATA_DIR}
        PATTERN udev EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/udev/ DESTINATION lib/udev/rules.d
        FILES_MATCHING PATTERN "*.rules")

# The kvr48 Python package, where the system's python3 finds it (Debian's
# /usr/lib/python3/dist-packages), with a note of where its library went.
set(KVR48_PYTHON_DIR lib/python3/dist-packages CACHE STRING
    "Folder under the install prefix that python3 searches for packages")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(kvr48_library_from_package ${CMAKE_INSTALL_LIBDIR}/liblinkbridge.so.1)
else()
  file(RELATIVE_PATH kvr48_library_from_package /prefix/${KVR48_PYTHON_DIR}/kvr48
       /prefix/${CMAKE_INSTALL_LIBDIR}/liblinkbridge.so.1)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/python/_install_location.py CONTENT
"\"\"\"Where the installed liblinkbridge lies, relative to this package.\"\"\"
LIBRARY_FROM_PACKAGE = \"@kvr48_library_from_package@\"
" @ONLY)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/kvr48 DESTINATION ${KVR48_PYTHON_DIR}
        PATTERN __pycache__ EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/python/_install_location.py DESTINATION ${KVR48_PYTHON_DIR}/kvr48)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/examples/ DESTINATION ${KVR48_DOC_DIR}/python-examples
        PATTERN __pycache__ EXCLUDE)

# Desktop integration.
install(FILES ${KVR48_PACKAGING_DIR}/${KVR48_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KVR48_PACKAGING_DIR}/seqstudio.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${KVR48_APP_ID}.svg)
configure_file(${KVR48_PACKAGING_DIR}/${KVR48_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/${KVR48_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KVR48_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian revision of the package built from this version.
set(KVR48_DEBIAN_RELEASE 1)

# Manual pages and the Debian changelog, compressed reproducibly (gzip -n).
string(TIMESTAMP KVR48_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${KVR48_PACKAGING_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
set(kvr48_gz_outputs)
foreach(source IN ITEMS ${KVR48_PACKAGING_DIR}/man/seqstudio.1 ${KVR48_PACKAGING_DIR}/man/seqtool.1
                        ${CMAKE_BINARY_DIR}/changelog.Debian)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${source} > ${CMAKE_BINARY_DIR}/packaging/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND kvr48_gz_outputs ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${kvr48_gz_outputs})
install(FILES ${CMAKE_BINARY_DIR}/packaging/seqstudio.1.gz ${CMAKE_BINARY_DIR}/packaging/seqtool.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user's guide with its pictures, the copyright and the changelog.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${KVR48_DOC_DIR} PATTERN .gitkeep EXCLUDE)
install(FILES ${KVR48_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${KVR48_DOC_DIR})

# The install test: installs into a scratch prefix and uses the result from
# another folder.
add_test(NAME install_into_prefix
  COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR}
          ${PROJECT_SOURCE_DIR})
# A sanitized library needs its C caller built with the same runtime.
set(install_test_cflags "")
if(KVR48_SANITIZE)
  set(install_test_cflags "-fsanitize=address,undefined")
endif()
# ... and the Python tests the sanitized library's runtime preloaded.
set(install_test_preload "")
if(KVR48_SANITIZE)
  set(install_test_preload "${KVR48_ASAN_RUNTIME}")
endif()
set_tests_properties(install_into_prefix PROPERTIES TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;INSTALL_TEST_CFLAGS=${install_test_cflags};INSTALL_TEST_PYTHON_PRELOAD=${install_test_preload};INSTALL_TEST_PYTHON_DIR=${KVR48_PYTHON_DIR};INSTALL_TEST_PYTHON=${KVR48_PYTHON3}")

# Debian package: `cpack -G DEB` in a build configured for /usr.
set(CPACK_PACKAGE_NAME ${KVR48_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KVR48_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "development tools for the KVR48 motion module")
set(CPACK_PACKAGE_DESCRIPTION
    "Tools for developing and evaluating motion programs for the HXM5847\n"
    "pulse-train motion chip on the KVR48 module: seqstudio, a window program\n"
    "for registers, speed profiles, sequencer programs and EEPROM transfers;\n"
    "seqtool, a command line for scripts; and liblinkbridge, a C library for\n"
    "the USB/SPI link with a built-in simulated module.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KVR48_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig runs from a dpkg trigger; the scripts CPack would write call it
# directly, which Debian's policy checker reports.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${KVR48_PACKAGING_DIR}/debian/triggers ${KVR48_PACKAGING_DIR}/debian/postinst
    ${KVR48_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
# The kvr48 Python package needs python3; the programs and the library do not.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, python3-pytest")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
