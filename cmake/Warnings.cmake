# The warnings every target of the project is compiled with: modules, host,
# panelhost, generators and tests. Included before any target or folder is
# made, so all of them inherit the flags; third-party code added earlier
# (GoogleTest) keeps its own. GAUGE_WERROR makes every warning an error, as
# the CI build does.
option(GAUGE_WERROR "Treat compiler warnings as errors" OFF)

# C++ only: the resource compiler takes no warning flags.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra>")
if(GAUGE_WERROR)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Werror>")
endif()
