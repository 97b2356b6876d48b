#!/usr/bin/env python3
# Known answers for the digest tests, from Python's own implementation of each
# algorithm (not the OpenSSL-backed hashlib constructors where it has its
# own): "name case hex" lines, case "abc" or a size of the test pattern.
#   digest_answers.py OUTPUT SIZE...
import sys
try:
    import _md5, _sha1, _sha256, _sha512, _sha3, _blake2
    make = {"md5": _md5.md5, "sha1": _sha1.sha1, "sha224": _sha256.sha224, "sha256": _sha256.sha256,
            "sha384": _sha512.sha384, "sha512": _sha512.sha512, "sha3-256": _sha3.sha3_256,
            "sha3-512": _sha3.sha3_512, "blake2b": _blake2.blake2b}
except ImportError:
    import hashlib
    make = {n: (lambda m: lambda d=b"": hashlib.new(m, d))(m) for n, m in
            [("md5", "md5"), ("sha1", "sha1"), ("sha224", "sha224"), ("sha256", "sha256"), ("sha384", "sha384"),
             ("sha512", "sha512"), ("sha3-256", "sha3_256"), ("sha3-512", "sha3_512"), ("blake2b", "blake2b")]}
def pattern(n):
    return bytes(((i * 131 + (i >> 9)) & 255) for i in range(n))
sizes = [int(a) for a in sys.argv[2:]]
inputs = [("abc", b"abc")] + [(str(n), pattern(n)) for n in sizes]
with open(sys.argv[1], "w") as out:
    for name, f in make.items():
        for case, data in inputs:
            print(name, case, f(data).hexdigest(), file=out)
