#!/usr/bin/env python3
"""Captures the seed corpus of the TFTP request fuzz target: the first datagram that
tftp-hpa's and atftp's clients send for reads and writes, with and without options, received
by a UDP socket of this script on loopback. Every wait is bounded.

Usage: capture_seeds.py OUTPUT_FOLDER
"""
import os
import socket
import subprocess
import sys
import tempfile

# (file name, command); "{port}" is this script's socket, "{local}" a local file.
CLIENT_REQUESTS = [
    ("hpa_get_octet", ["tftp", "-m", "binary", "127.0.0.1", "{port}", "-c", "get",
                       "configs/router.cfg", "{local}"]),
    ("hpa_put_netascii", ["tftp", "-m", "netascii", "127.0.0.1", "{port}", "-c", "put",
                          "{local}", "upload.txt"]),
    ("atftp_get_options", ["atftp", "--option", "blksize 1428", "--option", "tsize 0",
                           "--option", "timeout 3", "-g", "-r", "images/radio-fw.bin",
                           "-l", "{local}", "127.0.0.1", "{port}"]),
    ("atftp_put_tsize", ["atftp", "--option", "tsize 11", "--option", "blksize 8192", "-p",
                         "-r", "backup.bin", "-l", "{local}", "127.0.0.1", "{port}"]),
    ("atftp_get_plain", ["atftp", "-g", "-r", "firmware.img", "-l", "{local}",
                         "127.0.0.1", "{port}"]),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as workdir:
        local = os.path.join(workdir, "local.bin")
        with open(local, "wb") as f:
            f.write(b"hello\r\nworld")
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
        sock.settimeout(5)
        port = str(sock.getsockname()[1])
        for name, command in CLIENT_REQUESTS:
            args = [a.replace("{port}", port).replace("{local}", local) for a in command]
            client = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, cwd=workdir)
            try:
                data, _ = sock.recvfrom(65535)
            finally:
                client.kill()
                client.wait()
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            print("%-20s %4d bytes %r" % (name, len(data), data[:80]))


if __name__ == "__main__":
    main()
