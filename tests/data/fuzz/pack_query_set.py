#!/usr/bin/python3
"""Packs a saved query set into one input of the query-set fuzz target.

usage: pack_query_set.py DIR NAME OUT

The six files of the set NAME in DIR, in the order .SPT, .SQT, .SYT, z.CDX, .SRT, .SOT, each as a
4-byte little-endian length and its bytes; a file the set does not have is a length of 0.
"""
import os
import struct
import sys

ENDINGS = ['.SPT', '.SQT', '.SYT', 'z.CDX', '.SRT', '.SOT']


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, name, out = sys.argv[1:]
    packed = b''
    for ending in ENDINGS:
        path = os.path.join(folder, name + ending)
        data = open(path, 'rb').read() if os.path.exists(path) else b''
        packed += struct.pack('<I', len(data)) + data
    with open(out, 'wb') as f:
        f.write(packed)


if __name__ == '__main__':
    main()
