#!/bin/bash
# Runs the Linux and the Windows velko-crc32sum (the latter under Wine) on the
# same folder of files, names outside ASCII among them, and fails on any
# difference in what they print, to standard output or standard error, or in
# how they exit.
#   compare-windows-with-linux.sh LINUX_BINARY WINDOWS_EXE [WINE]
set -uo pipefail
linux=$(realpath "$1") || exit 2
windows=$(realpath "$2") || exit 2
wine=${3:-wine}
export LC_ALL=C.UTF-8 WINEDEBUG=-all

work=$(mktemp -d "${TMPDIR:-/tmp}/velko-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
files="$work/files"
mkdir -p "$files/sub" "$files/a folder" "$work/out"
cd "$files" || exit 2

printf 'abc' >abc.txt
printf '123456789' >digits.txt
printf 'a' >'name with spaces.bin'
: >empty
printf 'abc' >'žluťoučký kůň.txt'
printf 'Grüße\n' >'日本語 ファイル.bin'
printf 'x' >'📁 outside the BMP.dat'
printf 'inner\n' >sub/inner.txt
# Several blocks and an odd tail, so the block pattern matters.
awk 'BEGIN { for (i = 0; i < 9000; i++) printf "%c", 32 + (i * 7919) % 95 }' >blocks.bin

# A list as another tool would write it: SFV, with a comment, a mismatch, a
# missing file, a malformed line, names outside ASCII and Windows separators.
cat >list.sfv <<'EOF'
; made elsewhere
abc.txt 352441C2
digits.txt 00000000
žluťoučký kůň.txt 352441C2
日本語 ファイル.bin 0BADF00D
missing.txt 12345678
sub\inner.txt 4F0E2DD9
this line is not a checksum line
EOF
# A list beside the files it names, read from another folder.
printf 'ABC.TXT 352441C2\ninner.txt %s\n' "$("$linux" --upper sub/inner.txt | cut -c1-8)" >sub/nested.sfv
printf 'abc' >sub/ABC.TXT

# Lists with a byte-order mark, Windows line ends, a NUL (not in the name:
# Windows takes "nul.*" for its null device), an overlong line,
# and a file called "-".
printf '123456789' >./-
printf '\xEF\xBB\xBFabc.txt 352441C2\r\ndigits.txt CBF43926\r\n' >bom.sfv
printf 'abc.txt\0.bak 352441C2\ndigits.txt CBF43926\n' >with-nul.sfv
{ echo 'abc.txt 352441C2'; head -c 70000 /dev/zero | tr '\0' a; echo ' 352441C2'; echo '- CBF43926'; } >long.sfv
# Past several 512 KiB reads, with an odd tail.
head -c $((3 * 1024 * 1024 + 4097)) /dev/zero | tr '\0' z >big.bin

names=(abc.txt digits.txt 'name with spaces.bin' empty 'žluťoučký kůň.txt' '日本語 ファイル.bin'
       '📁 outside the BMP.dat' sub/inner.txt blocks.bin)
# Lists the Linux build writes, checked by both.
"$linux" "${names[@]}" >made.txt
"$linux" --sfv "${names[@]}" >made.sfv
"$linux" --tag "${names[@]}" >made.tag

cases=0
failed=0
# compare NAME STDIN ARGS...: one run of each binary in the files' folder.
# With windows_args set, the Windows binary gets those arguments instead
# (a path written with Windows' separator).
windows_args=()
compare() {
  local name=$1 input=$2
  shift 2
  local l="$work/out/$cases.linux" w="$work/out/$cases.windows"
  # The Linux tool quotes a refused -a value as the locale does; Windows has
  # no such setting and quotes as the C locale.
  LC_ALL=C "$linux" "$@" <"$input" >"$l.out" 2>"$l.err"
  echo "exit $?" >"$l.code"
  ((${#windows_args[@]})) && set -- "${windows_args[@]}"
  "$wine" "$windows" "$@" <"$input" >"$w.out" 2>"$w.err"
  echo "exit $?" >"$w.code"
  windows_args=()
  cases=$((cases + 1))
  local part same=1
  for part in out err code; do
    if ! cmp -s "$l.$part" "$w.$part"; then
      same=0
      echo "--- $name: standard ${part/code/exit code} differs (< Linux, > Windows)"
      diff "$l.$part" "$w.$part" | head -20
    fi
  done
  if ((same)); then echo "same: $name"; else failed=$((failed + 1)); fi
}

compare "checksums of every kind of name" /dev/null "${names[@]}"
compare "upper case" /dev/null --upper "${names[@]}"
compare "SFV lines" /dev/null --sfv "${names[@]}"
compare "tagged lines" /dev/null --tag "${names[@]}"
compare "missing file, folder, and files after them" /dev/null abc.txt missing.txt 'a folder' '日本語 ファイル.bin'
compare "missing file in a missing folder" /dev/null no/such/file
compare "standard input" abc.txt -
compare "standard input among files" blocks.bin abc.txt - empty
compare "an empty standard input" empty -
compare "expected checksum, matching" /dev/null -e 352441c2 abc.txt
compare "expected checksum, not matching" /dev/null --expect=00000000 'žluťoučký kůň.txt'
compare "check a list made by the Linux build" /dev/null -c made.txt
compare "check an SFV list" /dev/null -c made.sfv
compare "check a tagged list" /dev/null -c made.tag
compare "check a list with every kind of trouble" /dev/null -c list.sfv
compare "check quietly" /dev/null -c --quiet list.sfv
compare "check by status only" /dev/null -c --status list.sfv
compare "check, ignoring missing files" /dev/null -c --ignore-missing list.sfv
compare "check a list in another folder" /dev/null -c sub/nested.sfv
windows_args=(-c 'sub\nested.sfv')
compare "check a list in another folder named with Windows' separator" /dev/null -c sub/nested.sfv
compare "check a list from standard input" made.txt -c -
compare "check lists with a byte-order mark, a NUL and an overlong line" /dev/null -c bom.sfv with-nul.sfv long.sfv
compare "a large file, by name and on standard input" big.bin big.bin -
compare "check a list that is missing" /dev/null -c no-such-list.sfv
compare "check a folder as a list" /dev/null -c 'a folder'
compare "unknown option" /dev/null --bogus abc.txt
compare "argument to an option that takes none" /dev/null --check=yes
compare "missing argument" /dev/null abc.txt -e
compare "options that do not go together" /dev/null -c --upper made.txt
# Digests: on Windows they come from the system's CNG, on Linux from
# libcrypto; both must print and check the same. The lists are written by
# coreutils, as a download page's would be.
sha256sum "${names[@]}" big.bin >coreutils.sha256
md5sum --tag abc.txt digits.txt 'žluťoučký kůň.txt' >coreutils.md5tag
{ sha256sum abc.txt; sha512sum blocks.bin; sha1sum digits.txt; md5sum '日本語 ファイル.bin'
  echo "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef  sub/inner.txt"
  echo "SHA384 (missing.bin) = $(printf '%096d' 0)"; echo 'not a line'; } >mixed.sums
compare "SHA-256 lines" /dev/null -a sha256 "${names[@]}"
compare "MD5 lines" /dev/null --algorithm=md5 "${names[@]}"
compare "SHA-256 BSD tags" /dev/null -a sha256 --tag "${names[@]}"
compare "SHA-512, upper case, and a large file" /dev/null -a sha512 --upper abc.txt big.bin
compare "SHA-256 of standard input" blocks.bin -a sha256 -
compare "MD5 of a missing file among others" /dev/null -a md5 abc.txt missing.txt empty
compare "check a sha256sum list" /dev/null -c coreutils.sha256
compare "check an md5sum --tag list" /dev/null -c coreutils.md5tag
compare "check a mixed list with a mismatch, a missing file and a bad line" /dev/null -c mixed.sums
compare "expected SHA-256, matching" /dev/null -e "$(sha256sum <abc.txt | cut -c1-64)" abc.txt
compare "expected MD5 in upper case, not matching" /dev/null -a md5 -e "$(printf '%032d' 7)" digits.txt
compare "unknown algorithm" /dev/null -a sha999 abc.txt
# Folders: the walk's order is the byte order of UTF-8 names on both.
mkdir -p tree/deep/deeper tree/empty
printf 'one' >tree/Zeta.txt
printf 'two' >'tree/žluťoučký.txt'
printf 'three' >'tree/日本.bin'
printf 'four' >'tree/📁.dat'
printf 'five' >tree/deep/deeper/x
cp blocks.bin tree/deep/blocks.bin
compare "a folder, walked" /dev/null -r tree
compare "a folder given with a trailing separator, and files around it" /dev/null -r abc.txt tree/ missing.txt
compare "a folder walked with one reader and with eight" /dev/null -j 1 -r tree
compare "several files read at once" /dev/null --jobs=8 "${names[@]}" missing.txt big.bin
"$linux" -r tree >tree.crc
compare "check a list of a folder with several readers" /dev/null -j 4 -c tree.crc
compare "a folder without -r" /dev/null tree
compare "help" /dev/null --help
compare "version" /dev/null --version

# What only the Windows build says: an algorithm the system lacks (CNG has
# no SHA-224 and no BLAKE2b) is refused in words, with its exit status.
# expect_windows NAME CODE STDOUT STDERR ARGS...
expect_windows() {
  local name=$1 code=$2 out=$3 err=$4
  shift 4
  local w="$work/out/$cases.windows"
  "$wine" "$windows" "$@" </dev/null >"$w.out" 2>"$w.err"
  local got=$?
  cases=$((cases + 1))
  if [[ $got == "$code" && "$(cat "$w.out")" == "$out" && "$(cat "$w.err")" == "$err" ]]; then
    echo "as expected on Windows: $name"
  else
    failed=$((failed + 1))
    echo "--- $name: Windows gave exit $got, expected $code"
    echo "standard output:"; cat "$w.out"; echo "standard error:"; cat "$w.err"
  fi
}
printf '%s  abc.txt\n%s  digits.txt\n' "$(sha224sum <abc.txt | cut -d' ' -f1)" \
  "$(sha256sum <digits.txt | cut -d' ' -f1)" >lacking.sums
expect_windows "SHA-224 by -a" 1 "" "velko-crc32sum: SHA-224 is not available on this system" -a sha224 abc.txt
expect_windows "BLAKE2b by -a, with -c" 1 "" "velko-crc32sum: BLAKE2b-512 is not available on this system" \
  -a blake2b -c lacking.sums
expect_windows "a 56-digit expected value" 1 "" "velko-crc32sum: SHA-224 is not available on this system" \
  -e "$(sha224sum <abc.txt | cut -d' ' -f1)" abc.txt
expect_windows "a list line that needs SHA-224" 1 "digits.txt: OK" "velko-crc32sum: abc.txt: SHA-224 is not available on this system
velko-crc32sum: WARNING: 1 listed file was not checked: the digest is not available on this system" -c lacking.sums
# No OpenPGP verifier on Windows: the signature options are refused in words.
expect_windows "signature options" 1 "" "velko-crc32sum: this build cannot check signatures (there is no OpenPGP \
verifier on Windows); --signature, --keyring and --require-signature are not available
Try 'velko-crc32sum --help' for more information." -c --require-signature made.txt

echo "$cases cases, $failed differ"
((failed == 0 && cases > 0))
