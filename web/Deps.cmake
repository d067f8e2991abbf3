# The page's libraries: zlib, libspng, giflib and libzip compiled to WebAssembly by
# scripts/build-web.sh into VISTREL_WEB_DEPS (include/, lib/), and
# nlohmann-json's own header folder linked there. The native build's
# find_package and pkg-config calls then find these instead of the host's.
if(NOT IS_DIRECTORY "${VISTREL_WEB_DEPS}/include")
  message(FATAL_ERROR "VISTREL_WEB_DEPS must name the libraries scripts/build-web.sh builds")
endif()
set(ZLIB_INCLUDE_DIR "${VISTREL_WEB_DEPS}/include" CACHE PATH "" FORCE)
set(ZLIB_LIBRARY "${VISTREL_WEB_DEPS}/lib/libz.a" CACHE FILEPATH "" FORCE)
set(GIF_INCLUDE_DIR "${VISTREL_WEB_DEPS}/include" CACHE PATH "" FORCE)
set(GIF_LIBRARY "${VISTREL_WEB_DEPS}/lib/libgif.a" CACHE FILEPATH "" FORCE)
set(pkgcfg_lib_SPNG_spng "${VISTREL_WEB_DEPS}/lib/libspng.a" CACHE FILEPATH "" FORCE)
set(pkgcfg_lib_SPNG_z "${VISTREL_WEB_DEPS}/lib/libz.a" CACHE FILEPATH "" FORCE)
set(pkgcfg_lib_LIBZIP_zip "${VISTREL_WEB_DEPS}/lib/libzip.a" CACHE FILEPATH "" FORCE)
set(pkgcfg_lib_LIBZIP_z "${VISTREL_WEB_DEPS}/lib/libz.a" CACHE FILEPATH "" FORCE)
set(ENV{PKG_CONFIG_LIBDIR} "${VISTREL_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/cmake" CACHE PATH "" FORCE)
