#!/usr/bin/env python3
"""Export tables that a Windows loader can search, and import hints that hit.

A Windows loader looks an import up by its hint (an index into the export
name table) and, when the name there differs, by a binary search of that
table in byte order. GNU ld sorts a DLL's names by the symbol each export is
made from, not by the exported name, so a library that mixes plain names with
"_Name@N" ones comes out unsorted; and the hints it writes into the import
library are ordinals, one above the index.

  pe_exports.py fix DLL IMPLIB   sort DLL's name table in byte order, then set
                                 every hint in IMPLIB to that order
  pe_exports.py check FOLDER     every DLL's name table in byte order, and every
                                 import of every image there from one of those
                                 DLLs found at its hint
  pe_exports.py reverse DLL      reverse DLL's name table (for the check's own
                                 test: a table the loader cannot search)
"""
import os
import struct
import sys


class PeError(Exception):
    pass


class Image:
    """A PE file held in memory, with the RVA arithmetic its tables need."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = bytearray(f.read())
        d = self.data
        if d[:2] != b"MZ":
            raise PeError(f"{path}: not a PE image")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise PeError(f"{path}: no PE signature")
        sections, opt_size = struct.unpack_from("<H12xH", d, pe + 6)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        if magic == 0x10B:
            self.thunk_size, dirs = 4, opt + 96
        elif magic == 0x20B:
            self.thunk_size, dirs = 8, opt + 112
        else:
            raise PeError(f"{path}: unknown optional header {magic:#x}")
        self.dirs = dirs
        self.sections = []
        for i in range(sections):
            s = opt + opt_size + 40 * i
            vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", d, s + 8)
            self.sections.append((vaddr, max(vsize, raw_size), raw_ptr))

    def directory(self, index):
        return struct.unpack_from("<II", self.data, self.dirs + 8 * index)

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise PeError(f"{self.path}: RVA {rva:#x} lies in no section")

    def u16(self, rva):
        return struct.unpack_from("<H", self.data, self.offset(rva))[0]

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def cstr(self, rva):
        start = self.offset(rva)
        end = self.data.index(0, start)
        return bytes(self.data[start:end])

    def export_names(self):
        """The export name table as (name, ordinal index) in table order."""
        rva, _ = self.directory(0)
        if rva == 0:
            return []
        count = self.u32(rva + 24)
        names, ordinals = self.u32(rva + 32), self.u32(rva + 36)
        return [(self.cstr(self.u32(names + 4 * i)), self.u16(ordinals + 2 * i)) for i in range(count)]

    def sort_exports(self, reverse=False):
        rva, _ = self.directory(0)
        if rva == 0:
            return []
        names_rva, ordinals_rva = self.u32(rva + 32), self.u32(rva + 36)
        entries = [(self.cstr(self.u32(names_rva + 4 * i)), self.u32(names_rva + 4 * i),
                    self.u16(ordinals_rva + 2 * i)) for i in range(self.u32(rva + 24))]
        entries.sort(key=lambda e: e[0], reverse=reverse)
        for i, (_, name_rva, ordinal) in enumerate(entries):
            struct.pack_into("<I", self.data, self.offset(names_rva + 4 * i), name_rva)
            struct.pack_into("<H", self.data, self.offset(ordinals_rva + 2 * i), ordinal)
        return [e[0] for e in entries]

    def imports(self):
        """(dll name, import name, hint) of every import by name."""
        rva, _ = self.directory(1)
        found = []
        while rva:
            lookup, _, _, name_rva, first = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if name_rva == 0:
                break
            dll = self.cstr(name_rva).decode("latin-1").lower()
            thunk = lookup or first
            while True:
                if self.thunk_size == 4:
                    value = self.u32(thunk)
                    by_ordinal = value & 0x80000000
                else:
                    value = struct.unpack_from("<Q", self.data, self.offset(thunk))[0]
                    by_ordinal = value & (1 << 63)
                if value == 0:
                    break
                if not by_ordinal:
                    found.append((dll, self.cstr(value + 2), self.u16(value)))
                thunk += self.thunk_size
            rva += 20
        return found

    def save(self):
        tmp = self.path + ".sorting"
        with open(tmp, "wb") as f:
            f.write(self.data)
        os.replace(tmp, self.path)


def ar_members(data):
    if data[:8] != b"!<arch>\n":
        raise PeError("not an ar archive")
    pos = 8
    while pos + 60 <= len(data):
        name = data[pos:pos + 16].rstrip()
        size = int(data[pos + 48:pos + 58])
        yield name, pos + 60, size
        pos += 60 + size + (size & 1)


def set_hints(implib, order):
    """Rewrites the hint before each imported name in the import library's
    members (COFF objects with a .idata$6 section, or short import records)."""
    index = {name: i for i, name in enumerate(order)}
    with open(implib, "rb") as f:
        data = bytearray(f.read())
    patched = set()
    for name, start, size in ar_members(data):
        if name in (b"/", b"//"):
            continue
        sig1, sig2 = struct.unpack_from("<HH", data, start)
        if sig1 == 0 and sig2 == 0xFFFF:
            symbol = bytes(data[start + 20:data.index(0, start + 20)])
            name_type = (struct.unpack_from("<H", data, start + 18)[0] >> 2) & 7
            if name_type != 0 and symbol in index:
                struct.pack_into("<H", data, start + 16, index[symbol])
                patched.add(symbol)
            continue
        sections, opt_size = struct.unpack_from("<H12xH", data, start + 2)
        for i in range(sections):
            s = start + 20 + opt_size + 40 * i
            if bytes(data[s:s + 8]) != b".idata$6":
                continue
            raw_size, raw_ptr = struct.unpack_from("<II", data, s + 16)
            at = start + raw_ptr
            symbol = bytes(data[at + 2:data.index(0, at + 2, at + raw_size)])
            if symbol not in index:
                raise PeError(f"{implib}: imports {symbol.decode()}, which the DLL does not export")
            struct.pack_into("<H", data, at, index[symbol])
            patched.add(symbol)
    missing = set(order) - patched
    if missing:
        raise PeError(f"{implib}: no import record for {b', '.join(sorted(missing)).decode()}")
    tmp = implib + ".hints"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, implib)


def fix(dll, implib):
    image = Image(dll)
    order = image.sort_exports()
    image.save()
    set_hints(implib, order)


def found_by_loader(table, name, hint):
    """Hint first, then a binary search in byte order, as the loader does."""
    if 0 <= hint < len(table) and table[hint] == name:
        return True
    lo, hi = 0, len(table) - 1
    while lo <= hi:
        mid = (lo + hi) // 2
        if table[mid] == name:
            return True
        if table[mid] > name:
            hi = mid - 1
        else:
            lo = mid + 1
    return False


def check(folder):
    files = sorted(f for f in os.listdir(folder) if f.lower().endswith((".dll", ".d32", ".exe")))
    images = {f.lower(): Image(os.path.join(folder, f)) for f in files}
    tables = {f: [n for n, _ in img.export_names()] for f, img in images.items() if f.endswith(".dll")}
    problems = [f"{dll}: export name table not in byte order" for dll, t in tables.items() if t != sorted(t)]
    count = 0
    for f, image in images.items():
        for dll, name, hint in image.imports():
            if dll not in tables:
                continue
            count += 1
            table = tables[dll]
            if not found_by_loader(table, name, hint):
                problems.append(f"{f}: {dll}!{name.decode()} does not resolve")
            elif not (0 <= hint < len(table) and table[hint] == name):
                problems.append(f"{f}: {dll}!{name.decode()} hint {hint} misses")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"{count} imports of {len(tables)} DLLs resolve at their hints")
    return 0


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "fix":
            fix(argv[2], argv[3])
            return 0
        if len(argv) == 3 and argv[1] == "check":
            return check(argv[2])
        if len(argv) == 3 and argv[1] == "reverse":
            image = Image(argv[2])
            image.sort_exports(reverse=True)
            image.save()
            return 0
    except (PeError, OSError, ValueError, struct.error) as e:
        print(f"pe_exports.py: {e}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
