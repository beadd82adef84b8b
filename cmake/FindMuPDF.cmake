# Finds Debian's static MuPDF and the libraries it needs but does not declare.
# Defines the imported target MuPDF::MuPDF.
find_path(MuPDF_INCLUDE_DIR mupdf/fitz.h)
find_library(MuPDF_LIBRARY NAMES mupdf)
find_library(MuPDF_THIRD_LIBRARY NAMES mupdf-third)

set(_mupdf_deps harfbuzz freetype jbig2dec openjp2 jpeg gumbo mujs z m)
if(WIN32)
  # The Windows build (scripts/build-windows-deps.sh) has JavaScript and HTML switched off.
  list(REMOVE_ITEM _mupdf_deps gumbo mujs)
endif()
set(_mupdf_dep_libs)
foreach(dep IN LISTS _mupdf_deps)
  if(WIN32)
    # Static archives first: MinGW's zlib also comes as an import library for zlib1.dll.
    find_library(MuPDF_DEP_${dep} NAMES lib${dep}.a ${dep})
  else()
    find_library(MuPDF_DEP_${dep} NAMES ${dep})
  endif()
  if(MuPDF_DEP_${dep})
    list(APPEND _mupdf_dep_libs ${MuPDF_DEP_${dep}})
  else()
    set(_mupdf_missing_dep ${dep})
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MuPDF
  REQUIRED_VARS MuPDF_LIBRARY MuPDF_THIRD_LIBRARY MuPDF_INCLUDE_DIR _mupdf_dep_libs)
if(_mupdf_missing_dep)
  message(FATAL_ERROR "MuPDF needs lib${_mupdf_missing_dep}; run scripts/setup.sh")
endif()

if(MuPDF_FOUND AND NOT TARGET MuPDF::MuPDF)
  add_library(MuPDF::MuPDF INTERFACE IMPORTED)
  set_target_properties(MuPDF::MuPDF PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${MuPDF_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${MuPDF_LIBRARY};${MuPDF_THIRD_LIBRARY};${_mupdf_dep_libs}")
endif()
