# A host of the installed driver, built the way an application's build would
# take it: through find_package(dbexptarn) and its imported target. The test
# copies this file into a directory of its own as CMakeLists.txt.
cmake_minimum_required(VERSION 3.20)
project(dbexptarn_host LANGUAGES C CXX)

find_package(dbexptarn 1.0 REQUIRED)

add_executable(flat_host flat_host.c)
set_target_properties(flat_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(flat_host PRIVATE -Wall -Wextra -Wpedantic -Werror)
target_link_libraries(flat_host PRIVATE dbexptarn::dbexptarn)

add_executable(interface_host interface_host.cc)
set_target_properties(interface_host PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
                                                CXX_EXTENSIONS OFF)
target_compile_options(interface_host PRIVATE -Wall -Wextra -Wpedantic -Werror)
target_link_libraries(interface_host PRIVATE dbexptarn::dbexptarn)
