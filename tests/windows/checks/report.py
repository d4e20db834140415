# SPDX-License-Identifier: BSL-1.0
"""The failures of one check, each printed as it is found and counted at the end,
and the manifest read with its problems counted among them."""
import manifest

failures = []


def fail(text):
    failures.append(text)
    print("FAIL " + text)


def read_manifest(path):
    entries, errors = manifest.read(path)
    for e in errors:
        fail("manifest: " + e)
    return entries
