#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a release archive whose bytes depend only on the files it holds.

    mcn_archive.py OUTPUT ROOT TOP EPOCH

Packs every file and folder under ROOT into OUTPUT (.zip, or .tar.gz) under the folder TOP:
entries in name order, each dated EPOCH (seconds since 1970, UTC), owned by 0:0 (root),
with mode 755 for folders and programs and 644 for other files. A symbolic link (the
development link and soname link of a shared library) stays a link in a .tar.gz; a .zip
holds none, since Windows would not make it one.
"""
import gzip
import os
import stat
import sys
import tarfile
import time
import zipfile

ZIP_EARLIEST = 315532800  # 1980-01-01 00:00:00 UTC, the first time a zip entry can carry


def entries(root):
    """(archive name, path, is folder) of everything under root, in name order."""
    found = []
    for folder, subfolders, files in os.walk(root):
        for name in subfolders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            found.append((relative, path, os.path.isdir(path) and not os.path.islink(path)))
    return sorted(found)


def mode_of(path, is_folder):
    if is_folder or os.stat(path).st_mode & stat.S_IXUSR:
        return 0o755
    return 0o644


def write_tar_gz(output, top, items, epoch):
    with open(output, "wb") as raw:
        # No file name and a fixed time in the gzip header.
        with gzip.GzipFile(filename="", fileobj=raw, mode="wb", compresslevel=9,
                           mtime=epoch) as packed:
            with tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tar:
                for name, path, is_folder in [("", None, True)] + items:
                    info = tarfile.TarInfo((top + "/" + name).rstrip("/"))
                    info.mtime = epoch
                    info.uid = info.gid = 0
                    info.uname = info.gname = "root"
                    info.mode = mode_of(path, is_folder) if path else 0o755
                    if is_folder:
                        info.type = tarfile.DIRTYPE
                        tar.addfile(info)
                    elif os.path.islink(path):
                        info.type = tarfile.SYMTYPE
                        info.linkname = os.readlink(path)
                        info.mode = 0o777
                        tar.addfile(info)
                    else:
                        info.size = os.path.getsize(path)
                        with open(path, "rb") as data:
                            tar.addfile(info, data)


def write_zip(output, top, items, epoch):
    stamp = time.gmtime(max(epoch, ZIP_EARLIEST))[:6]
    with zipfile.ZipFile(output, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as zf:
        for name, path, is_folder in [("", None, True)] + items:
            entry = top + "/" + name
            if path and os.path.islink(path):
                sys.exit(f"mcn_archive.py: {name} is a symbolic link, which a .zip cannot hold")
            if is_folder and not entry.endswith("/"):
                entry += "/"
            info = zipfile.ZipInfo(entry, date_time=stamp)
            info.create_system = 3  # Unix, so the modes below are read back
            mode = mode_of(path, is_folder) if path else 0o755
            if is_folder:
                info.external_attr = (stat.S_IFDIR | mode) << 16 | 0x10  # MS-DOS folder bit
                zf.writestr(info, b"")
            else:
                info.external_attr = (stat.S_IFREG | mode) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as data:
                    zf.writestr(info, data.read())


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    output, root, top, epoch = argv[1], argv[2], argv[3], int(argv[4])
    items = entries(root)
    if output.endswith(".zip"):
        write_zip(output, top, items, epoch)
    elif output.endswith(".tar.gz"):
        write_tar_gz(output, top, items, epoch)
    else:
        sys.exit("mcn_archive.py: OUTPUT must end in .zip or .tar.gz")


if __name__ == "__main__":
    main(sys.argv)
