#!/bin/bash
# Makes the keys, lists, files and signatures the signature tests check, once
# per build (again when this script changes), into OUTDIR:
#
#   keys/       signer.asc, signer.gpg (the key the tests add), other.gpg (a key
#               never added), expired.gpg, revoked.gpg, secret.asc; signer.kbx
#               and other.kbx, the same keys in keyboxes; *.fpr hold each key's
#               fingerprint
#   debian/     SHA256SUMS + SHA256SUMS.sign (armored detached signature)
#   ubuntu/     SHA256SUMS + SHA256SUMS.gpg
#   fedora/     a clear-signed *-CHECKSUM of BSD-style lines
#   files/      file.iso + file.iso.sig (binary), file.tar.xz + file.tar.xz.asc
#   lists/      debian/SHA256SUMS signed as a checked list meets it: binary.sig,
#               other.sig (a key never added), expired-key.sig, expired-sig.sig,
#               revoked.sig
#   cases/      SUMS signed in every other way: SUMS.sig (binary), SUMS.asc,
#               SUMS.clear, by the other key, by an expired key, an expired
#               signature, a revoked key, a SHA-1 signature, two signers, ...
#
# Keys are ed25519 (made in milliseconds) in a temporary GNUPGHOME; the
# agent gpg starts for it is stopped and the home removed on exit, so no
# gpg-agent outlives the script. Past times come from --faked-system-time.
set -euo pipefail
out=${1:?usage: make-signed-files.sh OUTDIR}
script_sum=$(sha256sum "$0" | cut -d' ' -f1)

mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
if [[ -f $out/stamp && $(cat "$out/stamp") == "$script_sum" ]]; then
  exit 0
fi

work=$(mktemp -d /tmp/velko-sigfix.XXXXXX)
export GNUPGHOME=$work/home
mkdir -m 700 "$GNUPGHOME"
cleanup() {
  gpgconf --homedir "$GNUPGHOME" --kill all 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

g() { gpg --batch --quiet --no-tty --homedir "$GNUPGHOME" "$@" 2>/dev/null; }
now=$(date +%s)
day=86400
year=$((365 * day))
signer_born=$((now - 5 * year))
expired_born=$((now - 3 * year))

newkey() { # uid, birth time, expiry
  g --passphrase '' --faked-system-time "$2!" --quick-gen-key "$1" ed25519 sign "$3"
}
fpr() { g --with-colons --list-keys "$1" | awk -F: '/^fpr/ { print $10; exit }'; }

newkey 'Velko Test Signer <signer@test.invalid>' "$signer_born" never
newkey 'Other Test Signer <other@test.invalid>' "$signer_born" never
newkey 'Expired Test Signer <expired@test.invalid>' "$expired_born" 1y
newkey 'Revoked Test Signer <revoked@test.invalid>' "$signer_born" never

stage=$work/out
mkdir -p "$stage"/{keys,debian,ubuntu,fedora,files,cases,lists}
for who in signer other expired revoked; do
  fpr "$who@test.invalid" >"$stage/keys/$who.fpr"
done

# Files and the lists that name them.
head -c 262144 /dev/urandom >"$stage/files/file.iso"
head -c 70000 /dev/urandom >"$stage/files/file.tar.xz"
head -c 131072 /dev/urandom >"$stage/debian/debian-12.11.0-amd64-netinst.iso"
head -c 65536 /dev/urandom >"$stage/debian/debian-edu-12.11.0-amd64-netinst.iso"
(cd "$stage/debian" && sha256sum -- *.iso >SHA256SUMS)
head -c 131072 /dev/urandom >"$stage/ubuntu/ubuntu-24.04.2-desktop-amd64.iso"
(cd "$stage/ubuntu" && sha256sum --binary -- *.iso >SHA256SUMS)
iso=Fedora-Workstation-Live-x86_64-40-1.14.iso
head -c 98304 /dev/urandom >"$stage/fedora/$iso"
{
  echo "# $iso: $(stat -c %s "$stage/fedora/$iso") bytes"
  (cd "$stage/fedora" && sha256sum --tag -- "$iso")
} >"$stage/fedora/checksum.txt"
printf 'abc  file.iso\n' >"$stage/cases/SUMS"

sign() { # key, output, more gpg options..., input
  local key=$1 output=$2
  shift 2
  g --local-user "$key@test.invalid" --output "$output" "$@"
}
sign signer "$stage/debian/SHA256SUMS.sign" --armor --detach-sign "$stage/debian/SHA256SUMS"
sign signer "$stage/ubuntu/SHA256SUMS.gpg" --armor --detach-sign "$stage/ubuntu/SHA256SUMS"
sign signer "$stage/fedora/Fedora-Workstation-40-1.14-x86_64-CHECKSUM" --digest-algo SHA256 \
  --clearsign "$stage/fedora/checksum.txt"
rm "$stage/fedora/checksum.txt"
sign signer "$stage/files/file.iso.sig" --detach-sign "$stage/files/file.iso"
sign signer "$stage/files/file.tar.xz.asc" --armor --detach-sign "$stage/files/file.tar.xz"

c=$stage/cases
sign signer "$c/SUMS.sig" --detach-sign "$c/SUMS"
sign signer "$c/SUMS.asc" --armor --detach-sign "$c/SUMS"
sign signer "$c/SUMS.clear" --clearsign "$c/SUMS"
sign other "$c/SUMS.other.sig" --detach-sign "$c/SUMS"
sign other "$c/SUMS.other.clear" --clearsign "$c/SUMS"
sign signer "$c/SUMS.sha1.sig" --digest-algo SHA1 --detach-sign "$c/SUMS"
sign signer "$c/SUMS.signed" --sign "$c/SUMS"
g --local-user signer@test.invalid --local-user other@test.invalid --output "$c/SUMS.two.sig" \
  --detach-sign "$c/SUMS"
# Made while the key was valid; the key has since expired.
sign expired "$c/SUMS.expired-key.sig" --faked-system-time "$((expired_born + day))!" --detach-sign "$c/SUMS"
# A signature that was valid for one day, five years ago.
sign signer "$c/SUMS.expired-sig.sig" --faked-system-time "$((signer_born + day))!" --default-sig-expire 1d \
  --detach-sign "$c/SUMS"
sign revoked "$c/SUMS.revoked.sig" --detach-sign "$c/SUMS"
l=$stage/lists
list=$stage/debian/SHA256SUMS
sign signer "$l/binary.sig" --detach-sign "$list"
sign other "$l/other.sig" --detach-sign "$list"
sign expired "$l/expired-key.sig" --faked-system-time "$((expired_born + day))!" --detach-sign "$list"
sign signer "$l/expired-sig.sig" --faked-system-time "$((signer_born + day))!" --default-sig-expire 1d \
  --detach-sign "$list"
sign revoked "$l/revoked.sig" --detach-sign "$list"
# Revoked with the certificate gpg made with the key (its armor line is
# guarded with a colon against importing by accident).
sed 's/^:-----/-----/' "$GNUPGHOME/openpgp-revocs.d/$(cat "$stage/keys/revoked.fpr").rev" | g --import

for who in signer other expired revoked; do
  g --export "$who@test.invalid" >"$stage/keys/$who.gpg"
done
g --armor --export signer@test.invalid >"$stage/keys/signer.asc"
g --armor --export other@test.invalid >"$stage/keys/other.asc"
g --armor --pinentry-mode loopback --passphrase '' --export-secret-keys other@test.invalid >"$stage/keys/secret.asc"
# Keyboxes (pubring.kbx), as a person's gpg keeps keys; writing one needs no agent.
mkdir -m 700 "$work/kbx"
for who in signer other; do
  gpg --batch --quiet --no-tty --homedir "$work/kbx" --no-autostart --no-default-keyring \
    --keyring "$stage/keys/$who.kbx" --import "$stage/keys/$who.gpg" 2>/dev/null
done
rm -f "$stage"/keys/*.kbx~

echo "$script_sum" >"$stage/stamp"
rm -rf "$out"
mv "$stage" "$out"
