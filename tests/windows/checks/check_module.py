#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Checks of the built ZUBCPRT.dll, read with the LLVM tools on the build machine.

  check_module.py exports MANIFEST DLL IMPLIB
      The export table is exactly the manifest: its decorated names, data in a
      data section and imported as data; each name demangles to its entry.
  check_module.py names MANIFEST DLL OBJECT...
      Every entry's decorated name as clang-cl gives it to the library's
      declarations, read from compiled objects (a client's imports, and what the
      compiler names by itself), is the name in the export table, and the table
      holds no other.
  check_module.py imports DLL DEF... [--stand-ins FILE]
      The module imports exactly the platform interface: what its import
      libraries' definitions list, from the modules they name, each of it
      something the loader's stand-ins (as `peloader --stand-ins` prints
      them) give a library.
  check_module.py client-imports STAND_INS MODULE_DEF CLIENT_DEF [MODULE_DEF CLIENT_DEF]...
      The kit's import definitions for clients: each lists the platform module
      and everything the module's own definition of it lists, and then only
      what the loader gives a client; and everything the loader gives a client
      beyond a library is listed, so both recipes bind the same imports.
  check_module.py image MANIFEST DLL MAP
      Headers, load configuration and handler table, no initialisation at load
      and no thread-local storage, and the virtual tables slot by slot. MAP is
      the linker's map (/map) of the same link.

Each check is a module of this directory. The tools come from the environment
(LLVM_READOBJ, LLVM_UNDNAME, LLVM_NM), and module/manifest.py, the manifest's
reader, from PYTHONPATH.
"""
import sys

import exports
import image
import imports
import names
from report import failures


def main(argv):
    if len(argv) >= 5 and argv[1] == "exports":
        exports.check(argv[2], argv[3], argv[4])
    elif len(argv) >= 5 and argv[1] == "names":
        names.check(argv[2], argv[3], argv[4:])
    elif len(argv) >= 3 and argv[1] == "imports":
        args = argv[2:]
        stand_ins = None
        if "--stand-ins" in args:
            at = args.index("--stand-ins")
            stand_ins = args[at + 1]
            del args[at:at + 2]
        imports.check(args[0], args[1:], stand_ins)
    elif len(argv) >= 5 and len(argv) % 2 == 1 and argv[1] == "client-imports":
        imports.check_client(argv[2], list(zip(argv[3::2], argv[4::2])))
    elif len(argv) == 5 and argv[1] == "image":
        image.check(argv[2], argv[3], argv[4])
    else:
        sys.stderr.write(__doc__)
        return 2
    print("%s: %s" % (argv[1], "%d failure(s)" % len(failures) if failures else "all as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
