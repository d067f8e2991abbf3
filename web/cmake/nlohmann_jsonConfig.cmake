# nlohmann-json for the page: the header folder build-web.sh links into the
# libraries' include folder, and nothing else of the host's /usr/include.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                                "${VISTREL_WEB_DEPS}/include")
endif()
set(nlohmann_json_FOUND TRUE)
