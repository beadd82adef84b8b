# Installing the programs, and the Debian package made from the installed files by CPack
# (`cpack --config <build>/CPackConfig.cmake`; scripts/package.sh does it for a release).
include(GNUInstallDirs)

# Tests and benchmarks have no install rules and never reach an installed tree or the package.
install(TARGETS plenvor plenvor-compose RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(PLENVOR_PACKAGE_MAINTAINER "Plenvor developers <developers@plenvor.example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plenvor)
set(CPACK_PACKAGE_VENDOR "The Plenvor developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${PLENVOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # plenvor_2.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the CJK font the pages and the watermark are
# drawn with, Qt's TIFF reader, and Qt's Chinese texts for its own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "lay out invoices, train tickets and ID cards on A4 pages to print
Plenvor puts paper documents held as scans, photos or PDF files onto A4 sheets
at 300 dpi, and prints them or saves them as PDF: invoices two to a sheet,
train tickets up to four to a sheet, and identity documents cropped by their
four corners to their real size, so that the print is 1:1.

The window is in Simplified Chinese. plenvor-compose does the same page work
from the command line, for batch jobs and scripts.")
include(CPack)
