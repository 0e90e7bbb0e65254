# shellcheck shell=bash
# Sourced by the scripts that build an interpreter from source, whose steps
# print long output.
#
# step NAME COMMAND...: runs COMMAND with its output kept in
# $STEP_LOG_DIR/NAME.log; when it fails, shows the end of the log and stops
# the script. Lines it prints start with $STEP_PREFIX.
step() {
    local name=$1
    shift
    echo "$STEP_PREFIX: $name"
    if ! "$@" > "$STEP_LOG_DIR/$name.log" 2>&1; then
        tail -n 60 "$STEP_LOG_DIR/$name.log" >&2
        echo "$STEP_PREFIX: $name failed; full log in $STEP_LOG_DIR/$name.log" >&2
        exit 1
    fi
}
