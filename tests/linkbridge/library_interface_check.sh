#!/bin/sh
# liblinkbridge.so exports its C interface (the LINKBRIDGE_API functions of
# linkbridge.h) and the D2xxunit and Dsspi units, nothing else: no symbol of
# common/ (a program linking common would meet a second copy), and it needs
# no Qt. Arguments: the library, linkbridge.h.
library=$1
header=$2
status=0

c_names=$(sed -n 's/^LINKBRIDGE_API[^(]*[ *]\([A-Za-z_][A-Za-z_0-9]*\)(.*/\1/p' "$header")
[ -n "$c_names" ] || { echo "no LINKBRIDGE_API functions found in $header"; exit 1; }

exported=$(nm -D --defined-only --demangle "$library" | cut -d' ' -f3-)
echo "$exported" | while IFS= read -r symbol; do
  case $symbol in
    D2xxunit::*|Dsspi::*) ;;
    *) echo "$c_names" | grep -qx "$symbol" || { echo "exported but not interface: $symbol"; exit 1; } ;;
  esac
done || status=1

for name in $c_names InitUsb AllRegRead "Dsspi::Read_Data2(unsigned short)" "D2xxunit::FT_Out_Buffer"; do
  echo "$exported" | grep -qxF "$name" || { echo "missing from the exports: $name"; status=1; }
done

if ldd "$library" | grep -i qt; then
  echo "the library needs Qt"
  status=1
fi
exit $status
