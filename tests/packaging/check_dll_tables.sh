#!/bin/sh
# Checks the built DLL: a 32-bit PE with no entry point, exporting exactly the
# names of its .def file and importing only the platform functions it calls.
set -eu
objdump=$1 dll=$2 def=$3
dump=$("$objdump" -p "$dll")
fail=0

echo "$dump" | grep -q "file format pei-i386" || { echo "not an i386 PE"; fail=1; }
echo "$dump" | grep -q "AddressOfEntryPoint[[:space:]]*00000000" || { echo "has an entry point"; fail=1; }

expected_exports=$(sed -n '/^EXPORTS/,$p' "$def" | sed '1d' | awk 'NF {print $1}' | sort)
actual_exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
    | awk '/^\t\[/ {print $NF}' | sort)
if [ "$expected_exports" != "$actual_exports" ]; then
    echo "exports differ from $def:"
    echo "expected: $expected_exports" | tr '\n' ' '; echo
    echo "actual:   $actual_exports" | tr '\n' ' '; echo
    fail=1
fi

allowed="dinput.dll!DirectInputCreateA
KERNEL32.dll!ExitProcess
KERNEL32.dll!GetModuleHandleA
KERNEL32.dll!GetProcAddress
KERNEL32.dll!TlsGetValue
USER32.dll!GetCursorPos
USER32.dll!MessageBoxA"
imports=$(echo "$dump" | awk '
    /DLL Name:/ {dll = $3; next}
    dll != "" && /^\t[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_]/ {print dll "!" $3}
    /^$/ {if (seen) dll = ""; seen = (dll != "")}' | sort -u)
if [ "$imports" != "$(echo "$allowed" | sort)" ]; then
    echo "imports differ:"
    echo "$imports"
    fail=1
fi

[ $fail -eq 0 ] && echo "voveved.dll tables as expected"
exit $fail
