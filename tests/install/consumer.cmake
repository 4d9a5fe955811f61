# The CMakeLists.txt of a program of another project that reads a KEVR
# database through the installed access library (install_test.sh puts it
# beside consumer.cpp in a directory of its own).
cmake_minimum_required(VERSION 3.25)
project(kevr_consumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(kevr 3.23 REQUIRED)
add_executable(consumer consumer.cpp)
target_link_libraries(consumer PRIVATE kevr::kevr)
