# Sourced by the benchmark scripts that check what a run printed.
#
# qora_result FILE: the result line of a qora run whose standard output is in
# FILE: its last line. A benchmark program ends with `exit`, whose message
# comes last; before it the run-time may print trace lines of its own (the
# keyboard start-up, the mixer's list of decoders and its complaint about
# the missing ones, file lookups), which differ from machine to machine.
# Lua's output has no such lines, and its last line is its result as well.
qora_result()
{
    local line last=
    while IFS= read -r line || [ -n "$line" ]; do last=$line; done <"$1"
    printf '%s' "$last"
}
