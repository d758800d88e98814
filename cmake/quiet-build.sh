#!/bin/sh
# Builds a build of the build's own (the generators, the native unit tests,
# the fuzzers) as the Makefile builds the main one: Ninja's progress lines
# only with VERBOSE set, what the compiler says always.
#   quiet-build.sh CMAKE FOLDER
cmake=$1 folder=$2
if [ -z "${VERBOSE:-}" ] && [ -f "$folder/build.ninja" ]; then
    exec "$cmake" --build "$folder" -- --quiet
fi
exec "$cmake" --build "$folder"
