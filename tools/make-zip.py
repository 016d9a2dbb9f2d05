#!/usr/bin/env python3
"""Writes a zip archive whose bytes follow only from its files and one date.

    make-zip.py --date EPOCH ARCHIVE FILE...

The files go in the order given, under their base names, all dated EPOCH (UTC), with
no owner, permissions or other time stamps, so two runs on equal files give equal
archives. A name that is not ASCII is stored in GBK, which is what Explorer's zip
folders read on a Chinese Windows (the OEM code page, 936), and once more in UTF-8 in
an Info-ZIP Unicode Path field, which 7-Zip, WinRAR and unzip prefer.
"""

import argparse
import os
import struct
import time
import zlib

LOCAL_HEADER = 0x04034B50
CENTRAL_HEADER = 0x02014B50
END_OF_CENTRAL_DIRECTORY = 0x06054B50
UNICODE_PATH_FIELD = 0x7075
VERSION = 20  # 2.0: deflate; made by MS-DOS (high byte 0), so no Unix permissions
DEFLATED = 8
STORED = 0
ARCHIVE_ATTRIBUTE = 0x20


def dos_date_time(epoch):
    t = time.gmtime(epoch)
    year = max(t.tm_year, 1980)  # the format starts in 1980
    date = (year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday
    clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
    return date, clock


def stored_name(name):
    """The name's bytes in the header, and the extra field that goes with them."""
    try:
        return name.encode("ascii"), b""
    except UnicodeEncodeError:
        header_name = name.encode("gbk")
        utf8 = name.encode("utf-8")
        body = struct.pack("<BI", 1, zlib.crc32(header_name)) + utf8
        return header_name, struct.pack("<HH", UNICODE_PATH_FIELD, len(body)) + body


def compressed(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(data) + packer.flush()
    return (DEFLATED, packed) if len(packed) < len(data) else (STORED, data)


def write_zip(archive, files, epoch):
    date, clock = dos_date_time(epoch)
    central = []
    with open(archive, "wb") as out:
        for path in files:
            with open(path, "rb") as f:
                data = f.read()
            name, extra = stored_name(os.path.basename(path))
            method, packed = compressed(data)
            crc = zlib.crc32(data)
            offset = out.tell()
            fields = (VERSION, 0, method, clock, date, crc, len(packed), len(data), len(name),
                      len(extra))
            out.write(struct.pack("<IHHHHHIIIHH", LOCAL_HEADER, *fields) + name + extra)
            out.write(packed)
            central.append(
                struct.pack("<IH", CENTRAL_HEADER, VERSION) +
                struct.pack("<HHHHHIIIHH", *fields) +
                struct.pack("<HHHII", 0, 0, 0, ARCHIVE_ATTRIBUTE, offset) + name + extra)
        start = out.tell()
        out.write(b"".join(central))
        size = out.tell() - start
        out.write(struct.pack("<IHHHHIIH", END_OF_CENTRAL_DIRECTORY, 0, 0, len(central),
                              len(central), size, start, 0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--date", type=int, required=True, help="seconds since 1970, UTC")
    parser.add_argument("archive")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    write_zip(args.archive, args.files, args.date)


if __name__ == "__main__":
    main()
