# Read by ctest with the test list, before any test runs. With no DISPLAY it
# picks a free display number for the private X server that the x_session
# fixture starts, and exports it, so every test started later inherits it.
# No server starts here: a run of the model tests alone needs none.
if("$ENV{DISPLAY}" STREQUAL "")
    # From a random place, so that two runs at once seldom pick the same.
    string(RANDOM LENGTH 3 ALPHABET 123456789 number)
    while(EXISTS /tmp/.X${number}-lock OR EXISTS /tmp/.X11-unix/X${number})
        math(EXPR number "${number} + 1")
    endwhile()
    set(ENV{DISPLAY} ":${number}")
    set(ENV{VARNHOLT_X_SESSION_DISPLAY} ":${number}")
endif()
