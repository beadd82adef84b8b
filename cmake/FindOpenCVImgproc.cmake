# Finds OpenCV's core and imgproc modules, the only two Plenvor uses.
# Defines the imported target OpenCV::imgproc (imgproc with core).
#
# An OpenCV built from source installs OpenCVConfig.cmake (the Windows build does); Debian's
# libopencv-imgproc-dev carries only headers and libraries, so those are found directly.
if(NOT TARGET OpenCV::imgproc)
  find_package(OpenCV QUIET CONFIG COMPONENTS core imgproc)
  if(OpenCV_FOUND)
    add_library(OpenCV::imgproc INTERFACE IMPORTED)
    set_target_properties(OpenCV::imgproc PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIRS}"
      INTERFACE_LINK_LIBRARIES "opencv_imgproc;opencv_core")
    set(OpenCVImgproc_FOUND TRUE)
    return()
  endif()
endif()

find_path(OpenCVImgproc_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(OpenCVImgproc_CORE_LIBRARY NAMES opencv_core)
find_library(OpenCVImgproc_IMGPROC_LIBRARY NAMES opencv_imgproc)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVImgproc
  REQUIRED_VARS OpenCVImgproc_IMGPROC_LIBRARY OpenCVImgproc_CORE_LIBRARY
                OpenCVImgproc_INCLUDE_DIR
  FAIL_MESSAGE "OpenCV core and imgproc not found (run scripts/setup.sh)")

if(OpenCVImgproc_FOUND AND NOT TARGET OpenCV::imgproc)
  add_library(OpenCV::imgproc INTERFACE IMPORTED)
  set_target_properties(OpenCV::imgproc PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${OpenCVImgproc_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${OpenCVImgproc_IMGPROC_LIBRARY};${OpenCVImgproc_CORE_LIBRARY}")
endif()
