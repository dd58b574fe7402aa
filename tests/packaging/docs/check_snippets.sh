#!/bin/sh
# Every C block of the quick start must stand, line for line, in one of the
# example programs the tests build and run, so that what a reader copies
# from the page is code that works. Arguments: the quick start, the
# examples folder.
set -eu
page=$1 examples=$2
cat "$examples"/*.c "$examples"/*.h | awk -v page="$page" '
    { code = code $0 "\n" }
    END {
        while ((getline line < page) > 0) {
            if (!inside && line == "```c") { inside = 1; block = ""; continue }
            if (inside && line == "```") {
                inside = 0; blocks++
                if (index(code, block) == 0) {
                    printf "a C block of %s is in no example:\n%s", page, block
                    failed = 1
                }
                continue
            }
            if (inside) block = block line "\n"
        }
        if (blocks == 0) { print "no C blocks in " page; failed = 1 }
        exit failed
    }'
echo "every C block of $(basename "$page") is in an example"
