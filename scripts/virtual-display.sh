# Sourced by the scripts that need an X server of their own (Wine's windows and consoles, the
# screenshots). start_virtual_display SIZE starts Xvfb with one screen of SIZE (800x600, say)
# on a display number unlikely to be taken, waits for its socket, and sets display and xvfb
# (the server's process, for the caller to kill).
start_virtual_display() { # size
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    local attempt
    for attempt in $(seq 50); do
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
}
