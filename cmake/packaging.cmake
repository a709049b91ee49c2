# What `cmake --install` puts in place besides the binary, and the Debian package that
# `cpack -G DEB` builds from the same install rules.
include(GNUInstallDirs)

# Debian policy wants manual pages compressed; gzip -n keeps the bytes free of names and dates,
# so that two builds give the same package.
foreach(page satsi satsi-channels satsi-scan)
  set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${page}.1.gz
    COMMAND gzip -9 -n -c ${source} > ${PROJECT_BINARY_DIR}/${page}.1.gz
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}.1")
  install(FILES ${PROJECT_BINARY_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(satsi_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/satsi.1.gz
                                             ${PROJECT_BINARY_DIR}/satsi-channels.1.gz
                                             ${PROJECT_BINARY_DIR}/satsi-scan.1.gz)
# The package's own changelog, compressed as Debian policy wants it; its first entry names the
# package version (the project's, then CPACK_DEBIAN_PACKAGE_RELEASE).
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog >
          ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(satsi_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reports of the package and the project accepts, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME satsi)

# Shell completions where Debian's bash-completion and zsh look for them: every file of
# completions/bash and completions/zsh, one per command, named after it (zsh's with a leading _).
file(GLOB satsi_bash_completions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/completions/bash/*)
file(GLOB satsi_zsh_completions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/completions/zsh/_*)
install(FILES ${satsi_bash_completions}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${satsi_zsh_completions} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)

# A stripped install (`cmake --install --strip`, and the package, whose CPACK_STRIP_FILES asks
# for one) also drops the sections that strip leaves and Debian's dh_strip removes: the
# compilers' .comment and the bare .note. The programs' install rules have run by now.
install(CODE "set(satsi_objcopy [[${CMAKE_OBJCOPY}]])")
install(
  CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program satsi satsi-channels satsi-scan)
      set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}")
      if(EXISTS "${installed}")
        execute_process(COMMAND "${satsi_objcopy}" --remove-section=.comment --remove-section=.note
                                "${installed}" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
]])
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence in Debian's machine-readable copyright format, where Debian policy wants it; the
# same text as LICENSE.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME satsi)
set(CPACK_PACKAGE_VENDOR "satsi developers")
# The project has no mail address of its own, and a made-up one would only bounce: the
# maintainer is named without one. Whoever publishes the package puts their own here.
set(CPACK_PACKAGE_CONTACT "satsi developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list the transport streams and services of recorded ISDB-S satellite broadcasts")
# Debian wants the extended description's lines within 80 columns: CPack writes each line
# below the summary as it stands here, behind one space.
set(CPACK_PACKAGE_DESCRIPTION
    "satsi reads a recorded MPEG-2 transport stream of Japanese digital satellite
broadcasting once and prints the network's transport streams with their
satellite delivery parameters (NIT), as labelled text or as a numeric channel
table, and every transport stream's services (SDT) with their names in
Shift_JIS. satsi-channels prints the whole channel catalogue of one or more
recordings (BS, 110 degrees CS, terrestrial, cable) in UTF-8, as text, JSON,
TSV or the channel lists of tuner software (Mirakurun, mirakc, EDCB, dvbv5).
satsi-scan finds every receivable channel through the user's own tuner
commands and writes the same channel lists.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The Debian package is what `cmake --build build --target package` makes: CPack's default on
# Linux is a set of shell and tar archives, which no one here asks for.
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
# A Debian revision makes the package non-native, which carries changelog.Debian.gz; it must
# match the first entry of cmake/debian/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (package dpkg-dev) derives the dependencies from the binary; without it the
# package names what a binary of g++ 12 on Debian 12 links.
find_program(SATSI_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SATSI_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12)")
endif()
include(CPack)
